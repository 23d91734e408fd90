// Finds the address of an OpenGL or GLU entry point by name. The program resolves in the
// system libraries; tests hand in functions of their own with the same parameters.
#pragma once

#include <string>

#include "GlFunctionTable.h"

namespace scopewell {

class SymbolResolver {
 public:
  virtual ~SymbolResolver() = default;
  // The entry point, or null when the library does not export it.
  virtual void* find(GlLibrary library, const std::string& name) = 0;
};

}  // namespace scopewell
