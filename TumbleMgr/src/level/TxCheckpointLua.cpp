// The checkpoint's script side: the classes "CTxCheckpoint" and "CTxFlyByPoint", their eleven
// camera functions, the handlers found at the simulation's begin and the chase step.
#include <cmath>

#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxMatrix.h"
#include "TxScriptBridge.h"
#include "TxWorldObjectLuaRows.h"
#include "TxZelScriptingModule.h"
#include "zelLua.h"
#include "zelVModel.h"

namespace
{

// Exposes checkpoints and fly-by points to Lua and connects script calls to the shared camera
// methods. Simulation begin looks up the script's end-of-move handler and records the starting
// state; OnAnimationDone later uses that lookup to ask whether a finished move should be held. The
// chase step averages the objects in motion, picks a viewpoint beside and above them, and moves
// the camera half of the way there on each call.
constexpr char kAnimationDoneEvent[] = "OnAnimationDone";
constexpr float kChaseDistance = 48.0f;
// This exact time value exempts an object from removal in the chase step, although it is negative.
constexpr float kNoMotionLimit = -99999.0f;

// Optional arguments read 0 when missing or not numbers.
double Opt(lua_State* L, int index)
{
    // Lua also accepts numeric strings here, so "12" reads as 12.
    return lua_isnumber(L, index) ? lua_tonumber(L, index) : 0.0;
}

VTriple OptTriple(lua_State* L, int first)
{
    return VTriple{static_cast<float>(Opt(L, first)), static_cast<float>(Opt(L, first + 1)),
                   static_cast<float>(Opt(L, first + 2))};
}

// Required arguments raise a Lua argument error when missing or not numbers.
VTriple CheckTriple(lua_State* L, int first)
{
    // Braces evaluate left to right, so the first bad argument is the one reported.
    return VTriple{static_cast<float>(luaL_checknumber(L, first)), static_cast<float>(luaL_checknumber(L, first + 1)),
                   static_cast<float>(luaL_checknumber(L, first + 2))};
}

int PushTriple(lua_State* L, const VTriple& v)
{
    lua_pushnumber(L, v.x);
    lua_pushnumber(L, v.y);
    lua_pushnumber(L, v.z);
    // The count tells Lua how many stack values are results.
    return 3;
}

VTriple Normalised(VTriple v)
{
    VecNormalize(v);
    return v;
}

} // namespace

const char CTxCheckpoint::luaclassName[] = "CTxCheckpoint";

// clang-format off
const CZelLuaBinder<CTxCheckpoint>::LuaRegType CTxCheckpoint::luamethods[] = {
    TX_WORLD_OBJECT_LUA_ROWS
    {"AddAnimationPath", &CTxCheckpoint::LuaAddAnimationPath},
    {"IsAnimating", &CTxCheckpoint::LuaIsAnimating},
    {"GetCameraEye", &CTxCheckpoint::LuaGetCameraEye},
    {"GetCameraCenter", &CTxCheckpoint::LuaGetCameraCenter},
    {"GetCameraUp", &CTxCheckpoint::LuaGetCameraUp},
    {"SetCameraEye", &CTxCheckpoint::LuaSetCameraEye},
    {"SetCameraCenter", &CTxCheckpoint::LuaSetCameraCenter},
    {"SetCameraUp", &CTxCheckpoint::LuaSetCameraUp},
    {"JumpToPoint", &CTxCheckpoint::LuaJumpToPoint},
    {"SpinAboutPoint", &CTxCheckpoint::LuaSpinAboutPoint},
    {"FollowFallingObjects", &CTxCheckpoint::LuaFollowFallingObjects},
    {nullptr, nullptr},
};

const char CTxFlyByPoint::luaclassName[] = "CTxFlyByPoint";

