// The editor's one drag format. Every drag inside the editor (thumbnail windows, the content
// managers' category trees, the toy box, the 3D view's drops) carries a ThumbDragPayload under
// the private data format kEditorDragFormat: a magic word, this process's session nonce, the
// dragged thumbnail's id and its kind. A receiver never trusts the bytes: ResolveThumbDrag gives
// back a thumbnail only when the payload has the exact size and magic, was made by this process
// run, names a thumbnail that is still alive and is of one of the kinds the receiver accepts.
// Anything else (foreign data, a stale id, a thumbnail of another kind) resolves to null.
//
// Thumbnails register themselves when constructed and unregister when destroyed; ids are never
// reused within a run, so a payload outliving its thumbnail resolves to null. The registry is used
// on the interface thread only (the drag loop is modal there) and takes no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace editor
{

class CTxRenderThumbnail;

// The kinds of thumbnail; a receiver accepts a mask of them (ThumbKindBit).
enum class EThumbKind : std::uint32_t
{
    Machine = 1,
    Material = 2,
    SoundClip = 3,
    ToyBoxItem = 4,
};

constexpr std::uint32_t ThumbKindBit(EThumbKind kind)
{
    return 1u << static_cast<std::uint32_t>(kind);
}
constexpr std::uint32_t kAnyThumbKind = ThumbKindBit(EThumbKind::Machine) | ThumbKindBit(EThumbKind::Material) |
                                        ThumbKindBit(EThumbKind::SoundClip) | ThumbKindBit(EThumbKind::ToyBoxItem);

// The private data format's name (a MIME-like id the toolkit registers once).
constexpr const char* kEditorDragFormat = "application/x-tumblix-editor-item";

using ThumbId = std::uint64_t;
constexpr ThumbId kNoThumbId = 0;

// The bytes of one drag, exactly kThumbDragPayloadSize of them, little-endian.
constexpr std::uint32_t kThumbDragMagic = 0x48545854u; // "TXTH"
constexpr std::size_t kThumbDragPayloadSize = 4 + 8 + 8 + 4;

// The payload naming a live thumbnail (its id and kind, this run's nonce).
std::vector<std::uint8_t> EncodeThumbDrag(const CTxRenderThumbnail& thumbnail);
// The live thumbnail the bytes name when it is of an accepted kind; null for anything else.
CTxRenderThumbnail* ResolveThumbDrag(const void* data, std::size_t size, std::uint32_t acceptedKinds);
inline CTxRenderThumbnail* ResolveThumbDrag(const std::vector<std::uint8_t>& bytes, std::uint32_t acceptedKinds)
{
    return ResolveThumbDrag(bytes.data(), bytes.size(), acceptedKinds);
}

// Called by CTxRenderThumbnail's constructor and destructor only.
ThumbId RegisterThumbnail(CTxRenderThumbnail* thumbnail);
void UnregisterThumbnail(ThumbId id);
// The thumbnail with that id while it lives, else null.
CTxRenderThumbnail* FindLiveThumbnail(ThumbId id);

} // namespace editor
