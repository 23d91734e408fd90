// A group of world objects that move together: the element list (CTxGroup, no references), the
// bounds around its elements, its own matrix, and the centre it had before it began to topple and
// the matrix it had before a rollback, which its elements' world matrices are built from during
// a run. Machine templates use the same class.
#pragma once

#include <cstdint>

#include "TxConsole.h"
#include "TxGroup.h"
#include "TxTypes.h"
#include "zelArray.h"
#include "zelGUID.h"
#include "zelLuaBinder.h"
#include "zelMap.h"
#include "zelMathTypes.h"
#include "zelString.h"

class CPwrBlock;
class CTxBasicDominoSet;
class CTxChunkSet;
class CTxLuaScript;
class CTxoGameCmdPayload;
class CTxOrientationTrack;
class CTxPBody;
class CTxProperty;
class CTxStream;
class CTxVariant;
class CTxWorldObject;
struct lua_State;

// The replay record of a group in a saved game: named after the group, its stamps (68-byte time
// and matrix entries, the last one the present) and, when a property changed in the run, the
// group's property tree.
constexpr ZELDWORD TX_CHUNK_GROUP_REPLAY = 0x8000060Du;

class TX_API CTxWorldObjectGroup : public CTxGroup
{
public:
    explicit CTxWorldObjectGroup(long id = 0, const char* name = nullptr);
    ~CTxWorldObjectGroup() override;

    // Element changes that recalculate the bounds only when asked.
    void AddWorldObject(CTxWorldObject* object, int recalculate);
    void RemoveWorldObject(CTxWorldObject* object, int recalculate);
    // The box around every element's bounds (each recalculates its own first); unchanged
    // without elements.
    virtual void CalculateBounds();
    void GetBounds(VTriple& minimum, VTriple& maximum) const;
    VTriple GetCenter() const;

    const float* GetMatrix() const { return m_Matrix; }
    void SetMatrix(const float m[16]);
    const VTriple& GetPreToppleCenter() const { return m_PreToppleCentre; }
    void SetPreToppleCenter(const VTriple& centre) { m_PreToppleCentre = centre; }
    const float* GetPreRollbackMatrix() const { return m_PreRollbackMatrix; }
    void SetPreRollbackMatrix(const float m[16]);
    virtual int GetReturnedToToyBox() { return m_bReturnedToToyBox; }

    // Selection: the flag is stored and every member is given it when the flag is 0 or the
    // member's hint has a bit of kinds; any other member is unselected and so is the group.
    virtual void Select(int selected, std::uint32_t kinds);
    void SelectFlat(int selected) { m_bSelected = selected; }
    int IsSelected() const { return m_bSelected; }

    // --- membership with bounds, texts, simulation state, rollback, replay and relations ---
    // The recalculate argument asks for the bounds to be recalculated. None of these changes the
    // member's own group pointer (CTxWorldObject::SetGroup keeps both sides in step).
    using CTxGroup::AddElement;
    using CTxGroup::EnsureElement;
    using CTxGroup::EnsureNotElement;
    using CTxGroup::RemoveElement;
    void AddElement(CTxObject* object, int recalculate);
    // Removing the last member clears the selected flag and zeroes the bounds.
    void RemoveElement(CTxObject* object, int recalculate);
    void RemoveElement(ZELDWORD index, int recalculate);
    // Recalculates only when asked and the count changed.
    void EnsureElement(CTxObject* object, int recalculate);
    void EnsureNotElement(CTxObject* object, int recalculate);
    // 1 when a member's name equals the text exactly.
    int ContainsObject(const char* name);

    // "DisplayName" and "SummaryInfo" empty (flag word 1), "PrimaryBtnInfo" "Pick Up" and
    // "SecondaryBtnInfo" "Spin" (flag word 0). The creator calls it; the constructor does not.
    virtual void SetDefaultProperties();
    // The display name falls back to the group's name, the summary to "", the buttons to
    // "Pick Up" and "Spin". The setters store 8-bit texts with flag word 1 without a
    // pre-simulation record.
    CZelString GetDisplayName();
    void SetDisplayName(const char* text);
    CZelString GetSummaryInfo();
    void SetSummaryInfo(const char* text);
    CZelString GetPrimaryBtnInfo();
    void SetPrimaryBtnInfo(const char* text);
    CZelString GetSecondaryBtnInfo();
    void SetSecondaryBtnInfo(const char* text);

