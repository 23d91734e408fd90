// Turns the payload of a drawing-command message into a DrawCommand. Everything a peer
// sends is checked here, once, on the connection's thread: the function must be on the
// allowed table and its arguments must fit its parameters, or the command stays inert.
#pragma once

#include <memory>
#include <vector>

#include "DrawCommand.h"
#include "Protocol.h"
#include "SymbolResolver.h"

namespace scopewell {

class CommandFactory {
 public:
  CommandFactory(SymbolResolver& resolver, LogSink log) : resolver_(resolver), log_(std::move(log)) {}

  // Null (logged) when the record itself is malformed; otherwise a command, inert (and
  // logged) when its function is not one the viewer calls or its arguments do not fit.
  std::unique_ptr<DrawCommand> create(std::vector<uint8_t> payload);

 private:
  void prepareShapes(DrawCommand& command, const CommandRecord& record);
  void preparePrint(DrawCommand& command, const CommandRecord& record);
  void refuse(DrawCommand& command, const std::string& reason);

  SymbolResolver& resolver_;
  LogSink log_;
};

// A peer's text made safe for a log line: printable ASCII only, bounded length.
std::string printableText(std::string_view text);

}  // namespace scopewell
