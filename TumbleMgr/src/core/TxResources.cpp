// The core's numbered resources, the stock materials and other modules. The resources are the
// table the content build links into this module (TxResources_tumblemgr.h); nothing is copied
// except a bitmap's file header, which the engine's BMP reader needs in front of the bits.
#include "TxResources.h"

#include <cstring>
#include <vector>

#include "TumbleMgr.h"
#include "TxResources_tumblemgr.h"
#include "TxStream.h"
#include "TxZelVideoModule.h"
#include "zelMemoryStream.h"
#include "zelVFont.h"
#include "zelVMaterial.h"
#include "zelVideoEngine.h"

namespace
{

// Turns a look-up result into 0 for found or -1 for not found. The pointer handed out leads into
// the linked table, so callers must not free or change it. An empty resource counts as not found,
// and on failure the outputs are left untouched.
int Found(std::span<const unsigned char> bytes, const void** data, std::uint32_t* size)
{
    if (bytes.empty() || data == nullptr || size == nullptr)
        return -1;
    *data = bytes.data();
    *size = std::uint32_t(bytes.size());
    return 0;
}

CZelVideoEngine* VideoEngine()
{
    // The cast gives null both when there is no video module and when it is of another class;
    // materials then fail to load, but nothing crashes.
    auto* bridge = dynamic_cast<CTxZelVideoModule*>(TumbleMgr_GetVideoModule());
    return bridge != nullptr ? bridge->GetInternalEngine() : nullptr;
}

constexpr std::uint32_t kBitmapFileHeaderSize = 14;
constexpr std::uint32_t kBitmapInfoHeaderSize = 40;

std::uint32_t ReadLE32(const unsigned char* p)
{
    // Reading byte by byte works at any alignment and byte order. Each byte is widened before its
    // shift, since shifting a promoted int by 24 could reach the sign bit.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

void PutLE32(unsigned char* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The bitmap as a BMP file: "BM", the file size, two reserved words and the offset of the bits
// (after the info header and the palette), then the resource's bytes. Empty when the info
// header is cut short or not the 40-byte (or larger) kind.
std::vector<unsigned char> BitmapFile(const unsigned char* dib, std::uint32_t size)
{
    // This check comes first because the fields read below, at offsets 0, 14 and 32, all lie
    // within these 40 bytes.
    if (size < kBitmapInfoHeaderSize)
        return {};
    const std::uint32_t infoSize = ReadLE32(dib);
    if (infoSize < kBitmapInfoHeaderSize || infoSize > size)
        return {};
    const unsigned bitsPerPixel = unsigned(dib[14]) | (unsigned(dib[15]) << 8);
    std::uint32_t colours = ReadLE32(dib + 32);
    // In a BMP a zero colour count at 8 bits or fewer means a full palette: 8 bits give 256
    // entries, 4 bits give 16.
    if (colours == 0 && bitsPerPixel <= 8)
        colours = 1u << bitsPerPixel;
    // Computed in 64 bits because a large colour count times 4 would wrap in 32 and slip past the
    // check below. For a 40-byte header with 256 colours the offset is 14 + 40 + 1024 = 1078.
    const std::uint64_t offset = std::uint64_t(kBitmapFileHeaderSize) + infoSize + std::uint64_t(colours) * 4;
    if (offset > std::uint64_t(kBitmapFileHeaderSize) + size)
        return {};
    // The vector starts zeroed, which fills the two reserved words at bytes 6 to 9.
    std::vector<unsigned char> file(kBitmapFileHeaderSize + std::size_t(size));
    file[0] = 'B';
    file[1] = 'M';
    PutLE32(&file[2], std::uint32_t(file.size()));
    PutLE32(&file[10], std::uint32_t(offset));
    std::memcpy(&file[kBitmapFileHeaderSize], dib, size);
    return file;
}

CZelVMaterial* LoadMaterialBytes(const void* data, std::uint32_t size, bool bitmap, const char* name,
                                 ETXMaterialType materialType, int textureFlags)
{
    CZelVideoEngine* engine = VideoEngine();
    if (engine == nullptr)
        return nullptr;
    // Declared outside the block because data points into it until LoadMaterial has returned.
    std::vector<unsigned char> file;
    if (bitmap)
    {
        file = BitmapFile(static_cast<const unsigned char*>(data), size);
        if (file.empty())
            return nullptr;
        data = file.data();
        size = std::uint32_t(file.size());
    }
    CZelMemoryStream stream(data, size, 0);
    return engine->LoadMaterial(&stream, long(size), name, static_cast<zelVideoNamespace::EMaterialType>(materialType),
                                0, textureFlags, nullptr);
}

bool IsBitmapType(const char* type)
{
    // Windows writes a numeric resource type as text with "#" and the number, and 2 is the bitmap
    // type. Other string types are passed on without an added file header.
    return type != nullptr && std::strcmp(type, "#2") == 0;
}

struct StockMaterialRow
{
    // Null stands for the numeric bitmap type, as the CTxStockMaterial constructor reads it.
    const char* type;
    std::uint32_t id;
    int textureFlags;
};
// The slot number is the index into this table, so the order of the rows matters to callers of
// GetStockMaterialResource.
constexpr StockMaterialRow kStockMaterials[TX_STOCK_MATERIAL_COUNT] = {
    {nullptr, 276, 4}, {"SURFACE", 278, 4}, {"SURFACE", 280, 0}, {"SURFACE", 281, 0}, {nullptr, 185, 4},
};

// Null until GetButtonFont first succeeds, and again after TxReleaseButtonFont.
CZelVFont* g_pButtonFont = nullptr;

} // namespace

int LoadModuleResource(std::uint32_t id, const char* type, const void** data, std::uint32_t* size)
{
    return Found(TxFindResource(g_txResources_tumblemgr, type, id), data, size);
}

int LoadModuleResource(std::uint32_t id, std::uint32_t numericType, const void** data, std::uint32_t* size)
{
    return Found(TxFindResource(g_txResources_tumblemgr, numericType, id), data, size);
}

// The caller owns the material returned and releases it, as CTxStockMaterial does. Null means that
// the resource is absent or empty, there is no engine, the bitmap header is unusable, or the
// engine gave no material.
CZelVMaterial* LoadResourceMaterial(std::uint32_t id, const char* type, const char* name, ETXMaterialType materialType,
                                    int textureFlags)
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    if (LoadModuleResource(id, type, &data, &size) != 0)
        return nullptr;
    return LoadMaterialBytes(data, size, IsBitmapType(type), name, materialType, textureFlags);
}

CZelVMaterial* LoadResourceMaterial(std::uint32_t id, std::uint32_t numericType, const char* name,
                                    ETXMaterialType materialType, int textureFlags)
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    if (LoadModuleResource(id, numericType, &data, &size) != 0)
        return nullptr;
    return LoadMaterialBytes(data, size, numericType == TX_RESOURCE_TYPE_BITMAP, name, materialType, textureFlags);
}

