// The level sheet's OK and its "Properties" page's fields (see the header).
#include "LevelSheet.h"

#include <map>

#include "CEditorDoc.h"
#include "CPropertySheetModel.h"
#include "CTxPropertyEdit.h"
#include "CTxTreeModel.h"
#include "TxBasicDominoSet.h"
#include "TxObject.h"
#include "TxProperty.h"
#include "zelString.h"

namespace editor
{
namespace
{
// The grid's columns: glyph, property, value.
constexpr int kGridColumns = 3;
constexpr int kValueColumn = 2;
constexpr const char* kDefaultCategory = "General";

// Building a std::string from a null pointer is undefined, so null text reads as empty.
std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace

CSheetPage* ApplyLevelSheet(CPropertySheetModel& sheet, CEditorDoc* activeDocument)
{
    // The two halves are called separately, not through ValidateAndApply, because the caller needs
    // the refusing page and not just a false.
    if (CSheetPage* refused = sheet.ValidatePages())
        return refused;
    sheet.ApplyPages();
    if (activeDocument != nullptr)
    {
        // Reached only once the pages have been applied; a refusal leaves the undo history as it
        // was.
        activeDocument->ClearUndoRedo();
        activeDocument->SetModified();
    }
    return nullptr;
}

SetTextFields ReadSetTextFields(CTxBasicDominoSet& set)
{
    return {Text(set.GetName()), Text(set.GetAuthor()), Text(set.GetComments())};
}

void ApplySetTextFields(CTxBasicDominoSet& set, const SetTextFields& fields)
{
    set.SetName(fields.name.c_str());
    set.SetAuthor(fields.author.c_str());
    set.SetComments(fields.summary.c_str());
}

void FillPropertyTree(CTxTreeModel& model, CTxObject& object, const std::string& title)
{
    model.DeleteAllItems();
    // Columns are only ever added here; a model that already has three or more keeps its count.
    if (model.GetColumnCount() < kGridColumns)
        model.SetColumnCount(kGridColumns);
    CTxTreeItem* top = model.InsertItem(title, &object, nullptr);
    // Finds the branch already made for a category. Branches are inserted as their first property
    // turns up, so the map's sorted order affects only the expanding at the end.
    std::map<std::string, CTxTreeItem*> categories;
    CTxObjectPropIterator walk(&object);
    for (CTxProperty* property = walk.GetFirstProperty(); property != nullptr; property = walk.GetNextProperty())
    {
        std::string category = property->GetCategory().GetString();
        if (category.empty())
            category = kDefaultCategory;
        // A reference into the map: a new category starts as null, and the assignment below stores
        // its branch there. Of two properties in "Physics", the first creates the branch and the
        // second reuses it.
        CTxTreeItem*& branch = categories[category];
        if (branch == nullptr)
            branch = model.InsertItem(category, &object, top);
        CTxTreeItem* row = model.InsertItem(property->GetDisplayName(), property, branch);
        model.SetItemText(row, kValueColumn, property->GetValue().AsString().GetString());
    }
    model.Expand(top);
    for (const auto& [name, branch] : categories)
        model.Expand(branch);
}

void RefillPropertyGrid(CTxTreeModel& model, CTxPropertyEditSession& session, CTxBasicDominoSet& set)
{
    // Dropped before the refill, so no held edit outlives the rows it was made against.
    session.DiscardPendingChanges();
    FillPropertyTree(model, set, kSetPropertiesTitle);
}

} // namespace editor
