// The tabbed settings window on the toolkit: a column of page icons on the left (a picture list,
// id 167), a title band across the top right painted as a gradient with the current page's
// title, and the current page below it; "OK", "Cancel" and "Help" along the bottom. The page
// rules are CPropertySheetModel's; this class draws them and forwards the icon column's clicks.
//
// A derived sheet adds its pages in InitSheet (the pages are its members; the sheet borrows
// them). OK validates every opened page, then applies them all and ends the dialog with OK; a
// refusal keeps it open. Cancel ends it and tells no page, unless a derived sheet says otherwise.
// No button is the default, so Enter and Escape inside a page never reach the buttons.
// Interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include <wx/dialog.h>

#include "CPropertySheetModel.h"
#include "CTxListModel.h"

namespace editor
{

class CChildDlg;
class CTxBitmapListCtrl;

class CGeneralPropertiesDlg : public wxDialog
{
public:
    // The icon column's control id and its pictures' side.
    static constexpr int kPageListId = 167;
    static constexpr int kIconSide = 64;

    CGeneralPropertiesDlg();
    ~CGeneralPropertiesDlg() override;

    // Makes the window (caption "Properties") with its icon column, page area and buttons, then
    // runs InitSheet. False when the window cannot be made.
    bool CreateSheet(wxWindow* parent);

    void AddPage(CChildDlg* page, std::uint32_t templateId, int bitmapId, const std::string& title);
    void ShowPage(CSheetPage* page);
    CSheetPage* GetCurrentPage() const { return m_Sheet.GetCurrentPage(); }
    std::string GetCurrentTitle() const { return m_Sheet.GetCurrentTitle(); }
    CPropertySheetModel& GetSheet() { return m_Sheet; }
    CTxBitmapListModel& GetPageListModel() { return m_PageList; }
    wxWindow* GetPageArea() const { return m_pPageArea; }

    // The title band's gradient, left and right (0x00BBGGRR).
    void SetTitleColors(std::uint32_t from, std::uint32_t to)
    {
        m_nTitleFrom = from;
        m_nTitleTo = to;
    }

    // The buttons' actions, public so that tests press them as a click would.
    virtual void OnOK();
    virtual void OnCancel();

protected:
    // The derived sheet adds its pages here. Default: none.
    virtual void InitSheet() {}
    // Ends the sheet after an accepted OK or a Cancel: a modal run ends with the code, a modeless
    // window is hidden.
    void EndSheet(int code);

private:
    void PlaceChildren(const wxSize& client);
    void OnPaint(wxPaintEvent& event);
    void OnPaintTitle(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnPageListNotify(const TxListNotification& notification);
    void SelectRow(int row);

    CPropertySheetModel m_Sheet;
    CTxBitmapListModel m_PageList{kIconSide, kIconSide};
    CTxBitmapListCtrl* m_pList = nullptr; // the toolkit's child windows
    wxWindow* m_pPageArea = nullptr;
    wxWindow* m_pTitleBand = nullptr;
    wxRect m_ListRect;
    wxRect m_TitleRect;
    wxRect m_AreaRect;
    std::uint32_t m_nTitleFrom;
    std::uint32_t m_nTitleTo;
};

} // namespace editor
