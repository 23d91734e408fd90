// The OpenGL and GLU functions a peer may have the viewer call, with their parameters.
// A drawing command naming any other function is kept but never called: the peer
// chooses both the function and its arguments, so only functions whose every argument
// can be checked here are reachable.
#pragma once

#include <cstdint>
#include <string_view>

namespace scopewell {

enum class GlLibrary : uint8_t { kGL, kGLU };

// How a command's run needs the viewer's own bookkeeping (see ClientArrayState).
enum class GlSpecial : uint8_t {
  kNone,
  kEnable,
  kVertexPointer,
  kColorPointer,
  kNormalPointer,
  kEnableClientState,
  kDisableClientState,
  kDrawArrays,
};

// One function. `params` has one letter per parameter:
//   i GLint/GLsizei   u GLenum/GLuint/GLbitfield   B GLubyte/GLboolean   S GLushort
//   f GLfloat         d GLdouble                    p pointer to data the function reads
// Every function on the table returns void and has at most one pointer parameter;
// `pointerBytes` is the least data that pointer must carry for the call to stay inside it.
struct GlFunctionInfo {
  std::string_view name;
  GlLibrary library;
  std::string_view params;
  uint32_t pointerBytes;
  GlSpecial special;
};

class GlFunctionTable {
 public:
  // The entry of that exact name, or null.
  static const GlFunctionInfo* find(std::string_view name);
  static size_t size();
  static const GlFunctionInfo& at(size_t index);
};

}  // namespace scopewell
