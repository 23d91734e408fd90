// The view camera of the game screens and of the editor's viewport panes. It keeps the point
// looked at (the centre), the vector from the eye to that point (the direction), an up vector,
// an attitude (two angles that turn the view about the centre), a zoom factor, a projection kind
// and the pixel rectangle it draws into; from these it computes the eye, the attitude matrix and
// the look matrix, loads projection and view into the video engine, converts between window
// pixels, viewport coordinates and world rays, picks under the cursor, moves by speeds and eased
// animations (Action) and by mouse navigation, and writes its state as a record (0x80000205).
//
// Matrices are 16 floats with points as row vectors (TxMatrix.h). The camera draws through the
// facade it derives from, bound at construction to the engine behind the installed video module
// (none without one: the view computation still works, nothing is loaded or drawn). Used by one
// thread, the one that renders.
#pragma once

#include <cstdint>

#include "TxEditorInput.h"
#include "TxTypes.h"
#include "zelMathTypes.h"
#include "zelString.h"
#include "zelVideoInterface.h"

class CTxBasicDominoSet;
class CTxChunkSet;
class CTxStream;
class CTxWorldObject;
class CZelVLight;
class CZelVMaterial;
class CZelVModel;
struct ZelFindPolyResult;

// The camera record and its children (value types: 3 for the integers, 4 for the floats).
constexpr ZELDWORD TX_CHUNK_CAMERA = 0x80000205u;
constexpr ZELDWORD TX_CHUNK_CAMERA_TYPE = 0x80000206u;         // 4 bytes
constexpr ZELDWORD TX_CHUNK_CAMERA_CENTER = 0x80000207u;       // 12 bytes
constexpr ZELDWORD TX_CHUNK_CAMERA_DIRECTION = 0x80000209u;    // 12 bytes
constexpr ZELDWORD TX_CHUNK_CAMERA_FOV = 0x8000020Au;          // 4 bytes
constexpr ZELDWORD TX_CHUNK_CAMERA_SOLIDS_STYLE = 0x8000020Fu; // 4 bytes
constexpr ZELDWORD TX_CHUNK_CAMERA_ZOOM = 0x80000210u;         // 64 bytes
constexpr ZELDWORD TX_CHUNK_CAMERA_UP = 0x80000212u;           // 12 bytes
constexpr ZELDWORD TX_CHUNK_CAMERA_ATTITUDE = 0x80000213u;     // 12 bytes

// The model resource of the overhead navigation buttons and the bitmap of the slider frame.
constexpr std::uint32_t TX_RESOURCE_OVERHEAD_MODEL = 188;
constexpr std::uint32_t TX_RESOURCE_SLIDER_FRAME = 189;

enum ECameraType : std::int32_t
{
    CAMERA_PERSPECTIVE = 0,
    CAMERA_ORTHOGRAPHIC = 1, // any other value loads no projection and picks with zero rays
};

enum ECameraMode : std::int32_t
{
    CAMERA_MODE_NONE = 0,
    CAMERA_MODE_ATTITUDE = 1,
    CAMERA_MODE_PAN = 2,
    CAMERA_MODE_ROTATE_CW = 4,
    CAMERA_MODE_ROTATE_CCW = 5,
    CAMERA_MODE_ROTATE_OVER = 6,
    CAMERA_MODE_ROTATE_UNDER = 7,
    CAMERA_MODE_FORWARD = 8,
    CAMERA_MODE_BACK = 9,
    CAMERA_MODE_LEFT = 10,
    CAMERA_MODE_RIGHT = 11,
    CAMERA_MODE_UP = 12,
    CAMERA_MODE_DOWN = 13,
    CAMERA_MODE_ZOOM_IN = 14,
    CAMERA_MODE_ZOOM_OUT = 15,
    CAMERA_MODE_CENTER = 16,
};

enum EPanMode : std::int32_t
{
    PAN_GROUND_PLANE = 0, // sideways and forward, the height kept
    PAN_VIEW_PLANE = 1,   // sideways and up
};

