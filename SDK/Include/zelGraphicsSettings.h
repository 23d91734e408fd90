// The user settings of section "Graphics" that both the host and the game's options page read,
// with the value each takes while the settings file holds none.
#pragma once

#include "zelTypes.h"

// "FullScreen" while none is stored: a first start opens a window, so a newcomer keeps the
// desktop; the options page or the settings file turns full screen on.
constexpr ZELDWORD ZEL_DEFAULT_FULL_SCREEN = 0;
