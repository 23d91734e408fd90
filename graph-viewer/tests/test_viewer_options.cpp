#include <gtest/gtest.h>

#include "ViewerOptions.h"

namespace scopewell {
namespace {

TEST(ViewerOptions, CommandLines) {
  struct Case {
    std::vector<std::string> arguments;
    int port, width, height, bpp, rate;
    bool fullscreen;
  };
  const Case cases[] = {
      {{}, 17702, 400, 400, 16, 60, false},
      {{"-port9000", "-width800", "-height300", "-bpp32", "-refreshrate75"}, 9000, 800, 300, 32, 75, false},
      // Full screen sets 800 x 600 where it stands; a later size wins, an earlier one does not.
      {{"-fullscreen"}, 17702, 800, 600, 16, 60, true},
      {{"-width1024", "-fullscreen"}, 17702, 800, 600, 16, 60, true},
      {{"-fullscreen", "-width1024"}, 17702, 1024, 600, 16, 60, true},
      // Values as atoi reads them; the option needs its value joined to it.
      {{"-width", "640"}, 17702, 0, 400, 16, 60, false},
      {{"-port12x", "-heightabc", "-bpp-8"}, 12, 400, 0, -8, 60, false},
      // Unknown arguments and near misses are ignored.
      {{"-fullscreen1", "--width500", "width500", "-Width500", "-refresh50"}, 17702, 400, 400, 16, 60, false},
      {{"-port1", "-port2"}, 2, 400, 400, 16, 60, false},
  };
  for (const Case& c : cases) {
    const ViewerOptions options = ViewerOptions::parse(c.arguments);
    const std::string line = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(c.port, options.port) << line;
    EXPECT_EQ(c.width, options.width) << line;
    EXPECT_EQ(c.height, options.height) << line;
    EXPECT_EQ(c.bpp, options.bitsPerPixel) << line;
    EXPECT_EQ(c.rate, options.refreshRate) << line;
    EXPECT_EQ(c.fullscreen, options.fullscreen) << line;
  }
}

TEST(ViewerOptions, UnusableValuesFallBackToDefaults) {
  ViewerOptions options = ViewerOptions::parse({"-port70000", "-width0", "-height-5", "-bpp0", "-refreshrate0"});
  EXPECT_EQ(5u, options.sanitize().size());
  EXPECT_EQ(17702, options.port);
  EXPECT_EQ(400, options.width);
  EXPECT_EQ(400, options.height);
  EXPECT_EQ(16, options.bitsPerPixel);
  EXPECT_EQ(60, options.refreshRate);

  ViewerOptions fullscreen = ViewerOptions::parse({"-fullscreen", "-width0", "-port0"});
  EXPECT_EQ(1u, fullscreen.sanitize().size());
  EXPECT_EQ(800, fullscreen.width);
  EXPECT_EQ(0, fullscreen.port) << "port 0 lets the system choose";
}

TEST(ViewerOptions, HelpAndUnknownArguments) {
  struct Case {
    std::vector<std::string> arguments;
    bool help;
    std::vector<std::string> unknown;
  };
  const Case cases[] = {
      {{"-help"}, true, {}},
      {{"-width800", "--help"}, true, {}},
      {{"-Help", "help"}, false, {"-Help", "help"}},
      // Each unknown argument is named once, however often it appears.
      {{"-wdith800", "-port1", "-wdith800", "640"}, false, {"-wdith800", "640"}},
      // The window system's own options, with their values, are not unknown.
      {{"-display", ":3", "-geometry", "800x600", "-iconic", "-sync"}, false, {}},
  };
  for (const Case& c : cases) {
    const ViewerOptions options = ViewerOptions::parse(c.arguments);
    const std::string line = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(c.help, options.help) << line;
    EXPECT_EQ(c.unknown, options.unknown) << line;
  }
  EXPECT_NE(std::string::npos, ViewerOptions::usage().find("-refreshrateN"));
}

}  // namespace
}  // namespace scopewell