// Stored and saved only; the editor's views read its values.
typedef std::int32_t EViewSolidsStyle;
// 0 or non-zero (a non-zero function turns off the attitude speed and changes the double click).
typedef std::int32_t ECameraUIFunc;

class TX_API CTxCamera : public CZelVideoInterface
{
public:
    // Stored only; the screens store 0 or 2.
    typedef std::int32_t EObstructionHandler;

    explicit CTxCamera(const CZelString& name);
    ~CTxCamera() override;
    CTxCamera(const CTxCamera&) = delete;
    CTxCamera& operator=(const CTxCamera&) = delete;

    // Recomputes eye, attitude matrix, view direction, interface matrices and look matrix, then
    // invalidates. The set is not used.
    virtual void UpdateFormulae(CTxBasicDominoSet* set);
    // Matrices to identity, speeds and attitude to zero, desired zoom 1; centre, direction and up
    // stay. Recomputes.
    virtual void Reset();
    // Copies the view into other (see the data list in Copy's body) and recomputes it.
    virtual void Copy(CTxCamera& other) const;
    // Mouse input in window pixels; ignored while inputs are locked.
    virtual ETxCmdResult OnViewPrimaryBtnDown(int x, int y);
    virtual ETxCmdResult OnViewPrimaryBtnUp(int x, int y);
    virtual void OnAttitudeBtnDown(int x, int y);
    virtual void OnAttitudeBtnUp(int x, int y);
    virtual void OnPanBtnDown(int x, int y);
    virtual void OnPanBtnUp();
    // 1 while a drag or button mode is active.
    virtual int OnMouseMove(CTxBasicDominoSet* set, int x, int y);
    // Positive deltas zoom in (the zoom factor floors at 0.205) and move the centre towards point.
    virtual void OnZoom(short delta, const VTriple& point);
    virtual void OnViewDblClick(int x, int y);

    static float GetNearPlane() { return 1.0f; }
    static float GetFarPlane() { return 25000.0f; }

    // --- state ---
    void SetCenter(const VTriple& centre, int recompute);
    // Writes the direction and the view direction.
    void SetDirection(const VTriple& direction, int recompute);
    void SetAttitude(const VTriple& attitude, int recompute);
    void SetUp(const VTriple& up, int recompute);
    const VTriple& GetEye() const { return m_Eye; }
    const VTriple& GetCenter() const { return m_Center; }
    const VTriple& GetUp() const { return m_Up; }
    const VTriple& GetDirection() const { return m_Direction; }
    const VTriple& GetViewDirection() const { return m_ViewDirection; }
    const VTriple& GetAttitude() const { return m_Attitude; }
    const float* GetModelViewMatrix() const { return m_ModelViewMatrix; }
    const float* GetProjectionViewMatrix() const { return m_ProjectionMatrix; }
    const float* GetZoomMatrix() const { return m_ZoomMatrix; }
    const float* GetLookMatrix() const { return m_LookMatrix; }
    const float* GetAttitudeMatrix() const { return m_AttitudeMatrix; }
    const float* GetInterfaceProjectionMatrix() const { return m_InterfaceProjection; }
    const float* GetInterfaceAspectMatrix() const { return m_InterfaceAspect; }
    void SetModelViewMatrix(const float m[16]);
    void SetProjectionViewMatrix(const float m[16]);
    void SetZoomMatrix(const float m[16]);
    ECameraType GetType() const { return m_eType; }
    void SetType(ECameraType type) { m_eType = type; }
    ECameraMode GetMode() const { return m_eMode; }
    void SetMode(ECameraMode mode) { m_eMode = mode; }
    EPanMode GetPanMode() const { return m_ePanMode; }
    void SetPanMode(EPanMode mode) { m_ePanMode = mode; }
    EViewSolidsStyle GetViewSolidsStyle() const { return m_eViewSolidsStyle; }
    void SetViewSolidsStyle(EViewSolidsStyle style) { m_eViewSolidsStyle = style; }
    ECameraUIFunc GetUIFunc() const { return m_eUIFunc; }
    void SetUIFunc(ECameraUIFunc function) { m_eUIFunc = function; }
    std::int32_t GetAttitudeLockFlags() const { return m_nAttitudeLockFlags; }
    void SetAttitudeLockFlags(std::int32_t flags) { m_nAttitudeLockFlags = flags; }
    float GetPerspective() const { return m_fPerspective; }
    void SetPerspective(float degrees) { m_fPerspective = degrees; }
    std::int32_t GetTotalViewHeight() const { return m_nTotalViewHeight; }
    CZelString GetName() const { return m_Name; }
    void SetDominoSet(CTxBasicDominoSet* set) { m_pDominoSet = set; }
    void SetAttitudeMouseDeltaThreshold(float x, float y);
    void SetAttitudeCursorSensitivity(float sensitivity) { m_fAttitudeSensitivity = sensitivity; }
    void SetPanCursorSensitivity(float sensitivity) { m_fPanSensitivity = sensitivity; }
    void SetInvertCursorXAxis(int invert) { m_bInvertX = invert; }
    void SetInvertCursorYAxis(int invert) { m_bInvertY = invert; }
    void SetTrackballViewport(float left, float top, float right, float bottom);
    void SetScaleViewport(float left, float top, float right, float bottom);
    const VTriple& GetCursorVertex() const { return m_CursorVertex; }
    int IsCursorVertexValid() const { return m_bCursorVertexValid; }
    void SetCompensateForObstructions(EObstructionHandler handler) { m_eObstructionHandler = handler; }
    EObstructionHandler GetCompensateForObstructions() const { return m_eObstructionHandler; }
    void SetAxisFlag(int flag) { m_bAxis = flag; }
    // The box the centre is kept inside while panning (a derived camera fills it).
    void SetWorldBounds(const VTriple& minimum, const VTriple& maximum);
    void ClearWorldBounds() { m_bWorldBoundsValid = 0; }

