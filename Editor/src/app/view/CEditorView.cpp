/*
 * Draws the editor's 3D view on a wx OpenGL canvas and hands its mouse, key and timer events to
 * the active viewport, the editing input, the current tool or the running play. The active
 * viewport is fetched from the frame for each use and bound to this window before its camera is
 * used. The render context is made by the first draw that finds the window ready, and painting,
 * the preview picture and picking then share it. A paint clears the canvas once, draws the pane
 * cameras, then the message strip and the tool's overlay. After DetachFromFrame the viewport
 * lookup gives null, so later camera requests find nothing. The adapter at the end answers the
 * edit operations from the same active camera.
 */
#include "CEditorView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "CEditorViewport.h"
#include "CPlayThreadMutex.h"
#include "ViewMath.h"
#include "EditorSettings.h"
#include "EditorShared.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxButton.h"
#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "edit/EditContent.h"
#include "zelMemoryStream.h"
#include "zelVContext.h"
#include "zelVFindPoly.h"
#include "zelVFont.h"
#include "zelVLight.h"
#include "zelVModel.h"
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
// Bits 0x1, 0x2 and 0x8. The first two are kSolidKinds, which DrawScene has drawn by the time this
// mask is applied, so the scene pass must not draw them again.
constexpr std::uint32_t kSceneKindsExcluded = 0xB;
// A mask of what stays: it clears 0x06890100, which takes in the three kinds of kKeyedKinds.
constexpr std::uint32_t kHiddenCameraKinds = 0xF976FEFFu;
// Also a mask of what stays; the one bit it clears is 0x00100000.
constexpr std::uint32_t kPlayHiddenKinds = 0xFFEFFFFFu;
constexpr std::uint32_t kAllKinds = 0xFFFFFFFFu;
// The level's preview picture: no cameras, lights, hints, markers or other editor-only kinds, a
// perspective from 1 to 25000, read back four bytes a pixel at most and kept at 24 bits.
constexpr std::uint32_t kThumbnailKinds = 0xF976FEDFu;
constexpr float kThumbnailNear = 1.0f;
constexpr float kThumbnailFar = 25000.0f;
constexpr std::size_t kFrameBytesPerPixel = 4;
constexpr long kThumbnailBitsPerPixel = 24;
constexpr std::uint32_t kDominoKind = 0x1;
// Added to the y of a domino's centre, so that its number stands above the centre.
constexpr float kNumberRaise = 5.01f;
// The View menu's switches of lights and laser beams, and those kinds.
constexpr std::uint32_t kCommandLightSources = 33029;
constexpr std::uint32_t kCommandShowLaserBeams = 33173;
constexpr std::uint32_t kLightKind = 0x20;
constexpr std::uint32_t kLaserKind = 0x4;
// Checkpoints, fly-by points and chase points show their key letter.
constexpr std::uint32_t kKeyedKinds[] = {0x100u, 0x2000000u, 0x4000000u};
constexpr int kPrintKeyLetter = 6;
// Alignment guides: their width as a share of the eye's distance, their reach past the bounds.
constexpr float kGuideWidthShare = 0.01f;
constexpr float kGuideReach = 1000.0f;
// Topple links show for dominoes nearer than this to the eye.
constexpr int kToppleLinkDistance = 100;
constexpr int kPrintOverlay = 5;
constexpr Color4 kActiveLabel{1, 1, 1, 1};
constexpr Color4 kOtherLabel{0.8f, 0.8f, 0.8f, 1};
// Status panes.
constexpr int kPaneText = 0;
constexpr int kPaneCoordinates = 1;
constexpr int kPaneObject = 2;

// Picks the canvas's visual, which is fixed once the window exists: a changed anti-aliasing
// setting reaches the visual only with a new view. A level of 0 asks for no sample buffers.
wxGLAttributes CanvasAttributes()
{
    const std::uint32_t samples = ReadEditorVideoDWord("DesiredAntiAliasingLevel", 0);
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8);
    if (samples > 0)
        attributes.SampleBuffers(1).Samplers(static_cast<int>(samples));
    // The list must be closed before wx can test it or make a canvas from it.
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

// The camera's animation hooks are lambdas without captures, so they find their view through this
// pointer. The view made last takes it over.
CEditorView* g_pAnimatingView = nullptr;
// Not owned. LoadHandleModel takes no arguments and gets its engine from here.
CZelVideoEngine* g_pHandleEngine = nullptr;

// Gives null when no engine is installed, when the resource is empty, or in a build without the
// resource table.
CZelVModel* LoadHandleModel()
{
#ifdef EDITOR_VIEW_HAS_RESOURCES
    const auto bytes = TxFindResource(g_txResources_editor, "MESH", CCamera::kHandleModelResource);
    if (g_pHandleEngine == nullptr || bytes.empty())
        return nullptr;
    CZelMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
    return g_pHandleEngine->CreateModel(zelVideoNamespace::ZEL_MODEL_ZEL, &stream, static_cast<long>(bytes.size()));
#else
    return nullptr;
#endif
}
// The object pane: the object's label and its group's name.
std::string ObjectPaneText(CTxWorldObject& object)
{
    // An object may have no group and a group may give a null name. Both become an empty string
    // before formatting.
    CTxWorldObjectGroup* group = object.GetGroup();
    const char* groupName = group != nullptr ? group->GetName() : nullptr;
    return FormatObjectPane(ObjectLabel(object), groupName != nullptr ? groupName : "", false, "", "");
}
} // namespace

// The engine is stored before the loader is registered, so the loader finds it from its first
// call. Null takes the loader out again; do that before the engine goes away, since the pointer is
// kept as it is.
void InstallHandleModelLoader(CZelVideoEngine* engine)
{
    g_pHandleEngine = engine;
    CCamera::SetHandleModelLoader(engine != nullptr ? &LoadHandleModel : nullptr);
}

