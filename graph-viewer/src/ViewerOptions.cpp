/*
 * Turns command-line arguments into settings in two steps. parse() goes through them from left to
 * right and stores numbers as they come, even unusable ones; sanitize() then puts a fallback in
 * place of each number that is out of range and returns one line of text per replacement. It has
 * to come after parse(), since its fallbacks for width and height depend on whether full screen
 * was chosen.
 */
#include "ViewerOptions.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace scopewell {
namespace {

// Matches by prefix, so "-port8080" gives 8080, while a bare "-port" or "-portable" also matches
// and gives 0. A new option must not begin with the name of one tested earlier, or the earlier
// test takes it.
bool takeValue(std::string_view argument, std::string_view option, int& value) {
  if (!argument.starts_with(option)) return false;
  value = std::atoi(std::string(argument.substr(option.size())).c_str());
  return true;
}

// The window system reads these from the same command line (glutInit takes them out
// later); they are not unknown to the program as a whole.
bool windowSystemOption(std::string_view argument, bool& takesValue) {
  static constexpr std::string_view withValue[] = {"-display", "-geometry"};
  static constexpr std::string_view alone[] = {"-direct", "-indirect", "-iconic", "-gldebug", "-sync"};
  takesValue = std::find(std::begin(withValue), std::end(withValue), argument) != std::end(withValue);
  return takesValue || std::find(std::begin(alone), std::end(alone), argument) != std::end(alone);
}

}  // namespace

ViewerOptions ViewerOptions::parse(const std::vector<std::string>& arguments) {
  ViewerOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (takeValue(argument, "-port", options.port)) continue;
    if (argument == "-fullscreen") {
      options.fullscreen = true;
      // Overwrites sizes given earlier: "-width900 -fullscreen" ends at 800, "-fullscreen
      // -width900" at 900.
      options.width = 800;
      options.height = 600;
      continue;
    }
    if (takeValue(argument, "-width", options.width)) continue;
    if (takeValue(argument, "-height", options.height)) continue;
    if (takeValue(argument, "-bpp", options.bitsPerPixel)) continue;
    if (takeValue(argument, "-refreshrate", options.refreshRate)) continue;
    if (argument == "-help" || argument == "--help") {
      options.help = true;
      continue;
    }
    bool takesValue = false;
    if (windowSystemOption(argument, takesValue)) {
      // The value is the next argument and must not be listed as unknown; when none follows, i
      // passes the end and the loop stops.
      if (takesValue) ++i;
      continue;
    }
    if (std::find(options.unknown.begin(), options.unknown.end(), argument) == options.unknown.end())
      options.unknown.push_back(argument);
  }
  return options;
}

std::vector<std::string> ViewerOptions::sanitize() {
  const ViewerOptions defaults;
  std::vector<std::string> replaced;
  auto check = [&](int& value, int low, int high, int fallback, const char* name) {
    if (value >= low && value <= high) return;
    replaced.push_back(std::string(name) + " " + std::to_string(value) + " replaced by " + std::to_string(fallback));
    value = fallback;
  };
  // Port 0 is kept: the system picks a free port and the viewer logs which.
  check(port, 0, 65535, defaults.port, "port");
  // A width of 0 becomes 400, or 800 in full-screen mode, so the size fits the mode that parse()
  // chose.
  check(width, 1, 16384, fullscreen ? 800 : defaults.width, "width");
  // The window's projection divides by the height, so 0 must not get through.
  check(height, 1, 16384, fullscreen ? 600 : defaults.height, "height");
  check(bitsPerPixel, 1, 64, defaults.bitsPerPixel, "bits per pixel");
  check(refreshRate, 1, 1000, defaults.refreshRate, "refresh rate");
  return replaced;
}

std::string ViewerOptions::usage() {
  return "Usage: Scopewell [options]\n"
         "Draws the lines, spheres, planes and text that client programs send it over TCP\n"
         "on 127.0.0.1. Needs an X display (under Xvfb: xvfb-run -a Scopewell).\n"
         "Each option has its value joined to it, for example -width800.\n"
         "  -portN          TCP port to listen on (default 17702; 0 lets the system choose)\n"
         "  -fullscreen     full-screen mode; sets 800 x 600 where it stands\n"
         "  -widthN         window or full-screen width (default 400)\n"
         "  -heightN        window or full-screen height (default 400)\n"
         "  -bppN           full-screen bits per pixel (default 16)\n"
         "  -refreshrateN   full-screen refresh rate (default 60)\n"
         "  -help, --help   print this text and end\n"
         "Mouse: left drag rotates, middle drag zooms, right drag pans. Type a line and press\n"
         "Enter to add a label; Escape ends the program.\n";
}

}  // namespace scopewell