// The rows reuse the CTxCheckpoint members, so a camera function added to one table has to be
// added here too if fly-by points should offer it.
const CZelLuaBinder<CTxFlyByPoint>::LuaRegType CTxFlyByPoint::luamethods[] = {
    TX_WORLD_OBJECT_LUA_ROWS
    {"AddAnimationPath", &CTxCheckpoint::LuaAddAnimationPath},
    {"IsAnimating", &CTxCheckpoint::LuaIsAnimating},
    {"GetCameraEye", &CTxCheckpoint::LuaGetCameraEye},
    {"GetCameraCenter", &CTxCheckpoint::LuaGetCameraCenter},
    {"GetCameraUp", &CTxCheckpoint::LuaGetCameraUp},
    {"SetCameraEye", &CTxCheckpoint::LuaSetCameraEye},
    {"SetCameraCenter", &CTxCheckpoint::LuaSetCameraCenter},
    {"SetCameraUp", &CTxCheckpoint::LuaSetCameraUp},
    {"JumpToPoint", &CTxCheckpoint::LuaJumpToPoint},
    {"SpinAboutPoint", &CTxCheckpoint::LuaSpinAboutPoint},
    {"FollowFallingObjects", &CTxCheckpoint::LuaFollowFallingObjects},
    {nullptr, nullptr},
};
// clang-format on

CTxCheckpoint::CTxCheckpoint(lua_State* L) : CTxWorldObject(L)
{
    SetHint(TX_HINT_CHECKPOINT);
    // Identity gives the matrices defined contents before anything is kept in them.
    MatIdentity(m_SimStartMatrix);
    MatIdentity(m_SimStartCenterMatrix);
    MatIdentity(m_StartMatrix);
    MatIdentity(m_StartCenterMatrix);
}

CTxFlyByPoint::CTxFlyByPoint(lua_State* L) : CTxCheckpoint(L), m_nID(0)
{
    SetColor(0.0f, 0.0f, 1.0f, 1.0f);
    // Runs after the base constructor and so replaces the checkpoint hint, which also keeps these
    // objects out of the key repair.
    SetHint(TX_HINT_FLYBY_POINT);
}

// Registers the class once per Lua state, using its global name as the mark; a null state is
// ignored. The pop leaves the stack as it was.
void CTxCheckpoint::EnsureLuaClass(lua_State* L)
{
    if (L == nullptr)
        return;
    lua_getglobal(L, luaclassName);
    const bool bound = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!bound)
        CZelLuaBinder<CTxCheckpoint>::Register(L);
}

void CTxFlyByPoint::EnsureLuaClass(lua_State* L)
{
    if (L == nullptr)
        return;
    // Tests this class's own name, since binding CTxCheckpoint does not bind this one.
    lua_getglobal(L, luaclassName);
    const bool bound = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!bound)
        CZelLuaBinder<CTxFlyByPoint>::Register(L);
}

void CTxCheckpoint::PushLuaSelf(lua_State* L)
{
    // The class has to be bound before an object of it is pushed.
    EnsureLuaClass(L);
    CZelLuaBinder<CTxCheckpoint>::push(L, this, false);
}

// --- events ---

void CTxCheckpoint::OnSimulationBegin()
{
    PrepareLuaEvents();
    const CZelString prefix = TxGetScriptProcPrefix(this);
    // Looked up once per simulation begin; OnAnimationDone relies on this flag and does not search
    // again.
    m_bAnimationDoneHandler = TxScriptProcExists(TxGetLuaState(TX_DOMINO_SET_STATE), prefix, kAnimationDoneEvent);
    if (m_bAnimationDoneHandler)
        TxKeepScriptProcName(m_AnimationDoneHandler, prefix, kAnimationDoneEvent);

    RememberPreSimulationState();
    MatCopy(m_SimStartMatrix, GetMatrix());
    // Without a centre object the previously kept centre matrix stays unchanged.
    if (m_pCenter != nullptr)
        MatCopy(m_SimStartCenterMatrix, m_pCenter->GetMatrix());
    GetBounds(m_SimStartBoundsMin, m_SimStartBoundsMax);
    m_bSimStateKept = 1;
    KeepStartMatrices();
    m_StartCenter = GetCheckpointCenterVertex();
    m_StartEye = GetCenter();
    // Comes last so that the state is recorded before a script handler can move the camera.
    InvokeSimulationBeginEvent();
}

