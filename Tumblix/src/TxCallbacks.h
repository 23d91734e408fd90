// The game program's window-system and console callbacks. Each works on the process-wide engine
// (g_pTxEngine) and does nothing while there is none. Mouse buttons, button states and key codes
// are freeglut's.
//
// Threads: the window-system callbacks run on the main thread; the console callbacks on whichever
// thread logs to the console and keep no state of their own.
#pragma once

#include "zelConsole.h"

// freeglut's mouse buttons and button states.
constexpr int kTxGlutLeftButton = 0;
constexpr int kTxGlutMiddleButton = 1;
constexpr int kTxGlutRightButton = 2;
constexpr int kTxGlutDown = 0;
constexpr int kTxGlutUp = 1;

void OnGlutDisplay();
void OnGlutIdle();
void OnGlutReshape(int width, int height);
void OnGlutKeyboard(unsigned char key, int x, int y);
void OnGlutKeyboardUp(unsigned char key, int x, int y);
void OnGlutSpecial(int key, int x, int y);
void OnGlutSpecialUp(int key, int x, int y);
void OnGlutMouse(int button, int state, int x, int y);
// Also the passive-motion callback.
void OnGlutMotion(int x, int y);
void OnGlutMouseWheel(int wheel, int direction, int x, int y);

// Console "Tumblix": answers "finishvideorender" (any case: presents the frame) and
// "updatevrtinternaltext<notes>" (as written: the crash notes), then hands every message on.
int OnMainConsoleRecv(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                      EZelConMsgPriority priority, void* userData);
int OnVideoConsoleRecv(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                       EZelConMsgPriority priority, void* userData);
int OnAudioConsoleRecv(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                       EZelConMsgPriority priority, void* userData);
int OnPhysicsConsoleRecv(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                         EZelConMsgPriority priority, void* userData);

// The mouse state lives for the whole process; tests start from a clean one.
void TxResetInputState();
