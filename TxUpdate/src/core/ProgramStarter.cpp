/*
 * True means posix_spawn returned zero; the child gets this process's environment.
 */
#include "ProgramStarter.h"

#include <spawn.h>

extern char** environ;

bool SpawnProgramStarter::Start(const std::string& path)
{
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0;
}
