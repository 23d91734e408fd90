// The main play screen's game commands: the local player's built-in commands, what every
// player's commands do, the Lua hooks around each command, the topple gate with its auto-save,
// the hint tokens and clues, the checkpoint and zoom steps and the help bubbles.
#include "TxgMainPlayScreen.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxMatrix.h"
#include "TxPlayerProfile.h"
#include "TxScriptBridge.h"
#include "TxStartup.h"
#include "TxStream.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxWorldTypes.h"
#include "TxgToppleView.h"
#include "TxoWnd.h"
#include "zelConfig.h"
#include "zelGameEngine.h"
#include "zelLua.h"
#include "zelLuaBinder.h"
#include "zelPlayer.h"
#include "zelVContext.h"

namespace
{

// Panning speed for the direction commands. The diagonals apply it on both axes, so they move
// about 1.4 times as fast as a straight pan.
constexpr float kPanSpeed = 1.4f;
constexpr float kQuarterTurn = 1.57079632679f;
constexpr float kTurnTime = 0.45f;
// With kZoomStep this bounds the zoom: four steps in give 1 - 0.8 = 0.2, four steps out give 1.8.
constexpr int kMaxZoomSteps = 4;
constexpr float kZoomStep = 0.2f;
constexpr float kZoomInTime = 0.5f;
constexpr float kZoomOutTime = 1.0f;
constexpr float kCheckpointStepTime = 0.5f;
constexpr float kFocusDistance = 100.0f;
constexpr float kFocusTime = 1.0f;
constexpr unsigned char kOverheadKey = 255;
constexpr std::uint32_t kHintParrot = 0x400000u;
// The kinds a cursor command (34) may name.
constexpr std::uint32_t kNamedObjectMask = 0x7BA22AEu;
constexpr const char* kHintParrotName = "Pimento";
// In screen units from -1 to 1; ShowTextBubble shrinks it when the bars are shown.
constexpr TxRect kTokenBubbleRect{-1.0f, 0.82f, 1.0f, 1.0f};

// Commands of every player.
constexpr ZELLONG kCmdMove = 21;
constexpr ZELLONG kCmdSpin = 22;
constexpr ZELLONG kCmdPushAtPoint = 23;
constexpr ZELLONG kCmdPushInDirection = 24;
constexpr ZELLONG kCmdPlaceToy = 33;
constexpr ZELLONG kCmdCursorOver = 34;
constexpr ZELLONG kCmdSaveFinished = 51;
constexpr ZELLONG kCmdReturnToys = 61;

const char* const kSaveFailed = "The Save Operation failed.";

void PushPayload(lua_State* L, CTxoGameCmdPayload& payload)
{
    // The payload class is registered when a Lua state first needs it; a metatable already present
    // shows that it has been. The pop leaves the stack as it was.
    luaL_getmetatable(L, CTxoGameCmdPayload::luaclassName);
    const bool bound = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!bound)
        CZelLuaBinder<CTxoGameCmdPayload>::Register(L);
    // The script gets the caller's own payload, a C++ local, so it can change the command under
    // way but must not keep the object after the hook returns.
    CZelLuaBinder<CTxoGameCmdPayload>::push(L, &payload, false);
}

} // namespace

// ---- the command hook ----

int CTxgMainPlayScreen::IsLocalPlayer(ZELLONG player)
{
    // Without an engine nobody is the local player, so the built-in commands do nothing then.
    CZelGameEngine* engine = CTxgBase::GetGameEngine();
    return engine != nullptr && player == engine->GetSelfPlayerID() ? 1 : 0;
}

