// Checks of a caller's rules in the physics layer, which links nothing of the engine's (the
// engine's own pair is zelCheck.h): a call the layer refuses inside NewtonUpdate is a broken
// rule, not bad data.
//
// In test and debug builds (ZEL_CHECKS is 1) a broken rule writes "check failed: <message>
// (<file>:<line>)" to standard error and aborts; in release builds NEWTON_CHECK_RET returns its
// failure value (nothing for a function without one), as the layer always has.
#pragma once

#include <cstdio>
#include <cstdlib>

#ifndef ZEL_CHECKS
#define ZEL_CHECKS 0
#endif

namespace newton_check {

[[noreturn]] inline void Failed(const char* message, const char* file, int line)
{
    std::fprintf(stderr, "check failed: %s (%s:%d)\n", message, file, line);
    std::fflush(stderr);
    std::abort();
}
}  // namespace newton_check

#if ZEL_CHECKS
#define NEWTON_CHECK_RET(cond, failure, message)                                                                       \
    do {                                                                                                               \
        if (!(cond)) newton_check::Failed(message, __FILE__, __LINE__);                                                \
    } while (0)
#else
#define NEWTON_CHECK_RET(cond, failure, message)                                                                       \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "Newton: %s\n", message);                                                             \
            return failure;                                                                                            \
        }                                                                                                              \
    } while (0)
#endif
