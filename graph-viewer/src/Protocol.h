// Wire constants of the viewer's message stream: framed messages of
// (u32 type, u32 length, payload), little-endian, back to back on one TCP connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

namespace scopewell {

enum MessageType : uint32_t {
  kMsgNop = 1,
  kMsgClear = 2,
  kMsgDrawCommand = 6,
  kMsgExit = 7,
  kMsgSetTag = 8,
  kMsgRemoveTag = 9,
  kMsgRecord = 10,
  kMsgReplay = 11,
  kMsgSync = 12,
  kMsgPause = 13,
};

constexpr uint16_t kDefaultPort = 17702;
constexpr uint32_t kRunOnceFlag = 1;
// Bit 31 of an argument's size word: the function receives a pointer to the data.
constexpr uint32_t kPointerBit = 0x80000000u;

// Limits on what a peer may make the viewer hold. A payload above the limit cannot be
// skipped safely (the peer may be lying about its length), so the connection ends.
constexpr uint32_t kMaxPayload = 16u << 20;
constexpr uint32_t kMaxArguments = 16;
constexpr size_t kMaxNameLength = 128;

// Where log lines go; the program writes them to stderr, tests collect them.
using LogSink = std::function<void(std::string_view)>;

inline uint32_t readWord(const uint8_t* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

}  // namespace scopewell
