/*
 * Builds a tree of section, category and property rows from the selection and carries edits made
 * on those rows back to the section's members. Each row's item data points at a RowData record
 * owned here; section and category rows carry the section's kind, and a property row finds its
 * section through its parent. UpdateFromDocument clears and refills the rows, while a click,
 * CommitEdit or CancelEdit bracket an edit with m_bEditing, which holds off that refill. Adding
 * and deleting run outside an edit and end with a full rebuild.
 */
#include "CPropertyGridModel.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "CEditorDoc.h"
#include "CTxPropertyEdit.h"
#include "EditorHistory.h"
#include "EditorShared.h"
#include "IEditorUi.h"
#include "TxObject.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"

namespace editor
{
namespace
{
// The kinds whose "Checkpoint Key" ties them to the level's camera tracks: checkpoints, their
// centres, objectives, hints, fly-by and chase points.
constexpr std::uint32_t kCheckpointKeyKinds = 0x6890100;
constexpr const char* kCheckpointKey = "Checkpoint Key";
constexpr std::size_t kValueTextSize = 4096;
constexpr TxTreeColors kCategoryColors{kTxBlack, kTxBlack, kTxBlack, kTxWhite, kTxWhite, kTxWhite};

constexpr const char* kSelectFirst = "You must select an object before you can add a property.";
constexpr const char* kSelectProperty = "Please select a property to delete.";
constexpr const char* kSystemProperty = "This is a system property, and cannot be deleted.";

// A value that AsString cannot turn into text, answered by null, shows as an empty cell.
std::string ValueText(const CTxVariant& value)
{
    char buffer[kValueTextSize] = {};
    return value.AsString(buffer, static_cast<int>(sizeof(buffer))) != nullptr ? buffer : "";
}

// The two overloads let the AppendSection template pick the right title from its member type.
std::string RootText(const std::vector<CTxWorldObject*>& objects)
{
    return CPropertyGridModel::ObjectsRootText(objects);
}

std::string RootText(const std::vector<CTxWorldObjectGroup*>& groups)
{
    return CPropertyGridModel::GroupsRootText(groups);
}

std::string PropertyCategory(const CTxProperty& property)
{
    return property.GetCategory().GetString();
}
} // namespace

CPropertyGridModel::CPropertyGridModel(CTxTreeModel& tree, IPropertyGridHost& host) : m_Tree(tree), m_Host(host)
{
    m_Tree.SetTreeColumn(kNameColumn);
}

CPropertyGridModel::~CPropertyGridModel() = default;

// Only a single object shows its own name, or its ID for a domino. Any other count is put in
// brackets, so three objects give "(3 objects)".
std::string CPropertyGridModel::ObjectsRootText(const std::vector<CTxWorldObject*>& objects)
{
    if (objects.size() != 1)
        return "(" + std::to_string(objects.size()) + " objects)";
    if (objects[0]->IsDomino())
        return "Domino #" + std::to_string(objects[0]->GetID());
    return objects[0]->GetName();
}

std::string CPropertyGridModel::GroupsRootText(const std::vector<CTxWorldObjectGroup*>& groups)
{
    if (groups.size() == 1)
        return groups[0]->GetName();
    return "(" + std::to_string(groups.size()) + " groups)";
}

// The rows keep raw pointers to these records. Each record is allocated separately so that its
// address holds when m_Records grows.
CPropertyGridModel::RowData* CPropertyGridModel::NewRecord(ERowKind kind, void* pointer)
{
    m_Records.push_back(std::make_unique<RowData>(RowData{kind, pointer}));
    return m_Records.back().get();
}

CPropertyGridModel::RowData* CPropertyGridModel::GetRowData(CTxTreeItem* row) const
{
    return row != nullptr ? static_cast<RowData*>(m_Tree.GetItemData(row)) : nullptr;
}

void CPropertyGridModel::UpdateFromDocument()
{
    // ClearContents also does nothing during an edit, so without this return new sections would be
    // added below the old rows.
    if (m_bEditing)
        return;
    ClearContents();
    const SelectionContext selection = m_Host.GetSelectionContext();
    CTxWorldObjectIterator iterator;
    CTxWorldObject* first = GetFirstSelectedObject(selection, iterator, kEditorSelectableKinds);
    if (first == nullptr)
        return;
    // Groups go in before objects, which puts their section first; the add-to-groups command
    // relies on that by taking row 0. The group walk uses its own iterator, so the object walk
    // below continues from first undisturbed.
    ShowGroupProperties();
    std::vector<CTxWorldObject*> objects;
    for (CTxWorldObject* object = first; object != nullptr; object = GetNextSelectedObject(selection, iterator))
        objects.push_back(object);
    ShowObjectProperties(objects);
}

// Replaces m_Objects but removes no rows, so a caller that shows a second list must call
// ClearContents first. An empty list adds no section.
void CPropertyGridModel::ShowObjectProperties(const std::vector<CTxWorldObject*>& objects)
{
    if (m_bEditing)
        return;
    m_Objects = objects;
    AppendSection(m_Objects, ERowKind::Objects);
}

void CPropertyGridModel::ShowGroupProperties()
{
    m_Groups.clear();
    const SelectionContext selection = m_Host.GetSelectionContext();
    const EditContext context = m_Host.GetEditContext();
    // With grouping ignored m_Groups stays empty, so the add button goes straight to the dialog
    // without a menu.
    if (context.state != nullptr && context.state->IsIgnoreGrouping())
        return;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstSelectedObject(selection, iterator, kEditorSelectableKinds);
         object != nullptr; object = GetNextSelectedObject(selection, iterator))
    {
        CTxWorldObjectGroup* group =
            selection.editorMode == kModeContentPack ? object->GetTemplateGroup() : object->GetGroup();
        // Several selected objects may share a group; it is listed once, in the order first met,
        // so an edit is handed each group only once.
        if (group != nullptr && std::find(m_Groups.begin(), m_Groups.end(), group) == m_Groups.end())
            m_Groups.push_back(group);
    }
    if (!m_Groups.empty())
        AppendSection(m_Groups, ERowKind::Groups);
}