    // --- window and coordinates ---
    // Nothing when the four edges are the stored ones (the total height is not taken either).
    void SetWindowRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                       std::int32_t totalViewHeight);
    void GetWindowRect(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom) const;
    // Width over height; 1 for a window without width or height.
    float GetAspectRatio() const;
    // Window pixels (y down) to viewport coordinates (-1 to 1, y up); (0, 0) for an empty window.
    void ScreenToViewport(int x, int y, VDouble& out) const;
    void ViewportToScreen(const VDouble& position, int& x, int& y) const;
    // Pixels to the -1..1 coordinates of the gizmo area; (0, 0) for an empty area.
    void ScreenToTrackballViewport(int x, int y, VDouble& out) const;
    void UpdateViewportSize();

    // --- picking ---
    VTriple GetEyeByViewportPos(const VDouble& position);
    VTriple GetEyeByViewportPos(int x, int y);
    VTriple GetDirectionByViewportPos(const VDouble& position);
    VTriple GetDirectionByViewportPos(int x, int y);
    // The ray parameter of the plane hit, or -1 (hit unwritten) for a parallel or backward ray.
    static float GetIntersectionPoint(const Plane4& plane, const VTriple& origin, const VTriple& direction,
                                      VTriple& hit);
    // The pick ray on the ground plane y = 0; 1 on a hit.
    int GetWorldVertex(const VDouble& position, VTriple& out);
    int FindClosestPolygon(CZelVModel* model, const VDouble& position, const float* matrix, ZelFindPolyResult& result);
    int FindClosestObject(CTxBasicDominoSet* set, const VDouble& position, CTxWorldObject*& out,
                          ZelFindPolyResult& result, unsigned long hintMask, unsigned long dominoFlags);

    // --- view ---
    // Loads the projection and the look matrix into the engine and reads both back.
    void Look();
    void Invalidate() { m_bValidated = 0; }
    void Validate() { m_bValidated = 1; }
    int IsValidated() const { return m_bValidated; }

    // --- input locks ---
    void LockInputs() { ++m_nInputLockCount; }
    void UnlockInputs();
    std::int32_t GetInputLockCount() const { return m_nInputLockCount; }

    // --- per-frame motion and animations ---
    // One frame of dt seconds: speeds (pan and attitude once per call), then the zoom, orientation
    // and attitude animations, each easing out and ending exactly on its target.
    void Action(float dt);
    void SetDesiredZoom(float zoom, float time);
    void SetDesiredZoom(float zoom, const VTriple& centre, float time);
    void SetDesiredOrientation(const VTriple& eye, const VTriple& centre, const VTriple& up, float time);
    void SetDesiredAttitude(const VTriple& attitude, float time);
    float GetDesiredZoom() const { return m_fDesiredZoom; }
    float GetDesiredZoomTimeLeft() const { return m_fZoomTimeLeft; }
    float GetDesiredAttitudeTime() const { return m_fAttitudeTimeLeft; }
    float GetDesiredOrientationTime() const { return m_fOrientationTimeLeft; }
    // The target centre while a zoom animation moves it, else the current centre.
    VTriple GetDesiredZoomCenter() const;
    void SetXCameraVel(float v) { m_PanVelocity.x = v; }
    void SetYCameraVel(float v) { m_PanVelocity.y = v; }
    void SetZCameraVel(float v) { m_PanVelocity.z = v; }
    const VTriple& GetCameraVel() const { return m_PanVelocity; }
    void SetAttitudeVel(const VTriple& v) { m_AttitudeVelocity = v; }
    const VTriple& GetAttitudeVel() const { return m_AttitudeVelocity; }
    void SetZoomInVel(float v) { m_fZoomInSpeed = v; }
    void SetZoomOutVel(float v) { m_fZoomOutSpeed = v; }
    float GetZoomInVel() const { return m_fZoomInSpeed; }
    float GetZoomOutVel() const { return m_fZoomOutSpeed; }
    const VDouble& GetAttitudeDragOffset() const { return m_AttitudeDragOffset; }
    void PreserveOldValues();
    void ClampCameraToWorldBounds();
    // 0 for every point: the overhead buttons take no clicks.
    ECameraMode GetModeByPoint(int x, int y) const;
    // Lights the overhead model's button of the mode (ambient colour × 1.35, capped at 1) and gives
    // the one lit before its colour back; 1 when a lit button was put back. Modes without a button
    // (0 to 3, 12, 13) light none.
    int HighlightOverheadButton(ECameraMode mode);
    ECameraMode GetHighlightedOverheadButton() const { return m_eHighlightedButton; }
    // The overhead model's part of a button mode, or null.
    static const char* GetOverheadButtonPart(ECameraMode mode);

    // --- interface drawing ---
    void RenderInterface();
    int EnsureOverheadModel();
    int EnsureSliderFrameMaterial();
    CZelVModel* GetOverheadModel() const { return m_pOverheadModel; }
    // A 16 × 16 sphere of radius 0.125 named "Sphere", white, with collision information; built
    // once through the installed video module. 1 when there is one.
    int EnsureSphereModel();
    CZelVModel* GetSphereModel() const { return m_pSphereModel; }

    // --- record ---
    // A new record (0x80000205, named after the camera) the caller owns.
    CTxChunkSet* Save() const;

