/*
 * Keeps a tree of multi-column items and the flat list of rows a view shows of it. Rows are built
 * on demand: a change that affects them drops the list, and EnsureRows numbers the items again
 * when a row is next asked for. In a sorted tree InsertItem finds the place by binary search on
 * cached lower-cased keys. Between BeginFill and EndFill it appends instead, and EndFill sorts
 * each pending child list once and sends the listener a single notice. Deleted items become spares
 * that MakeItem reuses.
 */
#include "CTxTreeModel.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "zelCheck.h"

namespace editor
{
namespace
{
const std::string kNoText;

constexpr int kTopLevelMarginSpaces = 2;
constexpr int kNestedMarginSpaces = 4;

// Independent of the locale, and must agree with LowerAsciiBytes: the keys are built with that one
// and the full comparison with this one.
unsigned char LowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// LowerAscii of each of the eight bytes at once: bytes 'A' to 'Z' gain 0x20, all others
// (bytes from 0x80 on too) stay. No byte's sum carries into the next.
std::uint64_t LowerAsciiBytes(std::uint64_t bytes)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    constexpr std::uint64_t kEach = 0x0101010101010101ull;
    const std::uint64_t low7 = bytes & ~kHighBits;
    // Sets a byte's top bit when its low seven bits are above 'Z': 90 + 37 = 127 leaves it clear,
    // 91 + 37 = 128 sets it. The next sum does the same from 'A' on, as 65 + 63 = 128. The largest
    // sum, 127 + 63 = 190, still fits in a byte.
    const std::uint64_t aboveZ = low7 + kEach * (0x7F - 'Z');
    const std::uint64_t fromA = low7 + kEach * (0x80 - 'A');
    // A letter from 'A' to 'Z' has exactly one of the two top bits set, which the XOR finds.
    // Masking with ~bytes drops bytes from 0x80 up, whose low seven bits can look like a letter,
    // as those of 0xC1 look like 'A'.
    const std::uint64_t upper = (fromA ^ aboveZ) & ~bytes & kHighBits;
    return bytes | (upper >> 2); // 0x80 >> 2 is the case bit 0x20
}

// The first min(n, 8) bytes lower-cased as a big-endian word, zero-padded; reads no byte past n.
std::uint64_t HeadWord(const char* bytes, std::size_t n)
{
    // The first character takes the highest byte, so comparing two words as integers orders them
    // as their texts: "Ab" gives 0x6162000000000000.
    constexpr std::size_t kWordBytes = sizeof(std::uint64_t);
    constexpr int kLastByteShift = 56;
    std::uint64_t value = 0;
    if (n >= kWordBytes)
    {
        std::memcpy(&value, bytes, kWordBytes);
        // A little-endian load puts the first character in the lowest byte, so the word has to be
        // swapped.
        if constexpr (std::endian::native == std::endian::little)
            value = __builtin_bswap64(value);
    }
    else
        for (std::size_t i = 0; i < n; ++i)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (kLastByteShift - 8 * i);
    return LowerAsciiBytes(value);
}

// A spare item's memory is off limits until InsertItem takes it again.
void PoisonSpare(CTxTreeItem* item)
{
#if defined(__SANITIZE_ADDRESS__)
    // Covers the item object itself, not the heap memory its strings and lists own.
    ASAN_POISON_MEMORY_REGION(item, sizeof(CTxTreeItem));
#else
    (void)item;
#endif
}

void UnpoisonSpare(CTxTreeItem* item)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(item, sizeof(CTxTreeItem));
#else
    (void)item;
#endif
}
} // namespace

// Gives a negative number, 0 or a positive one. Bytes compare as unsigned, so those from 0x80 up
// come after ASCII, and of two texts with a common start the shorter comes first: "item" before
// "Item2".
int CompareNoCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        // Equal bytes are equal in any case: names sharing a long prefix are compared quickly.
        if (a[i] == b[i])
            continue;
        const int d = LowerAscii(static_cast<unsigned char>(a[i])) - LowerAscii(static_cast<unsigned char>(b[i]));
        if (d != 0)
            return d;
    }
    return (a.size() < b.size()) ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The first kInlineCells cells sit in the item and the others in m_MoreCells. Its size is computed
// from m_nColumns, so m_nColumns has to be declared before it in the class.
CTxTreeItem::CTxTreeItem(int columns)
    : m_nColumns(std::max(columns, 0)), m_MoreCells(static_cast<std::size_t>(std::max(m_nColumns - kInlineCells, 0)))
{
}