// Runs one command from start to end: the base first, then the level's pre hook, the command
// itself and the level's post hook. Button commands of the local player go to the button handlers
// and then to the payload's objects; everything else goes through ExecutePlayCmd. The members
// changed on the way are put back at the end, because a hook may bring in another command.
void CTxgMainPlayScreen::OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size)
{
    CTxgBase::OnGameCmd(player, cmd, data, size);
    CTxoGameCmdPayload payload(&m_CmdMemory);
    payload.LoadFormatted(CTxgBase::GetDominoSet(), data, size);

    // A command handled inside another's hooks (a script's own handling) keeps the outer one's
    // payload and player for afterwards.
    CTxoGameCmdPayload* outerPayload = m_pCmdPayload;
    const ZELLONG outerPlayer = m_nCmdPlayer;
    // ExecutePlayCmd picks up these two members, so it works on the same payload the pre hook has
    // just seen and perhaps altered.
    m_pCmdPayload = &payload;
    m_nCmdPlayer = player;

    CallSetHook("OnPreExecuteGameCmd", cmd, payload);
    const int local = IsLocalPlayer(player);
    if (local && IsPointerCmd(cmd))
    {
        // Taken where it was posted; a command handled inside this one's hooks takes its own.
        const int outerTaking = m_bTakingPointer;
        const int outerAt[2] = {m_TakenPointer[0], m_TakenPointer[1]};
        m_bTakingPointer = TakePostedPointer(cmd, m_TakenPointer[0], m_TakenPointer[1]) ? 1 : 0;
        // True when the pointer has left the place where the button was used while the command
        // waited in the queue.
        const int elsewhere = m_bTakingPointer && (m_TakenPointer[0] != CTxgBase::GetCursorX() ||
                                                   m_TakenPointer[1] != CTxgBase::GetCursorY());
        // Presses (positive numbers) look up what lies under the taken place first. Releases go
        // out with the hover as it stands.
        if (cmd > 0)
            RefreshPointer();
        switch (cmd)
        {
        case TXG_CMD_PRIMARY_BTN:
            OnPrimaryBtnDown(m_pHovered, m_HoverPoint);
            break;
        case -TXG_CMD_PRIMARY_BTN:
            OnPrimaryBtnUp(m_pHovered, m_HoverPoint);
            break;
        case TXG_CMD_SECONDARY_BTN:
            OnSecondaryBtnDown(m_pHovered, m_HoverPoint);
            break;
        case -TXG_CMD_SECONDARY_BTN:
            OnSecondaryBtnUp(m_pHovered, m_HoverPoint);
            break;
        case TXG_CMD_MIDDLE_BTN:
            OnMiddleBtnDown(m_pHovered, m_HoverPoint);
            break;
        default:
            OnMiddleBtnUp(m_pHovered, m_HoverPoint);
            break;
        }
        ExecuteGameCmd(player, cmd, payload);
        // Restored before the refresh below, so that it reads the live pointer and no longer the
        // taken place.
        m_bTakingPointer = outerTaking;
        m_TakenPointer[0] = outerAt[0];
        m_TakenPointer[1] = outerAt[1];
        // The pointer has moved on since: what lies under it now is the hover again.
        if (elsewhere)
            RefreshPointer();
    }
    else
        ExecutePlayCmd(cmd, data, size);
    CallSetHook("OnPostExecuteGameCmd", cmd, payload);

    // Back to the outer command, or to null when there was none; null is what tells ExecutePlayCmd
    // that it was called alone.
    m_pCmdPayload = outerPayload;
    m_nCmdPlayer = outerPlayer;
}

int CTxgMainPlayScreen::IsPointerCmd(ZELLONG cmd)
{
    // A release carries the negative number of its press, so the magnitude identifies the button.
    const ZELLONG button = cmd < 0 ? -cmd : cmd;
    return button == TXG_CMD_PRIMARY_BTN || button == TXG_CMD_SECONDARY_BTN || button == TXG_CMD_MIDDLE_BTN ? 1 : 0;
}

void CTxgMainPlayScreen::PostGameCmd(ZELLONG cmd, const void* data, ZELDWORD size, float value)
{
    // Notes where the pointer is now, because the command runs later, when the pointer may be
    // elsewhere. Commands with data or those sent over the network get no note, and
    // TakePostedPointer then falls back to the pointer as it is.
    if (IsPointerCmd(cmd) && data == nullptr && !CTxgBase::IsNetworkCommand(cmd))
        m_PostedPointers.Add(PostedPointer{cmd, CTxgBase::GetCursorX(), CTxgBase::GetCursorY()});
    CTxgBase::PostGameCmd(cmd, data, size, value);
}

void CTxgMainPlayScreen::FlushGameCmdQueue()
{
    CTxgBase::FlushGameCmdQueue();
    // The notes must go with the commands they belong to. One left over would sit at the head of
    // the list and give its place to a later command, or block the later notes.
    m_PostedPointers.Clear();
}

// First in, first out, matching the order of the queue. A press posted at (100, 50) and a release
// at (140, 60) are taken in that order, each command finding its own note at the head. When it
// returns false, x and y are unchanged.
bool CTxgMainPlayScreen::TakePostedPointer(ZELLONG cmd, int& x, int& y)
{
    // A command reaching the screen without the queue (a script's own handling) finds another
    // command's place first, or none: it takes the pointer as it is.
    if (m_PostedPointers.GetSize() == 0 || m_PostedPointers[0].cmd != cmd)
        return false;
    x = m_PostedPointers[0].x;
    y = m_PostedPointers[0].y;
    m_PostedPointers.RemoveAt(0);
    return true;
}

