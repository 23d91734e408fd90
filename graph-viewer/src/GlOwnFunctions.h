// The viewer's own drawing functions, drawn with OpenGL, GLU and GLUT on the drawing thread.
#pragma once

#include <GL/glu.h>

#include "OwnFunctions.h"

namespace scopewell {

class GlOwnFunctions : public OwnFunctions {
 public:
  ~GlOwnFunctions() override;
  // Needs the current OpenGL context.
  void init();

  void drawSpheres(const float* spheres, size_t count) override;
  void drawPlanes(const float* planes, size_t count) override;
  void print(std::string_view text) override;

 private:
  GLUquadric* quadric_ = nullptr;
};

}  // namespace scopewell
