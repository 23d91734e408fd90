// Cuts a received byte stream into messages, whatever the TCP segments looked like:
// a frame may arrive in many pieces and one piece may hold many frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Protocol.h"

namespace scopewell {

struct Frame {
  uint32_t type = 0;
  std::vector<uint8_t> payload;
};

class FrameReader {
 public:
  explicit FrameReader(uint32_t maxPayload = kMaxPayload) : maxPayload_(maxPayload) {}

  // Adds received bytes and hands every frame they complete to onFrame, in order.
  // Returns false once a frame announces a payload above the limit; the reader then
  // stays failed, since nothing after that length can be trusted.
  bool feed(const uint8_t* data, size_t size, const std::function<void(Frame&&)>& onFrame);

  bool failed() const { return failed_; }
  // Bytes of a frame that has not fully arrived yet.
  size_t pendingBytes() const { return buffer_.size(); }

 private:
  uint32_t maxPayload_;
  bool failed_ = false;
  std::vector<uint8_t> buffer_;
};

}  // namespace scopewell
