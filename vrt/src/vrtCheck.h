// Internal: checks of a caller's rules inside the network services library, which links nothing
// of the engine's (the engine's own pair is zelCheck.h). A caller on the wrong thread, a forbidden
// null or a double add is a check; bytes from a socket or a file never are.
//
// In test and debug builds (ZEL_CHECKS is 1) a broken rule writes "check failed: <message>
// (<file>:<line>)" to standard error and aborts. In release builds VRT_CHECK does nothing and
// VRT_CHECK_RET returns its failure value (nothing for a function without one).
#pragma once

#include <cstdio>
#include <cstdlib>

#ifndef ZEL_CHECKS
#define ZEL_CHECKS 0
#endif

[[noreturn]] inline void vrtCheckFailed(const char* message, const char* file, int line)
{
    std::fprintf(stderr, "check failed: %s (%s:%d)\n", message, file, line);
    std::fflush(stderr);
    std::abort();
}

#if ZEL_CHECKS
#define VRT_CHECK(cond, message)                                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
            vrtCheckFailed(message, __FILE__, __LINE__);                                                               \
    } while (0)
#define VRT_CHECK_RET(cond, failure, message) VRT_CHECK(cond, message)
#else
#define VRT_CHECK(cond, message)                                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        (void)sizeof(!(cond));                                                                                         \
    } while (0)
#define VRT_CHECK_RET(cond, failure, message)                                                                          \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
            return failure;                                                                                            \
    } while (0)
#endif
