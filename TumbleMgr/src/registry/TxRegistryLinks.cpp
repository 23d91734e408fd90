// The registry's links to the file kinds, the user folders and the level's load. The level's
// load is bound weakly while the level file reader is not part of the core yet.
#include "TxRegistry.h"
#include "TxResources.h"
#include "TxStream.h"
#include "zelString.h"

TX_API CZelString FindNewestProfile(const char* folder);
TX_API CZelString FindStartupProfile();

int TxLoadDominoSet(CTxBasicDominoSet* set, int kind, CTxStream* stream, void* templateSet, ZELDWORD flags)
    __attribute__((weak));

int TxRegistryStreamKind(CTxStream* stream)
{
    if (stream == nullptr)
        return TX_KIND_UNKNOWN;
    return static_cast<int>(TumbleMgr_GetStreamChunkType(stream));
}

int TxRegistryLoadLevel(CTxBasicDominoSet* set, int kind, CTxStream* stream, void* templateSet, ZELDWORD flags)
{
    if (TxLoadDominoSet != nullptr)
        return TxLoadDominoSet(set, kind, stream, templateSet, flags);
    return stream == nullptr ? 0 : -1;
}

CZelString FindStartupProfile()
{
    const CZelString folder = GetSaveGameFolderPath();
    return FindNewestProfile(folder.GetString());
}