void CTxgMainPlayScreen::ExecutePlayCmd(ZELLONG cmd, void* data, ZELDWORD size)
{
    // Called alone: the command's own payload, as the local player.
    CTxoGameCmdPayload own(&m_CmdMemory);
    CTxoGameCmdPayload* current = m_pCmdPayload;
    ZELLONG player = m_nCmdPlayer;
    if (current == nullptr)
    {
        own.LoadFormatted(CTxgBase::GetDominoSet(), data, size);
        current = &own;
        CZelGameEngine* engine = CTxgBase::GetGameEngine();
        player = engine != nullptr ? engine->GetSelfPlayerID() : 0;
    }
    CTxoGameCmdPayload& payload = *current;

    // The local player's built-in commands run first, and the same command then goes on through
    // the switch below. A camera or menu command thus also reaches the default case and any
    // objects its payload names.
    if (IsLocalPlayer(player))
        ExecuteLocalCmd(cmd, payload);

    const T_ZELArray<CTxWorldObject*>& objects = payload.GetWorldObjects();
    CTxWorldObject* first = objects.GetSize() > 0 ? objects[0] : nullptr;
    switch (cmd)
    {
    // Moving or spinning counts as touching the level, which matters to ToppleGate. The objects
    // carry out the change themselves in ExecuteGameCmd.
    case kCmdMove:
    case kCmdSpin:
        SetObjectTouched();
        ExecuteGameCmd(player, cmd, payload);
        break;
    case kCmdPushAtPoint:
    {
        VTriple point{0, 0, 0};
        if (first == nullptr || !payload.GetVertexField(0, point))
            break;
        VTriple direction = first->GetForwardDirection();
        const VTriple centre = first->GetCenter();
        // Positive when the point lies on the side the domino faces. With forward (0, 0, 1),
        // centre at the origin and a point at (0, 0, 0.5) it is 0.5, so the push becomes (0, 0,
        // -1). A point level with the centre gives 0 and keeps the forward direction.
        const float along = direction.x * (point.x - centre.x) + direction.y * (point.y - centre.y) +
                            direction.z * (point.z - centre.z);
        // A push lands on the face toward the pointer and tips the domino away from it.
        if (along > 0.0f)
            direction = VTriple{-direction.x, -direction.y, -direction.z};
        ToppleGate(first, direction);
        break;
    }
    case kCmdPushInDirection:
    {
        // Here the payload states the direction itself, and it is used as it comes, without being
        // normalised.
        VTriple direction{0, 0, 0};
        if (first != nullptr && payload.GetVertexField(0, direction))
            ToppleGate(first, direction);
        break;
    }
    case kCmdPlaceToy:
    {
        float matrix[16];
        void* node = nullptr;
        // Both the matrix and the node are needed to place the toy; with either one absent nothing
        // is placed.
        if (payload.GetMatrixField(0, matrix) && payload.GetPtrField(1, node))
            m_ToyBox.PlaceToy(matrix, node);
        SetObjectTouched();
        break;
    }
    case kCmdSaveFinished:
        OnSaveFinished(data, payload);
        break;
    case kCmdReturnToys:
        // An empty list neither calls the toy box nor counts as touching the level.
        if (payload.GetWorldObjects().GetSize() > 0)
        {
            m_ToyBox.ReturnToToyBox(payload.GetWorldObjects());
            SetObjectTouched();
        }
        break;
    // Commands without special treatment, script commands among them, go straight to the objects
    // and groups in the payload.
    default:
        ExecuteGameCmd(player, cmd, payload);
        break;
    }
}

// Positive numbers start something, and the negative of the same number, sent on release, stops
// it. That pairing matters for panning and zooming; commands that act once have no negative case
// and fall to the default.
void CTxgMainPlayScreen::ExecuteLocalCmd(ZELLONG cmd, CTxoGameCmdPayload& payload)
{
    switch (cmd)
    {
    case 1:
        m_Camera.SetZCameraVel(-kPanSpeed);
        break;
    case 2:
        m_Camera.SetZCameraVel(kPanSpeed);
        break;
    case 3:
        m_Camera.SetXCameraVel(-kPanSpeed);
        break;
    case 4:
        m_Camera.SetXCameraVel(kPanSpeed);
        break;
    // Diagonals set both axes, and their releases below clear both.
    case 5:
        m_Camera.SetXCameraVel(kPanSpeed);
        m_Camera.SetZCameraVel(kPanSpeed);
        break;
    case 6:
        m_Camera.SetXCameraVel(-kPanSpeed);
        m_Camera.SetZCameraVel(kPanSpeed);
        break;
    case 7:
        m_Camera.SetXCameraVel(kPanSpeed);
        m_Camera.SetZCameraVel(-kPanSpeed);
        break;
    case 8:
        m_Camera.SetXCameraVel(-kPanSpeed);
        m_Camera.SetZCameraVel(-kPanSpeed);
        break;
    case 9:
        StepCheckpoint(-1);
        break;
    case 10:
        StepCheckpoint(1);
        break;
    case 81:
        StepCheckpoint(0);
        break;
    case 12:
    case 13:
        // A new quarter turn is taken only when none is under way. Otherwise it would start from
        // an attitude halfway through the last one, and the view would no longer stay on quarter
        // turns.
        if (m_Camera.GetDesiredAttitudeTime() == 0.0f)
        {
            VTriple attitude = m_Camera.GetAttitude();
            attitude.x += cmd == 12 ? kQuarterTurn : -kQuarterTurn;
            m_Camera.SetDesiredAttitude(attitude, kTurnTime);
        }
        break;
    case TXG_CMD_ZOOM_IN_STEP:
    // Commands 59 and 60 take the same steps as the two zoom commands, but have no release of
    // their own.
    case 59:
        ZoomInStep();
        break;
    case TXG_CMD_ZOOM_OUT_STEP:
    case 60:
        ZoomOutStep();
        break;
    case kCmdCursorOver:
    {
        VTriple point{0, 0, 0};
        const char* name = nullptr;
        CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
        // Lets a command set the hover by object name. An unknown name makes the hovered object
        // null and the point invalid; a payload without the two fields, or no level, only
        // invalidates the point.
        if (payload.GetVertexField(0, point) && payload.GetTextField(1, name) && set != nullptr)
        {
            m_HoverPoint = point;
            m_pHovered = set->GetObject(name, nullptr, kNamedObjectMask);
            m_bHoverPointValid = m_pHovered != nullptr ? 1 : 0;
        }
        else
            m_bHoverPointValid = 0;
        break;
    }
    case 35:
        m_bHighlightToggle = m_bHighlightToggle ? 0 : 1;
        break;
    case 36:
        // Command 36 toggles the summary, while 76 always closes it.
        ShowSummary(IsSummaryShown() ? 0 : 1);
        break;
    case 37:
        CTxgBase::PushMenuModule(CTxgBase::GetDefaultMenuModuleName());
        break;
    case 43:
        // A level without an overhead checkpoint passes null on, and JumpToCheckpoint then leaves
        // the zoom alone.
        JumpToCheckpoint(m_Checkpoints.FindCheckpoint(kOverheadKey), kCheckpointStepTime);
        break;
    case 44:
        FocusFirstDomino();
        break;
    case 58:
        OfferHintToken();
        break;
    case 76:
        ShowSummary(0);
        break;
    case 78:
        ShowClue(0);
        break;
    case TXG_CMD_BUY_CLUE:
        ShowClue(1);
        break;
    case -1:
    case -2:
        // The two Z directions share one velocity, so releasing either of them stops that axis
        // even if the other is still held.
        m_Camera.SetZCameraVel(0.0f);
        break;
    case -3:
    case -4:
        m_Camera.SetXCameraVel(0.0f);
        break;
    case -5:
    case -6:
    case -7:
    case -8:
        m_Camera.SetXCameraVel(0.0f);
        m_Camera.SetZCameraVel(0.0f);
        break;
    case -TXG_CMD_ZOOM_IN_STEP:
        m_Camera.SetZoomInVel(0.0f);
        break;
    case -TXG_CMD_ZOOM_OUT_STEP:
        m_Camera.SetZoomOutVel(0.0f);
        break;
    default:
        break;
    }
}

