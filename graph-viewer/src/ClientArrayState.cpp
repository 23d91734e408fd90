/*
 * Records where each client array's data lies and how far it reaches, then answers whether a draw
 * would stay inside it. Pointers and enable flags are kept apart, so forgetting the pointers
 * leaves the flags alone, and an enabled array then blocks non-empty draws until it gets a new
 * pointer.
 */
#include "ClientArrayState.h"

#include <GL/gl.h>

namespace scopewell {

ClientArrayState::ClientArrayState() { enabled_[kVertex] = true; }

void ClientArrayState::forgetPointers() {
  for (Source& source : sources_) source = Source{};
}

void ClientArrayState::setPointer(Array array, const void* data, size_t bytes, uint32_t elementBytes, uint32_t stride) {
  sources_[array] = Source{data, bytes, elementBytes, stride};
}

void ClientArrayState::setEnabled(Array array, bool enabled) { enabled_[array] = enabled; }

bool ClientArrayState::canDraw(int64_t first, int64_t count) const {
  if (first < 0 || count < 0) return false;
  if (count == 0) return true;
  const int64_t end = first + count;  // both below 2^31, no overflow
  for (int array = 0; array < kArrayCount; ++array) {
    if (!enabled_[array]) continue;
    const Source& source = sources_[array];
    // The size check also keeps the unsigned subtraction below from wrapping.
    if (source.data == nullptr || source.elementBytes == 0 || source.bytes < source.elementBytes) return false;
    const uint64_t step = source.stride != 0 ? source.stride : source.elementBytes;
    // The last vertex needs only its own bytes, not a whole stride: 44 bytes with 12-byte elements
    // and a stride of 16 hold (44 - 12) / 16 + 1 = 3 vertices.
    const uint64_t available = (source.bytes - source.elementBytes) / step + 1;
    if (static_cast<uint64_t>(end) > available) return false;
  }
  return true;
}

ClientArrayState::Array ClientArrayState::arrayOfCapability(uint32_t capability) {
  switch (capability) {
    case GL_VERTEX_ARRAY:
      return kVertex;
    case GL_COLOR_ARRAY:
      return kColor;
    case GL_NORMAL_ARRAY:
      return kNormal;
    default:
      return kArrayCount;
  }
}

ClientArrayState::Array ClientArrayState::arrayOfPointerFunction(GlSpecial special) {
  switch (special) {
    case GlSpecial::kVertexPointer:
      return kVertex;
    case GlSpecial::kColorPointer:
      return kColor;
    case GlSpecial::kNormalPointer:
      return kNormal;
    default:
      return kArrayCount;
  }
}

}  // namespace scopewell
