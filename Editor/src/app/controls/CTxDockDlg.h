// The sidebar's dock container: a panel with one notebook whose tabs sit at the bottom, one tab
// per sheet, over CTxDockSheets. Sheets are CTxDockSheetPanel windows (the wx side of a
// CTxDockSheet): the container makes a sheet's window when it has none, with the given id, and
// only a tab titled exactly "Help" shows the tab picture. Enter and Escape inside a sheet never
// close or hide it. Sheets and the tab picture are borrowed. Interface thread only.
#pragma once

#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/panel.h>

#include "CTxDockModel.h"

namespace editor
{
class CTxDockSheetPanel : public wxPanel
{
public:
    // Made by the container (or earlier by its owner, with an id of its own).
    CTxDockSheetPanel(wxWindow* parent, wxWindowID id);

    // Enter and Escape are swallowed: a sheet is never closed by a key.
    void OnKey(wxKeyEvent& event);
};

class CTxDockDlg : public wxPanel
{
public:
    CTxDockDlg(wxWindow* parent, wxWindowID id);

    // -1 for null or a sheet whose window cannot be made; the sheet's window is then a page.
    int AddSheet(CTxDockSheet* sheet, CTxDockSheetPanel*& window, int controlId);
    void SetActiveSheet(int index);
    void RemoveAllSheets();
    CTxDockSheets& GetSheets() { return m_Sheets; }
    wxNotebook* GetNotebook() const { return m_pTabs; }

private:
    CTxDockSheets m_Sheets;
    wxNotebook* m_pTabs;
    wxImageList m_TabPictures;
};

} // namespace editor