// ---- delivery to objects and groups ----

void CTxgMainPlayScreen::ExecuteGameCmd(ZELLONG /*player*/, ZELLONG cmd, CTxoGameCmdPayload& payload)
{
    // Copies: a handler may change the payload's lists.
    std::vector<CTxWorldObject*> objects;
    // Null entries are left out, so the loops below need no checks of their own.
    for (ZELDWORD i = 0; i < payload.GetWorldObjects().GetSize(); ++i)
        if (CTxWorldObject* object = payload.GetWorldObjects()[i])
            objects.push_back(object);
    std::vector<CTxWorldObjectGroup*> groups;
    for (ZELDWORD i = 0; i < payload.GetWorldObjectGroups().GetSize(); ++i)
        if (CTxWorldObjectGroup* group = payload.GetWorldObjectGroups()[i])
            groups.push_back(group);

    // Objects push themselves, and so appear in Lua as their own kind; groups are pushed through
    // the group binder. CallLuaHook calls these only once it has found a hook to run.
    auto pushObject = [](CTxWorldObject* object) { return [object](lua_State* L) { object->PushLuaSelf(L); }; };
    auto pushGroup = [](CTxWorldObjectGroup* group)
    { return [group](lua_State* L) { CZelLuaBinder<CTxWorldObjectGroup>::push(L, group, false); }; };

    // The order is fixed: pre hooks of the objects, then of the groups, then the command on
    // objects and groups, then the post hooks. Every pre hook sees the level before the command
    // and every post hook sees the finished result.
    for (CTxWorldObject* object : objects)
        CallLuaHook(object, "OnPreExecuteGameCmd", pushObject(object), cmd, payload);
    float matrix[16];
    // Field 0 is read only for a move; for other commands the matrix stays unset and unused.
    const int moved = cmd == kCmdMove && payload.GetMatrixField(0, matrix);
    for (CTxWorldObjectGroup* group : groups)
    {
        CallLuaHook(group, "OnPreExecuteGameCmd", pushGroup(group), cmd, payload);
        if (moved)
        {
            // The bounds are computed from the members before they move, and the resulting centre
            // is carried through the same matrix. A centre at (1, 0, 0) with a shift of 5 along x
            // becomes (6, 0, 0). This has to happen before the OnExecuteGameCmd calls below.
            group->CalculateBounds();
            VTriple centre = group->GetCenter();
            MatTransformVertices(&centre, &centre, matrix, 1);
            group->SetTrueCenter(centre);
        }
    }
    for (CTxWorldObject* object : objects)
        object->OnExecuteGameCmd(cmd, &payload);
    for (CTxWorldObjectGroup* group : groups)
        group->OnExecuteGameCmd(cmd, &payload);
    for (CTxWorldObject* object : objects)
        CallLuaHook(object, "OnPostExecuteGameCmd", pushObject(object), cmd, payload);
    for (CTxWorldObjectGroup* group : groups)
        CallLuaHook(group, "OnPostExecuteGameCmd", pushGroup(group), cmd, payload);

    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    // A command that named something may have changed what stands in the way of circuits and
    // lasers. The flags ask for new paths; nothing is worked out here.
    if ((!objects.empty() || !groups.empty()) && set != nullptr)
    {
        set->SetRecalculateCircuitPathFlag();
        set->SetRecalculateLaserPathFlag();
    }
}

// ---- Lua hooks ----

