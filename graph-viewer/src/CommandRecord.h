// A drawing-command record as received: the function name, flags and arguments, each
// argument checked to lie inside the record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scopewell {

struct RecordArgument {
  uint32_t offset = 0;   // of the data inside the record bytes
  uint32_t size = 0;     // data bytes (size word without bit 31)
  bool pointer = false;  // bit 31: the function receives a pointer to the data
};

class CommandRecord {
 public:
  // Parses a type-6 payload. Returns nothing, with the reason in *error, when the name has
  // no terminating zero within the limit, the argument count exceeds the limit, or an
  // argument claims more bytes than the payload holds.
  static std::optional<CommandRecord> parse(std::vector<uint8_t> payload, std::string* error);

  const std::string& name() const { return name_; }
  uint32_t flags() const { return flags_; }
  const std::vector<RecordArgument>& arguments() const { return arguments_; }
  const uint8_t* data(const RecordArgument& argument) const { return bytes_.data() + argument.offset; }
  // The argument's first word, for value arguments known to hold at least 4 bytes.
  uint32_t word(size_t index) const;

 private:
  std::vector<uint8_t> bytes_;
  std::string name_;
  uint32_t flags_ = 0;
  std::vector<RecordArgument> arguments_;
};

}  // namespace scopewell
