// The description sandbox. Lua is the build compiled as C++, so a Lua error unwinds these frames
// as an exception and no destructor is skipped.
#include "TxAssetLua.h"

#include "TxLuaSandbox.h"

#include <cstdlib>
#include <cstring>

#include <lua.hpp>

namespace txasset
{
namespace
{

// A description that runs longer than this many instructions, or holds more than this many
// bytes, is stopped: a placeholder takes well under a tenth of either.
constexpr txlua::SandboxLimits kLimits{200000000, std::size_t(64) << 20};
// The largest picture a description may ask for.
constexpr int kMaxImageSide = 4096;

// The seeded generator (splitmix64): the same seed gives the same sequence on every machine.
struct Random
{
    // The whole state of the sequence, so equal seeds repeat the same draws.
    std::uint64_t state;
};

// Advances the state by a constant and returns a scrambled copy of it; the scrambling never feeds
// back into the state. The arithmetic is unsigned and wraps at 64 bits by definition, which makes
// it the same on every platform.
std::uint64_t NextRandom(Random& random)
{
    std::uint64_t z = (random.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Both ends are included. For 1 to 6 the span is 6, and a raw draw of 13 gives 1 + 13 % 6 = 2. The
// generator itself is argument 1, so scripts call it as random:int(1, 6); a wrong type or an empty
// range raises a Lua error.
int RandomInt(lua_State* L)
{
    auto* random = static_cast<Random*>(luaL_checkudata(L, 1, "txasset.random"));
    const lua_Integer low = luaL_checkinteger(L, 2), high = luaL_checkinteger(L, 3);
    luaL_argcheck(L, low <= high, 3, "empty range");
    const std::uint64_t span = std::uint64_t(high - low) + 1;
    lua_pushinteger(L, lua_Integer(low + lua_Integer(NextRandom(*random) % span)));
    return 1;
}

int RandomFloat(lua_State* L)
{
    auto* random = static_cast<Random*>(luaL_checkudata(L, 1, "txasset.random"));
    // Keeps the top 53 bits, as many as a double holds exactly, so the result runs from 0 up to
    // but not including 1.
    lua_pushnumber(L, double(NextRandom(*random) >> 11) / double(1ull << 53));
    return 1;
}

// Leaves the new userdata on the stack. Lua owns its memory, and Random needs no destructor, so no
// __gc is set.
void PushRandom(lua_State* L, std::uint64_t seed)
{
    auto* random = static_cast<Random*>(lua_newuserdata(L, sizeof(Random)));
    random->state = seed;
    // True only the first time in a state; later calls find the registered metatable on the stack
    // and skip filling it.
    if (luaL_newmetatable(L, "txasset.random"))
    {
        lua_newtable(L);
        lua_pushcfunction(L, RandomInt);
        lua_setfield(L, -2, "int");
        lua_pushcfunction(L, RandomFloat);
        lua_setfield(L, -2, "float");
        lua_setfield(L, -2, "__index");
        // With this field set, Lua's getmetatable returns false instead of the shared table.
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
    }
    lua_setmetatable(L, -2);
}

// Leaves one new table on the stack, a copy of the info, so changes a script makes to it do not
// reach the caller's data.
void PushResource(lua_State* L, const ResourceInfo& info)
{
    lua_newtable(L);
    lua_pushstring(L, info.module.c_str());
    lua_setfield(L, -2, "module");
    lua_pushstring(L, info.type.c_str());
    lua_setfield(L, -2, "type");
    lua_pushinteger(L, lua_Integer(info.id));
    lua_setfield(L, -2, "id");
    lua_pushstring(L, info.kind.c_str());
    lua_setfield(L, -2, "kind");
    lua_newtable(L);
    for (const auto& [key, value] : info.rules)
    {
        lua_pushstring(L, value.c_str());
        lua_setfield(L, -2, key.c_str());
    }
    lua_setfield(L, -2, "rules");
    lua_newtable(L);
    for (std::size_t i = 0; i < info.parts.size(); ++i)
    {
        lua_pushstring(L, info.parts[i].c_str());
        // Lua lists start at 1, so part 0 goes to index 1.
        lua_rawseti(L, -2, int(i + 1));
    }
    lua_setfield(L, -2, "parts");
}

// Reads field `name` of the table at `index` without metamethods.
void RawField(lua_State* L, int index, const char* name)
{
    lua_pushstring(L, name);
    // Pushing the name moves a relative index one further from the top, so -1 becomes -2, while an
    // absolute index stays. The value found, or nil, is left on the stack and the caller has to
    // pop it.
    lua_rawget(L, index < 0 ? index - 1 : index);
}

// lua_isnumber also accepts strings that read as numbers, so "12" counts as 12; anything else
// gives the fallback.
double NumberField(lua_State* L, int index, const char* name, double fallback)
{
    RawField(L, index, name);
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : fallback;
    lua_pop(L, 1);
    return value;
}

// Accepts real strings only; a number or a missing field gives an empty string. The text is copied
// with its length before the pop, so embedded NULs survive and the pointer is not used after Lua
// may free it.
std::string StringField(lua_State* L, int index, const char* name)
{
    RawField(L, index, name);
    std::string value;
    if (lua_type(L, -1) == LUA_TSTRING)
    {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        value.assign(text, length);
    }
    lua_pop(L, 1);
    return value;
}

// Clamps to 0..255 and rounds to the nearest value: -5 gives 0, 127.5 gives 128, 300 gives 255.
std::uint8_t Channel(double value)
{
    return std::uint8_t(value < 0 ? 0 : value > 255 ? 255 : int(value + 0.5));
}

// A colour as {r, g, b[, a]} in field `name`; white when absent.
void ColourField(lua_State* L, int index, const char* name, std::uint8_t out[4])
{
    RawField(L, index, name);
    const bool given = lua_istable(L, -1);
    for (int c = 0; c < 4; ++c)
    {
        if (!given)
        {
            out[c] = 255;
            continue;
        }
        lua_rawgeti(L, -1, c + 1);
        // A missing component counts as 255, so {10, 20, 30} is fully opaque.
        out[c] = lua_isnumber(L, -1) ? Channel(lua_tonumber(L, -1)) : 255;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// Field 3-vector {x, y, z}.
void VectorField(lua_State* L, int index, const char* name, float out[3])
{
    RawField(L, index, name);
    if (lua_istable(L, -1))
        for (int c = 0; c < 3; ++c)
        {
            lua_rawgeti(L, -1, c + 1);
            // Components that are missing or not numbers leave out as it was, so the caller's
            // defaults stay: size 1 and offset 0 for a ModelPart.
            if (lua_isnumber(L, -1))
                out[c] = float(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
    lua_pop(L, 1);
}

// Fills the image from a pixel function if the answer has one, otherwise with a checkerboard of
// two colours. Here result must be an absolute stack index, because the pixel function stays on
// the stack while the rows are made. An error inside that function leaves through here to
// lua_cpcall.
bool ReadImage(lua_State* L, int result, Image& image, std::string& error)
{
    image.width = int(NumberField(L, result, "width", 0));
    image.height = int(NumberField(L, result, "height", 0));
    // Checked before the buffer is allocated, which limits it to 4096 * 4096 * 4 = 67108864 bytes.
    if (image.width < 1 || image.height < 1 || image.width > kMaxImageSide || image.height > kMaxImageSide)
    {
        error = "picture size out of range";
        return false;
    }
    std::uint8_t colour[4], colour2[4];
    ColourField(L, result, "colour", colour);
    ColourField(L, result, "colour2", colour2);
    // At least 1, since the checkerboard divides by it.
    const int cell = std::max(1, int(NumberField(L, result, "cell", 8)));
    image.rgba.resize(std::size_t(image.width) * std::size_t(image.height) * 4);
    RawField(L, result, "pixel");
    const bool byFunction = lua_isfunction(L, -1);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            std::uint8_t* p = &image.rgba[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
            if (!byFunction)
            {
                // With a cell of 8, pixels 0 to 7 of the first row take colour, 8 to 15 take
                // colour2, and the next band of 8 rows starts with colour2.
                std::memcpy(p, ((x / cell + y / cell) % 2 == 0) ? colour : colour2, 4);
                continue;
            }
            // lua_call removes the function it calls, so each pixel calls a copy and the original
            // stays for the next.
            lua_pushvalue(L, -1);
            lua_pushinteger(L, x);
            lua_pushinteger(L, y);
            lua_call(L, 2, 4);
            // The four results lie at -4 to -1. Lua fills missing ones with nil, which become 255,
            // so a function returning three values draws opaque pixels.
            for (int c = 0; c < 4; ++c)
                p[c] = lua_isnumber(L, c - 4) ? Channel(lua_tonumber(L, c - 4)) : 255;
            lua_pop(L, 4);
        }
    lua_pop(L, 1);
    return true;
}

// Entries that are not tables are skipped; the answer fails only if no part is left.
bool ReadParts(lua_State* L, int result, std::vector<ModelPart>& parts, std::string& error)
{
    RawField(L, result, "parts");
    const int count = lua_istable(L, -1) ? int(lua_objlen(L, -1)) : 0;
    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, -1, i);
        if (lua_istable(L, -1))
        {
            ModelPart part;
            part.name = StringField(L, -1, "name");
            VectorField(L, -1, "size", part.size);
            VectorField(L, -1, "offset", part.offset);
            parts.push_back(part);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (parts.empty())
        error = "a model needs at least one part";
    return !parts.empty();
}

// Optional `labels = { { text = "...", face = "<file>", size = n, x = n, y = n, colour = {...} }, ... }`.
bool ReadLabels(lua_State* L, int result, std::vector<Label>& labels, std::string& error)
{
    RawField(L, result, "labels");
    // No labels field means a count of 0 and success with an empty list.
    const int count = lua_istable(L, -1) ? int(lua_objlen(L, -1)) : 0;
    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, -1, i);
        if (lua_istable(L, -1))
        {
            Label label;
            const int at = lua_gettop(L);
            label.text = StringField(L, at, "text");
            label.face = StringField(L, at, "face");
            label.pixelSize = int(NumberField(L, at, "size", 16));
            label.x = int(NumberField(L, at, "x", 0));
            label.y = int(NumberField(L, at, "y", 0));
            ColourField(L, at, "colour", label.colour);
            // The face must be a bare file name, as DrawLabels looks it up by exact comparison.
            if (label.face.empty() || label.face.find('/') != std::string::npos || label.pixelSize < 4 ||
                label.pixelSize > 256 || label.text.size() > 1024)
            {
                error = "a label needs a face file name, a pixel size from 4 to 256 and at most 1024 characters";
                // Removes the label and the list, leaving the stack as it was on entry.
                lua_pop(L, 2);
                return false;
            }
            labels.push_back(label);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return true;
}

// Reads only the fields that the resource kind needs; a kind not named here is treated as a
// picture. On failure, out may already be partly filled.
bool ReadAnswer(lua_State* L, const std::string& kind, Description& out, std::string& error)
{
    const int result = lua_gettop(L);
    if (!lua_istable(L, result))
    {
        error = "the description returned no table";
        return false;
    }
    if (kind == "TEXT" || kind == "HTML")
    {
        out.text = StringField(L, result, "text");
        return true;
    }
    if (kind == "model" || kind == "FBX")
        return ReadParts(L, result, out.parts, error);
    if (kind == "font")
    {
        out.face = StringField(L, result, "face");
        // The default of 0 fails the check below, so a font must state its size, while the glyph
        // count may be left out.
        out.pixelSize = int(NumberField(L, result, "pixel_size", 0));
        out.glyphs = int(NumberField(L, result, "glyphs", 256));
        if (out.face.empty() || out.face.find('/') != std::string::npos || out.pixelSize < 4 || out.pixelSize > 40)
        {
            error = "a font needs a face file name and a pixel size from 4 to 40";
            return false;
        }
        if (out.glyphs != 128 && out.glyphs != 256)
        {
            error = "a font holds 128 or 256 glyph records";
            return false;
        }
        return true;
    }
    out.hotX = int(NumberField(L, result, "hot_x", 0));
    out.hotY = int(NumberField(L, result, "hot_y", 0));
    return ReadImage(L, result, out.image, error) && ReadLabels(L, result, out.labels, error);
}

// Carries the arguments of RunDescription through the single pointer that lua_cpcall accepts. It
// holds only pointers to the caller's objects, which outlive the call; done stays false unless a
// complete answer was read.
struct Job
{
    const std::string* source;
    const std::string* chunkName;
    const ResourceInfo* info;
    std::uint64_t seed;
    Description* out;
    std::string* error;
    bool done = false;
};

// Runs inside lua_cpcall, so every Lua error comes back as a status.
int RunJob(lua_State* L)
{
    Job* job = static_cast<Job*>(lua_touserdata(L, 1));
    // Drops the job pointer, so the script's setup starts from an empty stack.
    lua_settop(L, 0);
    txlua::OpenSandbox(L);
    txlua::CountInstructions(L);
    PushResource(L, *job->info);
    lua_setglobal(L, "resource");
    PushRandom(L, job->seed);
    lua_setglobal(L, "random");
    const std::string& source = *job->source;
    // Text only: a precompiled chunk could break the interpreter.
    if (!source.empty() && source[0] == LUA_SIGNATURE[0])
        return luaL_error(L, "precompiled descriptions are refused");
    // The leading @ tells Lua that the name is a file name, so messages begin with the name and
    // the line.
    const std::string name = "@" + *job->chunkName;
    if (luaL_loadbuffer(L, source.data(), source.size(), name.c_str()) != 0)
        return lua_error(L);
    // Asks for exactly one result, so a script that returns nothing yields nil, which ReadAnswer
    // rejects.
    lua_call(L, 0, 1);
    job->done = ReadAnswer(L, job->info->kind, *job->out, *job->error);
    return 0;
}

// An error value need not be a string; for a table or nil lua_tostring gives null and the fallback
// is used. The text is copied, so it stays valid after the state is closed.
std::string ErrorText(lua_State* L, const char* fallback)
{
    const char* message = lua_tostring(L, -1);
    return message != nullptr ? message : fallback;
}

} // namespace

// Runs one description in a state of its own, so nothing carries over between descriptions.
// Failure arrives in two ways: a Lua error comes back as the status of lua_cpcall with its message
// on the stack, while an unsuitable answer leaves the status at 0, sets error in ReadAnswer and
// makes done false.
bool RunDescription(const std::string& source, const std::string& chunkName, const ResourceInfo& info,
                    std::uint64_t seed, Description& out, std::string& error)
{
    txlua::SandboxState state(kLimits);
    if (state.get() == nullptr)
    {
        error = "cannot create a Lua state";
        return false;
    }
    Job job{&source, &chunkName, &info, seed, &out, &error};
    if (lua_cpcall(state.get(), RunJob, &job) != 0)
    {
        error = ErrorText(state.get(), "error in the description");
        return false;
    }
    return job.done;
}

// Compiles the text without running it, so only the syntax is judged; undefined names or run-time
// errors still pass.
bool ParsesAsLua(const std::string& text, const std::string& chunkName, std::string& error)
{
    txlua::SandboxState state(kLimits);
    if (state.get() == nullptr)
        return false;
    if (!text.empty() && text[0] == LUA_SIGNATURE[0])
    {
        error = "precompiled chunk";
        return false;
    }
    // Loading runs protected: a syntax error comes back as a status with its message.
    const std::string name = "@" + chunkName;
    if (luaL_loadbuffer(state.get(), text.data(), text.size(), name.c_str()) == 0)
        return true;
    error = ErrorText(state.get(), "syntax error");
    return false;
}

std::string LuaVersion()
{
    return LUA_RELEASE;
}

} // namespace txasset
