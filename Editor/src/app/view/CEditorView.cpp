#include "CEditorView.h"

#include <cstdio>
#include <cstring>

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "CEditorViewport.h"
#include "CPlayThreadMutex.h"
#include "EditorSettings.h"
#include "EditorShared.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxButton.h"
#include "TxWorldObject.h"
#include "TxWorldObjectIterator.h"
#include "zelMemoryStream.h"
#include "zelVContext.h"
#include "zelVFindPoly.h"
#include "zelVFont.h"
#include "zelVLight.h"
#include "zelVideoEngine.h"

#if __has_include("TxResources_editor.h")
#include "TxResources_editor.h"
#define EDITOR_VIEW_HAS_RESOURCES 1
#endif

namespace editor
{
namespace
{
// Buffers of gfxClear: colour 1, depth 2, stencil 4.
constexpr unsigned long kClearAll = 7;
constexpr unsigned long kClearDepth = 2;
constexpr Color4 kBackground{0.6f, 0.6f, 0.6f, 0.0f};
constexpr std::uint32_t kOverlayFontResource = 235;
// Kinds of the core's draw flags: dominoes and world objects, the rest of the scene.
constexpr std::uint32_t kSolidKinds = 0x3;
constexpr std::uint32_t kSceneKindsExcluded = 0xB;
constexpr std::uint32_t kHiddenCameraKinds = 0xF976FEFFu;
constexpr std::uint32_t kPlayHiddenKinds = 0xFFEFFFFFu;
constexpr std::uint32_t kAllKinds = 0xFFFFFFFFu;
constexpr std::uint32_t kDominoKind = 0x1;
constexpr float kNumberRaise = 5.01f;
constexpr int kPrintOverlay = 5;
constexpr Color4 kActiveLabel{1, 1, 1, 1};
constexpr Color4 kOtherLabel{0.8f, 0.8f, 0.8f, 1};
// Status panes.
constexpr int kPaneText = 0;
constexpr int kPaneCoordinates = 1;
constexpr int kPaneObject = 2;

wxGLAttributes CanvasAttributes()
{
    const std::uint32_t samples = ReadEditorVideoDWord("DesiredAntiAliasingLevel", 0);
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8);
    if (samples > 0)
        attributes.SampleBuffers(1).Samplers(static_cast<int>(samples));
    attributes.EndList();
    if (samples > 0 && !wxGLCanvas::IsDisplaySupported(attributes))
    {
        // No multisample visual on this display: a plain one.
        wxGLAttributes plain;
        plain.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8).EndList();
        return plain;
    }
    return attributes;
}

CEditorView* g_pAnimatingView = nullptr;
} // namespace

CEditorView::CEditorView(wxWindow* parent, IEditorViewFrame& frame)
    : wxGLCanvas(parent, CanvasAttributes(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS), m_Frame(frame),
      m_Window(this)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CEditorView::OnPaint, this);
    Bind(wxEVT_SIZE, &CEditorView::OnSize, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MIDDLE_DOWN,
                      wxEVT_MIDDLE_UP, wxEVT_MOTION, wxEVT_MOUSEWHEEL})
        Bind(type, &CEditorView::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &CEditorView::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &CEditorView::OnKeyUp, this);
    Bind(wxEVT_CHAR, &CEditorView::OnChar, this);
    Bind(wxEVT_TIMER, &CEditorView::OnTimer, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    g_pAnimatingView = this;
    CCamera::SetAnimationHooks(
        [](CCamera* camera) {
            if (g_pAnimatingView != nullptr)
                g_pAnimatingView->StartCameraAnimation(camera);
        },
        [](CCamera*) {
            if (g_pAnimatingView != nullptr)
                g_pAnimatingView->StopCameraAnimation();
        });
}

CEditorView::~CEditorView()
{
    if (g_pAnimatingView == this)
    {
        g_pAnimatingView = nullptr;
        CCamera::SetAnimationHooks(nullptr, nullptr);
    }
    for (auto& [id, timer] : m_Timers)
        timer->Stop();
    DestroyRenderContext();
}

void CEditorView::DetachFromFrame()
{
    if (CEditorViewport* viewport = GetActiveViewport(); viewport != nullptr && viewport->GetWindow() == &m_Window)
        viewport->SetWindow(nullptr);
    for (auto& [id, timer] : m_Timers)
        timer->Stop();
    DestroyRenderContext();
    m_bDetached = true;
}