// Works in two steps: one walk over the members' properties collects names, holders and
// differences, then the rows are made from the result. With three members where "Speed" is 5, 5
// and not stored, holders is 2, so the members are asked by name; if the third answers null, the
// cell shows "...".
template <class Member>
void CPropertyGridModel::AppendSection(const std::vector<Member*>& members, ERowKind kind)
{
    if (members.empty())
        return;
    // Names in byte order, case-sensitive; the property kept is the first member's shown one. A
    // name differs when a shown value differs from it, or when a member lacks the name. Each
    // member's properties are walked once; a name every member has stored needs no lookup, so
    // only the rarer names are asked of the members (whose lookups may answer computed values).
    struct Seen
    {
        CTxProperty* property = nullptr; // the first member's shown one; null while only hidden ones
        std::size_t holders = 0;         // members that store the name
        bool differing = false;
    };
    // The transparent std::less<> lets find take a string_view, so a std::string is built only for
    // a name not seen before.
    std::map<std::string, Seen, std::less<>> seen;
    for (Member* member : members)
    {
        CTxObjectPropIterator properties(member);
        for (CTxProperty* property = properties.GetFirstProperty(); property != nullptr;
             property = properties.GetNextProperty())
        {
            const char* name = property->GetName();
            auto at = seen.find(std::string_view(name));
            if (at == seen.end())
                at = seen.emplace(name, Seen{}).first;
            Seen& entry = at->second;
            // Counted before the flags test, so a member whose property is hidden still counts as
            // having the name.
            ++entry.holders;
            if (property->GetValue().GetFlags() != 0)
                continue;
            // Later values are compared with the first shown one, and differing is never reset: 1,
            // 2, 1 is marked at the second member and stays so.
            if (entry.property == nullptr)
                entry.property = property;
            else if (entry.property->GetValue() != property->GetValue())
                entry.differing = true;
        }
    }
    std::map<std::string, CTxProperty*> all;
    std::set<std::string> differing;
    for (auto& [name, entry] : seen)
    {
        if (entry.property == nullptr)
            continue;
        // The lookups are skipped when the name already differs or each member stores it, as they
        // could not change the result.
        if (!entry.differing && entry.holders < members.size())
            for (Member* member : members)
                if (member->GetProperty(name.c_str()) == nullptr)
                {
                    entry.differing = true;
                    break;
                }
        // seen is walked in key order, so each name belongs at the end and the hint saves a
        // search.
        all.emplace_hint(all.end(), name, entry.property);
        if (entry.differing)
            differing.insert(differing.end(), name);
    }

    // Sorting is off just for the section's root row, so its title does not decide its place;
    // categories and properties are inserted with sorting on.
    m_Tree.SetSorted(false);
    CTxTreeItem* root = m_Tree.InsertItem(RootText(members), NewRecord(kind, members[0]), nullptr);
    m_Tree.SetSorted(true);
    // Category rows are made in a pass of their own, once for each distinct category, so the next
    // loop can look up a parent for each property.
    for (const auto& [name, property] : all)
    {
        const std::string category = PropertyCategory(*property);
        if (m_Tree.FindItem(root, category) != nullptr)
            continue;
        CTxTreeItem* row = m_Tree.InsertItem(category, NewRecord(kind, members[0]), root);
        m_Tree.SetItemColors(row, kCategoryColors);
        m_Tree.Expand(row);
    }
    for (const auto& [name, property] : all)
    {
        CTxTreeItem* parent = m_Tree.FindItem(root, PropertyCategory(*property));
        // The record points at the first showing member's own property, not a copy. It stays
        // usable only while that member keeps the property, which is why deleting ends in a
        // rebuild.
        CTxTreeItem* row =
            m_Tree.InsertItem(property->GetDisplayName(), NewRecord(ERowKind::Property, property), parent);
        m_Tree.SetItemText(row, kValueColumn,
                           differing.count(name) != 0 ? kDiffering : ValueText(property->GetValue()));
    }
    m_Tree.Expand(root);
}