protected:
    VTriple GetZoomVector() const;
    void OnMouseMove(CTxBasicDominoSet* set, const VDouble& position, float dx, float dy);
    void RenderAxis();
    void RenderSliderFrame() {}
    void RenderOverheadInterfaceModel();
    void FreeVideoInfo();

    VTriple m_Center{0, 0, 0};
    float m_ZoomMatrix[16];
    float m_AttitudeMatrix[16];
    VTriple m_Direction{0, -50, -125};
    float m_fPerspective = 45.0f;
    float m_TrackballViewport[4] = {0.8f, 0.0f, 1.0f, 0.2f};
    float m_ScaleViewport[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t m_WindowRect[4] = {0, 0, 0, 0};
    VTriple m_Attitude{0, 0, 0};
    VTriple m_ViewDirection{0, -50, -125};
    VDouble m_AttitudeDragOffset{0, 0};
    VDouble m_AttitudeThreshold{0, 0};
    VTriple m_Eye{0, 50, 125};
    VTriple m_Up{0, 1, 0};
    VTriple m_AttitudeVelocity{0, 0, 0};
    VTriple m_PanVelocity{0, 0, 0};
    std::int32_t m_nAttitudeLockFlags = 0;
    float m_fAttitudeSensitivity = 1.0f;
    float m_fPanSensitivity = 1.0f;
    std::int32_t m_bInvertY = 0;
    std::int32_t m_bInvertX = 0;
    EObstructionHandler m_eObstructionHandler = 2;
    CTxBasicDominoSet* m_pDominoSet = nullptr; // not owned
    std::int32_t m_nInputLockCount = 0;
    float m_fDesiredZoom = 1.0f;
    float m_fZoomTimeLeft = 0.0f;
    float m_fZoomTotalTime = 0.0f;
    VTriple m_DesiredZoomCenter{0, 0, 0};
    std::int32_t m_bDesiredZoomCenterValid = 0;
    float m_fZoomInSpeed = 0.0f;
    float m_fZoomOutSpeed = 0.0f;
    VTriple m_DesiredEye{0, 0, 0};
    VTriple m_DesiredCenter{0, 0, 0};
    VTriple m_DesiredUp{0, 1, 0};
    float m_fOrientationTotalTime = 0.0f;
    float m_fOrientationTimeLeft = 0.0f;
    VTriple m_WorldMin{0, 0, 0};
    VTriple m_WorldMax{0, 0, 0};
    std::int32_t m_bWorldBoundsValid = 0;
    VTriple m_DesiredAttitude{0, 0, 0};
    float m_fAttitudeTotalTime = 0.0f;
    float m_fAttitudeTimeLeft = 0.0f;
    ECameraUIFunc m_eUIFunc = 0;
    std::int32_t m_bAxis = 0;
    CZelVLight* m_pInterfaceLight = nullptr; // owned
    EViewSolidsStyle m_eViewSolidsStyle = 2;
    VTriple m_SavedCenter{0, 0, 0};
    VTriple m_SavedDirection{0, -50, -125};
    VTriple m_SavedEye{0, 50, 125};
    VTriple m_SavedUp{0, 1, 0};
    float m_SavedZoomMatrix[16];
    float m_LookMatrix[16];
    float m_SavedLookMatrix[16];
    VTriple m_SavedAttitude{0, 0, 0};
    float m_InterfaceProjection[16];
    float m_InterfaceAspect[16];
    float m_ModelViewMatrix[16];
    float m_ProjectionMatrix[16];
    ECameraType m_eType = CAMERA_PERSPECTIVE;
    ECameraMode m_eMode = CAMERA_MODE_NONE;
    EPanMode m_ePanMode = PAN_GROUND_PLANE;
    CZelString m_Name;
    ECameraMode m_eHighlightedButton = CAMERA_MODE_NONE;
    Color4 m_SavedButtonColour{1, 1, 1, 1};
    std::int32_t m_bValidated = 0;
    CZelVModel* m_pOverheadModel = nullptr;     // owned
    CZelVModel* m_pSphereModel = nullptr;       // owned
    CZelVMaterial* m_pSliderMaterial = nullptr; // owned
    std::int32_t m_AttitudeDragStart[2] = {0, 0};
    std::int32_t m_PanDragStart[2] = {0, 0};
    VTriple m_CursorVertex{0, 0, 0};
    std::int32_t m_bCursorVertexValid = 0;
    std::int32_t m_nTotalViewHeight = 0;
};

// Applies a camera record whose header was just read (data ending at stream position end): type,
// solids style, centre, attitude, zoom matrix, direction and field of view without recompute, the
// up vector last with recompute; children of another tag or size are skipped. The stream is left
// at end (or where a child crossing it stopped the walk). 1 when the camera was recomputed.
TX_API int TxReadCameraRecord(CTxCamera* camera, CTxStream* stream, ZELDWORD end);