// Returns 1 to hold the finished move and 0 to let it end; no handler or no Lua state counts as 0.
int CTxCheckpoint::OnAnimationDone(double id)
{
    if (m_bAnimationDoneHandler == 0)
        return 0;
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    if (L == nullptr)
        return 0;
    // Restoring this height at the end clears the result or the error message alike.
    const int top = lua_gettop(L);
    lua_getglobal(L, m_AnimationDoneHandler.GetString());
    PushLuaSelf(L);
    lua_pushnumber(L, id);
    // Only a real Lua number other than zero holds the move; true or the string "1" does not.
    int hold = 0;
    // A failed call is logged and counts as no answer: the move ends.
    if (TxLuaCall(L, 2, 1) == 0 && lua_type(L, -1) == LUA_TNUMBER)
        hold = lua_tonumber(L, -1) != 0.0 ? 1 : 0;
    ReleaseScriptTemporaries();
    lua_settop(L, top);
    return hold;
}

// --- the chase step ---

void CTxCheckpoint::FollowFallingObjects()
{
    CTxBasicDominoSet* set = GetWorld();
    if (set == nullptr)
        return;
    T_ZELArray<CTxWorldObject*>* objects = &set->GetObjectsInMotion();
    T_ZELArray<float>* times = &set->GetObjectTimesInMotion();
    VTriple sum{0, 0, 0};
    int count = 0;
    // The index advances only past objects that stay, because a removal brings the next one into
    // the same slot.
    for (ZELDWORD i = 0; i < objects->GetSize() && i < times->GetSize();)
    {
        const float time = (*times)[i];
        // Written as a negation so that NaN is removed too. Times 0.5, 0 and -99999 drop the
        // second object and average the other two.
        if (!(time > 0.0f) && time != kNoMotionLimit)
        {
            const ZELDWORD before = objects->GetSize();
            set->RemoveObjectInMotion((*objects)[i]);
            if (objects->GetSize() >= before)
                break; // the level did not shorten its list: stop rather than walk forever
            continue;
        }
        sum = VecAdd(sum, (*objects)[i]->GetCenter());
        ++count;
        ++i;
    }
    // With nothing in motion the camera stays put, and the division below never sees zero.
    if (count == 0)
        return;
    VTriple target = VecScale(sum, 1.0f / static_cast<float>(count));
    if (CZelVModel* model = set->GetModel())
    {
        VTriple minimum{}, maximum{};
        // Keeps the point looked at from sinking below the model's lower bound.
        if (model->GetBounds(nullptr, minimum, maximum) != 0)
            target.y = std::fmax(target.y, minimum.y);
    }
    VTriple fallCentre{0, 0, 0};
    bool found = false;
    if (CTxVariant* key = set->GetProperty("DominoFallCenterCheckpoint"))
    {
        const CZelString text = key->GetString(CZelString(""));
        // The property counts only as a single character, taken as a checkpoint key; otherwise the
        // domino model's centre is used if there is one.
        if (text.GetLength() == 1)
            if (CTxCheckpoint* checkpoint = set->GetCheckpoint(static_cast<unsigned char>(text.GetString()[0])))
            {
                fallCentre = checkpoint->GetCenter();
                found = true;
            }
    }
    if (!found && set->GetDominoModel() != nullptr)
        set->GetDominoModel()->GetCenter(nullptr, fallCentre);
    // Points from the fall centre to the moving objects, which puts the eye on their far side; a
    // false property flips it to the near side.
    VTriple dir = Normalised(VecSubtract(target, fallCentre));
    if (CTxVariant* face = set->GetProperty("AutoCameraChaseFaceCenter"))
        if (face->GetBool() == 0)
            dir = VecScale(dir, -1.0f);
    dir.y = std::fabs(dir.y);
    VTriple eyeTarget = VecAdd(target, VecScale(dir, kChaseDistance));
    // The height is set apart from the direction. For target (10, 2, 0) and fall centre (0, 2, 0)
    // the eye goes to (58, 50, 0).
    eyeTarget.y = target.y + kChaseDistance;
    VTriple up{0, 1, 0};
    const VTriple f = Normalised(VecSubtract(eyeTarget, target));
    auto parallel = [](const VTriple& a, const VTriple& b)
    {
        const VTriple c = VecCross(a, b);
        return std::sqrt(VecDot(c, c)) < 0.0001f;
    };
    // An up along the viewing line gives no side vector in Animate, so another is chosen. This
    // arises when the eye is straight above the target.
    if (parallel(f, up))
    {
        // This is the Y axis less its part along f. For f = (0, 1, 0) nothing remains, and the
        // second formula gives (0, 0, -1).
        up = Normalised(VTriple{-f.x * f.y, 1.0f - f.y * f.y, -f.z * f.y});
        if (parallel(f, up))
            up = Normalised(VTriple{-f.x * f.z, -f.y * f.z, f.z * f.z - 1.0f});
    }
    m_StartEye = GetCenter();
    m_StartCenter = m_pCenter != nullptr ? m_pCenter->GetCenter() : VTriple{};
    m_StartUp = GetUp();
    // Halving the gap smooths the chase: with a still target, a distance of 80 becomes 40, then
    // 20.
    m_TargetEye = VecScale(VecAdd(m_StartEye, eyeTarget), 0.5f);
    m_TargetCenter = VecScale(VecAdd(m_StartCenter, target), 0.5f);
    m_TargetUp = VecScale(VecAdd(m_StartUp, up), 0.5f);
    // Must follow the reading of the start vectors and precede Animate, which adds its step to
    // these matrices.
    KeepStartMatrices();
    Animate(1.0f);
}