// wxWANTS_CHARS lets keys such as Tab and Enter reach the view and not move the focus between
// controls.
CEditorView::CEditorView(wxWindow* parent, IEditorViewFrame& frame)
    : wxGLCanvas(parent, CanvasAttributes(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS), m_Frame(frame),
      m_Window(this)
{
    // Keeps wx from erasing the background before a paint, which would flicker. In return OnPaint
    // has to cover the whole client area itself.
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
    // wx raises an assertion when a window loses the mouse capture and does not handle the event;
    // an empty handler is enough.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    g_pAnimatingView = this;
    // The hooks belong to the camera class, not to one camera. They read g_pAnimatingView at call
    // time, so they follow the newest view and do nothing when there is none.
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

// The hooks are removed only if they still point here: a view made later has taken them over and
// must keep them.
CEditorView::~CEditorView()
{
    if (g_pAnimatingView == this)
    {
        g_pAnimatingView = nullptr;
        CCamera::SetAnimationHooks(nullptr, nullptr);
    }
    for (auto& [id, timer] : m_Timers)
        timer->Stop();
    // Done here because the X window the context was made for lives until the base class is
    // destroyed. After an earlier detach the pointers are null and the call does nothing.
    DestroyRenderContext();
}

// Takes this view's window and editing out of the active viewport, stops the timers and drops the
// context. A viewport bound to another window is left as it is.
void CEditorView::DetachFromFrame()
{
    if (CEditorViewport* viewport = GetActiveViewport(); viewport != nullptr && viewport->GetWindow() == &m_Window)
    {
        viewport->SetWindow(nullptr);
        if (viewport->GetEditing() == m_pEditing.get())
            viewport->SetEditing(nullptr);
    }
    for (auto& [id, timer] : m_Timers)
        timer->Stop();
    DestroyRenderContext();
    // Set after the viewport was fetched above, because GetActiveViewport answers null from here
    // on and the viewport could no longer be released.
    m_bDetached = true;
}

// Once detached, the answer is null without a call on m_Frame.
CEditorViewport* CEditorView::GetActiveViewport()
{
    return m_bDetached ? nullptr : m_Frame.GetViewActiveViewport();
}

// Editing is optional. Until this is called m_pEditing and m_pEditHost are null, and mouse input
// goes to the viewport alone. A viewport that becomes active later gets the editing through
// BindViewport.
void CEditorView::EnableEditing(std::unique_ptr<IMainViewportEditHost> host)
{
    // Moved into the member first, since the editing below is built on the object the member
    // holds.
    m_pEditHost = std::move(host);
    m_pEditing = std::make_unique<CMainViewportEditing>(*this, *m_pEditHost);
    if (CEditorViewport* viewport = GetActiveViewport())
        viewport->SetEditing(m_pEditing.get());
}

// Cheap to repeat, and called before a viewport is used, so a change of the frame's active
// viewport takes effect at the next event or paint without a notice.
void CEditorView::BindViewport(CEditorViewport& viewport)
{
    if (m_pEditing != nullptr && viewport.GetEditing() != m_pEditing.get())
        viewport.SetEditing(m_pEditing.get());
    if (viewport.GetWindow() == &m_Window)
        return;
    // A newly bound viewport still has the sizes of its former window, or none, so OnSize follows
    // the change of window.
    viewport.SetWindow(&m_Window);
    viewport.OnSize();
}

// Binds the viewport as a side effect, so that the camera's conversions between screen and
// viewport use this window.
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
    // One context serves the view until DestroyRenderContext; later calls end here.
    if (m_pContext != nullptr)
        return true;
    if (m_bDetached)
        return false;
    CZelVideoEngine* engine = m_Frame.GetViewVideoEngine();
    // A window that is not yet realized has no X id to make a context for. A missing engine, id or
    // visibility is tried again at the next call, while a failed creation sets m_bContextFailed
    // and is not repeated.
    if (m_bContextFailed || engine == nullptr || GetXWindow() == 0 || !IsShownOnScreen())
        return false;
    m_Gfx.SetVideoEngine(engine);
    const std::uint32_t samples = ReadEditorVideoDWord("DesiredAntiAliasingLevel", 0);
    // The engine is told the level before the context is made, so that the property is in place
    // when gfxCreateContext runs.
    engine->SetProperty(CZelString("DesiredAntiAliasingLevel"), CZelVariant(static_cast<std::int32_t>(samples)));
    auto* display = wxGetX11Display();
    m_pContext = m_Gfx.gfxCreateContext(engine->GetContext(), display,
                                        reinterpret_cast<ZELHWND>(static_cast<std::uintptr_t>(GetXWindow())));
    if (m_pContext == nullptr || m_pContext->IsValid() == 0)
    {
        // A context can come back non-null but invalid. It still has to be destroyed before the
        // pointer is dropped.
        if (m_pContext != nullptr)
            m_Gfx.gfxDestroyContext(m_pContext);
        m_pContext = nullptr;
        m_bContextFailed = true;
        return false;
    }
    // The new context has to be current before the clear colour is set and the font is loaded, as
    // those calls act on the current one.
    m_Gfx.gfxSetContext(m_pContext, display);
    m_Gfx.gfxClearColor(kBackground.r, kBackground.g, kBackground.b, kBackground.a);
    m_pLight = engine->CreateLight(nullptr);
    // A missing light or font does not fail the context: the code that uses or releases them tests
    // for null.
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

// Releases the light and font while their context still exists, then the context itself. The
// pointers are set to null, so a second call, as from the destructor after a detach, does nothing.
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
        // If the engine still has this context as its current one, it must let go first, or it
        // would keep a pointer to a destroyed context. A different current context is left alone.
        if (engine != nullptr && engine->GetContext() == m_pContext)
            engine->SetContext(nullptr, wxGetX11Display());
        m_Gfx.gfxDestroyContext(m_pContext);
    }
    m_pContext = nullptr;
}

// ---- painting ----

void CEditorView::FillBackground(wxDC& dc)
{
    // Stands in for the scene when it cannot be drawn. With wxBG_STYLE_PAINT nothing else fills
    // the canvas, so the rectangle covers the whole client area.
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_DESKTOP)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    const wxSize size = GetClientSize();
    dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
}

void CEditorView::OnPaint(wxPaintEvent&)
{
    // wx needs a paint DC in a paint handler even when OpenGL does the drawing; without one the
    // area stays invalid and paint events keep coming.
    wxPaintDC dc(this);
    // Lives to the end of the scope, so it spans the binding, the making of the context and the
    // whole frame.
    CPlayThreadMutex hold;
    CEditorViewport* viewport = GetActiveViewport();
    if (viewport != nullptr)
        BindViewport(*viewport);
    const wxSize size = GetClientSize();
    // EnsureRenderContext is tested last, so that no context is made without a viewport or for a
    // canvas under 2 pixels. The size test also keeps zero out of the division by the height in
    // DrawTopStrips.
    if (viewport == nullptr || size.GetWidth() < 2 || size.GetHeight() < 2 || !EnsureRenderContext())
    {
        FillBackground(dc);
        return;
    }
    DrawFrame(*viewport);
}

// Draws one full frame. The caller has bound the viewport and made sure of the context.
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
    // With one visible pane the active camera gets the canvas, whichever slot it is in. Otherwise
    // the slots are walked in order and those without a camera are skipped.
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
    // After the panes, because the strip lies across the whole canvas and would be drawn over by
    // them. The tool's overlay follows and so ends up on top of the strip.
    DrawTopStrips();
    if (CTxButton* tool = m_Frame.GetViewCurrentTool())
        tool->RenderOverlay();
    m_Gfx.gfxEndRender(display);
}

