// The main play screen's pointer and keys: the input map, the button handlers, the cursor pick,
// the hover tool tips, the cursor shape and the highlights that show what can be clicked.
#include "TxgMainPlayScreen.h"

#include <cmath>
#include <cstdio>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxWorldTypes.h"
#include "TxoInfoWnd.h"
#include "TxoToolTip.h"
#include "zelGameEngine.h"
#include "zelGameInput.h"
#include "zelVContext.h"

namespace
{

constexpr std::uint32_t kHintParrot = 0x400000u;
// The boxes list left, bottom, right, top in viewport coordinates, the order InBox reads. Yes lies
// right of the centre and No left of it, and a click in the gap between them, such as x = 0.1,
// counts as neither.
constexpr float kYesBox[4] = {0.35f, -0.2f, 0.55f, 0.0f};
constexpr float kNoBox[4] = {-0.5f, -0.2f, -0.3f, 0.0f};

// The edges belong to the box, so x = 0.35, y = 0 is inside the Yes box.
int InBox(const float box[4], float x, float y)
{
    return x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3] ? 1 : 0;
}

// Compares the whole text with "pick up", ignoring case for the letters A to Z. "Pick Up" matches;
// "pick" fails because the pattern has letters left, and "Pick up all" fails because the text has.
int IsPickUp(CZelString text)
{
    const char* a = text.GetString();
    const char* b = "pick up";
    if (a == nullptr)
        return 0;
    for (; *a != 0 && *b != 0; ++a, ++b)
    {
        // Lower-cases plain ASCII by hand, so the outcome doesn't depend on the locale.
        const char c = (*a >= 'A' && *a <= 'Z') ? char(*a + ('a' - 'A')) : *a;
        if (c != *b)
            return 0;
    }
    return *a == 0 && *b == 0 ? 1 : 0;
}

} // namespace

// ---- input map and commands ----

void CTxgMainPlayScreen::LoadDefaultInputMap()
{
    // The base map is loaded first, so the assignments below add to it or replace its entries; the
    // other way round the base could undo them.
    CTxgBase::LoadDefaultInputMap();
    CTxgBase::SetInputSpecialKey(101, 1);
    CTxgBase::SetInputSpecialKey(103, 2);
    CTxgBase::SetInputSpecialKey(100, 3);
    CTxgBase::SetInputSpecialKey(102, 4);
    CTxgBase::SetInputSpecialKey(104, 9);
    CTxgBase::SetInputSpecialKey(105, 10);
    CTxgBase::SetInputSpecialKey(1, 36);
    CTxgBase::SetInputChar('1', 44);
    // Plus and minus send the same step commands that OnMouseWheel posts.
    CTxgBase::SetInputChar('+', TXG_CMD_ZOOM_IN_STEP);
    CTxgBase::SetInputChar('-', TXG_CMD_ZOOM_OUT_STEP);
    // Character 8 is the ASCII backspace.
    CTxgBase::SetInputChar(8, 81);
    CTxgBase::SetInputMouse(ZEL_MOUSE_LEFT, TXG_CMD_PRIMARY_BTN);
    CTxgBase::SetInputMouse(ZEL_MOUSE_RIGHT, TXG_CMD_SECONDARY_BTN);
    CTxgBase::SetInputMouse(ZEL_MOUSE_MIDDLE, TXG_CMD_MIDDLE_BTN);
}

// ---- helpers ----

int CTxgMainPlayScreen::PointerX()
{
    // While m_bTakingPointer is set, the stored position stands in for the live cursor. Code in
    // this class should ask here and in PointerY rather than ask the base, so that press, pick and
    // tool tip agree on one point.
    return m_bTakingPointer ? m_TakenPointer[0] : CTxgBase::GetCursorX();
}

int CTxgMainPlayScreen::PointerY()
{
    return m_bTakingPointer ? m_TakenPointer[1] : CTxgBase::GetCursorY();
}

// Gives the pointer in device coordinates for the button notices. GetCursorViewport gives the same
// point in viewport coordinates, which the bubble and tool tip boxes use; the two shouldn't be
// mixed.
VDouble CTxgMainPlayScreen::CursorDevice()
{
    VDouble out{0, 0};
    CTxgBase::ScreenToDeviceCoords(PointerX(), PointerY(), out.x, out.y, CTxgBase::GetRenderWidth(),
                                   CTxgBase::GetRenderHeight());
    return out;
}

void CTxgMainPlayScreen::GetCursorViewport(float& x, float& y)
{
    x = CTxgBase::ScreenToViewportX(PointerX());
    y = CTxgBase::ScreenToViewportY(PointerY());
}

// Filters out view-only objects. They do stay in m_pHovered, so the surface and name lookups still
// see them, but clicks, tool tips and the pointer shape go through this test.
CTxWorldObject* CTxgMainPlayScreen::ClickableHovered() const
{
    return m_pHovered != nullptr && m_pHovered->GetViewOnly() == 0 ? m_pHovered : nullptr;
}

CTxWorldObject* CTxgMainPlayScreen::GetHoveredObject(VTriple* point)
{
    // Written even when the last pick hit nothing, and then it is (0, 0, 0). That is no sign of a
    // miss; GetToyBoxHit and GetHoveredSurface report whether the point is valid.
    if (point != nullptr)
        *point = m_HoverPoint;
    return m_pHovered;
}

// Returns 0 after a miss and leaves the three outputs untouched, so the caller must check the
// result before reading them.
int CTxgMainPlayScreen::GetToyBoxHit(VTriple& point, const float*& plane, CZelString& objectName)
{
    if (!m_bHoverPointValid)
        return 0;
    point = m_HoverPoint;
    // Points into this screen's own field rather than at a copy, so the next pick changes what the
    // caller sees. It is null when the hit came without a plane.
    plane = m_bHoverPlaneValid ? &m_HoverPlane.a : nullptr;
    objectName = m_pHovered != nullptr ? m_pHovered->GetName() : "";
    return 1;
}

