/*
 * Packs a thumbnail's identity into bytes for a drag and finds the thumbnail again from such
 * bytes. Both directions share one process-wide registry, which maps ids to live thumbnails and
 * holds the run's nonce. The payload carries an id instead of a pointer, so a thumbnail destroyed
 * during a drag is simply not found.
 */
#include "ThumbDrag.h"

#include <cstring>
#include <random>
#include <unordered_map>

#include "CTxRenderThumbnail.h"

namespace editor
{
namespace
{

struct Registry
{
    std::unordered_map<ThumbId, CTxRenderThumbnail*> live;
    ThumbId next = 1;
    // Told apart from payloads made by another run of the editor (or any other program).
    std::uint64_t nonce = 0;
};

Registry& GetRegistry()
{
    static Registry registry = [] {
        Registry made;
        std::random_device device;
        // Zero marks a nonce not drawn yet, so the draw repeats until the value is nonzero.
        while (made.nonce == 0)
            made.nonce = (std::uint64_t(device()) << 32) ^ device();
        return made;
    }();
    return registry;
}

void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    // Lowest byte first: 0x0102 in two bytes is stored as 02, 01.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t Get(const std::uint8_t* in, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t(in[i]) << (8 * i);
    return value;
}

} // namespace

std::vector<std::uint8_t> EncodeThumbDrag(const CTxRenderThumbnail& thumbnail)
{
    std::vector<std::uint8_t> out;
    out.reserve(kThumbDragPayloadSize);
    Put(out, kThumbDragMagic, 4);
    Put(out, GetRegistry().nonce, 8);
    // The fields start at bytes 0, 4, 12 and 20; ResolveThumbDrag reads the same offsets, so both
    // must change together.
    Put(out, thumbnail.GetId(), 8);
    Put(out, static_cast<std::uint32_t>(thumbnail.GetKind()), 4);
    return out;
}

CTxRenderThumbnail* ResolveThumbDrag(const void* data, std::size_t size, std::uint32_t acceptedKinds)
{
    // The exact size is checked before any byte is read, which keeps the fixed offsets below
    // within the data.
    if (data == nullptr || size != kThumbDragPayloadSize)
        return nullptr;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (Get(bytes, 4) != kThumbDragMagic || Get(bytes + 4, 8) != GetRegistry().nonce)
        return nullptr;
    CTxRenderThumbnail* thumbnail = FindLiveThumbnail(Get(bytes + 12, 8));
    if (thumbnail == nullptr)
        return nullptr;
    const auto kind = static_cast<std::uint32_t>(Get(bytes + 20, 4));
    if (kind != static_cast<std::uint32_t>(thumbnail->GetKind()) || kind >= 32)
        return nullptr;
    if ((acceptedKinds & ThumbKindBit(thumbnail->GetKind())) == 0)
        return nullptr;
    return thumbnail;
}

ThumbId RegisterThumbnail(CTxRenderThumbnail* thumbnail)
{
    Registry& registry = GetRegistry();
    // Counting starts at 1, so kNoThumbId (0) is never handed out.
    const ThumbId id = registry.next++;
    registry.live.emplace(id, thumbnail);
    return id;
}

void UnregisterThumbnail(ThumbId id)
{
    GetRegistry().live.erase(id);
}

CTxRenderThumbnail* FindLiveThumbnail(ThumbId id)
{
    const Registry& registry = GetRegistry();
    const auto found = registry.live.find(id);
    return found == registry.live.end() ? nullptr : found->second;
}

} // namespace editor
