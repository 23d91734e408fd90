/*
 * Owns up to one camera per pane slot, lays the cameras out over a client area and turns mouse
 * events into camera navigation, handle drags, rectangle selection and clicks. Button handlers
 * record a press; OnMouseMove turns it into one drag state once the pointer passes a threshold,
 * then calls that state's update on each move until the release ends it. Drag values are computed
 * afresh from the press point and the current point, so updates do not accumulate error. Selection
 * and object edits go to the bound editing, while play state, tool, transform mode and snap step
 * come from the global host. Cameras can also be saved to a chunk and read back, with the default
 * panes replacing a damaged layout.
 */
#include "CEditorViewport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "EditorSettings.h"
#include "EditorShared.h"
#include "TxCamera.h"
#include "TxChunkSet.h"
#include "TxStream.h"
#include "TxWorldObject.h"

namespace editor
{
namespace
{
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr float kDefaultPerspective = 45.0f;
constexpr EViewSolidsStyle kDefaultSolidsStyle = 2;
// Length of the direction vector given to the three orthographic cameras.
constexpr float kPaneDistance = 200.0f;
// The pans move the centre by the zoom times this many units per unit of viewport drag.
constexpr float kViewPlanePanGain = 120.0f;
constexpr float kGroundPanGain = 100.0f;
// Wheel delta to centre shift: a delta of 120 gives 0.12 in Zoom.
constexpr float kWheelStep = 0.001f;

struct DefaultPane
{
    const char* name;
    VTriple direction;
};
// Table order becomes slot order and so the quadrant in LayoutPanes: Front top left, Side top
// right, Top bottom left. The projection camera is added after these.
constexpr DefaultPane kOrthographicPanes[] = {
    {"Front", {0, 0, -kPaneDistance}},
    {"Side", {-kPaneDistance, 0, 0}},
    {"Top", {0, -kPaneDistance, 0}},
};

IViewportHost g_DefaultHost;
// Not owned; while it is null, GetViewportHost answers with the default host.
IViewportHost* g_pHost = nullptr;

// Tests each axis by itself, so the limit is a square rather than a circle. The comparison is
// strict: with a threshold of 4, a move of 4 is still a click and 5 starts a drag.
bool Beyond(const ViewPoint& a, int x, int y, int threshold)
{
    return std::abs(x - a.x) > threshold || std::abs(y - a.y) > threshold;
}

// Inclusive counterpart of Beyond: an offset equal to the slack still counts as within.
bool Within(const ViewPoint& a, int x, int y, int slack)
{
    return std::abs(x - a.x) <= slack && std::abs(y - a.y) <= slack;
}

// Key numbers start at 1, so slot 0 reads "ViewportTrackballPos1" and "ViewportScalePos1". The
// default goes both to the settings read and to the parser.
void ApplyLayoutKeys(CTxCamera& camera, int keyNumber)
{
    const std::string trackballKey = "ViewportTrackballPos" + std::to_string(keyNumber);
    const std::string scaleKey = "ViewportScalePos" + std::to_string(keyNumber);
    // The temporary string returned by ReadEditorString lives until the end of the full
    // expression, so its text outlasts the parse.
    const auto trackball =
        ParseLayoutValue(ReadEditorString(trackballKey.c_str(), kTrackballDefault).GetString(), kTrackballDefault);
    const auto scale = ParseLayoutValue(ReadEditorString(scaleKey.c_str(), kScaleDefault).GetString(), kScaleDefault);
    camera.SetTrackballViewport(trackball[0], trackball[1], trackball[2], trackball[3]);
    camera.SetScaleViewport(scale[0], scale[1], scale[2], scale[3]);
}
} // namespace

IViewportHost& GetViewportHost()
{
    return g_pHost != nullptr ? *g_pHost : g_DefaultHost;
}

// The host must outlive its registration, as only the pointer is kept. Passing null brings the
// default host back.
void SetViewportHost(IViewportHost* host)
{
    g_pHost = host;
}

// Gives up a reference through Release instead of deleting, since other holders may still share
// the object.
void TxObjectRelease::operator()(CTxObject* object) const
{
    if (object != nullptr)
        object->Release();
}

// Common starting state for the default panes and for cameras read from a chunk, where the record
// is read over these values. SetUp comes after SetDirection; callers that change the direction
// afterwards apply the up vector again.
std::unique_ptr<CCamera> MakePaneCamera(const std::string& name)
{
    auto camera = std::make_unique<CCamera>(name);
    camera->SetType(CAMERA_PERSPECTIVE);
    camera->SetViewSolidsStyle(kDefaultSolidsStyle);
    camera->SetCenter(VTriple{0, 0, 0}, 0);
    camera->SetAttitude(VTriple{0, 0, 0}, 0);
    camera->SetZoomMatrix(kIdentity);
    camera->SetDirection(VTriple{0, -20, -100}, 0);
    camera->SetPerspective(kDefaultPerspective);
    camera->SetUp(VTriple{0, 1, 0}, 1);
    return camera;
}

CEditorViewport::CEditorViewport(const std::string& name) : m_Name(name)
{
    CreateDefaultCameras();
}

// The bool only selects this overload and its value is not read. It leaves the slots empty so that
// Read can fill them from the stream.
CEditorViewport::CEditorViewport(const std::string& name, bool) : m_Name(name) {}

CEditorViewport::~CEditorViewport() = default;

// ---- cameras ----

CCamera* CEditorViewport::GetCamera(int slot) const
{
    // Out-of-range and empty slots both give null, so callers can loop over the slots with a
    // single null test.
    if (slot < 0 || slot >= kPaneCameraCount)
        return nullptr;
    return m_Cameras[static_cast<std::size_t>(slot)].get();
}

int CEditorViewport::GetCameraCount() const
{
    // Counts the leading run of filled slots. This equals the number of cameras because AddCamera
    // appends at the first free slot and DeleteCameras empties all of them, leaving no gaps.
    int count = 0;
    while (count < kPaneCameraCount && m_Cameras[static_cast<std::size_t>(count)] != nullptr)
        ++count;
    return count;
}

// Takes ownership in either case: a camera refused because the slots are full is destroyed along
// with the parameter.
bool CEditorViewport::AddCamera(std::unique_ptr<CCamera> camera)
{
    const int count = GetCameraCount();
    if (count >= kPaneCameraCount || camera == nullptr)
        return false;
    // The new camera covers the whole client area until LayoutPanes gives it a quadrant.
    if (m_pWindow != nullptr)
        camera->SetWindowRect(0, 0, m_ClientRect.Width(), m_ClientRect.Height(), m_ClientRect.Height());
    m_Cameras[static_cast<std::size_t>(count)] = std::move(camera);
    return true;
}

void CEditorViewport::DeleteCameras()
{
    for (auto& camera : m_Cameras)
        camera.reset();
    // No slot is active until a caller picks one, as the old index would now name an empty slot.
    m_nActive = -1;
}

void CEditorViewport::CreateDefaultCameras()
{
    DeleteCameras();
    for (const DefaultPane& pane : kOrthographicPanes)
    {
        auto camera = MakePaneCamera(pane.name);
        camera->SetType(CAMERA_ORTHOGRAPHIC);
        camera->SetViewSolidsStyle(0);
        camera->SetDirection(pane.direction, 0);
        // Applies the up vector again because the direction changed after MakePaneCamera set it.
        camera->SetUp(camera->GetUp(), 1);
        AddCamera(std::move(camera));
    }
    AddCamera(MakePaneCamera("Projection"));
    m_nActive = kProjectionPane;
    // Does nothing while no window is bound; the cameras then get their rectangles from SetWindow
    // or a later layout.
    LayoutPanes();
}

void CEditorViewport::SetActiveIndex(int index)
{
    // An index without a camera is ignored and the previous choice stays. Read relies on this for
    // stored indices that fit none of the cameras it loaded.
    if (index >= 0 && index < GetCameraCount())
        m_nActive = index;
}

void CEditorViewport::SetActiveCamera(CCamera* camera)
{
    // A camera that belongs to another viewport, or null, matches no slot and leaves the active
    // one unchanged.
    for (int slot = 0; slot < GetCameraCount(); ++slot)
        if (GetCamera(slot) == camera)
            m_nActive = slot;
}

void CEditorViewport::CopyCamerasFrom(const CEditorViewport& source)
{
    for (int slot = 0; slot < kPaneCameraCount; ++slot)
    {
        CTxCamera* from = source.GetCamera(slot);
        CTxCamera* to = GetCamera(slot);
        // The source object is the one called and the target is the argument. Slots empty on
        // either side are skipped, so this neither adds nor removes cameras.
        if (from != nullptr && to != nullptr)
            from->Copy(*to);
    }
}

void CEditorViewport::CopyCameraState(const CTxCamera& camera, int index)
{
    CCamera* to = GetCamera(index);
    if (to != nullptr)
        CopyInto(camera, *to);
}

// Copies the view itself: type, matrices, attitude, centre, direction and zoom. The window
// rectangle, up vector and solids style are not set here, so the target stays in its own pane.
void CEditorViewport::CopyInto(const CTxCamera& from, CTxCamera& to) const
{
    to.SetType(from.GetType());
    to.SetModelViewMatrix(from.GetModelViewMatrix());
    to.SetProjectionViewMatrix(from.GetProjectionViewMatrix());
    to.SetAttitude(from.GetAttitude(), 1);
    to.SetCenter(from.GetCenter(), 1);
    to.SetDirection(from.GetDirection(), 1);
    to.SetZoomMatrix(from.GetZoomMatrix());
}

// ---- the camera chunk ----

ChunkSetPtr CEditorViewport::SaveCameras() const
{
    ChunkSetPtr chunk(new CTxChunkSet(m_Name.c_str(), kChunkViewport));
    // Cameras go first, in slot order, and the active index last. Read depends on that order,
    // since SetActiveIndex accepts only an index whose camera has already been added.
    const int count = GetCameraCount();
    for (int slot = 0; slot < count; ++slot)
    {
        ChunkSetPtr camera(m_Cameras[static_cast<std::size_t>(slot)]->Save());
        chunk->Append(camera.get());
    }
    if (m_nActive >= 0 && m_nActive < count)
    {
        // A fixed-width copy makes the record exactly four bytes, the size Read insists on.
        const std::int32_t index = m_nActive;
        chunk->Append(sizeof(index), kChunkViewportActive, "", TXVAR_LONG, &index);
    }
    return chunk;
}

// Reads child chunks until the end position and skips those it does not know. The result is never
// null: a cut chunk or one without cameras yields the default panes. The end must be in the same
// count as GetTotalBytesProcessed.
std::unique_ptr<CEditorViewport> CEditorViewport::Read(CTxStream& stream, ZELDWORD end, const std::string& name)
{
    auto viewport = std::make_unique<CEditorViewport>(name, true);
    bool indexRead = false;
    bool cut = false;
    while (stream.GetTotalBytesProcessed() < end)
    {
        if (stream.ReadChunkHeader() == 0)
        {
            cut = true;
            break;
        }
        const ZELDWORD start = stream.GetTotalBytesProcessed();
        const ZELDWORD size = stream.GetInputChunkDataSize();
        // Compares by subtraction after ruling out start > end, because start + size could wrap
        // for a huge size. With end 100 and start 90, a size of 10 passes and 11 is a cut.
        if (start > end || size > end - start)
        {
            cut = true; // a child crossing the chunk's end
            break;
        }
        const ZELDWORD childEnd = start + size;
        const ZELDWORD tag = stream.GetInputChunkTag();
        // A camera beyond the last slot falls through both branches and is skipped by the
        // FastForward below.
        if (tag == TX_CHUNK_CAMERA && viewport->GetCameraCount() < kPaneCameraCount)
        {
            // The name comes from the current chunk header, so it is taken before the record is
            // read.
            auto camera = MakePaneCamera(stream.GetInputChunkName());
            TxReadCameraRecord(camera.get(), &stream, childEnd);
            camera->SetUp(camera->GetUp(), 1);
            viewport->AddCamera(std::move(camera));
        }
        else if (tag == kChunkViewportActive && size == sizeof(std::int32_t))
        {
            // The exact size test above keeps ReadChunkData from writing past this four-byte
            // variable. The initial -1 is rejected by SetActiveIndex if nothing is read.
            std::int32_t index = -1;
            stream.ReadChunkData(&index);
            indexRead = true;
            viewport->SetActiveIndex(index);
        }
        // Moves to the child's end whatever its reader consumed, so the next header is read from
        // the right place. A reader that went too far, or a skip that fell short, fails the test
        // below and counts as a cut.
        const ZELDWORD at = stream.GetTotalBytesProcessed();
        if (at < childEnd)
            stream.FastForward(childEnd - at);
        if (stream.GetTotalBytesProcessed() != childEnd)
        {
            cut = true;
            break;
        }
    }
    if (cut || viewport->GetCameraCount() == 0)
    {
        // What a damaged chunk gave is not a layout worth keeping: the pane defaults stand.
        viewport->CreateDefaultCameras();
        return viewport;
    }
    // A full set without a stored index opens on the projection pane. If an index was stored but
    // named no camera, the next test settles for the first slot if none is active.
    if (!indexRead && viewport->GetCameraCount() == kPaneCameraCount)
        viewport->SetActiveIndex(kProjectionPane);
    if (viewport->GetActiveCamera() == nullptr)
        viewport->SetActiveIndex(0);
    return viewport;
}

// ---- window and layout ----

int CEditorViewport::GetTransformMode() const
{
    return GetViewportHost().GetTransformMode();
}

// The window is not owned and must stay alive while bound. Its client rectangle is cached, so
// later size changes have to arrive through OnSize.
void CEditorViewport::SetWindow(IViewportWindow* window)
{
    m_pWindow = window;
    m_ClientRect = window != nullptr ? window->GetClientRect() : ViewRect{};
    if (window == nullptr)
        return;
    const int w = m_ClientRect.Width(), h = m_ClientRect.Height();
    // Every camera gets the full client area here; quadrants are assigned by LayoutPanes.
    for (const auto& camera : m_Cameras)
        if (camera != nullptr)
            camera->SetWindowRect(0, 0, w, h, h);
}

void CEditorViewport::SetVisiblePaneCount(int count)
{
    // Just two layouts exist: 4 gives four panes, and other counts such as 0 or 2 give one.
    m_nVisiblePanes = count == 4 ? 4 : 1;
    LayoutPanes();
}

void CEditorViewport::LayoutPanes()
{
    if (m_pWindow == nullptr)
        return;
    const int w = m_ClientRect.Width(), h = m_ClientRect.Height();
    if (m_nVisiblePanes == 1)
    {
        // Only the active camera receives the full area. Choosing another active camera does not
        // lay out again by itself.
        if (CCamera* active = GetActiveCamera())
            active->SetWindowRect(0, 0, w, h, h);
    }
    else
    {
        // Integer halves leave an odd pixel to the right and bottom panes: a width of 801 gives 0
        // to 400 and 400 to 801.
        const int hw = w / 2, hh = h / 2;
        const ViewRect panes[kPaneCameraCount] = {{0, 0, hw, hh}, {hw, 0, w, hh}, {0, hh, hw, h}, {hw, hh, w, h}};
        for (int slot = 0; slot < kPaneCameraCount; ++slot)
            if (CCamera* camera = GetCamera(slot))
            {
                const ViewRect& r = panes[slot];
                // The last argument is the height of the whole client area, not of the pane, as in
                // the other SetWindowRect calls.
                camera->SetWindowRect(r.left, r.top, r.right, r.bottom, h);
            }
    }
    // Runs in both layouts and for hidden cameras too, so their trackball and scale viewports stay
    // in step with the settings.
    for (int slot = 0; slot < kPaneCameraCount; ++slot)
        if (CCamera* camera = GetCamera(slot))
            ApplyLayoutKeys(*camera, slot + 1);
    UpdatePaneCameras();
}

void CEditorViewport::UpdatePaneCameras()
{
    if (m_nVisiblePanes == 1)
    {
        if (CCamera* active = GetActiveCamera())
            active->UpdateReferencePlanes();
        return;
    }
    for (int slot = 0; slot < kPaneCameraCount; ++slot)
        if (CCamera* camera = GetCamera(slot))
            camera->UpdateReferencePlanes();
}

CCamera* CEditorViewport::GetCameraAtPoint(int x, int y) const
{
    // A single pane covers the client area, so the point is not tested at all.
    if (m_nVisiblePanes == 1)
        return GetActiveCamera();
    for (int slot = 0; slot < kPaneCameraCount; ++slot)
    {
        CCamera* camera = GetCamera(slot);
        if (camera == nullptr)
            continue;
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        camera->GetWindowRect(left, top, right, bottom);
        // Edges are inclusive on both sides, so a shared edge belongs to the lower slot: at a
        // width of 800, x = 400 is in the left pane.
        if (x >= left && x <= right && y >= top && y <= bottom)
            return camera;
    }
    return nullptr;
}

void CEditorViewport::ActivateCameraAt(int x, int y)
{
    if (CCamera* camera = GetCameraAtPoint(x, y))
        SetActiveCamera(camera);
}

// Maps client pixels to -1..1 with y pointing up: at 800 by 600, (0, 0) gives (-1, 1) and (800,
// 600) gives (1, -1). Points outside are not clamped, which lets a wrapped drag continue past the
// edges. An empty area gives (0, 0), so differences become zero and nothing is divided by zero.
VDouble CEditorViewport::ClientToViewport(int x, int y) const
{
    const float w = static_cast<float>(m_ClientRect.Width()), h = static_cast<float>(m_ClientRect.Height());
    if (!(w > 0.0f) || !(h > 0.0f))
        return VDouble{0, 0};
    return VDouble{static_cast<float>(x) / w * 2.0f - 1.0f, 1.0f - static_cast<float>(y) / h * 2.0f};
}

// ---- input ----

int CEditorViewport::HitTestHandles(int x, int y)
{
    CCamera* camera = GetActiveCamera();
    if (camera == nullptr)
        return kZoneNone;
    // The camera reports the handle part that was hit; the rest of the method translates it into
    // the zone that fits the current transform mode.
    const int raw = camera->HitTestHandles(x, y);
    const int mode = GetTransformMode();
    if (raw == kZoneNone)
    {
        CTxWorldObject* focus = GetFocusObject();
        // In scale mode the focus object's body acts as the uniform handle. OnMouseMove calls this
        // before UpdateHover, so the hover state used is the one from before this move.
        if (mode == kTransformScale && m_bHoverHit && m_pHoverObject != nullptr && m_pHoverObject == focus)
            return kZoneScaleUniform;
        return kZoneNone;
    }
    switch (mode)
    {
    // Shifts a rotate zone to the move zone of the same axis. This needs both groups to be
    // numbered consecutively in the same axis order.
    case kTransformMove: return raw >= kZoneRotateX && raw <= kZoneRotateZ ? raw - (kZoneRotateX - kZoneMoveX) : raw;
    case kTransformRotate:
        if (raw == kZoneMoveX || raw == kZoneRotateX)
            return kZoneRotateX;
        if (raw == kZoneMoveY || raw == kZoneRotateY)
            return kZoneRotateY;
        if (raw == kZoneMoveZ || raw == kZoneRotateZ)
            return kZoneRotateZ;
        // Plane zones have no meaning for a rotation and count as a miss.
        return kZoneNone;
    case kTransformScale:
        if (raw == kZoneMoveX || raw == kZoneRotateX || raw == kZoneScaleX)
            return kZoneScaleX;
        if (raw == kZoneMoveY || raw == kZoneRotateY || raw == kZoneScaleY)
            return kZoneScaleY;
        if (raw == kZoneMoveZ || raw == kZoneRotateZ || raw == kZoneScaleZ)
            return kZoneScaleZ;
        // Plane zones map by offset, so the move and scale planes must keep the same order in the
        // enumeration.
        if (raw >= kZoneMoveXY && raw <= kZoneMoveXZ)
            return raw - kZoneMoveXY + kZoneScaleXY;
        return kZoneNone;
    default: return raw;
    }
}

void CEditorViewport::OnPrimaryButtonDown(std::uint32_t, int x, int y)
{
    // A repeated press is ignored so that each accepted press takes exactly one capture, matching
    // the one given back on release.
    if (m_bLeftDown || GetActiveCamera() == nullptr)
        return;
    m_bLeftDown = 1;
    m_bLeftStarted = 0;
    // The zone is kept from the press because the drag starts only after the threshold, when the
    // pointer may already have left the handle.
    m_nPressZone = HitTestHandles(x, y);
    m_LeftPress = ViewPoint{x, y};
    BeginCapture();
}

void CEditorViewport::OnPrimaryButtonUp(std::uint32_t, int, int)
{
    // OnMouseMove may already have supplied this release; the real one arriving later then does
    // nothing.
    if (!m_bLeftDown)
        return;
    if (m_nDragState == kDragHandle)
    {
        // The editing finishes first, while the drag state and zone are still set, because
        // GetDragMatrix and the other drag values depend on the zone.
        EndHandleDrag();
        m_nDragState = kDragNone;
        m_nDragZone = kZoneNone;
        if (CCamera* camera = GetActiveCamera())
            camera->EndHandleDrag();
    }
    else if (m_nDragState == kDragRectSelect)
    {
        EndRectSelect();
        m_nDragState = kDragNone;
    }
    else if (m_nDragState == kDragNone && m_nHoverZone == kZoneNone)
        ClickSelect();
    m_bLeftDown = 0;
    EndCapture();
}

void CEditorViewport::OnSecondaryButtonDown(std::uint32_t, int x, int y)
{
    if (m_bRightDown)
        return;
    m_RightPress = ViewPoint{x, y};
    m_bRightDown = 1;
    m_bRightStarted = 0;
    BeginCapture();
}

void CEditorViewport::OnSecondaryButtonUp(std::uint32_t, int x, int y)
{
    if (!m_bRightDown)
        return;
    // The menu opens only if no drag of any button is running and the pointer is still close to
    // the press point.
    if (m_nDragState == kDragNone && Within(m_RightPress, x, y, kRightClickSlack))
    {
        if (m_nHoverZone == kZoneNone)
        {
            // Settles the selection before the menu opens: empty space goes to ClickEmpty and an
            // unselected object is selected. A selected object only becomes the focus, which keeps
            // a multiple selection intact.
            if (m_pHoverObject == nullptr)
                ClickEmpty();
            else if (!m_pHoverObject->IsSelected())
                ClickSelect();
            else
                GetViewportHost().FocusOn(m_pHoverObject);
        }
        ShowContextMenu();
    }
    else if (m_nDragState == kDragRotateCamera)
        m_nDragState = kDragNone;
    m_bRightDown = 0;
    EndCapture();
}

void CEditorViewport::OnMiddleButtonDown(std::uint32_t, int x, int y)
{
    if (m_bMiddleDown)
        return;
    m_MiddlePress = ViewPoint{x, y};
    m_bMiddleDown = 1;
    m_bMiddleStarted = 0;
    BeginCapture();
}

void CEditorViewport::OnMiddleButtonUp(std::uint32_t, int, int)
{
    if (!m_bMiddleDown)
        return;
    m_bMiddleDown = 0;
    // Clears the pan states only, so a left or right drag running at the same time survives this
    // release.
    if (m_nDragState == kDragPanGround || m_nDragState == kDragPanViewPlane)
        m_nDragState = kDragNone;
    EndCapture();
}

// Order matters: missing releases are settled first, then position and hover are refreshed, then a
// pending press may become a drag, and last the running drag is updated. One state serves all
// buttons, so a second button cannot start a drag while another is running.
void CEditorViewport::OnMouseMove(std::uint32_t flags, int x, int y)
{
    // Releases that never arrived (the button is up in this event) are supplied here.
    if (m_bLeftDown && (flags & kKeyLeftButton) == 0)
        OnPrimaryButtonUp(0, x, y);
    if (m_bRightDown && (flags & kKeyRightButton) == 0)
        OnSecondaryButtonUp(0, x, y);
    if (m_bMiddleDown && (flags & kKeyMiddleButton) == 0)
        OnMiddleButtonUp(0, x, y);
    if (ViewPoint{x, y} == m_Current)
        return;
    CCamera* camera = GetActiveCamera();
    if (camera == nullptr)
        return;
    WrapCursor();
    // Adds the wrap offsets so that drags see one continuous path across cursor warps. Hit tests
    // and thresholds keep using the raw x and y.
    m_Current = ViewPoint{x + m_nWrapOffsetX, y + m_nWrapOffsetY};
    const int previousHover = m_nHoverZone;
    m_nHoverZone = HitTestHandles(x, y);
    UpdateHover();
    IViewportHost& host = GetViewportHost();
    if (m_bLeftDown && !m_bLeftStarted && !host.IsPlaying() && Beyond(m_LeftPress, x, y, kLeftDragThreshold))
    {
        // Set even when a tool or another drag prevents a start, so the decision is made once per
        // press.
        m_bLeftStarted = 1;
        if (m_nDragState == kDragNone && !host.HasCurrentTool())
        {
            if (m_nPressZone != kZoneNone || m_nHoverZone == kZoneScaleUniform)
            {
                m_nDragState = kDragHandle;
                // The pressed zone wins; the hover zone is used only for uniform scaling when the
                // press itself hit no handle.
                m_nDragZone = m_nPressZone != kZoneNone ? m_nPressZone : m_nHoverZone;
                camera->BeginHandleDrag(m_nDragZone, x, y);
                BeginHandleDrag();
            }
            else
            {
                m_nDragState = kDragRectSelect;
                BeginRectSelect();
            }
        }
    }
    if (m_bRightDown && !m_bRightStarted && Beyond(m_RightPress, x, y, kRightDragThreshold))
    {
        m_bRightStarted = 1;
        if (m_nDragState == kDragNone)
        {
            m_nDragState = kDragRotateCamera;
            BeginRotateCamera();
        }
    }
    if (m_bMiddleDown && !m_bMiddleStarted && Beyond(m_MiddlePress, x, y, kMiddleDragThreshold))
    {
        m_bMiddleStarted = 1;
        if (m_nDragState == kDragNone)
        {
            // Shift is read only when the threshold is passed; pressing or releasing it later does
            // not change the kind of pan.
            if ((flags & kKeyShift) != 0)
            {
                m_nDragState = kDragPanViewPlane;
                BeginPanViewPlane();
            }
            else
            {
                m_nDragState = kDragPanGround;
                BeginPanGround();
            }
        }
    }
    UpdateStatusBar();
    UpdateCursor(camera);
    // Also runs in the event that started the drag, so the first update follows its Begin call at
    // once.
    switch (m_nDragState)
    {
    case kDragPanGround: PanGround(); break;
    case kDragPanViewPlane: PanViewPlane(); break;
    case kDragRotateCamera: RotateCamera(); break;
    case kDragRectSelect: UpdateRectSelect(); break;
    case kDragHandle: UpdateHandleDrag(); break;
    default: break;
    }
    // Redraws for the highlight only when the zone changed, not on each move.
    if (m_nHoverZone != previousHover)
    {
        camera->SetHoverZone(m_nHoverZone);
        Invalidate();
    }
}

void CEditorViewport::OnMouseWheel(std::uint32_t, short delta, int, int)
{
    Zoom(delta);
}

void CEditorViewport::OnSize()
{
    if (m_pWindow != nullptr)
        m_ClientRect = m_pWindow->GetClientRect();
    LayoutPanes();
}

void CEditorViewport::RenderPane(CZelVContext* context, CCamera* camera)
{
    if (camera == nullptr)
        return;
    // The camera's view is set up before the scene is drawn, and the handles come after the scene.
    camera->Look();
    RenderScene(context, camera);
    camera->RenderHandles(GetTransformMode());
}

void CEditorViewport::BeginCapture()
{
    if (m_pWindow == nullptr)
        return;
    // Capture is counted because buttons can overlap: with left and right down the count is 2, and
    // the mouse is released only when both are up.
    if (m_nCaptureCount++ == 0)
        m_pWindow->CaptureMouse();
}

void CEditorViewport::EndCapture()
{
    if (m_pWindow == nullptr || m_nCaptureCount <= 0)
        return;
    if (--m_nCaptureCount == 0)
    {
        // Offsets are dropped only with the last button, since a drag still running needs them to
        // stay continuous.
        m_nWrapOffsetX = m_nWrapOffsetY = 0;
        m_nWrapCountX = m_nWrapCountY = 0;
        m_pWindow->ReleaseMouse();
    }
}

void CEditorViewport::Invalidate()
{
    for (const auto& camera : m_Cameras)
        if (camera != nullptr)
            camera->Invalidate();
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate();
}

void CEditorViewport::WrapCursor()
{
    if (m_pWindow == nullptr)
        return;
    const ViewPoint at = m_pWindow->GetPointerScreenPos();
    const ViewPoint screen = m_pWindow->GetScreenSize();
    const WrapStep step = ComputeWrap(at.x, at.y, screen.x, screen.y);
    if (!step.warp)
        return;
    // Offsets add up over repeated warps in one capture, so a long drag can cross the screen
    // several times.
    m_nWrapOffsetX += step.offsetX;
    m_nWrapOffsetY += step.offsetY;
    m_nWrapCountX += step.countX;
    m_nWrapCountY += step.countY;
    m_pWindow->WarpPointerTo(step.toX, step.toY);
}

void CEditorViewport::ResetMouseState()
{
    while (m_nCaptureCount > 0)
        EndCapture();
    m_nCaptureCount = 0;
    m_bLeftDown = m_bMiddleDown = m_bRightDown = 0;
    m_bLeftStarted = m_bMiddleStarted = m_bRightStarted = 0;
    // The drag is dropped without the End calls, so the bound editing is not told that it
    // finished.
    m_nDragState = kDragNone;
    m_nDragZone = kZoneNone;
}

// ---- drag values ----

float CEditorViewport::GetEyeToPivot() const
{
    CCamera* camera = GetActiveCamera();
    return camera != nullptr ? camera->GetEyeToPivot() : 0.0f;
}

VTriple CEditorViewport::GetDragRotation() const
{
    // Uses the displacement since the press in viewport units: on an 800 pixel wide area, 80
    // pixels to the right give 0.2.
    const VDouble p = ClientToViewport(m_LeftPress.x, m_LeftPress.y);
    const VDouble c = ClientToViewport(m_Current.x, m_Current.y);
    return ViewportDragRotation(m_nDragZone, c.x - p.x, c.y - p.y);
}

VTriple CEditorViewport::GetDragTranslation() const
{
    CCamera* camera = GetActiveCamera();
    if (camera == nullptr)
        return VTriple{0, 0, 0};
    const VDouble p = ClientToViewport(m_LeftPress.x, m_LeftPress.y);
    const VDouble c = ClientToViewport(m_Current.x, m_Current.y);
    // Direction and up are turned by the camera attitude first, so the drag follows the axes as
    // currently seen.
    const VTriple d = TransformDirection(Normalised(camera->GetDirection()), camera->GetAttitudeMatrix());
    const VTriple up = EffectiveUp(camera->GetDirection(), camera->GetUp());
    const VTriple u = TransformDirection(Normalised(up), camera->GetAttitudeMatrix());
    return ViewportDragTranslation(m_nDragZone, c.x - p.x, c.y - p.y, d, u, GetEyeToPivot(),
                                   GetViewportHost().GetSnapStep());
}

float CEditorViewport::GetDragRotationAngle() const
{
    // The rotation is a vector whose length is taken as the angle.
    return Length(GetDragRotation());
}

VTriple CEditorViewport::GetDragScale() const
{
    const VDouble p = ClientToViewport(m_LeftPress.x, m_LeftPress.y);
    const VDouble c = ClientToViewport(m_Current.x, m_Current.y);
    return ViewportDragScale(m_nDragZone, c.x - p.x, c.y - p.y, GetEyeToPivot());
}

Matrix16 CEditorViewport::GetDragMatrix() const
{
    CCamera* camera = GetActiveCamera();
    // Without an active camera the pivot falls back to the origin.
    const VTriple pivot = camera != nullptr ? camera->GetPivot() : VTriple{0, 0, 0};
    return ViewportDragMatrix(m_nDragZone, GetDragTranslation(), GetDragRotation(), GetDragScale(), pivot);
}

// ---- camera navigation ----

void CEditorViewport::BeginRotateCamera()
{
    // The starting attitude stays fixed during the drag and RotateCamera adds the whole
    // displacement to it.
    if (CCamera* camera = GetActiveCamera())
        m_RotationStart = camera->GetAttitude();
}

void CEditorViewport::RotateCamera()
{
    CCamera* camera = GetActiveCamera();
    if (camera == nullptr || camera->GetInputLockCount() > 0)
        return;
    const VDouble p = ClientToViewport(m_RightPress.x, m_RightPress.y);
    const VDouble c = ClientToViewport(m_Current.x, m_Current.y);
    // Half the client width adds 1 to the x component and half the height adds 1 to y; the third
    // component is set to 0, so no roll is kept.
    camera->SetAttitude(VTriple{m_RotationStart.x + c.x - p.x, m_RotationStart.y + c.y - p.y, 0}, 1);
    Invalidate();
}

void CEditorViewport::BeginPanViewPlane()
{
    if (CCamera* camera = GetActiveCamera())
    {
        // Also serves the ground pan. Both pans place the centre relative to this snapshot instead
        // of moving it step by step.
        m_PanCentre = camera->GetCenter();
        m_PanDirection = camera->GetDirection();
        m_PanUp = EffectiveUp(camera->GetDirection(), camera->GetUp());
    }
}

void CEditorViewport::PanViewPlane()
{
    CCamera* camera = GetActiveCamera();
    if (camera == nullptr || camera->GetInputLockCount() > 0)
        return;
    const VDouble p = ClientToViewport(m_MiddlePress.x, m_MiddlePress.y);
    const VDouble c = ClientToViewport(m_Current.x, m_Current.y);
    // The gain follows the first zoom element: at zoom 1, a vertical drag of 0.1 moves the centre
    // 12 units along the up vector.
    const float k = camera->GetZoomMatrix()[0] * kViewPlanePanGain;
    const VTriple d = Normalised(TransformDirection(m_PanDirection, camera->GetAttitudeMatrix()));
    const VTriple u = Normalised(TransformDirection(m_PanUp, camera->GetAttitudeMatrix()));
    const VTriple w = Cross(u, d);
    const float ay = c.y - p.y, ax = c.x - p.x;
    camera->SetCenter(VTriple{m_PanCentre.x + k * (u.x * ay - w.x * ax), m_PanCentre.y + k * (u.y * ay - w.y * ax),
                              m_PanCentre.z + k * (u.z * ay - w.z * ax)},
                      1);
    Invalidate();
}

void CEditorViewport::BeginPanGround()
{
    // When panning is not allowed no snapshot is taken, and PanGround makes the same test before
    // using one.
    if (m_bAllowPan)
        BeginPanViewPlane();
}

void CEditorViewport::PanGround()
{
    CCamera* camera = GetActiveCamera();
    if (!m_bAllowPan || camera == nullptr || camera->GetInputLockCount() > 0)
        return;
    const VDouble p = ClientToViewport(m_MiddlePress.x, m_MiddlePress.y);
    const VDouble c = ClientToViewport(m_Current.x, m_Current.y);
    const float k = camera->GetZoomMatrix()[0] * kGroundPanGain;
    const VTriple d = Normalised(TransformDirection(m_PanDirection, camera->GetAttitudeMatrix()));
    const VTriple u = Normalised(TransformDirection(m_PanUp, camera->GetAttitudeMatrix()));
    const VTriple w = Cross(u, d);
    const float ay = c.y - p.y, ax = c.x - p.x;
    // Keeps the height of the starting centre. A vertical drag follows the view direction's x and
    // z parts, which are not normalised again, so a steep view moves less: with d = (0, -0.6,
    // 0.8), k = 100 and ay = 0.1, z changes by 8.
    camera->SetCenter(
        VTriple{m_PanCentre.x + k * (d.x * ay - w.x * ax), m_PanCentre.y, m_PanCentre.z + k * (d.z * ay - w.z * ax)},
        1);
    Invalidate();
}

void CEditorViewport::Zoom(short delta)
{
    CCamera* camera = GetActiveCamera();
    if (!m_bAllowZoom || camera == nullptr)
        return;
    float zoom[16];
    std::copy(camera->GetZoomMatrix(), camera->GetZoomMatrix() + 16, zoom);
    // Indices 0, 5 and 10 are the x, y and z scales on the diagonal; the other elements are kept.
    for (int i : {0, 5, 10})
        zoom[i] = ZoomDiagonal(zoom[i], delta);
    camera->SetZoomMatrix(zoom);
    const float s = static_cast<float>(delta) * kWheelStep;
    const VTriple d = Normalised(TransformDirection(camera->GetDirection(), camera->GetAttitudeMatrix()));
    const VTriple up = EffectiveUp(camera->GetDirection(), camera->GetUp());
    const VTriple u = Normalised(TransformDirection(up, camera->GetAttitudeMatrix()));
    const VTriple w = Cross(u, d);
    const VTriple centre = camera->GetCenter();
    // Besides scaling, the wheel shifts the centre against the sum of the view direction and the
    // sideways axis, in proportion to the delta.
    camera->SetCenter(VTriple{centre.x - s * (d.x + w.x), centre.y - s * (d.y + w.y), centre.z - s * (d.z + w.z)}, 1);
    Invalidate();
}

// ---- the bound editing ----

void CEditorViewport::BeginRectSelect()
{
    // Without a bound editing this and the forwarding methods below do nothing, while camera
    // navigation still works.
    if (m_pEditing != nullptr)
        m_pEditing->BeginRectSelect(*this);
}

void CEditorViewport::UpdateRectSelect()
{
    if (m_pEditing != nullptr)
        m_pEditing->UpdateRectSelect(*this);
}

void CEditorViewport::EndRectSelect()
{
    if (m_pEditing != nullptr)
        m_pEditing->EndRectSelect(*this);
}

void CEditorViewport::BeginHandleDrag()
{
    if (m_pEditing != nullptr)
        m_pEditing->BeginHandleDrag(*this);
}

void CEditorViewport::UpdateHandleDrag()
{
    if (m_pEditing != nullptr)
        m_pEditing->UpdateHandleDrag(*this);
}

void CEditorViewport::EndHandleDrag()
{
    if (m_pEditing != nullptr)
        m_pEditing->EndHandleDrag(*this);
}

void CEditorViewport::ClickSelect()
{
    if (m_pEditing != nullptr)
        m_pEditing->ClickSelect(*this);
}

void CEditorViewport::ClickEmpty()
{
    if (m_pEditing != nullptr)
        m_pEditing->ClickEmpty(*this);
}

void CEditorViewport::ShowContextMenu()
{
    if (m_pEditing != nullptr)
        m_pEditing->ShowContextMenu(*this);
}

void CEditorViewport::UpdateHover()
{
    if (m_pEditing != nullptr)
        m_pEditing->UpdateHover(*this);
}

void CEditorViewport::UpdateCursor(CCamera* camera)
{
    if (m_pEditing != nullptr)
        m_pEditing->UpdateCursor(*this, camera);
}

std::string CEditorViewport::GetDragStatusText() const
{
    // Without a bound editing the text is empty.
    return m_pEditing != nullptr ? m_pEditing->GetDragStatusText(*this) : std::string();
}

void CEditorViewport::UpdateStatusBar()
{
    if (m_pEditing != nullptr)
        m_pEditing->UpdateStatusBar(*this);
}

} // namespace editor