const std::string& CTxTreeItem::GetText(int column) const
{
    // The column is checked against the item's own count, which can differ from the model's after
    // SetColumnCount.
    return (column >= 0 && column < GetColumnCount()) ? CellAt(column).text : kNoText;
}

int CTxTreeItem::GetImage(int column) const
{
    return (column >= 0 && column < GetColumnCount()) ? CellAt(column).image : -1;
}

// The root has no cells and is never a row; it owns the top-level items, so they have a parent
// like the others.
CTxTreeModel::CTxTreeModel(int columns) : m_nColumns(std::max(columns, 1)), m_Root(0)
{
    m_Root.m_bExpanded = true; // the top-level items always have rows
}

CTxTreeModel::~CTxTreeModel()
{
    // Destroying the spares touches their memory, so it must be opened before m_SpareItems goes.
    for (const auto& spare : m_SpareItems)
        UnpoisonSpare(spare.get());
}

void CTxTreeModel::SetColumnCount(int columns)
{
    // Items already in the tree keep the cells they have; the new count applies to items made from
    // now on.
    m_nColumns = std::max(columns, 1);
}

void CTxTreeModel::SetTreeColumn(int column)
{
    ZEL_CHECK(column >= 0 && column < m_nColumns, "The tree column must be one of the list's columns");
    if (column == m_nTreeColumn)
        return;
    m_nTreeColumn = column;
    // Keys are cut from the tree column's text, so those of the whole tree are stale once the
    // column changes.
    for (const auto& child : m_Root.m_Children)
        UpdateKeys(*child);
}

void CTxTreeModel::UpdateKey(CTxTreeItem& item) const
{
    const std::string& text = item.GetText(m_nTreeColumn);
    constexpr std::size_t kWordBytes = sizeof(std::uint64_t);
    item.m_KeyHead[0] = HeadWord(text.data(), text.size());
    // The two words cover the first 16 bytes: "Transform Position" is held as "transfor" and "m
    // positi", and the "on" left over is seen only by the full comparison in KeyBefore.
    item.m_KeyHead[1] = text.size() > kWordBytes ? HeadWord(text.data() + kWordBytes, text.size() - kWordBytes) : 0;
}

void CTxTreeModel::UpdateKeys(CTxTreeItem& item) const
{
    UpdateKey(item);
    for (const auto& child : item.m_Children)
        UpdateKeys(*child);
}

bool CTxTreeModel::IsShown(const CTxTreeItem* item) const
{
    // Starts at the parent, since an item's own expansion affects its children's rows and not its
    // own. The root passes the loop with no parent to test, hence the check at the end.
    for (const CTxTreeItem* p = item->m_pParent; p != nullptr; p = p->m_pParent)
        if (!p->m_bExpanded)
            return false;
    return item != &m_Root;
}

bool CTxTreeModel::KeyBefore(const CTxTreeItem& a, const CTxTreeItem& b) const
{
    // Differing heads order as the texts do ignoring case: the first differing byte is in them,
    // or one text ends there (its zero padding against a byte of the other; a zero byte ties).
    if (a.m_KeyHead[0] != b.m_KeyHead[0])
        return a.m_KeyHead[0] < b.m_KeyHead[0];
    if (a.m_KeyHead[1] != b.m_KeyHead[1])
        return a.m_KeyHead[1] < b.m_KeyHead[1];
    // Equal heads do not prove equal texts: they may differ past byte 16, or by a zero byte
    // against the end of the text.
    return CompareNoCase(a.GetText(m_nTreeColumn), b.GetText(m_nTreeColumn)) < 0;
}

std::size_t CTxTreeModel::PlacementIndex(const CTxTreeItem& parent, const CTxTreeItem& item) const
{
    const auto& siblings = parent.m_Children;
    // An unsorted tree keeps the order of insertion.
    if (!m_bSorted)
        return siblings.size();
    // Lower-cased texts compared bytewise order as CompareNoCase does.
    const auto at = std::partition_point(siblings.begin(), siblings.end(),
                                         [&](const auto& sibling) { return KeyBefore(*sibling, item); });
    // The first sibling that does not come before the item, so a new item goes ahead of its
    // equals: "b" put into a, B, c lands at 1. The binary search needs the siblings to be in
    // KeyBefore's order already.
    return static_cast<std::size_t>(at - siblings.begin());
}

