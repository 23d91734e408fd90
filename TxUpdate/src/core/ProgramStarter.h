// Starts a program without waiting for it: the self-update starts the new updater this way.
#pragma once

#include <string>

class IProgramStarter
{
public:
    virtual ~IProgramStarter() = default;
    virtual bool Start(const std::string& path) = 0;
};

// posix_spawn with no arguments besides the program's own name and no shell.
class SpawnProgramStarter : public IProgramStarter
{
public:
    bool Start(const std::string& path) override;
};