void CPropertyGridModel::ClearContents()
{
    if (m_bEditing)
        return;
    // Rows go before the records their item data points at. m_pMenuItem is reset below because it
    // would otherwise point at a deleted row.
    m_Tree.DeleteAllItems();
    m_Records.clear();
    m_Groups.clear();
    m_Objects.clear();
    m_pMenuItem = nullptr;
}

// For a property row this is its category row, whose record carries the kind of the section.
CTxTreeItem* CPropertyGridModel::SectionCategoryRow(CTxTreeItem* row)
{
    return row != nullptr ? m_Tree.GetParentItem(row) : nullptr;
}

// Starts an edit for text and choice values, which lasts until the window calls CommitEdit or
// CancelEdit. A yes/no value is flipped, applied and committed within this call, so no editor is
// opened for it.
CPropertyGridModel::EClick CPropertyGridModel::OnLeftButtonDown(CTxTreeItem* row, int x, int column0Width,
                                                                int column1Width)
{
    if (m_Host.IsPlaying())
        return EClick::Unhandled;
    RowData* data = GetRowData(row);
    if (data == nullptr || data->kind != ERowKind::Property)
        return EClick::Unhandled;
    auto* property = static_cast<CTxProperty*>(data->pointer);
    switch (ClassifyValueClick(property->GetValue(), x, column0Width, column1Width))
    {
    case EValueClick::Edit: m_bEditing = true; return EClick::EditText;
    case EValueClick::Choose: m_bEditing = true; return EClick::EditChoice;
    case EValueClick::Toggle: break;
    case EValueClick::None: return EClick::Unhandled;
    }
    // The grid stores a flipped yes/no as 0 or 1 (the property tree as 0 or -1): both read as yes.
    const CTxVariant& value = property->GetValue();
    // A stored 0 becomes 1, and both 1 and -1 become 0, since any nonzero value reads as yes.
    const int flipped = value.GetType() == TXVAR_BOOL && value.GetBool() != 0 ? 0 : 1;
    CTxProperty copy(*property);
    copy.GetValue() = flipped;
    // Must be set before the change is applied: a rebuild requested during the apply would delete
    // row and the record behind it, both still used below.
    m_bEditing = true;
    RowData* section = GetRowData(SectionCategoryRow(row));
    ApplyToSection(section != nullptr ? section->kind : ERowKind::Objects, copy);
    property->GetValue() = copy.GetValue();
    const std::string text = ValueText(property->GetValue());
    m_Tree.SetItemText(row, kValueColumn, text);
    // While the shown value has type TXVAR_BOOL, CommitEdit skips the text conversion and just
    // refreshes the views and ends the edit.
    CommitEdit(row, text);
    return EClick::Flipped;
}