template <class Push>
void CTxgMainPlayScreen::CallLuaHook(const void* owner, const char* hook, Push push, ZELLONG cmd,
                                     CTxoGameCmdPayload& payload)
{
    // Runs one hook, if the script has it, with three arguments: the owner, the command number and
    // the payload. Without a Lua state or an owner it does nothing, so a level without scripts
    // behaves the same.
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    if (L == nullptr || owner == nullptr)
        return;
    // The stack is cut back to this height at the end, whether the global was a function,
    // something else or nil.
    const int top = lua_gettop(L);
    // Hooks are found by name: the owner's script prefix followed by the hook's name, as a global
    // function.
    const CZelString name = TxGetScriptProcPrefix(owner) + hook;
    lua_getglobal(L, name.GetString());
    if (lua_isfunction(L, -1))
    {
        push(L);
        // Scripts count their commands from 0, so the base is taken off: TXG_SCRIPT_CMD_BASE + 3
        // arrives as 3, and built-in commands below the base arrive as negative numbers.
        lua_pushnumber(L, lua_Number(cmd - TXG_SCRIPT_CMD_BASE));
        PushPayload(L, payload);
        TxLuaCall(L, 3, 0); // an error is logged there ("TXLUA : ...") and the command goes on
        // Done after each call, once the script has returned, so that what it queued for release
        // lives as long as the call.
        DrainReleaseQueue();
    }
    lua_settop(L, top);
}

void CTxgMainPlayScreen::CallSetHook(const char* hook, ZELLONG cmd, CTxoGameCmdPayload& payload)
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    // The command goes on without a level; only the level's own hook is skipped.
    if (set == nullptr)
        return;
    CallLuaHook(
        set, hook, [set](lua_State* L) { CTxBasicDominoSet::PushLua(L, set); }, cmd, payload);
}

void CTxgMainPlayScreen::DrainReleaseQueue()
{
    // First to last; a release may queue more.
    for (ZELDWORD i = 0; i < m_ReleaseQueue.GetSize(); ++i)
        if (m_ReleaseQueue[i] != nullptr)
            m_ReleaseQueue[i]->Release();
    // Emptied only after the loop. The loop asks for the size on each turn and so also reaches
    // entries added by a release.
    m_ReleaseQueue.Clear();
    // What the level's own Lua methods made for the call goes with it.
    if (CTxBasicDominoSet* set = CTxgBase::GetDominoSet())
        set->ReleaseScriptTemporaries();
}

void CTxgMainPlayScreen::PostPayloadGameCmd(long command, void* payload)
{
    auto* script = static_cast<CTxoGameCmdPayload*>(payload);
    // A null payload means a command with nothing but its number.
    if (script == nullptr)
    {
        CTxgBase::PostSimpleGameCmd(ZELLONG(command));
        return;
    }
    CTxgBase::PostPayloadGameCmd(ZELLONG(command), *script);
}

// ---- the topple ----

void CTxgMainPlayScreen::ToppleGate(CTxWorldObject* domino, const VTriple& direction)
{
    if (domino == nullptr)
        return;
    // Saves before the topple when something was touched since the last save, or when none was
    // requested since the screen was activated. A second push with nothing touched in between goes
    // straight to the topple.
    if (m_bObjectTouched || !m_bAutoSaved)
    {
        // Set before TryAutoSave, because the topple then waits for command 51, and OnSaveFinished
        // takes the domino and direction from these members.
        m_bTopplePending = 1;
        m_pPendingDomino = domino;
        m_PendingDirection = direction;
        if (TryAutoSave())
            return; // command 51 goes on
        // No save was started, so no command 51 will come for it: the waiting topple is withdrawn
        // and carried out at once.
        m_bTopplePending = 0;
        m_pPendingDomino = nullptr;
    }
    BeginAutoToppleCamera(domino, direction);
}

int CTxgMainPlayScreen::TryAutoSave()
{
    // Cleared whether or not a save follows: the touch has been dealt with as far as this topple
    // is concerned.
    m_bObjectTouched = 0;
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    const int allowed =
        zelReadUserConfigDWord("Game", "AllowAutoSaves", 1) != 0 && set != nullptr && set->GetAllowAutoSaves() != 0;
    // The null set is already caught by allowed, so IsTrainerSet is reached only with a level
    // present. Test runs and trainer levels are not auto-saved.
    if (m_bTestMode || !allowed || set->IsTrainerSet())
        return 0;
    if (m_pAutoSaveWnd != nullptr)
        m_pAutoSaveWnd->SetVisible(1);
    CZelGameEngine* engine = CTxgBase::GetGameEngine();
    CZelPlayer* self = engine != nullptr ? engine->GetSelfPlayer() : nullptr;
    const CZelString target = ChooseAutoSaveTarget(self != nullptr ? TxGetPlayerProfile(self) : nullptr);
    // Holds the frame step back until OnSaveFinished, so the level does not move on while it is
    // being written. The save engine itself is still stepped.
    m_bInputBlocked = 1;
    m_SaveEngine.RequestSave(target, CZelString(TXG_AUTO_SAVE_TITLE), AsModule(), this, set, 1, nullptr);
    // Marked when the save is requested, before its outcome is known.
    m_bAutoSaved = 1;
    return 1;
}

