// Camera points of a level. A checkpoint (hint 0x100) is a viewpoint: its matrix is a camera
// frame (row 3 the eye, row 2 the view direction, row 1 up) and a companion marker
// (CTxCheckpointCenter, hint 0x10000) marks the point looked at. Moving the checkpoint carries the
// marker; moving the marker re-aims the checkpoint. A one-byte key names it: letters and digits
// are keys ("A".."Z", "0".."9"; a lower-case letter is kept upper-case), 0 is none, 0xFF marks the
// overhead view and 0xFE the animating camera.
//
// Hints (0x800000, with a second marker where the hint points), objectives (0x80000) and fly-by
// points (0x2000000 intro, 0x4000000 chase) are checkpoints whose names and colours do not follow
// the key. During a simulation level scripts move a checkpoint like a film camera: a queue of path
// nodes, timed jumps with optional easing, an orbit about a point. Moves are timed on the
// millisecond clock read through TxGetCheckpointClock, which tests may replace.
#pragma once

#include <cstdint>

#include "TxObject.h"
#include "TxWorldObject.h"
#include "zelArray.h"

constexpr std::uint32_t TX_HINT_CHECKPOINT = 0x100;
constexpr std::uint32_t TX_HINT_CHECKPOINT_CENTER = 0x10000;
constexpr std::uint32_t TX_HINT_OBJECTIVE = 0x80000;
constexpr std::uint32_t TX_HINT_HINT = 0x800000;
constexpr std::uint32_t TX_HINT_FLYBY_POINT = 0x2000000;
constexpr std::uint32_t TX_HINT_CHASE_POINT = 0x4000000;

constexpr unsigned char TX_CHECKPOINT_KEY_OVERHEAD = 0xFF;
constexpr unsigned char TX_CHECKPOINT_KEY_ANIMATING = 0xFE;

// The millisecond clock the checkpoint moves are timed on: the base library's zelGetTimeElapsed
// unless a clock has been set. Setting null puts the base library's clock back.
typedef std::uint64_t (*TxCheckpointClock)();
TX_API void TxSetCheckpointClock(TxCheckpointClock clock);
TX_API std::uint64_t TxGetCheckpointClock();

class CTxCheckpoint;

// The marker of the point a checkpoint looks at: row 3 of its matrix is that point.
// What the markers of a camera point share (the centre a checkpoint looks at, a hint's parrot
// spot): picked by their own model, placed at a point without rotation, carried by their owner.
class TX_API CTxCentreMarker : public CTxWorldObject
{
public:
    void OnSimulationBegin() override { CTxWorldObject::OnSimulationBegin(); }
    void RecallPreSimulationState() override { CTxWorldObject::RecallPreSimulationState(); }
    int FindClosestPolygon(VTriple& start, VTriple& end, ZelFindPolyResult& result) override;
    // The marker at p with no rotation. 0.
    virtual int SetCenter(const VTriple& p);
    // matrix · m, the model following; nothing for a null m.
    virtual void TransformByParent(const float m[16], int updatePhysics);
};

class TX_API CTxCheckpointCenter : public CTxCentreMarker
{
public:
    explicit CTxCheckpointCenter(CTxCheckpoint* checkpoint);

    int Init() override;
    // Places the marker and, while percolating, re-aims the checkpoint at it (world vertical up).
    void SetMatrix(const float m[16], int updatePhysics) override;
    void CalculateBounds() override;
    virtual CTxCheckpoint* GetCheckpoint() const { return m_pCheckpoint; }

    void SetPercolateTransforms(int percolate) { m_bPercolate = percolate; }
    int GetPercolateTransforms() const { return m_bPercolate; }

private:
    CTxCheckpoint* m_pCheckpoint; // not owned: the checkpoint owns the marker
    std::int32_t m_bPercolate = 1;
};

// One queued camera move: from a start pose to an end pose over a time in seconds.
class TX_API CTxCheckpointPathNode : public CTxObject
{
public:
    CTxCheckpointPathNode(double id, const VTriple& startEye, const VTriple& startCenter, const VTriple& startUp,
                          const VTriple& endEye, const VTriple& endCenter, const VTriple& endUp, float totalTime);

