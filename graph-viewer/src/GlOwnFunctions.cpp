#include "GlOwnFunctions.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include "PlaneGeometry.h"

namespace scopewell {

GlOwnFunctions::~GlOwnFunctions() {
  if (quadric_ != nullptr) gluDeleteQuadric(quadric_);
}

void GlOwnFunctions::init() { quadric_ = gluNewQuadric(); }

void GlOwnFunctions::drawSpheres(const float* spheres, size_t count) {
  if (quadric_ == nullptr) return;
  for (size_t i = 0; i < count; ++i) {
    const float* s = spheres + i * 4;
    glTranslatef(s[0], s[1], s[2]);
    gluSphere(quadric_, s[3], 20, 20);
    glTranslatef(-s[0], -s[1], -s[2]);
  }
}

void GlOwnFunctions::drawPlanes(const float* planes, size_t count) {
  // Commands may have switched other client arrays on, with data sized for their own
  // draws; the squares use the vertex array alone.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  for (size_t i = 0; i < count; ++i) {
    const float* p = planes + i * 4;
    const auto vertices = PlaneGeometry::square(p[0], p[1], p[2], p[3]);
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    glDrawArrays(GL_TRIANGLES, 0, 6);
  }
  glPopClientAttrib();
}

void GlOwnFunctions::print(std::string_view text) {
  // Drawn character by character as given: the text is never a format.
  for (char c : text) glutBitmapCharacter(GLUT_BITMAP_HELVETICA_12, static_cast<unsigned char>(c));
}

}  // namespace scopewell
