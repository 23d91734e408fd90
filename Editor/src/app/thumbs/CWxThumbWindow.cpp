/*
 * Puts a render canvas and a scroll bar side by side and connects them to a thumbnail logic object
 * made by a factory. Notices from the canvas become hover, click, menu and paint calls on the
 * logic, whose own notices go on to this panel's parent. Drawing is driven by the canvas's paint
 * notice through RenderNow, which also brings the scroll bar up to date. A drag takes two steps:
 * RunDrag stores the payload, and the next pointer move with the left button held starts it.
 */
#include "CWxThumbWindow.h"

#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "CWxRenderWindow.h"
#include "ThumbEvents.h"
#include "zelVContext.h"
#include "zelVideoEngine.h"

namespace editor
{
namespace
{

constexpr int kScrollBarWidth = 16;

// The editor's drag format, registered once.
const wxDataFormat& EditorDragFormat()
{
    // Built on the first call rather than at static initialization, so the name is registered when
    // a window or drag first needs it.
    static const wxDataFormat format(kEditorDragFormat);
    return format;
}

// The drop target: the editor's drag format or a desktop file list.
class CThumbDropTarget : public wxDropTarget
{
public:
    // Ownership runs down a chain: the target owns the composite, which owns both data objects.
    // The plain pointers are kept to read whichever part was received. The editor's own format is
    // marked as preferred.
    explicit CThumbDropTarget(CTxThumbRenderWnd& thumbs) : m_thumbs(thumbs)
    {
        auto* composite = new wxDataObjectComposite();
        m_item = new wxCustomDataObject(EditorDragFormat());
        m_files = new wxFileDataObject();
        composite->Add(m_item, true);
        composite->Add(m_files);
        SetDataObject(composite);
        m_composite = composite;
    }

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult) override { return Effect(m_thumbs.OnDragEnter(x, y)); }
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override { return Effect(m_thumbs.OnDragOver(x, y)); }
    void OnLeave() override { m_thumbs.OnDragLeave(); }
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult result) override
    {
        ThumbDropData data;
        // When the data cannot be fetched, OnDrop still runs with no payload and no files, so the
        // logic is told that the drag has ended.
        if (GetData())
        {
            // Copies of what the data offered: whatever the path, they are released once, here.
            if (m_composite->GetReceivedFormat() == EditorDragFormat() && m_item->GetSize() > 0)
            {
                // The bytes are copied into the payload, since the data object keeps its own
                // buffer. An empty item leaves the payload unset.
                const auto* bytes = static_cast<const std::uint8_t*>(m_item->GetData());
                data.payload.emplace(bytes, bytes + m_item->GetSize());
            }
            else if (m_composite->GetReceivedFormat() == wxDataFormat(wxDF_FILENAME))
            {
                for (const wxString& file : m_files->GetFilenames())
                    data.files.push_back(file.utf8_string());
            }
        }
        m_thumbs.OnDrop(data, x, y);
        return result;
    }

private:
    static wxDragResult Effect(EThumbDropEffect effect)
    {
        // An effect other than Move or Copy refuses the drop.
        return effect == EThumbDropEffect::Move ? wxDragMove
                                                : (effect == EThumbDropEffect::Copy ? wxDragCopy : wxDragNone);
    }

    CTxThumbRenderWnd& m_thumbs;
    wxDataObjectComposite* m_composite = nullptr; // owned by the target
    wxCustomDataObject* m_item = nullptr;         // owned by the composite
    wxFileDataObject* m_files = nullptr;          // owned by the composite
};

EThumbScroll ScrollCode(const wxEventType type)
{
    if (type == wxEVT_SCROLL_LINEUP)
        return EThumbScroll::LineUp;
    if (type == wxEVT_SCROLL_LINEDOWN)
        return EThumbScroll::LineDown;
    if (type == wxEVT_SCROLL_PAGEUP)
        return EThumbScroll::PageUp;
    if (type == wxEVT_SCROLL_PAGEDOWN)
        return EThumbScroll::PageDown;
    if (type == wxEVT_SCROLL_TOP)
        return EThumbScroll::Top;
    if (type == wxEVT_SCROLL_BOTTOM)
        return EThumbScroll::Bottom;
    if (type == wxEVT_SCROLL_THUMBRELEASE)
        return EThumbScroll::ThumbPosition;
    // Also covers wxEVT_SCROLL_THUMBTRACK, the one bound event type not tested above.
    return EThumbScroll::ThumbTrack;
}

} // namespace

