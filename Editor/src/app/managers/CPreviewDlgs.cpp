#include "CPreviewDlgs.h"

#include "CWxRenderWindow.h"
#include "ThumbEvents.h"
#include "TxObject.h"
#include "zelVContext.h"

namespace editor
{

namespace
{
constexpr unsigned long kClearAllBuffers = 7;
const wxSize kCheckpointSize(375, 286);
const wxSize kSoftShadowSize(621, 518);
} // namespace

CPreviewToolWindow::CPreviewToolWindow(wxWindow* parent, CZelVideoEngine* engine, EKind kind)
    : wxFrame(parent, wxID_ANY, kind == EKind::Checkpoint ? kCheckpointPreviewCaption : kSoftShadowPreviewCaption,
              wxDefaultPosition, kind == EKind::Checkpoint ? kCheckpointSize : kSoftShadowSize,
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT |
                  (kind == EKind::Checkpoint ? wxRESIZE_BORDER : 0)),
      m_pEngine(engine), m_eKind(kind),
      m_slot([this] { return new CWxRenderWindow(this, m_pEngine, wxPoint(0, 0), GetClientSize()); },
             [](CWxRenderWindow* window) { window->Destroy(); })
{
    Bind(EVT_RENDER_NOTICE, &CPreviewToolWindow::OnRenderNotice, this);
    Bind(wxEVT_CLOSE_WINDOW, &CPreviewToolWindow::OnClose, this);
    Bind(wxEVT_SIZE, &CPreviewToolWindow::OnSize, this);
}

CPreviewToolWindow::~CPreviewToolWindow() = default;

void CPreviewToolWindow::ShowFor(CTxObject* object)
{
    m_slot.Open();
    SetPreviewObject(object);
    Show();
}

void CPreviewToolWindow::SetPreviewObject(CTxObject* object)
{
    m_pObject = object;
    const char* caption = m_eKind == EKind::Checkpoint ? kCheckpointPreviewCaption : kSoftShadowPreviewCaption;
    SetTitle(wxString::FromUTF8(PreviewTitle(object != nullptr ? object->GetName() : nullptr, caption).c_str()));
    if (CWxRenderWindow* window = m_slot.Get())
        window->Refresh(false);
}

bool CPreviewToolWindow::PaintNow()
{
    CWxRenderWindow* window = m_slot.Get();
    if (window == nullptr || !window->BeginFrame())
        return false;
    CZelVContext& context = *window->GetContext();
    context.BeginRender();
    // The checkpoint view over the level is drawn by the game's renderer once the level view is
    // hosted here; until then every object shows the cleared frame, as one that is not a
    // checkpoint does. The soft-shadow window presents the empty frame.
    if (m_eKind == EKind::Checkpoint)
        context.Clear(kClearAllBuffers);
    context.EndRender(window->GetDevice());
    window->EndFrame();
    ++m_nPaints;
    return true;
}

void CPreviewToolWindow::OnRenderNotice(CRenderNoticeEvent& event)
{
    if (event.notice == ERenderNotice::Paint)
        PaintNow();
}

void CPreviewToolWindow::OnClose(wxCloseEvent&)
{
    // Closing hides the window and lets its render window go; showing it again makes a new one.
    m_slot.Close();
    Hide();
}

void CPreviewToolWindow::OnSize(wxSizeEvent& event)
{
    if (m_eKind == EKind::Checkpoint)
        if (CWxRenderWindow* window = m_slot.Get())
        {
            window->SetSize(0, 0, GetClientSize().GetWidth(), GetClientSize().GetHeight());
            window->Refresh(false);
        }
    event.Skip();
}

} // namespace editor
