// What the game program asks of its window system, behind one interface so that the tests drive
// the program's logic without a display. The program's own layer (TxGlutWindowSystem.h) answers
// through freeglut and the X server; tests give a scripted stand-in.
#pragma once

// Keyboard modifier bits as the window system reports them: the engine's own bits.
constexpr int kTxModifierMask = 1 | 2 | 4; // Shift, Ctrl, Alt

class ITxWindowSystem
{
public:
    virtual ~ITxWindowSystem() = default;

    // Starts the window system for a new cycle (glutInit) and asks for RGBA, double buffering,
    // depth, stencil and multisampling.
    virtual void Init(int* argc, char** argv) = 0;
    // Whether the display can give the game-mode string (format "%dx%d:%d@%d", optionally followed
    // by an "fsaa%dx" option). The X screen's current mode also counts as possible.
    virtual bool IsModePossible(const char* mode, bool fullScreen) = 0;
    // Enters the full-screen game mode (for the screen's current mode, a window covering the
    // screen); false when the mode could not be entered.
    virtual bool EnterGameMode(const char* mode, const char* title) = 0;
    // Opens the game window of that size; the mode's "fsaa" option chooses the sample count.
    virtual void CreateGameWindow(int width, int height, const char* title, const char* mode) = 0;
    // The largest client area a window can have on the screen: the work area the window manager
    // names (the screen less its panels) less room for the window's title bar and frame, or the
    // whole screen when no window manager names one (then no frame is drawn). False when unknown.
    virtual bool GetWindowRoom(int& width, int& height) = 0;
    // Registers the program's display, idle and input callbacks, in the order the program needs.
    virtual void RegisterCallbacks() = 0;
    virtual void HideCursor() = 0;
    // Closing the window ends the main loop instead of the process.
    virtual void ContinueOnWindowClose() = 0;
    // Runs the main loop until it is left or the window is closed; afterwards the window system
    // is shut down and Init may start it again.
    virtual void RunMainLoop() = 0;
    virtual void LeaveMainLoop() = 0;
    virtual void PostRedisplay() = 0;
    virtual void SwapBuffers() = 0;
    // The modifier bits held (kTxModifierMask), as the last input event reported them.
    virtual int GetModifiers() = 0;
    virtual int GetWindowWidth() = 0;
    virtual int GetWindowHeight() = 0;
    virtual void WarpPointer(int x, int y) = 0;
    // Confines the pointer to the screen; false when that is not possible.
    virtual bool ConfineCursorToScreen() = 0;
    virtual void ReleaseCursor() = 0;
    // Lets the user switch away from (and back to) a full-screen game; Alt+Tab calls it.
    virtual void HandleAltTab() = 0;
};
