/*
 * Keeps a bottom-tabbed notebook and the CTxDockSheets model in step: sheets are added to both in
 * the same order, so one index names the same sheet in each. Sheet windows outlast their pages and
 * can be added again after RemoveAllSheets.
 */
#include "CTxDockDlg.h"

#include <wx/sizer.h>

namespace editor
{
namespace
{
// The help tab's picture: 13 pixels wide.
constexpr int kTabPictureSide = 13;
// Index into m_TabPictures, which holds because the constructor adds this picture first.
constexpr int kHelpPicture = 0;
} // namespace

CTxDockSheetPanel::CTxDockSheetPanel(wxWindow* parent, wxWindowID id) : wxPanel(parent, id)
{
    Bind(wxEVT_CHAR_HOOK, &CTxDockSheetPanel::OnKey, this);
}

// Not skipping the event stops the key here, so controls inside the sheet do not receive these
// keys either.
void CTxDockSheetPanel::OnKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
        return;
    event.Skip();
}

CTxDockDlg::CTxDockDlg(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id), m_pTabs(new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM)),
      m_TabPictures(kTabPictureSide, kTabPictureSide)
{
    wxBitmap help(kTabPictureSide, kTabPictureSide);
    m_TabPictures.Add(help);
    m_pTabs->SetImageList(&m_TabPictures);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pTabs, 1, wxEXPAND);
    SetSizer(sizer);
}

int CTxDockDlg::AddSheet(CTxDockSheet* sheet, CTxDockSheetPanel*& window, int controlId)
{
    if (sheet == nullptr)
        return -1;
    // Asked before the model takes the sheet, since that call may change the answer.
    const bool had = sheet->HasWindow() && window != nullptr;
    if (m_Sheets.AddSheet(sheet, controlId) != 0)
        return -1;
    if (!had)
        window = new CTxDockSheetPanel(m_pTabs, sheet->GetControlId());
    else
        window->Reparent(m_pTabs);
    const int index = m_Sheets.GetSheetCount() - 1;
    const int picture = m_Sheets.TabShowsPicture(index) ? kHelpPicture : wxNOT_FOUND;
    m_pTabs->AddPage(window, wxString::FromUTF8(sheet->GetTitle()), index == 0, picture);
    return 0;
}

void CTxDockDlg::SetActiveSheet(int index)
{
    m_Sheets.SetActiveSheet(index);
    // ChangeSelection, unlike SetSelection, sends no page-change events. The index must be that of
    // an existing page.
    m_pTabs->ChangeSelection(static_cast<size_t>(index));
}

void CTxDockDlg::RemoveAllSheets()
{
    // The pages go back to their owners' keeping: removed, not deleted.
    while (m_pTabs->GetPageCount() > 0)
    {
        wxWindow* page = m_pTabs->GetPage(0);
        m_pTabs->RemovePage(0);
        // A removed page is still a child window of the notebook and would stay visible there.
        page->Hide();
    }
    m_Sheets.RemoveAllSheets();
}

} // namespace editor
