/*
 * Fills a tree with category, group and object rows from a domino set and keeps the rows in step
 * with the selection. Rebuild inserts the category rows and files each object the set returns,
 * creating group rows when a member first needs one. Each group or object row has a Node that ties
 * the tree item to its object and parent row; category rows have none, and several methods tell
 * them apart by that. Clicks and menu commands go from the item through its Node to the object,
 * then to the document or the host.
 */
#include "CWorldOutline.h"

#include <algorithm>

#include "TxBasicDominoSet.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "zelCheck.h"

namespace editor
{
namespace
{
constexpr TxTreeColors CategoryColors(TxColor text, TxColor backExpanded, TxColor backInherited)
{
    // Only three of the six colours differ between categories; the others are fixed at white,
    // black and white.
    return TxTreeColors{text, kTxWhite, kTxBlack, kTxWhite, backExpanded, backInherited};
}

// A category's position here is also its index in m_CategoryByIndex. The hints are ten different
// single bits, and OnObjectAdded compares them for equality.
constexpr std::array<WorldOutlineCategory, 10> kCategories = {{
    {"Shapes", 0x2, CategoryColors(TxRgb(0, 0, 255), TxRgb(0, 0, 255), TxRgb(224, 224, 255))},
    {"Environmental Objects", 0x20, CategoryColors(TxRgb(128, 128, 0), TxRgb(192, 192, 64), TxRgb(240, 240, 164))},
    {"Cameras", 0x100, CategoryColors(TxRgb(192, 64, 0), TxRgb(192, 64, 0), TxRgb(255, 224, 192))},
    {"Hints", 0x800000, CategoryColors(TxRgb(128, 0, 128), TxRgb(128, 0, 128), TxRgb(255, 192, 255))},
    {"Fly-By Points", 0x2000000, CategoryColors(TxRgb(0, 0, 128), TxRgb(64, 64, 255), TxRgb(192, 192, 255))},
    {"Chase Points", 0x4000000, CategoryColors(TxRgb(0, 128, 128), TxRgb(64, 255, 255), TxRgb(192, 255, 255))},
    {"Lasers", 0x4, CategoryColors(TxRgb(128, 32, 0), TxRgb(192, 64, 64), TxRgb(240, 164, 164))},
    {"Gear Sockets", 0x1000000, CategoryColors(TxRgb(0, 64, 0), TxRgb(0, 96, 0), TxRgb(164, 240, 164))},
    {"Particle Emitters", 0x8, CategoryColors(TxRgb(32, 192, 192), TxRgb(64, 224, 224), TxRgb(164, 255, 255))},
    {"Triggers", 0x200, CategoryColors(TxRgb(192, 128, 0), TxRgb(192, 128, 0), TxRgb(255, 255, 192))},
}};

constexpr int kGroupDarkenRed = 30;
constexpr int kGroupDarkenGreen = 30;
constexpr int kGroupDarkenBlue = 10;
constexpr char kGroupMemberIndent[] = "  ";

std::uint32_t Channel(TxColor color, int shift)
{
    return (color >> shift) & 0xFFu;
}

// The channel less the amount, as an integer reduced to its low byte (wraps below zero).
std::uint32_t Darken(std::uint32_t channel, int amount)
{
    // A channel of 20 less 30 is -10, which the mask turns into 246. No inherited background in
    // the category table has a channel below 164, so those colours do not wrap.
    return static_cast<std::uint32_t>(static_cast<int>(channel) - amount) & 0xFFu;
}
} // namespace

const std::array<WorldOutlineCategory, 10>& GetWorldOutlineCategories()
{
    return kCategories;
}

TxTreeColors GroupRowColors(const TxTreeColors& parent)
{
    // Red, green and blue sit at shifts 0, 8 and 16. Under Shapes, the inherited background 224,
    // 224, 255 becomes 194, 194, 245.
    const TxColor back = TxRgb(Darken(Channel(parent.backInherited, 0), kGroupDarkenRed),
                               Darken(Channel(parent.backInherited, 8), kGroupDarkenGreen),
                               Darken(Channel(parent.backInherited, 16), kGroupDarkenBlue));
    return TxTreeColors{parent.textInherited, parent.textInherited, parent.textInherited, back, back, back};
}

CWorldOutline::CWorldOutline(CTxTreeModel& tree, IWorldOutlineHost& host) : m_Tree(tree), m_Host(host)
{
    m_Tree.SetTreeColumn(kNameColumn);
    m_Tree.SetSorted(true);
}

CWorldOutline::~CWorldOutline() = default;

int CWorldOutline::ColumnAt(int x, const std::vector<int>& widths)
{
    int right = 0;
    for (std::size_t column = 0; column < widths.size(); ++column)
    {
        // Right edges add up from the left and belong to the next column. With widths 20, 30 and
        // 100, x 19 is column 0, x 20 is column 1 and x 150 gives -1. A negative x falls in column
        // 0 when the first width is not negative.
        right += widths[column];
        if (x < right)
            return static_cast<int>(column);
    }
    return -1;
}

CWorldOutline::Node* CWorldOutline::FindNode(const CTxTreeItem* item) const
{
    if (item == nullptr)
        return nullptr;
    for (const auto& node : m_Nodes)
        if (node->item == item)
            return node;
    return nullptr;
}

CWorldOutline::Node* CWorldOutline::FindNode(const CTxObject* object, ERowKind kind) const
{
    // Group rows are looked up in the map because filing asks for them once per grouped object;
    // the other rows are found by walking the records.
    if (kind == ERowKind::Group)
    {
        const auto at = m_GroupNodes.find(object);
        return at != m_GroupNodes.end() ? at->second : nullptr;
    }
    for (const auto& node : m_Nodes)
        if (node->kind == kind && node->object == object)
            return node;
    return nullptr;
}

CTxTreeItem* CWorldOutline::GetCategoryRow(const char* text) const
{
    // Names are compared by content, so the caller need not pass the table's own pointer. Before
    // the first Rebuild the rows are null and nothing is found.
    for (std::size_t i = 0; i < kCategories.size(); ++i)
        if (m_CategoryByIndex[i] != nullptr && std::string(kCategories[i].text) == text)
            return m_CategoryByIndex[i];
    return nullptr;
}

void CWorldOutline::SetTick(CTxTreeItem* item, bool ticked)
{
    m_Tree.SetItemImage(item, kCheckColumn, ticked ? kImageTicked : kImageEmpty);
}

void CWorldOutline::SaveExpansion()
{
    // Categories are remembered by text because a rebuild deletes their items. Groups are
    // remembered by pointer, which is matched against the groups of the next fill.
    m_SavedCategories.clear();
    for (CTxTreeItem* row : m_CategoryRows)
        if (m_Tree.IsExpanded(row))
            m_SavedCategories.push_back(m_Tree.GetItemText(row, kNameColumn));
    m_SavedGroups.clear();
    for (const auto& node : m_Nodes)
        if (node->kind == ERowKind::Group && m_Tree.IsExpanded(node->item))
            m_SavedGroups.push_back(static_cast<CTxWorldObjectGroup*>(node->object));
}

void CWorldOutline::Rebuild(CTxBasicDominoSet* set)
{
    // This has to come before ClearTree, which deletes the rows whose expansion is read here.
    // Passing true then leaves the saved lists for InsertCategoryRow and FindOrAddGroupRow to use.
    SaveExpansion();
    ClearTree(true);
    // Returning before BeginFill keeps the fill calls paired.
    if (set == nullptr)
        return;
    // The rows are placed in their sorted order once, when all are in.
    m_Tree.BeginFill();
    for (std::size_t i = 0; i < kCategories.size(); ++i)
    {
        CTxTreeItem* row = InsertCategoryRow(kCategories[i]);
        m_CategoryByIndex[i] = row;
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = set->GetFirstObject(kCategories[i].hint, iterator); object != nullptr;
             object = set->GetNextObject(iterator))
            FileObject(object, row);
    }
    m_Tree.EndFill();
}

