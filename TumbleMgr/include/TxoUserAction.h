// The player's hand on the play screen: the objects picked up in the level and being moved
// (action 21) or turned (action 22), drawn as a translucent copy that follows the mouse. When the
// player confirms, the hand posts the game commands that move (21) or turn (22) the real objects,
// or return them to the toy box (61); the play screen executes them on its next frame. While an
// action runs the real objects are hidden and ignored by the cursor ray, so the ray finds the
// surface beneath them; during a move the objects that refuse stacking are ignored too.
//
// What the hand needs of the play screen (cursor, hovered surface, command posting, the camera's
// eye, the toy box's return target) it reaches through ITxoUserActionScreen. Main thread only.
#pragma once

#include "TxObject.h"
#include "TxTypes.h"
#include "TxWorldObjectGroup.h"
#include "TxoPlayCmds.h"
#include "zelLuaBinder.h"
#include "zelMathTypes.h"
#include "zelVideoInterface.h"

class CTxBasicDominoSet;
class CTxWorldObject;
class CTxoGameCmdPayload;
class CZelGameEngine;
class CZelVModel;

// What the hand asks of the play screen that owns it.
class TX_API ITxoUserActionScreen
{
public:
    virtual ~ITxoUserActionScreen() = default;
    // The cursor in viewport coordinates (x -1 left .. 1 right, y 1 top .. -1 bottom).
    virtual void GetCursorViewport(float& x, float& y) = 0;
    // The level surface under the cursor: 1 with the point, the surface's plane (normal first)
    // and the hovered object's name ("" for none); 0 when nothing is under the cursor.
    virtual int GetHoveredSurface(VTriple& point, Plane4& plane, CZelString& name) = 0;
    // Queues the command with its payload for the screen's next frame.
    virtual void PostPayloadGameCmd(long command, CTxoGameCmdPayload& payload) = 0;
    // The eye of the screen's camera.
    virtual VTriple GetCameraEye() = 0;
    // 1 when the toy box takes the hand back at the cursor.
    virtual int IsToyBoxReturnTarget() { return 0; }
};

class TX_API CTxoUserAction : public CTxObject, public CZelVideoInterface
{
public:
    CTxoUserAction();
    ~CTxoUserAction() override;

    using CTxObject::AddRef;
    using CTxObject::GetName;
    using CTxObject::GetRefCount;
    using CTxObject::Release;
    using CTxObject::operator new;
    using CTxObject::operator delete;

    // Stores the engine and the screen, binds the video facade to the engine's video engine and
    // loads the spin gauge (MESH 194). 0.
    int Init(CZelGameEngine* engine, ITxoUserActionScreen* screen);
    // Releases the gauge model. 0.
    int Destroy();
    void SetDominoSet(CTxBasicDominoSet* set) { m_pDominoSet = set; }
    CTxBasicDominoSet* GetDominoSet() const { return m_pDominoSet; }
    // Ends the action, then forgets the level.
    void Deactivate();

    int IsActive() const { return m_nAction != 0; }
    int GetAction() const { return m_nAction; }
    CTxWorldObjectGroup* GetGroup() { return &m_Hand; }

    // Starts a move (21) or a turn (22) of the group's objects, or ends the action (0). With
    // replace the hand takes the group's objects; without it keeps what it holds. A single gear
    // does not turn (0, nothing changes). Returns whether something is under the cursor.
    int BeginAction(int action, CTxWorldObjectGroup* group, int replace);
    // Plays "putdown" for a move or turn, then BeginAction (0, null, 1). 0.
    int EndAction();
    // Posts the action's commands: 0 when the action must go on (a refused move), else 1.
    int Commit();

    int OnPrimaryBtnDown();
    int OnPrimaryBtnUp() { return OnPrimaryBtnDown(); }
    int OnSecondaryBtnDown();
    int OnSecondaryBtnUp();
    void OnMouseMove();
    void Render();