CWxThumbWindow::CWxThumbWindow(wxWindow* parent, CZelVideoEngine* engine, const KindFactory& makeKind,
                               const wxPoint& position, const wxSize& size)
    : wxPanel(parent, wxID_ANY, position, size)
{
    // The logic comes first because the drop target below needs it. The canvas does not exist yet,
    // so the kind must not call InvalidateParent while it is being built.
    m_thumbs = makeKind(*this);
    m_canvas = new CWxRenderWindow(this, engine, wxDefaultPosition, wxDefaultSize);
    m_scrollBar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxSize(kScrollBarWidth, -1), wxSB_VERTICAL);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 1 gives the canvas all the width that the fixed scroll bar leaves.
    sizer->Add(m_canvas, 1, wxEXPAND);
    sizer->Add(m_scrollBar, 0, wxEXPAND);
    SetSizer(sizer);
    // The canvas takes ownership of the drop target.
    m_canvas->SetDropTarget(new CThumbDropTarget(*m_thumbs));
    Bind(EVT_RENDER_NOTICE, &CWxThumbWindow::OnRenderNotice, this);
    for (const wxEventTypeTag<wxScrollEvent>& type :
         {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_TOP,
          wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE})
        m_scrollBar->Bind(type, &CWxThumbWindow::OnScroll, this);
    // Bound on the canvas, not the panel, because the logic works with the canvas's client size,
    // without the scroll bar.
    m_canvas->Bind(wxEVT_SIZE, &CWxThumbWindow::OnSize, this);
}

CWxThumbWindow::~CWxThumbWindow()
{
    // The drop target refers to the logic: it goes with the canvas, before the logic.
    m_canvas->SetDropTarget(nullptr);
    // No context means no frame was ever drawn and there are no device objects to release. The
    // canvas, a child window, is destroyed later by the base class, so its context still exists
    // here.
    if (m_canvas->GetContext() != nullptr)
        m_thumbs->ReleaseDeviceObjects();
}

// Returns false without drawing while the canvas has no context. Device objects are made on the
// first frame, because they need the context that BeginFrame has just made current. The scroll bar
// is set last, from the logic's state after drawing.
bool CWxThumbWindow::RenderNow()
{
    if (!m_canvas->BeginFrame())
        return false;
    if (!m_thumbs->HasDeviceObjects())
        m_thumbs->CreateDeviceObjects(*m_canvas->GetContext());
    // Materials made since the last frame reach the device before they are drawn.
    m_canvas->GetContext()->GetEngine()->BindUnboundMaterials(m_canvas->GetContext());
    m_thumbs->RenderThumbnails(*m_canvas->GetContext(), m_canvas->GetDevice());
    m_canvas->EndFrame();
    SyncScrollBar();
    return true;
}

void CWxThumbWindow::SyncScrollBar()
{
    // The page is at least 1 and the range at least one page. With page 200 and maximum 500 the
    // bar goes up to 300; with maximum 50 the range becomes 200, equal to the page, and there is
    // nothing to scroll.
    const int page = std::max(1, m_thumbs->GetScrollPage());
    m_scrollBar->SetScrollbar(m_thumbs->GetScrollPosition(), page, std::max(page, m_thumbs->GetScrollMax()), page);
}

void CWxThumbWindow::OnSize(wxSizeEvent& event)
{
    const wxSize size = m_canvas->GetClientSize();
    m_thumbs->OnSize(size.GetWidth(), size.GetHeight());
    // Only marks the canvas for repainting; the drawing comes later through the paint notice.
    m_canvas->Refresh(false);
    event.Skip();
}

void CWxThumbWindow::OnScroll(wxScrollEvent& event)
{
    m_thumbs->HandleVScroll(ScrollCode(event.GetEventType()), event.GetPosition());
    // The logic may settle on another position than the one asked for, so the bar is set from its
    // answer.
    SyncScrollBar();
}

