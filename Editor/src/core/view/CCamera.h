// The camera of one pane of an editor viewport: the core's view camera plus what editing needs —
// a pivot with transform handles (drawn, hit-tested against the handle model's named parts and
// dragged into a matrix), a hidden picking plane and a visible grid plane, the pane's overlay
// text and the repeat of a held navigation button. CViewReferencePlane is such a plane: an
// equation drawn as a square grid through a drawing facade.
//
// Interface thread only (the thread that renders). The handle model is counted: the camera holds
// one reference.
#pragma once

#include <string>
#include <vector>

#include "TxCamera.h"
#include "ViewMath.h"
#include "ViewportTypes.h"

class CZelVModel;
class CTxWorldObject;

namespace editor
{

// A plane (a, b, c, d: a x + b y + c z + d = 0; (a, b, c) a unit normal) drawn as a grid of
// lineCount + 1 lines each way, spacing apart, centred on the plane's point nearest the origin.
class CViewReferencePlane
{
public:
    static constexpr int kDrawGrid = 1;
    static constexpr int kDrawFilled = 0;

    CViewReferencePlane();
    // The defaults: grid (0.55, 0.55, 0.55), axis (0.3, 0.3, 0.5), grid drawing, 50 lines, 1 apart.
    void Init();

    const float* GetPlane() const { return m_Plane; }
    void SetPlane(const float plane[4]);
    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool visible) { m_bVisible = visible; }
    int GetLineCount() const { return m_nLineCount; }
    float GetLineSpacing() const { return m_fSpacing; }
    void SetLineSpacing(float spacing) { m_fSpacing = spacing; }
    int GetDrawMode() const { return m_nDrawMode; }
    void SetDrawMode(int mode) { m_nDrawMode = mode; }
    void SetAxisLineColor(const VTriple& colour) { m_AxisColour = colour; }
    void SetGridLineColor(const VTriple& colour) { m_GridColour = colour; }

    // The two-vertex lines of the grid (the middle line of each way in the axis colour); empty
    // when invisible or in a mode that draws nothing.
    std::vector<PolyVert> BuildGridLines() const;
    void Render(CZelVideoInterface& gfx) const;

private:
    float m_Plane[4] = {0, 1, 0, 0};
    bool m_bVisible = true;
    int m_nLineCount = 50;
    float m_fSpacing = 1.0f;
    int m_nDrawMode = kDrawGrid;
    VTriple m_GridColour{0.55f, 0.55f, 0.55f};
    VTriple m_AxisColour{0.3f, 0.3f, 0.5f};
};

// What the overlay shows while in-editor play runs (the counts of the active set).
struct OverlayPlayState
{
    bool playing = false;
    bool flyByOrChase = false;
    bool hasSet = false;
    int toppled = 0;
    int total = 0;
    float clock = 0.0f;
};

// The overlay's text and its offset from the top in pixels.
struct OverlayText
{
    std::string text;
    int offset = 0;
};
OverlayText ComposeOverlayText(const std::string& text, const std::string& cameraName, const OverlayPlayState& play);

// One drawn piece of the handles.
struct HandlePiece
{
    EZelMeshType type;
    std::vector<PolyVert> vertices;
};
struct HandleLabel
{
    const char* text;
    VTriple at;
    Color4 colour;
};
struct HandleGeometry
{
    std::vector<HandlePiece> pieces;
    std::vector<HandleLabel> labels;
};
// The handles in handle units: full handles (arms, corner markers unless rotating, labels) or
// the reduced grey marker; the highlighted zone's part white.
HandleGeometry BuildHandleGeometry(bool fullHandles, int transformMode, int highlightZone);

// The raw zone of a handle-model part name ("XNear" 8, "XFar" 1, ...), 0 for any other name.
int HandleZoneOfPart(const char* name);
// The editor's cursor resource of a zone, 0 for "the frame's current cursor".
int ZoneCursorResource(int zone);

class CCamera : public CTxCamera
{
public:
    // The resource number of the handle model and how it is loaded (the program installs a loader
    // over its resource table; without one a camera has no handle model and hits nothing).
    static constexpr int kHandleModelResource = 355;
    using HandleModelLoader = CZelVModel* (*)();
    static void SetHandleModelLoader(HandleModelLoader loader);
    // What a held navigation button repeats: started with the camera, stopped with null.
    using AnimationHook = void (*)(CCamera* camera);
    static void SetAnimationHooks(AnimationHook start, AnimationHook stop);

    // With a source camera, the source's view is copied in.
    explicit CCamera(const std::string& name, const CTxCamera* source = nullptr);
    ~CCamera() override;

    // The pane's navigation-button areas as the layout keys set them (x1, y1, x2, y2).
    const float* GetTrackballArea() const { return m_TrackballViewport; }
    const float* GetScaleArea() const { return m_ScaleViewport; }

    CViewReferencePlane& GetReferencePlane() { return m_PickingPlane; }
    CViewReferencePlane& GetGridPlane() { return m_GridPlane; }

    void SetPivotEnabled(int enabled) { m_bPivotEnabled = enabled; }
    int IsPivotEnabled() const { return m_bPivotEnabled; }
    void SetPivot(const VTriple& pivot) { m_Pivot = pivot; }
    const VTriple& GetPivot() const { return m_Pivot; }
    void SetHoverZone(int zone) { m_nHoverZone = zone; }
    int GetHoverZone() const { return m_nHoverZone; }
    int GetDragZone() const { return m_nDragZone; }
    void BeginHandleDrag(int zone, int x, int y);
    void EndHandleDrag() { m_nDragZone = kZoneNone; }
    void SetDragMatrix(const float m[16]);
    const float* GetDragMatrix() const { return m_DragMatrix.data(); }
    void SetHandlesShown(int shown) { m_bFullHandles = shown; }
    int GetHandlesShown() const { return m_bFullHandles; }
    // Takes a reference on the model (null drops it).
    void SetHandleModel(CZelVModel* model);
    CZelVModel* GetHandleModel() const { return m_pHandleModel; }

    // The raw zone under a window point: 0 with the pivot off, reduced handles, in pick-up or
    // pick-material mode, without a handle model, or over no named part.
    int HitTestHandles(int x, int y);
    float GetHandleScale() const;
    float GetEyeToPivot() const;

    VTriple GetDragTranslation() const;
    VTriple GetDragRotation() const;
    float GetDragRotationAngle() const;
    VTriple GetDragScale() const;
    void UpdateDragMatrix(int x, int y);
    int OnMouseMoveHandles(int x, int y);

    void RenderHandles(int transformMode);
    void RenderReferencePlanes();
    void RenderOverlayText(const Color4& colour, const std::string& text, const OverlayPlayState& play);

    void UpdateReferencePlanes();
    void FrameBounds(CTxWorldObject* object);

    ETxCmdResult OnViewPrimaryBtnDown(int x, int y) override;
    ETxCmdResult OnViewPrimaryBtnUp(int x, int y) override;

private:
    // The drag in fractions of the window, y flipped by "InvertMouseY".
    void GetDragFractions(float& dx, float& dy) const;

    CViewReferencePlane m_PickingPlane;
    CViewReferencePlane m_GridPlane;
    int m_bPivotEnabled = 0;
    VTriple m_Pivot{0, 0, 0};
    int m_nHoverZone = kZoneNone;
    int m_nDragZone = kZoneNone;
    ViewPoint m_DragStart;
    ViewPoint m_DragCurrent;
    Matrix16 m_DragMatrix;
    int m_bSnapping = 1;
    int m_bFullHandles = 1;
    CZelVModel* m_pHandleModel = nullptr; // one reference
};

} // namespace editor