// Draws the active camera over the whole canvas, reads the pixels back and scales them into out,
// which the caller must size for width by height pixels at 24 bits. Gives false, with out
// untouched, when there is no camera, no context, a size below 1 or a canvas under 2 pixels.
bool CEditorView::RenderToBuffer(int width, int height, unsigned char* out, const float* thumbnailCamera)
{
    CPlayThreadMutex hold;
    CCamera* camera = GetActiveCamera();
    const wxSize size = GetClientSize();
    const int w = size.GetWidth();
    const int h = size.GetHeight();
    if (out == nullptr || width < 1 || height < 1 || camera == nullptr || w < 2 || h < 2 || !EnsureRenderContext())
        return false;
    auto* display = wxGetX11Display();
    m_Gfx.gfxSetContext(m_pContext, display);
    m_Gfx.gfxBeginRender();
    if (m_pFont != nullptr)
        m_Gfx.gfxSetFont(m_pFont);
    if (camera->GetVideoEngine() == nullptr)
        camera->SetVideoEngine(m_Gfx.GetVideoEngine());
    // Comes before the viewport, projection and optional matrix below, which replace what the
    // camera set up for its own pane.
    camera->Look();
    m_Gfx.gfxSetViewport(0, 0, w, h);
    m_Gfx.gfxClearColor(kBackground.r, kBackground.g, kBackground.b, kBackground.a);
    m_Gfx.gfxClear(kClearAll);
    // The refresh waits for a drawing pass so that it runs with the context current. The flag is
    // shared with DrawPane, and whichever draws first serves the request and clears it.
    if (m_bRefreshEnvironment)
    {
        TumbleMgr_RefreshActiveEnvironment(1);
        m_bRefreshEnvironment = false;
    }
    // The aspect is the canvas's, not that of width and height: the scene is drawn at canvas size
    // and scaled to the asked size after it is read back.
    m_Gfx.gfxPerspective(camera->GetPerspective(), static_cast<float>(w) / static_cast<float>(h), kThumbnailNear,
                         kThumbnailFar);
    // An optional model-view matrix that takes the place of the active camera's view; null keeps
    // the camera's own.
    if (thumbnailCamera != nullptr)
    {
        m_Gfx.gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
        m_Gfx.gfxSetMatrix(thumbnailCamera);
    }
    camera->RenderReferencePlanes();
    const std::uint32_t kinds = GetVisibleObjectKinds();
    // DrawScene reads the visible kinds from the shared setting, so the mask has to be put there
    // and the old value restored straight afterwards. The mask equals kHiddenCameraKinds with the
    // light kind 0x20 cleared as well.
    SetVisibleObjectKinds(kinds & kThumbnailKinds);
    DrawScene(*camera);
    SetVisibleObjectKinds(kinds);
    // Sized for the canvas, not for the result: 800 by 600 takes 800 * 600 * 4 = 1,920,000 bytes.
    std::vector<unsigned char> frame(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * kFrameBytesPerPixel);
    m_pContext->ReadFrameBuffer(0, 0, w, h, frame.data(), zelVideoNamespace::ZEL_PIXEL_BGR);
    m_pContext->ScalePixels(w, h, width, height, frame.data(), out, kThumbnailBitsPerPixel);
    // Ends the frame begun above. DrawFrame ends its frame with gfxEndRender, which this picture
    // does not go through.
    m_Gfx.gfxCancelRender();
    return true;
}

// Draws one camera's pane from back to front: scene, editor aids, tool, guides, selection
// rectangle, handles, then text. The colour buffer was cleared for all panes by DrawFrame.
void CEditorView::DrawPane(CEditorViewport& viewport, CCamera& camera, bool active)
{
    // Cameras made before the video module was installed draw through the view's engine.
    if (camera.GetVideoEngine() == nullptr)
        camera.SetVideoEngine(m_Gfx.GetVideoEngine());
    camera.UpdateViewportSize();
    camera.Look();
    // Depth alone is cleared, so nothing drawn earlier in the frame hides this pane's objects
    // while the colours of the other panes stay.
    m_Gfx.gfxClear(kClearDepth);
    if (m_bRefreshEnvironment)
    {
        TumbleMgr_RefreshActiveEnvironment(1);
        m_bRefreshEnvironment = false;
    }
    // While playing, the reference planes, key letters and topple links are left out; domino
    // numbers follow their own setting.
    const bool playing = m_Frame.IsViewPlaying();
    if (!playing)
        camera.RenderReferencePlanes();
    DrawScene(camera);
    if (!playing)
        DrawKeyLetters();
    if (CTxButton* tool = m_Frame.GetViewCurrentTool())
        tool->Render();
    // What is still queued is drawn before the lighting goes off, so that it is drawn with the
    // state it was queued under.
    m_Gfx.gfxFlush(nullptr);
    m_Gfx.gfxEnableLighting(0);
    if (!playing)
        DrawToppleLinks(camera);
    if (ReadEditorDWord("DisplayNumbers", 0) != 0)
        DrawDominoNumbers(camera);
    DrawAlignmentGuides(viewport, camera);
    // The rectangle's coordinates belong to the pane being dragged in, so the other panes must not
    // draw it.
    if (active && viewport.GetDragState() == kDragRectSelect)
        DrawSelectionRectangle();
    const IViewportHost& host = GetViewportHost();
    // The mode queries are not const while the host comes as a const reference, hence the casts.
    // Handles need a focus object and are hidden in both pick modes, where a click chooses
    // something and does not drag.
    if (GetFocusObject() != nullptr && !const_cast<IViewportHost&>(host).IsPickUpMode() &&
        !const_cast<IViewportHost&>(host).IsPickMaterialMode())
    {
        camera.RenderHandles(viewport.GetTransformMode());
        m_Gfx.gfxFlush(nullptr);
    }
    if (camera.GetType() == CAMERA_ORTHOGRAPHIC)
        camera.RenderInterface();
    // The name label gives way to a current tool and to the message strip.
    if (m_Frame.GetViewCurrentTool() == nullptr && !m_Strip.IsShowing())
    {
        OverlayPlayState play;
        play.playing = playing;
        camera.RenderOverlayText(active ? kActiveLabel : kOtherLabel, viewport.GetName(), play);
    }
    m_Gfx.gfxFlush(nullptr);
    // Marks the pane as drawn, the counterpart of Invalidate in RefreshPanes.
    camera.Validate();
}

