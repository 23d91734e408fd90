// The Lua class "TxoGameCmdPayload": scripts fill a payload for CommitGameCmd and read the fields
// of the payloads their hooks receive. Getters answer defaults for an absent field.
#include <cmath>

#include "TxDomino.h"
#include "TxGameCmdPayload.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "zelLua.h"

namespace
{

constexpr int kMatrixElements = 16;

// A world object or a domino userdata at the index, else null.
CTxWorldObject* ToWorldObject(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA)
        return nullptr;
    if (CTxWorldObject* object = CZelLuaBinder<CTxWorldObject>::check(L, index))
        return object;
    // Dominoes are bound as a Lua class of their own, so a second check is needed; the result
    // converts to the base pointer.
    return CZelLuaBinder<CTxDomino>::check(L, index);
}

// The field index argument; a negative one names no field.
bool FieldIndex(lua_State* L, int stackIndex, std::uint32_t* index)
{
    // An argument that is not a number raises a Lua error here. Fractions are cut toward zero, so
    // 2.7 names field 2 and -0.5 still names field 0.
    const double value = std::trunc(luaL_checknumber(L, stackIndex));
    // Put as a negated range so that NaN, which fails both comparisons, is refused too. The upper
    // bound is the largest 32-bit index and keeps the cast below defined.
    if (!(value >= 0.0 && value <= 4294967295.0))
        return false;
    *index = static_cast<std::uint32_t>(value);
    return true;
}

} // namespace

const char CTxoGameCmdPayload::luaclassName[] = "TxoGameCmdPayload";

// Pointer fields have no entry in this table, so scripts can neither add nor read them through it.
const CZelLuaBinder<CTxoGameCmdPayload>::LuaRegType CTxoGameCmdPayload::luamethods[] = {
    {"AddGroup", &CTxoGameCmdPayload::LuaAddGroup},
    {"AddWorldObject", &CTxoGameCmdPayload::LuaAddWorldObject},
    {"AddVertexField", &CTxoGameCmdPayload::LuaAddVertexField},
    {"AddMatrixField", &CTxoGameCmdPayload::LuaAddMatrixField},
    {"AddNumberField", &CTxoGameCmdPayload::LuaAddNumberField},
    {"AddTextField", &CTxoGameCmdPayload::LuaAddTextField},
    {"GetVertexField", &CTxoGameCmdPayload::LuaGetVertexField},
    {"GetMatrixField", &CTxoGameCmdPayload::LuaGetMatrixField},
    {"GetNumberField", &CTxoGameCmdPayload::LuaGetNumberField},
    {"GetTextField", &CTxoGameCmdPayload::LuaGetTextField},
    {nullptr, nullptr},
};

int CTxoGameCmdPayload::LuaAddGroup(lua_State* L)
{
    CTxWorldObjectGroup* group =
        lua_type(L, 1) == LUA_TUSERDATA ? CZelLuaBinder<CTxWorldObjectGroup>::check(L, 1) : nullptr;
    // Returning before the second argument is looked at means that a wrong first argument is
    // ignored, while a missing number after a valid group raises a Lua error.
    if (group == nullptr)
        return 0;
    const int includeMembers = static_cast<int>(std::trunc(luaL_checknumber(L, 2)));
    AddGroup(group, includeMembers, 0);
    return 0;
}

int CTxoGameCmdPayload::LuaAddWorldObject(lua_State* L)
{
    if (CTxWorldObject* object = ToWorldObject(L, 1))
        AddWorldObject(object, 0);
    return 0;
}

int CTxoGameCmdPayload::LuaAddVertexField(lua_State* L)
{
    // All three numbers are checked before the field is added, so an error in one leaves the
    // payload unchanged.
    AddVertexField(VTriple{static_cast<float>(luaL_checknumber(L, 1)), static_cast<float>(luaL_checknumber(L, 2)),
                           static_cast<float>(luaL_checknumber(L, 3))});
    return 0;
}

int CTxoGameCmdPayload::LuaAddMatrixField(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TTABLE || lua_objlen(L, 1) != kMatrixElements)
        return 0;
    float matrix[kMatrixElements];
    for (int i = 0; i < kMatrixElements; ++i)
    {
        lua_rawgeti(L, 1, i + 1);
        // Numeric strings are converted, so "2" counts as 2.
        matrix[i] = static_cast<float>(lua_tonumber(L, -1)); // not a number: 0
        lua_pop(L, 1);
    }
    AddMatrixField(matrix);
    return 0;
}

int CTxoGameCmdPayload::LuaAddNumberField(lua_State* L)
{
    AddNumberField(static_cast<float>(luaL_checknumber(L, 1)));
    return 0;
}

int CTxoGameCmdPayload::LuaAddTextField(lua_State* L)
{
    // Numbers are accepted and turned into text. AddTextField measures with strlen, so a Lua
    // string with a NUL inside is stored up to that NUL.
    AddTextField(luaL_checkstring(L, 1));
    return 0;
}

int CTxoGameCmdPayload::LuaGetVertexField(lua_State* L)
{
    VTriple vertex{0.0f, 0.0f, 0.0f};
    std::uint32_t index = 0;
    // A failed lookup leaves vertex alone, so the zeros set above are what the script gets.
    if (FieldIndex(L, 1, &index))
        GetVertexField(index, vertex);
    lua_pushnumber(L, vertex.x);
    lua_pushnumber(L, vertex.y);
    lua_pushnumber(L, vertex.z);
    return 3;
}

int CTxoGameCmdPayload::LuaGetMatrixField(lua_State* L)
{
    float matrix[kMatrixElements] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::uint32_t index = 0;
    if (FieldIndex(L, 1, &index))
        GetMatrixField(index, matrix);
    // Lua promises a C function just LUA_MINSTACK free slots, so room for sixteen results is asked
    // for; an error is raised if the stack cannot grow.
    luaL_checkstack(L, kMatrixElements, "GetMatrixField");
    for (float element : matrix)
        lua_pushnumber(L, element);
    // The elements come back as sixteen separate results, not as a table; a script that wants to
    // hand them to AddMatrixField wraps the call in braces.
    return kMatrixElements;
}

int CTxoGameCmdPayload::LuaGetNumberField(lua_State* L)
{
    float number = 0.0f;
    std::uint32_t index = 0;
    if (FieldIndex(L, 1, &index))
        GetNumberField(index, number);
    // Numbers pass through a float on their way in, so 16777217 comes back as 16777216.
    lua_pushnumber(L, number);
    return 1;
}

int CTxoGameCmdPayload::LuaGetTextField(lua_State* L)
{
    const char* text = "";
    std::uint32_t index = 0;
    if (FieldIndex(L, 1, &index))
        GetTextField(index, text);
    // Lua makes its own copy of the string, which is needed because text may point into field
    // bytes that a later call replaces.
    lua_pushstring(L, text);
    return 1;
}