CZelString CTxgMainPlayScreen::ChooseAutoSaveTarget(CTxoPlayerProfile* profile)
{
    // Only the saved game this profile itself last read or wrote may be overwritten: the newest
    // auto-save in the folder may belong to an earlier playthrough (a "New Game" profile has none).
    const CZelString path = profile != nullptr ? profile->GetSavePath() : CZelString("");
    // An empty result tells the caller that there is no file it may write over.
    if (path.IsEmpty())
        return CZelString("");
    CTxFileStream file(path, TX_FILESTREAM_READ);
    if (!file.IsValid())
        return CZelString("");
    const ZELDWORD total = file.GetTotalStreamSize();
    // Walks the file record by record, reading each header and skipping its data, until the
    // saved-game record turns up or the file ends.
    while (file.GetTotalBytesProcessed() < total && file.ReadChunkHeader() != 0)
    {
        if (file.GetInputChunkTag() == TX_CHUNK_SAVED_GAME)
        {
            const char* title = file.GetInputChunkName();
            const std::size_t length = std::strlen(TXG_AUTO_SAVE_TITLE);
            // Only the beginning of the title is compared, so an auto-save title with something
            // added still matches. A game saved under another title ends the search with an empty
            // result and is kept.
            if (title != nullptr && std::strncmp(title, TXG_AUTO_SAVE_TITLE, length) == 0)
                return path;
            return CZelString("");
        }
        const ZELDWORD at = file.GetTotalBytesProcessed();
        const ZELDWORD skip = file.GetInputChunkDataSize();
        // Compared with what is left instead of adding, so a huge size cannot wrap around. With
        // 1000 bytes in all, 900 read and a record of 200, 200 > 100 ends the walk.
        if (skip > total - at)
            break; // a record longer than the file: not a saved game to trust
        if (skip != 0)
            file.FastForward(skip);
        // If the skip did not land exactly behind the record, the next bytes would be taken for a
        // header; the walk ends instead.
        if (file.GetTotalBytesProcessed() != at + skip)
            break;
    }
    return CZelString("");
}

void CTxgMainPlayScreen::OnSaveFinished(const void* data, CTxoGameCmdPayload& payload)
{
    // Starts as failure. A command without data, or without a number in field 0, is reported to
    // the player as a failed save.
    float result = 0.0f;
    // The save engine's payload names no object: its fields read the same with or without a level.
    if (data != nullptr && !payload.GetNumberField(0, result))
        result = 0.0f;
    if (m_pAutoSaveWnd != nullptr)
        m_pAutoSaveWnd->SetVisible(0);
    if (result != 0.0f)
    {
        if (m_bTopplePending)
        {
            // Copied and cleared before the topple begins, so that the same request cannot be
            // carried out twice.
            CTxWorldObject* domino = m_pPendingDomino;
            const VTriple direction = m_PendingDirection;
            m_bTopplePending = 0;
            m_pPendingDomino = nullptr;
            BeginAutoToppleCamera(domino, direction);
        }
    }
    else
        CTxgBase::ShowMessageBox(CZelString(kSaveFailed), TXG_MSGBOX_OK);
    // Released after success and failure alike, otherwise the frame step would stay blocked.
    m_bInputBlocked = 0;
}

void CTxgMainPlayScreen::BeginAutoToppleCamera(CTxWorldObject* domino, const VTriple& direction)
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    if (domino == nullptr || set == nullptr)
        return;
    // A stress test topples on this screen, so that it can be repeated without the separate view.
    const int stress = m_bTestMode && m_nTestKind == 1;
    // The view is used when the program allows it, this is no stress test and the level does not
    // decline. A level without the property keeps the first answer.
    int useView = TxAllowPostToppleCamAnimation() != 0 && !stress;
    if (useView)
    {
        // Levels carry the setting as an integer (1 by default), the editor may write a boolean.
        CTxVariant* asked = set->GetProperty("AutoCameraToppleSequence");
        if (asked != nullptr)
            useView = asked->GetType() == TXVAR_LONG ? asked->GetLong(0) != 0 : asked->GetBool(0) != 0;
    }
    if (useView)
    {
        // The record goes to the topple view inside the variant, and this screen keeps no pointer
        // to it.
        auto* record =
            new TXTOPPLEVIEWPARAM{this, dynamic_cast<CTxDomino*>(domino), {direction.x, direction.y, direction.z}};
        // Must be set before Retire: the coming Deactivate would otherwise end the simulation and
        // release the level that the topple view is about to use.
        m_bEndSimulationOnDeactivate = 0;
        Retire(CZelString("ToppleView"), CZelVariant(static_cast<const void*>(record), 0, 0), ZEL_RETIRE_DEACTIVATE);
    }
    else if (auto* piece = dynamic_cast<CTxDomino*>(domino))
        set->BeginDominoToppling(piece, direction);
    m_bToppled = 1;
    // Only the first topple of a stress test is remembered; FullActivate repeats it. The ID is
    // kept and not the pointer, because the object does not outlive a reload.
    if (stress && !m_bToppleRemembered)
    {
        m_bToppleRemembered = 1;
        m_nToppleDomino = domino->GetID();
        m_ToppleDirection = direction;
    }
}

// ---- hint tokens and clues ----