CEditorViewport* CEditorView::GetActiveViewport()
{
    return m_bDetached ? nullptr : m_Frame.GetViewActiveViewport();
}

void CEditorView::BindViewport(CEditorViewport& viewport)
{
    if (viewport.GetWindow() == &m_Window)
        return;
    viewport.SetWindow(&m_Window);
    viewport.OnSize();
}

CCamera* CEditorView::GetActiveCamera()
{
    CEditorViewport* viewport = GetActiveViewport();
    if (viewport == nullptr)
        return nullptr;
    BindViewport(*viewport);
    return viewport->GetActiveCamera();
}

// ---- render context ----

bool CEditorView::EnsureRenderContext()
{
    if (m_pContext != nullptr)
        return true;
    if (m_bDetached)
        return false;
    CZelVideoEngine* engine = m_Frame.GetViewVideoEngine();
    if (m_bContextFailed || engine == nullptr || GetXWindow() == 0 || !IsShownOnScreen())
        return false;
    m_Gfx.SetVideoEngine(engine);
    const std::uint32_t samples = ReadEditorVideoDWord("DesiredAntiAliasingLevel", 0);
    engine->SetProperty(CZelString("DesiredAntiAliasingLevel"), CZelVariant(static_cast<std::int32_t>(samples)));
    auto* display = wxGetX11Display();
    m_pContext = m_Gfx.gfxCreateContext(engine->GetContext(), display,
                                        reinterpret_cast<ZELHWND>(static_cast<std::uintptr_t>(GetXWindow())));
    if (m_pContext == nullptr || m_pContext->IsValid() == 0)
    {
        if (m_pContext != nullptr)
            m_Gfx.gfxDestroyContext(m_pContext);
        m_pContext = nullptr;
        m_bContextFailed = true;
        return false;
    }
    m_Gfx.gfxSetContext(m_pContext, display);
    m_Gfx.gfxClearColor(kBackground.r, kBackground.g, kBackground.b, kBackground.a);
    m_pLight = engine->CreateLight(nullptr);
    if (m_pLight != nullptr)
    {
        m_pLight->SetType(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL);
        m_pLight->SetDirection(VTriple{0, 0, 1});
        m_pLight->SetAmbientColor(Color4{0.5f, 0.5f, 0.5f, 1});
        m_pLight->SetDiffuseColor(Color4{0.8f, 0.8f, 0.8f, 1});
        m_pLight->SetSpecularColor(Color4{1, 1, 1, 1});
    }
#ifdef EDITOR_VIEW_HAS_RESOURCES
    const auto font = TxFindResource(g_txResources_editor, "MATERIAL", kOverlayFontResource);
    if (!font.empty())
    {
        CZelMemoryStream stream(font.data(), static_cast<ZELDWORD>(font.size()), 0);
        m_pFont = m_Gfx.gfxLoadFont(&stream, static_cast<long>(font.size()), 1);
    }
#endif
    return true;
}

void CEditorView::DestroyRenderContext()
{
    if (m_pLight != nullptr)
        m_pLight->Release();
    m_pLight = nullptr;
    if (m_pFont != nullptr)
        m_pFont->Release();
    m_pFont = nullptr;
    if (m_pContext != nullptr)
    {
        CZelVideoEngine* engine = m_Gfx.GetVideoEngine();
        if (engine != nullptr && engine->GetContext() == m_pContext)
            engine->SetContext(nullptr, wxGetX11Display());
        m_Gfx.gfxDestroyContext(m_pContext);
    }
    m_pContext = nullptr;
}

// ---- painting ----

void CEditorView::FillBackground(wxDC& dc)
{
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_DESKTOP)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    const wxSize size = GetClientSize();
    dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
}

void CEditorView::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    CPlayThreadMutex hold;
    CEditorViewport* viewport = GetActiveViewport();
    if (viewport != nullptr)
        BindViewport(*viewport);
    const wxSize size = GetClientSize();
    if (viewport == nullptr || size.GetWidth() < 2 || size.GetHeight() < 2 || !EnsureRenderContext())
    {
        FillBackground(dc);
        return;
    }
    DrawFrame(*viewport);
}

