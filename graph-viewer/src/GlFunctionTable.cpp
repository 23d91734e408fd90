/*
 * Holds the fixed list of callable functions and finds an entry by exact name. Each row steers the
 * rest of the path: its parameter string tells GlCall::build() how many arguments to expect, how
 * to convert them and which libffi types to use, and its GlSpecial picks the extra checks there
 * and the branch in CommandRunner. A wrong letter would thus call the function with the wrong C
 * types. The table is a compile-time constant that lives as long as the program, so GlCall can
 * keep a plain pointer to its row.
 */
#include "GlFunctionTable.h"

#include <algorithm>
#include <array>

namespace scopewell {
namespace {

// Short names for the rows below. The row "glLightfv", GL, "uup", 16, None reads as two 32-bit
// words, then a pointer to at least 16 bytes (four floats), with no bookkeeping. Likewise
// glLoadMatrixd asks for 128 bytes, 16 doubles of 8. The three array pointer functions state 0
// because what is read depends on a later glDrawArrays, before which CommandRunner asks
// ClientArrayState.
constexpr GlLibrary GL = GlLibrary::kGL;
constexpr GlLibrary GLU = GlLibrary::kGLU;
constexpr GlSpecial None = GlSpecial::kNone;

// Functions that read through a pointer are sized by the most any of their parameter
// names makes them read (four floats for the light, material and fog vectors). Functions
// that write through pointers (glGet*, glReadPixels), keep pointers for later use beyond
// the arrays tracked below, or read sizes from state (glBitmap, glDrawPixels,
// glDrawElements, textures) are left out on purpose. Sorted by name for lookup.
constexpr std::array kTable = {
    GlFunctionInfo{"glAlphaFunc", GL, "uf", 0, None},
    GlFunctionInfo{"glBegin", GL, "u", 0, None},
    GlFunctionInfo{"glBlendFunc", GL, "uu", 0, None},
    GlFunctionInfo{"glClear", GL, "u", 0, None},
    GlFunctionInfo{"glClearColor", GL, "ffff", 0, None},
    GlFunctionInfo{"glClearDepth", GL, "d", 0, None},
    GlFunctionInfo{"glColor3d", GL, "ddd", 0, None},
    GlFunctionInfo{"glColor3f", GL, "fff", 0, None},
    GlFunctionInfo{"glColor3fv", GL, "p", 12, None},
    GlFunctionInfo{"glColor3ub", GL, "BBB", 0, None},
    GlFunctionInfo{"glColor4d", GL, "dddd", 0, None},
    GlFunctionInfo{"glColor4f", GL, "ffff", 0, None},
    GlFunctionInfo{"glColor4fv", GL, "p", 16, None},
    GlFunctionInfo{"glColor4ub", GL, "BBBB", 0, None},
    GlFunctionInfo{"glColorMask", GL, "BBBB", 0, None},
    GlFunctionInfo{"glColorMaterial", GL, "uu", 0, None},
    GlFunctionInfo{"glColorPointer", GL, "iuip", 0, GlSpecial::kColorPointer},
    GlFunctionInfo{"glCullFace", GL, "u", 0, None},
    GlFunctionInfo{"glDepthFunc", GL, "u", 0, None},
    GlFunctionInfo{"glDepthMask", GL, "B", 0, None},
    GlFunctionInfo{"glDisable", GL, "u", 0, None},
    GlFunctionInfo{"glDisableClientState", GL, "u", 0, GlSpecial::kDisableClientState},
    GlFunctionInfo{"glDrawArrays", GL, "uii", 0, GlSpecial::kDrawArrays},
    GlFunctionInfo{"glEnable", GL, "u", 0, GlSpecial::kEnable},
    GlFunctionInfo{"glEnableClientState", GL, "u", 0, GlSpecial::kEnableClientState},
    GlFunctionInfo{"glEnd", GL, "", 0, None},
    GlFunctionInfo{"glFinish", GL, "", 0, None},
    GlFunctionInfo{"glFlush", GL, "", 0, None},
    GlFunctionInfo{"glFogf", GL, "uf", 0, None},
    GlFunctionInfo{"glFogfv", GL, "up", 16, None},
    GlFunctionInfo{"glFogi", GL, "ui", 0, None},
    GlFunctionInfo{"glFrontFace", GL, "u", 0, None},
    GlFunctionInfo{"glFrustum", GL, "dddddd", 0, None},
    GlFunctionInfo{"glHint", GL, "uu", 0, None},
    GlFunctionInfo{"glLightModelf", GL, "uf", 0, None},
    GlFunctionInfo{"glLightModelfv", GL, "up", 16, None},
    GlFunctionInfo{"glLightModeli", GL, "ui", 0, None},
    GlFunctionInfo{"glLightf", GL, "uuf", 0, None},
    GlFunctionInfo{"glLightfv", GL, "uup", 16, None},
    GlFunctionInfo{"glLighti", GL, "uui", 0, None},
    GlFunctionInfo{"glLineStipple", GL, "iS", 0, None},
    GlFunctionInfo{"glLineWidth", GL, "f", 0, None},
    GlFunctionInfo{"glLoadIdentity", GL, "", 0, None},
    GlFunctionInfo{"glLoadMatrixd", GL, "p", 128, None},
    GlFunctionInfo{"glLoadMatrixf", GL, "p", 64, None},
    GlFunctionInfo{"glMaterialf", GL, "uuf", 0, None},
    GlFunctionInfo{"glMaterialfv", GL, "uup", 16, None},
    GlFunctionInfo{"glMatrixMode", GL, "u", 0, None},
    GlFunctionInfo{"glMultMatrixd", GL, "p", 128, None},
    GlFunctionInfo{"glMultMatrixf", GL, "p", 64, None},
    GlFunctionInfo{"glNormal3f", GL, "fff", 0, None},
    GlFunctionInfo{"glNormal3fv", GL, "p", 12, None},
    GlFunctionInfo{"glNormalPointer", GL, "uip", 0, GlSpecial::kNormalPointer},
    GlFunctionInfo{"glOrtho", GL, "dddddd", 0, None},
    GlFunctionInfo{"glPointSize", GL, "f", 0, None},
    GlFunctionInfo{"glPolygonMode", GL, "uu", 0, None},
    GlFunctionInfo{"glPolygonOffset", GL, "ff", 0, None},
    GlFunctionInfo{"glPopAttrib", GL, "", 0, None},
    GlFunctionInfo{"glPopMatrix", GL, "", 0, None},
    GlFunctionInfo{"glPushAttrib", GL, "u", 0, None},
    GlFunctionInfo{"glPushMatrix", GL, "", 0, None},
    GlFunctionInfo{"glRasterPos2f", GL, "ff", 0, None},
    GlFunctionInfo{"glRasterPos3f", GL, "fff", 0, None},
    GlFunctionInfo{"glRasterPos3fv", GL, "p", 12, None},
    GlFunctionInfo{"glRotated", GL, "dddd", 0, None},
    GlFunctionInfo{"glRotatef", GL, "ffff", 0, None},
    GlFunctionInfo{"glScaled", GL, "ddd", 0, None},
    GlFunctionInfo{"glScalef", GL, "fff", 0, None},
    GlFunctionInfo{"glShadeModel", GL, "u", 0, None},
    GlFunctionInfo{"glTexCoord2f", GL, "ff", 0, None},
    GlFunctionInfo{"glTranslated", GL, "ddd", 0, None},
    GlFunctionInfo{"glTranslatef", GL, "fff", 0, None},
    GlFunctionInfo{"glVertex2f", GL, "ff", 0, None},
    GlFunctionInfo{"glVertex2fv", GL, "p", 8, None},
    GlFunctionInfo{"glVertex3d", GL, "ddd", 0, None},
    GlFunctionInfo{"glVertex3dv", GL, "p", 24, None},
    GlFunctionInfo{"glVertex3f", GL, "fff", 0, None},
    GlFunctionInfo{"glVertex3fv", GL, "p", 12, None},
    GlFunctionInfo{"glVertex4f", GL, "ffff", 0, None},
    GlFunctionInfo{"glVertex4fv", GL, "p", 16, None},
    GlFunctionInfo{"glVertexPointer", GL, "iuip", 0, GlSpecial::kVertexPointer},
    GlFunctionInfo{"glViewport", GL, "iiii", 0, None},
    GlFunctionInfo{"gluLookAt", GLU, "ddddddddd", 0, None},
    GlFunctionInfo{"gluOrtho2D", GLU, "dddd", 0, None},
    GlFunctionInfo{"gluPerspective", GLU, "dddd", 0, None},
};

// Compares each neighbouring pair at compile time. The test is strict, so a name listed twice
// fails as well as one out of place. Order is by character code: capitals come before small
// letters, which puts glLightModelf ahead of glLightf, and a name comes before its own extensions,
// as glColor3f before glColor3fv.
constexpr bool sortedByName() {
  for (size_t i = 1; i < kTable.size(); ++i)
    if (!(kTable[i - 1].name < kTable[i].name)) return false;
  return true;
}
// A row added in the wrong place stops the build here; otherwise find() could miss names that are
// present.
static_assert(sortedByName(), "the table is searched by bisection");

}  // namespace

// The match is exact and case-sensitive. The result points into the table, so the caller must not
// free it and may keep it.
const GlFunctionInfo* GlFunctionTable::find(std::string_view name) {
  auto it = std::lower_bound(kTable.begin(), kTable.end(), name,
                             [](const GlFunctionInfo& info, std::string_view key) { return info.name < key; });
  // The search yields the first row not less than the name, which need not be equal: "glColor3"
  // lands on glColor3d and must be rejected. A name beyond the last row yields end(), which has to
  // be tested before it->name is read.
  if (it == kTable.end() || it->name != name) return nullptr;
  return &*it;
}

size_t GlFunctionTable::size() { return kTable.size(); }

// An index of size() or more throws std::out_of_range.
const GlFunctionInfo& GlFunctionTable::at(size_t index) { return kTable.at(index); }

}  // namespace scopewell