void CWxThumbWindow::OnRenderNotice(CRenderNoticeEvent& event)
{
    switch (event.notice)
    {
    case ERenderNotice::Paint: RenderNow(); break;
    case ERenderNotice::PointerMoved:
        m_thumbs->UpdateHover(event.mouse.x, event.mouse.y);
        // Bit 1 is the left button's flag in the canvas's mouse state. A move without it leaves
        // the payload waiting.
        if (!m_pendingDrag.empty() && (event.mouse.keys & 1u) != 0)
            StartPendingDrag();
        break;
    case ERenderNotice::LeftDown:
        // Cleared before OnLeftDown, so a payload left from an earlier press is dropped while one
        // stored during this call survives.
        m_pendingDrag.clear();
        m_thumbs->UpdateHover(event.mouse.x, event.mouse.y);
        m_thumbs->OnLeftDown();
        break;
    // Released without a move: it was a click, and no drag may start from it later.
    case ERenderNotice::LeftUp: m_pendingDrag.clear(); break;
    case ERenderNotice::RightDown:
        // The hover is brought to the pointer first, so the press and the menu work from the
        // current position.
        m_thumbs->UpdateHover(event.mouse.x, event.mouse.y);
        m_thumbs->OnRightDown();
        ShowContextMenu();
        break;
    default: break;
    }
}

void CWxThumbWindow::ShowContextMenu()
{
    const std::vector<ThumbMenuEntry> entries = m_thumbs->GetContextMenu();
    if (entries.empty())
        return;
    wxMenu menu;
    for (const ThumbMenuEntry& entry : entries)
    {
        // Command 0 stands for a separator and so can't be used for a real entry.
        if (entry.command == 0)
            menu.AppendSeparator();
        else
            menu.Append(entry.command, wxString::FromUTF8(entry.text));
    }
    // Waits until the menu closes; wxID_NONE means it was dismissed without a choice, and no
    // command runs.
    const int chosen = m_canvas->GetPopupMenuSelectionFromUser(menu);
    if (chosen != wxID_NONE)
        m_thumbs->OnCommand(chosen);
}

std::intptr_t CWxThumbWindow::SendNotice(const ThumbNotice& notice)
{
    // Handled before the call returns, so the notice may carry thumbnail pointers and the
    // handler's answer comes back to the logic.
    CThumbNoticeEvent event(EVT_THUMB_NOTICE, GetId());
    event.SetEventObject(this);
    event.notice = notice;
    if (GetParent() != nullptr)
        GetParent()->GetEventHandler()->ProcessEvent(event);
    return event.answer;
}

void CWxThumbWindow::PostNotice(const ThumbNotice& notice)
{
    if (GetParent() == nullptr)
        return;
    auto* event = new CThumbNoticeEvent(EVT_THUMB_NOTICE, GetId());
    event->SetEventObject(this);
    event->notice = notice;
    // Queued notices carry no thumbnails: those may be gone when the event is handled.
    event->notice.first = nullptr;
    event->notice.second = nullptr;
    GetParent()->GetEventHandler()->QueueEvent(event);
}

void CWxThumbWindow::InvalidateParent()
{
    m_canvas->Refresh(false);
}

// Only stores the payload. An empty one counts as no drag, and a second call before the drag
// starts replaces the first.
void CWxThumbWindow::RunDrag(const std::vector<std::uint8_t>& payload)
{
    m_pendingDrag = payload;
}

void CWxThumbWindow::StartPendingDrag()
{
    std::vector<std::uint8_t> payload;
    // The stored payload is emptied before DoDragDrop, which blocks until the drop; pointer moves
    // handled meanwhile find nothing pending and cannot start a second drag.
    payload.swap(m_pendingDrag);
    wxCustomDataObject data(EditorDragFormat());
    data.SetData(payload.size(), payload.data());
    wxDropSource source(data, m_canvas);
    // Allows moving as well as copying; the drop target's effect decides which one applies.
    source.DoDragDrop(wxDrag_AllowMove);
}

} // namespace editor
