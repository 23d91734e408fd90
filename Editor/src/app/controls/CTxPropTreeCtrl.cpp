/*
 * Lets the values in a tree of properties be edited in place. A press first ends any open edit,
 * then selects the row, and the session decides whether the press toggles the value, opens a
 * choice or opens a text box. The edited item is remembered while its editor is open, and EndEdit
 * is the common exit: it reads the editor's text, offers it to the session, redraws the value if
 * accepted and destroys the editor. The ending flag blocks EndEdit from being entered a second
 * time.
 */
#include "CTxPropTreeCtrl.h"

#include "TxObject.h"
#include "TxProperty.h"

namespace editor
{
namespace
{
constexpr int kPropertyColumn = 1;
constexpr int kValueColumn = 2;
constexpr int kPropertyWidth = 120;
constexpr int kValueWidth = 120;
} // namespace

CTxPropTreeCtrl::CTxPropTreeCtrl(wxWindow* parent, wxWindowID id, CTxTreeModel& model)
    : CTxTreeListCtrl(parent, id, model)
{
    // The three columns include the glyph column that the base class has already added as column
    // 0, so the two added here become 1 and 2, matching the constants.
    model.SetColumnCount(3);
    model.SetTreeColumn(kPropertyColumn);
    AddColumn("Property", kPropertyWidth);
    AddColumn("Value", kValueWidth);
}

CTxPropTreeCtrl::~CTxPropTreeCtrl()
{
    m_bEnding = true; // the editors go with the window; nothing is applied now
}

wxWindow* CTxPropTreeCtrl::GetActiveEditor() const
{
    if (m_pEdit != nullptr)
        return m_pEdit;
    return m_pChoice;
}

CTxObject* CTxPropTreeCtrl::OwnerOf(CTxTreeItem* item) const
{
    // Property rows sit below a category below the top row.
    CTxTreeItem* category = item != nullptr ? item->GetParent() : nullptr;
    // Three levels must exist above a property row: its category, the top row and the top row's
    // own parent. For a category or the top row itself the chain ends too early and the result is
    // null, which keeps those rows from being edited.
    if (category == nullptr || category->GetParent() == nullptr || category->GetParent()->GetParent() == nullptr)
        return nullptr;
    return static_cast<CTxObject*>(category->GetData());
}

void CTxPropTreeCtrl::ShowValue(CTxTreeItem* item)
{
    const auto* property = static_cast<const CTxProperty*>(item->GetData());
    GetTreeModel().SetItemText(item, kValueColumn, property->GetValue().AsString().GetString());
}

void CTxPropTreeCtrl::OnRowPressed(int row, int column, const wxPoint& point)
{
    // The open edit is applied to its own item before the press changes the selection or opens
    // another editor.
    EndEdit(false);
    CTxTreeListCtrl::OnRowPressed(row, column, point);
    CTxTreeItem* item = GetTreeModel().GetItemAtRow(row);
    CTxObject* owner = OwnerOf(item);
    if (owner == nullptr || item->GetData() == nullptr)
        return;
    auto* shown = static_cast<CTxProperty*>(item->GetData());
    const EValueClick click = ClassifyValueClick(shown->GetValue(), point.x, ColumnLeft(kPropertyColumn),
                                                 ColumnLeft(kValueColumn) - ColumnLeft(kPropertyColumn));
    if (click == EValueClick::None)
        return;
    CTxProperty* property = m_Session.PrepareEdit(*owner, shown);
    // The session may hand back a different property from the one shown, so the row is pointed at
    // it before its value is toggled, displayed or edited.
    GetTreeModel().SetItemData(item, property);
    if (click == EValueClick::Toggle)
    {
        m_Session.ToggleBooleanProperty(*owner, property);
        ShowValue(item);
        return;
    }
    BeginEdit(item, click == EValueClick::Choose);
}

void CTxPropTreeCtrl::BeginEdit(CTxTreeItem* item, bool choose)
{
    const int row = GetTreeModel().GetItemRow(item);
    // The editor is placed relative to the first visible row: row 12 with first visible row 10 and
    // a height of 20 lands at y = 40.
    const wxRect cell(ColumnLeft(kValueColumn), (row - static_cast<int>(GetVisibleRowsBegin())) * GetRowPixels(),
                      kValueWidth, GetRowPixels());
    const auto* property = static_cast<const CTxProperty*>(item->GetData());
    m_pEditing = item;
    if (choose)
    {
        const std::vector<std::string> entries = ListPermittedValues(property->GetValue());
        wxArrayString choices;
        for (const std::string& entry : entries)
            choices.Add(wxString::FromUTF8(entry));
        m_pChoice = new wxChoice(this, wxID_ANY, cell.GetPosition(), cell.GetSize(), choices);
        // Selecting in code sends no choice event, so opening the list does not end the edit.
        m_pChoice->SetSelection(FindInitialChoice(entries, property->GetValue().AsString().GetString()));
        m_pChoice->Bind(wxEVT_CHOICE, &CTxPropTreeCtrl::OnChoice, this);
        m_pChoice->Bind(wxEVT_KEY_DOWN, &CTxPropTreeCtrl::OnEditKey, this);
        m_pChoice->SetFocus();
        return;
    }
    m_pEdit = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(item->GetText(kValueColumn)), cell.GetPosition(),
                             cell.GetSize(), wxTE_PROCESS_ENTER);
    m_pEdit->SelectAll();
    m_pEdit->Bind(wxEVT_KEY_DOWN, &CTxPropTreeCtrl::OnEditKey, this);
    m_pEdit->Bind(wxEVT_KILL_FOCUS, &CTxPropTreeCtrl::OnEditFocusLost, this);
    m_pEdit->SetFocus();
}

void CTxPropTreeCtrl::EndEdit(bool cancelled)
{
    if (m_bEnding || m_pEditing == nullptr)
        return;
    // Raised until the editor is gone, so events set off by applying the value or destroying the
    // window cannot start a second pass.
    m_bEnding = true;
    std::string text;
    if (m_pEdit != nullptr)
        text = m_pEdit->GetValue().utf8_str();
    else if (m_pChoice != nullptr)
        text = m_pChoice->GetStringSelection().utf8_str();
    // The owner is looked up from the item's place in the tree, so the item must still exist when
    // the edit ends.
    CTxTreeItem* item = m_pEditing;
    CTxObject* owner = OwnerOf(item);
    if (owner != nullptr &&
        m_Session.ApplyEditedText(*owner, static_cast<CTxProperty*>(item->GetData()), text, cancelled))
        ShowValue(item);
    for (wxWindow* editor : {static_cast<wxWindow*>(m_pEdit), static_cast<wxWindow*>(m_pChoice)})
        if (editor != nullptr)
            editor->Destroy();
    m_pEdit = nullptr;
    m_pChoice = nullptr;
    m_pEditing = nullptr;
    m_bEnding = false;
}

void CTxPropTreeCtrl::OnEditKey(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE)
        return EndEdit(true);
    if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
        return EndEdit(false);
    event.Skip();
}

void CTxPropTreeCtrl::OnEditFocusLost(wxFocusEvent& event)
{
    // The native text control needs to see the focus loss as well.
    event.Skip();
    // Deferred, because the edit box is still handling its own focus event and must not be
    // destroyed inside it.
    CallAfter([this] { EndEdit(false); });
}

void CTxPropTreeCtrl::OnChoice(wxCommandEvent&)
{
    EndEdit(false);
}

} // namespace editor
