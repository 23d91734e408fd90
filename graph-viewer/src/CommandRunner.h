// Runs drawing commands on the drawing thread, the one with the OpenGL context.
#pragma once

#include "ClientArrayState.h"
#include "DrawCommand.h"
#include "OwnFunctions.h"
#include "Protocol.h"

namespace scopewell {

class CommandRunner {
 public:
  CommandRunner(OwnFunctions& own, LogSink log) : own_(own), log_(std::move(log)) {}

  // Before each pass over the display list (or batch of run-once commands): pointers set
  // by an earlier pass may point into commands that are gone.
  void beginPass() { arrays_.forgetPointers(); }
  void run(DrawCommand& command);

  const ClientArrayState& arrays() const { return arrays_; }

 private:
  void runGlFunction(DrawCommand& command);

  OwnFunctions& own_;
  LogSink log_;
  ClientArrayState arrays_;
};

}  // namespace scopewell
