/*
 * Splits a payload into a zero-terminated name, a flags word, an argument count and the arguments,
 * each a size word followed by its data. A single position moves forward through the bytes, and
 * each read is preceded by a check of what remains.
 */
#include "CommandRecord.h"

#include <algorithm>
#include <cstring>

#include "Protocol.h"

namespace scopewell {

std::optional<CommandRecord> CommandRecord::parse(std::vector<uint8_t> payload, std::string* error) {
  CommandRecord record;
  const size_t total = payload.size();
  // One byte more than the longest name is searched, so a name of full length still finds its
  // zero.
  const void* zero = total == 0 ? nullptr : std::memchr(payload.data(), 0, std::min(total, kMaxNameLength + 1));
  if (zero == nullptr) {
    *error = "function name without its zero byte or longer than 128 characters";
    return std::nullopt;
  }
  const size_t nameLength = static_cast<const uint8_t*>(zero) - payload.data();
  record.name_.assign(reinterpret_cast<const char*>(payload.data()), nameLength);

  size_t position = nameLength + 1;
  if (total - position < 8) {
    *error = "record ends before its flags and argument count";
    return std::nullopt;
  }
  record.flags_ = readWord(payload.data() + position);
  const uint32_t count = readWord(payload.data() + position + 4);
  position += 8;
  if (count > kMaxArguments) {
    *error = "more than 16 arguments";
    return std::nullopt;
  }
  record.arguments_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (total - position < 4) {
      *error = "record ends inside an argument's size word";
      return std::nullopt;
    }
    const uint32_t sizeWord = readWord(payload.data() + position);
    position += 4;
    RecordArgument argument;
    argument.size = sizeWord & ~kPointerBit;
    argument.pointer = (sizeWord & kPointerBit) != 0;
    argument.offset = static_cast<uint32_t>(position);
    // Comparing with the remainder avoids adding a sender's size to the position, which could
    // overflow.
    if (total - position < argument.size) {
      *error = "an argument claims more bytes than the record holds";
      return std::nullopt;
    }
    position += argument.size;
    record.arguments_.push_back(argument);
  }
  // Moved only now, since the loop reads from payload. Arguments hold offsets, not pointers, into
  // these bytes.
  record.bytes_ = std::move(payload);
  return record;
}

// An index out of range throws; the caller must know that the argument holds at least 4 bytes.
uint32_t CommandRecord::word(size_t index) const { return readWord(data(arguments_.at(index))); }

}  // namespace scopewell
