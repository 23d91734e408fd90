// A level-like file's kind by the tag of its first record.
#include "TxResources.h"
#include "TxStream.h"
#include "zelStream.h"

namespace
{

// The kind of a first record the stream cannot give whole: one that claims more bytes than the
// stream holds (a cut file) or whose header the stream ends inside. Its tag alone names the kind,
// so a cut file is still read for what it holds; a header that is damaged rather than cut (a size
// too small for any record, a name without its end) names none. Nothing is consumed.
EDominosetType CutRecordType(CTxStream* stream)
{
    const EZelChunkStatus status = stream->GetInternalData()->GetInputChunkStatus();
    if (status != ZEL_CHUNK_SIZE_TOO_LARGE && status != ZEL_CHUNK_TRUNCATED)
        return TX_DOMINOSET_UNKNOWN;
    unsigned char words[ZEL_CHUNK_TAG_OFFSET + sizeof(ZELDWORD)];
    if (stream->Preview(sizeof(words), words) < sizeof(words) || zelLoadLE32(words) < ZEL_CHUNK_MIN_SIZE)
        return TX_DOMINOSET_UNKNOWN;
    return DominosetTypeOfTag(zelLoadLE32(words + ZEL_CHUNK_TAG_OFFSET));
}

} // namespace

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
    if (stream == nullptr)
        return TX_DOMINOSET_UNKNOWN;
    if (stream->PreviewChunkHeader() == 0)
        return CutRecordType(stream);
    return DominosetTypeOfTag(stream->GetInputChunkTag());
}

EDominosetType ReadStreamChunkType(CTxStream* stream)
{
    if (stream == nullptr)
        return TX_DOMINOSET_UNKNOWN;
    if (stream->ReadChunkHeader() == 0)
        return CutRecordType(stream);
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
