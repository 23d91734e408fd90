// The game program's window system: freeglut 3.4 on the X server.
//
// - The "fsaa%dx" option of a game-mode string becomes freeglut's multisample count; the rest of
//   the string is handed to freeglut as it is.
// - A mode is possible when freeglut says so; the X screen's current size and depth count as
//   possible too (any refresh rate), so the game starts on servers that offer no mode switching,
//   such as Xvfb. Full screen in such a mode is a window covering the screen, not a game mode.
// - Modifier keys are read from freeglut inside the keyboard, special-key and mouse callbacks and
//   remembered for questions asked elsewhere.
// - Alt+Tab needs nothing here: the X window manager switches away from a full-screen window.
#pragma once

#include "TxWindowSystem.h"

class CTxGlutWindowSystem : public ITxWindowSystem
{
public:
    void Init(int* argc, char** argv) override;
    bool IsModePossible(const char* mode, bool fullScreen) override;
    bool EnterGameMode(const char* mode, const char* title) override;
    void CreateGameWindow(int width, int height, const char* title, const char* mode) override;
    bool GetWindowRoom(int& width, int& height) override;
    void RegisterCallbacks() override;
    void HideCursor() override;
    void ContinueOnWindowClose() override;
    void RunMainLoop() override;
    void LeaveMainLoop() override;
    void PostRedisplay() override;
    void SwapBuffers() override;
    int GetModifiers() override;
    int GetWindowWidth() override;
    int GetWindowHeight() override;
    void WarpPointer(int x, int y) override;
    bool ConfineCursorToScreen() override;
    void ReleaseCursor() override;
    void HandleAltTab() override {}

private:
    void ReadScreen();
    bool IsScreenMode(const char* mode);

    bool m_bScreenRead = false;
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    int m_nScreenDepth = 0;
};