int CTxgMainPlayScreen::GetHoveredSurface(VTriple& point, Plane4& plane, CZelString& name)
{
    if (!m_bHoverPointValid)
        return 0;
    point = m_HoverPoint;
    // Without a plane from the hit, a level one through the hit point is made up: for a hit at y =
    // 2 it is {0, 1, 0, -2}, and 1 * 2 - 2 = 0 shows that the point lies on it.
    plane = m_bHoverPlaneValid ? m_HoverPlane : Plane4{0, 1, 0, -m_HoverPoint.y};
    name = m_pHovered != nullptr ? m_pHovered->GetName() : "";
    return 1;
}

// The first object of the group in hand stands for the whole of it. The result is null when no
// action is active, the group is empty or its first element is not a world object.
CTxWorldObject* CTxgMainPlayScreen::GetToyBoxMovedObject()
{
    if (!m_UserAction.IsActive())
        return nullptr;
    CTxWorldObjectGroup* hand = m_UserAction.GetGroup();
    return hand->GetSize() > 0 ? dynamic_cast<CTxWorldObject*>(hand->GetElement(ZELDWORD(0))) : nullptr;
}

CTxWorldObjectGroup* CTxgMainPlayScreen::GetUserActionGroup()
{
    return m_UserAction.GetGroup();
}

// The three windows are switched together and any of them may be absent. IsSummaryShown asks the
// summary window alone, so showing one of the others separately would go unnoticed there.
void CTxgMainPlayScreen::ShowSummary(int show)
{
    const int on = show != 0 ? 1 : 0;
    if (m_pSummaryWnd != nullptr)
        m_pSummaryWnd->SetVisible(on);
    if (m_pObjectsWnd != nullptr)
        m_pObjectsWnd->SetVisible(on);
    if (m_pControlsWnd != nullptr)
        m_pControlsWnd->SetVisible(on);
}

int CTxgMainPlayScreen::IsSummaryShown() const
{
    return m_pSummaryWnd != nullptr && m_pSummaryWnd->GetVisible() ? 1 : 0;
}

// The group hears of the press before the object does, and then the object hears it too. The
// object must not be null; callers check that first.
void CTxgMainPlayScreen::NotifyBtnDown(CTxWorldObject* object, int command, const VDouble& device, const VTriple& hit)
{
    if (CTxWorldObjectGroup* group = object->GetGroup())
        group->OnCmdBtnDown(0, command, device, &hit, object);
    object->OnCmdBtnDown(0, command, device, &hit);
}

void CTxgMainPlayScreen::NotifyBtnUp(CTxWorldObject* object, int command, const VDouble& device, const VTriple& hit)
{
    if (CTxWorldObjectGroup* group = object->GetGroup())
        group->OnCmdBtnUp(0, command, device, &hit, object);
    object->OnCmdBtnUp(0, command, device, &hit);
}

// A bubble of the panel style claims the whole screen, so any point counts as inside. For other
// styles the window point is converted to viewport coordinates and tested against the bubble's
// rectangle, edges included.
int CTxgMainPlayScreen::IsPointInTextBubble(int x, int y)
{
    if (!m_Bubbles.IsBubbleVisible())
        return 0;
    if (m_Bubbles.GetVisibleBubbleStyle() == TXO_BUBBLE_PANEL)
        return 1;
    const TxRect& r = m_Bubbles.GetVisibleBubble()->GetRect();
    const float vx = CTxgBase::ScreenToViewportX(x);
    const float vy = CTxgBase::ScreenToViewportY(y);
    return vx >= r.x0 && vx <= r.x1 && vy >= r.y0 && vy <= r.y1 ? 1 : 0;
}

int CTxgMainPlayScreen::CanDismissTextBubble()
{
    return m_Bubbles.GetVisibleBubbleClickToDismiss();
}

void CTxgMainPlayScreen::PutDownActiveToy()
{
    m_UserAction.EndAction();
}

// Highlighting is on through either the toggle, which Escape can clear, or the key held down.
int CTxgMainPlayScreen::IsHighlighting()
{
    return m_bHighlightToggle || m_UI.IsHighlightKeyHeld() ? 1 : 0;
}

// ---- buttons ----