std::unique_ptr<CTxTreeItem> CTxTreeModel::MakeItem()
{
    if (m_SpareItems.empty())
        return std::make_unique<CTxTreeItem>(m_nColumns);
    std::unique_ptr<CTxTreeItem> item = std::move(m_SpareItems.back());
    m_SpareItems.pop_back();
    // Must come before the first write to the item, which is still poisoned here.
    UnpoisonSpare(item.get());
    // As made new, keeping what the strings and the child list have allocated.
    item->m_nColumns = m_nColumns;
    for (CTxTreeItem::Cell& cell : item->m_InlineCells)
    {
        cell.text.clear();
        cell.image = -1;
    }
    item->m_MoreCells.assign(static_cast<std::size_t>(std::max(m_nColumns - CTxTreeItem::kInlineCells, 0)),
                             CTxTreeItem::Cell{});
    // The child list needs no reset, because Recycle emptied it. A field added to CTxTreeItem has
    // to be reset here as well, or a reused item would carry its old value.
    item->m_pData = nullptr;
    item->m_pParent = nullptr;
    item->m_bExpanded = false;
    item->m_Colors = TxTreeColors{};
    item->m_bInherit = true;
    item->m_nRow = -1;
    item->m_bFillPending = false;
    item->m_nFillStart = 0;
    item->m_KeyHead[0] = item->m_KeyHead[1] = 0;
    return item;
}

void CTxTreeModel::Recycle(std::unique_ptr<CTxTreeItem> item)
{
    // Children are recycled first, each becoming a spare of its own, so a reused item never brings
    // a subtree with it.
    for (auto& child : item->m_Children)
        Recycle(std::move(child));
    item->m_Children.clear();
    // The last touch of the item's memory: moving the pointer into the list afterwards does not
    // read what it points to.
    PoisonSpare(item.get());
    m_SpareItems.push_back(std::move(item));
}

CTxTreeItem* CTxTreeModel::InsertItem(std::string text, void* data, CTxTreeItem* parent)
{
    CTxTreeItem* owner = Resolve(parent);
    if (m_bFilling && m_bSorted && !owner->m_bFillPending)
    {
        // The children there before the fill keep their places; what follows is placed at EndFill.
        owner->m_bFillPending = true;
        owner->m_nFillStart = static_cast<std::uint32_t>(owner->m_Children.size());
    }
    std::unique_ptr<CTxTreeItem> item = MakeItem();
    if (m_nTreeColumn < item->GetColumnCount())
        item->CellAt(m_nTreeColumn).text = std::move(text);
    // PlacementIndex compares by the key, so it must be set first.
    UpdateKey(*item);
    const std::size_t at = owner->m_bFillPending ? owner->m_Children.size() : PlacementIndex(*owner, *item);
    // IsShown climbs the parent links, so this one has to be in place before it is asked below.
    item->m_pParent = owner;
    item->m_pData = data;
    // Kept because the insert moves the item out of the unique_ptr.
    CTxTreeItem* made = item.get();
    owner->m_Children.insert(owner->m_Children.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    if (IsShown(made))
    {
        RowsChanged();
        // For a first top-level item the owner is the root, and ItemChanged sends no notice for
        // that, as the root is not shown.
        if (owner->m_Children.size() == 1)
            ItemChanged(owner); // its expansion glyph appears
    }
    return made;
}

bool CTxTreeModel::InSubtree(const CTxTreeItem* item, const CTxTreeItem* top) const
{
    // An item counts as part of its own subtree; Collapse has to exclude that case itself.
    for (const CTxTreeItem* p = item; p != nullptr; p = p->m_pParent)
        if (p == top)
            return true;
    return false;
}

void CTxTreeModel::DeleteItem(CTxTreeItem* item)
{
    ZEL_CHECK(item != nullptr && item != &m_Root, "DeleteItem takes an item; DeleteAllItems empties the tree");
    // Read while the item is still linked to its parents; it decides whether the rows change.
    const bool shown = IsShown(item);
    // A selection inside the deleted subtree would be left pointing at a spare item.
    if (m_pSelected != nullptr && InSubtree(m_pSelected, item))
        m_pSelected = nullptr;
    // ForgetRows writes to each item in the row list, so it has to run before Recycle puts some of
    // them off limits.
    if (shown)
        ForgetRows();
    CTxTreeItem* parent = item->m_pParent;
    auto& siblings = parent->m_Children;
    const auto at = std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == item; });
    ZEL_CHECK(at != siblings.end(), "The item is not one of this tree's");
    // Leaves a null pointer in the list, which the erase removes. Recycling touches the item's own
    // subtree and not this list, so the iterator stays good.
    Recycle(std::move(*at));
    siblings.erase(at);
    if (shown)
        RowsChanged();
}

