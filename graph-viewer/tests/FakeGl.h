// Stand-ins for OpenGL entry points with the same parameters, so the checked calls run
// through the real foreign-function path without a graphics context. The array draw reads
// every vertex it is asked for, as OpenGL would: a read past the data shows up under the
// address sanitizer.
#pragma once

#include <GL/gl.h>

#include <map>
#include <string>
#include <vector>

#include "SymbolResolver.h"

namespace scopewell {

struct FakeGl {
  std::vector<std::string> calls;
  std::vector<double> numbers;  // the arguments of the last call, as numbers
  const GLfloat* vertexData = nullptr;
  GLint vertexSize = 0;
  GLsizei vertexStride = 0;
  const GLubyte* colorData = nullptr;
  GLint colorSize = 0;
  bool colorArray = false;
  bool vertexArray = true;
  double vertexSum = 0;

  static FakeGl* current;
};

class FakeResolver : public SymbolResolver {
 public:
  FakeResolver();
  void* find(GlLibrary library, const std::string& name) override;

 private:
  std::map<std::string, void*> functions_;
};

}  // namespace scopewell
