// The topple view's input: the input map, the manual camera (keys, buttons, wheel, zoom steps)
// and the menu's command words.
#include "TxgToppleViewScreen.h"

#include <numbers>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxgMainPlayScreen.h"
#include "zelFile.h"
#include "zelGameEngine.h"
#include "zelPlayer.h"

namespace
{

constexpr unsigned char kOverheadKey = 255;
// Must equal the command given to the Menu button in Init.
constexpr ZELLONG kMenuButtonCmd = 37;

} // namespace

// The base map is loaded first and this screen's keys are added on top. Commands 1 to 4 move the
// camera, 9 and 10 step through main play's checkpoints, and 44 focuses the first domino;
// OnGameCmd gives them their meaning.
void CTxgToppleViewScreen::LoadDefaultInputMap()
{
    CTxgBase::LoadDefaultInputMap();
    CTxgBase::SetInputSpecialKey(101, 1);
    CTxgBase::SetInputSpecialKey(103, 2);
    CTxgBase::SetInputSpecialKey(100, 3);
    CTxgBase::SetInputSpecialKey(102, 4);
    CTxgBase::SetInputSpecialKey(104, 9);
    CTxgBase::SetInputSpecialKey(105, 10);
    CTxgBase::SetInputChar('1', 44);
    CTxgBase::SetInputChar('+', TXG_CMD_ZOOM_IN_STEP);
    CTxgBase::SetInputChar('-', TXG_CMD_ZOOM_OUT_STEP);
    CTxgBase::SetInputMouse(ZEL_MOUSE_LEFT, TXG_CMD_PRIMARY_BTN);
    CTxgBase::SetInputMouse(ZEL_MOUSE_RIGHT, TXG_CMD_SECONDARY_BTN);
    CTxgBase::SetInputMouse(ZEL_MOUSE_MIDDLE, TXG_CMD_MIDDLE_BTN);
}

void CTxgToppleViewScreen::OnCharDown(unsigned char c, EZelKeyboardState state)
{
    // Characters without a command go to main play's checkpoints and display. Bound ones such as
    // '1' or '+' are kept from them, so one key press does not trigger two actions.
    if (CTxgBase::GetInputChar(c) == 0 && m_pMainPlay != nullptr)
    {
        m_pMainPlay->GetCheckpointMgr()->OnCharDown(c, state);
        m_pMainPlay->GetHud()->OnCharDown(c);
    }
    CTxgBase::OnCharDown(c, state);
}

void CTxgToppleViewScreen::OnMouseMove(int x, int y)
{
    CTxgBase::OnMouseMove(x, y);
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    // The mouse steers the camera only in manual mode, with the console hidden and both a set and
    // a camera present.
    if (m_bFollow || CTxgBase::IsConsoleVisible() || set == nullptr || m_pCamera == nullptr)
        return;
    CZelGameEngine* engine = CTxgBase::GetGameEngine();
    const EZelKeyboardState modifiers =
        engine != nullptr ? engine->GetActiveKeyboardModifiers() : static_cast<EZelKeyboardState>(0);
    // A modifier value of -1 has all bits set and would read as shift held, so it is excluded
    // first.
    const int shift = modifiers != static_cast<EZelKeyboardState>(-1) && (modifiers & ZEL_KEYSTATE_SHIFT) != 0;
    // Pressing shift during a ground-plane pan turns it into a view-plane pan. The pan is started
    // again at the current cursor position, so the new mode measures from there. Once shift is
    // released, the branch below puts the ground plane back.
    if (m_bMiddleHeld && m_pCamera->GetMode() == CAMERA_MODE_PAN && m_pCamera->GetPanMode() == PAN_GROUND_PLANE)
    {
        if (shift)
        {
            m_pCamera->OnAttitudeBtnUp(x, y);
            m_pCamera->SetPanMode(PAN_VIEW_PLANE);
            m_pCamera->OnPanBtnDown(x, y);
            return;
        }
        m_pCamera->SetPanMode(PAN_GROUND_PLANE);
    }
    else if (!shift)
        m_pCamera->SetPanMode(PAN_GROUND_PLANE);
    if (m_pMainPlay != nullptr)
        m_pMainPlay->GetHud()->OnMouseMove(x, y);
    // While the cursor is over a window, the camera does not get the movement.
    if (CTxgBase::GetWindowUnderCursor() == nullptr)
        m_pCamera->CTxCamera::OnMouseMove(set, x, y);
}

