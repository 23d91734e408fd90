// The viewer's command line. Each option has its value joined to it ("-width800");
// options are tested in the order given and unknown arguments are ignored (and named
// once in the log, so a mistyped option does not pass unnoticed).
#pragma once

#include <string>
#include <vector>

namespace scopewell {

struct ViewerOptions {
  int port = 17702;
  bool fullscreen = false;
  int width = 400;
  int height = 400;
  int bitsPerPixel = 16;
  int refreshRate = 60;
  bool help = false;  // "-help" or "--help": print the usage text and end
  // Arguments that are neither the viewer's options nor the window system's, each once.
  std::vector<std::string> unknown;

  // Values are read as by atoi: no digits give 0.
  static ViewerOptions parse(const std::vector<std::string>& arguments);
  // Replaces values the window system or the network cannot use by their defaults and
  // says which ones it replaced.
  std::vector<std::string> sanitize();
  // What "-help" prints.
  static std::string usage();
};

}  // namespace scopewell