// Draws in two passes: dominoes and world objects in the camera's solids style, then the rest of
// the scene and the selections. Styles 3 and 4 return early and have no second pass. The draw
// flags are shared state of the core, so they are set before each render call that depends on
// them.
void CEditorView::DrawScene(CCamera& camera)
{
    m_Gfx.gfxEnableLighting(1);
    const std::uint32_t kinds = GetVisibleObjectKinds();
    TumbleMgr_SetDrawFlags(kinds & kSolidKinds);
    switch (camera.GetViewSolidsStyle())
    {
    case 0:
        // The lock makes what is rendered come out as wire triangles. It must be undone before the
        // second pass, or the rest of the scene would be wire too.
        m_Gfx.gfxLockRenderMesh(ZEL_MESH_WIRE_TRIANGLES);
        TumbleMgr_Render();
        m_Gfx.gfxUnlockRenderMesh();
        break;
    case 1:
        m_Gfx.gfxEnableTextures(0);
        TumbleMgr_Render();
        // Flushed while textures are still off; otherwise queued faces would be drawn after they
        // are switched on again.
        m_Gfx.gfxFlush(nullptr);
        m_Gfx.gfxEnableTextures(1);
        break;
    case 3:
        // Renders first with no kind selected, then draws the collision faces, then puts the
        // solids over them as wire triangles. The flush keeps the faces ahead of the wires.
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
        // Lighting stays off on return. DrawPane switches it off after the scene anyway, and the
        // next DrawScene switches it on.
        m_Gfx.gfxEnableLighting(0);
        if (CTxBasicDominoSet* set = TumbleMgr_GetActiveDominoSet())
            set->DrawAllFaces();
        return;
    default: TumbleMgr_Render(); break;
    }
    const bool playing = m_Frame.IsViewPlaying();
    // Outside play these kinds show as the visible kinds allow. During play they need the setting,
    // whose default of 0 hides them.
    const bool camerasShown = !playing || ReadEditorDWord("ShowCamerasOnPlayback", 0) != 0;
    std::uint32_t flags = camerasShown ? kinds : (kinds & kHiddenCameraKinds);
    if (playing)
        flags &= kPlayHiddenKinds;
    // For example, with all kinds visible and no play the flags are 0xFFFFFFFF & ~0xB =
    // 0xFFFFFFF4.
    TumbleMgr_SetDrawFlags(flags & ~kSceneKindsExcluded);
    TumbleMgr_Render();
    if (m_Frame.IsViewItemChecked(kCommandLightSources))
        DrawKinds(kLightKind);
    if (m_Frame.IsViewItemChecked(kCommandShowLaserBeams))
        DrawKinds(kLaserKind);
    // Opened to all kinds so that the masks of the passes above do not hold back the selections.
    TumbleMgr_SetDrawFlags(kAllKinds);
    TumbleMgr_RenderSelections(1);
}

// Renders the objects of one kind one by one, without going through TumbleMgr_Render. DrawScene
// uses it for the kinds that have their own switch in the View menu.
void CEditorView::DrawKinds(std::uint32_t kind)
{
    CTxBasicDominoSet* set = TumbleMgr_GetActiveDominoSet();
    if (set == nullptr)
        return;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set->GetFirstObject(kind, iterator); object != nullptr;
         object = set->GetNextObject(iterator))
        object->Render();
}

// Takes two opposite corners in the -1 to 1 range of the viewport, as DrawSelectionRectangle draws
// them under identity matrices. Either corner may come first.
void CEditorView::SetSelectionRectangle(float x1, float y1, float x2, float y2)
{
    m_SelectionRect[0] = x1;
    m_SelectionRect[1] = y1;
    m_SelectionRect[2] = x2;
    m_SelectionRect[3] = y2;
}

// Prints the key of each visible checkpoint-like object at its centre, unlit and in white. The
// state is pushed and popped, since the tool draws next in the same pane.
void CEditorView::DrawKeyLetters()
{
    CTxBasicDominoSet* set = TumbleMgr_GetActiveDominoSet();
    if (set == nullptr)
        return;
    const std::uint32_t visible = GetVisibleObjectKinds();
    m_Gfx.gfxPushState();
    m_Gfx.gfxEnableLighting(0);
    m_Gfx.gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, 1);
    m_Gfx.gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1, 1, 1, 1);
    for (std::uint32_t kind : kKeyedKinds)
    {
        // The walk over the objects ignores visibility, so hidden kinds are skipped here.
        if ((visible & kind) == 0)
            continue;
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = set->GetFirstObject(kind, iterator); object != nullptr;
             object = set->GetNextObject(iterator))
            if (auto* point = dynamic_cast<CTxCheckpoint*>(object))
            {
                // The key is one character; the second element ends the string for gfxPrint.
                const char text[2] = {static_cast<char>(point->GetKey()), '\0'};
                const VTriple centre = object->GetCenter();
                m_Gfx.gfxPrint(centre.x, centre.y, centre.z, text, kPrintKeyLetter);
            }
    }
    m_Gfx.gfxPopState();
}

// Draws four translucent bands along the sides of the focus object's bounds, level with their
// bottom, while a translation handle is hovered or dragged.
void CEditorView::DrawAlignmentGuides(CEditorViewport& viewport, CCamera& camera)
{
    CTxWorldObject* focus = GetFocusObject();
    // A drag wins over hovering, because during a drag the pointer may pass over other handles.
    // Zones outside the range from kZoneMoveX to kZoneMoveXZ do not translate and show no guides.
    const int zone = camera.GetDragZone() != 0 ? camera.GetDragZone() : camera.GetHoverZone();
    if (focus == nullptr || zone < kZoneMoveX || zone > kZoneMoveXZ ||
        ReadEditorDWord("ShowAlignmentWhenTranslating", 1) == 0)
        return;
    const VTriple t = viewport.GetDragTranslation();
    // The width grows with the distance from the eye, so the bands look about equally wide at any
    // zoom: 500 units away gives 0.01 * 500 = 5.
    const float w = kGuideWidthShare * Length(Sub(t, camera.GetEye()));
    VTriple lo{}, hi{};
    focus->GetBounds(lo, hi);
    const Color4 colour{1, 1, 0, 0.5f};
    // Adds two triangles, corners 0 1 2 and 0 2 3, at the height of the lower bound. A band is
    // therefore 6 vertices and the four together 24.
    auto quad = [&](float x1, float z1, float x2, float z2, std::vector<PolyVert>& out) {
        const VTriple corners[4] = {{x1, lo.y, z1}, {x2, lo.y, z1}, {x2, lo.y, z2}, {x1, lo.y, z2}};
        for (int i : {0, 1, 2, 0, 2, 3})
        {
            PolyVert v{};
            v.pos = corners[i];
            v.color = colour;
            out.push_back(v);
        }
    };
    std::vector<PolyVert> guides;
    // The bands lie just outside the bounds. With x from 10 to 20 and w = 5, the first covers x 5
    // to 10 and the second 20 to 25, both reaching 1000 past the z bounds.
    quad(lo.x - w, lo.z - kGuideReach, lo.x, hi.z + kGuideReach, guides);
    quad(hi.x, lo.z - kGuideReach, hi.x + w, hi.z + kGuideReach, guides);
    quad(lo.x - kGuideReach, hi.z, hi.x + kGuideReach, hi.z + w, guides);
    quad(lo.x - kGuideReach, lo.z - w, hi.x + kGuideReach, lo.z, guides);
    m_Gfx.gfxPushState();
    // Depth is tested but not written, so objects in front hide the bands while the bands hide
    // nothing drawn later. Culling is off to keep them visible from below, and blending uses the
    // colour's alpha of 0.5.
    m_Gfx.gfxDepthFunc(ZEL_DEPTH_TEST);
    m_Gfx.gfxEnableLighting(0);
    m_Gfx.gfxCullFace(ZEL_CULL_NONE);
    m_Gfx.gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    m_Gfx.gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    m_Gfx.gfxDrawPolygon(ZEL_MESH_TRIANGLES, static_cast<long>(guides.size()), guides.data());
    m_Gfx.gfxPopState();
}

