#include <cstdint>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "zelLuaBinder.h"

namespace
{

const char kUserdataTable[] = "userdata";
const char kDoNotTrashTable[] = "do not trash";

// The fields a class's tables get: "new" in the method table; "__metatable", "__index",
// "__tostring", "__gc" and the "userdata" and "do not trash" tables in the metatable; "__call"
// in the method table's own metatable.
constexpr int kConstructorFields = 1;
constexpr int kMetatableFields = 6;
constexpr int kCallFields = 1;

// Every live userdata block of a bound object, by object: what ZelLuaDetachObject clears. States
// of different threads bind objects at the same time, so the map has a lock of its own.
class DetachRegistry
{
public:
    // Never destroyed: bound objects with static lifetime detach themselves during exit.
    static DetachRegistry& Get()
    {
        static DetachRegistry* registry = new DetachRegistry();
        return *registry;
    }

    void Add(const void* object, void** block)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Blocks.emplace(object, block);
    }

    void Remove(const void* object, void** block)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto range = m_Blocks.equal_range(object);
        for (auto it = range.first; it != range.second; ++it)
        {
            if (it->second == block)
            {
                m_Blocks.erase(it);
                return;
            }
        }
    }

    void Detach(const void* object)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto range = m_Blocks.equal_range(object);
        for (auto it = range.first; it != range.second; ++it)
            *it->second = nullptr;
        m_Blocks.erase(range.first, range.second);
    }

private:
    std::mutex m_Lock;
    std::unordered_multimap<const void*, void**> m_Blocks;
};

int AbsoluteIndex(lua_State* L, int index)
{
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + 1 + index;
}

} // namespace

void ZelLuaDetachObject(const void* object)
{
    if (object != nullptr)
        DetachRegistry::Get().Detach(object);
}

void CZelLuaBinderBase::NewWeakTable(lua_State* L, const char* mode)
{
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -2);
    lua_pushstring(L, mode);
    lua_setfield(L, -2, "__mode");
}

void CZelLuaBinderBase::EnsureSubtable(lua_State* L, int tableIndex, const char* name, const char* mode)
{
    tableIndex = AbsoluteIndex(L, tableIndex);
    lua_getfield(L, tableIndex, name);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    NewWeakTable(L, mode);
    lua_pushvalue(L, -1);
    lua_setfield(L, tableIndex, name);
}

void* CZelLuaBinderBase::PushUserdata(lua_State* L, const void* object, int tableIndex)
{
    tableIndex = AbsoluteIndex(L, tableIndex);
    void** block = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
    *block = const_cast<void*>(object);
    lua_pushlightuserdata(L, const_cast<void*>(object));
    lua_pushvalue(L, -2);
    lua_rawset(L, tableIndex);
    return block;
}

void CZelLuaBinderBase::SetField(lua_State* L, int tableIndex, const char* name)
{
    lua_setfield(L, AbsoluteIndex(L, tableIndex), name);
}

int CZelLuaBinderBase::BeginRegister(lua_State* L, const char* className, lua_CFunction construct,
                                     lua_CFunction collect, lua_CFunction toString, int methodCount)
{
    lua_createtable(L, 0, methodCount + kConstructorFields);
    const int methods = lua_gettop(L);
    // luaL_newmetatable's steps, with the table made at its final size: an existing metatable
    // of the name is kept and used.
    luaL_getmetatable(L, className);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_createtable(L, 0, kMetatableFields);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, className);
    }
    const int metatable = methods + 1;

    lua_pushvalue(L, methods);
    lua_setfield(L, LUA_GLOBALSINDEX, className);

    lua_pushvalue(L, methods);
    SetField(L, metatable, "__metatable");
    lua_pushvalue(L, methods);
    SetField(L, metatable, "__index");
    lua_pushcfunction(L, toString);
    SetField(L, metatable, "__tostring");
    lua_pushcfunction(L, collect);
    SetField(L, metatable, "__gc");

    lua_pushcfunction(L, construct);
    SetField(L, methods, "new");
    lua_createtable(L, 0, kCallFields);
    lua_pushcfunction(L, construct);
    SetField(L, -2, "__call");
    lua_setmetatable(L, methods);
    return methods;
}