void CTxgMainPlayScreen::OnPrimaryBtnDown(CTxWorldObject* object, const VTriple& hit)
{
    if (m_bInputBlocked)
        return;
    if (IsSummaryShown())
    {
        // The press that closes the summary is used up by it and doesn't reach the level behind.
        ShowSummary(0);
        return;
    }
    const int x = PointerX();
    const int y = PointerY();
    m_PrimaryPress[0] = x;
    m_PrimaryPress[1] = y;
    m_PrimaryDevice = CursorDevice();
    // A press also ends any wait for a tool tip, so none pops up in the middle of a click.
    ResetHoverTimer();
    m_UI.HideToolTip();

    if (const long cmd = m_UI.OnMouseBtnDown(0, x, y); cmd != 0)
    {
        // Asking for a hint is dropped while something else holds the player's attention. The
        // press is still used up, so it can't fall through to the level behind the button.
        const int busy = IsSummaryShown() || m_UserAction.IsActive() || m_Bubbles.IsBubbleVisible();
        if (!(cmd == TXO_HUD_CMD_SHOW_HINT && busy))
            CTxgBase::PostSimpleGameCmd(ZELLONG(cmd));
        return;
    }
    if (m_UI.GetCheckpointsVisible() && m_Checkpoints.OnMouseBtnDown())
        return;
    if (m_UserAction.IsActive())
    {
        // Keeps the pointer in its holding shape until the button comes up; see UpdateCursorType.
        m_bUserActionPressed = 1;
        m_UserAction.OnPrimaryBtnDown();
        return;
    }
    // A bubble that can't be dismissed and asks no question doesn't block the press, which then
    // goes on to the camera and the level.
    if (m_Bubbles.IsBubbleVisible() && (CanDismissTextBubble() || m_pHintQuestion != nullptr))
    {
        if (m_pHintQuestion == nullptr)
        {
            // A press beside an ordinary dismissible bubble is swallowed but leaves the bubble
            // open.
            if (IsPointInTextBubble(x, y))
            {
                PlayGlobalSoundClip("CLICK1", 0);
                m_Bubbles.DismissVisibleBubble();
            }
            return;
        }
        const float vx = CTxgBase::ScreenToViewportX(x);
        const float vy = CTxgBase::ScreenToViewportY(y);
        const int yes = InBox(kYesBox, vx, vy);
        const int no = InBox(kNoBox, vx, vy);
        // Yes posts the command and leaves m_pHintQuestion set, whereas No clears it on the spot.
        // A press outside both boxes keeps the question open and goes no further.
        if (yes)
            CTxgBase::PostSimpleGameCmd(TXG_CMD_BUY_CLUE);
        else if (no)
            m_pHintQuestion = nullptr;
        if (yes || no)
        {
            PlayGlobalSoundClip("CLICK1", 0);
            m_Bubbles.DismissVisibleBubble();
        }
        return;
    }
    // A result other than TXCMD_OK means that the camera has taken the press.
    if (m_Camera.OnViewPrimaryBtnDown(x, y) != TXCMD_OK)
    {
        const std::int64_t now = TotalTime();
        // The flag keeps the very first press from being measured against a time that was not yet
        // set. A second press within kDoubleClickTime is released before the double click is
        // reported, so the camera isn't left with a button down. Each press then becomes the
        // reference for the next.
        if (m_bCameraClicked && now - m_nLastCameraClick < kDoubleClickTime)
        {
            m_Camera.OnViewPrimaryBtnUp(x, y);
            m_Camera.OnViewDblClick(x, y);
        }
        m_nLastCameraClick = now;
        m_bCameraClicked = 1;
        return;
    }
    if (m_ToyBox.OnMouseBtnDown())
        return;
    // A parrot hears the press even when it is view-only, which the test below would prevent.
    if (object != nullptr && (object->GetHint() & kHintParrot) != 0)
        object->OnCmdBtnDown(0, 0, m_PrimaryDevice, &hit);
    if (object == nullptr || object->GetViewOnly() != 0)
        return;
    NotifyBtnDown(object, 0, m_PrimaryDevice, hit);
    // Pushing a domino with the primary button doesn't mark the level as touched; other objects
    // do.
    if (!object->IsDomino())
        SetObjectTouched();
}

void CTxgMainPlayScreen::OnPrimaryBtnUp(CTxWorldObject* object, const VTriple& hit)
{
    if (m_bInputBlocked)
        return;
    const VDouble device = CursorDevice();
    // Cleared before the camera gets its chance to end the call; otherwise a release taken by the
    // camera would leave the pointer in its holding shape.
    m_bUserActionPressed = 0;
    if (m_Camera.OnViewPrimaryBtnUp(PointerX(), PointerY()) != TXCMD_OK)
        return;
    if (object != nullptr && object->GetViewOnly() == 0)
        NotifyBtnUp(object, 0, device, hit);
}

// Follows the same idea as the primary press with a shorter list: summary, action in hand,
// floating bubble, toy, object, and finally turning the view when there is nothing to click.
void CTxgMainPlayScreen::OnSecondaryBtnDown(CTxWorldObject* object, const VTriple& hit)
{
    if (m_bInputBlocked)
        return;
    if (IsSummaryShown())
    {
        ShowSummary(0);
        return;
    }
    const int x = PointerX();
    const int y = PointerY();
    m_SecondaryPress[0] = x;
    m_SecondaryPress[1] = y;
    m_SecondaryDevice = CursorDevice();
    ResetHoverTimer();
    m_UI.HideToolTip();
    if (m_UserAction.IsActive())
    {
        m_UserAction.OnSecondaryBtnDown();
        return;
    }
    // All four conditions must hold, so unlike the primary button this one can't dismiss a panel
    // bubble, and a press beside the bubble carries on to the level.
    if (m_Bubbles.IsBubbleVisible() && IsPointInTextBubble(x, y) && CanDismissTextBubble() &&
        m_Bubbles.GetVisibleBubbleStyle() == TXO_BUBBLE_FLOATING)
    {
        m_Bubbles.DismissVisibleBubble();
        return;
    }
    if (m_ToyBox.PutDownActiveToy())
        return;
    // Set just when the press gets as far as the level. OnSecondaryBtnUp checks it, so the release
    // of a press spent on the summary, an action, a bubble or a toy is ignored as well.
    m_bSecondaryHeld = 1;
    m_SecondaryHit = hit;
    if (object != nullptr && object->GetViewOnly() == 0)
    {
        NotifyBtnDown(object, 1, m_SecondaryDevice, hit);
        SetObjectTouched();
        return;
    }
    // Turning the view starts over empty space or a view-only object, and not while another camera
    // movement is under way.
    if (m_Camera.GetMode() == CAMERA_MODE_NONE)
        m_Camera.OnAttitudeBtnDown(x, y);
}

void CTxgMainPlayScreen::OnSecondaryBtnUp(CTxWorldObject* object, const VTriple& hit)
{
    if (!m_bSecondaryHeld)
        return;
    // When input became blocked after the press, the camera and object aren't told of the release,
    // but the held flag below is still cleared, so it can't stick.
    if (!m_bInputBlocked)
    {
        if (m_Camera.GetMode() == CAMERA_MODE_ATTITUDE)
            m_Camera.OnAttitudeBtnUp(PointerX(), PointerY());
        if (object != nullptr && object->GetViewOnly() == 0)
        {
            NotifyBtnUp(object, 1, CursorDevice(), hit);
            SetObjectTouched();
        }
    }
    m_bSecondaryHeld = 0;
}