// Outlines the rectangle last set by SetSelectionRectangle in the viewport of the current pane.
void CEditorView::DrawSelectionRectangle()
{
    const float* r = m_SelectionRect;
    auto vertex = [](float x, float y) {
        PolyVert v{};
        v.pos = VTriple{x, y, 0};
        v.color = Color4{1, 1, 1, 1};
        return v;
    };
    // The first corner is repeated as the fifth point to close the line strip.
    const PolyVert outline[5] = {vertex(r[0], r[1]), vertex(r[2], r[1]), vertex(r[2], r[3]), vertex(r[0], r[3]),
                                 vertex(r[0], r[1])};
    m_Gfx.gfxPushState();
    m_Gfx.gfxEnableLighting(0);
    m_Gfx.gfxDepthFunc(ZEL_DEPTH_OFF);
    // With identity in both matrices the corners count directly as viewport coordinates from -1 to
    // 1. Both matrices are pushed, because the handles drawn next still need the camera's.
    m_Gfx.gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    m_Gfx.gfxPushMatrix();
    m_Gfx.gfxLoadIdentity();
    m_Gfx.gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    m_Gfx.gfxPushMatrix();
    m_Gfx.gfxLoadIdentity();
    m_Gfx.gfxDrawPolygon(ZEL_MESH_LINE_STRIP, 5, outline);
    m_Gfx.gfxPopMatrix();
    m_Gfx.gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    m_Gfx.gfxPopMatrix();
    // Leaves the model-view matrix selected, so that later matrix calls do not change the
    // projection.
    m_Gfx.gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    m_Gfx.gfxPopState();
}

// Joins dominoes near the eye to their topple neighbours with white lines. The lines are gathered
// first and drawn in one call.
void CEditorView::DrawToppleLinks(CCamera& camera)
{
    CTxBasicDominoSet* set = TumbleMgr_GetActiveDominoSet();
    if (set == nullptr)
        return;
    std::vector<PolyVert> lines;
    auto vertex = [](const VTriple& at) {
        PolyVert v{};
        v.pos = at;
        v.color = Color4{1, 1, 1, 1};
        return v;
    };
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set->GetFirstObject(kDominoKind, iterator); object != nullptr;
         object = set->GetNextObject(iterator))
    {
        auto* domino = dynamic_cast<CTxDomino*>(object);
        const VTriple centre = object->GetCenter();
        // Limits the links to dominoes close to this camera, so panes with different eyes show
        // different links. The neighbour at the far end may lie beyond the limit.
        if (domino == nullptr || TruncatedDistance(camera.GetEye(), centre) >= kToppleLinkDistance)
            continue;
        for (std::int32_t i = 0; i < domino->GetToppleNeighborCount(); ++i)
            if (CTxWorldObject* neighbour = set->GetDomino(domino->GetToppleNeighborByIndex(i)))
            {
                // Two vertices make one line of ZEL_MESH_LINES. A neighbour index for which the
                // set gives no object adds none, which keeps the vertices paired.
                lines.push_back(vertex(centre));
                lines.push_back(vertex(neighbour->GetCenter()));
            }
    }
    if (lines.empty())
        return;
    m_Gfx.gfxPushState();
    m_Gfx.gfxEnableLighting(0);
    m_Gfx.gfxDrawPolygon(ZEL_MESH_LINES, static_cast<long>(lines.size()), lines.data());
    m_Gfx.gfxPopState();
}

// Prints the ids of the dominoes that the number settings let through at their distance from this
// camera's eye. DrawPane calls it when the DisplayNumbers setting is not 0.
void CEditorView::DrawDominoNumbers(CCamera& camera)
{
    CTxBasicDominoSet* set = TumbleMgr_GetActiveDominoSet();
    if (set == nullptr)
        return;
    // Read once for the pane, not again for each domino.
    const NumberSettings settings = ReadNumberSettings();
    // Without a depth test the numbers are readable through whatever stands in front of them.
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
        // The longest text, -2147483648, takes 11 characters and the end mark, so 16 are enough.
        char text[16];
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(object->GetID()));
        m_Gfx.gfxPrint(centre.x, centre.y + kNumberRaise, centre.z, text, kPrintOverlay);
    }
    // There is no state push in this method, so depth testing with writing is put back by hand.
    // Lighting is on afterwards; the guides, rectangle and strip that may follow set their own.
    m_Gfx.gfxEnableLighting(1);
    m_Gfx.gfxDepthFunc(ZEL_DEPTH_TEST_WRITE);
}

// Draws the message strip across the top of the canvas: a coloured band, a thin line under it and
// the text.
void CEditorView::DrawTopStrips()
{
    if (!m_Strip.IsShowing())
        return;
    const wxSize size = GetClientSize();
    // Turns pixels into the -1 to 1 range, which is 2 units over the height. A strip of 30 pixels
    // on a canvas of 600 would give 1 - 60 / 600 = 0.9.
    const float bottom = 1.0f - 2.0f * static_cast<float>(kStripHeight) / static_cast<float>(size.GetHeight());
    const StripColours colours = MessageStripColours(m_Strip.GetType());
    // The last pane left its own viewport set, which would squeeze the strip into that pane.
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
    // Left top, left bottom, right top, right bottom: the order a triangle strip needs to fill a
    // rectangle from four vertices.
    const PolyVert band[4] = {vertex(-1, 1, colours.band), vertex(-1, bottom, colours.band), vertex(1, 1, colours.band),
                              vertex(1, bottom, colours.band)};
    m_Gfx.gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, band);
    constexpr float kLine = 0.005f;
    // Hangs directly below the band. On a canvas of 600 pixels its height of 0.005 is 0.005 / 2 *
    // 600 = 1.5 pixels.
    const PolyVert line[4] = {vertex(-1, bottom, colours.line), vertex(-1, bottom - kLine, colours.line),
                              vertex(1, bottom, colours.line), vertex(1, bottom - kLine, colours.line)};
    m_Gfx.gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, line);
    m_Gfx.gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, colours.text.x, colours.text.y, colours.text.z, 1);
    m_Gfx.gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, colours.text.x, colours.text.y, colours.text.z, 1);
    // The text starts a little right of the left edge and one line's thickness above the band's
    // lower edge.
    m_Gfx.gfxPrint(-0.99f, bottom + kLine, 0, m_Strip.GetDisplayText().c_str(), kPrintOverlay);
    m_Gfx.gfxPopState();
}

