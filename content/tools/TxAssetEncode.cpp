// Encoders of the content generator. Every setting that could change the bytes is fixed here:
// compression levels, quality, palettes, and no encoder writes a time or a path.
#include "TxAssetEncode.h"
#include "TxFontWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace txasset
{
namespace
{

// Turns pictures, box models and fonts into finished file bytes held in memory. The public
// encoders append to one Bytes vector through the little-endian writers here, or hand the pixels
// to libpng and libjpeg; pixels are fetched through Pixel as top-down RGBA. Model encoders first
// expand each part with MakeBox and then wrap the arrays in nested records or FBX text. Sizes are
// worked out before the header that carries them is written, because nothing is patched
// afterwards. DrawLabels is the one function that changes an image, so it has to run before the
// image is encoded.
void PutLE16(Bytes& out, unsigned value)
{
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void PutLE32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// Copies the bit pattern instead of converting the value, so 1.0f (0x3F800000) is written as 00 00
// 80 3F.
void PutFloat(Bytes& out, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutLE32(out, bits);
}

// Address of the four RGBA bytes of one pixel. Neither coordinate is checked, so callers must stay
// inside the image. The factors are widened to size_t before multiplying, which keeps large
// pictures from overflowing int. In a picture 2 pixels wide, (1, 1) starts at byte (1 * 2 + 1) * 4
// = 12.
const std::uint8_t* Pixel(const Image& image, int x, int y)
{
    return &image.rgba[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
}

// Screen resolution written into bitmap headers: 72 dots per inch.
constexpr std::uint32_t kPixelsPerMetre = 2835;

// BITMAPINFOHEADER (40 bytes) of an uncompressed bottom-up bitmap; heightFactor 2 for the
// XOR-and-AND pair of icons and cursors.
void PutInfoHeader(Bytes& out, const Image& image, int bitsPerPixel, int heightFactor, std::uint32_t imageBytes)
{
    PutLE32(out, 40);
    PutLE32(out, std::uint32_t(image.width));
    // A positive height marks the rows as bottom-up, which is why the row writers run from height
    // - 1 down to 0. Icons and cursors store twice the picture height because the mask rows count
    // too.
    PutLE32(out, std::uint32_t(image.height * heightFactor));
    PutLE16(out, 1);
    PutLE16(out, unsigned(bitsPerPixel));
    // Zero means uncompressed pixels; the two zeros at the end say that there is no palette.
    PutLE32(out, 0);
    PutLE32(out, imageBytes);
    PutLE32(out, kPixelsPerMetre);
    PutLE32(out, kPixelsPerMetre);
    PutLE32(out, 0);
    PutLE32(out, 0);
}

// 24-bit pixel rows, bottom row first, each padded to 4 bytes.
void PutRows24(Bytes& out, const Image& image)
{
    // The outer remainder turns a padding of 4 into 0. Width 3 gives 9 bytes and 3 of padding;
    // width 4 gives 12 bytes and none.
    const int padding = (4 - (image.width * 3) % 4) % 4;
    for (int y = image.height - 1; y >= 0; --y)
    {
        for (int x = 0; x < image.width; ++x)
        {
            const std::uint8_t* p = Pixel(image, x, y);
            // Bitmaps store blue, green, red, so the RGB order is reversed and alpha is dropped.
            out.insert(out.end(), {p[2], p[1], p[0]});
        }
        out.insert(out.end(), std::size_t(padding), 0);
    }
}

// Size of what PutRows24 appends; the two must round rows the same way, or the sizes in the
// headers stop matching the data. A 3 x 2 picture has rows of 9 bytes rounded up to 12, so 24
// bytes in all.
std::uint32_t Rows24Bytes(const Image& image)
{
    return std::uint32_t(((image.width * 3 + 3) / 4) * 4 * image.height);
}

// Called by libpng for each piece of output; the io pointer is the Bytes object that EncodePNG
// registered, so that object must outlive the writing.
void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Output goes to memory, so there is nothing to flush.
void PngFlush(png_structp) {}

// Looks at every fourth byte from index 3, the alpha channel, and stops at the first pixel that is
// not fully opaque. An empty picture counts as opaque.
bool HasAlpha(const Image& image)
{
    for (std::size_t i = 3; i < image.rgba.size(); i += 4)
        if (image.rgba[i] != 255)
            return true;
    return false;
}

// The GIF palette: a 6 x 6 x 6 colour cube, the remaining 40 entries black.
constexpr int kCubeSteps = 6;

// Rounds each channel to the nearest of six levels and combines them as r * 36 + g * 6 + b, the
// order in which EncodeGIF writes its palette; changing one without the other gives wrong colours.
// A channel of 128 gives (640 + 127) / 255 = 3, which the palette shows as 153. White gives 5 * 36
// + 5 * 6 + 5 = 215, the last cube entry.
std::uint8_t CubeIndex(const std::uint8_t* p)
{
    auto step = [](std::uint8_t v) { return (v * (kCubeSteps - 1) + 127) / 255; };
    return std::uint8_t(step(p[0]) * kCubeSteps * kCubeSteps + step(p[1]) * kCubeSteps + step(p[2]));
}

// LZW codes of 9 bits, least significant bit first.
struct GifBits
{
    Bytes bytes;
    std::uint32_t buffer = 0;
    int count = 0;

    // Places the code above the bits still waiting and moves out whole bytes. At most 7 bits wait
    // between calls, so 16 bits at most are in use here. A first code of 256 emits the byte 0 and
    // leaves one set bit waiting.
    void Put(unsigned code)
    {
        buffer |= std::uint32_t(code) << count;
        count += 9;
        while (count >= 8)
        {
            bytes.push_back(std::uint8_t(buffer));
            buffer >>= 8;
            count -= 8;
        }
    }

    // Writes the last partial byte, padded with zero bits. It leaves the buffer as it is, so it
    // belongs once, after the final Put.
    void Finish()
    {
        if (count > 0)
            bytes.push_back(std::uint8_t(buffer));
    }
};

// Windows icon and cursor files share one layout: directory, one entry, a 32-bit bitmap of
// double height (colour rows, then the all-opaque 1-bit mask).
Bytes EncodeIconFile(const Image& image, unsigned fileType, unsigned field1, unsigned field2)
{
    const std::uint32_t colourBytes = std::uint32_t(image.width * image.height * 4);
    // Mask rows hold one bit a pixel and are padded to 32 bits: width 16 gives 4 bytes, width 33
    // gives 8.
    const std::uint32_t maskRow = std::uint32_t(((image.width + 31) / 32) * 4);
    const std::uint32_t maskBytes = maskRow * std::uint32_t(image.height);
    // For a 16 x 16 picture this is 40 + 1024 + 64 = 1128 bytes, the bitmap without the directory.
    const std::uint32_t total = 40 + colourBytes + maskBytes;
    Bytes out;
    PutLE16(out, 0);
    PutLE16(out, fileType);
    PutLE16(out, 1);
    // The directory has one byte for each side, and 0 stands for 256.
    out.push_back(std::uint8_t(image.width >= 256 ? 0 : image.width));
    out.push_back(std::uint8_t(image.height >= 256 ? 0 : image.height));
    out.push_back(0);
    out.push_back(0);
    // These two fields depend on the file type: colour planes and bits per pixel for an icon, the
    // hot spot x and y for a cursor.
    PutLE16(out, field1);
    PutLE16(out, field2);
    PutLE32(out, total);
    // Offset of the bitmap: 6 bytes of directory header plus one 16-byte entry.
    PutLE32(out, 22);
    PutInfoHeader(out, image, 32, 2, colourBytes + maskBytes);
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x)
        {
            const std::uint8_t* p = Pixel(image, x, y);
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    // A clear mask bit means the pixel is drawn from the colour rows, whose fourth byte carries
    // the alpha.
    out.insert(out.end(), maskBytes, 0);
    return out;
}

// --- the video engine's chunk records: total size, tag, name with its NUL, type, data.
constexpr std::uint32_t kTagModel = 0xC0000100u;
constexpr std::uint32_t kTagState = 0xC0000110u;
constexpr std::uint32_t kTagStateColours = 0xC0000115u;
constexpr std::uint32_t kTagStateField = 0xC0000116u;
constexpr std::uint32_t kTagVertexList = 0xC000011Au;
constexpr std::uint32_t kTagTexCoords = 0xC0000113u;
constexpr std::uint32_t kTagIndices = 0xC0000114u;
constexpr std::uint32_t kTagVertexCount = 0xC000011Cu;
constexpr std::uint32_t kTagPlainTexCoords = 0xC000011Du;
constexpr std::uint32_t kTagSubdivision = 0xC0000150u;
constexpr std::uint32_t kTagSubdivisionId = 0xC0000155u;
constexpr std::uint32_t kTagSubdivisionEnvMap = 0xC0000163u;
constexpr std::uint32_t kTagPartition = 0xC0000151u;
constexpr std::uint32_t kTagPartitionId = 0xC0000176u;
constexpr std::uint32_t kTagPartitionList = 0xC0000152u;
constexpr std::uint32_t kTagPartitionStart = 0xC0000153u;
constexpr std::uint32_t kTagPartitionEnd = 0xC0000154u;
constexpr std::uint32_t kTagPartitionPositions = 0xC0000156u;
constexpr std::uint32_t kTagPartitionNormals = 0xC0000157u;
constexpr std::uint32_t kTagPartitionMatrix = 0xC0000159u;
constexpr std::uint32_t kTagPartitionNormalMatrix = 0xC000015Au;
constexpr std::uint32_t kTagPartitionTextureMatrices = 0xC000015Bu;
constexpr std::uint32_t kTagPartitionTrackMatrix = 0xC000015Cu;
// The type code tells how the data of a record is laid out: 16-bit integers, 32-bit integers,
// 32-bit floats, or further complete records placed one after another.
constexpr std::uint8_t kTypeShort = 2;
constexpr std::uint8_t kTypeLong = 3;
constexpr std::uint8_t kTypeFloat = 4;
constexpr std::uint8_t kTypeNested = 7;
// A partition carries one matrix per texture layer.
constexpr int kTextureLayers = 4;

// The fixed 10 bytes are the size and the tag (4 each), the NUL of the name and the type. The size
// counts itself, so a LongRecord named "Cull" is 10 + 4 + 4 = 18 bytes. Children have to be
// complete before their parent is built, since the parent's size is taken from the finished data.
Bytes Record(std::uint32_t tag, const std::string& name, std::uint8_t type, const Bytes& data)
{
    Bytes out;
    PutLE32(out, std::uint32_t(10 + name.size() + data.size()));
    PutLE32(out, tag);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    out.push_back(type);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes LongRecord(std::uint32_t tag, const std::string& name, std::uint32_t value)
{
    Bytes data;
    PutLE32(data, value);
    return Record(tag, name, kTypeLong, data);
}

void Append(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// Builds count 4 x 4 identity matrices in a row, 64 bytes each. The diagonal elements sit at 0, 5,
// 10 and 15, the multiples of 5.
Bytes Identity(int count)
{
    Bytes data;
    for (int m = 0; m < count; ++m)
        for (int i = 0; i < 16; ++i)
            PutFloat(data, i % 5 == 0 ? 1.0f : 0.0f);
    return data;
}

// A box as 6 faces of 4 corners each (flat normals), 2 triangles a face.
struct Box
{
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> texCoords;
    std::vector<std::uint16_t> indices;
};

// Gives 24 vertices and 36 indices. Corners are not shared between faces because each face needs
// its own normal and texture coordinates. The result depends on the part alone, so separate calls
// for the same part yield matching arrays, which EncodeModel relies on.
Box MakeBox(const ModelPart& part)
{
    Box box;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            // The two axes that span the face, taken in cyclic order so that u, v and the face
            // axis form a right-handed system.
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            const std::uint16_t first = std::uint16_t(box.positions.size() / 3);
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners)
            {
                float p[3] = {};
                p[axis] = float(sign);
                // Mirroring u on the negative side keeps the corners counter-clockwise when seen
                // from outside; without it three of the six faces would be wound the other way.
                p[u] = c[0] * float(sign);
                p[v] = c[1];
                for (int k = 0; k < 3; ++k)
                {
                    // The unit corner of -1 or 1 is scaled by half the size, so the offset is the
                    // centre of the box. Size 4 at offset 1 spans -1 to 3.
                    box.positions.push_back(part.offset[k] + p[k] * part.size[k] * 0.5f);
                    box.normals.push_back(k == axis ? float(sign) : 0.0f);
                }
                // Maps -1 to 0 and 1 to 1, so each face shows the whole texture.
                box.texCoords.push_back((c[0] + 1) * 0.5f);
                box.texCoords.push_back((c[1] + 1) * 0.5f);
            }
            // Splits the face into two triangles along the diagonal from corner 0 to corner 2;
            // first moves the numbers to this face's four vertices.
            for (int i : {0, 1, 2, 0, 2, 3})
                box.indices.push_back(std::uint16_t(first + i));
        }
    return box;
}

Bytes Floats(const std::vector<float>& values)
{
    Bytes data;
    for (float v : values)
        PutFloat(data, v);
    return data;
}

// Writes the half of a part that holds texture coordinates, indices and render settings. Positions
// and normals go into SubdivisionRecord, so both must be given boxes with the same vertex order.
Bytes StateRecord(const ModelPart& part, const Box& box)
{
    const std::uint32_t vertices = std::uint32_t(box.positions.size() / 3);
    Bytes list;
    Append(list, Record(kTagTexCoords, "", kTypeFloat, Floats(box.texCoords)));
    Append(list, LongRecord(kTagVertexCount, "", vertices));
    Append(list, LongRecord(kTagPlainTexCoords, "", 0));
    Bytes indices;
    for (std::uint16_t i : box.indices)
        PutLE16(indices, i);
    Append(list, Record(kTagIndices, "", kTypeShort, indices));
    Bytes state = Record(kTagVertexList, "", kTypeNested, list);
    // Ambient, diffuse and specular colours (RGBA each): a plain white surface.
    Append(state, Record(kTagStateColours, "", kTypeFloat, Floats({0.2f, 0.2f, 0.2f, 1, 1, 1, 1, 1, 0, 0, 0, 1})));
    const std::pair<const char*, std::uint32_t> fields[] = {
        {"Lighting", 1}, {"Cull", 2}, {"Depth", 0}, {"SrcBlend", 0}, {"DstBlend", 0}};
    for (const auto& field : fields)
        Append(state, LongRecord(kTagStateField, field.first, field.second));
    return Record(kTagState, part.name, kTypeNested, state);
}

// Writes the geometry half of a part. The partition list record carries the part's name, the same
// name StateRecord gives its node, and the range from 0 to the index count (36 for a box) covers
// all the indices stored there. The matrices are identities, because MakeBox has already applied
// size and offset to the positions.
Bytes SubdivisionRecord(const ModelPart& part, const Box& box, std::uint32_t id)
{
    Bytes partition;
    Append(partition, LongRecord(kTagPartitionId, "", 0));
    Append(partition, LongRecord(kTagPartitionList, part.name, 0));
    Append(partition, LongRecord(kTagPartitionStart, "", 0));
    Append(partition, LongRecord(kTagPartitionEnd, "", std::uint32_t(box.indices.size())));
    Append(partition, Record(kTagPartitionMatrix, "", kTypeFloat, Identity(1)));
    Append(partition, Record(kTagPartitionNormalMatrix, "", kTypeFloat, Identity(1)));
    Append(partition, Record(kTagPartitionTextureMatrices, "", kTypeFloat, Identity(kTextureLayers)));
    Append(partition, Record(kTagPartitionTrackMatrix, "", kTypeFloat, Identity(1)));
    Append(partition, Record(kTagPartitionPositions, "", kTypeFloat, Floats(box.positions)));
    Append(partition, Record(kTagPartitionNormals, "", kTypeFloat, Floats(box.normals)));
    Bytes subdivision;
    Append(subdivision, LongRecord(kTagSubdivisionId, "", id));
    Append(subdivision, LongRecord(kTagSubdivisionEnvMap, "", 0));
    Append(subdivision, Record(kTagPartition, "", kTypeNested, partition));
    return Record(kTagSubdivision, part.name, kTypeNested, subdivision);
}

std::string Number(double value)
{
    // The generator never sets a locale, so printf writes a point.
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

} // namespace

// The file header is 14 bytes and the info header 40, so pixels start at byte 54. A 3 x 2 picture
// makes a file of 54 + 24 = 78 bytes.
Bytes EncodeBMP(const Image& image)
{
    const std::uint32_t imageBytes = Rows24Bytes(image);
    Bytes out{'B', 'M'};
    PutLE32(out, 14 + 40 + imageBytes);
    PutLE32(out, 0);
    PutLE32(out, 14 + 40);
    PutInfoHeader(out, image, 24, 1, imageBytes);
    PutRows24(out, image);
    return out;
}

Bytes EncodeDIB(const Image& image)
{
    Bytes out;
    PutInfoHeader(out, image, 24, 1, Rows24Bytes(image));
    PutRows24(out, image);
    return out;
}

// Returns an empty vector when libpng cannot be set up or reports an error. Opaque pictures are
// stored as RGB, others as RGBA.
Bytes EncodePNG(const Image& image)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, which then returns non-zero and
    // enters the clean-up branch.
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    const bool alpha = HasAlpha(image);
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level and filter are fixed before anything is written; leaving them to library defaults
    // could change the bytes.
    png_set_compression_level(png, 9);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    // Sized for RGBA; an RGB picture fills only the first three quarters, and libpng reads just
    // what the header announced.
    std::vector<std::uint8_t> row(std::size_t(image.width) * 4);
    for (int y = 0; y < image.height; ++y)
    {
        std::size_t n = 0;
        for (int x = 0; x < image.width; ++x)
        {
            const std::uint8_t* p = Pixel(image, x, y);
            for (int c = 0; c < (alpha ? 4 : 3); ++c)
                row[n++] = p[c];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes EncodeJPEG(const Image& image)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Takes the colour space set above as its input and resets the other parameters, so quality,
    // transform and header flag must come after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    // The integer transform keeps the result free of floating-point differences between machines.
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.write_JFIF_header = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(std::size_t(image.width) * 3);
    // jpeg_write_scanlines advances next_scanline, so the library's counter also selects the
    // source row. Alpha is left out, as only 3 bytes of each pixel are copied.
    while (cinfo.next_scanline < cinfo.image_height)
    {
        for (int x = 0; x < image.width; ++x)
            std::memcpy(&row[std::size_t(x) * 3], Pixel(image, x, int(cinfo.next_scanline)), 3);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The memory destination allocates the buffer with malloc, and its final address and size are
    // set by jpeg_finish_compress. It is therefore copied after that call and freed here, because
    // destroying the compressor does not release it.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes EncodeGIF(const Image& image)
{
    Bytes out{'G', 'I', 'F', '8', '9', 'a'};
    PutLE16(out, unsigned(image.width));
    PutLE16(out, unsigned(image.height));
    out.insert(out.end(), {0xF7, 0, 0}); // global table of 256 colours
    for (int i = 0; i < 256; ++i)
    {
        const bool inCube = i < kCubeSteps * kCubeSteps * kCubeSteps;
        // Undoes the formula of CubeIndex. Levels 0 to 5 become 0, 51, 102, 153, 204 and 255.
        const int r = i / (kCubeSteps * kCubeSteps), g = (i / kCubeSteps) % kCubeSteps, b = i % kCubeSteps;
        for (int c : {r, g, b})
            out.push_back(inCube ? std::uint8_t(c * 255 / (kCubeSteps - 1)) : 0);
    }
    out.push_back(',');
    PutLE16(out, 0);
    PutLE16(out, 0);
    PutLE16(out, unsigned(image.width));
    PutLE16(out, unsigned(image.height));
    out.push_back(0);
    out.push_back(8); // LZW minimum code size
    // Only literal codes, with a clear code often enough that the code width stays at 9 bits.
    constexpr unsigned kClear = 256, kEnd = 257;
    // A decoder adds one table entry for each literal after the first, starting at 258. After 254
    // literals its next entry is 511, still within 9 bits; one more literal would make it switch
    // to 10 and misread the rest.
    constexpr int kLiteralsPerClear = 254;
    GifBits bits;
    // Starting at the limit makes the first pixel emit a clear code before its literal.
    int sinceClear = kLiteralsPerClear;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            if (sinceClear == kLiteralsPerClear)
            {
                bits.Put(kClear);
                sinceClear = 0;
            }
            bits.Put(CubeIndex(Pixel(image, x, y)));
            ++sinceClear;
        }
    bits.Put(kEnd);
    bits.Finish();
    // GIF data is cut into blocks of at most 255 bytes, each led by its length; 600 bytes become
    // 255, 255 and 90. A block of length zero ends the data.
    for (std::size_t at = 0; at < bits.bytes.size(); at += 255)
    {
        const std::size_t n = std::min<std::size_t>(255, bits.bytes.size() - at);
        out.push_back(std::uint8_t(n));
        out.insert(out.end(), bits.bytes.begin() + long(at), bits.bytes.begin() + long(at + n));
    }
    out.push_back(0);
    out.push_back(';');
    return out;
}

Bytes EncodeCursor(const Image& image, int hotX, int hotY)
{
    return EncodeIconFile(image, 2, unsigned(hotX), unsigned(hotY));
}

Bytes EncodeIcon(const Image& image)
{
    return EncodeIconFile(image, 1, 1, 32);
}

// Writes all state nodes before the first subdivision. Subdivisions are numbered from 0 in the
// order of the parts, and an empty list gives a root record with no children.
Bytes EncodeModel(const std::vector<ModelPart>& parts)
{
    Bytes body;
    for (const ModelPart& part : parts)
        Append(body, StateRecord(part, MakeBox(part)));
    std::uint32_t id = 0;
    for (const ModelPart& part : parts)
        Append(body, SubdivisionRecord(part, MakeBox(part), id++));
    return Record(kTagModel, "", kTypeNested, body);
}

// Objects and connections are collected in separate strings during one pass, since the connections
// section can only follow once the objects section is closed.
Bytes EncodeFBX(const std::vector<ModelPart>& parts)
{
    std::string text = "; FBX 7.3.0 project file\n"
                       "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7300\n}\n"
                       "Objects:  {\n";
    std::string connections = "Connections:  {\n";
    long id = 1000;
    for (const ModelPart& part : parts)
    {
        const Box box = MakeBox(part);
        // Each part takes two numbers: the first has geometry 1000 and model 1001, the second 1002
        // and 1003.
        const long geometry = id++, model = id++;
        text += "\tGeometry: " + std::to_string(geometry) + ", \"Geometry::" + part.name + "\", \"Mesh\" {\n";
        text += "\t\tVertices: *" + std::to_string(box.positions.size()) + " {\n\t\t\ta: ";
        for (std::size_t i = 0; i < box.positions.size(); ++i)
            text += (i ? "," : "") + Number(box.positions[i]);
        text += "\n\t\t}\n\t\tPolygonVertexIndex: *" + std::to_string(box.indices.size()) + " {\n\t\t\ta: ";
        for (std::size_t i = 0; i < box.indices.size(); ++i)
        {
            // The last corner of each polygon is stored as -(index + 1).
            const long index = box.indices[i];
            // The added 1 lets index 0 be marked as well, as -1. The triangle 0, 1, 2 is written
            // as 0,1,-3.
            text += (i ? "," : "") + std::to_string(i % 3 == 2 ? -(index + 1) : index);
        }
        text += "\n\t\t}\n\t}\n";
        text +=
            "\tModel: " + std::to_string(model) + ", \"Model::" + part.name + "\", \"Mesh\" {\n\t\tVersion: 232\n\t}\n";
        // Links the geometry to its model, and the next line links the model to 0, the root of the
        // scene.
        connections += "\tC: \"OO\"," + std::to_string(geometry) + "," + std::to_string(model) + "\n";
        connections += "\tC: \"OO\"," + std::to_string(model) + ",0\n";
    }
    text += "}\n" + connections + "}\n";
    return Bytes(text.begin(), text.end());
}

// Works through the labels in order and stops at the first face it cannot find or open; labels
// drawn before that stay in the image.
bool DrawLabels(Image& image, const std::vector<Label>& labels,
                const std::vector<std::pair<std::string, std::string>>& facePaths, std::string& error)
{
    for (const Label& label : labels)
    {
        const auto path = std::find_if(facePaths.begin(), facePaths.end(),
                                       [&](const auto& entry) { return entry.first == label.face; });
        if (path == facePaths.end())
        {
            error = "the font face " + label.face + " was not given to the generator";
            return false;
        }
        GlyphFace face(path->second, label.pixelSize);
        if (!face.IsOpen())
        {
            error = "cannot open font face " + path->second;
            return false;
        }
        const ClipBox picture{0, 0, image.width, image.height};
        int penX = label.x;
        // Each byte is one character code. The unsigned type keeps codes from 128 up positive.
        for (unsigned char c : label.text)
        {
            const FT_GlyphSlotRec* slot = face.Render(c);
            // A character without a rendered glyph is skipped and does not move the pen.
            if (slot == nullptr)
                continue;
            // The callback indexes the pixels without a check of its own, so the picture box
            // passed here must limit it to the image.
            BlitGlyph(*slot, penX, label.y, picture, [&](int x, int y, std::uint8_t coverage) {
                // The label's alpha scales the coverage, and 127 rounds the blend below. With full
                // coverage, alpha 128 and white over 100, the result is (100 * 127 + 255 * 128 +
                // 127) / 255 = 178. The alpha of the picture is left alone.
                const int cover = coverage * label.colour[3] / 255;
                std::uint8_t* p = &image.rgba[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
                for (int ch = 0; ch < 3; ++ch)
                    p[ch] = std::uint8_t((p[ch] * (255 - cover) + label.colour[ch] * cover + 127) / 255);
            });
            // FreeType gives advances in 1/64 pixel, so 640 moves the pen by 10.
            penX += int(slot->advance.x >> 6);
        }
    }
    return true;
}

Bytes EncodeFont(const std::string& facePath, int pixelSize, int glyphs, std::string& error)
{
    return WriteFont(facePath, glyphs == 128 ? FontSettings::Driver(pixelSize) : FontSettings{pixelSize, glyphs, 3},
                     error);
}

// The libjpeg number is the interface version from the header used at build time, while libpng and
// zlib are asked at run time.
std::string EncoderLibraryVersions()
{
    return std::string("libpng ") + png_get_libpng_ver(nullptr) + "; zlib " + zlibVersion() + "; libjpeg " +
           std::to_string(JPEG_LIB_VERSION) + "; freetype " + FreeTypeVersion();
}

} // namespace txasset