void CTxgMainPlayScreen::OfferHintToken()
{
    CZelGameEngine* engine = CTxgBase::GetGameEngine();
    CZelPlayer* self = engine != nullptr ? engine->GetSelfPlayer() : nullptr;
    CTxoPlayerProfile* profile = self != nullptr ? TxGetPlayerProfile(self) : nullptr;
    // Without an engine, player or profile this counts as no tokens.
    const ZELDWORD tokens = profile != nullptr ? profile->GetHintTokens() : 0;
    if (tokens == 0)
    {
        ShowTextBubble(0, static_cast<EHelpBubbleStyle>(0), 1, CZelString("Sorry, you have no\nHint Tokens Left!"),
                       kTokenBubbleRect, 0);
        return;
    }
    char text[512];
    if (tokens == 1)
        std::snprintf(text, sizeof text, "Would you like to use your final Hint Token now?\n");
    else
        std::snprintf(text, sizeof text, "You have %d Hint Tokens. Would you like to use one now?\n", int(tokens));
    // Remembered at the time of asking, because the pointer may be over something else when the
    // answer arrives as TXG_CMD_BUY_CLUE.
    m_pHintQuestion = m_UI.GetHoveredLockedHint();
    ShowTextBubble(0, static_cast<EHelpBubbleStyle>(2), 0, CZelString(text), kTokenBubbleRect, 0);
}

// With buy set, spends a token on the hint the question was about; otherwise shows the already
// revealed hint under the pointer at no cost. Both ways need the parrot and a hint, or nothing
// happens.
void CTxgMainPlayScreen::ShowClue(int buy)
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    CTxWorldObject* parrot = set != nullptr ? set->GetObject(kHintParrotName, nullptr, kHintParrot) : nullptr;
    CTxWorldObject* hint = nullptr;
    if (buy)
    {
        // Taken and cleared together, so one question can buy one clue at most, even if the
        // command comes twice.
        hint = m_pHintQuestion;
        m_pHintQuestion = nullptr;
        if (parrot == nullptr || hint == nullptr)
            return;
        CZelGameEngine* engine = CTxgBase::GetGameEngine();
        CZelPlayer* self = engine != nullptr ? engine->GetSelfPlayer() : nullptr;
        CTxoPlayerProfile* profile = self != nullptr ? TxGetPlayerProfile(self) : nullptr;
        // Checked again, since the count may have changed after the question. It also keeps the
        // unsigned subtraction below from wrapping at 0.
        if (profile == nullptr || profile->GetHintTokens() == 0)
            return; // nothing left to spend: the question is only closed
        if (CTxoLevelRecord* record = profile->GetLevelRecordForSet(set))
            record->AddClueBought(hint->GetName());
        profile->SetHintTokens(profile->GetHintTokens() - 1);
    }
    else
    {
        hint = m_UI.GetHoveredRevealedHint();
        if (parrot == nullptr || hint == nullptr)
            return;
    }
    auto* record = new TXGCLUERECORD{this, parrot, hint};
    // Parked, not deactivated: the level stays with this screen, and Action activates it again on
    // the first frame back.
    Retire(CZelString("ClueView"), CZelVariant(static_cast<const void*>(record), 0, 0), ZEL_RETIRE_PARK);
}

// ---- help bubbles ----

void CTxgMainPlayScreen::ShowTextBubble(long id, EHelpBubbleStyle style, int dismissable, const CZelString& text,
                                        const TxRect& rect, std::uint32_t time)
{
    TxRect area = rect;
    // The token bubble, x -1 to 1 and y 0.82 to 1, becomes x -0.85 to 1 and y 0.7015 to 0.85. With
    // the background hidden, the rectangle is used as given.
    if (m_UI.GetBackgroundVisible())
    {
        // Into the picture between the bars: x -0.85..1, y -0.8..0.85.
        area.x0 = (rect.x0 + 1.0f) * 0.925f - 0.85f;
        area.x1 = (rect.x1 + 1.0f) * 0.925f - 0.85f;
        area.y0 = (rect.y0 + 1.0f) * 0.825f - 0.8f;
        area.y1 = (rect.y1 + 1.0f) * 0.825f - 0.8f;
    }
    m_Bubbles.AddBubble(id, style, dismissable, text, area, time, CTxgBase::GetDominoSet());
}

// ---- checkpoints, zoom, the first domino ----

void CTxgMainPlayScreen::StepCheckpoint(int step)
{
    // A jump still under way is treated as finished, so quick repeated steps count on from where
    // the camera is heading, not from where it set out.
    if (CTxCheckpoint* target = m_Checkpoints.GetTargetCheckpoint())
    {
        m_Checkpoints.SetCurrentCheckpoint(target);
        m_Checkpoints.SetTargetCheckpoint(nullptr);
    }
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    CTxCheckpoint* current = m_Checkpoints.GetCurrentCheckpoint();
    if (set == nullptr)
        return;
    std::vector<CTxCheckpoint*> list;
    int index = -1;
    CTxWorldObjectIterator it;
    for (CTxWorldObject* o = set->GetFirstObject(TX_HINT_CHECKPOINT, it); o != nullptr; o = set->GetNextObject(it))
    {
        auto* checkpoint = dynamic_cast<CTxCheckpoint*>(o);
        // Hidden checkpoints are passed over. The current one is listed even when hidden, because
        // the step is counted from its index.
        if (checkpoint == nullptr || (!checkpoint->GetVisible() && checkpoint != current))
            continue;
        if (checkpoint == current)
            index = int(list.size());
        list.push_back(checkpoint);
    }
    // Without a current checkpoint in the list there is nothing to count from.
    if (index < 0 || list.empty())
        return;
    const int count = int(list.size());
    index += step;
    // Wraps round both ways: with three checkpoints, -1 from index 0 gives 2, and +1 from index 2
    // gives 0. A step of 0, command 81, returns to the current one.
    while (index < 0)
        index += count;
    while (index >= count)
        index -= count;
    JumpToCheckpoint(list[std::size_t(index)], kCheckpointStepTime);
}

