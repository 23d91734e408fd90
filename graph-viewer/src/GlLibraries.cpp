/*
 * Opens both libraries on construction and looks up symbols in them; the destructor closes them,
 * so addresses from find() must not outlive this object.
 */
#include "GlLibraries.h"

#include <dlfcn.h>

namespace scopewell {

GlLibraries::GlLibraries() {
  gl_ = ::dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
  glu_ = ::dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
}

GlLibraries::~GlLibraries() {
  if (glu_ != nullptr) ::dlclose(glu_);
  if (gl_ != nullptr) ::dlclose(gl_);
}

void* GlLibraries::find(GlLibrary library, const std::string& name) {
  void* handle = library == GlLibrary::kGL ? gl_ : glu_;
  // A library that did not open gives null for every name.
  return handle != nullptr ? ::dlsym(handle, name.c_str()) : nullptr;
}

}  // namespace scopewell