    // Stored and returned only.
    CTxPBody* GetPhysicsBody() const { return m_pBody; }
    void SetPhysicsBody(CTxPBody* body) { m_pBody = body; }
    CTxBasicDominoSet* GetWorld() const { return m_pSet; }
    void SetWorld(CTxBasicDominoSet* set) { m_pSet = set; }
    void SetReturnedToToyBox(int returned) { m_bReturnedToToyBox = returned; }
    const zelGUID& GetToyBoxItemSourceGUID() const { return m_ToyBoxSource; }
    int HasValidToyBoxItemSourceGUID() const;
    void SetToyBoxItemSourceGUID(const zelGUID& guid) { m_ToyBoxSource = guid; }
    const float* GetInstantiatedFromToyBoxMatrix() const { return m_ToyBoxMatrix; }
    void SetInstantiatedFromToyBoxMatrix(const float m[16]);
    float GetSimulationStartTime() const { return m_fSimStartTime; }
    void SetSimulationStartTime(float time) { m_fSimStartTime = time; }
    int GetActionLoop() const { return m_bActionLoop; }
    void SetActionLoop(int loop) { m_bActionLoop = loop; }

    // The group's own scripts, released with it. AddLuaScript (script) takes over the caller's
    // reference; AddLuaScript (name) makes a named script (null for a null name) for the caller
    // to fill. GetLuaScript is null outside the list.
    void ClearLuaScripts();
    void AddLuaScript(CTxLuaScript* script);
    CTxLuaScript* AddLuaScript(const char* name);
    CTxLuaScript* GetLuaScript(std::int32_t index);
    std::int32_t GetLuaScriptCount() const { return static_cast<std::int32_t>(m_LuaScripts.GetSize()); }

    // Twelve white lines around the bounds widened by 0.5; nothing without members.
    void DrawBounds();
    // Forwarded to every member in order. Trigger boxes (hint 0x200) are left out of the tool tip.
    void SetVisible(int visible, int updateModel);
    void SetViewOnly(int viewOnly);
    void DrawHighlight(const Color4& colour);
    void RenderInToolTip();
    // Formats and logs like a world object; an empty message logs nothing.
    static void Log(ETxConMsgType type, const char* format, ...) __attribute__((format(printf, 2, 3)));

    void SetBounds(const VTriple& minimum, const VTriple& maximum);
    VTriple GetTrueCenter() const { return m_TrueCentre; }
    // Only while the owning level's simulation runs.
    void SetTrueCenter(const VTriple& centre);
    void GetPreSimulationBounds(VTriple& minimum, VTriple& maximum) const;
    const float* GetPreSimulationMatrix() const { return m_PreSimMatrix; }

    // Copies the matrix, then has every member place itself again through its own SetMatrix (its
    // world matrix is built from the group's during a run), reconnects gear hinges and tracks.
    // A matrix with an element that is not a finite number is refused.
    virtual void SetMatrix(const float m[16], int updatePhysics);
    // SetMatrix (G · m) for a non-null m.
    void Transform(const float m[16], int updatePhysics);

    // The snapshot taken when a simulation begins (once) and put back when it ends.
    void RememberPreSimulationState();
    void RecallPreSimulationState();
    int IsPreSimulationStateRemembered() const { return m_bPreSimRemembered; }

    // The track of the group's matrix during a run.
    void BeginSimOrientationTracking();
    void EndSimOrientationTracking();
    void TrackSimOrientation();
    // A time or matrix that is not a finite number is dropped.
    void AddSimOrientationBlock(float time, const float matrix[16]);
    // Only the group's matrix moves (the pre-rollback matrix keeps the one before); -1 without a
    // track.
    float RollbackTo(float time);
    void UndoRollback();
    std::int32_t GetSimOrientationStampCount() const;
    CPwrBlock* GetSimOrientations() const;

    // While the owning level simulates, the first change of each property records the value from
    // before (an empty value when there was none) and marks the group changed.
    void SetProperty(const char* name, const CTxVariant& value) override;
    void SetProperty(const CTxProperty& property) override;
    void RefreshBaseProperty(CTxProperty*) override {}
    CTxVariant* GetPreSimulationProperty(const char* name);
    // The first record of a name wins.
    void SetPreSimulationProperty(const char* name, const CTxVariant& value);
    void RestorePreSimulatorProperties();
    int HasPropertyChangedDuringSimulation() const { return m_bChangedDuringSim; }
    void SetPropertyChangedDuringSimulation(int changed) { m_bChangedDuringSim = changed; }
    void SavePropertiesToMemory(CTxChunkSet* chunkSet) { WritePropertyTree(chunkSet); }

