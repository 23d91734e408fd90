/*
 * Runs the viewer's GLUT window on the one thread that holds the OpenGL context. open() creates
 * the window, registers the static callbacks and sets the initial GL state; run() then hands
 * control to GLUT. Display and idle events both end in step(), which executes waiting run-once
 * commands and draws a frame if ViewerState says one is due. Input and reshape callbacks change
 * the camera, the text line or the size and request a redraw where needed, which a later step()
 * carries out.
 */
#include "ViewerWindow.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FrameCapture.h"

namespace scopewell {

// GLUT callbacks carry no user pointer, so the static handlers reach the window through this;
// open() sets it and must come before run().
ViewerWindow* ViewerWindow::instance_ = nullptr;

void quitViewer() {
  // _exit() skips the stdio flush and destructors, so buffered output is written first.
  std::fflush(stdout);
  std::fflush(stderr);
  // Connection threads may be inside the display list; nothing may be torn down under them.
  ::_exit(0);
}

ViewerWindow::ViewerWindow(ViewerState& state, LogSink log) : state_(state), log_(std::move(log)), runner_(own_, log_) {
  if (const char* path = std::getenv("SCOPEWELL_FRAME_CAPTURE")) capturePath_ = path;
}

void ViewerWindow::open(const ViewerOptions& options, int* argc, char** argv) {
  instance_ = this;
  width_ = options.width;
  height_ = options.height;
  glutInit(argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
  bool fullscreen = false;
  if (options.fullscreen) {
    char mode[64];
    std::snprintf(mode, sizeof mode, "%dx%d:%d@%d", options.width, options.height, options.bitsPerPixel,
                  options.refreshRate);
    glutGameModeString(mode);
    if (glutGameModeGet(GLUT_GAME_MODE_POSSIBLE)) {
      glutEnterGameMode();
      fullscreen = true;
    } else {
      log_(std::string("game mode ") + mode + " is not available; opening a window");
    }
  }
  if (!fullscreen) {
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(options.width, options.height);
    glutCreateWindow("Scopewell");
  }

  // These callbacks and the GL calls below need a current window, so one must exist by now.
  glutDisplayFunc(onDisplay);
  glutIdleFunc(onIdle);
  glutReshapeFunc(onReshape);
  glutMouseFunc(onMouse);
  glutKeyboardFunc(onKeyboard);
  glutMotionFunc(onMotion);

  glClearColor(0, 0, 0, 0);
  glClearDepth(1);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glShadeModel(GL_SMOOTH);
  setProjection();
  glEnableClientState(GL_VERTEX_ARRAY);
  own_.init();
}

void ViewerWindow::run() { glutMainLoop(); }

void ViewerWindow::onDisplay() {
  // An exposed window needs painting even when no message changed anything; without the request
  // step() might draw nothing.
  instance_->state_.requestRedraw();
  instance_->step();
}

void ViewerWindow::onIdle() { instance_->step(); }

void ViewerWindow::step() {
  // Run-once commands: run here because this thread holds the OpenGL context. Their data
  // goes away with them, so no array pointer they set may be drawn from later.
  auto once = state_.takeRunOnce();
  if (!once.empty()) {
    runner_.beginPass();
    for (auto& command : once) runner_.run(*command);
    runner_.beginPass();
  }
  // drawFrame() runs under the state's lock, buffer swap included. Calling requestRedraw() or
  // another locking method from it would lock the same mutex twice.
  const bool drew = state_.drawIfNeeded([this](DisplayList& list) { drawFrame(list); });
  // The short limit brings control back to GLUT, whose input events cannot wake this wait.
  if (!drew && once.empty()) state_.waitForWork(std::chrono::milliseconds(10));
}

// A window of 800 by 400 gives an aspect of 2. height_ must not be 0 here, and resetFrameState()
// relies on the modelview matrix being current afterwards.
void ViewerWindow::setProjection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Follows the window's shape, so a wide window shows more, not a stretched picture.
  gluPerspective(45, static_cast<double>(width_) / height_, 0.1, 1000);
  glMatrixMode(GL_MODELVIEW);
}

// Drawing commands change GL state that outlives the frame (and run-once commands change
// it between frames). The viewer's own drawing starts every frame from the state it set
// up at start-up, so that no client can hide the grid, the labels or its own commands'
// starting point until a restart. Client arrays are left alone: the command runner keeps
// its own record of them.
void ViewerWindow::resetFrameState() {
  glViewport(0, 0, width_, height_);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  setProjection();
  glLoadIdentity();
  glClearColor(0, 0, 0, 0);
  glClearDepth(1);
  // glClear() obeys these masks and the scissor test, so they must be reset before drawFrame()
  // clears.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  static constexpr GLenum kOff[] = {GL_BLEND,
                                    GL_LIGHTING,
                                    GL_FOG,
                                    GL_CULL_FACE,
                                    GL_ALPHA_TEST,
                                    GL_TEXTURE_1D,
                                    GL_TEXTURE_2D,
                                    GL_SCISSOR_TEST,
                                    GL_STENCIL_TEST,
                                    GL_COLOR_LOGIC_OP,
                                    GL_COLOR_MATERIAL,
                                    GL_LINE_STIPPLE,
                                    GL_POLYGON_OFFSET_FILL,
                                    GL_POLYGON_OFFSET_LINE,
                                    GL_CLIP_PLANE0,
                                    GL_CLIP_PLANE1,
                                    GL_CLIP_PLANE2,
                                    GL_CLIP_PLANE3,
                                    GL_CLIP_PLANE4,
                                    GL_CLIP_PLANE5};
  for (GLenum capability : kOff) glDisable(capability);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glShadeModel(GL_SMOOTH);
  glLineWidth(1);
  glPointSize(1);
  glFrontFace(GL_CCW);
}