void CTxgMainPlayScreen::OnMiddleBtnDown(CTxWorldObject* /*object*/, const VTriple& /*hit*/)
{
    if (m_bInputBlocked)
        return;
    ResetHoverTimer();
    m_UI.HideToolTip();
    // The held flag is set even if the camera is busy and no pan starts, so OnMouseMove has to
    // check the camera mode as well.
    if (m_Camera.GetMode() == CAMERA_MODE_NONE)
        m_Camera.OnPanBtnDown(PointerX(), PointerY());
    m_bMiddleHeld = 1;
}

void CTxgMainPlayScreen::OnMiddleBtnUp(CTxWorldObject* /*object*/, const VTriple& /*hit*/)
{
    if (m_bInputBlocked)
        return;
    if (m_Camera.GetMode() == CAMERA_MODE_PAN)
        m_Camera.OnPanBtnUp();
    m_bMiddleHeld = 0;
}

// ---- keys, wheel, size ----

void CTxgMainPlayScreen::OnCharDown(unsigned char c, EZelKeyboardState state)
{
    if (m_bInputBlocked)
        return;
    // Each Escape undoes one layer: the summary first, then the toy in hand, then the highlight
    // toggle. When none of them applies, the key goes on to the base, as it does whenever a menu
    // is open.
    if (c == ZEL_CHAR_ESCAPE && CTxgBase::GetActiveMenu() == nullptr)
    {
        if (IsSummaryShown())
        {
            ShowSummary(0);
            return;
        }
        if (m_UserAction.IsActive())
        {
            PutDownActiveToy();
            return;
        }
        if (m_bHighlightToggle)
        {
            m_bHighlightToggle = 0;
            return;
        }
    }
    // Characters bound to a command in the input map are kept from the checkpoints and the
    // screen's own keys, so one key doesn't act twice. The base receives the character either way.
    if (CTxgBase::GetInputChar(c) <= 0 && CTxgBase::GetActiveMenu() == nullptr)
    {
        m_Checkpoints.OnCharDown(c, state);
        m_UI.OnCharDown(c);
    }
    CTxgBase::OnCharDown(c, state);
}

void CTxgMainPlayScreen::OnCharUp(unsigned char c, EZelKeyboardState state)
{
    CZelGameModule* module = AsModule();
    // The qualified name calls the module class's own version; a plain virtual call could come
    // straight back here. There is no test for blocked input in this method, so a key pressed
    // before the block still gets its release.
    module->CZelGameModule::OnCharUp(c, state);
    m_UI.OnCharUp(c);
}

void CTxgMainPlayScreen::OnMouseWheel(int value, int x, int y)
{
    CTxgBase::OnMouseWheel(value, x, y);
    if (m_bInputBlocked || CTxgBase::IsConsoleVisible() || m_Camera.GetMode() != CAMERA_MODE_NONE)
        return;
    // The sign alone counts: one wheel event posts one step, so 3 zooms in no further than 1.
    CTxgBase::PostSimpleGameCmd(value >= 1 ? TXG_CMD_ZOOM_IN_STEP : TXG_CMD_ZOOM_OUT_STEP);
}

void CTxgMainPlayScreen::OnSize(int width, int height)
{
    CTxgBase::OnSize(width, height);
    m_Camera.SetWindowRect(0, 0, width, height, height);
}

// ---- the cursor pick and hover ----

void CTxgMainPlayScreen::OnMouseMove(int x, int y)
{
    CTxgBase::OnMouseMove(x, y);
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    if (CTxgBase::IsConsoleVisible() || m_bInputBlocked || set == nullptr)
        return;

    CZelGameEngine* engine = CTxgBase::GetGameEngine();
    // The value -1 has every bit set and would look as if Shift were down, so it is ruled out
    // separately.
    const int shift = engine != nullptr && (engine->GetActiveKeyboardModifiers() & ZEL_KEYSTATE_SHIFT) != 0 &&
                      engine->GetActiveKeyboardModifiers() != static_cast<EZelKeyboardState>(-1);
    if (m_bMiddleHeld)
    {
        if (m_Camera.GetMode() == CAMERA_MODE_PAN && m_Camera.GetPanMode() == PAN_GROUND_PLANE && shift)
        {
            m_Camera.OnAttitudeBtnUp(x, y);
            m_Camera.SetPanMode(PAN_VIEW_PLANE);
            // The pan starts afresh from the present position under the new mode, and nothing else
            // sees this move.
            m_Camera.OnPanBtnDown(x, y);
            return;
        }
        // Letting go of Shift returns to panning along the ground, whether or not the middle
        // button is down.
        if (!shift)
            m_Camera.SetPanMode(PAN_GROUND_PLANE);
    }
    else if (!shift)
        m_Camera.SetPanMode(PAN_GROUND_PLANE);

    m_UI.OnMouseMove(x, y);

    // With nothing to describe under the pointer, the tip is hidden and the wait pushed forward:
    // at elapsed time 1000 with a delay of 500 the deadline becomes 1500. Otherwise a tip already
    // showing is placed again, so that it follows the pointer.
    if (!IsPointerBusy())
    {
        m_nHoverDeadline = ElapsedTime() + std::uint64_t(m_nToolTipDelay);
        m_UI.HideToolTip();
    }
    else if (m_pToolTipWnd != nullptr && m_pToolTipWnd->GetVisible())
        ShowObjectToolTip();

    // Over a window the level isn't picked, and neither the camera nor the object in hand follows
    // the move.
    if (CTxgBase::GetWindowUnderCursor() != nullptr)
        return;

    // Must come before the three calls below: it stores the hover point and plane that
    // GetHoveredSurface and GetToyBoxHit give out, and a later pick would leave them one move
    // behind.
    PickUnderCursor();

    m_Camera.OnMouseMove(set, x, y);
    m_UserAction.OnMouseMove();
    m_ToyBox.OnMouseMove();
}

