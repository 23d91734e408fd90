// The sandbox the content tools run Lua 5.1 descriptions in: base, table, string and math only,
// with no files, no loading of code, no clock, no global random generator and no printing, and a
// bounded number of instructions and bytes. Each tool keeps its own limits and may take away more
// of the base library. The string functions that could run long inside one call (find, match,
// gmatch, gsub, rep) are the scripting library's guarded ones, so a runaway description is
// stopped by the same limits. Lua is the build compiled as C++, so a Lua error unwinds as an
// exception.
#pragma once

#include <cstddef>
#include <initializer_list>

#include <lua.hpp>

namespace txlua
{

struct SandboxLimits
{
    long instructions = 0; // a description that runs longer is stopped
    std::size_t bytes = 0; // allocations past this many bytes in all fail
};

// A Lua state whose allocator and instruction count keep to the limits; get() is null when the
// state cannot be made.
class SandboxState
{
public:
    explicit SandboxState(const SandboxLimits& limits);
    ~SandboxState();
    SandboxState(const SandboxState&) = delete;
    SandboxState& operator=(const SandboxState&) = delete;

    lua_State* get() const { return state_; }

    struct Budget
    {
        SandboxLimits limits;
        std::size_t used = 0;
        long instructions = 0;
    };

private:
    Budget budget_;
    lua_State* state_ = nullptr;
};

// Opens base, table, string and math in L and removes what a description must not reach, the
// base library's names in alsoRemoved as well.
void OpenSandbox(lua_State* L, std::initializer_list<const char*> alsoRemoved = {});

// From here on the state L (made by SandboxState) stops with "description ran out of its
// instruction budget" once it has run past its instruction limit.
void CountInstructions(lua_State* L);

} // namespace txlua