void CTxgToppleViewScreen::OnMouseWheel(int value, int x, int y)
{
    CTxgBase::OnMouseWheel(value, x, y);
    // The wheel is ignored while the camera is in another mode, such as a pan or an attitude drag.
    // Otherwise a step is posted as a command, so wheel and keys share the same zoom code and
    // limits in OnGameCmd.
    if (m_bFollow || CTxgBase::IsConsoleVisible() || m_pCamera == nullptr || m_pCamera->GetMode() != CAMERA_MODE_NONE)
        return;
    CTxgBase::PostSimpleGameCmd(value > 0 ? TXG_CMD_ZOOM_IN_STEP : TXG_CMD_ZOOM_OUT_STEP);
}

// Offers the click to the display first, then to the checkpoints if they are shown, then to the
// camera; the first to take it ends the search. Main play and the camera must exist, which
// OnGameCmd has checked.
void CTxgToppleViewScreen::OnPrimaryDown()
{
    const int x = CTxgBase::GetCursorX();
    const int y = CTxgBase::GetCursorY();
    if (const long cmd = m_pMainPlay->GetHud()->OnMouseBtnDown(0, x, y); cmd != 0)
    {
        CTxgBase::PostSimpleGameCmd(ZELLONG(cmd));
        return;
    }
    if (m_pMainPlay->GetHud()->GetCheckpointsVisible() && m_pMainPlay->GetCheckpointMgr()->OnMouseBtnDown())
        return;
    // Only presses the camera does not accept are timed for a double click. If the previous such
    // press is less than kDoubleClickTime ago, the button is released first and the double click
    // is then sent.
    if (m_pCamera->OnViewPrimaryBtnDown(x, y) != TXCMD_OK)
    {
        const std::int64_t now = TotalTime();
        if (now - m_nLastClickTime < kDoubleClickTime)
        {
            m_pCamera->OnViewPrimaryBtnUp(x, y);
            m_pCamera->OnViewDblClick(x, y);
        }
        m_nLastClickTime = now;
    }
}

// Zoom runs in steps from level -4 to 4, with a zoom value of 1 - 0.2 * level: 0.2 at level 4, 1
// at level 0 and 1.8 at level -4. Level and steps are held by main play, not by this screen.
void CTxgToppleViewScreen::ZoomIn()
{
    int n = m_pMainPlay->GetZoomLevel();
    if (n >= 4)
        return;
    // A centre is stored only when leaving level 0 or higher, so at level n above 0 the list holds
    // n entries, one for each step in. Going from level 1 to 2 adds the entry at index 1.
    if (n >= 0)
    {
        const VTriple centre = m_pCamera->GetDesiredZoomCenter();
        m_pMainPlay->GetZoomSteps().Add(ZoomStep{{centre.x, centre.y, centre.z}});
    }
    ++n;
    m_pMainPlay->SetZoomLevel(n);
    m_pCamera->SetDesiredZoom(1.0f - 0.2f * float(n), 0.5f);
}

void CTxgToppleViewScreen::ZoomOut()
{
    int n = m_pMainPlay->GetZoomLevel();
    if (n <= -4)
        return;
    --n;
    // Removes the entry that the matching step in had added: going from level 2 to 1 drops index
    // 1. Below level 0 nothing was stored, so nothing is removed; the size test covers a list that
    // is shorter than the level.
    if (n >= 0 && ZELDWORD(n) < m_pMainPlay->GetZoomSteps().GetSize())
        m_pMainPlay->GetZoomSteps().RemoveAt(ZELDWORD(n));
    m_pMainPlay->SetZoomLevel(n);
    m_pCamera->SetDesiredZoom(1.0f - 0.2f * float(n), 1.0f);
}