CZelGameWnd* CTxgMainPlayScreen::GetWindowUnderPos(int x, int y)
{
    CZelGameWnd* under = CTxgBase::GetWindowUnderPos(x, y);
    // Child windows of the tool tip count as the tip itself. Any other answer is passed on as it
    // is.
    if (under == nullptr || m_pToolTipWnd == nullptr || !m_pToolTipWnd->IsSelfOrDescendant(under))
        return under;
    // Asked again without the tool tip; only the window base's flag is lowered meanwhile, so the
    // tool tip keeps its text, place and fade.
    m_pToolTipWnd->CZelGameWnd::SetVisible(0);
    under = CTxgBase::GetWindowUnderPos(x, y);
    m_pToolTipWnd->CZelGameWnd::SetVisible(1);
    return under;
}

// Picks again without a mouse move, since the view or the dominoes can move under a resting
// pointer. The object in hand is updated from the new hit, while the camera and toy box, which
// react to real pointer moves, are left out.
void CTxgMainPlayScreen::RefreshPointer()
{
    if (CTxgBase::IsConsoleVisible() || m_bInputBlocked || CTxgBase::GetDominoSet() == nullptr ||
        CTxgBase::GetWindowUnderCursor() != nullptr)
        return;
    PickUnderCursor();
    m_UserAction.OnMouseMove();
}

// Shoots a ray from the eye through the pointer, stores what it hits and tells objects when the
// pointer enters or leaves them. The hover fields are written together, for a hit or for a miss,
// so they describe the same pick.
void CTxgMainPlayScreen::PickUnderCursor()
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    if (set == nullptr)
        return;
    CTxWorldObject* previous = m_pHovered;
    const VDouble position{CTxgBase::ScreenToViewportX(PointerX()), CTxgBase::ScreenToViewportY(PointerY())};
    float projection[16];
    m_Camera.GetProjectionMatrix(projection);
    const VTriple eye = m_Camera.GetEye();
    const VTriple ray = m_Camera.GetRayDirection(position.x, position.y, projection);
    CTxWorldObject* found = nullptr;
    // Emptied before the search, so no plane from an earlier pick can be mistaken for part of this
    // one.
    m_PickResult = ZelFindPolyResult();
    if (set->FindClosestObject(eye, ray, found, m_PickResult, TXG_PICK_MASK, 1, 0))
    {
        m_bHoverPointValid = 1;
        m_HoverPoint = VTriple{m_PickResult.hitPoint[0], m_PickResult.hitPoint[1], m_PickResult.hitPoint[2]};
        m_bHoverPlaneValid = m_PickResult.plane != nullptr ? 1 : 0;
        // Copied by value, so the hover plane doesn't depend on the storage the result points to.
        if (m_PickResult.plane != nullptr)
            m_HoverPlane = *m_PickResult.plane;
        m_pHovered = found;
    }
    else
    {
        m_bHoverPointValid = 0;
        m_bHoverPlaneValid = 0;
        m_HoverPoint = VTriple{0, 0, 0};
        m_pHovered = nullptr;
    }
    // Notices go out on a change alone, so resting on one object doesn't repeat them. The old
    // object is told first, which keeps two objects from being hovered at once.
    if (m_pHovered != previous)
    {
        if (previous != nullptr)
            previous->OnCursorOff(0);
        if (m_pHovered != nullptr)
            m_pHovered->OnCursorOn(0, position, m_bHoverPointValid ? &m_HoverPoint : nullptr);
    }
}

// Tells whether the pointer rests on something with a tip or a use: a clickable object, a toy box
// node or a checkpoint. While an action is running it returns 0 whatever lies beneath.
int CTxgMainPlayScreen::IsPointerBusy()
{
    if (m_UserAction.GetAction() != 0)
        return 0;
    return ClickableHovered() != nullptr || m_ToyBox.GetHoveredNode() != nullptr ||
                   m_Checkpoints.GetHoveredCheckpoint() != nullptr
               ? 1
               : 0;
}

void CTxgMainPlayScreen::ResetHoverTimer()
{
    m_nHoverDeadline = 0;
    m_bHoverPending = 0;
}

// Works in two steps. The first call over a target sets the deadline and the pending flag, and the
// next call over a target shows the tip. The deadline isn't compared with the clock here, so
// calling again too soon would show the tip too soon.
void CTxgMainPlayScreen::UpdateHoverToolTip()
{
    const VTriple& v = m_Camera.GetCameraVel();
    // Any camera motion, however slow, or any active camera mode starts the wait from the
    // beginning.
    if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) > 0.0f || m_Camera.GetZoomInVel() != 0.0f ||
        m_Camera.GetZoomOutVel() != 0.0f || m_Camera.GetMode() != CAMERA_MODE_NONE)
    {
        ResetHoverTimer();
        return;
    }
    // The screen's own tips win over those for objects and toys.
    if (m_UI.RenderToolTips())
    {
        ResetHoverTimer();
        return;
    }
    if (ClickableHovered() == nullptr && m_ToyBox.GetHoveredNode() == nullptr)
        return;
    if (m_bHoverPending)
    {
        ShowObjectToolTip();
        ResetHoverTimer();
        return;
    }
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    const float speed = set != nullptr ? set->GetSpeedMultiplier() : 1.0f;
    // The wait grows with the level's speed: a delay of 500 at double speed becomes 1000, rounded
    // to the nearest whole unit. Without a set the factor is 1.
    m_nHoverDeadline = ElapsedTime() + std::uint64_t(std::llround(double(kObjectToolTipDelay) * double(speed)));
    m_bHoverPending = 1;
}

