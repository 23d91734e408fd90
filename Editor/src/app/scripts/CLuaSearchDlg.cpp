/*
 * Searches the active level's Lua scripts and lists the hits, each of which can be opened. Search
 * fills m_Rows and the list control side by side, and each list item stores the index of its row,
 * which OpenRow uses to find the hit again. The rows point into the level, so ClearResults has to
 * run before that level goes away. The level itself is asked for at each search and each opening
 * rather than kept.
 */
#include "CLuaSearchDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace editor
{

namespace
{
constexpr const char* kSearchCaption = "Tumblix LuaScript Search";
constexpr int kSearchButton = 1217;
constexpr int kMargin = 5;
const wxSize kSearchSize(480, 360);

wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}
} // namespace

CLuaSearchDlg::CLuaSearchDlg(std::function<CTxBasicDominoSet*()> activeSet, ILuaScriptOpener& opener)
    : wxDialog(nullptr, wxID_ANY, kSearchCaption, wxDefaultPosition, kSearchSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_ActiveSet(std::move(activeSet)), m_Opener(opener)
{
    // Without wxTE_PROCESS_ENTER the control sends no wxEVT_TEXT_ENTER, and Enter would not start
    // a search.
    m_pText = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    m_pCase = new wxCheckBox(this, wxID_ANY, "Search Case Sensitive");
    m_pResults = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pResults->AppendColumn(kSearchObjectColumn);
    m_pResults->AppendColumn(kSearchTypeColumn);

    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(m_pText, 1, wxEXPAND | wxRIGHT, kMargin);
    line->Add(new wxButton(this, kSearchButton, "Search"), 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Please enter the text you want to search for"), 0, wxALL, kMargin);
    sizer->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT, kMargin);
    sizer->Add(m_pCase, 0, wxALL, kMargin);
    sizer->Add(m_pResults, 1, wxEXPAND | wxLEFT | wxRIGHT, kMargin);
    sizer->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALIGN_RIGHT | wxALL, kMargin);
    SetSizer(sizer);
    // Makes Escape act as a press of Cancel, so it ends in the same Hide call.
    SetEscapeId(wxID_CANCEL);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Search(); }, kSearchButton);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_CANCEL);
    m_pText->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Search(); });
    m_pResults->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CLuaSearchDlg::OnActivated, this);
    Bind(wxEVT_CLOSE_WINDOW, &CLuaSearchDlg::OnClose, this);
    Bind(wxEVT_SIZE, &CLuaSearchDlg::OnSize, this);
}

void CLuaSearchDlg::ShowEmpty()
{
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    m_pText->ChangeValue("");
    ClearResults();
    Show();
    Raise();
    m_pText->SetFocus();
}

void CLuaSearchDlg::ClearResults()
{
    m_pResults->DeleteAllItems();
    // List and rows are emptied together, so no item is left with an index into rows that are
    // gone.
    m_Rows.clear();
}

void CLuaSearchDlg::Search()
{
    // Shows the wait cursor until the function returns.
    const wxBusyCursor wait;
    m_pResults->DeleteAllItems();
    // Without a level source, the search is given a null level.
    m_Rows =
        SearchLuaScripts(m_ActiveSet ? m_ActiveSet() : nullptr, m_pText->GetValue().utf8_string(), m_pCase->GetValue());
    for (std::size_t i = 0; i < m_Rows.size(); ++i)
    {
        const long row = m_pResults->InsertItem(static_cast<long>(i), FromUtf8(m_Rows[i].name));
        m_pResults->SetItem(row, 1, FromUtf8(m_Rows[i].type));
        // Ties the item to its entry in m_Rows, so looking a hit up does not depend on its
        // position in the list.
        m_pResults->SetItemData(row, static_cast<long>(i));
    }
}

void CLuaSearchDlg::OpenRow(long index)
{
    // Covers -1, which the toolkit uses for no item, as well as positions past the end.
    if (index < 0 || index >= m_pResults->GetItemCount())
        return;
    const auto row = static_cast<std::size_t>(m_pResults->GetItemData(index));
    // The stored index is checked against the rows before use.
    if (row < m_Rows.size())
        OpenLuaSearchRow(m_Rows[row], m_ActiveSet ? m_ActiveSet() : nullptr, m_Opener);
}

void CLuaSearchDlg::OnActivated(wxListEvent& event)
{
    OpenRow(event.GetIndex());
}

void CLuaSearchDlg::OnClose(wxCloseEvent& event)
{
    if (!event.CanVeto())
    {
        event.Skip();
        return;
    }
    // Refusing the close keeps the window and its controls for the next ShowEmpty.
    event.Veto();
    Hide();
}

void CLuaSearchDlg::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // The list gets its new size from the layout that follows the skipped event, so measuring it
    // here would give the old width. CallAfter puts the measuring off until that is done.
    CallAfter([this] { SizeColumns(); });
}

void CLuaSearchDlg::SizeColumns()
{
    const int width = m_pResults->GetClientSize().GetWidth() - wxSystemSettings::GetMetric(wxSYS_HSCROLL_ARROW_X);
    // Multiplies before dividing, since integer division first would lose the share.
    const int objectWidth = width * kSearchObjectShareNumerator / kSearchObjectShareDenominator;
    m_pResults->SetColumnWidth(0, objectWidth);
    // The second column takes what is left, so rounding in the first leaves no gap and both add up
    // to width.
    m_pResults->SetColumnWidth(1, width - objectWidth);
}

} // namespace editor
