// A page of a tabbed settings window (CGeneralPropertiesDlg) on the toolkit: the page object
// lives with its sheet, its window (a wxPanel inside the sheet's page area) only from the page's
// first show until the sheet's window goes. A derived page builds its controls in InitPage and
// keeps its logic in RefreshPage, ApplyPage and ValidatePage (CSheetPage.h).
//
// The window is the toolkit's: it is destroyed with its parent, and the page forgets it then
// (the panel's destruction is watched), so a page object may outlive any number of sheet windows.
// A page whose controls draw from its own members calls DestroyPageWindow in its destructor, so
// the controls go before those members do.
// Enter and Escape pressed inside a page are kept from the sheet: they never close it, while
// the control that has the focus still receives them. Interface thread only.
#pragma once

#include <cstdint>

#include <wx/panel.h>

#include "CSheetPage.h"

namespace editor
{

class CChildDlg : public CSheetPage
{
public:
    explicit CChildDlg(std::uint32_t templateId) : m_nTemplateId(templateId) {}
    ~CChildDlg() override;
    CChildDlg(const CChildDlg&) = delete;
    CChildDlg& operator=(const CChildDlg&) = delete;

    std::uint32_t GetTemplateId() const { return m_nTemplateId; }
    // The window the page is made in: the sheet's page area. Set by the sheet before the first
    // show; the page's window is sized to fill it.
    void SetPageParent(wxWindow* parent) { m_pParent = parent; }
    // The page's window, null while it does not exist.
    wxPanel* GetWindow() const { return m_pWindow; }

    bool CreatePageWindow() override;
    bool HasPageWindow() const override { return m_pWindow != nullptr; }
    void ShowPageWindow(bool show) override;
    void DestroyPageWindow() override;

protected:
    // Builds the page's controls in GetWindow(); false when the page cannot be made (its window is
    // then destroyed and the page stays uncreated). Default: nothing to build.
    virtual bool InitPage() { return true; }
    // Told just before the page's window goes (with the sheet's window, or DestroyPageWindow),
    // while its controls still exist. Default: nothing.
    virtual void OnPageDestroy() {}

private:
    void OnCharHook(wxKeyEvent& event);
    void OnWindowDestroy(wxWindowDestroyEvent& event);

    std::uint32_t m_nTemplateId;
    wxWindow* m_pParent = nullptr; // the sheet's page area, the toolkit's
    wxPanel* m_pWindow = nullptr;  // the toolkit's, forgotten when it is destroyed
};

} // namespace editor