void CTxgMainPlayScreen::ShowObjectToolTip()
{
    if (m_UserAction.GetAction() != 0)
        return;
    float cx = 0.0f, cy = 0.0f;
    GetCursorViewport(cx, cy);
    // Lays the box on the side of the pointer that faces the screen's centre, so it grows inward.
    // With size 0.7 and gap 0.01, a pointer at 0.5 gives -0.21 to 0.49, and one at -0.5 gives
    // -0.49 to 0.21. Exactly 0 counts as the negative side.
    auto span = [](float c, float size, float gap, float& lo, float& hi)
    {
        if (c > 0.0f)
        {
            lo = c - size - gap;
            hi = c - gap;
        }
        else
        {
            lo = c + gap;
            hi = c + size + gap;
        }
    };
    float x1, x2, y1, y2;
    if (CTxWorldObject* object = ClickableHovered())
    {
        span(cx, 0.7f, 0.01f, x1, x2);
        span(cy, 0.7f, 0.01f, y1, y2);
        // An object in a group is described by the group rather than on its own.
        if (CTxWorldObjectGroup* group = object->GetGroup())
            m_UI.ShowGroupToolTip(x1, y1, x2, y2, group);
        else
            m_UI.ShowObjectToolTip(x1, y1, x2, y2, object);
        return;
    }
    if (CTxoToyBoxNode* node = m_ToyBox.GetHoveredNode())
    {
        span(cx, 1.0f, 0.0f, x1, x2);
        span(cy, 1.0f, 0.0f, y1, y2);
        m_UI.ShowToyToolTip(x1, y1, x2, y2, node);
        return;
    }
    // Reached for a hovered checkpoint, which IsPointerBusy counts although it has no box of its
    // own here.
    m_UI.RenderToolTips();
}

// The tests run from the most specific state to the least, and the first that fits decides: an
// action in hand hides the toy state, which in turn hides whatever is under the pointer.
ETxoControlsSituation CTxgMainPlayScreen::GetControlsSituation()
{
    if (m_UserAction.GetAction() == TXO_CMD_TURN_OBJECTS)
        return ETxoControlsSituation::Turning;
    if (m_UserAction.GetAction() != 0)
        return ETxoControlsSituation::Moving;
    if (m_ToyBox.GetActiveToy() != nullptr)
        return ETxoControlsSituation::ToyOut;
    // Also guarantees that m_pHovered is not null for the lines below.
    if (!IsClickable())
        return ETxoControlsSituation::Looking;
    CTxWorldObject* object = m_pHovered;
    if (object->IsDomino())
        return ETxoControlsSituation::OverDomino;
    CTxWorldObjectGroup* group = object->GetGroup();
    // A group's label takes the place of its member's. The label text is what tells a movable
    // object from others, so changing its wording changes this result.
    const CZelString info = group != nullptr ? group->GetPrimaryBtnInfo() : object->GetPrimaryBtnInfo();
    return IsPickUp(info) ? ETxoControlsSituation::OverMovable : ETxoControlsSituation::OverOther;
}

// Stricter than ClickableHovered: it also asks for no toy in play, an idle camera and no
// checkpoint under the pointer. A result of 1 implies that m_pHovered is set.
int CTxgMainPlayScreen::IsClickable()
{
    return ClickableHovered() != nullptr && m_ToyBox.GetActiveToy() == nullptr &&
                   m_Camera.GetMode() == CAMERA_MODE_NONE && m_Checkpoints.GetHoveredCheckpoint() == nullptr
               ? 1
               : 0;
}

// Type 3 is for holding or pressing something, 1 for a button held over nothing clickable, 2 for
// an object that can be picked up and 0 for the rest, dominoes included. An action comes first, so
// it decides even if the pointer has left its object.
void CTxgMainPlayScreen::UpdateCursorType()
{
    const int clickable = IsClickable();
    int type = 0;
    if (m_UserAction.GetAction() != 0 || m_bUserActionPressed)
        type = 3;
    else if (CTxgBase::IsLeftButtonHeld())
        type = clickable ? 3 : 1;
    else if (clickable)
    {
        CTxWorldObject* object = m_pHovered;
        CTxWorldObjectGroup* group = object->GetGroup();
        const CZelString info = group != nullptr ? group->GetPrimaryBtnInfo() : object->GetPrimaryBtnInfo();
        type = !object->IsDomino() && IsPickUp(info) ? 2 : 0;
    }
    m_nCursorType = type;
    m_nCursorMaterial = type;
    // These two shapes are drawn shifted from the pointer position. The vertical shift is scaled
    // by the aspect so that it looks as long as the horizontal one: at an aspect of 1.5 it is
    // 0.045 against 0.03. Without a video context 1 is used.
    if (type == 2 || type == 3)
    {
        const float aspect =
            CTxgBase::GetVideoEngine() != nullptr && gfxGetContext() != nullptr ? gfxGetViewportAspect() : 1.0f;
        m_CursorOffset[0] = -0.03f;
        m_CursorOffset[1] = 0.03f * aspect;
    }
    else
    {
        m_CursorOffset[0] = 0.0f;
        m_CursorOffset[1] = 0.0f;
    }
}

// ---- highlights ----

int CTxgMainPlayScreen::IsRectOnScreen(float left, float bottom, float right, float top)
{
    const float w = float(CTxgBase::GetRenderWidth());
    const float h = float(CTxgBase::GetRenderHeight());
    if (right < 0.0f || left > w || top < 0.0f || bottom > h)
        return 0;
    return 1;
}

