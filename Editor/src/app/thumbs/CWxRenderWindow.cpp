/*
 * Hosts a GL canvas for the thumbnails and turns its wx events into calls on the render window
 * rules. The rules answer through SendRenderNotice and PostRenderNotice, which carry notices to
 * the wx parent. The parent draws between BeginFrame and EndFrame, and the first frame on a
 * visible canvas makes the driver context. That context lives until the window is destroyed.
 */
#include "CWxRenderWindow.h"

#include <wx/dcclient.h>
#include <wx/utils.h>

#include "ThumbEvents.h"
#include "zelVContext.h"
#include "zelVideoEngine.h"

namespace editor
{

wxDEFINE_EVENT(EVT_RENDER_NOTICE, CRenderNoticeEvent);
wxDEFINE_EVENT(EVT_THUMB_NOTICE, CThumbNoticeEvent);

namespace
{

// The key flags a viewport reads: the mouse buttons and the modifier keys.
constexpr std::uint32_t kKeyLeft = 0x0001;
constexpr std::uint32_t kKeyRight = 0x0002;
constexpr std::uint32_t kKeyShift = 0x0004;
constexpr std::uint32_t kKeyControl = 0x0008;
constexpr std::uint32_t kKeyMiddle = 0x0010;

// Packs the button and modifier state into one flag word; the left button held with Shift gives
// 0x0001 | 0x0004 = 0x0005. The wheel rotation is passed on unscaled.
RenderMouse MouseOf(const wxMouseEvent& event)
{
    RenderMouse mouse;
    mouse.x = event.GetX();
    mouse.y = event.GetY();
    mouse.keys = (event.LeftIsDown() ? kKeyLeft : 0) | (event.RightIsDown() ? kKeyRight : 0) |
                 (event.MiddleIsDown() ? kKeyMiddle : 0) | (event.ShiftDown() ? kKeyShift : 0) |
                 (event.ControlDown() ? kKeyControl : 0);
    mouse.wheelDelta = event.GetWheelRotation();
    return mouse;
}

wxGLAttributes CanvasAttributes()
{
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8).EndList();
    return attributes;
}

} // namespace

CWxRenderWindow::CWxRenderWindow(wxWindow* parent, CZelVideoEngine* engine, const wxPoint& position, const wxSize& size)
    : wxGLCanvas(parent, CanvasAttributes(), kRenderWindowId, position, size, wxFULL_REPAINT_ON_RESIZE),
      m_pEngine(engine), m_viewport(std::make_unique<CEditorViewport>("Render")),
      m_viewportWindow(std::make_unique<CWxViewportWindow>(this)),
      m_viewportInput(std::make_unique<CEditorViewportInput>(*m_viewport)), m_rules(*this, m_viewportInput.get())
{
    m_viewport->SetWindow(m_viewportWindow.get());
    // Tells wx that the paint handler covers the whole area, so the background is not erased first
    // and does not flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CWxRenderWindow::OnPaint, this);
    Bind(wxEVT_SET_CURSOR, &CWxRenderWindow::OnSetCursor, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        m_viewport->OnSize(); // the panes follow the canvas
        event.Skip();
    });
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
          wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MOUSEWHEEL})
        Bind(type, &CWxRenderWindow::OnMouse, this);
}

// The viewport drops its window first: members are destroyed in reverse order, so the viewport
// window goes before the viewport that points to it. The context is destroyed here, while the base
// class still holds the X window it was made on.
CWxRenderWindow::~CWxRenderWindow()
{
    m_viewport->SetWindow(nullptr);
    if (m_pContext != nullptr && m_pEngine != nullptr)
        m_pEngine->DestroyContext(m_pContext);
}