// ---- input ----

std::uint32_t CEditorView::Flags(const wxMouseEvent& event) const
{
    // Buttons and keys are taken from the event, which carries their state at the time it was
    // made, and not from the state when it is handled.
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
    // Skipped so that wx goes on with its own size handling.
    event.Skip();
    // A running play gets the new size from the event. The viewport below is told of the change
    // and given no numbers.
    if (m_pEditHost != nullptr && m_pEditHost->IsPlaying())
        if (CPlaySimulator* play = m_pEditHost->GetPlay())
            play->OnPlaySize(event.GetSize().GetWidth(), event.GetSize().GetHeight());
    if (CEditorViewport* viewport = GetActiveViewport())
    {
        BindViewport(*viewport);
        viewport->OnSize();
    }
    Refresh(false);
}

// Gives a mouse event to the viewport's own handling and to the editing input, in an order that
// depends on the event: editing first for presses, moves and the wheel, last for releases.
void CEditorView::OnMouse(wxMouseEvent& event)
{
    event.Skip();
    const wxEventType type = event.GetEventType();
    // Takes the keyboard focus on a press, so that Shift, Delete and typed characters reach this
    // view's key handlers.
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN)
        SetFocus();
    const int x = event.GetX(), y = event.GetY();
    // Moves the filter turns down are dropped here, before they cost a pick under the pointer.
    if (type == wxEVT_MOTION && !m_Moves.Accept(x, y))
        return;
    CEditorViewport* viewport = GetActiveViewport();
    if (viewport == nullptr)
        return;
    BindViewport(*viewport);
    CPlayThreadMutex hold;
    const std::uint32_t flags = Flags(event);
    // A press addresses the pane under it.
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN)
        viewport->ActivateCameraAt(x, y);
    // A release reaches the pane's own click handling before the tool: a release that ends the
    // tool (a placed machine, a secondary click that cancels) is not also a click that selects
    // or opens the context menu.
    const bool release = type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP || type == wxEVT_MIDDLE_UP;
    // Without editing enabled the viewport's handling below is all that happens.
    if (m_pEditing != nullptr && !release)
        DispatchEditing(*viewport, event);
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
        // Counts the moves that passed the filter and had a viewport to go to.
        ++m_nForwardedMoves;
        viewport->OnMouseMove(flags, x, y);
    }
    else if (type == wxEVT_MOUSEWHEEL)
        viewport->OnMouseWheel(flags, static_cast<short>(event.GetWheelRotation()), x, y);
    if (m_pEditing != nullptr && release)
        DispatchEditing(*viewport, event);
}

// Feeds the editing input. Callers have checked m_pEditing; m_pEditHost was set together with it
// in EnableEditing.
void CEditorView::DispatchEditing(CEditorViewport& viewport, const wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    const int x = event.GetX(), y = event.GetY();
    // Keys and window size are brought up to date before the pick and the input calls, which may
    // depend on them.
    m_pEditing->SetKeys(event.ControlDown(), event.AltDown());
    CMainViewportInput& input = m_pEditing->GetInput();
    input.SetWindowSize(GetClientSize().GetWidth(), GetClientSize().GetHeight());
    // What is under the pointer first: the tool hears of a move or press with its point, and a
    // click needs no move before it.
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN || type == wxEVT_MOTION)
        m_pEditing->PickAt(viewport, x, y);
    // Play hears of a button before the editing input does.
    if (m_pEditHost->IsPlaying())
        ForwardToPlay(event);
    if (type == wxEVT_LEFT_DOWN)
        input.OnPrimaryDown(x, y);
    else if (type == wxEVT_LEFT_UP)
        input.OnPrimaryUp(x, y);
    else if (type == wxEVT_RIGHT_DOWN)
        input.OnSecondaryDown(x, y);
    else if (type == wxEVT_RIGHT_UP)
        input.OnSecondaryUp(x, y);
    else if (type == wxEVT_MIDDLE_DOWN)
        input.OnMiddleDown(x, y);
    else if (type == wxEVT_MIDDLE_UP)
        input.OnMiddleUp(x, y);
    else if (type == wxEVT_MOTION)
        input.OnMove(x, y, viewport.GetWrapCountX(), viewport.GetWrapCountY());
}

void CEditorView::ForwardToPlay(const wxMouseEvent& event)
{
    // Buttons as play numbers them: 0 primary, 1 secondary, 2 middle. Moves reach play through
    // the dispatch.
    CPlaySimulator* play = m_pEditHost->GetPlay();
    // The host can report playing while it has no simulator to give.
    if (play == nullptr)
        return;
    const wxEventType type = event.GetEventType();
    const int x = event.GetX(), y = event.GetY();
    const int button = event.GetButton() == wxMOUSE_BTN_RIGHT ? 1 : event.GetButton() == wxMOUSE_BTN_MIDDLE ? 2 : 0;
    // A move or wheel event matches neither branch, so the fallback button 0 does not reach play
    // for it.
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN)
        play->OnPlayMouseBtnDown(button, x, y);
    else if (type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP || type == wxEVT_MIDDLE_UP)
        play->OnPlayMouseBtnUp(button, x, y);
}

void CEditorView::OnKeyDown(wxKeyEvent& event)
{
    event.Skip();
    if (m_bDetached)
        return;
    // Shift switches panning to the view plane. A pan already under way is started again at the
    // current pointer position, so it goes on in the new plane from there and not from the old
    // press.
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
    // The reverse of OnKeyDown: letting go of Shift returns panning to the ground plane and
    // restarts a running pan at the pointer.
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
    if (m_pEditHost != nullptr && m_pEditHost->IsPlaying())
    {
        if (CPlaySimulator* play = m_pEditHost->GetPlay())
            play->OnPlayChar(static_cast<int>(event.GetUnicodeKey()));
        // Returns even when there is no simulator, so characters typed during play do not reach
        // the tool.
        return;
    }
    if (CTxButton* tool = m_Frame.GetViewCurrentTool())
        tool->OnChar(static_cast<std::uint32_t>(event.GetUnicodeKey()));
}

// ---- timers ----

std::uint32_t CEditorView::StartTimer(std::uint32_t id, std::uint32_t milliseconds)
{
    // Timers are made on first use and kept in the map by id. Starting one that runs restarts it
    // with the new interval. The result is the id, or 0 when wx could not start it.
    auto& timer = m_Timers[id];
    if (timer == nullptr)
        timer = std::make_unique<wxTimer>(this, static_cast<int>(id));
    return timer->Start(static_cast<int>(milliseconds)) ? id : 0;
}

