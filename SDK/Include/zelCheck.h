// Checks of an interface's rules: a caller on the wrong thread, a call during a step or a frame,
// a forbidden null, a double add. Data from files, sockets and scripts is never checked this way:
// it keeps returning the failures the interface defines.
//
// In test and debug builds (ZEL_CHECKS is 1) a broken rule writes "check failed: <message>
// (<file>:<line>)" to standard error and to every live console, then aborts, so the run stops
// where the rule was broken. In release builds ZEL_CHECK does nothing and ZEL_CHECK_RET returns
// its failure value (nothing for a function without one). Say the fix in the message:
//
//     ZEL_CHECK_RET(AssertInValidThread(), , "draw only on the thread that created the context");
#pragma once

#include "zelTypes.h"

#ifndef ZEL_CHECKS
#define ZEL_CHECKS 0
#endif

// Reports a broken rule and aborts; for the macros below.
[[noreturn]] ZEL_API void zelCheckFailed(const char* message, const char* file, int line);

#if ZEL_CHECKS
#define ZEL_CHECK(cond, message)                                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
            zelCheckFailed(message, __FILE__, __LINE__);                                                               \
    } while (0)
#define ZEL_CHECK_RET(cond, failure, message) ZEL_CHECK(cond, message)
#else
#define ZEL_CHECK(cond, message)                                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        (void)sizeof(!(cond));                                                                                         \
    } while (0)
#define ZEL_CHECK_RET(cond, failure, message)                                                                          \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
            return failure;                                                                                            \
    } while (0)
#endif
