/*
 * Turns window-system events into calls on the process-wide engine and passes console messages to
 * its OnConsoleRecv. Key codes get their Ctrl letter back, and mouse positions get the engine's
 * wrap offsets added, so they run on past the window's edge while the pointer is moved to the
 * opposite side. Left and right held together are reported as the middle button. Button times, the
 * chord flag and the last pointer position carry over from one mouse event to the next.
 */
#include "TxCallbacks.h"

#include <cstdint>
#include <cstring>

#include "CZelStub.h"
#include "TxWindowSystem.h"
#include "zelAudioEngine.h"
#include "zelPhysicsEngine.h"
#include "zelTime.h"
#include "zelVideoEngine.h"

namespace
{
// When each button went down (calendar time), 0 while it is up; indexed by the engine's button.
std::int64_t g_ButtonTime[3] = {0, 0, 0};
// Set while a left-and-right press is reported as the middle button.
int g_bChord = 0;
// The last motion event's position as it arrived, before any wrapping or offset.
int g_nLastMotionX = 0;
int g_nLastMotionY = 0;

// Ctrl+A arrives as 1: with Ctrl held the key is moved back to its letter.
constexpr int kCtrlKeyOffset = 96;
// freeglut's GLUT_ACTIVE_CTRL.
constexpr int kCtrlBit = 2;

constexpr const char kSwapCommand[] = "finishvideorender";
constexpr const char kNotesCommand[] = "updatevrtinternaltext";

// On false the button stays unset, so the caller has to test the result before using it.
bool MapButton(int glutButton, EZelMouseButton& button)
{
    switch (glutButton)
    {
    case kTxGlutLeftButton: button = ZEL_MOUSE_LEFT; return true;
    case kTxGlutRightButton: button = ZEL_MOUSE_RIGHT; return true;
    case kTxGlutMiddleButton: button = ZEL_MOUSE_MIDDLE; return true;
    default: return false;
    }
}

unsigned char TranslateKey(unsigned char key, int modifiers)
{
    // Ctrl+C arrives as 3 and becomes 99, 'c'. The modulo keeps the sum within a byte: 200 gives
    // 296, then 40.
    if (modifiers & kCtrlBit)
        return static_cast<unsigned char>((key + kCtrlKeyOffset) % 256);
    return key;
}

// Moves a position at the window's edge to the opposite edge and shifts the wrap offsets by what
// it skipped; only the first rule that holds applies. True when the pointer has to move.
bool WrapPosition(CZelStub& engine, int& x, int& y)
{
    ITxWindowSystem& window = engine.GetWindowSystem();
    const int w = window.GetWindowWidth();
    const int h = window.GetWindowHeight();
    // With w = 800, x = 799 becomes 2 and the offset grows by 799, so the reported position goes
    // from 799 to 801 and not back to 2. The landing places 2 and w - 2 lie just inside the edge
    // tests, so in a window of ordinary size the moved pointer does not wrap straight back.
    if (x <= 1)
    {
        x = w - 2;
        engine.SetWrapMouseXFactor(engine.GetWrapMouseXFactor() - (w - 1));
    }
    else if (x >= w - 1)
    {
        x = 2;
        engine.SetWrapMouseXFactor(engine.GetWrapMouseXFactor() + (w - 1));
    }
    else if (y <= 1)
    {
        y = h - 2;
        engine.SetWrapMouseYFactor(engine.GetWrapMouseYFactor() - (h - 1));
    }
    else if (y >= h - 1)
    {
        y = 2;
        engine.SetWrapMouseYFactor(engine.GetWrapMouseYFactor() + (h - 1));
    }
    else
    {
        return false;
    }
    return true;
}

int PassOn(CZelEngine* source, CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
           EZelConMsgPriority priority, void* userData)
{
    if (g_pTxEngine == nullptr)
        return 0;
    return g_pTxEngine->OnConsoleRecv(source, console, data, format, type, priority, userData);
}
} // namespace

void TxResetInputState()
{
    g_ButtonTime[0] = g_ButtonTime[1] = g_ButtonTime[2] = 0;
    g_bChord = 0;
    g_nLastMotionX = 0;
    g_nLastMotionY = 0;
}

void OnGlutDisplay()
{
    if (g_pTxEngine != nullptr)
        g_pTxEngine->RenderFrame();
}

void OnGlutIdle()
{
    if (g_pTxEngine != nullptr)
        g_pTxEngine->OnIdle();
}

void OnGlutReshape(int width, int height)
{
    if (g_pTxEngine != nullptr)
        g_pTxEngine->OnSize(width, height);
}

void OnGlutKeyboard(unsigned char key, int /*x*/, int /*y*/)
{
    if (g_pTxEngine == nullptr)
        return;
    // The window system stores the modifiers just before it calls here, so they belong to this key
    // event.
    const int modifiers = g_pTxEngine->GetWindowSystem().GetModifiers();
    g_pTxEngine->OnCharDown(TranslateKey(key, modifiers), g_pTxEngine->GetActiveKeyboardModifiers());
}

void OnGlutKeyboardUp(unsigned char key, int /*x*/, int /*y*/)
{
    if (g_pTxEngine == nullptr)
        return;
    const int modifiers = g_pTxEngine->GetWindowSystem().GetModifiers();
    g_pTxEngine->OnCharUp(TranslateKey(key, modifiers), static_cast<EZelKeyboardState>(modifiers & kTxModifierMask));
}

