// File thumbnails and tool-tip texts.
#include "TxObjectTips.h"

#include <cstdint>

#include "TumbleMgr.h"
#include "TxStream.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"

namespace
{

// The last resort of the object, group and toy box texts, so those functions always have something
// to show. The titles have no such fallback.
constexpr const char* kNothingSpecial = "There is nothing special about this object.";
constexpr const char* kDominoText = "This is a domino. You may left-click on it\nto knock it down.";

// The text form of a property, or empty.
CZelString TextProperty(CTxObject* object, const char* name)
{
    // A null object and a property that is not set both end as an empty string, which lets callers
    // pass their pointer on unchecked.
    const CTxVariant* value = object != nullptr ? object->GetProperty(name) : nullptr;
    return value != nullptr ? value->AsString() : CZelString();
}

// A string may hold a null pointer instead of an empty text, so both forms are tested.
bool Empty(const CZelString& text)
{
    return text.GetString() == nullptr || text.GetString()[0] == '\0';
}

// Skips the input record's data; false when it reaches past the stream's end.
bool SkipData(CTxStream* stream)
{
    const std::uint64_t at = stream->GetTotalBytesProcessed();
    const std::uint64_t size = stream->GetInputChunkDataSize();
    // Checked in 64 bits before moving, so a damaged size can neither wrap the sum nor send the
    // stream past its end.
    if (at + size > stream->GetTotalStreamSize())
        return false;
    if (size != 0)
        stream->FastForward(static_cast<ZELDWORD>(size));
    // Comparing positions catches a skip that stopped early.
    return stream->GetTotalBytesProcessed() == at + size;
}

} // namespace

// Walks the records in stream order until the marker turns up. The data of a container is not
// skipped, so the next header read is that of its first child; nested records are thus searched
// without recursion. A null result covers a missing preview, a damaged stream and a missing video
// module alike.
void* LoadStreamThumbnail(CTxStream* stream)
{
    if (stream == nullptr)
        return nullptr;
    while (stream->ReadChunkHeader() != 0)
    {
        const bool container = stream->GetInputChunkType() == TXVAR_CHUNKSET;
        if (stream->GetInputChunkTag() == TX_CHUNK_PREVIEW_MARKER)
        {
            // The record after the marker: its first child, or the next record.
            if (!container && !SkipData(stream))
                return nullptr;
            if (stream->ReadChunkHeader() == 0 || stream->GetInputChunkTag() != TX_CHUNK_PREVIEW_MATERIAL)
                return nullptr;
            // The loader is handed this size, so it must fit into what is left of the stream.
            const std::uint64_t size = stream->GetInputChunkDataSize();
            if (stream->GetTotalBytesProcessed() + size > stream->GetTotalStreamSize())
                return nullptr;
            CTxVideoModule* video = TumbleMgr_GetVideoModule();
            if (video == nullptr)
                return nullptr;
            return video->gfxLoadMaterial(stream, static_cast<std::uint32_t>(size), nullptr, TXMATERIAL_ZEL, 0, nullptr,
                                          nullptr);
        }
        if (!container && !SkipData(stream))
            return nullptr;
    }
    return nullptr;
}

void* LoadFileThumbnail(const char* path)
{
    if (path == nullptr)
        return nullptr;
    auto* stream = new CTxFileStream(CZelString(path), TX_FILESTREAM_READ);
    void* material = stream->IsValid() ? LoadStreamThumbnail(stream) : nullptr;
    // The material has to be loaded before this, since the loader reads from the stream. An
    // invalid stream is released the same way.
    stream->Release();
    return material;
}

CZelString GetObjectTipTitle(CTxWorldObject* object)
{
    if (object == nullptr)
        return CZelString();
    // The stored display name only: GetDisplayName falls back to the object's name, which would
    // show every domino's "DOMINO" instead of "Domino".
    const CZelString display = TextProperty(object, "DisplayName");
    if (!Empty(display))
        return display;
    if (object->IsDomino())
        return CZelString("Domino");
    return CZelString(object->GetName());
}

CZelString GetGroupTipTitle(CTxWorldObjectGroup* group)
{
    if (group == nullptr)
        return CZelString();
    // TextProperty accepts null, but GetName below would not be reached safely without the check
    // above.
    const CZelString display = TextProperty(group, "DisplayName");
    return !Empty(display) ? display : CZelString(group->GetName());
}

CZelString GetObjectTipText(CTxWorldObject* object)
{
    if (object == nullptr)
        return CZelString(kNothingSpecial);
    // The object's own summary comes first, so a domino with a summary does not show the standard
    // domino text.
    const CZelString summary = object->GetSummaryInfo();
    if (!Empty(summary))
        return summary;
    return CZelString(object->IsDomino() ? kDominoText : kNothingSpecial);
}

CZelString GetGroupTipText(CTxWorldObjectGroup* group)
{
    // No null check is needed: a null group gives an empty summary and so the standard text.
    const CZelString summary = TextProperty(group, "SummaryInfo");
    return !Empty(summary) ? summary : CZelString(kNothingSpecial);
}

CZelString GetToyBoxNodeTipText(CTxObject* node)
{
    const CZelString summary = TextProperty(node, "SummaryInfo");
    return !Empty(summary) ? summary : CZelString(kNothingSpecial);
}
