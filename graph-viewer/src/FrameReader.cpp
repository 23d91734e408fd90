#include "FrameReader.h"

namespace scopewell {

namespace {
constexpr size_t kKeptCapacity = 64 * 1024;
}  // namespace

bool FrameReader::feed(const uint8_t* data, size_t size, const std::function<void(Frame&&)>& onFrame) {
  if (failed_) return false;
  buffer_.insert(buffer_.end(), data, data + size);

  size_t position = 0;
  while (buffer_.size() - position >= 8) {
    const uint32_t type = readWord(buffer_.data() + position);
    const uint32_t length = readWord(buffer_.data() + position + 4);
    if (length > maxPayload_) {
      failed_ = true;
      buffer_.clear();
      return false;
    }
    if (buffer_.size() - position - 8 < length) break;
    Frame frame;
    frame.type = type;
    const uint8_t* payload = buffer_.data() + position + 8;
    frame.payload.assign(payload, payload + length);
    position += 8 + size_t{length};
    onFrame(std::move(frame));
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(position));
  // A large frame that has been handed on must not keep its room for the rest of the
  // connection's life: only pending bytes count against what peers may make us hold.
  if (buffer_.capacity() > kKeptCapacity && buffer_.size() < buffer_.capacity() / 4) buffer_.shrink_to_fit();
  return true;
}

}  // namespace scopewell
