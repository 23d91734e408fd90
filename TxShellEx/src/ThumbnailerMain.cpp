// tumblix-thumbnailer -s SIZE INPUT OUTPUT: the desktop's thumbnailer for level files (see
// data/tumblix.thumbnailer). Exit 0 with OUTPUT written; 1 when the level gives no thumbnail
// (nothing is written); 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TxThumbnail.h"

namespace
{

constexpr const char* kProgram = "tumblix-thumbnailer";
constexpr int kExitNoThumbnail = 1;
constexpr int kExitUsage = 2;

// SIZE: a decimal number from 1 to the image class's largest side.
bool ParseSize(const char* text, std::uint32_t& size)
{
    if (!text || !*text || std::strlen(text) > 9)
        return false;
    std::uint32_t value = 0;
    for (const char* p = text; *p; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + std::uint32_t(*p - '0');
    }
    if (value == 0 || value > CxImage::kMaxSide)
        return false;
    size = value;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::uint32_t size = 0;
    if (argc != 5 || std::strcmp(argv[1], "-s") != 0 || !ParseSize(argv[2], size) || !*argv[3] || !*argv[4])
    {
        std::fprintf(stderr, "usage: %s -s SIZE INPUT OUTPUT\n  SIZE: 1 to %u pixels\n", kProgram,
                     unsigned(CxImage::kMaxSide));
        return kExitUsage;
    }
    const ETxThumbnailResult result = TxWriteThumbnail(argv[3], argv[4], size);
    if (result != TX_THUMBNAIL_OK)
    {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, argv[3], TxThumbnailResultText(result));
        return kExitNoThumbnail;
    }
    return EXIT_SUCCESS;
}
