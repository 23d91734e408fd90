// What the viewer knows about OpenGL's client-side arrays while it runs the display list.
//
// glDrawArrays reads every enabled array at the pointer the last gl*Pointer call gave,
// long after that call. Those pointers point into drawing commands, which can be removed
// between frames, or at the viewer's own temporary vertices. So the viewer tracks each
// array's pointer and extent itself, forgets them whenever their data may be gone, and
// lets a draw through only when every enabled array holds all the vertices it reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "GlFunctionTable.h"

namespace scopewell {

class ClientArrayState {
 public:
  enum Array { kVertex, kColor, kNormal, kArrayCount };

  // At start-up the viewer enables the vertex array and nothing else.
  ClientArrayState();

  // Called whenever the data behind the recorded pointers may be gone: at the start of
  // every pass over the display list and after anything that set pointers of its own.
  void forgetPointers();
  void setPointer(Array array, const void* data, size_t bytes, uint32_t elementBytes, uint32_t stride);
  void setEnabled(Array array, bool enabled);
  bool enabled(Array array) const { return enabled_[array]; }

  // True when drawing vertices first .. first + count - 1 stays inside every enabled array.
  bool canDraw(int64_t first, int64_t count) const;

  // The tracked array a client-state capability names, or kArrayCount when none.
  static Array arrayOfCapability(uint32_t capability);
  static Array arrayOfPointerFunction(GlSpecial special);

 private:
  struct Source {
    const void* data = nullptr;
    size_t bytes = 0;
    uint32_t elementBytes = 0;
    uint32_t stride = 0;
  };

  bool enabled_[kArrayCount] = {};
  Source sources_[kArrayCount];
};

}  // namespace scopewell