void CEditorView::DrawFrame(CEditorViewport& viewport)
{
    auto* display = wxGetX11Display();
    m_Gfx.gfxSetContext(m_pContext, display);
    m_Gfx.gfxBeginRender();
    if (m_pFont != nullptr)
        m_Gfx.gfxSetFont(m_pFont);
    const wxSize size = GetClientSize();
    // A swapped back buffer holds nothing of the last frame: every pane is drawn each paint, on a
    // buffer cleared once (a pane's clear would wipe its neighbours).
    m_Gfx.gfxSetViewport(0, 0, size.GetWidth(), size.GetHeight());
    m_Gfx.gfxClearColor(kBackground.r, kBackground.g, kBackground.b, kBackground.a);
    m_Gfx.gfxClear(kClearAll);
    CCamera* active = viewport.GetActiveCamera();
    if (viewport.GetVisiblePaneCount() == 1)
    {
        if (active != nullptr)
            DrawPane(viewport, *active, true);
    }
    else
    {
        for (int slot = 0; slot < kPaneCameraCount; ++slot)
            if (CCamera* camera = viewport.GetCamera(slot))
                DrawPane(viewport, *camera, camera == active);
    }
    DrawTopStrips();
    if (CTxButton* tool = m_Frame.GetViewCurrentTool())
        tool->RenderOverlay();
    m_Gfx.gfxEndRender(display);
}

void CEditorView::DrawPane(CEditorViewport& viewport, CCamera& camera, bool active)
{
    camera.UpdateViewportSize();
    camera.Look();
    m_Gfx.gfxClear(kClearDepth);
    if (m_bRefreshEnvironment)
    {
        TumbleMgr_RefreshActiveEnvironment(1);
        m_bRefreshEnvironment = false;
    }
    const bool playing = m_Frame.IsViewPlaying();
    if (!playing)
        camera.RenderReferencePlanes();
    DrawScene(camera);
    if (CTxButton* tool = m_Frame.GetViewCurrentTool())
        tool->Render();
    m_Gfx.gfxFlush(nullptr);
    m_Gfx.gfxEnableLighting(0);
    if (ReadEditorDWord("DisplayNumbers", 0) != 0)
        DrawDominoNumbers(camera);
    const IViewportHost& host = GetViewportHost();
    if (GetFocusObject() != nullptr && !const_cast<IViewportHost&>(host).IsPickUpMode() &&
        !const_cast<IViewportHost&>(host).IsPickMaterialMode())
    {
        camera.RenderHandles(viewport.GetTransformMode());
        m_Gfx.gfxFlush(nullptr);
    }
    if (camera.GetType() == CAMERA_ORTHOGRAPHIC)
        camera.RenderInterface();
    if (m_Frame.GetViewCurrentTool() == nullptr && !m_Strip.IsShowing())
    {
        OverlayPlayState play;
        play.playing = playing;
        camera.RenderOverlayText(active ? kActiveLabel : kOtherLabel, viewport.GetName(), play);
    }
    m_Gfx.gfxFlush(nullptr);
    camera.Validate();
}

void CEditorView::DrawScene(CCamera& camera)
{
    m_Gfx.gfxEnableLighting(1);
    const std::uint32_t kinds = GetVisibleObjectKinds();
    TumbleMgr_SetDrawFlags(kinds & kSolidKinds);
    switch (camera.GetViewSolidsStyle())
    {
    case 0:
        m_Gfx.gfxLockRenderMesh(ZEL_MESH_WIRE_TRIANGLES);
        TumbleMgr_Render();
        m_Gfx.gfxUnlockRenderMesh();
        break;
    case 1:
        m_Gfx.gfxEnableTextures(0);
        TumbleMgr_Render();
        m_Gfx.gfxFlush(nullptr);
        m_Gfx.gfxEnableTextures(1);
        break;
    case 3:
        TumbleMgr_SetDrawFlags(0);
        TumbleMgr_Render();
        if (CTxBasicDominoSet* set = TumbleMgr_GetActiveDominoSet())
            set->DrawCollisionFaces();
        m_Gfx.gfxFlush(nullptr);
        TumbleMgr_SetDrawFlags(kinds & kSolidKinds);
        m_Gfx.gfxLockRenderMesh(ZEL_MESH_WIRE_TRIANGLES);
        TumbleMgr_Render();
        m_Gfx.gfxUnlockRenderMesh();
        return;
    case 4:
        m_Gfx.gfxEnableLighting(0);
        if (CTxBasicDominoSet* set = TumbleMgr_GetActiveDominoSet())
            set->DrawAllFaces();
        return;
    default: TumbleMgr_Render(); break;
    }
    const bool playing = m_Frame.IsViewPlaying();
    const bool camerasShown = !playing || ReadEditorDWord("ShowCamerasOnPlayback", 0) != 0;
    std::uint32_t flags = camerasShown ? kinds : (kinds & kHiddenCameraKinds);
    if (playing)
        flags &= kPlayHiddenKinds;
    TumbleMgr_SetDrawFlags(flags & ~kSceneKindsExcluded);
    TumbleMgr_Render();
    TumbleMgr_SetDrawFlags(kAllKinds);
    TumbleMgr_RenderSelections(1);
}

