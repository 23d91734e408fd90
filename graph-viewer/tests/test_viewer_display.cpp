// The viewer program end to end under an X server: a client draws a line in a chosen
// colour, after commands that try to make the viewer read or write memory it should not,
// and the frame the viewer drew shows the line where it belongs.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/gl.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConnectPort.h"
#include "FrameCapture.h"
#include "zelScopewellClient.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The viewer as a child process, its log collected from stderr.
class ViewerProcess {
 public:
  bool start(const std::string& program, const std::vector<std::string>& arguments, const std::string& capture) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);

    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    environment.push_back("SCOPEWELL_FRAME_CAPTURE=" + capture);
    environment.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    const int result = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (result != 0) {
      ::close(pipeEnds[0]);
      pid_ = -1;
      return false;
    }
    reader_ = std::thread([this, fd = pipeEnds[0]] {
      char buffer[1024];
      ssize_t got;
      while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        std::lock_guard lock(mutex_);
        log_.append(buffer, static_cast<size_t>(got));
      }
      ::close(fd);
    });
    return true;
  }

  ~ViewerProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
  }

  std::string log() {
    std::lock_guard lock(mutex_);
    return log_;
  }

  // The port from the viewer's "listening on" line, or 0 after the timeout.
  uint16_t waitForPort(std::chrono::seconds timeout) {
    const std::string listening = "listening on 127.0.0.1:";
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
      const std::string text = log();
      const size_t at = text.find(listening);
      if (at != std::string::npos && text.find('\n', at) != std::string::npos)
        return static_cast<uint16_t>(std::atoi(text.c_str() + at + listening.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }

  // The exit status once the process ended, or -1 after the timeout.
  int waitForExit(std::chrono::seconds timeout) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::string log_;
};

// Where a point lands in a frame of width x height with the viewer's start camera:
// gluLookAt((0, 50, 200), origin, y up) and gluPerspective(45, width / height, ...).
// Column from the left, row from the top.
std::array<int, 2> pixelOf(float x, float y, float z, int width = 400, int height = 400) {
  const double eye[3] = {0, 50, 200};
  const double length = std::hypot(eye[1], eye[2]);
  const double forward[3] = {0, -eye[1] / length, -eye[2] / length};
  const double side[3] = {1, 0, 0};  // forward x (0, 1, 0), normalised
  const double d[3] = {x - eye[0], y - eye[1], z - eye[2]};
  const double upward[3] = {side[1] * forward[2] - side[2] * forward[1], side[2] * forward[0] - side[0] * forward[2],
                            side[0] * forward[1] - side[1] * forward[0]};
  const double ex = d[0] * side[0] + d[1] * side[1] + d[2] * side[2];
  const double ey = d[0] * upward[0] + d[1] * upward[1] + d[2] * upward[2];
  const double depth = d[0] * forward[0] + d[1] * forward[1] + d[2] * forward[2];
  const double focal = 1 / std::tan(22.5 * M_PI / 180);
  const double aspect = static_cast<double>(width) / height;
  const double nx = focal / aspect * ex / depth, ny = focal * ey / depth;
  return {static_cast<int>((nx + 1) / 2 * width), height - 1 - static_cast<int>((ny + 1) / 2 * height)};
}

// Whether a pixel within `radius` of (column, row) has the colour.
bool colourNear(const std::vector<uint8_t>& rgb, int column, int row, int radius, std::array<int, 3> colour,
                int width = 400, int height = 400) {
  for (int r = row - radius; r <= row + radius; ++r)
    for (int c = column - radius; c <= column + radius; ++c) {
      if (r < 0 || r >= height || c < 0 || c >= width) continue;
      const uint8_t* p = &rgb[(static_cast<size_t>(r) * width + c) * 3];
      if (std::abs(p[0] - colour[0]) <= 2 && std::abs(p[1] - colour[1]) <= 2 && std::abs(p[2] - colour[2]) <= 2)
        return true;
    }
  return false;
}

// Waits for a captured frame of the given size that satisfies `good`.
bool waitForFrame(const std::string& capture, int width, int height, std::vector<uint8_t>& rgb,
                  const std::function<bool(const std::vector<uint8_t>&)>& good) {
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < end) {
    int w = 0, h = 0;
    if (scopewell::FrameCapture::read(capture, w, h, rgb) && w == width && h == height && good(rgb)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Sends a sync and waits for its answer: every earlier message has been handled.
bool synced(int sock) {
  if (scopewellsendmsg(sock, SCW_MSG_SYNC, nullptr, 0) != 0) return false;
  pollfd p{sock, POLLIN, 0};
  uint8_t answer = 0xFF;
  return ::poll(&p, 1, 30000) == 1 && ::recv(sock, &answer, 1, 0) == 1 && answer == 0;
}

void sendHostileCommands(int sock) {
  const uint32_t address = 0x1000;
  const float vertices[6] = {-150, 0, 150, -140, 0, 150};
  const uint32_t three = 3, floatType = GL_FLOAT, zero = 0, lines = GL_LINES, many = 100000, two = 2;
  const uint32_t colourArray = GL_COLOR_ARRAY, textureArray = GL_TEXTURE_COORD_ARRAY, thousand = 1000;
  // A number where the function reads through a pointer.
  scw_gfx_cmd(sock, "glColor4fv", 0, 1, uint32_t{4}, &address);
  // A function that writes into memory, with a buffer far too small.
  uint32_t pixels = 0;
  scw_gfx_cmd(sock, "glReadPixels", 0, 7, 4u, &zero, 4u, &zero, 4u, &thousand, 4u, &thousand, 4u, &floatType, 4u,
              &floatType, 0x80000004u, &pixels);
  // Draws reading far past their vertices, or from arrays nobody set.
  scw_gfx_cmd(sock, "glVertexPointer", 0, 4, 4u, &three, 4u, &floatType, 4u, &zero, 0x80000018u, vertices);
  scw_gfx_cmd(sock, "glDrawArrays", 0, 3, 4u, &lines, 4u, &zero, 4u, &many);
  scw_gfx_cmd(sock, "glEnableClientState", 0, 1, 4u, &colourArray);
  scw_gfx_cmd(sock, "glDrawArrays", 0, 3, 4u, &lines, 4u, &zero, 4u, &two);
  scw_gfx_cmd(sock, "glDisableClientState", 0, 1, 4u, &colourArray);
  scw_gfx_cmd(sock, "glEnableClientState", 0, 1, 4u, &textureArray);
  // A pointer set by a run-once command is gone before anything draws from it.
  scw_gfx_cmd(sock, "glVertexPointer", SCW_FLAG_RUN_ONCE, 4, 4u, &three, 4u, &floatType, 4u, &zero, 0x80000018u,
              vertices);
  scw_gfx_cmd(sock, "glDrawArrays", SCW_FLAG_RUN_ONCE, 3, 4u, &lines, 4u, &zero, 4u, &many);
  // Own functions with counts beyond their data, text without its zero.
  const float sphere[4] = {0, 0, 0, 1};
  scw_gfx_cmd(sock, "SCW_DrawSpheres", 0, 2, 4u, &thousand, 16u, sphere);
  scw_gfx_cmd(sock, "SCW_Print", 0, 1, 2u, "%n");
  // A record whose argument claims more bytes than it has.
  const uint8_t broken[] = {'g', 'l', 'E', 'n', 'd', 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0, 0, 0};
  scopewellsendmsg(sock, SCW_MSG_GFX_CMD, broken, sizeof broken);
}

TEST(ScopewellProgram, DrawsALineInItsColourAndSurvivesHostileCommands) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server";
  const char* stage = std::getenv("ZEL_STAGE_DIR");
  ASSERT_NE(nullptr, stage);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("scopewell-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string capture = (folder / "frame.ppm").string();

  ViewerProcess viewer;
  ASSERT_TRUE(viewer.start(std::string(stage) + "/Scopewell", {"-port0", "-width400", "-height400"}, capture));
  const uint16_t port = viewer.waitForPort(std::chrono::seconds(30));
  ASSERT_NE(0, port) << viewer.log();

  scw::setConnectPortForTesting(port);
  const int sock = scw_connect();
  scw::setConnectPortForTesting(SCW_DEFAULT_PORT);
  ASSERT_GE(sock, 0);

  sendHostileCommands(sock);
  scw_set_color(sock, 1, 0.5f, 0, 1);
  scw_line(sock, -60, 20, 0, 60, 20, 0);
  ASSERT_EQ(0, scopewellsendmsg(sock, SCW_MSG_SYNC, nullptr, 0));
  pollfd p{sock, POLLIN, 0};
  ASSERT_EQ(1, ::poll(&p, 1, 30000)) << viewer.log();
  uint8_t answer = 0xFF;
  ASSERT_EQ(1, ::recv(sock, &answer, 1, 0)) << viewer.log();
  EXPECT_EQ(0, answer);

  // Frames drawn before the line may still be in the file; wait for one that has it.
  const std::array<int, 3> orange{255, 128, 0};
  const auto onLine = pixelOf(30, 20, 0);
  const auto alsoOnLine = pixelOf(-45, 20, 0);
  const auto belowLine = pixelOf(30, 5, 0);
  bool found = false;
  std::vector<uint8_t> rgb;
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (!found && Clock::now() < end) {
    int width = 0, height = 0;
    if (scopewell::FrameCapture::read(capture, width, height, rgb) && width == 400 && height == 400)
      found = colourNear(rgb, onLine[0], onLine[1], 2, orange);
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(found) << "no line at column " << onLine[0] << ", row " << onLine[1] << "\n" << viewer.log();
  EXPECT_TRUE(colourNear(rgb, alsoOnLine[0], alsoOnLine[1], 2, orange));
  EXPECT_FALSE(colourNear(rgb, belowLine[0], belowLine[1], 4, orange));

  // Every refused command was logged, and the viewer still ends when asked.
  const std::string log = viewer.log();
  EXPECT_NE(std::string::npos, log.find("'glColor4fv' ignored")) << log;
  EXPECT_NE(std::string::npos, log.find("'glReadPixels' ignored")) << log;
  EXPECT_NE(std::string::npos, log.find("'glEnableClientState' ignored")) << log;
  EXPECT_NE(std::string::npos, log.find("'SCW_DrawSpheres' ignored")) << log;
  EXPECT_NE(std::string::npos, log.find("'glDrawArrays' not run")) << log;
  ASSERT_EQ(0, scopewellsendmsg(sock, SCW_MSG_EXIT, nullptr, 0));
  EXPECT_EQ(0, viewer.waitForExit(std::chrono::seconds(30))) << viewer.log();
  scw_disconnect(sock);
  std::filesystem::remove_all(folder);
}

// A client that leaves hostile GL state behind (in commands kept in the list and in
// run-once commands, whose effect outlives them) cannot hide the viewer's own drawing:
// after a clear the grid is back. The window is twice as wide as high, and the grid
// lands where a projection with that aspect ratio puts it.
TEST(ScopewellProgram, GridSurvivesStateClientsLeaveBehindAndFollowsTheWindowShape) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server";
  const char* stage = std::getenv("ZEL_STAGE_DIR");
  ASSERT_NE(nullptr, stage);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("scopewell-state-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string capture = (folder / "frame.ppm").string();
  constexpr int kWidth = 600, kHeight = 300;

  ViewerProcess viewer;
  ASSERT_TRUE(viewer.start(std::string(stage) + "/Scopewell", {"-port0", "-width600", "-height300"}, capture));
  const uint16_t port = viewer.waitForPort(std::chrono::seconds(30));
  ASSERT_NE(0, port) << viewer.log();
  scw::setConnectPortForTesting(port);
  const int sock = scw_connect();
  scw::setConnectPortForTesting(SCW_DEFAULT_PORT);
  ASSERT_GE(sock, 0);

  const uint32_t zero = 0, one = 1, projection = GL_PROJECTION, texture = GL_TEXTURE, blend = GL_BLEND,
                 cull = GL_CULL_FACE, lighting = GL_LIGHTING, fog = GL_FOG, never = GL_NEVER, depthTest = GL_DEPTH_TEST;
  const float white = 1.0f, nothing = 0.0f;
  uint32_t whiteWord, nothingWord;
  std::memcpy(&whiteWord, &white, 4);
  std::memcpy(&nothingWord, &nothing, 4);
  for (const uint32_t flags : {0u, static_cast<uint32_t>(SCW_FLAG_RUN_ONCE)}) {
    scw_gfx_cmd(sock, "glClearColor", flags, 4, 4u, &whiteWord, 4u, &whiteWord, 4u, &whiteWord, 4u, &whiteWord);
    scw_gfx_cmd(sock, "glEnable", flags, 1, 4u, &blend);
    scw_gfx_cmd(sock, "glBlendFunc", flags, 2, 4u, &zero, 4u, &zero);
    scw_gfx_cmd(sock, "glEnable", flags, 1, 4u, &cull);
    scw_gfx_cmd(sock, "glEnable", flags, 1, 4u, &lighting);
    scw_gfx_cmd(sock, "glEnable", flags, 1, 4u, &fog);
    scw_gfx_cmd(sock, "glDisable", flags, 1, 4u, &depthTest);
    scw_gfx_cmd(sock, "glDepthFunc", flags, 1, 4u, &never);
    scw_gfx_cmd(sock, "glViewport", flags, 4, 4u, &zero, 4u, &zero, 4u, &one, 4u, &one);
    scw_gfx_cmd(sock, "glMatrixMode", flags, 1, 4u, &texture);
    scw_gfx_cmd(sock, "glScalef", flags, 3, 4u, &nothingWord, 4u, &nothingWord, 4u, &nothingWord);
    scw_gfx_cmd(sock, "glMatrixMode", flags, 1, 4u, &projection);
    scw_gfx_cmd(sock, "glScalef", flags, 3, 4u, &nothingWord, 4u, &nothingWord, 4u, &nothingWord);
    scw_gfx_cmd(sock, "glColorMask", flags, 4, 4u, &zero, 4u, &zero, 4u, &zero, 4u, &zero);
  }
  ASSERT_TRUE(synced(sock)) << viewer.log();
  ASSERT_EQ(0, scw_clear(sock));
  ASSERT_TRUE(synced(sock)) << viewer.log();

  // Grid lines: the centre ones in (0.5, 0.5, 0.5), the others in (0.2, 0.2, 0.2), on black.
  const std::array<int, 3> centre{128, 128, 128}, line{51, 51, 51}, black{0, 0, 0};
  struct Spot {
    std::array<float, 3> point;
    std::array<int, 3> colour;
  };
  const Spot spots[] = {{{0, 0, 110}, centre}, {{100, 0, 50}, line}, {{-160, 0, -70}, line}, {{130, 0, 0}, centre}};
  std::vector<uint8_t> rgb;
  const bool drawn = waitForFrame(capture, kWidth, kHeight, rgb, [&](const std::vector<uint8_t>& frame) {
    for (const Spot& spot : spots) {
      const auto at = pixelOf(spot.point[0], spot.point[1], spot.point[2], kWidth, kHeight);
      if (!colourNear(frame, at[0], at[1], 1, spot.colour, kWidth, kHeight)) return false;
    }
    return colourNear(frame, 2, 2, 0, black, kWidth, kHeight);
  });
  EXPECT_TRUE(drawn) << viewer.log();

  ASSERT_EQ(0, scopewellsendmsg(sock, SCW_MSG_EXIT, nullptr, 0));
  EXPECT_EQ(0, viewer.waitForExit(std::chrono::seconds(30))) << viewer.log();
  scw_disconnect(sock);
  std::filesystem::remove_all(folder);
}

// Asking for help needs no display: the usage text on standard output, status 0.
TEST(ScopewellProgram, HelpPrintsTheOptionsAndEnds) {
  const char* stage = std::getenv("ZEL_STAGE_DIR");
  ASSERT_NE(nullptr, stage);
  for (const char* option : {"-help", "--help"}) {
    const std::string command = "DISPLAY= '" + std::string(stage) + "/Scopewell' " + option;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string out;
    char buffer[512];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << option;
    EXPECT_NE(std::string::npos, out.find("-widthN")) << out;
    EXPECT_NE(std::string::npos, out.find("xvfb-run")) << out;
  }
}

}  // namespace