void CPropertyGridModel::ApplyToSection(ERowKind section, const CTxProperty& property)
{
    // The context is fetched anew for each change instead of being stored. Any section kind other
    // than Groups goes to the objects.
    const EditContext context = m_Host.GetEditContext();
    if (section == ERowKind::Groups)
        ChangeGroupProperty(context, property, m_Groups);
    else
        ChangeObjectProperty(context, property, m_Objects);
}

// Converts the text into a copy of the shown property, applies the copy to the whole section, then
// updates the cell and the shown property. Text that does not convert changes neither, but the
// views are still refreshed and the edit ends. A second call for the same edit returns at once
// because the flag is already cleared.
void CPropertyGridModel::CommitEdit(CTxTreeItem* row, const std::string& text)
{
    if (!m_bEditing)
        return;
    RowData* data = GetRowData(row);
    if (data != nullptr && data->kind == ERowKind::Property && data->pointer != nullptr)
    {
        auto* shown = static_cast<CTxProperty*>(data->pointer);
        CTxProperty copy(*shown);
        if (shown->GetValue().GetType() != TXVAR_BOOL && ConvertEditedText(copy.GetValue(), text))
        {
            // The copy lists the permitted values reversed: list them again in the shown order.
            copy.GetValue().EmptyPossibleValues();
            std::vector<const CTxVariant*> permitted;
            for (const CTxVariant* value = shown->GetValue().GetPossibleValueList(); value != nullptr;
                 value = value->GetNext())
                permitted.push_back(value);
            // Values gathered as a, b, c are added as c, b, a; this relies on each addition going
            // to the front of the list.
            for (auto it = permitted.rbegin(); it != permitted.rend(); ++it)
                copy.GetValue().AddPossibleValue(**it);

            RowData* section = GetRowData(SectionCategoryRow(row));
            const ERowKind kind = section != nullptr ? section->kind : ERowKind::Objects;
            ApplyToSection(kind, copy);
            // Applies only to the objects section, and only if at least one object is of a kind in
            // the mask. The history is cleared after the apply, so the entry for this change goes
            // as well and it cannot be undone.
            if (kind == ERowKind::Objects && std::string(shown->GetName()) == kCheckpointKey &&
                std::any_of(m_Objects.begin(), m_Objects.end(),
                            [](CTxWorldObject* o) { return (o->GetHint() & kCheckpointKeyKinds) != 0; }))
            {
                if (CEditorDoc* doc = m_Host.GetEditContext().doc)
                    doc->ClearUndoRedo();
            }
            // The cell is written by hand because the rebuild is held off during an edit. It shows
            // the converted value, which may be spelled differently from the typed text.
            m_Tree.SetItemText(row, kValueColumn, ValueText(copy.GetValue()));
            shown->GetValue() = copy.GetValue();
        }
        m_Host.RefreshViews();
    }
    // Cleared last, so that rebuild requests raised by the apply or by RefreshViews are still
    // skipped while row and shown are in use.
    m_bEditing = false;
}

void CPropertyGridModel::CancelEdit()
{
    m_bEditing = false;
}

// Uses the row remembered by the last right click. Section and category rows, or no row, give an
// empty menu.
std::vector<CPropertyGridModel::MenuItem> CPropertyGridModel::BuildContextMenu()
{
    RowData* data = GetRowData(m_pMenuItem);
    if (data == nullptr || data->kind != ERowKind::Property)
        return {};
    std::vector<MenuItem> menu;
    if (data->pointer != nullptr)
    {
        const auto* property = static_cast<const CTxProperty*>(data->pointer);
        menu.push_back({kCmdDeleteProperty, std::string("Delete \"") + property->GetName() + "\"", false});
        menu.push_back({0, "", true});
    }
    menu.push_back({kCmdAddProperty, "Add Property", false});
    return menu;
}

std::vector<CPropertyGridModel::MenuItem> CPropertyGridModel::BuildAddMenu()
{
    // Without groups there is nothing to choose between, and the empty menu says so.
    if (m_Groups.empty())
        return {};
    const std::string groups = m_Groups.size() == 1
                                   ? "Add Property to " + std::string(m_Groups[0]->GetName()) + " (group)"
                                   : std::string("Add Property to selected Groups");
    const std::string objects = m_Objects.size() == 1
                                    ? "Add Property to " + std::string(m_Objects[0]->GetName()) + " (object)"
                                    : std::string("Add Property to selected Objects");
    return {{kCmdAddToGroups, groups, false}, {kCmdAddToObjects, objects, false}};
}