void CEditorView::DrawDominoNumbers(CCamera& camera)
{
    CTxBasicDominoSet* set = TumbleMgr_GetActiveDominoSet();
    if (set == nullptr)
        return;
    const NumberSettings settings = ReadNumberSettings();
    m_Gfx.gfxDepthFunc(ZEL_DEPTH_OFF);
    m_Gfx.gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.8f, 0.8f, 0.8f, 1);
    m_Gfx.gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.8f, 0.8f, 0.8f, 1);
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set->GetFirstObject(kDominoKind, iterator); object != nullptr;
         object = set->GetNextObject(iterator))
    {
        const VTriple centre = object->GetCenter();
        if (!ShowsNumber(object->GetID(), TruncatedDistance(camera.GetEye(), centre), settings))
            continue;
        char text[16];
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(object->GetID()));
        m_Gfx.gfxPrint(centre.x, centre.y + kNumberRaise, centre.z, text, kPrintOverlay);
    }
    m_Gfx.gfxEnableLighting(1);
    m_Gfx.gfxDepthFunc(ZEL_DEPTH_TEST_WRITE);
}

void CEditorView::DrawTopStrips()
{
    if (!m_Strip.IsShowing())
        return;
    const wxSize size = GetClientSize();
    const float bottom = 1.0f - 2.0f * static_cast<float>(kStripHeight) / static_cast<float>(size.GetHeight());
    const StripColours colours = MessageStripColours(m_Strip.GetType());
    m_Gfx.gfxSetViewport(0, 0, size.GetWidth(), size.GetHeight());
    m_Gfx.gfxPushState();
    m_Gfx.gfxEnableLighting(0);
    m_Gfx.gfxDepthFunc(ZEL_DEPTH_OFF);
    m_Gfx.gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    m_Gfx.gfxLoadIdentity();
    m_Gfx.gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    m_Gfx.gfxLoadIdentity();
    auto vertex = [](float x, float y, const VTriple& c) {
        PolyVert v{};
        v.pos = VTriple{x, y, 0};
        v.color = Color4{c.x, c.y, c.z, 1};
        return v;
    };
    const PolyVert band[4] = {vertex(-1, 1, colours.band), vertex(-1, bottom, colours.band), vertex(1, 1, colours.band),
                              vertex(1, bottom, colours.band)};
    m_Gfx.gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, band);
    constexpr float kLine = 0.005f;
    const PolyVert line[4] = {vertex(-1, bottom, colours.line), vertex(-1, bottom - kLine, colours.line),
                              vertex(1, bottom, colours.line), vertex(1, bottom - kLine, colours.line)};
    m_Gfx.gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, line);
    m_Gfx.gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, colours.text.x, colours.text.y, colours.text.z, 1);
    m_Gfx.gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, colours.text.x, colours.text.y, colours.text.z, 1);
    m_Gfx.gfxPrint(-0.99f, bottom + kLine, 0, m_Strip.GetDisplayText().c_str(), kPrintOverlay);
    m_Gfx.gfxPopState();
}

// ---- input ----

std::uint32_t CEditorView::Flags(const wxMouseEvent& event) const
{
    std::uint32_t flags = 0;
    flags |= event.LeftIsDown() ? kKeyLeftButton : 0;
    flags |= event.RightIsDown() ? kKeyRightButton : 0;
    flags |= event.MiddleIsDown() ? kKeyMiddleButton : 0;
    flags |= event.ShiftDown() ? kKeyShift : 0;
    flags |= event.ControlDown() ? kKeyControl : 0;
    return flags;
}

void CEditorView::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (CEditorViewport* viewport = GetActiveViewport())
    {
        BindViewport(*viewport);
        viewport->OnSize();
    }
    Refresh(false);
}