void CTxTreeModel::DeleteChildren(CTxTreeItem* item)
{
    CTxTreeItem* owner = Resolve(item);
    // Taken from the back, so erasing one child moves no others.
    while (!owner->m_Children.empty())
        DeleteItem(owner->m_Children.back().get());
}

void CTxTreeModel::DeleteAllItems()
{
    // As in DeleteItem, the rows are dropped while their items can still be written to.
    ForgetRows();
    m_pSelected = nullptr;
    for (auto& child : m_Root.m_Children)
        Recycle(std::move(child));
    m_Root.m_Children.clear();
    RowsChanged();
}

void CTxTreeModel::Expand(CTxTreeItem* item)
{
    if (item == nullptr || item->m_bExpanded)
        return;
    item->m_bExpanded = true;
    if (IsShown(item))
    {
        // Without children no rows come or go, but the item itself is redrawn because its colours
        // depend on m_bExpanded.
        if (item->HasChildren())
            RowsChanged();
        ItemChanged(item);
    }
}

void CTxTreeModel::Collapse(CTxTreeItem* item)
{
    if (item == nullptr || !item->m_bExpanded)
        return;
    const bool shown = IsShown(item);
    if (shown && item->HasChildren())
    {
        // The collapsed item keeps its row, so it may stay selected.
        if (m_pSelected != nullptr && m_pSelected != item && InSubtree(m_pSelected, item))
            m_pSelected = nullptr; // its row goes away
        ForgetRows();
    }
    item->m_bExpanded = false;
    if (shown)
    {
        if (item->HasChildren())
            RowsChanged();
        ItemChanged(item);
    }
}

void CTxTreeModel::Toggle(CTxTreeItem* item)
{
    if (item != nullptr && item->m_bExpanded)
        Collapse(item);
    else
        Expand(item);
}

void CTxTreeModel::SetItemText(CTxTreeItem* item, int column, const std::string& text)
{
    CTxTreeItem* target = Resolve(item);
    if (column < 0 || column >= target->GetColumnCount())
        return;
    target->CellAt(column).text = text;
    // The cached key has to follow the text, or later placements would compare against the old
    // one.
    if (column == m_nTreeColumn)
        UpdateKey(*target);
    ItemChanged(target);
}

void CTxTreeModel::SetItemImage(CTxTreeItem* item, int column, int image)
{
    CTxTreeItem* target = Resolve(item);
    if (column < 0 || column >= target->GetColumnCount())
        return;
    target->CellAt(column).image = image;
    ItemChanged(target);
}

void CTxTreeModel::SetItemColors(CTxTreeItem* item, const TxTreeColors& colors)
{
    CTxTreeItem* target = Resolve(item);
    target->m_Colors = colors;
    // From here on the item draws with its own colours, and descendants that inherit may take
    // theirs from it.
    target->m_bInherit = false;
    ItemChanged(target);
}

void CTxTreeModel::ForgetRows()
{
    // Once the rows are dropped, further changes return at once until someone asks for a row
    // again.
    if (!m_bRowsValid)
        return;
    for (CTxTreeItem* item : m_Rows)
        item->m_nRow = -1;
    m_Rows.clear();
    m_bRowsValid = false;
}

void CTxTreeModel::AppendRows(CTxTreeItem& item)
{
    // Parents come right before their children: an expanded A with child A1, followed by B, gives
    // rows 0, 1 and 2. Items below a collapsed one are not reached and keep -1.
    for (const auto& child : item.m_Children)
    {
        child->m_nRow = static_cast<int>(m_Rows.size());
        m_Rows.push_back(child.get());
        if (child->m_bExpanded)
            AppendRows(*child);
    }
}

void CTxTreeModel::EnsureRows()
{
    if (m_bRowsValid)
        return;
    m_Rows.clear();
    AppendRows(m_Root);
    m_bRowsValid = true;
}