// --- the script functions (argument 1 is the first after the object) ---

int CTxCheckpoint::LuaAddAnimationPath(lua_State* L)
{
    // All twenty arguments are required and read before anything is queued, so a bad one leaves
    // the path unchanged. The six triples begin at 2, 5, 8, 11, 14 and 17.
    const double id = luaL_checknumber(L, 1);
    const VTriple startEye = CheckTriple(L, 2);
    const VTriple startCenter = CheckTriple(L, 5);
    const VTriple startUp = CheckTriple(L, 8);
    const VTriple endEye = CheckTriple(L, 11);
    const VTriple endCenter = CheckTriple(L, 14);
    const VTriple endUp = CheckTriple(L, 17);
    const float time = static_cast<float>(luaL_checknumber(L, 20));
    AddAnimationPath(id, startEye, startCenter, startUp, endEye, endCenter, endUp, time);
    return 0;
}

int CTxCheckpoint::LuaIsAnimating(lua_State* L)
{
    // Pushes a number, and 0 is true in Lua, so scripts have to compare the result with 0.
    lua_pushnumber(L, m_bAnimating != 0 ? 1 : 0);
    return 1;
}

int CTxCheckpoint::LuaGetCameraEye(lua_State* L)
{
    return PushTriple(L, GetCenter());
}

int CTxCheckpoint::LuaGetCameraCenter(lua_State* L)
{
    // Without a centre object the script receives 0, 0, 0.
    return PushTriple(L, m_pCenter != nullptr ? m_pCenter->GetCenter() : VTriple{});
}

int CTxCheckpoint::LuaGetCameraUp(lua_State* L)
{
    return PushTriple(L, GetUp());
}

int CTxCheckpoint::LuaSetCameraEye(lua_State* L)
{
    // Missing coordinates read 0 here, whereas the centre and up setters raise an error.
    SetCameraEye(OptTriple(L, 1));
    return 0;
}

int CTxCheckpoint::LuaSetCameraCenter(lua_State* L)
{
    SetCameraCenter(CheckTriple(L, 1));
    return 0;
}

int CTxCheckpoint::LuaSetCameraUp(lua_State* L)
{
    SetCameraUp(CheckTriple(L, 1));
    return 0;
}

int CTxCheckpoint::LuaJumpToPoint(lua_State* L)
{
    // Omitted arguments have usable meanings: no up selects the Y axis, and no seconds ends the
    // move at the next Action.
    JumpToPoint(OptTriple(L, 1), OptTriple(L, 4), OptTriple(L, 7), Opt(L, 10), Opt(L, 11), Opt(L, 12) != 0.0 ? 1 : 0);
    return 0;
}

int CTxCheckpoint::LuaSpinAboutPoint(lua_State* L)
{
    const double steps = Opt(L, 1);
    const float angle = static_cast<float>(Opt(L, 2));
    // Time alone is required. Missing steps become the minimum of three, and a missing point is
    // the origin.
    const float time = static_cast<float>(luaL_checknumber(L, 3));
    SpinAboutPoint(steps, angle, time, OptTriple(L, 4));
    return 0;
}

int CTxCheckpoint::LuaFollowFallingObjects(lua_State*)
{
    FollowFallingObjects();
    return 0;
}