void CPropertyGridModel::Message(const char* text, bool stopIcon)
{
    GetEditorUi().MessageBox(text, kEditorTitle,
                             MessageStyle{EMsgButtons::Ok, stopIcon ? EMsgIcon::Error : EMsgIcon::Information});
}

// An empty grid has no row 0 and gets the message. With groups the answer is true and the dialog
// waits for the menu command; otherwise row 0 belongs to the objects section and its dialog opens
// here.
bool CPropertyGridModel::OnAddButton()
{
    if (m_Host.IsPlaying())
        return false;
    CTxTreeItem* first = m_Tree.GetItemAtRow(0);
    if (first == nullptr)
    {
        Message(kSelectFirst, false);
        return false;
    }
    if (!m_Groups.empty())
        return true;
    OpenNewPropertyDialog(first);
    return false;
}

// Looks only at the top-level rows, which are the section titles, so it finds the objects section
// whether or not a groups section stands above it.
CTxTreeItem* CPropertyGridModel::FirstRowOfKind(ERowKind kind)
{
    for (const auto& child : m_Tree.GetRootItem()->GetChildren())
        if (RowData* data = GetRowData(child.get()); data != nullptr && data->kind == kind)
            return child.get();
    return nullptr;
}

void CPropertyGridModel::OnCommand(int command)
{
    if (m_Host.IsPlaying())
        return;
    switch (command)
    {
    case kCmdAddButton:
        if (OnAddButton())
            return; // the window shows BuildAddMenu
        break;
    // Row 0 is the title of the groups section when there is one, and this command is offered only
    // by the menu built for that case.
    case kCmdAddToGroups: OpenNewPropertyDialog(m_Tree.GetItemAtRow(0)); break;
    case kCmdAddToObjects: OpenNewPropertyDialog(FirstRowOfKind(ERowKind::Objects)); break;
    case kCmdAddProperty: OpenNewPropertyDialog(m_pMenuItem); break;
    case kCmdDeleteButton: DeleteProperty(m_Tree.GetSelectedItem()); break;
    case kCmdDeleteProperty: DeleteProperty(m_pMenuItem); break;
    default: break;
    }
}

// Accepts any row: a title or category row already carries the section's kind, and a property row
// takes it from its parent. A null row does nothing.
void CPropertyGridModel::OpenNewPropertyDialog(CTxTreeItem* row)
{
    RowData* data = GetRowData(row);
    if (data != nullptr && data->kind == ERowKind::Property)
        data = GetRowData(SectionCategoryRow(row));
    if (data == nullptr)
        return;
    // The hint words of the objects are combined for a groups section too: 0x100 and 0x2 give
    // 0x102.
    std::uint32_t hints = 0;
    for (CTxWorldObject* object : m_Objects)
        hints |= object->GetHint();
    // Copied out because data points into m_Records, which a rebuild during the dialog or the
    // apply would free.
    const ERowKind kind = data->kind;
    std::optional<CTxProperty> made = m_Host.RunNewPropertyDialog(hints, static_cast<int>(kind));
    if (!made)
        return;
    ApplyToSection(kind, *made);
    UpdateFromDocument();
}

void CPropertyGridModel::DeleteProperty(CTxTreeItem* row)
{
    RowData* data = GetRowData(row);
    if (data == nullptr || data->kind != ERowKind::Property || data->pointer == nullptr)
    {
        Message(kSelectProperty, true);
        return;
    }
    // The name is copied because the property that owns it may be gone once the deletion has run.
    const std::string name = static_cast<CTxProperty*>(data->pointer)->GetName();
    if (CTxWorldObject::IsSystemProperty(name.c_str()))
    {
        Message(kSystemProperty, true);
        return;
    }
    // Read before the deletion, while the row and its records still exist. The property is removed
    // from each list member by name, not just from the one whose value is shown.
    RowData* section = GetRowData(SectionCategoryRow(row));
    const EditContext context = m_Host.GetEditContext();
    if (section != nullptr && section->kind == ERowKind::Groups)
        DeleteGroupProperty(context, name.c_str(), m_Groups);
    else
        DeleteObjectProperty(context, name.c_str(), m_Objects);
    UpdateFromDocument();
}

} // namespace editor
