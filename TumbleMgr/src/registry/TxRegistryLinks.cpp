// The registry's links to the file kinds, the user folders and the level's load pipeline.
#include "TxLevelFile.h"
#include "TxRegistry.h"
#include "TxResources.h"
#include "TxStream.h"
#include "zelString.h"

TX_API CZelString FindNewestProfile(const char* folder);
TX_API CZelString FindStartupProfile();

int TxRegistryStreamKind(CTxStream* stream)
{
    if (stream == nullptr)
        return TX_KIND_UNKNOWN;
    return static_cast<int>(TumbleMgr_GetStreamChunkType(stream));
}

int TxRegistryLoadLevel(CTxBasicDominoSet* set, int kind, CTxStream* stream, void* templateSet, ZELDWORD flags)
{
    return TxLoadDominoSet(set, kind, stream, templateSet, flags);
}

CZelString FindStartupProfile()
{
    const CZelString folder = GetSaveGameFolderPath();
    return FindNewestProfile(folder.GetString());
}
