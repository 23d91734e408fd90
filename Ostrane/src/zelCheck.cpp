/*
 * Reports a failed check on stderr and the consoles, then aborts, so it never returns to its
 * caller.
 */
#include "zelCheck.h"

#include <cstdio>
#include <cstdlib>

#include "zelConsoleAll.h"

void zelCheckFailed(const char* message, const char* file, int line)
{
    char text[1024];
    std::snprintf(text, sizeof(text), "check failed: %s (%s:%d)", message ? message : "", file ? file : "?", line);
    std::fprintf(stderr, "%s\n", text);
    // Flushed before the consoles are called, so the message is out even if logging fails.
    std::fflush(stderr);
    zelLogToEveryConsole(text);
    std::abort();
}