CTxTreeItem* CWorldOutline::InsertCategoryRow(const WorldOutlineCategory& category)
{
    CTxTreeItem* row = m_Tree.InsertItem(category.text, nullptr, nullptr);
    m_Tree.SetItemColors(row, category.colors);
    if (std::find(m_SavedCategories.begin(), m_SavedCategories.end(), category.text) != m_SavedCategories.end())
        m_Tree.Expand(row);
    m_CategoryRows.push_back(row);
    return row;
}

void CWorldOutline::FileObject(CTxWorldObject* object, CTxTreeItem* categoryRow)
{
    if (object == nullptr || categoryRow == nullptr)
        return;
    CTxTreeItem* parent = categoryRow;
    bool grouped = false;
    // An object's own group wins over its template group; only an object with neither goes
    // directly under the category.
    if (CTxWorldObjectGroup* group = object->GetGroup())
    {
        parent = FindOrAddGroupRow(group, categoryRow);
        grouped = true;
    }
    else if (CTxWorldObjectGroup* templateGroup = object->GetTemplateGroup())
    {
        parent = FindOrAddGroupRow(templateGroup, categoryRow);
        grouped = true;
    }
    std::string text = grouped ? std::string(kGroupMemberIndent) : std::string();
    text += object->GetName();
    Node* node = NewNode();
    node->object = object;
    // The parent item is kept in the record because HasChildNodes and the removal of emptied
    // groups work from it.
    node->parentItem = parent;
    node->kind = ERowKind::Object;
    // The tree receives the record's pointer while the item is being created, so node->item can
    // only be filled in afterwards.
    node->item = m_Tree.InsertItem(std::move(text), node, parent);
    SetTick(node->item, object->IsSelected() != 0);
    m_Nodes.push_back(node);
}

