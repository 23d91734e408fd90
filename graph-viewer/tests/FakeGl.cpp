#include "FakeGl.h"

#include <cstring>

namespace scopewell {

FakeGl* FakeGl::current = nullptr;

namespace {

// Names accumulate in calls, while numbers is replaced each time and so describes the latest call
// only. FakeGl::current is used without a null check.
void record(const char* name, std::vector<double> numbers) {
  FakeGl::current->calls.emplace_back(name);
  FakeGl::current->numbers = std::move(numbers);
}

void fakeColor4fv(const GLfloat* v) { record("glColor4fv", {v[0], v[1], v[2], v[3]}); }
void fakeColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
  record("glColor4ub", {double(r), double(g), double(b), double(a)});
}
void fakeLineStipple(GLint factor, GLushort pattern) { record("glLineStipple", {double(factor), double(pattern)}); }
void fakeTranslated(GLdouble x, GLdouble y, GLdouble z) { record("glTranslated", {x, y, z}); }
void fakeLoadMatrixf(const GLfloat* m) {
  std::vector<double> n(m, m + 16);
  record("glLoadMatrixf", n);
}
void fakeLookAt(GLdouble a, GLdouble b, GLdouble c, GLdouble d, GLdouble e, GLdouble f, GLdouble g, GLdouble h,
                GLdouble i) {
  record("gluLookAt", {a, b, c, d, e, f, g, h, i});
}
void fakeEnable(GLenum capability) { record("glEnable", {double(capability)}); }
void fakeLoadIdentity() { record("glLoadIdentity", {}); }
void fakeVertexPointer(GLint size, GLenum type, GLsizei stride, const void* data) {
  record("glVertexPointer", {double(size), double(type), double(stride)});
  // Only the address is kept, as OpenGL does with client arrays; nothing is read until a draw.
  FakeGl::current->vertexData = static_cast<const GLfloat*>(data);
  FakeGl::current->vertexSize = size;
  FakeGl::current->vertexStride = stride;
}
void fakeColorPointer(GLint size, GLenum type, GLsizei stride, const void* data) {
  record("glColorPointer", {double(size), double(type), double(stride)});
  FakeGl::current->colorData = static_cast<const GLubyte*>(data);
  FakeGl::current->colorSize = size;
}
void fakeEnableClientState(GLenum array) {
  record("glEnableClientState", {double(array)});
  if (array == GL_COLOR_ARRAY) FakeGl::current->colorArray = true;
  if (array == GL_VERTEX_ARRAY) FakeGl::current->vertexArray = true;
}
void fakeDisableClientState(GLenum array) {
  record("glDisableClientState", {double(array)});
  if (array == GL_COLOR_ARRAY) FakeGl::current->colorArray = false;
  if (array == GL_VERTEX_ARRAY) FakeGl::current->vertexArray = false;
}
// Float vertices and unsigned-byte colours only, which is what the tests send.
void fakeDrawArrays(GLenum mode, GLint first, GLsizei count) {
  record("glDrawArrays", {double(mode), double(first), double(count)});
  FakeGl& gl = *FakeGl::current;
  // The stride is in bytes but step counts floats: stride 24 gives step 6, so vertex 1 starts at
  // float 6. Stride 0 means tightly packed, so the step is the vertex size.
  const size_t step = gl.vertexStride != 0 ? size_t(gl.vertexStride) / sizeof(GLfloat) : size_t(gl.vertexSize);
  for (GLint v = first; v < first + count; ++v) {
    if (gl.vertexArray)
      for (GLint c = 0; c < gl.vertexSize; ++c) gl.vertexSum += gl.vertexData[v * step + c];
    // Colours are taken as tightly packed; their stride is recorded but not used here.
    if (gl.colorArray)
      for (GLint c = 0; c < gl.colorSize; ++c) gl.vertexSum += gl.colorData[v * gl.colorSize + c];
  }
}

}  // namespace

FakeResolver::FakeResolver() {
  functions_ = {
      {"glColor4fv", reinterpret_cast<void*>(&fakeColor4fv)},
      {"glColor4ub", reinterpret_cast<void*>(&fakeColor4ub)},
      {"glLineStipple", reinterpret_cast<void*>(&fakeLineStipple)},
      {"glTranslated", reinterpret_cast<void*>(&fakeTranslated)},
      {"glLoadMatrixf", reinterpret_cast<void*>(&fakeLoadMatrixf)},
      {"gluLookAt", reinterpret_cast<void*>(&fakeLookAt)},
      {"glLoadIdentity", reinterpret_cast<void*>(&fakeLoadIdentity)},
      {"glEnable", reinterpret_cast<void*>(&fakeEnable)},
      {"glVertexPointer", reinterpret_cast<void*>(&fakeVertexPointer)},
      {"glColorPointer", reinterpret_cast<void*>(&fakeColorPointer)},
      {"glEnableClientState", reinterpret_cast<void*>(&fakeEnableClientState)},
      {"glDisableClientState", reinterpret_cast<void*>(&fakeDisableClientState)},
      {"glDrawArrays", reinterpret_cast<void*>(&fakeDrawArrays)},
  };
}

void* FakeResolver::find(GlLibrary library, const std::string& name) {
  const bool glu = name.rfind("glu", 0) == 0;
  // The prefix and the requested library must agree: gluLookAt is found only when asked of kGLU,
  // and glEnable only when asked of another library.
  if (glu != (library == GlLibrary::kGLU)) return nullptr;
  auto it = functions_.find(name);
  return it == functions_.end() ? nullptr : it->second;
}

}  // namespace scopewell
