// What a thumbnail window tells its parent, and the item drop it hands to the 3D view. The
// numbers are the window messages the parents (sidebar tabs, content managers, toy-box list)
// know them by; the toolkit layer turns each into a typed event: sent ones are handled before
// the call returns (the answer of kThumbCreated becomes the thumbnail's owner tag), posted ones
// are queued and handled later, so they carry no thumbnail pointers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace editor
{

class CTxRenderThumbnail;

enum class EThumbNotice : std::uint32_t
{
    ItemChanged = 0x8415,      // posted: an item moved category, was edited or replaced; reload
    SelectionChanged = 0x8416, // sent: previous, next (either may be null)
    LeftClick = 0x8417,        // sent after every left press outside in-editor play
    RightSelection = 0x8418,   // sent after a right press that changed the selection
    CategoryToggled = 0x841F,  // sent: a header click opened or closed the category (name)
    ItemDeleted = 0x8420,      // sent: the selected thumbnail's item was deleted (first)
    ThumbnailCreated = 0x8421, // sent: a thumbnail was made during a layout; answer = owner tag
};

// One notice. Thumbnail pointers are valid during the call only (until the next layout).
struct ThumbNotice
{
    EThumbNotice message = EThumbNotice::ItemChanged;
    CTxRenderThumbnail* first = nullptr;
    CTxRenderThumbnail* second = nullptr;
    std::string category;
};

// The window's parent, as the thumbnail window sees it. Interface thread only.
class IThumbParent
{
public:
    virtual ~IThumbParent() = default;
    // Handled at once; the answer (0 unless the notice asks for one).
    virtual std::intptr_t SendNotice(const ThumbNotice& notice) = 0;
    // Queued (only kItemChanged is posted).
    virtual void PostNotice(const ThumbNotice& notice) = 0;
    // Repaint the parent (without erasing) when the toolkit next paints.
    virtual void InvalidateParent() = 0;
    // Run the toolkit's modal drag loop with the payload (kEditorDragFormat), copy and move allowed.
    // Returns when the drag ends or the button is released without a drag.
    virtual void RunDrag(const std::vector<std::uint8_t>& payload) = 0;
};

// The 3D view's item drop: kind tag, one blank, the item's name, and the point in the view's
// client pixels. The view matches the tags by their first characters, ignoring case.
constexpr std::uint32_t kItemDropMessage = 0x840F;
constexpr const char* kMachineDropTag = "TXMACHINETEMPLATE ";
constexpr const char* kMaterialDropTag = "ZELVMATERIAL ";

struct ItemDrop
{
    std::string text;
    int x = 0;
    int y = 0;
};

enum class EItemDropKind
{
    None,
    Machine,
    Material,
};

// The kind and name of an item drop text; None for any other text.
EItemDropKind ParseItemDrop(const std::string& text, std::string& name);

// The 3D view as a thumbnail dropped on it sees it. Interface thread only.
class IThumbDropView
{
public:
    virtual ~IThumbDropView() = default;
    // Queue the view's item drop.
    virtual void PostItemDrop(const ItemDrop& drop) = 0;
    // The world point under the view point: the hit object's surface, else the reference plane,
    // else the origin; without a camera point keeps what was passed in. False when nothing was hit.
    virtual bool PickWorldPoint(int x, int y, float point[3]) = 0;
};

} // namespace editor