    double GetID() const { return m_dID; }
    const VTriple& GetStartEye() const { return m_StartEye; }
    const VTriple& GetStartCenter() const { return m_StartCenter; }
    const VTriple& GetStartUp() const { return m_StartUp; }
    const VTriple& GetEndEye() const { return m_EndEye; }
    const VTriple& GetEndCenter() const { return m_EndCenter; }
    const VTriple& GetEndUp() const { return m_EndUp; }
    float GetTotalTime() const { return m_fTotalTime; }

private:
    double m_dID;
    VTriple m_StartEye, m_StartCenter, m_StartUp, m_EndEye, m_EndCenter, m_EndUp;
    float m_fTotalTime;
};

class TX_API CTxCheckpoint : public CTxWorldObject
{
public:
    explicit CTxCheckpoint(unsigned char key = 0);
    ~CTxCheckpoint() override;

    // --- world object ---
    // "Checkpoint Orientation" and "Checkpoint Center Orientation" read as 64-byte binary values
    // of the matrices; each read gets a value of its own, valid while the checkpoint lives.
    CTxVariant* GetProperty(const char* name, CTxVariant* defaultValue = nullptr) override;
    using CTxWorldObject::SetProperty;
    void SetProperty(const char* name, const CTxVariant& value) override;
    // Loads the camera model (MESH 107) and the marker's. 0.
    int Init() override;
    void SetDefaultProperties() override;
    void OnSimulationBegin() override;
    // Puts the checkpoint and its marker back where the simulation found them; moves stop.
    void OnSimulationEnd() override;
    // Keeps the position and drops the rotation. 0.
    int OnCmdDblClick() override;
    // Plays the current move on the checkpoint clock, then the world object's animator and timers.
    int Action(float dt) override;
    // While percolating, the marker moves along by the same relative transform.
    void SetMatrix(const float m[16], int updatePhysics) override;
    int FindClosestPolygon(VTriple& start, VTriple& end, ZelFindPolyResult& result) override;
    // The whole model's bounds (the checkpoint owns its model).
    void CalculateBounds() override;
    // The camera model as a wire frame in the checkpoint's colour; in the editor also a line to the
    // marker and the marker's bounds.
    void Render() override;

    // --- own operations ---
    // The angle of (v.x, v.z) from +x towards +z, 0 to 6.28318; 0 for a vector with no
    // horizontal part.
    virtual float GetXZAngleFromVector(const VTriple& v) const;
    virtual void UpdateColor();
    virtual void UpdateName();
    virtual int IsOverheadCamera() const { return m_nKey == TX_CHECKPOINT_KEY_OVERHEAD ? 1 : 0; }
    virtual void SetColor(float r, float g, float b, float a);
    virtual void SetColor(const Color4& colour) { m_Colour = colour; }
    virtual unsigned char GetKey() const { return m_nKey; }
    virtual void SetKey(unsigned char key);
    // Row 1 of the matrix.
    virtual VTriple GetUp() const;
    virtual void SetMatrix_Raw(const float m[16], int updatePhysics);
    virtual void Transform_Raw(const float m[16], int updatePhysics);
    virtual void TransformByCenter(const float m[16], int updatePhysics);
    // Picks the camera model, then the marker (with the checkpoint's matrix) by viewport position:
    // the result names the nearer of the two, the answer is 1 only when the camera model was hit.
    virtual int FindClosestPolygonByViewport(float x, float y, const VTriple& point, float projection[16],
                                             float view[16], float nearPlane, float farPlane,
                                             ZelFindPolyResult& result);

    const Color4& GetColor() const { return m_Colour; }
    int IsSystemCheckpoint() const { return m_nKey == 0xFF || m_nKey == 0xFE ? 1 : 0; }
    // "A".."Z" or "0".."9".
    static bool IsValidKey(unsigned char key);
    CTxCheckpointCenter* GetCheckpointCenter() const { return m_pCenter; }
    void SetPercolateTransforms(int percolate) { m_bPercolate = percolate; }
    // The 16 floats of "Checkpoint Orientation" (the checkpoint's matrix) and "Checkpoint Center
    // Orientation" (the marker's), or null when the value is not a matrix; the pointer stays
    // valid while the checkpoint lives. The setters write those properties (the value copied).
    const float* GetCheckpointOrientation();
    const float* GetCheckpointCenterOrientation();
    void SetCheckpointOrientation(const float m[16]);
    void SetCheckpointCenterOrientation(const float m[16]);
    // The eye (row 3 of the matrix), the point looked at (the marker's row 3) and the up direction.
    VTriple GetCheckpointVertex() const;
    VTriple GetCheckpointCenterVertex() const;
    VTriple GetCheckpointUpDirection() const;

