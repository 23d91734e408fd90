// Test-side writer of chunk records, byte for byte as the chunk set stores them, so tests can
// compare a saved record with the layout or feed a reader hand-made and damaged records.
// Shared by the chunk, sound clip and script chunk tests.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "zelTypes.h"

namespace chunkbytes
{

using Bytes = std::vector<unsigned char>;

inline void Put32(Bytes& out, ZELDWORD value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// One record: total size, tag, name and its NUL, value type, data.
inline Bytes Record(ZELDWORD tag, const std::string& name, unsigned char type, const Bytes& data)
{
    Bytes out;
    Put32(out, ZELDWORD(4 + 4 + name.size() + 1 + 1 + data.size()));
    Put32(out, tag);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    out.push_back(type);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The parts one after another.
inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace chunkbytes
