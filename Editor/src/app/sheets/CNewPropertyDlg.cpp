// The new property dialog (see the header).
#include "CNewPropertyDlg.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "CTxListCtrl.h"
#include "EditorShared.h"
#include "IEditorUi.h"

namespace editor
{
namespace
{
constexpr int kNameColumnWidth = 290;
constexpr int kValueColumnWidth = 280;
constexpr int kMargin = 10;
// 290 + 280 + 20 = 590 pixels; with a margin of 10 on both sides the dialog becomes 610 wide.
constexpr int kListWidth = kNameColumnWidth + kValueColumnWidth + 20;
constexpr int kListHeight = 260;
constexpr int kRow = 28;
constexpr int kButtonWidth = 80;
// Heading rows: white text on mid grey.
constexpr TxColor kHeadingBack = TxRgb(127, 127, 127);
constexpr const char* kCaption = "Add New Property";
} // namespace

CNewPropertyDlg::~CNewPropertyDlg()
{
    // The list draws from a member model: it goes while the model is there.
    DestroyChildren();
}

// Second step of construction: the kinds and target must be set by now, since the built-in rows
// are built from them here and are not rebuilt later. On failure it returns before any control
// exists.
bool CNewPropertyDlg::CreateDialog(wxWindow* parent)
{
    const int width = kListWidth + 2 * kMargin;
    if (!Create(parent, wxID_ANY, kCaption, wxDefaultPosition, wxSize(width, 480)))
        return false;
    int top = kMargin;
    // wxRB_GROUP starts a radio group, and the custom button, made later without the flag, joins
    // it. Turning one on therefore turns the other off, and testing m_pBuiltIn alone is enough to
    // know the choice.
    m_pBuiltIn = new wxRadioButton(this, kBuiltInRadioId, "Use a Built-In Property", wxPoint(kMargin, top),
                                   wxDefaultSize, wxRB_GROUP);
    top += kRow;
    m_pListCtrl = new CTxListCtrl(this, kListId, m_List);
    m_pListCtrl->AddColumn("Name", kNameColumnWidth);
    m_pListCtrl->AddColumn("Default Value", kValueColumnWidth);
    m_pListCtrl->SetSize(kMargin, top, kListWidth, kListHeight);
    top += kListHeight + kMargin;
    m_pCustom = new wxRadioButton(this, kCustomRadioId, "Use a custom property", wxPoint(kMargin, top));
    top += kRow;
    new wxStaticText(this, wxID_ANY, "Name", wxPoint(kMargin, top + 4));
    m_pName = new wxTextCtrl(this, kNameId, "", wxPoint(80, top), wxSize(240, -1));
    new wxStaticText(this, wxID_ANY, "Value", wxPoint(340, top + 4));
    m_pValue = new wxTextCtrl(this, kValueId, "", wxPoint(390, top), wxSize(200, -1));
    top += kRow + kMargin;
    auto* ok =
        new wxButton(this, wxID_OK, "OK", wxPoint(width - 2 * (kButtonWidth + kMargin), top), wxSize(kButtonWidth, -1));
    new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(width - kButtonWidth - kMargin, top), wxSize(kButtonWidth, -1));
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (TryAccept() && IsModal())
            EndModal(wxID_OK);
    });
    for (wxRadioButton* radio : {m_pBuiltIn, m_pCustom})
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateCustomFields(); });

    // SetValue on a radio button sends no event, so the handlers bound above do not run and the
    // name and value fields have to be disabled by the explicit call.
    m_pBuiltIn->SetValue(true);
    UpdateCustomFields();
    // m_Rows is kept beside the list because TryAccept passes the list's selected row number to
    // ChooseBuiltIn together with m_Rows. Both must keep the same order, headings included.
    m_Rows = BuildBuiltInRows(m_nKinds, m_nTarget);
    for (const NewPropertyRow& row : m_Rows)
    {
        const int index = m_List.AddRow(row.text);
        m_List.SetItemText(index, 1, row.value);
        if (row.IsHeading())
        {
            m_List.SetRowBackColor(index, kHeadingBack);
            m_List.SetRowTextColor(index, kTxWhite);
        }
    }
    m_pBuiltIn->SetFocus();
    return true;
}

void CNewPropertyDlg::UseBuiltIn(bool builtIn)
{
    (builtIn ? m_pBuiltIn : m_pCustom)->SetValue(true);
    UpdateCustomFields();
}

void CNewPropertyDlg::UpdateCustomFields()
{
    const bool custom = !m_pBuiltIn->GetValue();
    m_pName->Enable(custom);
    m_pValue->Enable(custom);
}

bool CNewPropertyDlg::TryAccept()
{
    // Only the chosen side is read: text left in the custom fields has no effect while the
    // built-in button is on, and a selected row has none while it is off.
    NewPropertyOutcome outcome =
        m_pBuiltIn->GetValue() ? ChooseBuiltIn(m_Rows, m_List.GetSelectedRow())
                               : BuildCustom(m_pName->GetValue().utf8_string(), m_pValue->GetValue().utf8_string());
    if (outcome.error)
    {
        GetEditorUi().MessageBox(*outcome.error, kCaption, {EMsgButtons::Ok, EMsgIcon::Error});
        // The focus moves after the message box has closed, so that the user can correct the name
        // at once.
        if (outcome.nameFocus)
            m_pName->SetFocus();
        return false;
    }
    // Reached only without an error, so a refused attempt leaves a property from an earlier
    // accepted one untouched. The dialog owns the result, and the pointer from GetProperty lasts
    // no longer than the dialog.
    m_pProperty = std::move(outcome.property);
    return true;
}

} // namespace editor