void CEditorView::OnMouse(wxMouseEvent& event)
{
    event.Skip();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN)
        SetFocus();
    const int x = event.GetX(), y = event.GetY();
    if (type == wxEVT_MOTION && !m_Moves.Accept(x, y))
        return;
    CEditorViewport* viewport = GetActiveViewport();
    if (viewport == nullptr)
        return;
    BindViewport(*viewport);
    CPlayThreadMutex hold;
    const std::uint32_t flags = Flags(event);
    if (type == wxEVT_LEFT_DOWN)
        viewport->OnPrimaryButtonDown(flags, x, y);
    else if (type == wxEVT_LEFT_UP)
        viewport->OnPrimaryButtonUp(flags, x, y);
    else if (type == wxEVT_RIGHT_DOWN)
        viewport->OnSecondaryButtonDown(flags, x, y);
    else if (type == wxEVT_RIGHT_UP)
        viewport->OnSecondaryButtonUp(flags, x, y);
    else if (type == wxEVT_MIDDLE_DOWN)
        viewport->OnMiddleButtonDown(flags, x, y);
    else if (type == wxEVT_MIDDLE_UP)
        viewport->OnMiddleButtonUp(flags, x, y);
    else if (type == wxEVT_MOTION)
    {
        ++m_nForwardedMoves;
        viewport->OnMouseMove(flags, x, y);
    }
    else if (type == wxEVT_MOUSEWHEEL)
        viewport->OnMouseWheel(flags, static_cast<short>(event.GetWheelRotation()), x, y);
}

void CEditorView::OnKeyDown(wxKeyEvent& event)
{
    event.Skip();
    if (m_bDetached)
        return;
    if (event.GetKeyCode() == WXK_SHIFT)
    {
        if (CCamera* camera = GetActiveCamera())
        {
            camera->SetPanMode(PAN_VIEW_PLANE);
            if (camera->GetMode() == CAMERA_MODE_PAN)
            {
                const wxPoint at = ScreenToClient(wxGetMousePosition());
                camera->OnPanBtnDown(at.x, at.y);
            }
        }
    }
    else if (event.GetKeyCode() == WXK_DELETE)
        m_Frame.RunViewCommand(kCommandDelete);
}

void CEditorView::OnKeyUp(wxKeyEvent& event)
{
    event.Skip();
    if (m_bDetached)
        return;
    if (event.GetKeyCode() != WXK_SHIFT)
        return;
    if (CCamera* camera = GetActiveCamera())
    {
        camera->SetPanMode(PAN_GROUND_PLANE);
        if (camera->GetMode() == CAMERA_MODE_PAN)
        {
            const wxPoint at = ScreenToClient(wxGetMousePosition());
            camera->OnPanBtnDown(at.x, at.y);
        }
    }
}

void CEditorView::OnChar(wxKeyEvent& event)
{
    event.Skip();
    if (m_bDetached)
        return;
    if (CTxButton* tool = m_Frame.GetViewCurrentTool())
        tool->OnChar(static_cast<std::uint32_t>(event.GetUnicodeKey()));
}

// ---- timers ----

std::uint32_t CEditorView::StartTimer(std::uint32_t id, std::uint32_t milliseconds)
{
    auto& timer = m_Timers[id];
    if (timer == nullptr)
        timer = std::make_unique<wxTimer>(this, static_cast<int>(id));
    return timer->Start(static_cast<int>(milliseconds)) ? id : 0;
}

int CEditorView::StopTimer(std::uint32_t id)
{
    auto found = m_Timers.find(id);
    if (found == m_Timers.end() || !found->second->IsRunning())
        return 0;
    found->second->Stop();
    return 1;
}

void CEditorView::RedrawNow()
{
    Refresh(true);
    Update();
}

void CEditorView::OnTimer(wxTimerEvent& event)
{
    if (m_bDetached)
        return;
    const std::uint32_t id = static_cast<std::uint32_t>(event.GetId());
    switch (RouteTimer(id))
    {
    case ETimerRoute::MessageStrip:
        if (m_Strip.Expire())
            RefreshPanes(nullptr);
        break;
    case ETimerRoute::CursorCheck:
        if (!GetClientRect().Contains(ScreenToClient(wxGetMousePosition())))
        {
            StopTimer(id);
            CCamera* camera = GetActiveCamera();
            if (m_Frame.GetViewCurrentTool() == nullptr && (camera == nullptr || camera->GetHoverZone() == 0))
                ClearStatusBar();
        }
        RefreshPanes(nullptr);
        break;
    case ETimerRoute::CameraAnimation:
        if (m_pAnimated != nullptr)
        {
            m_pAnimated->Action(kCameraAnimationStep);
            Refresh(false);
        }
        break;
    case ETimerRoute::Tool:
        if (CTxButton* tool = m_Frame.GetViewCurrentTool())
            tool->Editor_OnTimer(id);
        break;
    }
}

