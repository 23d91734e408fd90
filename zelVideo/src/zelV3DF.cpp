// The 3DF texture reader: the header checks and the sizes they give.
#include "zelV3DF.h"

#include <cstdio>
#include <cstring>

#include "zelStream.h"
#include "zelString.h"

namespace
{

// One line without its line end; empty at the end of the stream.
CZelString ReadLine(CZelStream* stream)
{
    CZelString line;
    if (stream->ReadStringDirect(line) == 0)
        return CZelString("");
    return line;
}

} // namespace

void CZel3DF::Load(CZelEngine* /*engine*/, CZelStream* stream, ZELDWORD /*length*/, CZelObject* /*target*/)
{
    if (stream == nullptr)
        return;
    Zel3DFHeader header;
    ReadHeader(stream, header);
}

void CZel3DF::Save(CZelEngine*, CZelStream*, CZelObject*) {}

int CZel3DF::ReadHeader(CZelStream* stream, Zel3DFHeader& header)
{
    if (stream == nullptr)
        return 0;
    if (std::strstr(ReadLine(stream).GetString(), "3df v1.1") == nullptr)
        return 0;
    // No other pixel format is read.
    if (std::strstr(ReadLine(stream).GetString(), "rgb565") == nullptr)
        return 0;
    int smallest = 0, largest = 0;
    if (std::sscanf(ReadLine(stream).GetString(), "lod range: %d %d", &smallest, &largest) != 2)
        return 0;
    int ax = 0, ay = 0;
    if (std::sscanf(ReadLine(stream).GetString(), "aspect ratio: %d %d", &ax, &ay) != 2)
        return 0;
    // The level count halves down to the smallest size and the sizes divide by the aspect
    // values: neither works below 1 (a negative divisor could also trap on the smallest int).
    if (smallest < 1 || ax < 1 || ay < 1)
        return 0;
    header.width = largest / ay;
    header.height = largest / ax;
    int levels = 1;
    for (int a = largest / 2; a > smallest; a /= 2)
        ++levels;
    header.levelCount = levels;
    header.aspect[0] = float(ay) / 256.0f;
    header.aspect[1] = float(ax) / 256.0f;
    return 1;
}
