// Input codes shared by the game engine, its modules and their windows.
//
// Hosts translate their window library's events into these values before they reach
// CZelGameEngine; game modules map them to game commands.
#pragma once

#include "zelTypes.h"

// Mouse buttons as the engine numbers them. A host maps its own button numbering onto these.
enum EZelMouseButton : int
{
    ZEL_MOUSE_LEFT = 0,
    ZEL_MOUSE_RIGHT = 1,
    ZEL_MOUSE_MIDDLE = 2,
};

// Modifier keys held while a key or button event happened; bits may be combined.
enum EZelKeyboardState : int
{
    ZEL_KEYSTATE_NONE = 0,
    ZEL_KEYSTATE_SHIFT = 1,
    ZEL_KEYSTATE_CTRL = 2,
    ZEL_KEYSTATE_ALT = 4,
};

// Special-key codes as the host's window library numbers them; the game framework itself only
// acts on these three.
constexpr int ZEL_SPECIALKEY_F11 = 11;
constexpr int ZEL_SPECIALKEY_UP = 101;
constexpr int ZEL_SPECIALKEY_DOWN = 103;

// Characters the framework acts on.
constexpr unsigned char ZEL_CHAR_BACKSPACE = 8;
constexpr unsigned char ZEL_CHAR_TAB = 9;
constexpr unsigned char ZEL_CHAR_ENTER = 13;
constexpr unsigned char ZEL_CHAR_ESCAPE = 27;
constexpr unsigned char ZEL_CHAR_CONSOLE = 0x60; // the backquote toggles the in-game console
