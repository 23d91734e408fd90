/*
 * Turns a bare device-independent bitmap from the editor's resources into an engine material. The
 * DIB's header is checked and a file header put in front, so that the engine can read it as a BMP
 * through a memory stream. Builds without the resource header get null.
 */
#include "ThumbResources.h"

#include <string>

#include "zelMemoryStream.h"
#include "zelVMaterial.h"
#include "zelVideoEngine.h"

#if __has_include("TxResources_editor.h")
#include "TxResources_editor.h"
#define EDITOR_HAS_RESOURCES 1
#endif

namespace editor
{
namespace
{

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderMin = 40;
constexpr std::uint32_t kMaxPaletteBits = 8;

// Joins single bytes, so p needs no alignment and the host's byte order does not matter.
std::uint32_t LE32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

std::vector<std::uint8_t> DibToBmpFile(const std::uint8_t* dib, std::size_t size)
{
    if (dib == nullptr || size < kInfoHeaderMin)
        return {};
    const std::uint32_t headerSize = LE32(dib);
    if (headerSize < kInfoHeaderMin || headerSize > size)
        return {};
    const std::uint32_t bitCount = std::uint32_t(dib[14]) | std::uint32_t(dib[15]) << 8;
    std::uint32_t colours = LE32(dib + 32);
    // A stored count of zero means a full palette at 8 bits or less: 4 bits give 1 << 4 = 16
    // colours.
    if (colours == 0 && bitCount <= kMaxPaletteBits)
        colours = 1u << bitCount;
    // Summed in 64 bits so a huge colour count cannot wrap past the size test. A 40-byte header
    // with 256 colours gives 40 + 1024 = 1064.
    const std::uint64_t pixels = std::uint64_t(headerSize) + std::uint64_t(colours) * 4;
    if (pixels > size)
        return {};
    std::vector<std::uint8_t> file(kFileHeaderSize + size, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<std::uint32_t>(file.size()));
    // The offset counts from the start of the file: 14 + 1064 = 1078 in that case.
    Put32(file, 10, static_cast<std::uint32_t>(kFileHeaderSize + pixels));
    std::copy(dib, dib + size, file.begin() + std::ptrdiff_t(kFileHeaderSize));
    return file;
}

CZelVMaterial* LoadEditorBitmapMaterial(CZelVideoEngine& engine, int bitmapId)
{
#ifdef EDITOR_HAS_RESOURCES
    const auto bytes = TxFindResource(g_txResources_editor, TX_RESOURCE_BITMAP, static_cast<std::uint32_t>(bitmapId));
    const std::vector<std::uint8_t> file = DibToBmpFile(bytes.data(), bytes.size());
    // Empty resource bytes fail DibToBmpFile's size test, so this covers them too.
    if (file.empty())
        return nullptr;
    CZelMemoryStream stream(file.data(), static_cast<ZELDWORD>(file.size()), 1);
    const std::string name = "editor bitmap " + std::to_string(bitmapId);
    return engine.LoadMaterial(&stream, static_cast<long>(file.size()), name.c_str(),
                               zelVideoNamespace::ZEL_MATERIAL_BMP, 0, 0, nullptr);
#else
    (void)engine;
    (void)bitmapId;
    return nullptr;
#endif
}

} // namespace editor
