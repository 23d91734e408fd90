// Build-time generator of the driver's default font: the first 128 character codes of a TrueType
// face rendered by the content tools' font writer (content/tools/TxFontWriter.h, the same writer
// that makes every font of the game) and written as a C++ source holding the font chunk stream
// as a byte array, with the face's licence notice beside it (the licence asks for the notice to
// go with every copy).
//
//   zelOGLMakeFont <font.ttf> <licence.txt> <out.cpp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TxFontWriter.h"

namespace
{

// The size the driver's text layout was made for.
constexpr int kPixelSize = 28;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <font.ttf> <licence.txt> <out.cpp>\n", argv[0]);
        return 2;
    }
    std::vector<char> notice;
    if (std::FILE* in = std::fopen(argv[2], "rb"))
    {
        for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in))
            notice.push_back(char(c));
        std::fclose(in);
    }
    else
    {
        std::fprintf(stderr, "cannot read licence %s\n", argv[2]);
        return 1;
    }
    std::string error;
    const std::vector<std::uint8_t> stream =
        txasset::WriteFont(argv[1], txasset::FontSettings::Driver(kPixelSize), error);
    if (stream.empty())
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    std::FILE* out = std::fopen(argv[3], "w");
    if (out == nullptr)
        return 1;
    std::fprintf(out, "// Generated at build time from %s; do not edit.\n", argv[1]);
    std::fprintf(out, "#include \"zelOGLDefaultFont.h\"\n\nconst unsigned char g_zelOGLDefaultFont[] = {\n");
    for (std::size_t i = 0; i < stream.size(); ++i)
        std::fprintf(out, "%u,%s", unsigned(stream[i]), (i % 32 == 31) ? "\n" : "");
    std::fprintf(out, "};\nconst unsigned long g_zelOGLDefaultFontSize = %zuul;\n", stream.size());
    std::fprintf(out, "const char g_zelOGLDefaultFontNotice[] = {\n");
    for (std::size_t i = 0; i < notice.size(); ++i)
        std::fprintf(out, "%d,%s", int(notice[i]), (i % 32 == 31) ? "\n" : "");
    std::fprintf(out, "0};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
