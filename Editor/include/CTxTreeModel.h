// The row model of the editor's tree lists (world outline, property grids, tree sheets): a tree of
// items of which exactly those whose ancestors are all expanded appear as rows, in pre-order. The
// owner-drawn widget over it only asks for rows, colours and texts and forwards clicks and keys,
// so everything here is plain data and tested without a display.
//
// Items are owned by the model; the data pointer an owner attaches is borrowed. An item keeps its
// address from InsertItem until it is deleted; a deleted item is kept by the model for a later
// InsertItem (a list cleared and filled again allocates no items once it has had as many), so a
// pointer to it must not be used after the delete. Children are kept in display order: with
// sorting on, a new item goes before the first sibling whose tree-column text is greater than or
// equal to its own ignoring case (so before siblings of equal text); with sorting off, after the
// last sibling. Siblings sit in a vector and are placed by binary search (each item keeps the
// first bytes of its lower-cased tree-column text, which decide most compares), so filling a
// category of n objects costs n log n compares, not n squared.
//
// The rows are a cache rebuilt on the first question after a change that touches shown items;
// changes below collapsed items cost nothing. Interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace editor
{
// A colour as the toolkit's 0x00BBGGRR.
using TxColor = std::uint32_t;
constexpr TxColor TxRgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return r | (g << 8) | (b << 16);
}
constexpr TxColor kTxBlack = TxRgb(0, 0, 0);
constexpr TxColor kTxWhite = TxRgb(255, 255, 255);

// What the lists tell their parent window; the values are the ones the parents' handlers test.
enum ETxListNotify : std::uint32_t
{
    WM_TXLIST_LBUTTONDOWN = 0x83FB, // nonzero answer: handled, the list skips its own handling
    WM_TXLIST_ENDEDIT = 0x83FC,     // an in-place edit ended: row and text
    WM_TXLIST_DBLCLK = 0x83FD,      // nonzero answer: handled
    WM_TXLIST_RBUTTONDOWN = 0x83FE, // nonzero answer: handled
    WM_TXLIST_BEGINDRAG = 0x87D1,
    WM_TXLIST_ITEMDBLCLK = 0x87D2,
    WM_TXLIST_ITEMCHANGED = 0x87D3,
    WM_TXLIST_RCLICK = 0x87D4,
    WM_TXLIST_NOTIFY = 0x87D5,
    WM_TXTREE_ITEMCHANGED = 0x87D7,
};

// An item's six colours, in the order SetItemColors takes them.
struct TxTreeColors
{
    TxColor text = kTxBlack;
    TxColor textExpanded = kTxWhite;
    TxColor textInherited = kTxBlack;
    TxColor back = kTxWhite;
    TxColor backExpanded = kTxBlack;
    TxColor backInherited = kTxWhite;
};

struct TxRowColors
{
    TxColor text;
    TxColor back;
};

class CTxTreeItem
{
public:
    // One text and one image (-1: none) per column that exists when the item is made.
    explicit CTxTreeItem(int columns);

