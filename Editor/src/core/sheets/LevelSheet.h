// The level's properties sheet without its windows: what its OK does around the pages, and the
// held fields of its "Properties" page (name, author, summary, and the property grid's rows).
//
// The sheet writes straight into the level the editor is editing; it records no undo entries, so
// after applying it empties the document's undo and redo stacks and marks it modified. Interface
// thread only; the level and document are borrowed for the call.
#pragma once

#include <string>

class CTxBasicDominoSet;
class CTxObject;

namespace editor
{

class CEditorDoc;
class CPropertySheetModel;
class CSheetPage;
class CTxPropertyEditSession;
class CTxTreeModel;

// What the level sheet and its pages ask of the editor: the level being edited (null when there is
// none) and the main window's active document (null without one).
class ILevelSheetHost
{
public:
    virtual ~ILevelSheetHost() = default;
    virtual CTxBasicDominoSet* GetActiveDominoSet() = 0;
    virtual CEditorDoc* GetActiveDocument() = 0;
};

// The level sheet's OK: every opened page is validated in order; the first that refuses is
// returned (nothing is applied: the caller brings that page forward and keeps the sheet open).
// Otherwise every opened page is applied and, when there is an active document, its undo and
// redo stacks are emptied and it is marked modified; null is returned (the caller hides the
// sheet).
CSheetPage* ApplyLevelSheet(CPropertySheetModel& sheet, CEditorDoc* activeDocument);

// The "Properties" page's three text fields.
struct SetTextFields
{
    std::string name;
    std::string author;
    std::string summary;
};

SetTextFields ReadSetTextFields(CTxBasicDominoSet& set);
// Name, author and summary in that order, as typed: a name the level refuses (longer than the
// core's limit) leaves its name; empty texts are stored empty.
void ApplySetTextFields(CTxBasicDominoSet& set, const SetTextFields& fields);

// The property grid's rows for an object: one top row with the title, under it one branch per
// property category (a property without one goes under "General") and one row per property with
// its value's text in the Value column, all expanded. The rows hold the object (top and category
// rows) and its properties (property rows), borrowed. The model is emptied first.
constexpr const char* kSetPropertiesTitle = "Domino Set Properties";
void FillPropertyTree(CTxTreeModel& model, CTxObject& object, const std::string& title);

// The page's refresh of the grid: held edits dropped, rows refilled from the level.
void RefillPropertyGrid(CTxTreeModel& model, CTxPropertyEditSession& session, CTxBasicDominoSet& set);

} // namespace editor