void CEditorView::ShowViewMessage(int type, const std::string& text)
{
    m_Strip.Show(type, text);
    StartTimer(kTimerMessageStrip, kMessageStripMilliseconds);
    RefreshPanes(nullptr);
}

void CEditorView::StartCameraAnimation(CCamera* camera)
{
    m_pAnimated = camera;
    StartTimer(kTimerCameraAnimation, kCameraAnimationMilliseconds);
}

void CEditorView::StopCameraAnimation()
{
    StopTimer(kTimerCameraAnimation);
    m_pAnimated = nullptr;
}

void CEditorView::RefreshPanes(CCamera* camera)
{
    if (camera != nullptr)
        camera->Invalidate();
    else if (CEditorViewport* viewport = GetActiveViewport())
        for (int slot = 0; slot < kPaneCameraCount; ++slot)
            if (CCamera* pane = viewport->GetCamera(slot))
                pane->Invalidate();
    Refresh(false);
    Update();
}

// ---- picking and the status bar ----

int CEditorView::PickWorldPoint(int x, int y, WorldPick& out)
{
    out = WorldPick{};
    CCamera* camera = GetActiveCamera();
    if (camera == nullptr || m_pContext == nullptr)
        return -1;
    VDouble position{};
    camera->ScreenToViewport(x, y, position);
    const VTriple eye = camera->GetEyeByViewportPos(position);
    const VTriple direction = camera->GetDirectionByViewportPos(position);
    ObjectHit hit;
    ZelFindPolyResult found;
    CTxWorldObject* object = nullptr;
    const std::uint32_t mask = ComputePickMask(GetDisplayFlags(), GetVisibleObjectKinds(), m_Frame.IsViewPlaying());
    CTxBasicDominoSet* set = TumbleMgr_GetActiveDominoSet();
    const bool onObject =
        set != nullptr && camera->FindClosestObject(set, position, object, found, mask, 0) != 0 && object != nullptr;
    if (onObject)
    {
        hit.object = object;
        hit.distance = found.distance;
        hit.hasPlane = found.plane != nullptr;
        if (found.plane != nullptr)
        {
            hit.plane[0] = found.plane->a;
            hit.plane[1] = found.plane->b;
            hit.plane[2] = found.plane->c;
            hit.plane[3] = found.plane->d;
        }
    }
    out = ResolveWorldPick(eye, direction, onObject ? &hit : nullptr, camera->GetReferencePlane().GetPlane(),
                           m_Frame.GetViewSnapStep());
    return out.result;
}

void CEditorView::ClearStatusBar()
{
    for (int pane : {kPaneText, kPaneCoordinates, kPaneObject})
        m_Frame.SetViewStatusPane(pane, "");
}

void CEditorView::UpdateStatusBar(int x, int y, const VTriple* world, CTxWorldObject* object)
{
    CEditorViewport* viewport = GetActiveViewport();
    if (viewport == nullptr || viewport->GetCameraAtPoint(x, y) != viewport->GetActiveCamera())
    {
        ClearStatusBar();
        return;
    }
    std::string text = viewport->GetDragStatusText();
    if (text.empty())
        if (CTxButton* tool = m_Frame.GetViewCurrentTool())
        {
            char buffer[256] = {};
            int handled = 0;
            tool->Editor_OnUpdateStatusBar(buffer, static_cast<std::int32_t>(sizeof(buffer)), &handled);
            buffer[sizeof(buffer) - 1] = '\0';
            if (handled != 0)
                text = buffer;
        }
    m_Frame.SetViewStatusPane(kPaneText, text);
    if (world != nullptr)
        m_Frame.SetViewStatusPane(kPaneCoordinates, FormatStatusCoordinates(*world));
    else
    {
        WorldPick pick;
        const bool hit = PickWorldPoint(x, y, pick) == 0 && pick.object != nullptr;
        m_Frame.SetViewStatusPane(kPaneCoordinates, hit ? FormatStatusCoordinates(pick.point) : std::string());
    }
    m_Frame.SetViewStatusPane(kPaneObject, object != nullptr ? std::string(object->GetName()) : std::string());
}

} // namespace editor