CTxTreeItem* CWorldOutline::FindOrAddGroupRow(CTxWorldObjectGroup* group, CTxTreeItem* parentRow)
{
    // The lookup ignores parentRow, so a group has one row in the whole outline, under the
    // category that first needed it. A group with a shape and a camera is placed under Shapes by a
    // rebuild, and the camera's row goes there too.
    if (Node* existing = FindNode(group, ERowKind::Group))
        return existing->item;
    Node* node = NewNode();
    node->object = group;
    node->parentItem = parentRow;
    node->kind = ERowKind::Group;
    node->item = m_Tree.InsertItem(group->GetName(), node, parentRow);
    // The colours derive from the category row above, so a group row is a darker shade of its
    // category.
    m_Tree.SetItemColors(node->item, GroupRowColors(parentRow->GetColors()));
    SetTick(node->item, group->IsSelected() != 0);
    if (std::find(m_SavedGroups.begin(), m_SavedGroups.end(), group) != m_SavedGroups.end())
        m_Tree.Expand(node->item);
    CTxTreeItem* item = node->item;
    m_GroupNodes.emplace(group, node);
    m_Nodes.push_back(node);
    return item;
}

CWorldOutline::Node* CWorldOutline::NewNode()
{
    // Records come first from removed rows, then from store entries not yet used since the last
    // ClearTree, and only then from growing the store. After a fill of 500 rows, the next fill of
    // up to 500 allocates no records.
    Node* node = nullptr;
    if (!m_FreeNodes.empty())
    {
        node = m_FreeNodes.back();
        m_FreeNodes.pop_back();
    }
    else if (m_nStoreUsed < m_NodeStore.size())
        node = &m_NodeStore[m_nStoreUsed++];
    else
    {
        // Growing a deque at its end leaves the addresses of existing elements valid, which the
        // pointers in m_Nodes, m_GroupNodes and the tree depend on.
        node = &m_NodeStore.emplace_back();
        ++m_nStoreUsed;
    }
    *node = Node{};
    return node;
}

void CWorldOutline::OnObjectAdded(CTxWorldObject* object)
{
    if (object == nullptr)
        return;
    const std::uint32_t hint = object->GetHint();
    for (std::size_t i = 0; i < kCategories.size(); ++i)
        if (kCategories[i].hint == hint)
        {
            // The category row is null until a set has been filled in; FileObject then adds
            // nothing.
            FileObject(object, m_CategoryByIndex[i]);
            return;
        }
}

bool CWorldOutline::HasChildNodes(const CTxTreeItem* parentItem) const
{
    // Group rows count as children of their category as well as object rows, since both kinds
    // record a parent item.
    return std::any_of(m_Nodes.begin(), m_Nodes.end(),
                       [parentItem](const auto& node) { return node->parentItem == parentItem; });
}

void CWorldOutline::RemoveNode(const Node* node)
{
    // The map entry goes first, while the record still names its group; left behind, it would lead
    // FindOrAddGroupRow to a deleted row.
    if (node->kind == ERowKind::Group)
        m_GroupNodes.erase(node->object);
    m_Tree.DeleteItem(node->item);
    const auto at = std::find(m_Nodes.begin(), m_Nodes.end(), node);
    ZEL_CHECK_RET(at != m_Nodes.end(), , "CWorldOutline::RemoveNode: the row is not one of the outline's");
    m_FreeNodes.push_back(*at);
    m_Nodes.erase(at);
}

void CWorldOutline::RemoveObjectRow(CTxWorldObject* object)
{
    Node* node = FindNode(object, ERowKind::Object);
    if (node == nullptr)
        return;
    // A menu command arriving after the removal then finds no object and does nothing.
    if (m_pMenuObject == object)
        m_pMenuObject = nullptr;
    // The parent is read before RemoveNode, which hands the record back for reuse.
    CTxTreeItem* parent = node->parentItem;
    RemoveNode(node);
    if (HasChildNodes(parent))
        return;
    CTxTreeItem* emptied = parent;
    // A category parent has no record, so the lookup gives null and the category itself is the
    // emptied row. For a group, its row is removed too and the test moves up to the category,
    // which is collapsed only if nothing else is under it.
    if (Node* groupNode = FindNode(parent); groupNode != nullptr && groupNode->kind == ERowKind::Group)
    {
        emptied = groupNode->parentItem;
        RemoveNode(groupNode);
        if (HasChildNodes(emptied))
            return;
    }
    m_Tree.Collapse(emptied);
}

