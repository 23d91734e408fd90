// Scopewell: draws the debug geometry other processes send it over TCP.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "CommandFactory.h"
#include "GlLibraries.h"
#include "ViewerOptions.h"
#include "ViewerServer.h"
#include "ViewerState.h"
#include "ViewerWindow.h"

namespace {

void logLine(std::string_view line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "Scopewell: %.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace scopewell;
  ViewerOptions options = ViewerOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
  if (options.help) {
    std::fputs(ViewerOptions::usage().c_str(), stdout);
    return 0;
  }
  for (const std::string& argument : options.unknown)
    logLine("unknown option '" + printableText(argument) + "' ignored (-help lists the options)");
  for (const std::string& replaced : options.sanitize()) logLine(replaced);

  static GlLibraries libraries;
  if (!libraries.opened()) logLine("cannot open libGL.so.1 and libGLU.so.1; drawing commands will do nothing");
  static CommandFactory factory(libraries, logLine);
  static ViewerState state(factory, logLine);
  static ViewerServer server(
      state, [] { quitViewer(); }, logLine);
  // A port that cannot be bound leaves a working window without connections; without a
  // socket or a thread at all the program ends before opening any window.
  if (server.start(static_cast<uint16_t>(options.port)) == ViewerServer::StartResult::kFailed) return 1;

  static ViewerWindow window(state, logLine);
  window.open(options, &argc, argv);
  window.run();
  return 0;
}
