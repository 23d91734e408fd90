// Writers of the two foreign model formats the game reads key frames from: 3DS chunks (the level
// box, read by the video engine's own 3DS reader) and binary FBX 7.4 records (the parrot, read by
// the FBX import plug-in). Both are plain byte builders in a fixed order: no clock, no file id,
// no user name, so the same calls give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace txmodel
{

using Bytes = std::vector<std::uint8_t>;

// ---- 3DS ----

// One chunk: a 16-bit id, its own data, then its children; the 32-bit length counts all of it
// with the six-byte header.
struct Chunk3ds
{
    std::uint16_t id = 0;
    Bytes data;
    std::vector<Chunk3ds> children;

    explicit Chunk3ds(std::uint16_t chunkId) : id(chunkId) {}
    Chunk3ds& U8(std::uint8_t v);
    Chunk3ds& U16(std::uint16_t v);
    Chunk3ds& U32(std::uint32_t v);
    Chunk3ds& F32(float v);
    // Zero-terminated.
    Chunk3ds& Str(const std::string& s);
    Chunk3ds& Add(Chunk3ds child);
    void Write(Bytes& out) const;
    Bytes Bytes3ds() const;
};

// ---- FBX ----

namespace fbx
{

// One value of a record, typed by the binary format's letters: I int32, L int64, D double,
// S text, R raw bytes, i int32 array, l int64 array, d double array, f float array.
struct Value
{
    char type = 'I';
    std::int64_t integer = 0;
    double real = 0;
    std::string text;
    std::vector<std::int64_t> integers;
    std::vector<double> reals;

    static Value I(std::int64_t v);
    static Value L(std::int64_t v);
    static Value D(double v);
    static Value S(std::string v);
    static Value Raw(const Bytes& v);
    static Value Ints(std::vector<std::int64_t> v);
    static Value Longs(std::vector<std::int64_t> v);
    static Value Reals(std::vector<double> v);
    static Value Floats(std::vector<double> v);
};

struct Record
{
    std::string name;
    std::vector<Value> values;
    std::vector<Record> children;

    Record& Add(Record child);
};

Record R(std::string name, std::vector<Value> values = {}, std::vector<Record> children = {});
// A "P" line of a Properties70 block: name, type, two empty texts, then the values.
Record P(const std::string& name, const std::string& type, std::vector<Value> values);

// The binary file (version 7400, 32-bit record offsets, arrays stored uncompressed) with a
// zero footer.
Bytes Binary(const std::vector<Record>& top);

// Ticks of the FBX time unit per second, and per frame at 30 frames a second (time mode 6).
constexpr std::int64_t kTicksPerSecond = 46186158000;
constexpr std::int64_t kTicksPerFrame = kTicksPerSecond / 30;
constexpr int kTimeMode30 = 6;

} // namespace fbx

// A 24-bit bottom-up BMP file of width x height pixels given top row first as r, g, b bytes.
Bytes Bmp24(int width, int height, const std::vector<std::uint8_t>& rgb);

} // namespace txmodel
