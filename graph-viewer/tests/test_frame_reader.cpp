/*
 * Checks that FrameReader rebuilds frames from a byte stream cut at arbitrary places. A frame is a
 * type word and a length word followed by the payload, and feed hands each completed frame to the
 * callback while keeping unfinished bytes for the next call. A length above the limit puts the
 * reader into a lasting failed state.
 */
#include <gtest/gtest.h>

#include "FrameReader.h"
#include "TestBytes.h"

namespace scopewell {
namespace {

std::vector<Frame> feedInPieces(FrameReader& reader, const Bytes& stream, size_t piece) {
  std::vector<Frame> frames;
  for (size_t at = 0; at < stream.size(); at += piece) {
    // The last piece is cut to the bytes that remain.
    const size_t size = std::min(piece, stream.size() - at);
    EXPECT_TRUE(reader.feed(stream.data() + at, size, [&](Frame&& f) { frames.push_back(std::move(f)); }));
  }
  return frames;
}

TEST(FrameReader, FramesComeOutTheSameWhateverTheSegments) {
  // An empty frame between two with payloads: the next frame starts right behind its header.
  const Bytes stream = Writer().frame(8, Writer().word(5).bytes).frame(2, {}).frame(1, Bytes(5000, 0xAB)).bytes;
  // The sizes put cuts inside words, right after the first 8-byte header, one byte into its
  // payload and within the 5000-byte payload; the last feeds everything at once.
  for (size_t piece : {size_t{1}, size_t{3}, size_t{8}, size_t{9}, size_t{2048}, stream.size()}) {
    FrameReader reader;
    const std::vector<Frame> frames = feedInPieces(reader, stream, piece);
    ASSERT_EQ(3u, frames.size()) << "pieces of " << piece;
    EXPECT_EQ(8u, frames[0].type);
    EXPECT_EQ(Writer().word(5).bytes, frames[0].payload);
    EXPECT_EQ(2u, frames[1].type);
    EXPECT_TRUE(frames[1].payload.empty());
    EXPECT_EQ(Bytes(5000, 0xAB), frames[2].payload);
    EXPECT_EQ(0u, reader.pendingBytes());
  }
}

TEST(FrameReader, IncompleteFrameWaitsForItsBytes) {
  FrameReader reader;
  // The stream is 8 header bytes and 10 payload bytes; holding back one leaves 17 pending.
  const Bytes stream = Writer().frame(6, Bytes(10, 1)).bytes;
  int frames = 0;
  reader.feed(stream.data(), stream.size() - 1, [&](Frame&&) { ++frames; });
  EXPECT_EQ(0, frames);
  EXPECT_EQ(stream.size() - 1, reader.pendingBytes());
  reader.feed(stream.data() + stream.size() - 1, 1, [&](Frame&&) { ++frames; });
  EXPECT_EQ(1, frames);
}

TEST(FrameReader, LengthAboveTheLimitFailsForGood) {
  // The values are one past the limit, one that is negative as a signed integer, and one that
  // wraps to 7 if the header size is added in 32 bits.
  for (uint32_t length : {uint32_t{1025}, 0x80000004u, 0xFFFFFFFFu}) {
    FrameReader reader(1024);
    const Bytes stream = Writer().frame(1, {}).word(6).word(length).word(0).bytes;
    int frames = 0;
    EXPECT_FALSE(reader.feed(stream.data(), stream.size(), [&](Frame&&) { ++frames; }));
    EXPECT_EQ(1, frames) << "the frame before the bad one still counts";
    const Bytes next = Writer().frame(2, {}).bytes;
    EXPECT_FALSE(reader.feed(next.data(), next.size(), [&](Frame&&) { ++frames; }));
    EXPECT_EQ(1, frames);
    EXPECT_TRUE(reader.failed());
  }
  // The limit is inclusive and covers the payload alone: 1024 bytes pass although the whole frame
  // has 1032.
  FrameReader reader(1024);
  const Bytes atLimit = Writer().frame(1, Bytes(1024, 0)).bytes;
  EXPECT_TRUE(reader.feed(atLimit.data(), atLimit.size(), [](Frame&&) {}));
}

}  // namespace
}  // namespace scopewell