void OnGlutSpecial(int key, int /*x*/, int /*y*/)
{
    if (g_pTxEngine != nullptr)
        g_pTxEngine->OnSpecialKeyDown(key);
}

void OnGlutSpecialUp(int key, int /*x*/, int /*y*/)
{
    if (g_pTxEngine != nullptr)
        g_pTxEngine->OnSpecialKeyUp(key);
}

void OnGlutMouse(int glutButton, int state, int x, int y)
{
    EZelMouseButton button;
    if (g_pTxEngine == nullptr || !MapButton(glutButton, button))
        return;
    CZelStub& engine = *g_pTxEngine;
    // Clicks get the same offsets as moves, so both use one coordinate system after a wrap.
    const int px = x + engine.GetWrapMouseXFactor();
    const int py = y + engine.GetWrapMouseYFactor();
    std::int64_t& left = g_ButtonTime[ZEL_MOUSE_LEFT];
    std::int64_t& right = g_ButtonTime[ZEL_MOUSE_RIGHT];
    std::int64_t& middle = g_ButtonTime[ZEL_MOUSE_MIDDLE];
    // Stored before the chord tests, which have to see this event's state: above 0 means down.
    g_ButtonTime[button] = state == kTxGlutDown ? zelGetCurrentTime() : 0;

    if (g_bChord)
    {
        // The chord ends only when both buttons are up; middle goes back to 0 because a new chord
        // can start only from there.
        if (state == kTxGlutUp && left == 0 && right == 0)
        {
            middle = 0;
            engine.OnMouseBtnUp(ZEL_MOUSE_MIDDLE, px, py);
            g_bChord = 0;
            return;
        }
    }
    else if (left > 0 && right > 0 && middle == 0)
    {
        // The button pressed first was already reported down, so it is released before the middle
        // goes down. Left then right gives left down, left up, middle down; the press of right
        // itself is not reported.
        engine.OnMouseBtnUp(button == ZEL_MOUSE_LEFT ? ZEL_MOUSE_RIGHT : ZEL_MOUSE_LEFT, px, py);
        middle = zelGetCurrentTime();
        engine.OnMouseBtnDown(ZEL_MOUSE_MIDDLE, px, py);
        g_bChord = 1;
        return;
    }
    if (state == kTxGlutDown)
        engine.OnMouseBtnDown(button, px, py);
    else
        engine.OnMouseBtnUp(button, px, py);
}

void OnGlutMotion(int x, int y)
{
    if (g_pTxEngine == nullptr)
        return;
    if (x == g_nLastMotionX && y == g_nLastMotionY)
        return;
    // Saved before WrapPosition changes x and y, so a motion event at the place the pointer was
    // moved to is not dropped as a repeat.
    g_nLastMotionX = x;
    g_nLastMotionY = y;
    CZelStub& engine = *g_pTxEngine;
    if (engine.GetWrapMouseCursor() && WrapPosition(engine, x, y))
        engine.GetWindowSystem().WarpPointer(x, y);
    engine.OnMouseMove(x + engine.GetWrapMouseXFactor(), y + engine.GetWrapMouseYFactor());
}

void OnGlutMouseWheel(int /*wheel*/, int direction, int x, int y)
{
    if (g_pTxEngine != nullptr)
        g_pTxEngine->OnMouseWheel(direction, x + g_pTxEngine->GetWrapMouseXFactor(),
                                  y + g_pTxEngine->GetWrapMouseYFactor());
}

int OnMainConsoleRecv(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                      EZelConMsgPriority priority, void* userData)
{
    CZelStub* engine = g_pTxEngine;
    if (engine == nullptr)
        return 0;
    if (type == ZEL_MSG_COMMAND && format == ZEL_MSGFMT_TEXT && data != nullptr)
    {
        const CZelString text(static_cast<const zelwchar*>(data));
        const char* command = text.GetString();
        // sizeof counts the closing zero, so this is 21; the text after it is the notes, empty
        // when the command stands alone.
        const size_t prefix = sizeof(kNotesCommand) - 1;
        if (text.CompareNoCase(CZelString(kSwapCommand)) == 0)
            engine->GetWindowSystem().SwapBuffers();
        else if (std::strlen(command) >= prefix && std::strncmp(command, kNotesCommand, prefix) == 0)
            engine->SetCrashReportNotes(command + prefix);
    }
    // The source here is the engine itself; the other three consoles name one of its drivers.
    return PassOn(engine, console, data, format, type, priority, userData);
}

int OnVideoConsoleRecv(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                       EZelConMsgPriority priority, void* userData)
{
    // Arguments are evaluated before PassOn makes its own null test, so the engine is tested here
    // before GetVideoEngine is called on it.
    return PassOn(g_pTxEngine != nullptr ? g_pTxEngine->GetVideoEngine() : nullptr, console, data, format, type,
                  priority, userData);
}

int OnAudioConsoleRecv(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                       EZelConMsgPriority priority, void* userData)
{
    return PassOn(g_pTxEngine != nullptr ? g_pTxEngine->GetAudioEngine() : nullptr, console, data, format, type,
                  priority, userData);
}

int OnPhysicsConsoleRecv(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                         EZelConMsgPriority priority, void* userData)
{
    // With no engine the source is null, and PassOn returns 0 without using it.
    return PassOn(g_pTxEngine != nullptr ? g_pTxEngine->GetPhysicsEngine() : nullptr, console, data, format, type,
                  priority, userData);
}
