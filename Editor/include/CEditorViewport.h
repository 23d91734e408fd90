// An editor viewport: its name, four pane cameras (CCamera, owned) and which of them is active,
// the chunk it is saved as and read from in a level file (0x8000020E: one camera record per pane
// camera in list order, then the active index), and its window side: the layout of one or four
// panes in the bound window, the handle hit test, the drag state machine that turns raw mouse
// input into one of five drags (rectangle selection, handle drag, camera rotation, view-plane
// pan, ground pan), the camera navigation, the drag maths about the pivot and the cursor wrap
// that makes drags endless. Subclasses say what a click or a drag does to the level through the
// virtual operations the base leaves empty.
//
// Mouse input arrives as (key flags of ViewportTypes.h, x, y) in client pixels; the flags come
// from the event. Interface thread only; the viewport takes no lock (the main viewport holds the
// play mutex around its input).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "CCamera.h"
#include "TxTypes.h"
#include "ViewportTypes.h"

class CTxChunkSet;
class CTxObject;
class CTxStream;
class CTxWorldObject;
class CZelVContext;

namespace editor
{

constexpr ZELDWORD kChunkViewport = 0x8000020Eu;
constexpr ZELDWORD kChunkViewportActive = 0x80000211u;
constexpr int kPaneCameraCount = 4;
// The projection pane, active in a viewport of four cameras read without an active index.
constexpr int kProjectionPane = 3;

// Drag states.
enum EDragState : int
{
    kDragNone = 0,
    kDragPanGround = 1,
    kDragPanViewPlane = 2,
    kDragRotateCamera = 3,
    kDragRectSelect = 4,
    kDragHandle = 5,
};

// Drag thresholds: a press becomes a drag once the pointer is more than this far from it (x or y).
constexpr int kLeftDragThreshold = 2;
constexpr int kRightDragThreshold = 2;
constexpr int kMiddleDragThreshold = 4;
// A right release this close to its press (both axes, inclusive) is a click.
constexpr int kRightClickSlack = 4;

class CEditorViewport;

// What clicks and drags in a viewport do to the level, given by the window that shows it. Each
// call comes from the viewport's own input handling, on the interface thread.
class IViewportEditing
{
public:
    virtual ~IViewportEditing() = default;
    virtual void BeginRectSelect(CEditorViewport& viewport) = 0;
    virtual void UpdateRectSelect(CEditorViewport& viewport) = 0;
    virtual void EndRectSelect(CEditorViewport& viewport) = 0;
    virtual void BeginHandleDrag(CEditorViewport& viewport) = 0;
    virtual void UpdateHandleDrag(CEditorViewport& viewport) = 0;
    virtual void EndHandleDrag(CEditorViewport& viewport) = 0;
    virtual void ClickSelect(CEditorViewport& viewport) = 0;
    virtual void ClickEmpty(CEditorViewport& viewport) = 0;
    virtual void ShowContextMenu(CEditorViewport& viewport) = 0;
    virtual void UpdateHover(CEditorViewport& viewport) = 0;
    virtual void UpdateCursor(CEditorViewport& viewport, CCamera* camera) = 0;
    virtual std::string GetDragStatusText(const CEditorViewport& viewport) const = 0;
    virtual void UpdateStatusBar(CEditorViewport& viewport) = 0;
};

struct TxObjectRelease
{
    void operator()(CTxObject* object) const;
};
using ChunkSetPtr = std::unique_ptr<CTxChunkSet, TxObjectRelease>;

class CEditorViewport
{
public:
    // With the four default pane cameras ("Front", "Side", "Top", "Projection"), the last active.
    explicit CEditorViewport(const std::string& name);
    // Without cameras (what a viewport chunk is read into).
    CEditorViewport(const std::string& name, bool withoutCameras);
    virtual ~CEditorViewport();
    CEditorViewport(const CEditorViewport&) = delete;
    CEditorViewport& operator=(const CEditorViewport&) = delete;

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }

    // The camera of a pane slot 0..3, null for an empty slot or outside.
    CCamera* GetCamera(int slot) const;
    // The number of cameras in the list (slots are filled from 0).
    int GetCameraCount() const;
    // Appends a camera to the first empty slot; false (camera destroyed) when all four are full.
    bool AddCamera(std::unique_ptr<CCamera> camera);
    void DeleteCameras();
    // Deletes the cameras and makes the four defaults, Projection active; lays them out.
    void CreateDefaultCameras();

    // -1 without an active camera.
    int GetActiveIndex() const { return m_nActive; }
    CCamera* GetActiveCamera() const { return GetCamera(m_nActive); }
    // An index outside the camera list is ignored.
    void SetActiveIndex(int index);
    void SetActiveCamera(CCamera* camera);
    // Copies every camera's view into this viewport's cameras of the same slots.
    void CopyCamerasFrom(const CEditorViewport& source);
    // The camera at index takes the given camera's view; nothing outside the list.
    void CopyCameraState(const CTxCamera& camera, int index);

    // The viewport chunk: one record per camera, then the active index when there is one.
    ChunkSetPtr SaveCameras() const;
    // Reads the children of a viewport chunk whose data ends at stream position end: at most four
    // cameras (later ones skipped), the active index when it names a camera; without one a viewport
    // of four cameras shows the fourth. Missing camera values take the pane defaults. A child that
    // crosses end ends the reading with what came before it; a chunk that gave fewer than four
    // cameras leaves the four default cameras.
    static std::unique_ptr<CEditorViewport> Read(CTxStream& stream, ZELDWORD end, const std::string& name);

    // ---- window and layout ----
    virtual void SetTransformMode(int) {}
    // The frame's pressed transform button (kTransform*).
    virtual int GetTransformMode() const;
    IViewportWindow* GetWindow() const { return m_pWindow; }
    // Binds a window (not owned; null unbinds): every camera gets the client rectangle.
    virtual void SetWindow(IViewportWindow* window);
    int GetVisiblePaneCount() const { return m_nVisiblePanes; }
    // 1 or 4; lays the panes out again.
    void SetVisiblePaneCount(int count);
    void LayoutPanes();
    void UpdatePaneCameras();
    const ViewRect& GetClientRect() const { return m_ClientRect; }
    // One pane: the active camera; four: the first camera whose rectangle holds the point (edges
    // included); else null.
    CCamera* GetCameraAtPoint(int x, int y) const;
    void ActivateCameraAt(int x, int y);
    VDouble ClientToViewport(int x, int y) const;

    // ---- input ----
    virtual int HitTestHandles(int x, int y);
    virtual void OnPrimaryButtonDown(std::uint32_t flags, int x, int y);
    virtual void OnPrimaryButtonUp(std::uint32_t flags, int x, int y);
    virtual void OnSecondaryButtonDown(std::uint32_t flags, int x, int y);
    virtual void OnSecondaryButtonUp(std::uint32_t flags, int x, int y);
    virtual void OnMiddleButtonDown(std::uint32_t flags, int x, int y);
    virtual void OnMiddleButtonUp(std::uint32_t flags, int x, int y);
    virtual void OnMouseMove(std::uint32_t flags, int x, int y);
    virtual void OnMouseWheel(std::uint32_t flags, short delta, int x, int y);
    virtual void OnSize();

    // ---- drawing (the context the view draws with; the subclass draws its scene) ----
    virtual void RenderScene(CZelVContext*, CCamera*) {}
    virtual void RenderPane(CZelVContext* context, CCamera* camera);

    virtual void BeginCapture();
    virtual void EndCapture();
    virtual void Invalidate();
    virtual void WrapCursor();

    // ---- drag values ----
    virtual VTriple GetDragRotation() const;
    virtual VTriple GetDragTranslation() const;
    virtual float GetDragRotationAngle() const;
    virtual VTriple GetDragScale() const;
    virtual Matrix16 GetDragMatrix() const;

    // ---- camera navigation ----
    virtual void BeginRotateCamera();
    virtual void RotateCamera();
    virtual void BeginPanViewPlane();
    virtual void PanViewPlane();
    virtual void BeginPanGround();
    virtual void PanGround();
    virtual void Zoom(short delta);

