// Binds a C++ class to Lua 5.1: a global method table named after the class, a class metatable in
// the registry, one userdata per live object, method closures and construction from Lua.
//
// A bound class T declares
//     static const char luaclassName[];
//     static const CZelLuaBinder<T>::LuaRegType luamethods[];   // ended by a row with a null name
// a constructor T(lua_State*), and calls ZelLuaDetachObject(this) in its destructor.
//
// Identity and ownership: while Lua holds a userdata of an object, pushing the object again gives
// that same userdata (the class metatable's weak "userdata" table maps addresses to userdata).
// Objects pushed as program-owned are listed in the weak-keyed "do not trash" table and are never
// deleted by Lua; objects made by Construct (Class(), Class:new(), Class.new()) are Lua-owned and
// deleted when their userdata is collected. An object the program destroys is detached: its
// userdata then holds null, and a method called through it raises a Lua error.
#pragma once

#include "zelLua.h"

// The class-independent half of the binder.
class ZEL_API CZelLuaBinderBase
{
public:
    // Reads field name of the table at tableIndex; when nil, stores a new weak table of that mode
    // there. Leaves the subtable on the stack.
    static void EnsureSubtable(lua_State* L, int tableIndex, const char* name, const char* mode);
    // Creates a pointer-sized userdata for object, maps the address to it in the "userdata" table
    // at tableIndex and leaves it on the stack.
    static void* PushUserdata(lua_State* L, const void* object, int tableIndex);
    // A new table that is its own metatable, with "__mode" set to mode; left on the stack.
    static void NewWeakTable(lua_State* L, const char* mode);
    // Stores the value on top under name in the table at tableIndex and pops it.
    static void SetField(lua_State* L, int tableIndex, const char* name);

protected:
    // Register's steps 1 to 5; leaves the method table and then the metatable on the stack and
    // returns the method table's index. The method table is made with room for methodCount
    // methods beside "new", so filling it never grows it.
    static int BeginRegister(lua_State* L, const char* className, lua_CFunction construct, lua_CFunction collect,
                             lua_CFunction toString, int methodCount);
    static int PushObject(lua_State* L, void* object, const char* className, bool luaOwned);
    static void* CheckObject(lua_State* L, int index, const char* className);
    // The object behind argument 1 of a method closure (upvalue 2 is the class metatable); raises
    // the Lua error for a call without its object or through a detached userdata.
    static void* MethodObject(lua_State* L, const char* className, const char* methodName);
    // Removes argument 1 when it is the class's method table (a call of the class table or
    // Class:new()).
    static void RemoveClassArgument(lua_State* L, const char* className);
    // The object a collected userdata lets go of: null when the program owns it or it was
    // detached; the caller deletes a non-null result.
    static void* CollectUserdata(lua_State* L, const char* className);
    static int PushDescription(lua_State* L, const char* className);
};

template <class T>
class CZelLuaBinder : public CZelLuaBinderBase
{
public:
    struct LuaRegType
    {
        const char* name;
        int (T::*mfunc)(lua_State*);
    };

    static void Register(lua_State* L)
    {
        int count = 0;
        for (const LuaRegType* entry = T::luamethods; entry->name != nullptr; ++entry)
            ++count;
        const int methods = BeginRegister(L, T::luaclassName, &Construct, &Collect, &ToString, count);
        for (const LuaRegType* entry = T::luamethods; entry->name != nullptr; ++entry)
        {
            lua_pushlightuserdata(L, const_cast<LuaRegType*>(entry));
            lua_pushvalue(L, methods + 1);
            lua_pushcclosure(L, &CallMethod, 2);
            SetField(L, methods, entry->name);
        }
        lua_pop(L, 2);
    }

    // Pushes the object's userdata and returns its stack index; for null pushes nil and returns 0.
    static int push(lua_State* L, T* object, bool luaOwned)
    {
        return PushObject(L, static_cast<void*>(object), T::luaclassName, luaOwned);
    }

    // The object behind the userdata at index when it belongs to this class, else null.
    static T* check(lua_State* L, int index) { return static_cast<T*>(CheckObject(L, index, T::luaclassName)); }

    static int CallMethod(lua_State* L)
    {
        const LuaRegType* entry = static_cast<const LuaRegType*>(lua_touserdata(L, lua_upvalueindex(1)));
        T* object = static_cast<T*>(MethodObject(L, T::luaclassName, entry->name));
        lua_remove(L, 1);
        return (object->*(entry->mfunc))(L);
    }

    static int Construct(lua_State* L)
    {
        RemoveClassArgument(L, T::luaclassName);
        T* object = new T(L);
        // The object is Lua's once its userdata exists; until then a failed push must not leak it.
        struct Holder
        {
            T* held;
            ~Holder() { Dispose(held); }
        } holder{object};
        push(L, object, true);
        holder.held = nullptr;
        return 1;
    }

    static int Collect(lua_State* L)
    {
        Dispose(static_cast<T*>(CollectUserdata(L, T::luaclassName)));
        return 0;
    }
    // Lets go of a Lua-owned object. A class that declares
    //     static constexpr bool luaReleaseOnCollect = true;
    // is reference-counted: Lua owns the one reference its construction made, and collection
    // releases it, so an object that something else still holds lives on. Others are deleted.
    static void Dispose(T* object)
    {
        if constexpr (requires { T::luaReleaseOnCollect; })
        {
            if (object != nullptr)
                object->Release();
        }
        else
            delete object;
    }

    static int ToString(lua_State* L) { return PushDescription(L, T::luaclassName); }
};
