// The game-services server as a program: brings the library up, runs the configuration file
// named on the command line on the server console, serves until SIGINT or SIGTERM, then
// tears the library down.
//
//   vrtHost <configuration file>
//   vrtHost --hash-password        (reads one password line, prints its stored form)
//
// The stored form stands in a "user" line in place of the clear password, so the
// configuration need not hold the text and the server does not hash it at start.
//
// Exit status: 0 after a signal, 1 when the configuration file cannot be opened (the library
// then says the server is idle), 2 for a wrong command line or a library that cannot start.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "CVRTConsole.h"
#include "CVRTString.h"
#include "CVRTUser.h"
#include "vrtRuntime.h"
#include "vrtServer.h"

namespace
{

// Every connection and every open database takes descriptors: the server asks for all the
// system lets it have, and says how many that is.
void RaiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    if (limit.rlim_cur < limit.rlim_max)
    {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    printf("(II) open files: up to %llu\n", static_cast<unsigned long long>(limit.rlim_cur));
    fflush(stdout);
}

int HashPassword()
{
    char line[256];
    if (!fgets(line, sizeof(line), stdin))
        return 2;
    line[strcspn(line, "\r\n")] = '\0';
    VRTSERVERSETTINGS settings;
    vrtServerGetSettings(&settings);
    CVRTString text(line);
    explicit_bzero(line, sizeof(line));
    std::string stored;
    if (!CVRTUser::MakeStoredForm(text.GetString(), settings.passwordIterations, stored))
        return 2;
    printf("%s\n", stored.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <configuration file> | --hash-password\n", argc > 0 ? argv[0] : "vrtHost");
        return 2;
    }
    if (strcmp(argv[1], "--hash-password") == 0)
        return HashPassword();
    // Blocked before any thread starts, so every thread the library makes inherits the mask
    // and the signals wait for sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A peer that goes away mid-write must not end the server, nor a write past a file
    // size limit (the store then answers that it failed).
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    RaiseOpenFileLimit();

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