// Gives 1 only if the timer was running. The timer object stays in the map for the next start.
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
    // Refresh only marks the canvas; Update makes the paint happen before this returns.
    Refresh(true);
    Update();
}

void CEditorView::OnTimer(wxTimerEvent& event)
{
    if (m_bDetached)
        return;
    const std::uint32_t id = static_cast<std::uint32_t>(event.GetId());
    // The timers share one handler, and the id decides whom a tick is for.
    switch (RouteTimer(id))
    {
    case ETimerRoute::MessageStrip:
        // Redraws only when the strip reports that it went away.
        if (m_Strip.Expire())
            RefreshPanes(nullptr);
        break;
    case ETimerRoute::CursorCheck:
        // This timer runs until a tick finds the pointer outside the client area. The status bar
        // is then cleared, unless a tool is current or the camera still has a hover zone, whose
        // text should stay.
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
        // A tick already queued when the animation stopped finds null here and does nothing.
        if (m_pAnimated != nullptr)
        {
            m_pAnimated->Action(kCameraAnimationStep);
            Refresh(false);
        }
        break;
    case ETimerRoute::Tool:
        // These ids belong to the current tool, which gets the id to tell its own timers apart.
        if (CTxButton* tool = m_Frame.GetViewCurrentTool())
            tool->Editor_OnTimer(id);
        break;
    }
}

// Starting the timer again gives a new message its full time, even when it replaces one still
// showing.
void CEditorView::ShowViewMessage(int type, const std::string& text)
{
    m_Strip.Show(type, text);
    StartTimer(kTimerMessageStrip, kMessageStripMilliseconds);
    RefreshPanes(nullptr);
}

void CEditorView::ClearViewMessage()
{
    // Stopped first, so that no tick comes for a strip that is already gone.
    StopTimer(kTimerMessageStrip);
    if (m_Strip.Expire())
        RefreshPanes(nullptr);
}

void CEditorView::ResetPlayInput()
{
    if (CEditorViewport* viewport = GetActiveViewport())
        viewport->ResetMouseState();
}

void CEditorView::GetClientSize(int& width, int& height)
{
    // Calls the wx overload without arguments and splits its size into the two outputs.
    const wxSize size = GetClientSize();
    width = size.GetWidth();
    height = size.GetHeight();
}

// One camera is animated at a time; a second start replaces the first. The camera is not owned and
// must stay alive until StopCameraAnimation, as OnTimer calls it on each tick.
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

// Null stands for the cameras of the active viewport. The canvas is repainted before this returns,
// and DrawFrame redraws every visible pane, whichever camera was marked.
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
    // Without a camera or context the point stays as it came; only the object is cleared.
    out.object = nullptr;
    CCamera* camera = GetActiveCamera();
    // Callers take 0 as success, so -1 tells them that out holds no usable point.
    if (camera == nullptr || m_pContext == nullptr)
        return -1;
    VDouble position{};
    camera->ScreenToViewport(x, y, position);
    const VTriple eye = camera->GetEyeByViewportPos(position);
    const VTriple direction = camera->GetDirectionByViewportPos(position);
    ObjectHit hit;
    ZelFindPolyResult found;
    CTxWorldObject* object = nullptr;
    // Limits the pick by the display flags, the visible kinds and whether play is running.
    const std::uint32_t mask = ComputePickMask(GetDisplayFlags(), GetVisibleObjectKinds(), m_Frame.IsViewPlaying());
    CTxBasicDominoSet* set = TumbleMgr_GetActiveDominoSet();
    // A hit needs both a non-zero answer and an object; one without the other counts as a miss.
    const bool onObject =
        set != nullptr && camera->FindClosestObject(set, position, object, found, mask, 0) != 0 && object != nullptr;
    if (onObject)
    {
        hit.object = object;
        hit.distance = found.distance;
        // A domino's face lies in its slice of the shared model, which counts as its one partition.
        hit.partition = std::max(PartitionIndexOf(object, found.partition), 0);
        hit.hasPlane = found.plane != nullptr;
        if (found.plane != nullptr)
        {
            hit.plane[0] = found.plane->a;
            hit.plane[1] = found.plane->b;
            hit.plane[2] = found.plane->c;
            hit.plane[3] = found.plane->d;
        }
    }
    // On a miss null goes in for the hit, which leaves the eye, the direction, the camera's
    // reference plane and the snap step to settle the point.
    out = ResolveWorldPick(eye, direction, onObject ? &hit : nullptr, camera->GetReferencePlane().GetPlane(),
                           m_Frame.GetViewSnapStep());
    return out.result;
}

CZelVMaterial* CEditorView::PickMaterialAt(int x, int y)
{
    WorldPick pick;
    // A point can be found without an object, as on the reference plane, and then there is no
    // material to give.
    if (PickWorldPoint(x, y, pick) != 0 || pick.object == nullptr)
        return nullptr;
    return PartitionMaterialOf(pick.object, pick.partition);
}

void CEditorView::ClearStatusBar()
{
    for (int pane : {kPaneText, kPaneCoordinates, kPaneObject})
        m_Frame.SetViewStatusPane(pane, "");
}

// Fills the three status panes for the pointer at x, y. A pointer outside the active camera's pane
// clears them, since the texts describe the active pane.
void CEditorView::UpdateStatusBar(int x, int y, const VTriple* world, CTxWorldObject* object)
{
    CEditorViewport* viewport = GetActiveViewport();
    if (viewport == nullptr || viewport->GetCameraAtPoint(x, y) != viewport->GetActiveCamera())
    {
        ClearStatusBar();
        return;
    }
    std::string text = viewport->GetDragStatusText();
    // The text of a drag comes first. The tool is asked only when that is empty, and its text
    // counts only if it sets handled.
    if (text.empty())
        if (CTxButton* tool = m_Frame.GetViewCurrentTool())
        {
            char buffer[256] = {};
            int handled = 0;
            tool->Editor_OnUpdateStatusBar(buffer, static_cast<std::int32_t>(sizeof(buffer)), &handled);
            // Ends the text even if the tool filled all 256 bytes.
            buffer[sizeof(buffer) - 1] = '\0';
            if (handled != 0)
                text = buffer;
        }
    m_Frame.SetViewStatusPane(kPaneText, text);
    // A caller that knows the point saves a second pick. Otherwise the point is picked here, and
    // the pane stays blank unless an object was hit.
    if (world != nullptr)
        m_Frame.SetViewStatusPane(kPaneCoordinates, FormatStatusCoordinates(*world));
    else
    {
        WorldPick pick;
        const bool hit = PickWorldPoint(x, y, pick) == 0 && pick.object != nullptr;
        m_Frame.SetViewStatusPane(kPaneCoordinates, hit ? FormatStatusCoordinates(pick.point) : std::string());
    }
    m_Frame.SetViewStatusPane(kPaneObject, object != nullptr ? ObjectPaneText(*object) : std::string());
}