void CTxTreeModel::BeginFill()
{
    // A flag and not a count: one EndFill ends the fill, however often this was called.
    m_bFilling = true;
}

void CTxTreeModel::EndFill()
{
    if (!m_bFilling)
        return;
    // Cleared first, because RowsChanged sends no notice while a fill is on. The children are
    // placed before it is called, so the listener finds them in their final order.
    m_bFilling = false;
    PlaceFilledChildren(m_Root);
    if (m_bFillChanged)
    {
        m_bFillChanged = false;
        RowsChanged();
    }
}

void CTxTreeModel::PlaceFilledChildren(CTxTreeItem& parent)
{
    if (parent.m_bFillPending)
        SortFilledChildren(parent);
    // The whole tree is walked, since a fill can add children under any item; lists not marked
    // pending are not sorted.
    for (const auto& child : parent.m_Children)
        PlaceFilledChildren(*child);
}

void CTxTreeModel::SortFilledChildren(CTxTreeItem& parent)
{
    parent.m_bFillPending = false;
    // One-by-one insertion puts an item before every sibling equal to it ignoring case, so
    // the order is the sort of the lower-cased texts with the newer of equal items first:
    // the items filled in (newest first) ahead of the ones there before.
    auto& children = parent.m_Children;
    const std::size_t count = children.size();
    const std::size_t start = std::min<std::size_t>(parent.m_nFillStart, count); // children deleted during the fill
    // A member rather than a local, so its memory is reused from one parent to the next.
    m_FillEntries.resize(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const CTxTreeItem& child = *children[i];
        // With 2 children there before and 3 filled in, places 2, 3, 4 get ranks 2, 1, 0 and
        // places 0, 1 get 3, 4. No two ranks are equal, so std::sort gives one definite order
        // although it is not stable.
        const std::size_t rank = i >= start ? count - 1 - i : count - start + i;
        m_FillEntries[i] = {
            {child.m_KeyHead[0], child.m_KeyHead[1]}, static_cast<std::uint32_t>(rank), static_cast<std::uint32_t>(i)};
    }
    const int column = m_nTreeColumn;
    // The same order as KeyBefore, with the rank settling ties. The heads are copied into the
    // entries, so a comparison they decide never reaches into the items.
    const auto before = [&children, column](const FillEntry& a, const FillEntry& b) {
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1];
        // The index means the child's place before sorting, so the children must not move until
        // the entries are sorted.
        const int order = CompareNoCase(children[a.index]->GetText(column), children[b.index]->GetText(column));
        return order < 0 || (order == 0 && a.rank < b.rank);
    };
    // A list filled in its display order (names read back in order) is left as it is.
    if (std::is_sorted(m_FillEntries.begin(), m_FillEntries.end(), before))
        return;
    std::sort(m_FillEntries.begin(), m_FillEntries.end(), before);
    // Place i takes the child at m_FillEntries[i].index: each cycle of that permutation is
    // walked once, a place marked done by pointing at itself.
    for (std::size_t i = 0; i < count; ++i)
    {
        if (m_FillEntries[i].index == i)
            continue;
        // For indexes 2, 0, 1 the first child is set aside, place 0 takes child 2, place 2 takes
        // child 1, and place 1 takes the one set aside. Each pointer moves straight to its final
        // place without a second list.
        std::unique_ptr<CTxTreeItem> first = std::move(children[i]);
        std::size_t place = i;
        while (m_FillEntries[place].index != i)
        {
            const std::size_t from = m_FillEntries[place].index;
            children[place] = std::move(children[from]);
            m_FillEntries[place].index = static_cast<std::uint32_t>(place);
            place = from;
        }
        children[place] = std::move(first);
        m_FillEntries[place].index = static_cast<std::uint32_t>(place);
    }
}

void CTxTreeModel::RowsChanged()
{
    ForgetRows();
    if (m_bFilling)
    {
        // Makes EndFill call this again, which also drops rows that were built in the middle of
        // the fill.
        m_bFillChanged = true;
        return;
    }
    if (m_pListener != nullptr)
        m_pListener->OnRowsChanged();
}

void CTxTreeModel::ItemChanged(CTxTreeItem* item)
{
    if (m_bFilling)
    {
        // A change to an item that is not shown needs no notice.
        m_bFillChanged = m_bFillChanged || IsShown(item);
        return;
    }
    if (m_pListener == nullptr || !IsShown(item))
        return;
    // GetItemRow rebuilds the rows if they were dropped, so the listener gets a current number.
    m_pListener->OnRowChanged(GetItemRow(item));
}

