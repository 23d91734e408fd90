// The system's OpenGL and GLU libraries, opened by name so drawing commands can reach
// their entry points.
#pragma once

#include "SymbolResolver.h"

namespace scopewell {

class GlLibraries : public SymbolResolver {
 public:
  GlLibraries();
  ~GlLibraries() override;
  GlLibraries(const GlLibraries&) = delete;
  GlLibraries& operator=(const GlLibraries&) = delete;

  bool opened() const { return gl_ != nullptr && glu_ != nullptr; }
  void* find(GlLibrary library, const std::string& name) override;

 private:
  void* gl_ = nullptr;
  void* glu_ = nullptr;
};

}  // namespace scopewell
