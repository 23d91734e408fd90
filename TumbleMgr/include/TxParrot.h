// The parrots: six named characters ("Pimento", the lead, and five companions to rescue) that sit
// on perches, fly between hops, talk, sleep, think in thought clouds and rage when clicked too
// often. A parrot is a world object (hint 0x400000) made by its level by name; its model comes
// from the core's parrot-model cache, possibly after the parrot exists (it is attached at the
// next Action, or when the level waits for the pending loads). A small state machine of
// behaviour records drives it; Action advances the current one with the unscaled frame time.
//
// Random choices draw from the core's random source (TxRandom). What the parrots need of the play
// screen (hops, the cursor's target, help bubbles) comes through CTxParrotPlayHooks, which the
// play screen installs; without it those choices do nothing. Everything runs on the thread that
// steps the level.
#pragma once

#include <cstdint>

#include "TxStockAssets.h"
#include "TxWorldObject.h"
#include "zelArray.h"

class CTxCheckpoint;
class CTxParticle;
class CTxTriggerBox;
class CZelASource;
class CZelVMaterial;

constexpr std::uint32_t TX_HINT_PARROT = 0x400000;
// The level record of a parrot: a chunk set named after it holding SaveDetailsToMemory's chunks.
constexpr ZELDWORD TX_CHUNK_PARROT = 0x80000124u;

enum EParrotTransitionStyle : std::int32_t
{
    TX_PARROT_REPLACE = 1, // the record replaces whatever the parrot does
    TX_PARROT_IF_IDLE = 2, // the record is taken only while the parrot is idle
};

// The thought-balloon material shown while thinking (TumbleMgr_GetThoughtBalloonMaterial).
using EParrotThought = std::int32_t;

enum EParrotBehaviorType : std::int32_t
{
    TX_PARROT_IDLE = 1,
    TX_PARROT_TALKING = 2,
    TX_PARROT_FLYING = 3,
    TX_PARROT_HOLDING = 4,
    TX_PARROT_SLEEPING = 5,
    TX_PARROT_THINKING = 6,
    TX_PARROT_WAKING = 7,
    TX_PARROT_RAGE = 8,
};

// One behaviour, always copied whole. Records built by the operations set type, style and the
// fields they name; the flight fields are filled when a flight begins.
struct ParrotBehaviorDetails
{
    std::int32_t type;
    EParrotTransitionStyle style;
    EParrotThought thought;
    float duration; // seconds: talking (0 or less: no limit), sleeping, thinking, waking, rage
    float startKeyframe;
    VTriple targetPoint;
    VTriple targetDirection;
    VTriple takeoffCentre;
    float takeoffRadius;
    float takeoffStartAngle;
    float takeoffEndAngle;
    VTriple takeoffExit;
    VTriple landingEntry;
    VTriple landingCentre;
    float landingRadius;
    float landingStartAngle;
    float landingEndAngle;
    // Flights: the phases last 0.5, 1.0 and 0.5 seconds over the speed (0: placed at once);
    // talking: rate of the beak.
    float speed;
};

// The motions of the one animation "parrot_new", as frame ranges.
enum EParrotMotionType : std::int32_t
{
    TX_PARROT_MOTION_IDLE0 = 0,
    TX_PARROT_MOTION_IDLE3 = 3,
    TX_PARROT_MOTION_TAKEOFF = 6,
    TX_PARROT_MOTION_FLYING = 7,
    TX_PARROT_MOTION_LANDING = 8,
    TX_PARROT_MOTION_CLICK = 9,
};

// One element of the thought cloud.
struct ParrotParticle
{
    CTxParticle* particle; // owned by the parrot
    VTriple offset;
    float size;
    float phase;
};

// What the parrots ask of the play screen ("MainPlay"); asked only while it is the active game
// module. The play screen installs its answers with TxSetParrotPlayHooks.
class TX_API CTxParrotPlayHooks
{
public:
    virtual ~CTxParrotPlayHooks() = default;
    // The play screen's level, its camera's centre and current checkpoint; false when it lacks any.
    virtual bool GetHopView(CTxBasicDominoSet*& set, VTriple& cameraCentre, CTxCheckpoint*& checkpoint) = 0;
    // The point under the cursor when it is over an object.
    virtual bool GetCursorHit(VTriple& hit) = 0;
    // A help bubble is shown.
    virtual bool IsHelpBubbleShown() = 0;
};

