// The registry's links to the file kinds, the user folders and the level's load. Both are other parts of the core;
// they are bound weakly so that the registry stands on its own while they are not yet built.
#include "TxRegistry.h"
#include "TxStream.h"
#include "zelString.h"

// Declared here rather than through TumbleMgr.h, so that the weak binding stays in this file.
TX_API CZelString FindNewestProfile(const char* folder);
TX_API CZelString FindStartupProfile();
TX_API CZelString GetSaveGameFolderPath() __attribute__((weak));

extern "C" int TumbleMgr_GetStreamChunkType(CTxStream* stream) __attribute__((weak));
int TxLoadDominoSet(CTxBasicDominoSet* set, int kind, CTxStream* stream, void* templateSet, ZELDWORD flags)
    __attribute__((weak));

int TxRegistryStreamKind(CTxStream* stream)
{
    if (TumbleMgr_GetStreamChunkType == nullptr || stream == nullptr)
        return TX_KIND_UNKNOWN;
    return TumbleMgr_GetStreamChunkType(stream);
}

int TxRegistryLoadLevel(CTxBasicDominoSet* set, int kind, CTxStream* stream, void* templateSet, ZELDWORD flags)
{
    if (TxLoadDominoSet != nullptr)
        return TxLoadDominoSet(set, kind, stream, templateSet, flags);
    return stream == nullptr ? 0 : -1;
}

CZelString FindStartupProfile()
{
    if (GetSaveGameFolderPath == nullptr)
        return CZelString();
    const CZelString folder = GetSaveGameFolderPath();
    return FindNewestProfile(folder.GetString());
}