void CWorldOutline::UpdateCheckStates()
{
    for (const auto& node : m_Nodes)
    {
        // The record holds a plain CTxObject pointer, so the kind must be tested before casting it
        // back.
        const bool selected = node->kind == ERowKind::Object
                                  ? static_cast<CTxWorldObject*>(node->object)->IsSelected() != 0
                                  : static_cast<CTxWorldObjectGroup*>(node->object)->IsSelected() != 0;
        SetTick(node->item, selected);
    }
}

void CWorldOutline::ClearTree(bool keepSaved)
{
    m_Tree.DeleteAllItems();
    m_Nodes.clear();
    m_GroupNodes.clear();
    // The records are kept for the next fill.
    m_FreeNodes.clear();
    // The free list has to be empty when counting restarts at 0; otherwise one record could be
    // handed to two rows.
    m_nStoreUsed = 0;
    m_CategoryRows.clear();
    m_CategoryByIndex.fill(nullptr);
    m_pMenuObject = nullptr;
    if (!keepSaved)
    {
        m_SavedCategories.clear();
        m_SavedGroups.clear();
    }
}

int CWorldOutline::OnLeftButtonDown(int column, CTxTreeItem* item)
{
    if (column != kCheckColumn)
        return 0;
    if (Node* node = FindNode(item))
    {
        const EditContext context = m_Host.GetEditContext();
        if (node->kind == ERowKind::Object)
        {
            auto* object = static_cast<CTxWorldObject*>(node->object);
            SelectObject(context, object, object->IsSelected() == 0);
            // The tick is read back from the object instead of assumed from the click, so it shows
            // the state the selection call really left.
            SetTick(node->item, object->IsSelected() != 0);
            // Changing one member can change whether its group counts as selected, so the group's
            // row is ticked again as well.
            if (Node* groupNode = FindNode(node->parentItem);
                groupNode != nullptr && groupNode->kind == ERowKind::Group)
                SetTick(groupNode->item, static_cast<CTxWorldObjectGroup*>(groupNode->object)->IsSelected() != 0);
        }
        else
        {
            auto* group = static_cast<CTxWorldObjectGroup*>(node->object);
            SelectGroup(context, group, group->IsSelected() == 0);
            SetTick(node->item, group->IsSelected() != 0);
            for (const auto& member : m_Nodes)
                if (member->kind == ERowKind::Object &&
                    static_cast<CTxWorldObject*>(member->object)->GetGroup() == group)
                    SetTick(member->item, static_cast<CTxWorldObject*>(member->object)->IsSelected() != 0);
        }
    }
    // Sent for every click in the check column, even on a category row, where no selection
    // changed.
    m_Host.PostSelectionClicked();
    return 0;
}

int CWorldOutline::OnDoubleClick(int column, CTxTreeItem* item)
{
    if (column != kNameColumn)
        return 0;
    Node* node = FindNode(item);
    if (node == nullptr || node->object == nullptr)
        return 0;
    m_Host.FrameObject(node->object);
    return 1;
}

std::vector<OutlineMenuItem> CWorldOutline::BuildContextMenu(CTxTreeItem* item)
{
    Node* node = FindNode(item);
    if (node == nullptr || node->kind != ERowKind::Object)
        return {};
    // Kept for OnCommand, which receives only the command number.
    m_pMenuObject = static_cast<CTxWorldObject*>(node->object);
    std::vector<OutlineMenuItem> menu;
    menu.push_back({0, m_pMenuObject->GetName(), false, false});
    menu.push_back({0, "", false, true});
    const CTxBasicDominoSet* set = m_Host.GetEditContext().set;
    // The script entry and its separator are left out while a simulation runs; without a set they
    // are offered.
    if (set == nullptr || set->IsSimulationRunning() == 0)
    {
        menu.push_back({kCmdEditScript, "Edit Script", true, false});
        menu.push_back({0, "", false, true});
    }
    menu.push_back({kCmdJumpToObject, "Jump to Object", true, false});
    return menu;
}

void CWorldOutline::OnCommand(int command)
{
    if (m_pMenuObject == nullptr)
        return;
    if (command == kCmdJumpToObject)
        m_Host.FrameObject(m_pMenuObject);
    else if (command == kCmdEditScript)
        m_Host.EditObjectScript(m_pMenuObject);
}

} // namespace editor