// Draws the entire group when the object belongs to one, so grouped pieces light up together. The
// trigger box option applies to group members; a lone object is drawn whatever its hint says.
void CTxgMainPlayScreen::RenderGroupOrObject(CTxWorldObject* object, int skipDominoes, int skipTriggers)
{
    CTxWorldObjectGroup* group = object->GetGroup();
    if (group == nullptr)
    {
        if (!(skipDominoes && object->IsDomino()))
            object->Render();
        return;
    }
    for (ZELDWORD i = 0; i < group->GetSize(); ++i)
    {
        auto* member = dynamic_cast<CTxWorldObject*>(group->GetElement(i));
        if (member == nullptr)
            continue;
        if (skipDominoes && member->IsDomino())
            continue;
        if (skipTriggers && member->GetHint() == TX_HINT_TRIGGER_BOX)
            continue;
        member->Render();
    }
}

void CTxgMainPlayScreen::RenderHighlights()
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    CZelVContext* context = CTxgBase::GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    if (set == nullptr || context == nullptr)
        return;
    const double now = double(ElapsedTime());
    // The highlight redraws surfaces that are already there at the same depth. The offset pulls
    // the copy slightly towards the viewer so the two don't flicker; it is set back to zero at the
    // end.
    context->SetPolygonOffset(-1.0f, 0.0f);
    gfxSetTransparentDepthMask(1);
    gfxPushState();
    gfxEnableLighting(0);

    if (IsClickable() && m_UserAction.GetAction() == 0)
    {
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, 0.5f);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1, 1, 1, 0.5f);
        gfxSrcBlendFunc(EBlendState(1));
        gfxDstBlendFunc(EBlendState(2));
        gfxMaterial(nullptr);
        // The blend and colour are chosen before the lock, and the unlock follows the drawing. A
        // return between the two would leave the state locked for later drawing.
        gfxLockRenderState(120);
        RenderGroupOrObject(m_pHovered, 0, 1);
        gfxUnlockRenderState();
    }

    if (IsHighlighting())
    {
        // A slow pulse: the sine runs from -1 to 1, so the opacity swings between 0.1 and 0.7,
        // once in about 1885 units of elapsed time.
        const float s = float(std::sin(now / 300.0));
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.8f, 0.8f, 1, s * 0.3f + 0.4f);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.8f, 0.8f, 1, s * 0.3f + 0.4f);
        gfxSrcBlendFunc(EBlendState(1));
        gfxDstBlendFunc(EBlendState(2));
        gfxMaterial(nullptr);
        gfxLockRenderState(120);
        for (ZELDWORD i = 0; i < set->GetNonViewOnlyArraySize(); ++i)
        {
            CTxWorldObject* object = set->GetNonViewOnlyArrayElement(i);
            // The hovered object is left out so that it doesn't get a second layer over its own
            // highlight.
            if (object != nullptr && object != m_pHovered)
                RenderObjectHighlight(object);
        }
        gfxUnlockRenderState();
    }

    // The dominoes' glow marks them all in highlight mode, and otherwise only the domino a click
    // would push now (the hovered one); the others are solid pieces in their own material under
    // the level's light.
    if (IsHighlighting())
        RenderDominoGlow(now, nullptr);
    else if (IsClickable() && m_UserAction.GetAction() == 0 && m_pHovered != nullptr && m_pHovered->IsDomino())
        RenderDominoGlow(now, m_pHovered);

    // Undoes the settings made at the top. A new early return after the push would have to do the
    // same.
    gfxPopState();
    gfxSetTransparentDepthMask(0);
    context->SetPolygonOffset(0.0f, 0.0f);
}

// Draws an enlarged, coloured copy of each domino, or of one alone when "only" is given; null
// means all of them. The caller must have checked that a set is loaded, and supplies the pushed
// state that is popped after the glow.
void CTxgMainPlayScreen::RenderDominoGlow(double now, CTxWorldObject* only)
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    const double t = now / 700.0;
    // The two waves run at slightly different rates, so the colour drifts instead of repeating a
    // short cycle. Red stays within 0 to 1, green within 0 to 0.6 and blue within 0.4 to 1.
    const float m = float(std::sin(1.1 * t));
    const float c = float(std::cos(t));
    gfxEnableLighting(1);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.3f * c + 0.5f + 0.2f * m, 0.3f * c + 0.3f,
                     0.3f * m + 0.7f, 0.7f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.3f * c + 0.5f + 0.2f * m, 0.3f * c + 0.3f,
                     0.3f * m + 0.7f, 0.7f);
    gfxSrcBlendFunc(EBlendState(1));
    gfxDstBlendFunc(EBlendState(2));
    gfxMaterial(nullptr);
    gfxLockRenderState(120);
    // The scale swings between 1.0 and 1.5, so the glow is at its smallest the size of the domino
    // and doesn't shrink inside it.
    const float k = float(0.25 * std::sin(2.0 * t) + 1.25);
    CTxWorldObjectGroup* hand = m_UserAction.IsActive() ? m_UserAction.GetGroup() : nullptr;
    for (ZELDWORD i = 0; i < set->GetNonViewOnlyArraySize(); ++i)
    {
        CTxWorldObject* object = set->GetNonViewOnlyArrayElement(i);
        if (object == nullptr || !object->IsDomino() || (only != nullptr && object != only))
            continue;
        // Dominoes in the player's hand don't glow.
        if (hand != nullptr && object->GetGroup() == hand)
            continue;
        VTriple lo{}, hi{};
        object->GetBounds(lo, hi);
        const VTriple centre{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
        gfxPushMatrix();
        // Scales about the domino's own centre: the last translation applies first and moves the
        // centre to the origin. Scaling alone by 1.2 would also shift a domino at x = 10 to x =
        // 12.
        gfxTranslate(centre.x, centre.y, centre.z);
        gfxScale(k, k, k);
        gfxTranslate(-centre.x, -centre.y, -centre.z);
        object->Render();
        gfxPopMatrix();
    }
    gfxUnlockRenderState();
}

