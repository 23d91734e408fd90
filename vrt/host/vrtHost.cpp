// The game-services server as a program: brings the library up, runs the configuration file
// named on the command line on the server console, serves until SIGINT or SIGTERM, then
// tears the library down.
//
//   vrtHost <configuration file>
//
// Exit status: 0 after a signal, 1 when the configuration file cannot be opened (the library
// then says the server is idle), 2 for a wrong command line or a library that cannot start.
#include <pthread.h>
#include <signal.h>

#include <cstdio>

#include "CVRTConsole.h"
#include "CVRTString.h"
#include "vrtRuntime.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <configuration file>\n", argc > 0 ? argv[0] : "vrtHost");
        return 2;
    }
    // Blocked before any thread starts, so every thread the library makes inherits the mask
    // and the signals wait for sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A peer that goes away mid-write must not end the server.
    signal(SIGPIPE, SIG_IGN);

    if (!vrtInit())
    {
        fprintf(stderr, "%s: the network services library could not start\n", argv[0]);
        return 2;
    }
    // The path's bytes map one to one onto UTF-16 units and back on the way to the C library.
    CVRTString path(argv[1]);
    FILE* probe = fopen(argv[1], "r");
    bool readable = probe != nullptr;
    if (probe)
        fclose(probe);
    vrtLoadConf(path.GetString());
    if (!readable)
    {
        vrtDestroy();
        return 1;
    }

    int received = 0;
    while (sigwait(&stopSignals, &received) != 0)
    {
    }
    vrtDestroy();
    return 0;
}