void CTxgToppleViewScreen::OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size)
{
    CTxgBase::OnGameCmd(player, cmd, data, size);
    CZelGameEngine* engine = CTxgBase::GetGameEngine();
    // Everything below is manual control, so it is skipped in follow mode and for other players'
    // commands. The helpers called from here rely on these null checks.
    if (m_bFollow || m_pCamera == nullptr || m_pMainPlay == nullptr || engine == nullptr ||
        player != engine->GetSelfPlayerID())
        return;
    const float v = kCameraVelocity;
    const int x = CTxgBase::GetCursorX();
    const int y = CTxgBase::GetCursorY();
    switch (cmd)
    {
    // Movement commands set a velocity that lasts until the negated command arrives on release.
    // Commands 5 to 8 are diagonals and set both axes, so their releases clear both.
    case 1:
        m_pCamera->SetZCameraVel(-v);
        break;
    case 2:
        m_pCamera->SetZCameraVel(v);
        break;
    case 3:
        m_pCamera->SetXCameraVel(-v);
        break;
    case 4:
        m_pCamera->SetXCameraVel(v);
        break;
    case 5:
        m_pCamera->SetXCameraVel(v);
        m_pCamera->SetZCameraVel(v);
        break;
    case 6:
        m_pCamera->SetXCameraVel(-v);
        m_pCamera->SetZCameraVel(v);
        break;
    case 7:
        m_pCamera->SetXCameraVel(v);
        m_pCamera->SetZCameraVel(-v);
        break;
    case 8:
        m_pCamera->SetXCameraVel(-v);
        m_pCamera->SetZCameraVel(-v);
        break;
    case 9:
    case 10:
        // Main play's own checkpoint step (page up and down there too).
        m_pMainPlay->ExecutePlayCmd(cmd, nullptr, 0);
        break;
    case 12:
    case 13:
        // A turn is accepted only when none is under way. Starting from a half-finished turn would
        // add the quarter circle to an in-between angle, and the camera would no longer rest in
        // steps of 90 degrees from where it began.
        if (m_pCamera->GetDesiredAttitudeTime() == 0.0f)
        {
            const float turn = cmd == 12 ? std::numbers::pi_v<float> / 2.0f : -std::numbers::pi_v<float> / 2.0f;
            const VTriple a = m_pCamera->GetAttitude();
            m_pCamera->SetDesiredAttitude(VTriple{a.x + turn, a.y, a.z}, 0.45f);
        }
        break;
    case TXG_CMD_ZOOM_IN_STEP:
    case 59:
        ZoomIn();
        break;
    case TXG_CMD_ZOOM_OUT_STEP:
    case 60:
        ZoomOut();
        break;
    case TXG_CMD_PRIMARY_BTN:
        OnPrimaryDown();
        break;
    case TXG_CMD_SECONDARY_BTN:
        m_bSecondaryHeld = 1;
        // A drag begins only when the camera is idle, so a second button cannot take over a drag
        // that another has started. The held flag is set either way.
        if (m_pCamera->GetMode() == CAMERA_MODE_NONE)
            m_pCamera->OnAttitudeBtnDown(x, y);
        break;
    case TXG_CMD_MIDDLE_BTN:
        if (m_pCamera->GetMode() == CAMERA_MODE_NONE)
            m_pCamera->OnPanBtnDown(x, y);
        m_bMiddleHeld = 1;
        break;
    case kMenuButtonCmd:
        CTxgBase::PushMenuModule(CTxgBase::GetDefaultMenuModuleName());
        break;
    case 43:
        if (CTxCheckpoint* overhead = m_pMainPlay->GetCheckpointMgr()->FindCheckpoint(kOverheadKey))
            m_pMainPlay->JumpToCheckpoint(overhead, 0.5f);
        break;
    case 44:
        m_pMainPlay->FocusFirstDomino();
        break;
    case -1:
    case -2:
        m_pCamera->SetZCameraVel(0.0f);
        break;
    case -3:
    case -4:
        m_pCamera->SetXCameraVel(0.0f);
        break;
    case -5:
    case -6:
    case -7:
    case -8:
        m_pCamera->SetXCameraVel(0.0f);
        m_pCamera->SetZCameraVel(0.0f);
        break;
    case -TXG_CMD_ZOOM_IN_STEP:
        m_pCamera->SetZoomInVel(0.0f);
        break;
    case -TXG_CMD_ZOOM_OUT_STEP:
        m_pCamera->SetZoomOutVel(0.0f);
        break;
    case -TXG_CMD_PRIMARY_BTN:
        m_pCamera->OnViewPrimaryBtnUp(x, y);
        break;
    case -TXG_CMD_SECONDARY_BTN:
        // The mode is checked again on release, because the press may not have started an attitude
        // drag if the camera was busy.
        if (m_bSecondaryHeld && m_pCamera->GetMode() == CAMERA_MODE_ATTITUDE)
            m_pCamera->OnAttitudeBtnUp(x, y);
        m_bSecondaryHeld = 0;
        break;
    case -TXG_CMD_MIDDLE_BTN:
        if (m_pCamera->GetMode() == CAMERA_MODE_PAN)
            m_pCamera->OnPanBtnUp();
        m_bMiddleHeld = 0;
        break;
    default:
        break;
    }
}

// ---- the menu's words ----

void CTxgToppleViewScreen::RetireDetached(const char* name)
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    CTxgBase::SetDominoSet(nullptr);
    CTxgBase::Retire(CZelString(name), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
    CTxgBase::SetDominoSet(set);
    m_bEndLevelOnLeave = 1;
}