int CTxTreeModel::GetRowCount()
{
    EnsureRows();
    return static_cast<int>(m_Rows.size());
}

int CTxTreeModel::GetItemRow(CTxTreeItem* item)
{
    if (item == nullptr || item == &m_Root)
        return -1;
    EnsureRows();
    // Stays -1 for an item below a collapsed one.
    return item->m_nRow;
}

CTxTreeItem* CTxTreeModel::GetItemAtRow(int row)
{
    EnsureRows();
    if (row < 0 || row >= static_cast<int>(m_Rows.size()))
        return nullptr;
    return m_Rows[static_cast<std::size_t>(row)];
}

CTxTreeItem* CTxTreeModel::FindInSubtree(CTxTreeItem* item, const std::string& text, int column)
{
    // An exact match, unlike the sort order, which ignores case. The item is tested before its
    // children, so the uppermost match on a branch wins.
    if (item->GetText(column) == text)
        return item;
    for (const auto& child : item->m_Children)
        if (CTxTreeItem* found = FindInSubtree(child.get(), text, column))
            return found;
    return nullptr;
}

CTxTreeItem* CTxTreeModel::FindItem(CTxTreeItem* start, const std::string& text)
{
    if (start == nullptr || start == &m_Root)
        return FindItemInTree(text);
    // Searches the start item and its later siblings, each with its subtree; earlier siblings and
    // the levels above are not looked at.
    const auto& siblings = start->m_pParent->m_Children;
    auto at = std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == start; });
    for (; at != siblings.end(); ++at)
        if (CTxTreeItem* found = FindInSubtree(at->get(), text, m_nTreeColumn))
            return found;
    return nullptr;
}

CTxTreeItem* CTxTreeModel::FindItemInTree(const std::string& text)
{
    if (m_Root.m_Children.empty())
        return nullptr;
    // Passes a real item, so FindItem does not call back here a second time.
    return FindItem(m_Root.m_Children.front().get(), text);
}

int CTxTreeModel::GetSelectedRow()
{
    return GetItemRow(m_pSelected);
}

int CTxTreeModel::SelectRow(int row)
{
    // A row out of range gives null and so clears the selection.
    m_pSelected = GetItemAtRow(row);
    return GetRowCount();
}

void CTxTreeModel::OnClick(int row, int column)
{
    CTxTreeItem* item = GetItemAtRow(row);
    // In column 0 an item with children is opened or closed and the selection stays as it was,
    // unless collapsing hides it.
    if (column == 0 && item != nullptr && item->HasChildren())
        Toggle(item);
    else
        SelectRow(row);
}

void CTxTreeModel::OnDoubleClick(int row, bool parentHandled)
{
    // Handled as a click in column 0 wherever it fell, so an item with children toggles and
    // another is selected.
    if (!parentHandled)
        OnClick(row, 0);
}

void CTxTreeModel::OnKey(EKey key)
{
    if (m_pSelected == nullptr || !m_pSelected->HasChildren())
        return;
    if (key == EKey::Right)
        Expand(m_pSelected);
    else if (key == EKey::Left)
        Collapse(m_pSelected);
}

TxRowColors CTxTreeModel::GetDrawColors(const CTxTreeItem* item) const
{
    // Being expanded outranks both the item's own colours and inherited ones.
    if (item->m_bExpanded)
        return {item->m_Colors.textExpanded, item->m_Colors.backExpanded};
    if (!item->m_bInherit)
        return {item->m_Colors.text, item->m_Colors.back};
    // The nearest ancestor with colours of its own decides, and gives its inherited pair rather
    // than the pair it draws itself with.
    for (const CTxTreeItem* p = item->m_pParent; p != nullptr; p = p->m_pParent)
        if (!p->m_bInherit)
            return {p->m_Colors.textInherited, p->m_Colors.backInherited};
    return {item->m_Colors.text, item->m_Colors.back};
}

int CTxTreeModel::GetTextMarginSpaces(const CTxTreeItem* item) const
{
    return item->m_pParent == &m_Root ? kTopLevelMarginSpaces : kNestedMarginSpaces;
}

bool CTxTreeModel::IsDrawnBold(const CTxTreeItem* item) const
{
    return item->m_pParent == &m_Root || item->HasChildren();
}

} // namespace editor
