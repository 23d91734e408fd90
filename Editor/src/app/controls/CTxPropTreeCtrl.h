// The property grid: a tree list with the columns "Property" and "Value" whose rows are an
// object's top row, its category rows and, below them, its property rows (item data: the
// CTxObject for the top and category rows, the CTxProperty for property rows; both borrowed). A
// press in a property's Value cell opens the in-place editor its type calls for (an edit box, or
// a list of the permitted values) or flips a boolean; the value rules and held changes are
// CTxPropertyEditSession's. Enter or a lost focus applies an edit, Escape drops it. At most one
// editor is open. Interface thread only.
#pragma once

#include <wx/choice.h>
#include <wx/textctrl.h>

#include "CTxPropertyEdit.h"
#include "CTxTreeListCtrl.h"

namespace editor
{
class CTxPropTreeCtrl : public CTxTreeListCtrl
{
public:
    // The model gets three columns (glyph, "Property", "Value"); the tree column is 1.
    CTxPropTreeCtrl(wxWindow* parent, wxWindowID id, CTxTreeModel& model);
    ~CTxPropTreeCtrl() override;

    CTxPropertyEditSession& GetSession() { return m_Session; }
    // The open editor, or null.
    wxWindow* GetActiveEditor() const;
    // Ends the open editor: applied unless cancelled.
    void EndEdit(bool cancelled);

private:
    void OnRowPressed(int row, int column, const wxPoint& point) override;
    void BeginEdit(CTxTreeItem* item, bool choose);
    void OnEditKey(wxKeyEvent& event);
    void OnEditFocusLost(wxFocusEvent& event);
    void OnChoice(wxCommandEvent& event);
    CTxObject* OwnerOf(CTxTreeItem* item) const;
    void ShowValue(CTxTreeItem* item);

    CTxPropertyEditSession m_Session;
    wxTextCtrl* m_pEdit = nullptr; // child window, destroyed when the edit ends
    wxChoice* m_pChoice = nullptr; // likewise
    CTxTreeItem* m_pEditing = nullptr;
    bool m_bEnding = false;
};

} // namespace editor