// Draws a highlight over an object in view, or an arrow near the edge of the screen pointing to
// one out of view. It relies on the blend state and render lock set up by RenderHighlights.
void CTxgMainPlayScreen::RenderObjectHighlight(CTxWorldObject* object)
{
    CZelVContext* context = CTxgBase::GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    if (object == nullptr || context == nullptr)
        return;
    VTriple lo{}, hi{};
    if (CTxWorldObjectGroup* group = object->GetGroup())
        group->GetBounds(lo, hi);
    else
        object->GetBounds(lo, hi);
    VTriple a{}, b{};
    context->ProjectToWindow(lo, m_Camera.GetProjectionViewMatrix(), m_Camera.GetModelViewMatrix(), a);
    context->ProjectToWindow(hi, m_Camera.GetProjectionViewMatrix(), m_Camera.GetModelViewMatrix(), b);
    // Which corner lands further left or lower depends on the view, so the two projected corners
    // are sorted before the test.
    const float left = std::fmin(a.x, b.x), right = std::fmax(a.x, b.x);
    const float bottom = std::fmin(a.y, b.y), top = std::fmax(a.y, b.y);
    if (IsRectOnScreen(left, bottom, right, top))
    {
        // Dominoes are skipped because RenderDominoGlow marks them. Trigger boxes are drawn here,
        // unlike in the hover highlight.
        RenderGroupOrObject(object, 1, 0);
        return;
    }
    // Dominoes out of view get no arrow, which would otherwise crowd the edge in a large set.
    if (object->IsDomino())
        return;
    const VTriple mid{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    VTriple p{};
    context->ProjectToWindow(mid, m_Camera.GetProjectionViewMatrix(), m_Camera.GetModelViewMatrix(), p);
    const float w = float(CTxgBase::GetRenderWidth());
    const float h = float(CTxgBase::GetRenderHeight());
    if (w <= 0.0f || h <= 0.0f)
        return;
    float dx = p.x - w * 0.5f;
    float dy = p.y - h * 0.5f;
    const float len = std::sqrt(dx * dx + dy * dy);
    // An object projected exactly onto the centre gives no direction to point in, and the division
    // below would be by zero.
    if (len <= 0.0f)
        return;
    dx /= len;
    dy /= len;
    // The arrow's centre in window pixels, then in viewport coordinates (-1..1, y up).
    const float ax = (w * 0.5f + 0.4f * w * dx) / w * 2.0f - 1.0f;
    // The factor 0.4 of the full size puts the arrow four fifths of the way to the edge: straight
    // up at a height of 600 this is (300 + 240) / 600 * 2 - 1 = 0.8.
    const float ay = (h * 0.5f + 0.4f * h * dy) / h * 2.0f - 1.0f;
    // The same pulse as in RenderHighlights, so arrows and highlighted objects brighten together.
    const float alpha = float(0.3 * std::sin(double(ElapsedTime()) / 300.0) + 0.4);
    const Color4 colour{0.8f, 0.8f, 1.0f, alpha};
    PolyVert v[3] = {};
    // The tip lies 0.04 ahead along the direction and the other two corners 0.04 to either side of
    // the centre, at right angles to it. Pointing right, they are (ax + 0.04, ay), (ax, ay + 0.04)
    // and (ax, ay - 0.04).
    v[0].pos = VTriple{ax + 0.04f * dx, ay + 0.04f * dy, 0.0f};
    v[1].pos = VTriple{ax - 0.04f * dy, ay + 0.04f * dx, 0.0f};
    v[2].pos = VTriple{ax + 0.04f * dy, ay - 0.04f * dx, 0.0f};
    for (PolyVert& vertex : v)
        vertex.color = colour;
    // With both matrices set to identity the vertices are used as viewport coordinates directly.
    // Each push is popped under the matrix mode it was made in, and the modelview mode is left
    // selected for the drawing that follows.
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    gfxPushMatrix();
    gfxLoadIdentity();
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    gfxPushMatrix();
    gfxLoadIdentity();
    gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 3, v);
    gfxPopMatrix();
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    gfxPopMatrix();
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
}

void CTxgMainPlayScreen::RenderDominoIds()
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    if (set == nullptr || CTxgBase::GetVideoEngine() == nullptr || gfxGetContext() == nullptr)
        return;
    gfxEnableLighting(0);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, 1);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1, 1, 1, 1);
    CTxWorldObjectIterator it;
    for (CTxWorldObject* o = set->GetFirstObject(TX_HINT_DOMINO, it); o != nullptr; o = set->GetNextObject(it))
    {
        VTriple lo{}, hi{};
        o->GetBounds(lo, hi);
        // Long enough for any 32-bit number: the longest, -2147483648, takes 11 characters and the
        // terminator.
        char text[16];
        std::snprintf(text, sizeof(text), "%d", int(o->GetID()));
        // The number stands at the middle of the domino's top: halfway in x and z, at the highest
        // y.
        gfxPrint((lo.x + hi.x) * 0.5f, hi.y, (lo.z + hi.z) * 0.5f, text, 0);
    }
}

void CTxgMainPlayScreen::RenderPosition()
{
    // After a miss the stored point is just zeros, so nothing is printed rather than a false
    // position.
    if (!m_bHoverPointValid || CTxgBase::GetVideoEngine() == nullptr || gfxGetContext() == nullptr)
        return;
    char text[256];
    // A very long object name is cut to fit the buffer, and the text stays terminated.
    std::snprintf(text, sizeof(text), "X: %.02f Y: %.02f Z: %.02f - %s", double(m_HoverPoint.x), double(m_HoverPoint.y),
                  double(m_HoverPoint.z), m_pHovered != nullptr ? m_pHovered->GetName() : "(no object)");
    gfxEnableLighting(0);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, 1);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1, 1, 1, 1);
    gfxDepthFunc(EDepthState(3));
    gfxPrint(-1.0f, -1.0f, -1.0f, text, 4);
    gfxFlush("MainPlay");
}
