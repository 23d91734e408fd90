#include "FrameReader.h"

namespace scopewell {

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
  return true;
}

}  // namespace scopewell
