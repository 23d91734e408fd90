// A viewer state over a command factory that resolves no graphics function, with the
// log collected: enough to follow what messages do to the display list.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "CommandFactory.h"
#include "TestBytes.h"
#include "ViewerState.h"

namespace scopewell {

class NoSymbols : public SymbolResolver {
 public:
  void* find(GlLibrary, const std::string&) override { return nullptr; }
};

struct StateFixture {
  NoSymbols symbols;
  std::mutex logMutex;
  std::vector<std::string> log;
  CommandFactory factory{symbols, [this](std::string_view line) {
                           std::lock_guard lock(logMutex);
                           log.emplace_back(line);
                         }};
  ViewerState state{factory};

  // Names of the display list's commands, in order.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    state.inspect([&](const DisplayList& list) {
      for (const auto& command : list) out.push_back(command->name);
    });
    return out;
  }
};

}  // namespace scopewell
