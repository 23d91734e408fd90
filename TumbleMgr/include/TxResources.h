// The game core's built-in data and where its files live: the numbered resources carried inside
// tumblemgr.so (models, pictures, fonts and Lua texts, found by type and number and read in
// place), the stock materials, loading other modules, a level-like file's kind by its first
// record, and the install, data and user folders.
//
// The loaders keep no state but the button font, which the game makes on its main thread at
// start-up before anything else asks for it. A missing resource never fails loudly: the loaders
// answer -1, null, 0 or an empty text and each caller decides. Folder paths end in "/"; the
// folder functions create what is missing and answer the path even when that fails.
#pragma once

#include <cstdint>

#include "TxVideoModule.h"
#include "zelModule.h"
#include "zelString.h"

class CTxStream;
class CZelVFont;
class CZelVMaterial;

// The standard numeric type of device-independent bitmaps (stored without the file header).
constexpr std::uint32_t TX_RESOURCE_TYPE_BITMAP = 2;

// 0 with the resource's bytes (in the module image, never to be freed) and byte count; -1 when
// the core carries no resource of that type (matched without regard to case) and number (the
// id's low 16 bits). A null type or null out pointers give -1.
TX_API int LoadModuleResource(std::uint32_t id, const char* type, const void** data, std::uint32_t* size);
TX_API int LoadModuleResource(std::uint32_t id, std::uint32_t numericType, const void** data, std::uint32_t* size);
// The video engine's material from the resource, or null (no resource, no video engine, bytes
// the engine cannot read). A named material already registered is answered again with one more
// reference; a new one is registered under the name. The caller owns one reference. Bitmap
// resources are handed to the engine as BMP files (a file header put before the bitmap).
TX_API CZelVMaterial* LoadResourceMaterial(std::uint32_t id, const char* type, const char* name,
                                           ETXMaterialType materialType, int textureFlags);
TX_API CZelVMaterial* LoadResourceMaterial(std::uint32_t id, std::uint32_t numericType, const char* name,
                                           ETXMaterialType materialType, int textureFlags);
// The video bridge's model from the "MESH" resource (type detected), or null.
TX_API void* LoadResourceModel(std::uint32_t id);
// 1 when the resource was handed to the font (whether the font could read it is not checked),
// 0 for a null font or a missing resource.
TX_API int LoadResourceFont(std::uint32_t id, const char* type, CZelVFont* font);
// The "TEXT" resource's bytes as 8-bit text, exactly its size; empty when it is missing.
TX_API CZelString LoadResourceText(std::uint32_t id);
// The button-caption font: made through the video bridge on the first call and loaded from
// SURFACE 186, then the same font on every call (never freed). Null without a video bridge.
TX_API CZelVFont* GetButtonFont();
// Releases the button-caption font (the game's shutdown, before its video engine goes); the next
// GetButtonFont makes a new one.
TX_API void TxReleaseButtonFont();

// Stock materials: five cursor and interface pictures the core keeps loaded.
enum ETxStockMaterials : int
{
    TX_STOCK_MATERIAL_CURSOR_0 = 0,
    TX_STOCK_MATERIAL_CURSOR_1 = 1,
    TX_STOCK_MATERIAL_CURSOR_2 = 2,
    TX_STOCK_MATERIAL_CURSOR_3 = 3,
    TX_STOCK_MATERIAL_BUTTON_FACE = 4,
    TX_STOCK_MATERIAL_COUNT = 5,
};
// The resource of a stock-material slot: type (a name, or null for the bitmap type), number and
// texture flags; false outside the five slots.
TX_API bool GetStockMaterialResource(int slot, const char** type, std::uint32_t* id, int* textureFlags);

// One stock material: loaded from its resource (no name, type detected) on construction, one
// reference held until destruction. The material is null when the resource is missing.
class TX_API CTxStockMaterial
{
public:
    // A null type stands for the bitmap type.
    CTxStockMaterial(std::uint32_t id, const char* type, int textureFlags);
    ~CTxStockMaterial();
    CTxStockMaterial(const CTxStockMaterial&) = delete;
    CTxStockMaterial& operator=(const CTxStockMaterial&) = delete;

    // No reference added.
    CZelVMaterial* GetMaterial() const { return m_pMaterial; }

private:
    CZelVMaterial* m_pMaterial;
};

// Other modules: the name as the base library resolves it (logged as "Loading library %s",
// notice); null when it does not load. FreeModuleLibrary answers 1, or 0 for null.
TX_API ZELMODULE LoadModuleLibrary(const char* name);
TX_API int FreeModuleLibrary(ZELMODULE module);
TX_API void* GetModuleProc(ZELMODULE module, const char* exportName);

// A level-like file's kind, told by the tag of its first record.
enum EDominosetType : int
{
    TX_DOMINOSET_UNKNOWN = 1,          // anything else, unreadable or missing
    TX_DOMINOSET_LEVEL = 2,            // 0x80000100
    TX_DOMINOSET_VRML = 3,             // asked for by callers, never detected
    TX_DOMINOSET_3DS = 4,              // asked for by callers, never detected
    TX_DOMINOSET_MACHINE_TEMPLATE = 5, // 0x80000500
    TX_DOMINOSET_TOY_BOX_ITEM = 6,     // 0x80000320
};
// The kind of a first record's tag.
TX_API EDominosetType DominosetTypeOfTag(ZELDWORD tag);
// The file's kind (1 when it cannot be opened for reading); the file is closed again.
TX_EXPORT_C EDominosetType TumbleMgr_GetFileType(const char* path);
// The stream's kind by its next record header, which is looked at but not consumed; 1 for null.
// A record cut short (it claims more than the stream holds, or the stream ends inside its header
// after the tag) has the kind of its tag, so a cut level still loads what it holds.
TX_EXPORT_C EDominosetType TumbleMgr_GetStreamChunkType(CTxStream* stream);
// As above, but a whole header is read: the stream stands after it. A cut record's kind is given
// with nothing consumed; 1 for null or a header that is damaged.
TX_API EDominosetType ReadStreamChunkType(CTxStream* stream);

// Folders, each a new path ending in "/". Data: the install folder's "Data/". The user's folder
// (GetUserDocumentsFolderPath): the documents folder ($XDG_DOCUMENTS_DIR, else ~/Documents,
// created when missing) with "Ostrane/Tumblix Demo/" under it, each level created when missing;
// the install folder when no documents folder can be named or made. Under it, made on every
// call: "Temp/" (temporary and test-mode state files), "User/" (custom puzzles) and "SaveGame/"
// (saved games and player profiles).
TX_API CZelString GetDataPath();
TX_API CZelString GetUserDocumentsFolderPath();
TX_API CZelString GetUserTempFolderPath();
TX_API CZelString GetUserFolderPath();
TX_API CZelString GetSaveGameFolderPath();
