// The sidebar's property grid: the named properties the selected objects share, and those their
// groups share, each under its category. A value that differs between members, or a property some
// member lacks, shows "...". Edits apply to every member of the section through the document, one
// "Property Change" entry each. This is the sheet's whole logic over the tree model; the window
// places the in-place editors and menus it is told to.
//
// Columns: 0 the tree list's first column, 1 "Property" (the tree column), 2 "Value".
//
// An edit runs from the click that opens an in-place editor to the first end of that editor;
// during it the grid is neither cleared nor rebuilt, so the rows and records the editor points at
// stay valid (the document reports the applied change synchronously and the frame asks for a
// rebuild, which is skipped). Objects, groups and shown properties are borrowed from the set.
// Interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CTxTreeModel.h"
#include "TxProperty.h"
#include "EditorSelection.h"
#include "edit/EditOperations.h"

class CTxProperty;
class CTxWorldObject;
class CTxWorldObjectGroup;

namespace editor
{

class IPropertyGridHost
{
public:
    virtual ~IPropertyGridHost() = default;
    virtual EditContext GetEditContext() = 0;
    virtual SelectionContext GetSelectionContext() = 0;
    // In-editor play runs: clicks, buttons and menu commands do nothing.
    virtual bool IsPlaying() = 0;
    virtual void RefreshViews() = 0;
    // The new-property dialog for objects (kind 1) or groups (kind 2) whose hint words OR to
    // hints; the property made, or nothing when cancelled.
    virtual std::optional<CTxProperty> RunNewPropertyDialog(std::uint32_t hints, int kind) = 0;
};

class CPropertyGridModel
{
public:
    static constexpr int kColumnCount = 3;
    static constexpr int kNameColumn = 1;
    static constexpr int kValueColumn = 2;
    static constexpr int kCmdAddButton = 268;
    static constexpr int kCmdDeleteButton = 269;
    static constexpr int kCmdAddProperty = 219;
    static constexpr int kCmdDeleteProperty = 220;
    static constexpr int kCmdAddToGroups = 278;
    static constexpr int kCmdAddToObjects = 279;
    static constexpr std::uint32_t kMsgOpenContextMenu = 0x87D8;
    static constexpr const char* kDiffering = "...";

    enum class ERowKind : std::uint32_t
    {
        Objects = 1,
        Groups = 2,
        Property = 3,
    };
    struct RowData
    {
        ERowKind kind = ERowKind::Objects;
        void* pointer = nullptr; // a member of the section, or the CTxProperty shown
    };

    // What a left click asks the window to do.
    enum class EClick
    {
        Unhandled,  // the tree list handles the click itself
        EditText,   // open an edit box over the value cell with the cell's text
        EditChoice, // open a drop-down list of the value's permitted values
        Flipped,    // a yes/no value was flipped and applied
    };

    struct MenuItem
    {
        int command = 0;
        std::string text;
        bool separator = false;
    };

    CPropertyGridModel(CTxTreeModel& tree, IPropertyGridHost& host);
    ~CPropertyGridModel();
    CPropertyGridModel(const CPropertyGridModel&) = delete;
    CPropertyGridModel& operator=(const CPropertyGridModel&) = delete;

    // Clears, then shows the groups section and the objects section of the current selection.
    void UpdateFromDocument();
    // The objects section over an explicit list (other dialogs embed a grid this way).
    void ShowObjectProperties(const std::vector<CTxWorldObject*>& objects);
    void ShowGroupProperties();
    void ClearContents();

    bool IsEditing() const { return m_bEditing; }
    // A left click on the row at x from the row's left edge, given the widths of columns 0 and 1.
    EClick OnLeftButtonDown(CTxTreeItem* row, int x, int column0Width, int column1Width);
    // The in-place editor ended with the text (also after a cancel: then the window passes the
    // unchanged cell text, see CancelEdit). Ignored unless an edit is under way.
    void CommitEdit(CTxTreeItem* row, const std::string& text);
    // The in-place editor was cancelled: the edit ends and nothing changes.
    void CancelEdit();

    // Right click: remembers the row; the window then posts kMsgOpenContextMenu and asks for the menu.
    void OnRightButtonDown(CTxTreeItem* row) { m_pMenuItem = row; }
    std::vector<MenuItem> BuildContextMenu();
    // The add button's menu when the grid has a groups section; empty when it has none (the
    // button then goes straight to OnCommand(kCmdAddToObjects)-like handling in OnAddButton).
    std::vector<MenuItem> BuildAddMenu();
    // The add button: a message, a menu (BuildAddMenu) or the dialog; answers true when the
    // window must show the add menu.
    bool OnAddButton();
    void OnCommand(int command);

    const std::vector<CTxWorldObject*>& GetObjects() const { return m_Objects; }
    const std::vector<CTxWorldObjectGroup*>& GetGroups() const { return m_Groups; }
    RowData* GetRowData(CTxTreeItem* row) const;
    // The root text of the objects section for the objects.
    static std::string ObjectsRootText(const std::vector<CTxWorldObject*>& objects);
    static std::string GroupsRootText(const std::vector<CTxWorldObjectGroup*>& groups);

private:
    template <class Member>
    void AppendSection(const std::vector<Member*>& members, ERowKind kind);
    RowData* NewRecord(ERowKind kind, void* pointer);
    CTxTreeItem* SectionCategoryRow(CTxTreeItem* row);
    void ApplyToSection(ERowKind section, const CTxProperty& property);
    void OpenNewPropertyDialog(CTxTreeItem* row);
    void DeleteProperty(CTxTreeItem* row);
    CTxTreeItem* FirstRowOfKind(ERowKind kind);
    void Message(const char* text, bool stopIcon);

    CTxTreeModel& m_Tree;
    IPropertyGridHost& m_Host;
    std::vector<std::unique_ptr<RowData>> m_Records;
    std::vector<CTxWorldObjectGroup*> m_Groups;
    std::vector<CTxWorldObject*> m_Objects;
    CTxTreeItem* m_pMenuItem = nullptr;
    bool m_bEditing = false;
};

} // namespace editor