// The base class gets the message first. The result is 1 when a word was handled and 0 otherwise;
// a word whose menu or console condition fails also falls through to 0.
int CTxgToppleViewScreen::OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data,
                                        EZelConMsgFormat format, EZelConMsgType type, EZelConMsgPriority priority,
                                        void* userData)
{
    if (CTxgBase::OnConsoleRecv(engine, console, data, format, type, priority, userData) != 0)
        return 1;
    // The menus send their words as 16-bit text, the console and tests sometimes as 8-bit.
    auto is = [&](const char* word) { return IsMenuCommand(data, format, type, word) != 0; };
    const int menuOpen = CTxgBase::GetActiveMenu() != nullptr ? 1 : 0;
    const int consoleHidden = CTxgBase::IsConsoleVisible() ? 0 : 1;

    // Has no condition on menu or console, so it also works when typed into the open console.
    if (is("retire"))
    {
        CTxgBase::ExitMenuModule();
        RetireDetached("");
    }
    else if (is("restart") && menuOpen && consoleHidden)
    {
        CTxgBase::ExitMenuModule();
        // The level goes on under main play, whose pointer is passed along, so Deactivate must not
        // end and release the set.
        m_bEndLevelOnLeave = 0;
        CTxgBase::Retire(CZelString("Restart"), CZelVariant(static_cast<void*>(m_pMainPlay), 0, 0),
                         ZEL_RETIRE_DEACTIVATE);
    }
    else if (is("upmenu") && menuOpen && consoleHidden)
        CTxgBase::PopMenuModule();
    else if (is("loadgame") && consoleHidden)
    {
        CTxgBase::ExitMenuModule();
        m_bEndLevelOnLeave = 0;
        // The screen is parked, not deactivated, and passes itself as the argument, while the
        // level stays whole because the flag is clear.
        CTxgBase::Retire(CZelString("LoadGame"), CZelVariant(static_cast<void*>(AsModule()), 0, 0), ZEL_RETIRE_PARK);
    }
    else if (is("levelselect") && consoleHidden)
    {
        CTxgBase::ExitMenuModule();
        RetireDetached("LevelSelect");
    }
    else if (is("submit") && consoleHidden)
    {
        CTxgBase::ExitMenuModule();
        CTxgBase::Retire(CZelString("BugReport"), CZelVariant(0), ZEL_RETIRE_PARK);
    }
    else if (is("mainmenu") && consoleHidden)
    {
        CTxgBase::ExitMenuModule();
        RetireDetached("MainMenu");
    }
    else if (is("tryagain") && menuOpen && consoleHidden)
    {
        CTxgBase::ExitMenuModule();
        TryAgain();
    }
    else if (is("options") && menuOpen && consoleHidden)
        CTxgBase::Retire(CZelString("Options"), CZelVariant(0), ZEL_RETIRE_PARK);
    else if (is("loadstate"))
        LoadTestState();
    else
        return 0;
    return 1;
}

// Prefers the player's saved game: if the profile names a save file that exists and holds a level,
// the loader is started with its path and all screens are cleared. If any of this is missing,
// including the engine or the profile, it falls back to the same restart through main play as the
// "restart" word.
void CTxgToppleViewScreen::TryAgain()
{
    CZelGameEngine* engine = CTxgBase::GetGameEngine();
    CTxoPlayerProfile* profile = engine != nullptr ? TxGetPlayerProfile(engine->GetSelfPlayer()) : nullptr;
    if (profile != nullptr)
    {
        const CZelString file = profile->GetSavePath();
        if (!file.IsEmpty() && zelDoesFileExist(file.GetString()) && profile->GetSaveHeldLevel() != 0)
        {
            CTxgBase::Retire(CZelString("Loader"), CZelVariant(file.GetString()), ZEL_RETIRE_CLEAR_ALL);
            return;
        }
    }
    CTxgBase::Retire(CZelString("Restart"), CZelVariant(static_cast<void*>(m_pMainPlay), 0, 0), ZEL_RETIRE_DEACTIVATE);
}

void CTxgToppleViewScreen::LoadTestState()
{
    CZelString path = GetUserTempFolderPath();
    path += "txtestsave.txs";
    // Both early exits come before the set changes hands, so a missing file or a missing main play
    // leaves this screen as it was.
    if (!zelDoesFileExist(path.GetString()))
    {
        CTxgBase::ShowMessageBox(CZelString("You must use Save State first."), TXG_MSGBOX_OK);
        return;
    }
    if (m_pMainPlay == nullptr)
        return;
    // Main play reloads the state through the loader; the level is its again, and the extra
    // reference is the one the loader's kept set is released with.
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    m_pMainPlay->CTxgBase::SetDominoSet(set);
    // Main play already holds the set at this point. Detaching it here and clearing the flag keep
    // this screen's Deactivate from ending or releasing the level.
    CTxgBase::SetDominoSet(nullptr);
    m_bEndLevelOnLeave = 0;
    if (set != nullptr)
        set->AddRef();
    CTxgBase::ExitMenuModule();
    m_pMainPlay->RestartFromLoader(path);
}