void* LoadResourceModel(std::uint32_t id)
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    if (video == nullptr || LoadModuleResource(id, "MESH", &data, &size) != 0)
        return nullptr;
    // The video module's interface takes a core stream, unlike the engine calls above, which take
    // the engine's own kind.
    CTxMemoryStream stream(data, size, 0);
    return video->gfxLoadModel(&stream, size, nullptr, TXMODEL_DETECT, 0, nullptr);
}

int LoadResourceFont(std::uint32_t id, const char* type, CZelVFont* font)
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    // On 0 the font has not been touched. Accepting a null font here lets GetButtonFont pass on
    // the result of gfxCreateFont unchecked.
    if (font == nullptr || LoadModuleResource(id, type, &data, &size) != 0)
        return 0;
    CZelMemoryStream stream(data, size, 0);
    font->Load(static_cast<zelVideoNamespace::EFontType>(0), &stream, long(size), 4);
    return 1;
}

CZelString LoadResourceText(std::uint32_t id)
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    if (LoadModuleResource(id, "TEXT", &data, &size) != 0)
        return CZelString();
    // The size goes along with the bytes because nothing in this path adds a terminator to the
    // text.
    return CZelString(static_cast<const char*>(data), int(size));
}

CZelVFont* GetButtonFont()
{
    // The font is made on first use. Without a video module nothing is stored, so a later call
    // tries again. Callers get the shared pointer without a reference of their own and must not
    // release it.
    if (g_pButtonFont == nullptr)
    {
        CTxVideoModule* video = TumbleMgr_GetVideoModule();
        if (video == nullptr)
            return nullptr;
        g_pButtonFont = static_cast<CZelVFont*>(video->gfxCreateFont());
        LoadResourceFont(186, "SURFACE", g_pButtonFont);
    }
    return g_pButtonFont;
}

void TxReleaseButtonFont()
{
    if (g_pButtonFont != nullptr)
        g_pButtonFont->Release();
    // Clearing the pointer makes a second call harmless and lets GetButtonFont create a new font.
    // Pointers handed out earlier must no longer be used.
    g_pButtonFont = nullptr;
}

bool GetStockMaterialResource(int slot, const char** type, std::uint32_t* id, int* textureFlags)
{
    // Valid slots run from 0 to TX_STOCK_MATERIAL_COUNT - 1; for others the outputs stay as they
    // were. Each output pointer may be null when the caller does not want that value.
    if (slot < 0 || slot >= TX_STOCK_MATERIAL_COUNT)
        return false;
    const StockMaterialRow& row = kStockMaterials[slot];
    if (type != nullptr)
        *type = row.type;
    if (id != nullptr)
        *id = row.id;
    if (textureFlags != nullptr)
        *textureFlags = row.textureFlags;
    return true;
}

// A null type must choose the numeric overload, which recognises the bitmap and adds its file
// header. Slot 0, with id 276 and a null type, takes that path, while slot 1 loads its "SURFACE"
// bytes as they are. A failed load leaves the material null, which the destructor allows for.
CTxStockMaterial::CTxStockMaterial(std::uint32_t id, const char* type, int textureFlags)
    : m_pMaterial(type != nullptr
                      ? LoadResourceMaterial(id, type, nullptr, TXMATERIAL_DETECT, textureFlags)
                      : LoadResourceMaterial(id, TX_RESOURCE_TYPE_BITMAP, nullptr, TXMATERIAL_DETECT, textureFlags))
{
}

CTxStockMaterial::~CTxStockMaterial()
{
    if (m_pMaterial != nullptr)
        m_pMaterial->Release();
}

ZELMODULE LoadModuleLibrary(const char* name)
{
    // Logged before the attempt, so the name is on record even when loading fails.
    LogToConsoles(TX_MSG_NOTICE, "Loading library %s", name != nullptr ? name : "");
    return name != nullptr ? zelLoadModule(name) : nullptr;
}

int FreeModuleLibrary(ZELMODULE module)
{
    if (module == nullptr)
        return 0;
    zelUnloadModule(module);
    return 1;
}

void* GetModuleProc(ZELMODULE module, const char* exportName)
{
    if (module == nullptr || exportName == nullptr)
        return nullptr;
    // The address is good only while the module stays loaded, so it must not be used after
    // FreeModuleLibrary.
    return zelGetProcAddr(module, exportName);
}
