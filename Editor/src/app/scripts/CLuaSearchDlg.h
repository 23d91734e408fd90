// The script search on the toolkit: the modeless window "Tumblix LuaScript Search" with the
// search text, "Search", "Search Case Sensitive" and a two-column result list ("Object", "Type").
// The main frame creates it hidden at its creation and shows it for "Search &Lua Scripts...";
// every showing starts empty. Enter and "Search" search the active level; a double-click on a
// result opens what it found; Cancel, Escape and the close box only hide it. Interface thread.
#pragma once

#include <functional>
#include <vector>

#include <wx/dialog.h>

#include "LuaScriptSearch.h"

class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;

namespace editor
{

class CLuaSearchDlg : public wxDialog
{
public:
    // activeSet: the level searched; opener: not owned, outlives the window.
    CLuaSearchDlg(std::function<CTxBasicDominoSet*()> activeSet, ILuaScriptOpener& opener);

    // Shows the window emptied, the focus in the search text.
    void ShowEmpty();
    void Search();
    // Empties the result list (its rows point into the level).
    void ClearResults();
    // A double-click on result row index.
    void OpenRow(long index);

    wxTextCtrl* GetSearchText() const { return m_pText; }
    wxCheckBox* GetCaseBox() const { return m_pCase; }
    wxListCtrl* GetResults() const { return m_pResults; }

private:
    void OnActivated(wxListEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);
    void SizeColumns();

    std::function<CTxBasicDominoSet*()> m_ActiveSet;
    ILuaScriptOpener& m_Opener;
    std::vector<LuaSearchRow> m_Rows;
    wxTextCtrl* m_pText = nullptr;    // the toolkit's
    wxCheckBox* m_pCase = nullptr;    // the toolkit's
    wxListCtrl* m_pResults = nullptr; // the toolkit's
};

} // namespace editor
