// What the tests see of the parrot slots: how many loads each has started.
#pragma once

#include "TxVideoModule.h"

// The workers the named parrot's slot has started since the process began (0 for another name).
TX_API int TxParrotLoadsStarted(const char* name);
