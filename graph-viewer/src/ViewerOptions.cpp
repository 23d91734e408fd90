#include "ViewerOptions.h"

#include <cstdlib>
#include <string_view>

namespace scopewell {
namespace {

bool takeValue(std::string_view argument, std::string_view option, int& value) {
  if (!argument.starts_with(option)) return false;
  value = std::atoi(std::string(argument.substr(option.size())).c_str());
  return true;
}

}  // namespace

ViewerOptions ViewerOptions::parse(const std::vector<std::string>& arguments) {
  ViewerOptions options;
  for (const std::string& argument : arguments) {
    if (takeValue(argument, "-port", options.port)) continue;
    if (argument == "-fullscreen") {
      options.fullscreen = true;
      options.width = 800;
      options.height = 600;
      continue;
    }
    if (takeValue(argument, "-width", options.width)) continue;
    if (takeValue(argument, "-height", options.height)) continue;
    if (takeValue(argument, "-bpp", options.bitsPerPixel)) continue;
    takeValue(argument, "-refreshrate", options.refreshRate);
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
  check(width, 1, 16384, fullscreen ? 800 : defaults.width, "width");
  check(height, 1, 16384, fullscreen ? 600 : defaults.height, "height");
  check(bitsPerPixel, 1, 64, defaults.bitsPerPixel, "bits per pixel");
  check(refreshRate, 1, 1000, defaults.refreshRate, "refresh rate");
  return replaced;
}

}  // namespace scopewell