    int GetColumnCount() const { return m_nColumns; }
    // Empty for a column the item does not have.
    const std::string& GetText(int column) const;
    int GetImage(int column) const;
    void* GetData() const { return m_pData; }
    CTxTreeItem* GetParent() const { return m_pParent; }
    bool IsExpanded() const { return m_bExpanded; }
    bool HasChildren() const { return !m_Children.empty(); }
    const std::vector<std::unique_ptr<CTxTreeItem>>& GetChildren() const { return m_Children; }
    const TxTreeColors& GetColors() const { return m_Colors; }
    // True until colours are set: the item then shows its own defaults or an ancestor's.
    bool InheritsColors() const { return m_bInherit; }

private:
    friend class CTxTreeModel;
    // One text and image per column; the first columns live in the item itself, so filling a
    // list of a few columns allocates nothing per row beyond the item.
    struct Cell
    {
        std::string text;
        int image = -1;
    };
    static constexpr int kInlineCells = 3;
    Cell& CellAt(int column)
    {
        return column < kInlineCells ? m_InlineCells[column] : m_MoreCells[column - kInlineCells];
    }
    const Cell& CellAt(int column) const
    {
        return column < kInlineCells ? m_InlineCells[column] : m_MoreCells[column - kInlineCells];
    }
    int m_nColumns = 0;
    int m_nRow = -1; // valid while the model's rows are
    Cell m_InlineCells[kInlineCells];
    std::vector<Cell> m_MoreCells; // columns from kInlineCells on
    void* m_pData = nullptr;       // borrowed
    CTxTreeItem* m_pParent = nullptr;
    std::vector<std::unique_ptr<CTxTreeItem>> m_Children; // display order
    TxTreeColors m_Colors;
    // The first bytes of the tree-column text lower-cased (ASCII), zero-padded, as two big-endian
    // words: they order most sorted siblings without reading the texts.
    std::uint64_t m_KeyHead[2] = {0, 0};
    // Children were added during a fill from m_nFillStart on; they are placed at its end.
    std::uint32_t m_nFillStart = 0;
    bool m_bFillPending = false;
    bool m_bExpanded = false;
    bool m_bInherit = true;
};

// Told when the rows a widget shows change; called synchronously from the changing call.
class ITxTreeModelListener
{
public:
    virtual ~ITxTreeModelListener() = default;
    // Rows were inserted, removed or reordered: re-read the row count and every row.
    virtual void OnRowsChanged() = 0;
    // One shown item's texts, image or expansion glyph changed.
    virtual void OnRowChanged(int row) = 0;
};

class CTxTreeModel
{
public:
    // Keys the tree list acts on before the default handling.
    enum class EKey
    {
        Right,
        Left,
        Other,
    };

    explicit CTxTreeModel(int columns = 1);
    ~CTxTreeModel();
    CTxTreeModel(const CTxTreeModel&) = delete;
    CTxTreeModel& operator=(const CTxTreeModel&) = delete;

    void SetListener(ITxTreeModelListener* listener) { m_pListener = listener; }
    // Columns must exist before items are made: an item keeps the count it was made with.
    void SetColumnCount(int columns);
    int GetColumnCount() const { return m_nColumns; }
    void SetSorted(bool sorted) { m_bSorted = sorted; }
    // The column that names items: searched and compared when sorting.
    void SetTreeColumn(int column);
    int GetTreeColumn() const { return m_nTreeColumn; }

    // Every call taking an item takes null for the hidden root.
    CTxTreeItem* GetRootItem() { return &m_Root; }
    CTxTreeItem* InsertItem(std::string text, void* data, CTxTreeItem* parent);
    // Many items at once (a list filled from scratch): between BeginFill and EndFill a sorted
    // insertion appends, and EndFill puts each parent's new children where inserting them one by
    // one would have (the same order, without moving siblings at every insertion); the listener
    // hears of the rows once, at EndFill. Items may not be looked up by their place until then.
    void BeginFill();
    void EndFill();
    void DeleteItem(CTxTreeItem* item);
    void DeleteChildren(CTxTreeItem* item);
    void DeleteAllItems();

    void Expand(CTxTreeItem* item);
    void Collapse(CTxTreeItem* item);
    bool IsExpanded(CTxTreeItem* item) { return Resolve(item)->m_bExpanded; }
    void Toggle(CTxTreeItem* item);

    std::string GetItemText(CTxTreeItem* item, int column) { return Resolve(item)->GetText(column); }
    void SetItemText(CTxTreeItem* item, int column, const std::string& text);
    void SetItemImage(CTxTreeItem* item, int column, int image);
    void SetItemData(CTxTreeItem* item, void* data) { Resolve(item)->m_pData = data; }
    void* GetItemData(CTxTreeItem* item) { return Resolve(item)->m_pData; }
    CTxTreeItem* GetParentItem(CTxTreeItem* item) { return Resolve(item)->m_pParent; }
    void SetItemColors(CTxTreeItem* item, const TxTreeColors& colors);

