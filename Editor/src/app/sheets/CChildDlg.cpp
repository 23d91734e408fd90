// The toolkit side of a settings page (see the header).
#include "CChildDlg.h"

namespace editor
{

// Makes a page's panel hidden inside the parent set beforehand, fits it to that parent at each
// show, and drops it on request or when the toolkit destroys it first. Both endings call
// OnPageDestroy and null the pointer, so the window can be made again.
CChildDlg::~CChildDlg()
{
    // A derived OnPageDestroy is out of reach by now; it runs only if the derived destructor
    // destroyed the window.
    DestroyPageWindow();
}

bool CChildDlg::CreatePageWindow()
{
    if (m_pWindow != nullptr)
        return true;
    if (m_pParent == nullptr)
        return false;
    m_pWindow = new wxPanel(m_pParent, wxID_ANY, wxPoint(0, 0), m_pParent->GetClientSize(), wxTAB_TRAVERSAL);
    m_pWindow->Hide();
    m_pWindow->Bind(wxEVT_CHAR_HOOK, &CChildDlg::OnCharHook, this);
    m_pWindow->Bind(wxEVT_DESTROY, &CChildDlg::OnWindowDestroy, this);
    if (!InitPage())
    {
        DestroyPageWindow();
        return false;
    }
    return true;
}

void CChildDlg::ShowPageWindow(bool show)
{
    if (m_pWindow == nullptr)
        return;
    if (show)
        m_pWindow->SetSize(m_pParent->GetClientSize());
    m_pWindow->Show(show);
}

void CChildDlg::DestroyPageWindow()
{
    if (m_pWindow == nullptr)
        return;
    OnPageDestroy();
    wxPanel* window = m_pWindow;
    m_pWindow = nullptr;
    window->Unbind(wxEVT_DESTROY, &CChildDlg::OnWindowDestroy, this);
    window->Destroy();
}

void CChildDlg::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
    {
        // Not passed up to the sheet; the focused control still gets its key.
        event.DoAllowNextEvent();
        return;
    }
    event.Skip();
}

void CChildDlg::OnWindowDestroy(wxWindowDestroyEvent& event)
{
    // Destroy events of the page's controls propagate up here too; only the panel's own counts.
    if (event.GetEventObject() == m_pWindow)
    {
        OnPageDestroy();
        m_pWindow = nullptr;
    }
    event.Skip();
}

} // namespace editor