void CTxgMainPlayScreen::ZoomInStep()
{
    // The level runs from -4 to 4, with 0 as the normal view. Coming back from a zoomed-out level
    // stores no centre, because ZoomOutStep stored none on the way there.
    if (m_nZoomLevel < 0)
        ++m_nZoomLevel;
    else if (m_nZoomLevel == kMaxZoomSteps)
        return;
    else
    {
        ++m_nZoomLevel;
        const VTriple centre = m_Camera.GetDesiredZoomCenter();
        // Added after the level has gone up, so the centre for level n sits at index n - 1.
        m_ZoomSteps.Add(ZoomStep{{centre.x, centre.y, centre.z}});
    }
    // Worked out from the level, not from the present zoom, so steps taken during a movement do
    // not drift: level 2 asks for 0.6, level -1 for 1.2.
    m_Camera.SetDesiredZoom(1.0f - kZoomStep * float(m_nZoomLevel), kZoomInTime);
}

void CTxgMainPlayScreen::ZoomOutStep()
{
    if (m_nZoomLevel > 0)
    {
        --m_nZoomLevel;
        // After the decrement the level is the index of the centre stored for the step being
        // undone: going from 3 to 2 removes index 2, the last one. The size is checked in case the
        // list is shorter.
        if (ZELDWORD(m_nZoomLevel) < m_ZoomSteps.GetSize())
            m_ZoomSteps.RemoveAt(ZELDWORD(m_nZoomLevel));
    }
    else if (m_nZoomLevel == -kMaxZoomSteps)
        return;
    else
        --m_nZoomLevel;
    m_Camera.SetDesiredZoom(1.0f - kZoomStep * float(m_nZoomLevel), kZoomOutTime);
}

void CTxgMainPlayScreen::JumpToCheckpoint(CTxWorldObject* point, float duration)
{
    // A null point or an object of another kind becomes null here. The checkpoint manager is still
    // called with it, but the zoom is returned to 1 only for a real checkpoint.
    auto* checkpoint = dynamic_cast<CTxCheckpoint*>(point);
    m_Checkpoints.JumpToCheckpoint(checkpoint, duration);
    if (checkpoint != nullptr)
        m_Camera.SetDesiredZoom(1.0f, checkpoint->GetCheckpointCenterVertex(), duration);
}

void CTxgMainPlayScreen::FocusFirstDomino()
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    if (set == nullptr)
        return;
    CTxWorldObject* first = nullptr;
    for (ZELDWORD i = 0; i < set->GetNonViewOnlyArraySize(); ++i)
    {
        CTxWorldObject* object = set->GetNonViewOnlyArrayElement(i);
        // Dominoes that belong to a group are passed over.
        if (object == nullptr || !object->IsDomino() || object->GetGroup() != nullptr)
            continue;
        // First means the lowest ID, not the first place in the array.
        if (first == nullptr || object->GetID() < first->GetID())
            first = object;
    }
    if (first == nullptr)
        return;
    VTriple d = m_Camera.GetDirection();
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A direction of zero length cannot be normalised, and the camera stays put.
    if (length <= 0.0f)
        return;
    // Keeps the viewing direction and moves the eye to 100 units from the domino. With direction
    // (0, 0, -2) and the centre at (10, 0, 5), d is (0, 0, -100) and the eye goes to (10, 0, 105).
    d = VTriple{d.x / length * kFocusDistance, d.y / length * kFocusDistance, d.z / length * kFocusDistance};
    const VTriple centre = first->GetCenter();
    const VTriple eye{centre.x - d.x, centre.y - d.y, centre.z - d.z};
    m_Camera.SetDesiredOrientation(eye, centre, m_Camera.GetUp(), kFocusTime);
}

// ---- the picture of a saved game ----

CZelVContext* CTxgMainPlayScreen::GetVideoContext()
{
    // Null without a video engine, the same test Render makes before it draws.
    return CTxgBase::GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
}

// Draws the given level through the play camera with the same window as Render, but leaves out the
// fade, the dimming and the overlays, so they do not appear in the picture.
void CTxgMainPlayScreen::RenderSaveView(CTxBasicDominoSet* level)
{
    m_Camera.SetWindowRect(0, 0, CTxgBase::GetRenderWidth(), CTxgBase::GetRenderHeight(), CTxgBase::GetRenderHeight());
    m_Camera.Look();
    RenderDominoSet(level);
}