void ViewerWindow::drawFrame(DisplayList& list) {
  resetFrameState();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  gluLookAt(camera_.eye[0], camera_.eye[1], camera_.eye[2], camera_.centre[0], camera_.centre[1], camera_.centre[2],
            camera_.up[0], camera_.up[1], camera_.up[2]);
  drawGrid();
  drawOverlay();
  runner_.beginPass();
  for (auto& command : list) runner_.run(*command);
  // Read before the swap, after which the back buffer's content is undefined.
  if (!capturePath_.empty()) captureFrame();
  glutSwapBuffers();
}

void ViewerWindow::drawGrid() {
  glBegin(GL_LINES);
  // 21 steps with two lines each give 42 lines in the plane y = 0, the two through the origin
  // lighter.
  for (int i = -200; i <= 200; i += 20) {
    if (i == 0)
      glColor3f(0.5f, 0.5f, 0.5f);
    else
      glColor3f(0.2f, 0.2f, 0.2f);
    const float c = static_cast<float>(i);
    glVertex3f(c, 0, -200);
    glVertex3f(c, 0, 200);
    glVertex3f(-200, 0, c);
    glVertex3f(200, 0, c);
  }
  glEnd();
}

// With identity matrices, positions run from -1 to 1 across the window, so the text keeps its
// corner at any size. Its z of 0 maps to depth 0.5, which the scene reaches about 0.2 units from
// the eye, so farther geometry drawn later stays behind the text while depth testing is on.
void ViewerWindow::drawOverlay() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  // glRasterPos captures the current colour, so the colour has to be set first.
  glColor3f(1, 1, 1);
  glRasterPos2f(-0.99f, -0.97f);
  own_.print(input_.line() + "_");
  // Labels come newest first, so the newest sits just above the input line; those older than the
  // third are kept but not drawn.
  const float rows[3] = {-0.9f, -0.83f, -0.76f};
  for (size_t i = 0; i < 3 && i < input_.labels().size(); ++i) {
    glRasterPos2f(-0.99f, rows[i]);
    own_.print(input_.labels()[i]);
  }

  // Each pop acts on the current mode's stack; ending in modelview restores the camera view for
  // the client commands.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void ViewerWindow::captureFrame() {
  std::vector<uint8_t> rgb(static_cast<size_t>(width_) * height_ * 3);
  // The default alignment of 4 would pad rows: a width of 401 needs 1,203 bytes per row but would
  // take 1,204 and overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  if (!FrameCapture::write(capturePath_, width_, height_, rgb)) log_("cannot write the frame to " + capturePath_);
}

void ViewerWindow::onReshape(int width, int height) {
  ViewerWindow& self = *instance_;
  if (height == 0) height = 1;
  self.width_ = width > 0 ? width : 1;
  self.height_ = height;
  glViewport(0, 0, self.width_, self.height_);
  self.setProjection();
  self.state_.requestRedraw();
}

void ViewerWindow::onKeyboard(unsigned char key, int, int) {
  ViewerWindow& self = *instance_;
  switch (self.input_.key(key)) {
    case TextInput::Result::kQuit:
      // Does not return, so no break is needed.
      quitViewer();
    case TextInput::Result::kChanged:
      self.state_.requestRedraw();
      break;
    case TextInput::Result::kIgnored:
      break;
  }
}

void ViewerWindow::onMouse(int button, int state, int x, int y) {
  ViewerWindow& self = *instance_;
  Camera::Button which;
  switch (button) {
    case GLUT_LEFT_BUTTON:
      which = Camera::kLeft;
      break;
    case GLUT_MIDDLE_BUTTON:
      which = Camera::kMiddle;
      break;
    case GLUT_RIGHT_BUTTON:
      which = Camera::kRight;
      break;
    default:
      return;
  }
  if (state == GLUT_DOWN)
    self.camera_.press(which, x, y);
  else
    self.camera_.release(which);
  self.state_.requestRedraw();
}

void ViewerWindow::onMotion(int x, int y) {
  ViewerWindow& self = *instance_;
  if (self.camera_.motion(x, y, self.width_, self.height_)) self.state_.requestRedraw();
}

}  // namespace scopewell
