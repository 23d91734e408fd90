// The level sheet's "Properties" page (see the header).
#include "CDominoSetPropListDlg.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "CTxPropTreeCtrl.h"
#include "TxBasicDominoSet.h"

namespace editor
{
namespace
{
// Page pixels: labels on the left, fields right of them, the grid below.
constexpr int kLabelLeft = 10;
constexpr int kFieldLeft = 80;
constexpr int kFieldRight = 450;
constexpr int kRowHeight = 24;
constexpr int kNameTop = 10;
constexpr int kAuthorTop = 40;
constexpr int kSummaryTop = 70;
constexpr int kSummaryHeight = 80;
constexpr int kGridLabelTop = 158;
constexpr int kGridLeft = 10;
constexpr int kGridTop = 178;
constexpr int kGridRight = 450;
constexpr int kGridBottom = 445;

wxString Text(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

std::string Utf8(const wxTextCtrl* field)
{
    return field->GetValue().utf8_string();
}
} // namespace

// Builds the controls at fixed page pixels and leaves them empty; RefreshPage puts the level's
// values in.
bool CDominoSetPropListDlg::InitPage()
{
    wxPanel* page = GetWindow();
    new wxStaticText(page, wxID_ANY, "Name", wxPoint(kLabelLeft, kNameTop + 4));
    m_pName =
        new wxTextCtrl(page, kNameId, "", wxPoint(kFieldLeft, kNameTop), wxSize(kFieldRight - kFieldLeft, kRowHeight));
    new wxStaticText(page, wxID_ANY, "Author", wxPoint(kLabelLeft, kAuthorTop + 4));
    m_pAuthor = new wxTextCtrl(page, kAuthorId, "", wxPoint(kFieldLeft, kAuthorTop),
                               wxSize(kFieldRight - kFieldLeft, kRowHeight));
    new wxStaticText(page, wxID_ANY, "Summary", wxPoint(kLabelLeft, kSummaryTop + 4));
    m_pSummary = new wxTextCtrl(page, kSummaryId, "", wxPoint(kFieldLeft, kSummaryTop),
                                wxSize(kFieldRight - kFieldLeft, kSummaryHeight), wxTE_MULTILINE | wxVSCROLL);
    new wxStaticText(page, wxID_ANY, "Property List", wxPoint(kLabelLeft, kGridLabelTop));
    m_pGrid = new CTxPropTreeCtrl(page, kGridId, m_GridModel);
    // wxRect takes both corners as inside the rectangle, hence the two minus ones: x 10 to 449 is
    // 440 wide, y 178 to 444 is 267 high.
    m_pGrid->SetSize(wxRect(wxPoint(kGridLeft, kGridTop), wxPoint(kGridRight - 1, kGridBottom - 1)));
    // A value typed into the grid waits as a held change until OK.
    m_pGrid->GetSession().SetApplyImmediately(false);
    return true;
}

// Runs while the controls still exist, so the held changes can be dropped through the grid's
// session before the pointers are nulled. Null pointers are what RefreshPage and ApplyPage test to
// see that there is no window.
void CDominoSetPropListDlg::OnPageDestroy()
{
    if (m_pGrid != nullptr)
        m_pGrid->GetSession().DiscardPendingChanges();
    m_GridModel.DeleteAllItems();
    m_pName = m_pAuthor = m_pSummary = nullptr;
    m_pGrid = nullptr;
}

void CDominoSetPropListDlg::RefreshPage()
{
    if (m_pGrid == nullptr)
        return;
    // An open cell edit is abandoned first, since the rows under it are about to be replaced.
    m_pGrid->EndEdit(true);
    CTxBasicDominoSet* set = m_Host.GetActiveDominoSet();
    // Recorded even when null, so that ApplyPage can tell whether the active level is still the
    // one these fields show.
    m_pReadLevel = set;
    if (set == nullptr)
    {
        m_pGrid->GetSession().DiscardPendingChanges();
        m_GridModel.DeleteAllItems();
        // ChangeValue, unlike SetValue, sends no text event, so filling the fields does not look
        // like typing.
        for (wxTextCtrl* field : {m_pName, m_pAuthor, m_pSummary})
            field->ChangeValue("");
        return;
    }
    const SetTextFields fields = ReadSetTextFields(*set);
    m_pName->ChangeValue(Text(fields.name));
    m_pAuthor->ChangeValue(Text(fields.author));
    m_pSummary->ChangeValue(Text(fields.summary));
    RefillPropertyGrid(m_GridModel, m_pGrid->GetSession(), *set);
}

void CDominoSetPropListDlg::ApplyPage()
{
    CTxBasicDominoSet* set = m_Host.GetActiveDominoSet();
    if (m_pGrid == nullptr || set == nullptr)
        return;
    // m_pReadLevel stays as it was: the text fields still show the other level's text, and only
    // RefreshPage ties them to the active one.
    if (set != m_pReadLevel)
    {
        // The grid's held copies belong to the level that went; the fields to it too.
        m_pGrid->EndEdit(true);
        m_pGrid->GetSession().DiscardPendingChanges();
        FillPropertyTree(m_GridModel, *set, kSetPropertiesTitle);
        return;
    }
    // Closes an open cell edit with its value kept; it must come before the commit below, or the
    // value being typed would miss it.
    m_pGrid->EndEdit(false);
    ApplySetTextFields(*set, {Utf8(m_pName), Utf8(m_pAuthor), Utf8(m_pSummary)});
    m_pGrid->GetSession().CommitPendingChanges();
    // The rows showed the held copies, now freed.
    FillPropertyTree(m_GridModel, *set, kSetPropertiesTitle);
}

} // namespace editor