    // --- camera moves (the script functions' C++ side) ---
    // Appends a node (id truncated to an integer) and starts it when idle.
    void AddAnimationPath(double id, const VTriple& startEye, const VTriple& startCenter, const VTriple& startUp,
                          const VTriple& endEye, const VTriple& endCenter, const VTriple& endUp, float time);
    int IsAnimating() const { return m_bAnimating; }
    // The pose set at once (the other two kept).
    void SetCameraEye(const VTriple& eye);
    void SetCameraCenter(const VTriple& centre);
    void SetCameraUp(const VTriple& up);
    // Empties the queue and moves to the pose over seconds (up (0, 1, 0) when near zero), eased by
    // a sine when easing is non-zero. The pose changes from the next Action on.
    void JumpToPoint(const VTriple& eye, const VTriple& centre, const VTriple& up, double seconds, double id,
                     int easing);
    // Replaces the queue by an orbit of steps nodes (3 to 100) turning angle radians about point
    // over seconds, the eye kept at the point's height.
    void SpinAboutPoint(double steps, float angle, float seconds, const VTriple& point);
    std::int32_t GetPathNodeCount() const { return static_cast<std::int32_t>(m_PathNodes.GetSize()); }
    CTxCheckpointPathNode* GetPathNode(std::int32_t index) const;
    double GetCurrentPathNodeID() const { return m_dCurrentPathNodeID; }
    int GetEasing() const { return m_nEasing; }
    // One chase step: eye and centre move half-way towards a view of the level's objects in
    // motion (nothing when none counts).
    void FollowFallingObjects();

    // --- scripts: the class "CTxCheckpoint" (the world object's rows, then the eleven below) ---
    static const char luaclassName[];
    static const CZelLuaBinder<CTxCheckpoint>::LuaRegType luamethods[];
    // A checkpoint made by a script: the members only, no marker.
    explicit CTxCheckpoint(lua_State* L);
    // Registers the class in the state when it is not there yet.
    static void EnsureLuaClass(lua_State* L);
    // Hints, objectives and fly-by points too go to their handlers as "CTxCheckpoint".
    void PushLuaSelf(lua_State* L) override;
    int LuaAddAnimationPath(lua_State* L);
    int LuaIsAnimating(lua_State* L);
    int LuaGetCameraEye(lua_State* L);
    int LuaGetCameraCenter(lua_State* L);
    int LuaGetCameraUp(lua_State* L);
    int LuaSetCameraEye(lua_State* L);
    int LuaSetCameraCenter(lua_State* L);
    int LuaSetCameraUp(lua_State* L);
    int LuaJumpToPoint(lua_State* L);
    int LuaSpinAboutPoint(lua_State* L);
    int LuaFollowFallingObjects(lua_State* L);

protected:
    // The pose at fraction h of the current move.
    void Animate(float h);
    void ProcessTopPathNode();
    // Called when a move reaches its end: the "OnAnimationDone" handler's answer (found at the
    // simulation's begin), non-zero holding the move (asked again next frame); 0 without one.
    virtual int OnAnimationDone(double id);
    void ClearPathNodes();
    void KeepStartMatrices();

    CTxCheckpointCenter* m_pCenter = nullptr; // owned
    unsigned char m_nKey = 0;
    float m_SimStartMatrix[16];
    float m_SimStartCenterMatrix[16];
    VTriple m_SimStartBoundsMin{}, m_SimStartBoundsMax{};
    std::int32_t m_bSimStateKept = 0; // the three above hold a simulation's start
    std::int32_t m_bPercolate = 1;
    double m_dCurrentPathNodeID = 0;
    Color4 m_Colour{1, 1, 1, 1};
    T_ZELArray<CTxCheckpointPathNode*> m_PathNodes; // owned
    std::int32_t m_nEasing = 0;
    std::int32_t m_bAnimating = 0;
    VTriple m_StartEye{}, m_StartCenter{}, m_StartUp{0, 1, 0};
    VTriple m_TargetEye{}, m_TargetCenter{}, m_TargetUp{0, 1, 0};
    std::uint64_t m_nStartTime = 0;
    std::uint64_t m_nEndTime = 0;
    float m_StartMatrix[16];
    float m_StartCenterMatrix[16];
    std::int32_t m_bAnimationDoneHandler = 0;
    CZelString m_AnimationDoneHandler;

private:
    CTxVariant* KeepReadValue(const float m[16]);
    T_ZELArray<CTxVariant*> m_ReadValues; // owned: one per orientation read
};

