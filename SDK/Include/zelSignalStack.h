// An alternate signal stack for the calling thread. A crash handler installed with SA_ONSTACK
// runs on it, so a thread whose stack overflowed still leaves its report. Every thread the base
// library starts gets one before its procedure runs; other code that starts threads calls
// zelEnsureThreadSignalStack first thing on the new thread.
#pragma once

#include <cstddef>

#include "zelTypes.h"

// Room for the crash handler's report writing, with margin.
constexpr std::size_t ZEL_SIGNAL_STACK_BYTES = 256 * 1024;

// Gives the calling thread an alternate signal stack unless it has one already (its own or, under
// a sanitizer, the sanitizer's); the stack is switched off and freed when the thread ends. 1 when
// the thread has one afterwards, 0 when none could be made.
ZEL_API int zelEnsureThreadSignalStack();
