// Builds wire bytes for the tests: little-endian words, floats, text and whole messages.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace scopewell {

using Bytes = std::vector<uint8_t>;

struct Writer {
  Bytes bytes;

  Writer& word(uint32_t w) {
    uint8_t b[4];
    std::memcpy(b, &w, 4);
    bytes.insert(bytes.end(), b, b + 4);
    return *this;
  }
  Writer& real(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return word(w);
  }
  Writer& real64(double d) {
    uint8_t b[8];
    std::memcpy(b, &d, 8);
    bytes.insert(bytes.end(), b, b + 8);
    return *this;
  }
  Writer& text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return *this;
  }
  Writer& raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  Writer& frame(uint32_t type, const Bytes& payload) {
    word(type).word(static_cast<uint32_t>(payload.size()));
    return raw(payload);
  }
};

// One argument of a drawing command: its size word (bit 31 for a pointer) and data.
struct Arg {
  uint32_t sizeWord;
  Bytes data;
};

inline Arg value(uint32_t w) { return {4, Writer().word(w).bytes}; }
inline Arg valuef(float f) { return {4, Writer().real(f).bytes}; }
inline Arg pointerTo(const Bytes& data) { return {0x80000000u | static_cast<uint32_t>(data.size()), data}; }
inline Bytes floats(std::initializer_list<float> values) {
  Writer w;
  for (float f : values) w.real(f);
  return w.bytes;
}

// The payload of a drawing-command message.
inline Bytes record(const std::string& name, std::vector<Arg> args, uint32_t flags = 0) {
  Writer w;
  w.text(name).word(flags).word(static_cast<uint32_t>(args.size()));
  for (const Arg& a : args) w.word(a.sizeWord).raw(a.data);
  return w.bytes;
}

}  // namespace scopewell
