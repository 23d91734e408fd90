// The sidebar's world outline: the objects of the set being edited under ten fixed category rows,
// the members of a group gathered under one row for the group, a check-box column that shows and
// changes the selection. This is the sheet's whole logic over the tree model; the window only
// forwards the tree list's notifications and shows the context menu built here.
//
// Columns: 0 the tree list's first column, 1 the check box (image 1 ticked, 0 empty; category
// rows none), 2 the name (the tree column). Siblings stay in case-insensitive order of their name.
//
// Ownership: the outline owns its row records (kept for reuse between rebuilds); objects and groups are borrowed from the set, which
// the frame keeps alive between a rebuild and the next change it reports. Interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "CTxTreeModel.h"
#include "edit/EditOperations.h"

class CTxBasicDominoSet;
class CTxObject;
class CTxWorldObject;
class CTxWorldObjectGroup;

namespace editor
{

// What the outline asks of the frame and the view.
class IWorldOutlineHost
{
public:
    virtual ~IWorldOutlineHost() = default;
    // The document and set selection changes go through.
    virtual EditContext GetEditContext() = 0;
    // A check box was clicked: the frame repaints the views and refreshes the other sheets
    // (posted as message 0x83EB).
    virtual void PostSelectionClicked() = 0;
    // Frames the object or group with the active pane camera and redraws the main window.
    virtual void FrameObject(CTxObject* object) = 0;
    // Opens the script editor over the one object.
    virtual void EditObjectScript(CTxWorldObject* object) = 0;
};

struct WorldOutlineCategory
{
    const char* text;
    std::uint32_t hint;
    TxTreeColors colors;
};

// The ten categories in creation order.
const std::array<WorldOutlineCategory, 10>& GetWorldOutlineCategories();
// A group row's colours under a row of the given colours: the text its inherited text, the
// background its inherited background darkened by 30, 30 and 10 per channel (low byte kept).
TxTreeColors GroupRowColors(const TxTreeColors& parent);

struct OutlineMenuItem
{
    int command = 0; // 0 for the title row and separators
    std::string text;
    bool enabled = true;
    bool separator = false;
};

class CWorldOutline
{
public:
    static constexpr int kColumnCount = 3;
    static constexpr int kCheckColumn = 1;
    static constexpr int kNameColumn = 2;
    static constexpr int kImageEmpty = 0;
    static constexpr int kImageTicked = 1;
    static constexpr std::uint32_t kMsgSelectionClicked = 0x83EB;
    static constexpr int kCmdJumpToObject = 198;
    static constexpr int kCmdEditScript = 288;

    enum class ERowKind : std::uint32_t
    {
        Object = 0,
        Group = 1,
    };
    struct Node
    {
        CTxObject* object = nullptr; // CTxWorldObject for object rows, CTxWorldObjectGroup for group rows
        CTxTreeItem* item = nullptr;
        CTxTreeItem* parentItem = nullptr;
        ERowKind kind = ERowKind::Object;
    };

    // The tree must have kColumnCount columns; the outline sets its tree column and sorting.
    CWorldOutline(CTxTreeModel& tree, IWorldOutlineHost& host);
    ~CWorldOutline();
    CWorldOutline(const CWorldOutline&) = delete;
    CWorldOutline& operator=(const CWorldOutline&) = delete;

    // The whole outline again from the set (null: empty), keeping which rows were expanded.
    void Rebuild(CTxBasicDominoSet* set);
    // Files one new object by its kind; other kinds and null add nothing.
    void OnObjectAdded(CTxWorldObject* object);
    // Removes the object's row; the group row goes with its last member and a category with no
    // rows left is collapsed.
    void RemoveObjectRow(CTxWorldObject* object);
    // Ticks every object and group row from the selection.
    void UpdateCheckStates();
    // Deletes every row; without keepSaved the remembered expansion is forgotten too.
    void ClearTree(bool keepSaved);

    // The tree list's notifications. Each answers whether it handled the event.
    int OnLeftButtonDown(int column, CTxTreeItem* item);
    int OnDoubleClick(int column, CTxTreeItem* item);
    // The menu for a right click on the item; empty (no menu) unless it is an object row.
    std::vector<OutlineMenuItem> BuildContextMenu(CTxTreeItem* item);
    void OnCommand(int command);

    // The column under x, given the columns' widths from the left; -1 past the last.
    static int ColumnAt(int x, const std::vector<int>& widths);

    CTxTreeModel& GetTree() { return m_Tree; }
    // The rows' records in insertion order.
    const std::vector<Node*>& GetNodes() const { return m_Nodes; }
    Node* FindNode(const CTxTreeItem* item) const;
    CTxTreeItem* GetCategoryRow(const char* text) const;

private:
    CTxTreeItem* InsertCategoryRow(const WorldOutlineCategory& category);
    void FileObject(CTxWorldObject* object, CTxTreeItem* categoryRow);
    CTxTreeItem* FindOrAddGroupRow(CTxWorldObjectGroup* group, CTxTreeItem* parentRow);
    Node* FindNode(const CTxObject* object, ERowKind kind) const;
    bool HasChildNodes(const CTxTreeItem* parentItem) const;
    void RemoveNode(const Node* node);
    void SetTick(CTxTreeItem* item, bool ticked);
    void SaveExpansion();

    CTxTreeModel& m_Tree;
    IWorldOutlineHost& m_Host;
    Node* NewNode();

    std::vector<Node*> m_Nodes; // insertion order, records of m_NodeStore
    // The row records, reused from one rebuild to the next (a rebuild allocates none once the
    // store is large enough); removed rows' records wait in m_FreeNodes.
    std::deque<Node> m_NodeStore;
    std::size_t m_nStoreUsed = 0;
    std::vector<Node*> m_FreeNodes;
    // The group rows by group: filing a level's grouped objects looks each group up once.
    std::unordered_map<const CTxObject*, Node*> m_GroupNodes;
    std::vector<CTxTreeItem*> m_CategoryRows; // creation order
    std::array<CTxTreeItem*, 10> m_CategoryByIndex{};
    std::vector<std::string> m_SavedCategories;
    std::vector<CTxWorldObjectGroup*> m_SavedGroups; // borrowed, compared only
    CTxWorldObject* m_pMenuObject = nullptr;
};

} // namespace editor