// Installs the hooks (not owned; null removes them).
TX_API void TxSetParrotPlayHooks(CTxParrotPlayHooks* hooks);
TX_API CTxParrotPlayHooks* TxGetParrotPlayHooks();

class TX_API CTxParrot : public CTxWorldObject, public CTxParrotModelUser
{
public:
    static constexpr int kNameCount = 6;
    static constexpr int kThoughtParticles = 54;

    // A parrot of the level (not owned) with that name; a name outside the table gets id -1 and
    // never a model.
    CTxParrot(CTxBasicDominoSet* set, const char* name);
    // For the Lua class binding: an unnamed parrot with no level.
    explicit CTxParrot(lua_State* L);
    ~CTxParrot() override;

    // The table's names in id order; null outside 0 to 5.
    static const char* GetParrotName(int id);
    // The identity with the name's changes (none for "Pimento" or an unknown name); nothing when
    // either argument is null.
    static void GetParrotBodyMatrix(const char* name, float out[16]);
    // Tests: the thought cloud's reseed at construction takes this seed instead of the time (0
    // returns to the time).
    static void SetConstructionSeedForTest(std::uint32_t seed);

    // --- the world object ---
    int Init() override;
    void OnSimulationBegin() override;
    void OnSimulationEnd() override;
    void RecallPreSimulationState() override;
    std::int32_t GetID() const override { return m_nID; }
    void OnCmdBtnDown(int platform, int command, const VDouble& position, const VTriple* hit) override;
    int Action(float dt) override;
    void Render() override;
    void SetMatrix(const float m[16], int updatePhysics) override;
    void CalculateBounds() override;
    std::uint32_t SaveDetailsToMemory(CTxChunkSet* chunkSet) override;
    int FindClosestPolygon(VTriple& start, VTriple& end, ZelFindPolyResult& result) override;
    void PushLuaSelf(lua_State* L) override;

    // Attaches the cache's model when it has arrived (the set told); see TxStockAssets.h.
    void TryEnsureModel() override;
    void SetModelKeyframe(float frame);
    float GetCurrentKeyframe() const { return m_fKeyframe; }

    // --- identity and state ---
    const VTriple& GetPerchPos() const { return m_PerchPos; }
    CZelASource* GetSoundSource() const { return m_pSource; }
    CTxTriggerBox* GetCurrentHop() const { return m_pCurrentHop; }
    // 0 for "Pimento"; otherwise the boolean "NeedsRescuing" (0 when missing).
    int NeedsRescuing();
    void SetRescued() { m_bRescued = 1; }
    int GetRescued() const { return m_bRescued; }
    // The forward direction: the normal matrix of the parrot's matrix applied to (0, 0, 1).
    VTriple GetDirectionVector();
    static VTriple GetDirectionVector(CTxWorldObject* object, const VTriple& v);
    // The angle of (v.x, v.z) in [0, 2π); 0 for a vector with no horizontal part.
    static float GetXZAngleFromVector(const VTriple& v);

    // --- sounds ---
    void PlaySquawk();
    void PlayTalk();

    // --- behaviour ---
    // Ignored for a type outside 1 to 8, or of style 2 while the parrot is not idle.
    void SetBehavior(const ParrotBehaviorDetails& record);
    ParrotBehaviorDetails GetBehavior() const { return m_Behavior; }
    void ResetToIdle();
    void Talk(float duration, float speed);
    // With hop set the target rises by 3.15 and moves back by 1.5 x direction.
    void FlyToPoint(const VTriple& point, const VTriple& direction, int hop, EParrotTransitionStyle style, float speed);
    void FlyToPerch(const char* perchName, float speed, const VTriple& direction);
    void FlyToHop();
    void FallAsleep();
    void Think(EParrotThought thought);
    void FastWakeup();
    void Rage();
    void ClueAcknowledged();
    void EnableThinking(int allow) { m_bThinkingAllowed = allow; }
    void EnableSleeping(int allow) { m_bSleepingAllowed = allow; }
    void EnableFlyingToHops(int allow) { m_bHopsAllowed = allow; }
    void EnableRage(int allow) { m_bRageAllowed = allow; }
    // The frames of the motion; 0 (outputs unchanged) for any other value.
    static int GetAnimationRange(std::int32_t motion, float& start, float& end);

