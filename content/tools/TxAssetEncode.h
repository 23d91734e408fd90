// Encoders of the content generator: every kind of resource the modules carry, written with
// fixed settings and no time stamps, so the same description always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace txasset
{

using Bytes = std::vector<std::uint8_t>;

// 8-bit RGBA pixels, top row first.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// A line of text drawn over a picture: the TrueType face (a file name given to the generator),
// its pixel size, the pen position of the first glyph (x, and y of the baseline, in pixels from
// the top-left corner) and the colour blended in by each glyph's coverage.
struct Label
{
    std::string text;
    std::string face;
    int pixelSize = 16;
    int x = 0, y = 0;
    std::uint8_t colour[4] = {255, 255, 255, 255};
};

// A box of a model: one named part (state node and subdivision of the same name).
struct ModelPart
{
    std::string name;
    float size[3] = {1.0f, 1.0f, 1.0f};
    float offset[3] = {0.0f, 0.0f, 0.0f};
};

Bytes EncodeBMP(const Image& image);                        // "BM" file, 24-bit, bottom-up
Bytes EncodeDIB(const Image& image);                        // the same without the 14-byte file header
Bytes EncodePNG(const Image& image);                        // 8-bit RGB or RGBA (when any alpha is below 255)
Bytes EncodeJPEG(const Image& image);                       // baseline JFIF, quality 90
Bytes EncodeGIF(const Image& image);                        // 8-bit palette of 6x6x6 colours
Bytes EncodeCursor(const Image& image, int hotX, int hotY); // Windows cursor file, 32-bit
Bytes EncodeIcon(const Image& image);                       // Windows icon file, 32-bit

// A model in the video engine's chunk format: one state node and one subdivision per part.
Bytes EncodeModel(const std::vector<ModelPart>& parts);
// An FBX text file with one mesh model per part.
Bytes EncodeFBX(const std::vector<ModelPart>& parts);
// A font chunk tree (root "Font", 512 x 512 sheet, 128 or 256 glyph records) rendered from a
// TrueType face by the shared font writer (TxFontWriter.h): 128 records lay out the OpenGL
// driver's default font, 256 the Latin-1 fonts of the game and the editor; empty with a message
// in error when the face cannot be read.
Bytes EncodeFont(const std::string& facePath, int pixelSize, int glyphs, std::string& error);

// Draws the labels over the image with FreeType (faces by file name in facePaths); false with a
// message in error when a face is missing or unreadable.
bool DrawLabels(Image& image, const std::vector<Label>& labels,
                const std::vector<std::pair<std::string, std::string>>& facePaths, std::string& error);

// Versions of the libraries behind the encoders (they decide the bytes too).
std::string EncoderLibraryVersions();

} // namespace txasset