    // Properties in walk order, then each member's checksum, then the 64 bytes of the matrix.
    virtual void GetChecksum(ZELDWORD& running);

    // Writes nothing with fewer than 2 stamps.
    void SaveReplayData(CTxChunkSet* parent, float time);
    // Reads the children of a replay record up to end; nothing without a level. Whole stamps are
    // added and the group is placed at the last one; a trailing part of a stamp is ignored.
    void LoadReplayData(CTxStream* stream, ZELDWORD end);

    // --- script events and the script class (TxWorldObjectGroupEvents.cpp) ---
    // The group's handlers in the level state ("DominoSet"): the group's procedure prefix and the
    // event name, in this order.
    enum ETxGroupLuaEvent : int
    {
        GROUP_EVENT_SIMULATION_BEGIN,
        GROUP_EVENT_ACTION,
        GROUP_EVENT_CMD_BTN_DOWN,
        GROUP_EVENT_CMD_BTN_UP,
        GROUP_EVENT_TIMER,
        GROUP_EVENT_PROPERTY_CHANGED,
        GROUP_EVENT_CONNECTED_TO_POWERED_CIRCUIT,
        GROUP_EVENT_DISCONNECTED_FROM_POWERED_CIRCUIT,
        GROUP_EVENT_COUNT
    };
    void PrepareLuaEvents();
    int IsLuaEventPrepared(ETxGroupLuaEvent event) const { return (m_nPreparedEvents >> event) & 1u; }
    // Clears the changed flag, takes the level's time as the start and raises "OnSimulationBegin".
    void OnSimulationBegin();
    // Drops the timers and clears the action-loop flag.
    void OnSimulationEnd();
    // "OnAction" (dt) while the action loop is on, then every timer due strictly before the
    // level's elapsed time, in order, with its lateness; a fired timer goes, handled or not.
    void Action(float dt);
    // A timer due delay seconds from the level's elapsed time; 0 (nothing set) for a negative or
    // undefined delay.
    int SetTimer(std::int32_t id, float delay);
    ZELDWORD GetTimerCount() const { return m_TimerIds.GetSize(); }
    // Raised only while the owning level simulates.
    void OnPropertyChanged(const char* name, const CTxVariant& value);
    // The level's circuit recalculation raises these when the group's HasPower changed.
    void OnConnectedToPoweredCircuit();
    void OnDisconnectedFromPoweredCircuit();
    // 1 when any member's HasPower is nonzero.
    virtual int HasPower();
    // A press on a member (hit point given, platform 0): a group "OnCmdBtnDown" handler replaces
    // the default press, which starts the play screen's move (command 0) or spin (1) of the
    // group, never for a domino.
    void OnCmdBtnDown(int platform, int command, const VDouble& position, const VTriple* hit, CTxWorldObject* member);
    void DoCmdBtnDown(int platform, int command, const VDouble& position, const VTriple* hit, CTxWorldObject* member);
    int OnCmdBtnUp(int platform, int command, const VDouble& position, const VTriple* hit, CTxWorldObject* member);
    // The player's move (21) and spin (22) of the group by the payload's matrix field 0 (the play
    // screen has already moved its true centre for a move). 0 in every case.
    virtual int OnExecuteGameCmd(long command, CTxoGameCmdPayload* payload);
    // The catalogue of the level editor's script dialog; new texts the caller owns are appended.
    void GetSupportedLuaEvents(T_ZELArray<CZelString*>& out);
    CZelString GetLuaEventPrototype(const char* name);
    void GetSupportedLuaFunctions(T_ZELArray<CZelString*>& out);