    // Read-outs for the level's screens and the tests.
    int GetClickCount() const { return m_nClicks; }
    float GetIdleCountdown() const { return m_fIdleCountdown; }
    float GetCloudShown() const { return m_fCloudShown; }
    float GetCloudProgress() const { return m_fCloudProgress; }
    CZelVMaterial* GetBalloonMaterial() const { return m_pBalloonMaterial; }
    const ParrotParticle& GetThoughtParticle(int index) const { return m_Thoughts[index]; }
    const VTriple& GetCircleCentre() const { return m_CircleCentre; }
    float GetCircleAngle() const { return m_fCircleAngle; }

    // The Lua class "CTxParrot": exactly its twenty methods.
    static const char luaclassName[];
    static const CZelLuaBinder<CTxParrot>::LuaRegType luamethods[];
    static void EnsureLuaClass(lua_State* L);
    int LuaTalk(lua_State* L);
    int LuaFlyToPoint(lua_State* L);
    int LuaFlyToPerch(lua_State* L);
    int LuaGetNeedsRescuing(lua_State* L);
    int LuaSetRescued(lua_State* L);
    int LuaGetFacingDirection(lua_State* L);
    int LuaGetParrotCenter(lua_State* L);
    int LuaSquawk(lua_State* L);
    int LuaSetKeyframe(lua_State* L);
    int LuaTransformParrot(lua_State* L);
    int LuaGetParrotName(lua_State* L);
    int LuaFallAsleep(lua_State* L);
    int LuaThinkRandom(lua_State* L);
    int LuaFlyToHopRandom(lua_State* L);
    int LuaRage(lua_State* L);
    int LuaEnableThinking(lua_State* L);
    int LuaEnableSleeping(lua_State* L);
    int LuaEnableFlyingToHops(lua_State* L);
    int LuaEnableRage(lua_State* L);
    int LuaStopTalking(lua_State* L);

private:
    void SetID(std::int32_t id) { m_nID = id; }
    void Construct(CTxBasicDominoSet* set, const char* name);
    VTriple Position() const;
    void EnsureSource();
    void MoveSource(const VTriple& position);
    void EnsureParticles();
    void EnsureNotParticles();
    void AnimateThoughtCloud(float dt);
    void RenderThoughtCloud();
    // Behaviour steps.
    void BeginIdle();
    void BeginTalking();
    void ContinueTalking();
    void BeginFlying(ParrotBehaviorDetails& record);
    void UpdateKeyframeDefault();
    void ShowKeyframe(float frame);
    void Action_Idle(float dt);
    void Action_Talk(float dt);
    void Action_FlyTo(float dt);
    void Action_Sleeping(float dt);
    void Action_Thinking(float dt);
    void Action_FastWakeup(float dt);
    void Action_Rage(float dt);
    bool SpecialActionsAllowed();

    VTriple m_PerchPos{};
    ParrotBehaviorDetails m_Behavior{};
    CTxBasicDominoSet* m_pOwnerSet = nullptr; // not owned
    CZelASource* m_pSource = nullptr;         // the sound manager's, handed back at the end
    int m_bRescued = 0;
    std::int32_t m_nID = -1;
    float m_fKeyframe = 0.0f;
    float m_fRangeStart = 0.0f;
    float m_fRangeEnd = 0.0f;
    float m_fCycle = 0.0f;
    float m_fAnimTime = 0.0f;
    VTriple m_HomeDirection{};
    VTriple m_HomePosition{};
    int m_bHomeRecorded = 0;
    float m_fElapsed = 0.0f;
    int m_bThinkingAllowed = 1;
    int m_bSleepingAllowed = 1;
    int m_bHopsAllowed = 1;
    int m_bRageAllowed = 1;
    float m_fIdleCountdown = 0.0f;
    float m_fTalkTarget = 0.0f;
    std::int32_t m_nTalkDirection = 1;
    VTriple m_RageReturnPoint{};
    VTriple m_RageReturnDirection{};
    int m_bCircling = 0;
    VTriple m_CircleCentre{};
    float m_fCircleAngle = 0.0f;
    CTxTriggerBox* m_pCurrentHop = nullptr; // not owned
    std::int32_t m_nClicks = 0;
    float m_fClickTimer = 0.0f;
    T_ZELArray<ParrotParticle> m_Thoughts;
    float m_fCloudShown = 0.0f;
    float m_fCloudProgress = 0.0f;
    float m_fBalloonSize = 5.0f;
    CZelVMaterial* m_pBalloonMaterial = nullptr; // lent by the stock assets
};
