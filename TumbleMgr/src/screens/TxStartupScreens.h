// The screens start-up registers and the record it hands to the loader in test mode.
#pragma once

#include "zelString.h"
#include "zelVariant.h"

class CZelGameModule;

// A new screen of the registered name (one reference, the caller's): the screen's own class where
// the core has one, otherwise a plain screen base of that name.
CZelGameModule* TxCreateStartupScreen(const char* name);
// The screen hand-over record for the loader: no domino set, no menu-room set, the level path as
// the 8-bit text variant; copied whole into a raw-data variant.
CZelVariant TxMakeHandOverVariant(const CZelString& levelPath);
