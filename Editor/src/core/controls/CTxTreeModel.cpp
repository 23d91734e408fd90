#include "CTxTreeModel.h"

#include <algorithm>

#include "zelCheck.h"

namespace editor
{
namespace
{
const std::string kNoText;

constexpr int kTopLevelMarginSpaces = 2;
constexpr int kNestedMarginSpaces = 4;

unsigned char LowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}
} // namespace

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

CTxTreeItem::CTxTreeItem(int columns)
    : m_nColumns(std::max(columns, 0)), m_MoreCells(static_cast<std::size_t>(std::max(m_nColumns - kInlineCells, 0)))
{
}

const std::string& CTxTreeItem::GetText(int column) const
{
    return (column >= 0 && column < GetColumnCount()) ? CellAt(column).text : kNoText;
}

int CTxTreeItem::GetImage(int column) const
{
    return (column >= 0 && column < GetColumnCount()) ? CellAt(column).image : -1;
}

CTxTreeModel::CTxTreeModel(int columns) : m_nColumns(std::max(columns, 1)), m_Root(0)
{
    m_Root.m_bExpanded = true; // the top-level items always have rows
}

CTxTreeModel::~CTxTreeModel() = default;

void CTxTreeModel::SetColumnCount(int columns)
{
    m_nColumns = std::max(columns, 1);
}

void CTxTreeModel::SetTreeColumn(int column)
{
    ZEL_CHECK(column >= 0 && column < m_nColumns, "The tree column must be one of the list's columns");
    m_nTreeColumn = column;
}

bool CTxTreeModel::IsShown(const CTxTreeItem* item) const
{
    for (const CTxTreeItem* p = item->m_pParent; p != nullptr; p = p->m_pParent)
        if (!p->m_bExpanded)
            return false;
    return item != &m_Root;
}

std::size_t CTxTreeModel::PlacementIndex(const CTxTreeItem& parent, const std::string& text) const
{
    const auto& siblings = parent.m_Children;
    if (!m_bSorted)
        return siblings.size();
    const int column = m_nTreeColumn;
    const auto at = std::partition_point(siblings.begin(), siblings.end(), [&](const auto& sibling) {
        return CompareNoCase(sibling->GetText(column), text) < 0;
    });
    return static_cast<std::size_t>(at - siblings.begin());
}

CTxTreeItem* CTxTreeModel::InsertItem(std::string text, void* data, CTxTreeItem* parent)
{
    CTxTreeItem* owner = Resolve(parent);
    if (m_bFilling && m_bSorted && !owner->m_bFillPending)
    {
        // The children there before the fill keep their places; what follows is placed at EndFill.
        owner->m_bFillPending = true;
        owner->m_nFillStart = owner->m_Children.size();
    }
    const std::size_t at = owner->m_bFillPending ? owner->m_Children.size() : PlacementIndex(*owner, text);
    auto item = std::make_unique<CTxTreeItem>(m_nColumns);
    if (m_nTreeColumn < item->GetColumnCount())
        item->CellAt(m_nTreeColumn).text = std::move(text);
    item->m_pParent = owner;
    item->m_pData = data;
    CTxTreeItem* made = item.get();
    owner->m_Children.insert(owner->m_Children.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    if (IsShown(made))
    {
        RowsChanged();
        if (owner->m_Children.size() == 1)
            ItemChanged(owner); // its expansion glyph appears
    }
    return made;
}

bool CTxTreeModel::InSubtree(const CTxTreeItem* item, const CTxTreeItem* top) const
{
    for (const CTxTreeItem* p = item; p != nullptr; p = p->m_pParent)
        if (p == top)
            return true;
    return false;
}

void CTxTreeModel::DeleteItem(CTxTreeItem* item)
{
    ZEL_CHECK(item != nullptr && item != &m_Root, "DeleteItem takes an item; DeleteAllItems empties the tree");
    const bool shown = IsShown(item);
    if (m_pSelected != nullptr && InSubtree(m_pSelected, item))
        m_pSelected = nullptr;
    if (shown)
        ForgetRows();
    CTxTreeItem* parent = item->m_pParent;
    auto& siblings = parent->m_Children;
    const auto at = std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == item; });
    ZEL_CHECK(at != siblings.end(), "The item is not one of this tree's");
    siblings.erase(at);
    if (shown)
        RowsChanged();
}

