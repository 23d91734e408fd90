// The level description sandbox. Lua is the build compiled as C++, so a Lua error unwinds these
// frames as an exception and no destructor is skipped.
#include "TxLevelLua.h"

#include "TxLuaSandbox.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <lua.hpp>

namespace
{

// A description that runs longer than this many instructions, or holds more than this many
// bytes, is stopped: a level of a few thousand dominoes takes well under a hundredth of either.
constexpr txlua::SandboxLimits kLimits{200000000, std::size_t(64) << 20};
// Tables nest this deep at most in a builder's argument (a matrix in an action in a list is 3).
constexpr int kMaxTableDepth = 16;

struct Job
{
    const std::string* source;
    const std::string* file;
    const std::vector<std::string>* builders;
    std::vector<TxBuilderCall>* calls;
};

// The value at index (absolute) as plain data; tables by their list part and named fields.
TxLuaValue ReadValue(lua_State* L, int index, int depth)
{
    TxLuaValue value;
    switch (lua_type(L, index))
    {
    case LUA_TNIL: break;
    case LUA_TBOOLEAN:
        value.kind = TxLuaValue::Kind::Boolean;
        value.boolean = lua_toboolean(L, index) != 0;
        break;
    case LUA_TNUMBER:
        value.kind = TxLuaValue::Kind::Number;
        value.number = lua_tonumber(L, index);
        if (!std::isfinite(value.number))
            luaL_error(L, "numbers must be finite");
        break;
    case LUA_TSTRING:
    {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        value.kind = TxLuaValue::Kind::String;
        value.text.assign(text, length);
        break;
    }
    case LUA_TTABLE:
    {
        if (depth >= kMaxTableDepth)
            luaL_error(L, "tables nest deeper than %d", kMaxTableDepth);
        value.kind = TxLuaValue::Kind::Table;
        const std::size_t count = lua_objlen(L, index);
        std::size_t seen = 0;
        lua_pushnil(L);
        while (lua_next(L, index) != 0)
        {
            const int top = lua_gettop(L);
            if (lua_type(L, top - 1) == LUA_TSTRING)
            {
                std::size_t length = 0;
                const char* key = lua_tolstring(L, top - 1, &length);
                value.fields[std::string(key, length)] = ReadValue(L, top, depth + 1);
            }
            else if (lua_type(L, top - 1) == LUA_TNUMBER)
            {
                const double key = lua_tonumber(L, top - 1);
                if (key < 1 || key > double(count) || key != std::floor(key))
                    luaL_error(L, "a table's keys must be names or the positions 1..n");
                ++seen;
            }
            else
                luaL_error(L, "a table's keys must be names or the positions 1..n");
            lua_pop(L, 1);
        }
        if (seen != count)
            luaL_error(L, "a table's list must have no holes");
        value.items.reserve(count);
        for (std::size_t i = 1; i <= count; ++i)
        {
            lua_rawgeti(L, index, int(i));
            value.items.push_back(ReadValue(L, lua_gettop(L), depth + 1));
            lua_pop(L, 1);
        }
        break;
    }
    default: luaL_error(L, "only nil, booleans, numbers, strings and tables can be given to a builder");
    }
    return value;
}

// One builder: records its table with the caller's line and gives back the table's name field.
int CallBuilder(lua_State* L)
{
    auto* job = static_cast<Job*>(lua_touserdata(L, lua_upvalueindex(1)));
    const char* builder = lua_tostring(L, lua_upvalueindex(2));
    if (lua_gettop(L) != 1 || lua_type(L, 1) != LUA_TTABLE)
        luaL_error(L, "%s takes one table", builder);
    lua_Debug where;
    int line = 0;
    if (lua_getstack(L, 1, &where) != 0 && lua_getinfo(L, "l", &where) != 0)
        line = where.currentline;
    TxBuilderCall call;
    call.builder = builder;
    call.args = ReadValue(L, 1, 0);
    call.line = line;
    job->calls->push_back(std::move(call));
    lua_getfield(L, 1, "name");
    return 1;
}

// Reading a global that is not there names it as an unknown builder.
int UnknownGlobal(lua_State* L)
{
    const char* name = lua_tostring(L, 2);
    return luaL_error(L, "unknown builder '%s'", name != nullptr ? name : "?");
}

void InstallBuilders(lua_State* L, Job* job)
{
    for (const std::string& name : *job->builders)
    {
        lua_pushlightuserdata(L, job);
        lua_pushstring(L, name.c_str());
        lua_pushcclosure(L, CallBuilder, 2);
        lua_setglobal(L, name.c_str());
    }
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_newtable(L);
    lua_pushcfunction(L, UnknownGlobal);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

// The description's chunk name. Lua shortens a file name longer than its place names allow
// (".../bad.lua:1:"), so the description runs under this short one, which each message's place
// then gives back as the file name.
constexpr const char kChunkName[] = "=description";
constexpr const char kChunkPlace[] = "description:";

// "file:line: reason" for a Lua message; a message from outside the description's own lines
// (memory) carries no line: "file:0: reason".
std::string PlaceMessage(const std::string& message, const std::string& file)
{
    const std::size_t placeLength = sizeof(kChunkPlace) - 1;
    if (message.compare(0, placeLength, kChunkPlace) == 0)
        return file + ":" + message.substr(placeLength);
    if (message.compare(0, file.size(), file) == 0)
        return message;
    return file + ":0: " + message;
}

// Runs inside lua_cpcall, so every Lua error comes back as a status.
int RunJob(lua_State* L)
{
    Job* job = static_cast<Job*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    txlua::OpenSandbox(L, {"rawset", "setmetatable", "getmetatable"});
    InstallBuilders(L, job);
    txlua::CountInstructions(L);
    const std::string& source = *job->source;
    // Text only: a precompiled chunk could break the interpreter.
    if (!source.empty() && source[0] == LUA_SIGNATURE[0])
        return luaL_error(L, "%s:1: precompiled descriptions are refused", job->file->c_str());
    if (luaL_loadbuffer(L, source.data(), source.size(), kChunkName) != 0)
        return lua_error(L);
    lua_call(L, 0, 0);
    return 0;
}

} // namespace

const TxLuaValue& TxLuaValue::Field(const std::string& name) const
{
    static const TxLuaValue nil;
    const auto found = fields.find(name);
    return found != fields.end() ? found->second : nil;
}

bool TxRunLevelDescription(const std::string& source, const std::string& file, const std::vector<std::string>& builders,
                           std::vector<TxBuilderCall>& calls, std::string& error)
{
    txlua::SandboxState state(kLimits);
    if (state.get() == nullptr)
    {
        error = file + ":0: cannot create a Lua state";
        return false;
    }
    Job job{&source, &file, &builders, &calls};
    if (lua_cpcall(state.get(), RunJob, &job) != 0)
    {
        const char* message = lua_tostring(state.get(), -1);
        error = PlaceMessage(message != nullptr ? message : "error in the description", file);
        return false;
    }
    return true;
}