// ---- the edit operations' view ----

bool CViewEditAdapter::HasActiveCamera()
{
    return m_View.GetActiveCamera() != nullptr;
}

VTriple CViewEditAdapter::GetEyeByViewportPos(const VDouble& position)
{
    CCamera* camera = m_View.GetActiveCamera();
    // Zeros mean there is no camera but could also be a real position, so a caller that must tell
    // them apart asks HasActiveCamera first. The other vector queries here do the same.
    return camera != nullptr ? camera->GetEyeByViewportPos(position) : VTriple{};
}

VTriple CViewEditAdapter::GetDirectionByViewportPos(const VDouble& position)
{
    CCamera* camera = m_View.GetActiveCamera();
    return camera != nullptr ? camera->GetDirectionByViewportPos(position) : VTriple{};
}

VTriple CViewEditAdapter::GetCameraUp()
{
    CCamera* camera = m_View.GetActiveCamera();
    return camera != nullptr ? camera->GetUp() : VTriple{};
}

VTriple CViewEditAdapter::GetCameraCenter()
{
    CCamera* camera = m_View.GetActiveCamera();
    return camera != nullptr ? camera->GetCenter() : VTriple{};
}

VDouble CViewEditAdapter::GetCursorViewportPos()
{
    CCamera* camera = m_View.GetActiveCamera();
    VDouble out{};
    if (camera != nullptr)
    {
        // Reads the pointer where it is now, not where the last mouse event had it. It may lie
        // outside the view.
        const wxPoint at = m_View.ScreenToClient(wxGetMousePosition());
        camera->ScreenToViewport(at.x, at.y, out);
    }
    return out;
}

// Moves the real pointer to a viewport position. Gives 0, with the pointer left alone, when there
// is no camera.
int CViewEditAdapter::SetCursorViewportPos(const VDouble& position)
{
    CCamera* camera = m_View.GetActiveCamera();
    if (camera == nullptr)
        return 0;
    int x = 0, y = 0;
    camera->ViewportToScreen(position, x, y);
    m_View.WarpPointer(x, y);
    return 1;
}

const float* CViewEditAdapter::GetModelViewMatrix()
{
    CCamera* camera = m_View.GetActiveCamera();
    return camera != nullptr ? camera->GetModelViewMatrix() : nullptr;
}

const float* CViewEditAdapter::GetProjectionViewMatrix()
{
    CCamera* camera = m_View.GetActiveCamera();
    return camera != nullptr ? camera->GetProjectionViewMatrix() : nullptr;
}

float CViewEditAdapter::GetNearPlane()
{
    // The plane is a static value of the camera class; the camera is checked only so that the
    // answer is 0 without one, as in the other queries.
    return m_View.GetActiveCamera() != nullptr ? CTxCamera::GetNearPlane() : 0.0f;
}

float CViewEditAdapter::GetFarPlane()
{
    return m_View.GetActiveCamera() != nullptr ? CTxCamera::GetFarPlane() : 0.0f;
}

bool CViewEditAdapter::IsCursorInView()
{
    // Compares in client coordinates, so the answer does not depend on where the window is on the
    // screen.
    return m_View.GetClientRect().Contains(m_View.ScreenToClient(wxGetMousePosition()));
}

bool CViewEditAdapter::GetHelperPlane(float plane[4])
{
    CCamera* camera = m_View.GetActiveCamera();
    if (camera == nullptr)
        return false;
    // Copies the four floats into the caller's array. On false the array keeps what it held.
    std::memcpy(plane, camera->GetReferencePlane().GetPlane(), 4 * sizeof(float));
    return true;
}

bool CViewEditAdapter::SetHelperPlane(const float plane[4])
{
    CCamera* camera = m_View.GetActiveCamera();
    if (camera == nullptr)
        return false;
    camera->GetReferencePlane().SetPlane(plane);
    return true;
}

// Acts on the camera that is active at the moment of the call, so a lock and its unlock meet on
// one camera as long as the active one does not change in between.
void CViewEditAdapter::LockCameraInputs()
{
    if (CCamera* camera = m_View.GetActiveCamera())
        camera->LockInputs();
}

void CViewEditAdapter::UnlockCameraInputs()
{
    if (CCamera* camera = m_View.GetActiveCamera())
        camera->UnlockInputs();
}

int CViewEditAdapter::GetCursorWrapX()
{
    // Counts come from the viewport, not from a camera; 0 means no wrap or no viewport.
    CEditorViewport* viewport = m_View.GetActiveViewport();
    return viewport != nullptr ? viewport->GetWrapCountX() : 0;
}

int CViewEditAdapter::GetCursorWrapY()
{
    CEditorViewport* viewport = m_View.GetActiveViewport();
    return viewport != nullptr ? viewport->GetWrapCountY() : 0;
}

// Finds the nearest object at a viewport position, with its face and distance. On null neither
// face nor distance has been written.
CTxWorldObject* CViewEditAdapter::PickClosest(CTxBasicDominoSet* set, float x, float y, std::uint32_t flags,
                                              PickFace& face, float& distance)
{
    CCamera* camera = m_View.GetActiveCamera();
    if (camera == nullptr || set == nullptr)
        return nullptr;
    CTxWorldObject* object = nullptr;
    ZelFindPolyResult hit;
    if (camera->FindClosestObject(set, VDouble{x, y}, object, hit, flags, 0) == 0 || object == nullptr)
        return nullptr;
    // The hit face's three corners, face by face.
    face = PickFace{};
    // The first three indices name the corners, so a face becomes 3 * 3 = 9 floats. Without vertex
    // or index data the face stays empty but the hit still counts.
    if (hit.vertices != nullptr && hit.indices != nullptr)
        for (int k = 0; k < 3; ++k)
        {
            const VTriple& corner = hit.vertices[hit.indices[k]];
            face.positions.insert(face.positions.end(), {corner.x, corner.y, corner.z});
        }
    distance = hit.distance;
    return object;
}

void CViewEditAdapter::RebuildEnvironmentBeforeDraw()
{
    // Only leaves a request; the next pane or preview picture drawn carries it out.
    m_View.RequestEnvironmentRefresh();
}

// Sets the pivot in every pane's camera, not just the active one, so that they turn about the same
// point. Null switches the pivot off and leaves its position as it was.
void CViewEditAdapter::FocusCameras(CTxWorldObject* object)
{
    CEditorViewport* viewport = m_View.GetActiveViewport();
    if (viewport == nullptr)
        return;
    for (int slot = 0; slot < kPaneCameraCount; ++slot)
        if (CCamera* camera = viewport->GetCamera(slot))
        {
            if (object != nullptr)
                camera->SetPivot(object->GetCenter());
            camera->SetPivotEnabled(object != nullptr ? 1 : 0);
        }
    m_View.Refresh(false);
}

} // namespace editor