class CTxHint;

// Where a hint points; drawn in the editor as a small parrot.
class TX_API CTxHintCenter : public CTxCentreMarker
{
public:
    explicit CTxHintCenter(CTxHint* hint);
    ~CTxHintCenter() override;

    // The marker model (MESH 105, scaled by 3) and a reference to the parrot model "Pimento". 0.
    int Init() override;
    // A small parrot at the marker, turned with it.
    void Render() override;
    // Places the marker only; the hint is not re-aimed.
    void SetMatrix(const float m[16], int updatePhysics) override;
    void CalculateBounds() override;
    virtual CTxHint* GetHint() const { return m_pHint; }
    CZelVModel* GetParrotModel() const { return m_pParrotModel; }

private:
    CTxHint* m_pHint;                     // not owned
    CZelVModel* m_pParrotModel = nullptr; // one reference
};

// A viewpoint with a text a parrot relays; its name and colour do not follow the key.
class TX_API CTxHint : public CTxCheckpoint
{
public:
    CTxHint();
    ~CTxHint() override;

    // "Checkpoint Hint Orientation": the hint centre's matrix (read and write, 64 bytes).
    CTxVariant* GetProperty(const char* name, CTxVariant* defaultValue = nullptr) override;
    using CTxCheckpoint::SetProperty;
    void SetProperty(const char* name, const CTxVariant& value) override;
    int Init() override;
    // The checkpoint's drawing; in the editor also a line to the hint centre and the parrot there.
    void Render() override;
    // Carries the hint centre along while percolating, then the checkpoint's own marker.
    void SetMatrix(const float m[16], int updatePhysics) override;
    void UpdateColor() override {}
    void UpdateName() override {}
    virtual CTxHintCenter* GetHintCenter() const { return m_pHintCenter; }

private:
    CTxHintCenter* m_pHintCenter = nullptr;   // owned
    T_ZELArray<CTxVariant*> m_HintReadValues; // owned: one per orientation read
};

// A viewpoint standing for one goal of the level, with a "Description".
class TX_API CTxObjective : public CTxCheckpoint
{
public:
    explicit CTxObjective(const char* description = "");
    ~CTxObjective() override = default;
    void UpdateColor() override {}
    void UpdateName() override {}
};

// A point of a camera flight: an id, the duration of the run it begins and a flag that cuts the
// flight before it.
class TX_API CTxFlyByPoint : public CTxCheckpoint
{
public:
    explicit CTxFlyByPoint(std::int32_t id = 0);

    void SetDefaultProperties() override;
    void SetDefaultPropertyDisplayNames() override;
    std::int32_t GetID() const override { return m_nID; }
    // The class "CTxFlyByPoint": the same rows as "CTxCheckpoint".
    static const char luaclassName[];
    static const CZelLuaBinder<CTxFlyByPoint>::LuaRegType luamethods[];
    explicit CTxFlyByPoint(lua_State* L);
    static void EnsureLuaClass(lua_State* L);
    void SetID(std::int32_t id) { m_nID = id; }
    void UpdateColor() override {}
    void UpdateName() override {}
    // "ImmediateCameraJump", 0 when missing.
    int GetDoImmediateCameraJump();
    // "FullCameraDuration", 10 seconds when missing.
    float GetFullCameraDuration();

private:
    std::int32_t m_nID;
};

struct TxFlyByPathElement
{
    VTriple eye, center, up;
};

// The resampled flight through a run of fly-by points, asked for the pose at a time.
class TX_API CTxFlyByPathFinder
{
public:
    enum EFlyByPathFinderMode : std::int32_t
    {
        FLYBY_LINEAR = 0, // eased in and out between neighbouring points
        FLYBY_BEZIER = 1, // one curve through all points as control points
    };

    CTxFlyByPathFinder(const T_ZELArray<CTxFlyByPoint*>& points, float duration, EFlyByPathFinderMode mode,
                       int density);

    // 1 and the pose at t seconds, or 0 when t lies outside the path (the last sample is reached at
    // duration · (n − 1) / n).
    int GetPosition(float t, VTriple& eye, VTriple& centre, VTriple& up) const;
    ZELDWORD GetSampleCount() const { return m_Path.GetSize(); }
    const TxFlyByPathElement& GetSample(ZELDWORD index) const { return m_Path[index]; }
    float GetDuration() const { return m_fDuration; }

private:
    T_ZELArray<TxFlyByPathElement> m_Path;
    float m_fDuration;
};
