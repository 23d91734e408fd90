/*
 * Parses a payload into a record and builds the command from it in one of two ways. The viewer's
 * own shape and print commands have their data copied out of the record; any other name must pass
 * the function table, the symbol lookup and the argument check in turn. The first failure is
 * logged and leaves a command that does nothing, while an unparsable record gives no command at
 * all.
 */
#include "CommandFactory.h"

#include <cstring>

namespace scopewell {

std::string printableText(std::string_view text) {
  std::string out;
  // Bytes from 0x80 up become question marks whether char is signed or not: they are either
  // negative or above the range.
  for (char c : text.substr(0, 64)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
  if (text.size() > 64) out += "...";
  return out;
}

std::unique_ptr<DrawCommand> CommandFactory::create(std::vector<uint8_t> payload) {
  std::string error;
  std::optional<CommandRecord> record = CommandRecord::parse(std::move(payload), &error);
  if (!record) {
    log_("drawing command skipped: " + error);
    return nullptr;
  }

  auto command = std::make_unique<DrawCommand>();
  command->name = record->name();
  command->flags = record->flags();

  // These names are handled before the table lookup because they are not graphics library
  // functions.
  if (command->name == "SCW_DrawSpheres" || command->name == "SCW_DrawPlanes") {
    command->kind = command->name == "SCW_DrawSpheres" ? CommandKind::kSpheres : CommandKind::kPlanes;
    prepareShapes(*command, *record);
    return command;
  }
  if (command->name == "SCW_Print") {
    command->kind = CommandKind::kPrint;
    preparePrint(*command, *record);
    return command;
  }

  const GlFunctionInfo* info = GlFunctionTable::find(command->name);
  if (info == nullptr) {
    refuse(*command, "not a function the viewer calls");
    return command;
  }
  void* address = resolver_.find(info->library, std::string(info->name));
  if (address == nullptr) {
    refuse(*command, "not exported by the graphics library");
    return command;
  }
  std::optional<GlCall> call = GlCall::build(*info, address, *record, &error);
  if (!call) {
    refuse(*command, error);
    return command;
  }
  command->kind = CommandKind::kGlFunction;
  command->call = std::move(call);
  return command;
}

void CommandFactory::prepareShapes(DrawCommand& command, const CommandRecord& record) {
  const auto& arguments = record.arguments();
  // The size check comes first because the count is read as a 4-byte word below.
  if (arguments.size() != 2 || arguments[0].size != 4) {
    refuse(command, "takes a 4-byte count and the shape records");
    return;
  }
  // Held in 64 bits so that multiplying a large 32-bit count by 16 cannot overflow and slip past
  // the check.
  const uint64_t count = record.word(0);
  if (count * 16 > arguments[1].size) {
    refuse(command, "count " + std::to_string(count) + " needs " + std::to_string(count * 16) + " bytes, got " +
                        std::to_string(arguments[1].size));
    return;
  }
  // A shape is 16 bytes, stored as four elements. A count of 3 gives 12 elements and copies 48
  // bytes; surplus bytes in the argument are ignored.
  command.shapes.resize(count * 4);
  std::memcpy(command.shapes.data(), record.data(arguments[1]), count * 16);
}

void CommandFactory::preparePrint(DrawCommand& command, const CommandRecord& record) {
  const auto& arguments = record.arguments();
  if (arguments.size() != 1) {
    refuse(command, "takes one text argument");
    return;
  }
  const char* text = reinterpret_cast<const char*>(record.data(arguments[0]));
  // The text ends at its zero byte, or at the end of its data when the zero is missing.
  command.text.assign(text, strnlen(text, arguments[0].size));
}

void CommandFactory::refuse(DrawCommand& command, const std::string& reason) {
  // Overwrites the kind that create has already set for shape and print commands.
  command.kind = CommandKind::kInert;
  log_("'" + printableText(command.name) + "' ignored: " + reason);
}

}  // namespace scopewell