CZelVContext* CWxRenderWindow::EnsureContext()
{
    // An existing context is returned even while the canvas is hidden. Otherwise null means "not
    // yet", and the next call tries again; the X window is asked for only once the canvas is on
    // screen.
    if (m_pContext != nullptr || m_pEngine == nullptr || !IsShownOnScreen())
        return m_pContext;
    // Shares textures and models with the engine's main context.
    m_pContext = m_pEngine->CreateContext(m_pEngine->GetContext(), wxGetX11Display(),
                                          reinterpret_cast<ZELHWND>(static_cast<std::uintptr_t>(GetXWindow())));
    return m_pContext;
}

void* CWxRenderWindow::GetDevice() const
{
    return wxGetX11Display();
}

bool CWxRenderWindow::BeginFrame()
{
    if (EnsureContext() == nullptr)
        return false;
    // The previous context is kept in a single slot, so frames must not nest. Call EndFrame only
    // after a true answer.
    m_pPrevious = m_pEngine->SetContext(m_pContext, GetDevice());
    const wxSize size = GetClientSize();
    m_pContext->SetViewport(0, 0, size.GetWidth(), size.GetHeight());
    return true;
}

void CWxRenderWindow::EndFrame()
{
    m_pEngine->SetContext(m_pPrevious);
    m_pPrevious = nullptr;
}

// The event lives on the stack and is handled before this returns, so the handler's answer can be
// read back. With no parent or no handler, the event's initial answer is returned.
std::intptr_t CWxRenderWindow::SendRenderNotice(ERenderNotice notice, const RenderMouse& mouse)
{
    CRenderNoticeEvent event(EVT_RENDER_NOTICE, GetId());
    event.SetEventObject(this);
    event.notice = notice;
    event.mouse = mouse;
    if (GetParent() != nullptr)
        GetParent()->GetEventHandler()->ProcessEvent(event);
    return event.answer;
}

void CWxRenderWindow::PostRenderNotice(ERenderNotice notice)
{
    if (GetParent() == nullptr)
        return;
    // On the heap because QueueEvent takes ownership and deletes it after handling. No mouse state
    // is filled in.
    auto* event = new CRenderNoticeEvent(EVT_RENDER_NOTICE, GetId());
    event->SetEventObject(this);
    event->notice = notice;
    GetParent()->GetEventHandler()->QueueEvent(event);
}

void CWxRenderWindow::OnPaint(wxPaintEvent&)
{
    // A paint handler has to create a wxPaintDC even when it draws by other means; without it the
    // area can stay invalid and be painted again and again.
    wxPaintDC validate(this);
    m_rules.OnPaint();
}

void CWxRenderWindow::OnSetCursor(wxSetCursorEvent& event)
{
    // For other answers the event is left as it came, and wx picks the cursor.
    if (m_rules.OnSetCursor() == ERenderCursor::Arrow)
        event.SetCursor(*wxSTANDARD_CURSOR);
}

void CWxRenderWindow::OnMouse(wxMouseEvent& event)
{
    const RenderMouse mouse = MouseOf(event);
    const wxEventType type = event.GetEventType();
    // wx event types are values assigned at run time, not constants, so a switch cannot be used
    // here.
    if (type == wxEVT_MOTION)
        m_rules.OnMouseMove(mouse);
    else if (type == wxEVT_LEFT_DOWN)
        m_rules.OnLeftDown(mouse);
    else if (type == wxEVT_LEFT_UP)
        m_rules.OnLeftUp(mouse);
    else if (type == wxEVT_LEFT_DCLICK)
        m_rules.OnLeftDoubleClick(mouse);
    else if (type == wxEVT_RIGHT_DOWN)
        m_rules.OnRightDown(mouse);
    else if (type == wxEVT_RIGHT_UP)
        m_rules.OnRightUp(mouse);
    else if (type == wxEVT_MIDDLE_DOWN)
        m_rules.OnMiddleDown(mouse);
    else if (type == wxEVT_MIDDLE_UP)
        m_rules.OnMiddleUp(mouse);
    else if (type == wxEVT_MOUSEWHEEL)
        m_rules.OnWheel(mouse);
    // Lets wx go on with its own handling of the mouse event.
    event.Skip();
}

} // namespace editor