    // --- state the screen, the animations and the tests read ---
    float GetSpinSpeedMultiplier() const { return m_fSpinSpeed; }
    int GetDegreeSnap() const { return m_nDegreeSnap; }
    const VTriple& GetOrigin() const { return m_Origin; }
    int GetTargetValid() const { return m_bTargetValid; }
    int GetSnapped() const { return m_bSnapped; }
    const VTriple& GetSnapPosition() const { return m_SnapPosition; }
    CTxWorldObject* GetHitObject() const { return m_pHitObject; }
    // The whole turn in degrees for the cursor now: the angle truncated toward zero, then to a
    // multiple of the degree snap.
    int GetSnappedDegrees();
    // The move matrix T(-origin)·D and the turn matrix about the vertical line through the origin.
    void GetMoveMatrix(float out[16]);
    void GetTurnRotation(float out[16]);
    void GetTurnMatrix(float out[16]);
    // 1 when the hit allows placing and the level's script agrees to the hand there.
    int CanPlaceHand();
    // The ghost's colour for the state now (RGBA).
    void GetGhostColour(float out[4]);

    // Script access: the action minus 32768, the snapped flag, the override matrix.
    int GetCurrentActionCode() const { return m_nAction - 32768; }
    void SetUseOverrideMatrix(int use) { m_bUseOverride = use; }
    void SetOverrideMatrix(const float m[16]);
    int GetUseOverrideMatrix() const { return m_bUseOverride; }
    const float* GetOverrideMatrix() const { return m_Override; }

    // Truncation of a turn: radians to whole degrees toward zero, then to a multiple of snap
    // (a snap below 1 counts as 1).
    static int SnapDegrees(float radians, int snap);

    // ---- the Lua class "CTxoUserAction" (the play screen hands its own object to scripts) ----
    static const char luaclassName[];
    static const CZelLuaBinder<CTxoUserAction>::LuaRegType luamethods[];
    explicit CTxoUserAction(lua_State* L);
    // The action minus 32768.
    int LuaGetCurrentAction(lua_State* L);
    // 1 or 0.
    int LuaGetUsingSmartSnapPos(lua_State* L);
    // A non-number counts as 0.
    int LuaSetUseObjectMoveOverrideMatrix(lua_State* L);
    // A table of exactly 16 entries (a non-number entry counts as 0); anything else is ignored.
    int LuaSetActiveObjectMoveOverrideMatrix(lua_State* L);

private:
    void GatherRestingDominoes();
    void SetHandVisible(int visible);
    void ReleaseBlocked();
    int UpdateTarget();
    void SnapHand();
    void PostTransform(long command, const float move[16], const float rotation[16]);
    void PlayAtTarget(const char* clip);
    void DrawHand();

    CZelGameEngine* m_pGameEngine = nullptr;
    ITxoUserActionScreen* m_pScreen = nullptr;
    CTxBasicDominoSet* m_pDominoSet = nullptr;
    CZelVModel* m_pGauge = nullptr;
    CTxWorldObjectGroup m_Hand;
    CTxWorldObjectGroup m_Blocked;
    int m_nAction = 0;
    float m_fSpinSpeed = 3.0f;
    int m_nDegreeSnap = 5;
    int m_nLastSnappedDegrees = 0;
    VTriple m_Origin{0, 0, 0};
    VTriple m_BoundsMin{0, 0, 0};
    VTriple m_BoundsMax{0, 0, 0};
    float m_StartCursor[2] = {0, 0};
    VTriple m_Target{0, 0, 0};
    Plane4 m_HitPlane{};
    int m_bHasHitPlane = 0;
    CTxWorldObject* m_pHitObject = nullptr;
    VTriple m_SnapPosition{0, 0, 0};
    int m_bSnapped = 0;
    int m_bTargetValid = 0;
    int m_bUseOverride = 0;
    float m_Override[16];
};

// The default press of a world object or group (command 0 primary, 1 secondary): the running play
// screen's hand starts a move (21) or a turn (22) of the group's objects, taking them in place of
// what it held. Nothing without a play screen that has a hand, or for any other command.
TX_API void TxBeginPressAction(int command, CTxWorldObjectGroup* group);