    // The script class "CTxWorldObjectGroup"; a group made by a script is Lua's reference.
    static const char luaclassName[];
    static const CZelLuaBinder<CTxWorldObjectGroup>::LuaRegType luamethods[];
    static constexpr bool luaReleaseOnCollect = true;
    explicit CTxWorldObjectGroup(lua_State* L);
    int LuaLog(lua_State* L);
    int LuaGetName(lua_State* L);
    int LuaGetGroupObjectCount(lua_State* L);
    int LuaGetGroupObject(lua_State* L);
    int LuaContainsObject(lua_State* L);
    int LuaGetExecuteActionLoopFlag(lua_State* L);
    int LuaSetExecuteActionLoopFlag(lua_State* L);
    int LuaTransform(lua_State* L);
    int LuaTransformAboutObject(lua_State* L);
    int LuaGetMatrix(lua_State* L);
    int LuaSetMatrix(lua_State* L);
    int LuaGetCenter(lua_State* L);
    int LuaGetBounds(lua_State* L);
    int LuaGetProperty(lua_State* L);
    int LuaSetProperty(lua_State* L);
    int LuaGetDominoSet(lua_State* L);
    int LuaSetViewOnly(lua_State* L);
    int LuaGetGroupObjectByProperty(lua_State* L);
    int LuaDefCmdBtnDown(lua_State* L);
    int LuaFreeze(lua_State* L);
    int LuaSetTimer(lua_State* L);
    int LuaPlaySound(lua_State* L);
    int LuaIsAnyObjectInPoweredCircuit(lua_State* L);
    int LuaSetVelocity(lua_State* L);
    int LuaUnfreeze(lua_State* L);
    int LuaApplyImpulse(lua_State* L);

    // Related objects pulled into the group; the walks visit members added on the way. Dominoes
    // are those of the level resting on a plain world object member (hint exactly 2); joints
    // are every member's.
    void EnsureRelatedDominoesInGroup(int recalculate);
    // The pulley control points of the level hanging on a member (their parent), of any kind.
    void EnsureRelatedPulleyPointsInGroup(int recalculate);
    // The wire control points of the level hanging on a member.
    void EnsureRelatedWirePointsInGroup(int recalculate);
    // Only for a group with a level: the level's rope segments (pulley rope with pulley control
    // points, wire with wire control points) with an end at a member control point. With bothEnds
    // 0 each such segment joins; otherwise only one whose two ends exist and are members of
    // otherGroup (none without otherGroup).
    void EnsureRelatedSegmentsInGroup(int recalculate, int bothEnds, CTxWorldObjectGroup* otherGroup);
    void EnsureRelatedJointsInGroup();

private:
    // Frees the scripts, the track and the pre-simulation records (the destructor's part of
    // this block).
    void ReleaseGroupState();
    template <class Push> void CallLuaEvent(ETxGroupLuaEvent event, Push push);
    // Each member's script method of that name, with the arguments of this call.
    int ForEachMember(lua_State* L, int (CTxWorldObject::*method)(lua_State*));
    CZelString m_LuaEventNames[GROUP_EVENT_COUNT]; // of the handlers found by the last preparation
    std::uint32_t m_nPreparedEvents = 0;
    T_ZELArray<std::int32_t> m_TimerIds;
    T_ZELArray<float> m_TimerDue;
    void RecordBeforeChange(const char* name);

    CTxPBody* m_pBody = nullptr;                           // not owned
    CTxBasicDominoSet* m_pSet = nullptr;                   // not owned
    CTxOrientationTrack* m_pTrack = nullptr;               // owned
    T_ZELMap<CZelString, CTxProperty*> m_PreSimProperties; // owned copies
    T_ZELArray<CTxLuaScript*> m_LuaScripts;                // one reference each
    VTriple m_PreSimMin{};
    VTriple m_PreSimMax{};
    VTriple m_TrueCentre{};
    float m_PreSimMatrix[16];
    float m_ToyBoxMatrix[16];
    zelGUID m_ToyBoxSource{};
    float m_fSimStartTime = 0.0f;
    int m_bPreSimRemembered = 0;
    int m_bChangedDuringSim = 0;
    int m_bReturnedToToyBox = 0;
    int m_bActionLoop = 0;

private:
    float m_Matrix[16];
    float m_PreRollbackMatrix[16];
    VTriple m_PreToppleCentre{};
    VTriple m_BoundsMin{};
    VTriple m_BoundsMax{};
    int m_bSelected = 0;
};

// The editor's clipboard: a world-object group with id 0 and no name.
class TX_API CTxClipboard : public CTxWorldObjectGroup
{
public:
    CTxClipboard() : CTxWorldObjectGroup(0, nullptr) {}
};
