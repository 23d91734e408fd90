// The "Toy Box" page's held edits without its windows. The page lists the level's toy-box items
// and lets the author change the selected one's name, quantity, centre and summary; what the
// boxes hold is stored for an item when the selection leaves it (and for the selected item at
// apply), and written to the items only when the sheet applies its pages. An item has a held
// value only while the value left in the page differs from the item's own; Cancel and showing
// the sheet again keep held values (they are shown again when their item is selected, and
// written at the next OK).
//
// The centre is the translation of the item's placement matrix (elements 12 to 14); it is
// compared and replaced alone, so an item whose centre was not changed keeps its matrix exactly,
// rotation included. Text that is no number reads 0 (quantity) or 0.0 (centre); numbers are read
// and shown in the "C" manner ("%g") whatever the locale.
//
// Items are held by identity with a reference each, so a held item is never mistaken for another
// made at its address; the held edits of an item that stopped being a toy-box item of the level
// are dropped. Interface thread only.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "TxContentPack.h"
#include "zelMathTypes.h"
#include "zelObject.h"

class CTxBasicDominoSet;

namespace editor
{

// The page's boxes: name (1001), quantity (1110), centre x, y, z (1069 to 1071), summary (1304).
struct ToyBoxFields
{
    std::string name;
    std::string quantity;
    std::string x;
    std::string y;
    std::string z;
    std::string summary;
    bool operator==(const ToyBoxFields&) const = default;
};

// The toy-box list as the page uses it: the toy-box thumbnail list (CTxToyBoxList).
class IToyBoxItemList
{
public:
    virtual ~IToyBoxItemList() = default;
    // The item of the selected thumbnail, or null.
    virtual CTxToyBoxItem* GetSelectedToyBoxItem() = 0;
    // The list is rebuilt from the level.
    virtual void ReloadThumbnails() = 0;
};

// True when the item is one of the level's toy-box items (compared by address only: a pointer
// that went stale is never read).
bool IsToyBoxItemOf(CTxBasicDominoSet* set, const CTxToyBoxItem* item);

// The number a quantity box holds: its leading signed decimal number, 0 when there is none.
long ReadQuantityText(const std::string& text);
// The number a centre box holds: its leading decimal number ("1e2" is 100), 0 when there is none.
float ReadCentreText(const std::string& text);
// A float as "%g" shows it.
std::string FormatCentre(float value);

class CToyBoxEdits
{
public:
    // The selection left the item (or apply begins): each box compared with the item's value, a
    // held value set when they differ and dropped when they are equal.
    void StoreFields(CTxToyBoxItem& item, const ToyBoxFields& fields);
    // What the boxes show for the item: each held value, else the item's own; all empty for null.
    ToyBoxFields ShowFields(CTxToyBoxItem* item) const;
    // Writes every held value to its item, when the item is still one of the level's toy-box
    // items, and forgets them all.
    void Apply(CTxBasicDominoSet* set);
    // Forgets the held values of items that are not toy-box items of the level (every one for
    // null).
    void DropStale(CTxBasicDominoSet* set);

    // How many items hold a name, quantity, centre or summary.
    std::size_t GetNameCount() const;
    std::size_t GetQuantityCount() const;
    std::size_t GetCentreCount() const;
    std::size_t GetSummaryCount() const;
    bool IsEmpty() const { return m_Held.empty(); }

private:
    struct Held
    {
        T_ZELRef<CTxToyBoxItem> item;
        std::optional<std::string> name;
        std::optional<ZELDWORD> quantity;
        std::optional<VTriple> centre;
        std::optional<std::string> summary;
        bool IsEmpty() const { return !name && !quantity && !centre && !summary; }
    };

    static void WriteHeld(Held& held);

    std::map<CTxToyBoxItem*, Held> m_Held;
};

} // namespace editor