int CZelLuaBinderBase::PushObject(lua_State* L, void* object, const char* className, bool luaOwned)
{
    if (object == nullptr)
    {
        // Nil is pushed, but there is no object's index to report.
        lua_pushnil(L);
        return 0;
    }
    // Fast path of a push that finds its userdata: the class's "userdata" table is also kept in
    // the registry under the class name's address (out of reach of scripts), which spares the
    // two string look-ups; the table is the same one the metatable holds.
    lua_pushlightuserdata(L, const_cast<char*>(className));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
    {
        lua_pushlightuserdata(L, object);
        lua_rawget(L, -2);
        void** found = static_cast<void**>(lua_touserdata(L, -1));
        if (lua_type(L, -1) == LUA_TUSERDATA && found != nullptr && *found == object)
        {
            lua_remove(L, -2);
            return lua_gettop(L);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    luaL_getmetatable(L, className);
    if (lua_isnil(L, -1))
        luaL_error(L, "%s missing metatable", className);
    const int metatable = lua_gettop(L);
    EnsureSubtable(L, metatable, kUserdataTable, "v");
    const int userdata = metatable + 1;
    lua_pushlightuserdata(L, const_cast<char*>(className));
    lua_pushvalue(L, userdata);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(L, object);
    lua_rawget(L, userdata);
    void** existing = static_cast<void**>(lua_touserdata(L, -1));
    if (lua_type(L, -1) == LUA_TUSERDATA && existing != nullptr && *existing == object)
    {
        lua_replace(L, metatable);
        lua_settop(L, metatable);
        return metatable;
    }
    lua_pop(L, 1);

    // Anything that can fail comes before the metatable: a userdata without it is never
    // collected through Collect, so a failed push cannot delete the object twice.
    void** block = static_cast<void**>(PushUserdata(L, object, userdata));
    if (!luaOwned)
    {
        EnsureSubtable(L, metatable, kDoNotTrashTable, "k");
        lua_pushvalue(L, -2);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    lua_pushvalue(L, metatable);
    lua_setmetatable(L, -2);
    DetachRegistry::Get().Add(object, block);

    lua_replace(L, metatable);
    lua_settop(L, metatable);
    return metatable;
}

void* CZelLuaBinderBase::CheckObject(lua_State* L, int index, const char* className)
{
    if (L == nullptr || lua_type(L, index) != LUA_TUSERDATA || !lua_checkstack(L, 2))
        return nullptr;
    void** block = static_cast<void**>(lua_touserdata(L, index));
    if (!lua_getmetatable(L, index))
        return nullptr;
    luaL_getmetatable(L, className);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same ? *block : nullptr;
}

void* CZelLuaBinderBase::MethodObject(lua_State* L, const char* className, const char* methodName)
{
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1))
    {
        const bool same = lua_rawequal(L, -1, lua_upvalueindex(2)) != 0;
        lua_pop(L, 1);
        if (same)
        {
            void* object = *static_cast<void**>(lua_touserdata(L, 1));
            if (object == nullptr)
                luaL_error(L, "%s:%s: the object no longer exists", className, methodName);
            return object;
        }
    }
    luaL_error(L, "%s:%s called without its object (use ':')", className, methodName);
    return nullptr;
}

void CZelLuaBinderBase::RemoveClassArgument(lua_State* L, const char* className)
{
    if (lua_gettop(L) < 1 || !lua_istable(L, 1))
        return;
    luaL_getmetatable(L, className);
    lua_getfield(L, -1, "__index");
    const bool isClass = lua_rawequal(L, -1, 1) != 0;
    lua_pop(L, 2);
    if (isClass)
        lua_remove(L, 1);
}

void* CZelLuaBinderBase::CollectUserdata(lua_State* L, const char* className)
{
    void** block = static_cast<void**>(lua_touserdata(L, 1));
    if (block == nullptr || *block == nullptr)
        return nullptr;
    void* object = *block;
    *block = nullptr;
    DetachRegistry::Get().Remove(object, block);

    bool programOwned = false;
    luaL_getmetatable(L, className);
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, kDoNotTrashTable);
        if (lua_istable(L, -1))
        {
            lua_pushvalue(L, 1);
            lua_rawget(L, -2);
            programOwned = !lua_isnil(L, -1);
        }
    }
    lua_settop(L, 1);
    return programOwned ? nullptr : object;
}

int CZelLuaBinderBase::PushDescription(lua_State* L, const char* className)
{
    const void* object = nullptr;
    if (lua_type(L, 1) == LUA_TUSERDATA)
        object = *static_cast<void**>(lua_touserdata(L, 1));
    char text[32];
    std::snprintf(text, sizeof(text), "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(object)));
    lua_pushfstring(L, "%s (%s)", className, text);
    return 1;
}