    int GetRowCount();
    // -1 for the root and for items below a collapsed ancestor.
    int GetItemRow(CTxTreeItem* item);
    // Null outside 0 to row count - 1.
    CTxTreeItem* GetItemAtRow(int row);

    // Depth first from the item through its subtree, then each following sibling with its
    // subtree; the first whose tree-column text equals the text exactly (case matters).
    CTxTreeItem* FindItem(CTxTreeItem* start, const std::string& text);
    CTxTreeItem* FindItemInTree(const std::string& text);

    // Selection: one row or none (-1). SelectRow answers the row count.
    int GetSelectedRow();
    int SelectRow(int row);
    CTxTreeItem* GetSelectedItem() const { return m_pSelected; }

    // A click in column 0 on an item with children toggles it; any other click selects the row.
    void OnClick(int row, int column);
    // When the parent did not handle the double click it acts as a column-0 click.
    void OnDoubleClick(int row, bool parentHandled);
    // Right expands and Left collapses the selected item when it has children.
    void OnKey(EKey key);

    // The colours a row is drawn in when it is not highlighted: an expanded item its expanded
    // pair; else the item's own pair when it has colours, else the inherited pair of the nearest
    // ancestor that has, else the item's (default) pair.
    TxRowColors GetDrawColors(const CTxTreeItem* item) const;
    // Text margin in widths of a space: 2 for top-level items, 4 deeper.
    int GetTextMarginSpaces(const CTxTreeItem* item) const;
    // Top-level items and items with children are drawn bold.
    bool IsDrawnBold(const CTxTreeItem* item) const;

private:
    CTxTreeItem* Resolve(CTxTreeItem* item) { return item ? item : &m_Root; }
    bool IsShown(const CTxTreeItem* item) const;
    std::size_t PlacementIndex(const CTxTreeItem& parent, const CTxTreeItem& item) const;
    std::unique_ptr<CTxTreeItem> MakeItem();
    void Recycle(std::unique_ptr<CTxTreeItem> item);
    void UpdateKey(CTxTreeItem& item) const;
    bool KeyBefore(const CTxTreeItem& a, const CTxTreeItem& b) const;
    void UpdateKeys(CTxTreeItem& item) const;
    void PlaceFilledChildren(CTxTreeItem& parent);
    void SortFilledChildren(CTxTreeItem& parent);
    void EnsureRows();
    void AppendRows(CTxTreeItem& item);
    void ForgetRows();
    void RowsChanged();
    void ItemChanged(CTxTreeItem* item);
    bool InSubtree(const CTxTreeItem* item, const CTxTreeItem* top) const;
    static CTxTreeItem* FindInSubtree(CTxTreeItem* item, const std::string& text, int column);

    int m_nColumns;
    int m_nTreeColumn = 0;
    bool m_bSorted = true;
    CTxTreeItem m_Root;
    std::vector<CTxTreeItem*> m_Rows;
    bool m_bRowsValid = false;
    bool m_bFilling = false;
    bool m_bFillChanged = false; // shown rows changed during the fill
    CTxTreeItem* m_pSelected = nullptr;
    ITxTreeModelListener* m_pListener = nullptr; // borrowed
    // Deleted items waiting for InsertItem, their children already moved here (poisoned while
    // they wait in sanitized builds, so a pointer kept past DeleteItem fails loudly).
    std::vector<std::unique_ptr<CTxTreeItem>> m_SpareItems;
    // What placing a fill sorts: each child's key head, its order among equal texts and its
    // place, kept together so the sort seldom reads an item; reused from fill to fill.
    struct FillEntry
    {
        std::uint64_t head[2];
        std::uint32_t rank;
        std::uint32_t index;
    };
    std::vector<FillEntry> m_FillEntries;
};

// Case-insensitive comparison of the tree lists and the sorted string list: bytes compared after
// ASCII lower-casing, as in the "C" locale whatever the user's locale; <0, 0 or >0.
int CompareNoCase(const std::string& a, const std::string& b);

} // namespace editor
