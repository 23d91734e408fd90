/*
 * Runs a small floating tool window in one of two kinds, which differ in caption, size and
 * drawing: a checkpoint's view of the level with the game's frame over it, or an empty picture for
 * soft shadows. ShowFor opens the render window held by m_slot and sets the object; paint notices
 * then lead to PaintNow. Closing releases the render window but keeps the tool window, so the
 * methods that draw, refresh or resize check m_slot for null first.
 */
#include "CPreviewDlgs.h"

#include <cmath>

#include "CWxRenderWindow.h"
#include "ThumbEvents.h"
#include "TumbleMgr.h"
#include "TxObject.h"
#include "TxStockAssets.h"
#include "zelVContext.h"
#include "zelVLight.h"

namespace editor
{

namespace
{
constexpr unsigned long kClearAllBuffers = 7;
constexpr float kLevelDepthNear = 0.5f;
constexpr float kFrameHalfWidth = 4.1f;
constexpr float kFrameHalfHeight = 3.1f;
constexpr float kFrameNear = 0.1f;
constexpr float kFrameFar = 1000.0f;
constexpr float kFrameEyeDistance = 10.0f;
constexpr float kLightX = 15.0f;
constexpr float kLightY = 25.0f;
constexpr float kLightZ = 6.0f;
// The game's on-screen frame, drawn over the view in this order.
const char* const kFrameParts[] = {"TopBar",     "TopBar2", "SideBar", "SideBar2", "BottomBar",
                                   "BottomBar2", "Cyl",     "Plane01", "Plane02",  "Box01"};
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
             [this](CWxRenderWindow* window) {
                 // A later render window may get the same address, so the mark is cleared;
                 // otherwise DrawCheckpointView could take the new window for one that already has
                 // its light.
                 m_pLitWindow = nullptr;
                 window->Destroy();
             })
{
    Bind(EVT_RENDER_NOTICE, &CPreviewToolWindow::OnRenderNotice, this);
    Bind(wxEVT_CLOSE_WINDOW, &CPreviewToolWindow::OnClose, this);
    Bind(wxEVT_SIZE, &CPreviewToolWindow::OnSize, this);
}

CPreviewToolWindow::~CPreviewToolWindow() = default;

void CPreviewToolWindow::ShowFor(CTxObject* object)
{
    // Opened first, so that SetPreviewObject finds a render window to refresh.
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
    if (window == nullptr)
        return false;
    CheckpointCamera camera;
    // The camera is used only if this is true. A checkpoint window without one still clears and
    // presents, and the soft-shadow kind does not ask for one.
    const bool drawsLevel = m_eKind == EKind::Checkpoint && GetCheckpointCamera(m_pObject, camera);
    // The game's frame is loaded on first use, and loading a material takes the engine's render
    // control, which the frame below holds from BeginRender on (it is not re-entrant): fetch it first.
    CZelVModel* gameFrame = drawsLevel ? TumbleMgr_GetUISkinModel() : nullptr;
    if (!window->BeginFrame())
        return false;
    CZelVContext& context = *window->GetContext();
    context.BeginRender();
    // The soft-shadow window presents the empty frame.
    if (m_eKind == EKind::Checkpoint)
    {
        context.Clear(kClearAllBuffers);
        if (drawsLevel)
            DrawCheckpointView(context, camera, gameFrame, window->GetClientSize());
    }
    context.EndRender(window->GetDevice());
    window->EndFrame();
    ++m_nPaints;
    return true;
}

void CPreviewToolWindow::DrawCheckpointView(CZelVContext& context, const CheckpointCamera& camera, CZelVModel* frame,
                                            const wxSize& size)
{
    // A window squeezed to zero height would divide by zero, so the ratio falls back to 1; a size
    // of 375 by 250 gives 1.5.
    const float aspect = size.GetHeight() > 0 ? float(size.GetWidth()) / float(size.GetHeight()) : 1.0f;
    context.SetViewport(0, 0, size.GetWidth(), size.GetHeight());
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    context.IdentityTransform();
    context.Perspective(kCheckpointFieldOfView, aspect, kCheckpointNear, kCheckpointFar);
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context.IdentityTransform();
    context.LookAt(camera.eye[0], camera.eye[1], camera.eye[2], camera.target[0], camera.target[1], camera.target[2],
                   camera.up[0], camera.up[1], camera.up[2]);
    // The level behind (depth 0.5 to 1), the game's frame in front (0 to 0.5), one depth buffer.
    TumbleMgr_RefreshActiveEnvironment(1);
    // Squeezes the level into the far half: its nearest depth, 0, is stored as 0.5 and its
    // farthest stays 1. The frame's depths end at 0.5, so it covers the level without a depth
    // clear in between.
    context.SetDepthRange(kLevelDepthNear, 1.0f);
    TumbleMgr_SetDrawFlags(kCheckpointDrawFlags);
    TumbleMgr_Render();
    // Flushed before the depth range and matrices change, so that anything still queued is drawn
    // with the level's settings.
    context.Flush(nullptr);
    if (frame != nullptr)
    {
        context.SetDepthRange(0.0f, kLevelDepthNear);
        context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
        context.IdentityTransform();
        // A fixed area of 8.2 by 6.2 units fills the view whatever its size, so the frame
        // stretches with the window. With the eye at z = 10, the depths kept run from z = 9.9 to z
        // = -990.
        context.Ortho(-kFrameHalfWidth, kFrameHalfWidth, -kFrameHalfHeight, kFrameHalfHeight, kFrameNear, kFrameFar);
        context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
        context.IdentityTransform();
        context.LookAt(0, 0, kFrameEyeDistance, 0, 0, 0, 0, 1, 0);
        if (m_pLitWindow != m_slot.Get())
        {
            // The frame's light, added once to each render window's context.
            if (CZelVLight* light = context.AddLight(nullptr))
            {
                // The length is the square root of 225 + 625 + 36 = 886, about 29.77, which makes
                // the unit direction about (0.50, 0.84, 0.20).
                const float length = std::sqrt(kLightX * kLightX + kLightY * kLightY + kLightZ * kLightZ);
                light->SetType(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL);
                light->SetDirection(VTriple{kLightX / length, kLightY / length, kLightZ / length});
                light->SetAmbientColor(Color4{1, 1, 1, 1});
                light->SetDiffuseColor(Color4{1, 1, 1, 1});
                light->SetConstantAttenuation(0.0f);
                light->SetEnabled(1);
            }
            m_pLitWindow = m_slot.Get();
        }
        context.EnableLighting(1);
        context.PushState();
        for (const char* part : kFrameParts)
            context.CallMeshSubdivision(frame, part);
        context.Flush(nullptr);
        context.PopState();
    }
    // Back to the full range, since the level pass has narrowed it even when there is no frame to
    // draw.
    context.SetDepthRange(0.0f, 1.0f);
}

void CPreviewToolWindow::OnRenderNotice(CRenderNoticeEvent& event)
{
    if (event.notice == ERenderNotice::Paint)
        PaintNow();
}

// The event is not skipped, so wxFrame's default handler, which would destroy the window, does not
// run.
void CPreviewToolWindow::OnClose(wxCloseEvent&)
{
    // Closing hides the window and lets its render window go; showing it again makes a new one.
    m_slot.Close();
    Hide();
}

void CPreviewToolWindow::OnSize(wxSizeEvent& event)
{
    // Only this kind has a resize border; with the slot closed there is no render window to fit.
    if (m_eKind == EKind::Checkpoint)
        if (CWxRenderWindow* window = m_slot.Get())
        {
            window->SetSize(0, 0, GetClientSize().GetWidth(), GetClientSize().GetHeight());
            window->Refresh(false);
        }
    event.Skip();
}

} // namespace editor
