// The viewer's window (or full-screen game mode) and its GLUT callbacks. Everything
// OpenGL happens here, on the thread that runs the GLUT main loop.
#pragma once

#include <string>

#include "Camera.h"
#include "CommandRunner.h"
#include "GlOwnFunctions.h"
#include "TextInput.h"
#include "ViewerOptions.h"
#include "ViewerState.h"

namespace scopewell {

class ViewerWindow {
 public:
  ViewerWindow(ViewerState& state, LogSink log);

  // Initialises GLUT (which may take its own options out of argv) and opens the window.
  void open(const ViewerOptions& options, int* argc, char** argv);
  // Runs the GLUT main loop; does not return.
  void run();

 private:
  static void onDisplay();
  static void onIdle();
  static void onReshape(int width, int height);
  static void onKeyboard(unsigned char key, int x, int y);
  static void onMouse(int button, int state, int x, int y);
  static void onMotion(int x, int y);

  void step();
  void drawFrame(DisplayList& list);
  void resetFrameState();
  void setProjection();
  void drawGrid();
  void drawOverlay();
  void captureFrame();

  static ViewerWindow* instance_;

  ViewerState& state_;
  LogSink log_;
  GlOwnFunctions own_;
  CommandRunner runner_;
  Camera camera_;
  TextInput input_;
  int width_ = 400;
  int height_ = 400;
  std::string capturePath_;
};

// Ends the process at once, as the exit message and the Escape key ask.
[[noreturn]] void quitViewer();

}  // namespace scopewell
