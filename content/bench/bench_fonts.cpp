// Rendering the five bitmap fonts (the game's four Latin-1 fonts and the OpenGL driver's
// default font) with the font writer, against rendering the same glyphs with FreeType alone
// (the baseline: what the writer adds is the sheet, the records and the chunk tree). One core.
//
//   content_bench_fonts [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "zelBenchReport.h"
#include "TxFontWriter.h"

namespace
{

using txbench::Figure;
using txbench::Time;

using namespace txasset;

struct Font
{
    const char* name;
    std::string face;
    FontSettings settings;
};

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
    const std::vector<Font> fonts = {
        {"SURFACE 148", dejavu + "DejaVuSans.ttf", FontSettings::Latin1(24)},
        {"SURFACE 105", dejavu + "DejaVuSans.ttf", FontSettings::Latin1(20)},
        {"SURFACE 186", dejavu + "DejaVuSans-Bold.ttf", FontSettings::Latin1(22)},
        {"MATERIAL 235", dejavu + "DejaVuSansMono.ttf", FontSettings::Latin1(20)},
        {"SET 103", dejavu + "DejaVuSans.ttf", FontSettings::Driver(28)},
    };
    std::size_t sink = 0;
    const Figure glyphs = Time(runs, [&] {
        for (const Font& font : fonts)
        {
            GlyphFace face(font.face, font.settings.pixelSize);
            for (int code = 32; code < font.settings.glyphs; ++code)
                if (const FT_GlyphSlotRec* slot = face.Render(unsigned(code)))
                    sink += slot->bitmap.rows;
        }
    });
    const Figure write = Time(runs, [&] {
        for (const Font& font : fonts)
        {
            std::string error;
            const auto bytes = WriteFont(font.face, font.settings, error);
            if (bytes.empty())
                std::fprintf(stderr, "%s: %s\n", font.name, error.c_str());
            sink += bytes.size();
        }
    });
    zelBenchPrintf("fonts: %zu, %d runs (sink %zu)\n", fonts.size(), runs, sink);
    zelBenchPrintf("FreeType glyphs alone (baseline): mean %.3f s, worst %.3f s\n", glyphs.mean, glyphs.worst);
    zelBenchPrintf("all five fonts written:           mean %.3f s, worst %.3f s\n", write.mean, write.worst);
    return 0;
}
