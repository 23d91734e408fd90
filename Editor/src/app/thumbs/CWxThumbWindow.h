// The thumbnail window on wx: a panel holding the render window and its vertical scroll bar,
// around a thumbnail window's logic of any kind (CTxThumbRenderWnd). The panel is the logic's
// parent: its notices reach the panel's own parent as CThumbNoticeEvent (sent ones processed at
// once, the answer of a creation notice read from the event; posted ones queued). It paints the
// grid when the canvas asks, maps scroll codes, shows the kinds' popup menus, starts drags in the
// editor's drag format once the pointer moves with the button down, and accepts drops of that
// format and of desktop file lists. Interface thread only.
#pragma once

#include <functional>
#include <memory>

#include <wx/panel.h>
#include <wx/scrolbar.h>

#include "CTxThumbRenderWnd.h"

class CZelVideoEngine;

namespace editor
{

class CWxRenderWindow;
class CRenderNoticeEvent;

class CWxThumbWindow : public wxPanel, private IThumbParent
{
public:
    // Makes the kind's logic with this panel as its parent.
    using KindFactory = std::function<std::unique_ptr<CTxThumbRenderWnd>(IThumbParent& parent)>;

    CWxThumbWindow(wxWindow* parent, CZelVideoEngine* engine, const KindFactory& makeKind, const wxPoint& position,
                   const wxSize& size);
    ~CWxThumbWindow() override;

    CTxThumbRenderWnd& GetThumbs() { return *m_thumbs; }
    CWxRenderWindow& GetCanvas() { return *m_canvas; }
    wxScrollBar& GetScrollBar() { return *m_scrollBar; }

    // Draws the grid now (also what the canvas's paint does); false before the context exists.
    bool RenderNow();

private:
    std::intptr_t SendNotice(const ThumbNotice& notice) override;
    void PostNotice(const ThumbNotice& notice) override;
    void InvalidateParent() override;
    void RunDrag(const std::vector<std::uint8_t>& payload) override;

    void OnRenderNotice(CRenderNoticeEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnSize(wxSizeEvent& event);
    void ShowContextMenu();
    void SyncScrollBar();
    void StartPendingDrag();

    CWxRenderWindow* m_canvas = nullptr;
    wxScrollBar* m_scrollBar = nullptr;
    std::unique_ptr<CTxThumbRenderWnd> m_thumbs;
    // The drag a press prepared; it starts when the pointer moves with the button down.
    std::vector<std::uint8_t> m_pendingDrag;
};

} // namespace editor
