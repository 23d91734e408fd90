// A level-like file's kind by the tag of its first record.
#include "TxResources.h"
#include "TxStream.h"

EDominosetType DominosetTypeOfTag(ZELDWORD tag)
{
    switch (tag)
    {
    case 0x80000100u:
        return TX_DOMINOSET_LEVEL;
    case 0x80000500u:
        return TX_DOMINOSET_MACHINE_TEMPLATE;
    case 0x80000320u:
        return TX_DOMINOSET_TOY_BOX_ITEM;
    default:
        return TX_DOMINOSET_UNKNOWN;
    }
}

EDominosetType TumbleMgr_GetStreamChunkType(CTxStream* stream)
{
    if (stream == nullptr || stream->PreviewChunkHeader() == 0)
        return TX_DOMINOSET_UNKNOWN;
    return DominosetTypeOfTag(stream->GetInputChunkTag());
}

EDominosetType ReadStreamChunkType(CTxStream* stream)
{
    if (stream == nullptr || stream->ReadChunkHeader() == 0)
        return TX_DOMINOSET_UNKNOWN;
    return DominosetTypeOfTag(stream->GetInputChunkTag());
}

EDominosetType TumbleMgr_GetFileType(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return TX_DOMINOSET_UNKNOWN;
    CTxFileStream file(path, TX_FILESTREAM_READ);
    if (!file.IsValid())
        return TX_DOMINOSET_UNKNOWN;
    const EDominosetType kind = ReadStreamChunkType(&file);
    file.Close();
    return kind;
}