    // ---- what subclasses fill in (by default the bound editing, else nothing) ----
    // The editing that gives clicks and drags their meaning (not owned; null: none). The main
    // view binds its own while it shows this viewport.
    void SetEditing(IViewportEditing* editing) { m_pEditing = editing; }
    IViewportEditing* GetEditing() const { return m_pEditing; }
    virtual void BeginRectSelect();
    virtual void UpdateRectSelect();
    virtual void EndRectSelect();
    virtual void BeginHandleDrag();
    virtual void UpdateHandleDrag();
    virtual void EndHandleDrag();
    virtual void ClickSelect();
    virtual void ClickEmpty();
    virtual void ShowContextMenu();
    virtual void UpdateHover();
    virtual void UpdateCursor(CCamera* camera);
    virtual std::string GetDragStatusText() const;
    virtual void UpdateStatusBar();
    virtual void SetAllowPan(int allow) { m_bAllowPan = allow; }
    virtual void SetAllowZoom(int allow) { m_bAllowZoom = allow; }

    // ---- state ----
    int GetDragState() const { return m_nDragState; }
    int GetPressZone() const { return m_nPressZone; }
    int GetHoverZone() const { return m_nHoverZone; }
    int GetDragZone() const { return m_nDragZone; }
    int GetCaptureCount() const { return m_nCaptureCount; }
    ViewPoint GetCurrentPoint() const { return m_Current; }
    ViewPoint GetPrimaryPress() const { return m_LeftPress; }
    int GetWrapCountX() const { return m_nWrapCountX; }
    int GetWrapCountY() const { return m_nWrapCountY; }
    CTxWorldObject* GetHoverObject() const { return m_pHoverObject; }
    void SetHoverObject(CTxWorldObject* object) { m_pHoverObject = object; }
    void SetHoverHit(int hit) { m_bHoverHit = hit; }
    int GetCursor() const { return m_nCursor; }
    void SetCursor(int cursor) { m_nCursor = cursor; }
    // Clears the button flags, drags and capture (before a play starts).
    void ResetMouseState();

protected:
    float GetEyeToPivot() const;

    int m_bLeftDown = 0, m_bMiddleDown = 0, m_bRightDown = 0;
    int m_bLeftStarted = 0, m_bMiddleStarted = 0, m_bRightStarted = 0;
    int m_nDragState = kDragNone;
    int m_nPressZone = kZoneNone;
    int m_nHoverZone = kZoneNone;
    int m_nDragZone = kZoneNone;
    ViewPoint m_LeftPress, m_RightPress, m_MiddlePress;
    ViewPoint m_Current{-1, -1};
    CTxWorldObject* m_pHoverObject = nullptr; // borrowed, set by subclasses
    int m_bHoverHit = 0;

private:
    void CopyInto(const CTxCamera& from, CTxCamera& to) const;
    void ResetDragBookkeeping();

    std::string m_Name;
    std::array<std::unique_ptr<CCamera>, kPaneCameraCount> m_Cameras;
    int m_nActive = -1;
    IViewportWindow* m_pWindow = nullptr; // borrowed
    ViewRect m_ClientRect;
    int m_nVisiblePanes = 1;
    int m_bAllowPan = 1;
    int m_bAllowZoom = 1;
    int m_nCaptureCount = 0;
    int m_nWrapOffsetX = 0, m_nWrapOffsetY = 0;
    int m_nWrapCountX = 0, m_nWrapCountY = 0;
    VTriple m_RotationStart{0, 0, 0};
    VTriple m_PanCentre{0, 0, 0}, m_PanDirection{0, 0, 0}, m_PanUp{0, 0, 0};
    int m_nCursor = 0;
    IViewportEditing* m_pEditing = nullptr; // borrowed
};

// A pane camera as a camera record names it, with the defaults a record may leave out: type 0,
// solids style 2, centre and attitude 0, identity zoom, direction (0, -20, -100), 45 degrees,
// up (0, 1, 0).
std::unique_ptr<CCamera> MakePaneCamera(const std::string& name);

} // namespace editor