void CTxTreeModel::DeleteChildren(CTxTreeItem* item)
{
    CTxTreeItem* owner = Resolve(item);
    while (!owner->m_Children.empty())
        DeleteItem(owner->m_Children.back().get());
}

void CTxTreeModel::DeleteAllItems()
{
    ForgetRows();
    m_pSelected = nullptr;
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
    target->m_bInherit = false;
    ItemChanged(target);
}

void CTxTreeModel::ForgetRows()
{
    if (!m_bRowsValid)
        return;
    for (CTxTreeItem* item : m_Rows)
        item->m_nRow = -1;
    m_Rows.clear();
    m_bRowsValid = false;
}

void CTxTreeModel::AppendRows(CTxTreeItem& item)
{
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
    m_bFilling = true;
}

void CTxTreeModel::EndFill()
{
    if (!m_bFilling)
        return;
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
    for (const auto& child : parent.m_Children)
        PlaceFilledChildren(*child);
}

void CTxTreeModel::SortFilledChildren(CTxTreeItem& parent)
{
    parent.m_bFillPending = false;
    // One-by-one insertion puts an item before every sibling equal to it ignoring case, so
    // the order is the sort of the lower-cased texts with the newer of equal items first:
    // the items filled in (newest first) ahead of the ones there before, sorted stably.
    // Lower-cased texts compared bytewise order as CompareNoCase does.
    auto& children = parent.m_Children;
    std::vector<std::unique_ptr<CTxTreeItem>> taken;
    taken.reserve(children.size());
    for (std::size_t i = children.size(); i-- > parent.m_nFillStart;)
        taken.push_back(std::move(children[i]));
    for (std::size_t i = 0; i < parent.m_nFillStart; ++i)
        taken.push_back(std::move(children[i]));
    std::vector<std::string> keys(taken.size());
    std::vector<std::uint32_t> order(taken.size());
    for (std::size_t i = 0; i < taken.size(); ++i)
    {
        keys[i] = taken[i]->GetText(m_nTreeColumn);
        for (char& c : keys[i])
            c = static_cast<char>(LowerAscii(static_cast<unsigned char>(c)));
        order[i] = static_cast<std::uint32_t>(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    for (std::size_t i = 0; i < order.size(); ++i)
        children[i] = std::move(taken[order[i]]);
}

void CTxTreeModel::RowsChanged()
{
    ForgetRows();
    if (m_bFilling)
    {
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
        m_bFillChanged = m_bFillChanged || IsShown(item);
        return;
    }
    if (m_pListener == nullptr || !IsShown(item))
        return;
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
    return FindItem(m_Root.m_Children.front().get(), text);
}

int CTxTreeModel::GetSelectedRow()
{
    return GetItemRow(m_pSelected);
}

int CTxTreeModel::SelectRow(int row)
{
    m_pSelected = GetItemAtRow(row);
    return GetRowCount();
}

void CTxTreeModel::OnClick(int row, int column)
{
    CTxTreeItem* item = GetItemAtRow(row);
    if (column == 0 && item != nullptr && item->HasChildren())
        Toggle(item);
    else
        SelectRow(row);
}

void CTxTreeModel::OnDoubleClick(int row, bool parentHandled)
{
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
    if (item->m_bExpanded)
        return {item->m_Colors.textExpanded, item->m_Colors.backExpanded};
    if (!item->m_bInherit)
        return {item->m_Colors.text, item->m_Colors.back};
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
