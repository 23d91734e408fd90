// The game's hand-written Lua texts as packed into the core: the three system scripts every level
// state starts with, and the fourteen menu scripts, run in a Lua state with only the base, table,
// string and math libraries. The menus call a recording stand-in for the menu module, loaded the
// way the scripting engine loads them: all in one state, each handler name given its menu's prefix.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "content_test_support.h"

namespace
{

// Copies the resource bytes unchanged, so CR LF pairs and stray bytes reach both the byte test and
// the Lua loader. An empty result would still run as a valid empty chunk, so a clean run alone
// does not prove that a script was found; the size check in the byte test does.
std::string PackedText(std::uint32_t id)
{
    const auto bytes = TxFindResource(g_txResources_tumblemgr, "TEXT", id);
    return std::string(bytes.begin(), bytes.end());
}

// Deleter for the unique_ptr in LuaState. unique_ptr calls it only for a non-null pointer, and
// lua_close frees every object the state still holds.
struct StateCloser
{
    void operator()(lua_State* L) const { lua_close(L); }
};

// A state with the libraries level and menu scripts may use.
class LuaState
{
public:
    LuaState() : m_state(luaL_newstate())
    {
        // The openers are called through the Lua API rather than as plain C functions, because Lua
        // 5.1 libraries expect to run inside a call frame. Asking for zero results drops whatever
        // they return, so the stack is empty when the constructor ends.
        const lua_CFunction libraries[] = {luaopen_base, luaopen_table, luaopen_string, luaopen_math};
        for (lua_CFunction open : libraries)
        {
            lua_pushcfunction(L(), open);
            lua_call(L(), 0, 0);
        }
    }

    // Lends the raw state for direct API use. LuaState keeps ownership, so the pointer must not be
    // closed or kept past this object, and callers must leave the stack as they found it.
    lua_State* L() const { return m_state.get(); }

    // Runs a chunk; the error text, empty on success.
    std::string Run(const std::string& text, const std::string& name)
    {
        // The call is made only if loading succeeded. A failure in either step leaves exactly one
        // error value on the stack, so the single pop below balances both cases; success leaves
        // nothing, as zero results are requested.
        if (luaL_loadbuffer(L(), text.data(), text.size(), name.c_str()) != 0 || lua_pcall(L(), 0, 0, 0) != 0)
        {
            // The text is copied before the pop, since Lua may collect the string once it is off
            // the stack. An error value that is neither string nor number gives null here, and the
            // fixed word keeps such a failure from looking like the empty success result.
            std::string error = lua_tostring(L(), -1) != nullptr ? lua_tostring(L(), -1) : "error";
            lua_pop(L(), 1);
            return error;
        }
        return {};
    }

    // The values of an expression list, each as tostring gives it after rounding to 6 digits.
    std::vector<std::string> Values(const std::string& expressions)
    {
        // The expressions go into a table constructor, so a call in last place expands to all its
        // results, as unpack(m) does to 16. table.maxn counts past holes: "1, nil, 3" gives "1",
        // "nil", "3", while nils at the end are dropped. The global results is replaced on every
        // run, so a shorter list keeps nothing from an earlier one.
        const std::string error = Run("results = {} local v = {" + expressions +
                                          "} for i = 1, table.maxn(v) do results[i] = type(v[i]) == 'number' and "
                                          "string.format('%.6g', v[i]) or tostring(v[i]) end",
                                      "values");
        // EXPECT rather than ASSERT, because the fatal form of the macro needs a function that
        // returns void.
        EXPECT_EQ(error, "") << expressions;
        std::vector<std::string> out;
        lua_getglobal(L(), "results");
        // Reads until the first nil. The chunk stored a string at every index up to table.maxn,
        // including the text "nil" for holes, so no gap can end the loop early.
        for (int i = 1;; ++i)
        {
            lua_rawgeti(L(), -1, i);
            if (lua_isnil(L(), -1))
            {
                lua_pop(L(), 1);
                break;
            }
            out.push_back(lua_tostring(L(), -1));
            lua_pop(L(), 1);
        }
        // Removes the results table itself; with the pops in the loop this leaves the stack as it
        // was on entry.
        lua_pop(L(), 1);
        return out;
    }

private:
    // The sole owner of the state. Strings and tables obtained through L() die with it, which is
    // why the helpers return std::string copies.
    std::unique_ptr<lua_State, StateCloser> m_state;
};

const std::uint32_t kSystemScripts[] = {167, 165, 166}; // the order a level state loads them
// The order in which the scripts are joined into one chunk. A menu added here also needs a row in
// Menus() and one in the choices map below, whose size is checked against this list.
const std::uint32_t kMenuScripts[] = {184, 295, 151, 196, 142, 232, 296, 293, 297, 168, 199, 223, 229, 231};

// Opened in binary so that no platform translates line ends before the comparison. A file that
// cannot be opened gives an empty string, which then differs from the packed text, as that has at
// least its final line end.
std::string ReadSource(const std::string& path)
{
    std::ifstream in(ContentSourceDir() + "/src/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------------------------------------
// Packed bytes

TEST(LuaTexts, AreStoredAsWrittenWithCrLfLineEndsAndPrintableAscii)
{
    // Maps a resource id to its source path, restricted to the TEXT rows of one module because ids
    // may repeat in other modules or kinds.
    std::map<std::uint32_t, std::string> sources;
    for (const CatalogueEntry& e : ReadCatalogueRows())
        if (e.module == "tumblemgr" && e.kind == "TEXT")
            sources[e.id] = e.source;
    std::vector<std::uint32_t> ids(std::begin(kSystemScripts), std::end(kSystemScripts));
    ids.insert(ids.end(), std::begin(kMenuScripts), std::end(kMenuScripts));
    for (std::uint32_t id : ids)
    {
        SCOPED_TRACE("TEXT " + std::to_string(id));
        // rfind with position 0 can match only at the start, so this is a prefix test. An id
        // without a catalogue row gets an empty path from operator[] and stops the test here,
        // before a file is read.
        ASSERT_EQ(sources[id].rfind("lua/", 0), 0u) << "a hand-written script";
        const std::string text = PackedText(id);
        // Must come before the substr below: with fewer than two bytes, size() - 2 would wrap
        // round to a huge position and substr would throw.
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        std::string withoutCr;
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            // Plain char may be signed. Through unsigned char a byte such as 0xE9 is 233 and
            // breaks the upper bound, instead of turning up as a negative number. The bound 0x7E
            // also shuts out the DEL character.
            const unsigned char c = static_cast<unsigned char>(text[i]);
            ASSERT_LE(c, 0x7E) << "at " << i;
            ASSERT_TRUE(c >= 0x20 || c == '\t' || c == '\r' || c == '\n') << "at " << i;
            if (c == '\r')
            {
                // This check and the one for LF below work as a pair: each CR needs an LF after it
                // and each LF a CR before it, so only whole CR LF pairs pass. The CR is then
                // skipped and does not reach withoutCr.
                ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "a lone CR at " << i;
                continue;
            }
            withoutCr += char(c);
            if (c == '\n')
            {
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "a lone LF at " << i;
            }
        }
        // The source is compared as it stands, so it must itself use bare LF: a source of "a\n"
        // matches a packed "a\r\n".
        EXPECT_EQ(withoutCr, ReadSource(sources[id])) << "the packed text is the source";
    }
}

// ---------------------------------------------------------------------------------------------
// System scripts

class SystemScripts : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for every test, so the scripts are run into a fresh state
    // each time and globals set by one test cannot reach another. A fatal failure here also keeps
    // the test body from running.
    void SetUp() override
    {
        for (std::uint32_t id : kSystemScripts)
            ASSERT_EQ(lua.Run(PackedText(id), "TEXT_" + std::to_string(id)), "") << id;
    }

    // The first value only. An undefined global gives an empty string and not "nil", because
    // table.maxn of a table holding only nil is 0 and Values returns nothing.
    std::string Value(const std::string& expression)
    {
        const auto values = lua.Values(expression);
        return values.empty() ? "" : values[0];
    }

    LuaState lua;
};

TEST_F(SystemScripts, DefineEveryConstant)
{
    // The position in this list is the expected value, counted up from -32768, so the order
    // matters as much as the names. FWD at index 1 must be -32767; a name left out would shift all
    // those after it.
    const char* const commands[] = {"NULL",
                                    "FWD",
                                    "BACK",
                                    "LEFT",
                                    "RIGHT",
                                    "FWD_LEFT",
                                    "FWD_RIGHT",
                                    "BACK_LEFT",
                                    "BACK_RIGHT",
                                    "NEXT_CHECKPOINT",
                                    "PREV_CHECKPOINT",
                                    "OVERVIEW",
                                    "ROTATE_LEFT",
                                    "ROTATE_RIGHT",
                                    "ZOOM",
                                    "ZOOM_IN",
                                    "ZOOM_OUT",
                                    "TRACKBALL",
                                    "ANCHOR",
                                    "PRIMARY",
                                    "SECONDARY",
                                    "MOVE_OBJECT",
                                    "SPIN_OBJECT",
                                    "TOPPLE_DOMINO_BY_VERTEX",
                                    "TOPPLE_DOMINO_BY_IMPULSE",
                                    "SPIN_CANCEL",
                                    "SPIN_45",
                                    "SPIN_90",
                                    "SPIN_135",
                                    "SPIN_180",
                                    "SPIN_225",
                                    "SPIN_270",
                                    "SPIN_315",
                                    "ADD_TOYBOX_ITEM"};
    // Numbered by position from the same start as the commands, so the two sets overlap:
    // TXG_POPUP_CANCEL and TXG_CMD_BACK, both at index 2, are both -32766. A number alone does not
    // tell which set it belongs to.
    const char* const popups[] = {"NULL",     "DISABLED_ITEM", "CANCEL",   "MOVE",     "SPIN",
                                  "TOPPLE",   "SPIN_CANCEL",   "SPIN_45",  "SPIN_90",  "SPIN_135",
                                  "SPIN_180", "SPIN_225",      "SPIN_270", "SPIN_315", "MORE_INFO"};
    // Expected values are written as Values prints them: numbers in up to six significant digits
    // without trailing zeros, so a length of 1.0 is "1", and strings unquoted.
    std::vector<std::pair<std::string, std::string>> expected = {
        {"TXG_CMD_BASE", "-32768"},
        {"TXG_POPUP_BASE", "-32768"},
        {"STANDARD_DOMINO_WIDTH", "2.51"},
        {"STANDARD_DOMINO_LENGTH", "1"},
        {"STANDARD_DOMINO_HEIGHT", "5.01"},
        {"TXTS_NOT_A_TOPPLE_LINK", "-1"},
        {"TXTS_UNTOUCHED", "0"},
        {"TXTS_FALLING", "1"},
        {"TXTS_AT_REST", "2"},
        {"TX_ENDGAME_LOSE", "0"},
        {"TX_ENDGAME_WIN", "1"},
        {"TX_PRIMARY_BUTTON", "0"},
        {"TX_SECONDARY_BUTTON", "1"},
        {"TX_TERTIARY_BUTTON", "2"},
        {"TX_DEFAULT", "0"},
        {"TX_DO_NOTHING", "1"},
        {"TX_PARROT_NAME0", "Pimento"},
        {"TX_PARROT_NAME1", "Rufio"},
        {"TX_PARROT_NAME2", "Kestra"},
        {"TX_PARROT_NAME3", "Biscuit"},
        {"TX_PARROT_NAME4", "Tamsin"},
        {"TX_PARROT_NAME5", "Juniper"},
        {"TX_LASER_BLOCK", "0"},
        {"TX_LASER_REFLECT", "1"},
        {"TX_LASER_TRANSPARENT", "2"},
        {"TX_PLAYSOUND_NONE", "0"},
        {"TX_PLAYSOUND_LOOP", "1"},
    };
    for (int n = 0; n < int(std::size(commands)); ++n)
        expected.emplace_back(std::string("TXG_CMD_") + commands[n], std::to_string(n - 32768));
    for (int n = 0; n < int(std::size(popups)); ++n)
        expected.emplace_back(std::string("TXG_POPUP_") + popups[n], std::to_string(n - 32768));
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Value(name), value) << name;
    // Literal numbers for the ends of both lists, which do not depend on how many names the arrays
    // hold. ADD_TOYBOX_ITEM is at index 33, and 33 - 32768 is -32735; MORE_INFO is at index 14,
    // giving -32754.
    EXPECT_EQ(Value("TXG_CMD_NULL"), "-32768");
    EXPECT_EQ(Value("TXG_CMD_ADD_TOYBOX_ITEM"), "-32735");
    EXPECT_EQ(Value("TXG_POPUP_MORE_INFO"), "-32754");
    EXPECT_EQ(Value("type(TX_PARROT_NAME0)"), "string");
}

// The matrix functions write into a table passed by the caller as the last argument, except
// MatTransform, which returns three numbers. A matrix is a flat table of 16 elements with indices
// from 1, row after row.
TEST_F(SystemScripts, MatrixFunctions)
{
    // Identity, copy, translation and scale.
    EXPECT_EQ(lua.Values("(function() local m = {} MatIdentity(m) return m end)()[1]"), std::vector<std::string>{"1"});
    // The four tables are left as globals on purpose, because each later Values call is a chunk of
    // its own and could not see locals. t and s are used again by the MatTransform checks.
    ASSERT_EQ(lua.Run("m = {} MatIdentity(m) c = {} MatCopy({1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16}, c) "
                      "t = {} MatBuildByTranslation(4, 5, 6, t) s = {} MatBuildByScale(2, 3, 4, s)",
                      "build"),
              "");
    EXPECT_EQ(lua.Values("unpack(m)"), (std::vector<std::string>{"1", "0", "0", "0", "0", "1", "0", "0", "0", "0", "1",
                                                                 "0", "0", "0", "0", "1"}));
    EXPECT_EQ(lua.Values("unpack(c)"), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                                                 "11", "12", "13", "14", "15", "16"}));
    // The offsets sit in elements 13 to 15, the last row, which is what a row vector multiplied
    // from the left needs. Stored in elements 4, 8 and 12 they would change w instead of moving
    // the point.
    EXPECT_EQ(lua.Values("t[13], t[14], t[15], t[16], t[1], t[4]"),
              (std::vector<std::string>{"4", "5", "6", "1", "1", "0"}));
    EXPECT_EQ(lua.Values("unpack(s)"), (std::vector<std::string>{"2", "0", "0", "0", "0", "3", "0", "0", "0", "0", "4",
                                                                 "0", "0", "0", "0", "1"}));

    // The product, element by element, against the same sum done here.
    ASSERT_EQ(lua.Run("a = {} b = {} for i = 1, 16 do a[i] = i * 0.5 - 3 b[i] = (i * 7) % 5 - 1 end "
                      "p = {} MatMul(a, b, p)",
                      "mul"),
              "");
    std::vector<std::string> product;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
            {
                // Turns row and column into the Lua index, from 1: row i, column k of a, and row
                // k, column j of b. For i = 1, j = 3, k = 2 these are 7 and 12, so the term is
                // a[7] * b[12] = 0.5 * 3 = 1.5. Both inputs are asymmetric, so swapped operands or
                // a transposed result would show.
                const int ai = i * 4 + k + 1, bi = k * 4 + j + 1;
                sum += (ai * 0.5 - 3) * double((bi * 7) % 5 - 1);
            }
            char text[32];
            // The same format as in Values, so that the two lists can be compared as text.
            std::snprintf(text, sizeof text, "%.6g", sum);
            product.push_back(text);
        }
    EXPECT_EQ(lua.Values("unpack(p)"), product);

    // A point through translation and scale, as a row vector from the left.
    EXPECT_EQ(lua.Values("MatTransform(1, 2, 3, t)"), (std::vector<std::string>{"5", "7", "9"}));
    EXPECT_EQ(lua.Values("MatTransform(1, 2, 3, s)"), (std::vector<std::string>{"2", "6", "12"}));
    // w = 0 gives the origin; w = 2 divides.
    EXPECT_EQ(lua.Values("MatTransform(1, 2, 3, {1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,0})"),
              (std::vector<std::string>{"0", "0", "0"}));
    // The identity part keeps (2, 4, 6), and element 16 makes w equal to 2, so the division gives
    // (1, 2, 3).
    EXPECT_EQ(lua.Values("MatTransform(2, 4, 6, {1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,2})"),
              (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(SystemScripts, RotationUsesTheAxisAsGivenAndLeavesSinusAndCosinus)
{
    // The angle is in radians, and V is the usual 1 - cos factor of the axis-angle formula used
    // for the expected matrix below.
    const double angle = 0.3, s = std::sin(angle), c = std::cos(angle), V = 1 - c;
    // An axis of length 2 (not normalised) and an unequal one.
    const struct
    {
        double x, y, z;
    } axes[] = {{0, 0, 2}, {1, 2, 3}};
    for (const auto& a : axes)
    {
        // The table is filled with 99 first, so an element the function fails to write is seen,
        // including those that should be 0. to_string gives six decimals, which is exact for these
        // whole-number axes.
        ASSERT_EQ(lua.Run("r = {} for i = 1, 16 do r[i] = 99 end MatBuildByRotation(" + std::to_string(a.x) + ", " +
                              std::to_string(a.y) + ", " + std::to_string(a.z) + ", 0.3, r)",
                          "rotation"),
                  "");
        // The axis-angle matrix without normalising the axis. For (0, 0, 2), element 11 is 4 * V +
        // c, about 1.134, where a unit axis would give exactly 1, and element 2 is -2 * s.
        // Normalising inside the script would therefore fail this test.
        const double expected[16] = {a.x * a.x * V + c,
                                     a.x * a.y * V - a.z * s,
                                     a.x * a.z * V + a.y * s,
                                     0,
                                     a.y * a.x * V + a.z * s,
                                     a.y * a.y * V + c,
                                     a.y * a.z * V - a.x * s,
                                     0,
                                     a.z * a.x * V - a.y * s,
                                     a.z * a.y * V + a.x * s,
                                     a.z * a.z * V + c,
                                     0,
                                     0,
                                     0,
                                     0,
                                     1};
        lua_getglobal(lua.L(), "r");
        for (int i = 0; i < 16; ++i)
        {
            lua_rawgeti(lua.L(), -1, i + 1);
            // Read as numbers through the API, because Values would round to six digits and hide
            // small differences. The tolerance allows for a different order of multiplications in
            // the script.
            EXPECT_NEAR(lua_tonumber(lua.L(), -1), expected[i], 1e-12) << "element " << i + 1;
            lua_pop(lua.L(), 1);
        }
        lua_pop(lua.L(), 1);
    }
    // MatBuildByRotation leaves its sine and cosine in these two globals, and the test holds it to
    // that. They are pushed in this order, so -2 is the sine and -1 the cosine.
    lua_getglobal(lua.L(), "sinus");
    lua_getglobal(lua.L(), "cosinus");
    EXPECT_DOUBLE_EQ(lua_tonumber(lua.L(), -2), s);
    EXPECT_DOUBLE_EQ(lua_tonumber(lua.L(), -1), c);
    lua_pop(lua.L(), 2);
}

TEST_F(SystemScripts, GeometryFunctions)
{
    // Six digits cannot tell 3.14159265 from math.pi, so the next check compares inside Lua at
    // full precision, with the operations in the same order so that rounding agrees.
    EXPECT_EQ(Value("ToRadians(180)"), "3.14159");
    // The constant 3.14159265 exactly (math.pi would differ).
    EXPECT_EQ(lua.Values("ToRadians(180) == 180 * 3.14159265 / 180.0, ToDegrees(2) == 2 / 3.14159265 * 180.0, "
                         "ToRadians(90) == 90 * 3.14159265 / 180.0"),
              (std::vector<std::string>{"true", "true", "true"}));
    EXPECT_EQ(Value("ToDegrees(1)"), "57.2958");
    EXPECT_EQ(Value("Magnitude(2, 3, 6)"), "7");
    EXPECT_EQ(lua.Values("Normalize(3, 0, 4)"), (std::vector<std::string>{"0.6", "0", "0.8"}));
    // The zero vector comes back as zeros; dividing by its length of 0 would give NaN, which
    // prints differently.
    EXPECT_EQ(lua.Values("Normalize(0, 0, 0)"), (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_EQ(lua.Values("Normalize(0, -2, 0)"), (std::vector<std::string>{"0", "-1", "0"}));

    // Anything with GetCenter: the distance between the centres; without it, a Lua error.
    ASSERT_EQ(lua.Run("local function at(x, y, z) return { GetCenter = function(self) return x, y, z end } end "
                      "a = at(1, 2, 3) b = at(4, 6, 15) parrot = {}",
                      "objects"),
              "");
    // The centres differ by (3, 4, 12), and the root of 9 + 16 + 144 is 13. Swapping the arguments
    // must not change it.
    EXPECT_EQ(Value("Distance(a, b)"), "13");
    EXPECT_EQ(Value("Distance(b, a)"), "13");
    EXPECT_EQ(Value("Distance(a, a)"), "0");
    // parrot is a table without GetCenter, so the method call hits nil. Run catches the error and
    // returns its text, so a non-empty string is the expected outcome here.
    EXPECT_NE(lua.Run("Distance(a, parrot)", "parrot"), "");
}

// ---------------------------------------------------------------------------------------------
// Menu scripts

// The stand-in: a menu table whose methods log "<Method> <arguments...>" (numbers to 4 digits),
// entries and visuals as tables with the getters the real classes offer.
const char kStandIn[] = R"(
calls = {}
activeId = nil
local function text(v)
  if type(v) == "number" then return string.format("%.4g", v) end
  return tostring(v)
end
local function recorder(name)
  return function(self, ...)
    local parts = { name }
    for i = 1, select("#", ...) do parts[#parts + 1] = text((select(i, ...))) end
    calls[#calls + 1] = table.concat(parts, " ")
  end
end
entry = function(id, label)
  return { GetID = function() return id end, GetText = function() return label end }
end
visual = function(id, x1, y1, x2, y2, z)
  return { GetID = function() return id end, GetX1 = function() return x1 end, GetY1 = function() return y1 end,
           GetX2 = function() return x2 end, GetY2 = function() return y2 end, GetZ = function() return z end }
end
menu = {}
for _, name in ipairs({ "Execute", "AddMenuVisual", "AddMenuSelection", "SetMenuSelectionPivot",
    "SetMenuSelectionDelta", "SetMenuSelectionDims", "ChangeActiveMenu", "PopMenuModule", "gfxSetMaterial",
    "gfxSetMaterialColorf", "gfxDrawRectanglef", "gfxPrintf" }) do
  menu[name] = recorder(name)
end
menu.GetActiveSelection = function(self)
  if activeId == nil then return nil end
  return entry(activeId, "")
end
)";

// What one menu script is expected to set up and draw. The rows in Menus() fill the fields by
// position, so reordering them here without reordering the rows would swap values of the same type
// unnoticed by the compiler.
struct MenuCase
{
    std::uint32_t text;
    // Used only to label failures, never looked up in Lua, so it may hold extra words such as
    // "(test mode)".
    const char* name;
    bool logo;
    const char* title; // null: none
    // The first corner of visual 2, where the title starts. It has no effect when title is null.
    double titleX, titleY;
    // The x and y that OnInit passes to SetMenuSelectionPivot and SetMenuSelectionDelta; z is
    // expected to be 0 in both.
    double pivotX, pivotY, stepX, stepY;
    // Id and label in the order they are added, which need not follow the ids: the main menu adds
    // 1, 2, 12, 3. The drawing test uses the front entry, so the list must not be empty.
    std::vector<std::pair<int, const char*>> entries;
    bool raisedText; // the entry text at z + 0.5 rather than z
    // True when a dark copy of the title is drawn just below and to the left, with the white text
    // raised by 0.5 in z.
    bool titleShadow;
};

const std::vector<MenuCase>& Menus()
{
    static const std::vector<MenuCase> menus = {
        {184,
         "MainMenu",
         true,
         nullptr,
         0,
         0,
         0,
         0.2,
         0,
         -0.15,
         {{1, "New Game"},
          {2, "Load Game"},
          {12, "Play Custom Puzzle"},
          {3, "Tutorial"},
          {6, "Options"},
          {11, "Extras"},
          {9, "Exit"}},
         true,
         false},
        {295,
         "ExtrasMenu",
         true,
         "Extras",
         0,
         0.06,
         0,
         -0.2,
         0,
         -0.13,
         {{0, "Achievements"}, {1, "Credits"}, {3, "Submit Feedback"}, {2, "Go Back"}},
         true,
         true},
        {151,
         "ConfirmYesNoMenu",
         true,
         "Are you sure you wish to quit?",
         0,
         0.06,
         0,
         -0.2,
         0,
         -0.13,
         {{1, "Yes"}, {0, "No"}},
         true,
         false},
        {196,
         "QuitMenu",
         true,
         nullptr,
         0,
         0,
         0,
         0,
         0,
         -0.13,
         {{1, "Quit to Level Select Menu"}, {2, "Quit to Main Menu"}, {3, "Quit to Windows"}, {4, "Cancel"}},
         true,
         false},
        {142,
         "PlayMenu",
         true,
         nullptr,
         0,
         0,
         0,
         0,
         0,
         -0.13,
         {{1, "Resume Game"},
          {2, "Load Game"},
          {3, "Save Game"},
          {4, "Restart Puzzle"},
          {5, "Submit Feedback"},
          {6, "Options"},
          {7, "Win This Puzzle (Beta Cheat)"},
          {8, "Quit Game"}},
         true,
         false},
        {232,
         "PlayMenu (test mode)",
         true,
         nullptr,
         0,
         0,
         0,
         0,
         0,
         -0.13,
         {{1, "Resume Game"},
          {2, "Restart Puzzle"},
          {3, "Reload Puzzle"},
          {6, "Load State"},
          {7, "Save State"},
          {8, "Change Test Mode"},
          {5, "Quit Game"}},
         true,
         false},
        {296,
         "TestModeMenu",
         true,
         "Please Select Test Mode",
         0,
         0.06,
         0,
         -0.2,
         0,
         -0.13,
         {{0, "Manual (Default)"}, {1, "Stress Test"}, {2, "Cancel"}},
         true,
         false},
        {293,
         "ToppleViewMenu",
         true,
         nullptr,
         0,
         0,
         0,
         0,
         0,
         -0.13,
         {{1, "Resume Game"},
          {6, "Try Again"},
          {2, "Load Game"},
          {3, "Restart Puzzle"},
          {7, "Options"},
          {4, "Submit Feedback"},
          {5, "Quit Game"}},
         true,
         false},
        {297,
         "ToppleViewMenu (test mode)",
         true,
         nullptr,
         0,
         0,
         0,
         0,
         0,
         -0.13,
         {{1, "Resume Game"}, {8, "Load State"}, {4, "Submit Feedback"}, {5, "Quit Game"}},
         true,
         false},
        {168,
         "LoseGameMenu",
         true,
         "Game Over",
         0,
         0.06,
         0,
         -0.15,
         0,
         -0.13,
         {{1, "Try Again"},
          {2, "Start Over"},
          {3, "Submit Feedback"},
          {5, "Load Game"},
          {6, "Level Select"},
          {4, "Main Menu"}},
         false,
         false},
        {199,
         "LevelSelectMenu",
         true,
         nullptr,
         0,
         0,
         0,
         0,
         0,
         -0.13,
         {{1, "Resume Level Selection"}, {2, "Load Game"}, {3, "Save Game"}, {4, "Options"}, {5, "Quit To Main Menu"}},
         true,
         false},
        {223,
         "TutorialQuizMenu",
         true,
         "Would you like to play the tutorial first?",
         0,
         -0.06,
         0,
         -0.3,
         0,
         -0.15,
         {{1, "Yes"}, {2, "No"}, {3, "Cancel"}},
         false,
         false},
        {229,
         "AchieveMenu",
         false,
         nullptr,
         0,
         0,
         -0.5,
         -0.9,
         0.5,
         0,
         {{1, "< Prev"}, {2, "Exit"}, {3, "Next >"}},
         false,
         false},
        {231, "MainLoadGameMenu", false, nullptr, 0, 0, 0, -0.9, 0.5, 0, {{1, "Cancel"}}, false, false},
    };
    return menus;
}

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

std::string Prefix(std::uint32_t text)
{
    return "M" + std::to_string(text) + "_";
}

// Every menu script in one state, each handler prefixed as the scripting engine does it.
class MenuScripts : public ::testing::Test
{
protected:
    // The scripts all define handlers under the same names, so in one state a later OnInit would
    // replace an earlier one without the prefix.
    void SetUp() override
    {
        ASSERT_EQ(lua.Run(kStandIn, "stand-in"), "");
        std::string joined;
        for (std::uint32_t id : kMenuScripts)
        {
            std::string text = PackedText(id);
            const std::string keyword = "function ";
            // Inserts the prefix after the keyword, so "function OnInit" becomes "function
            // M184_OnInit", and resumes the search behind the keyword so the same match is not
            // found again. The match is purely textual: an anonymous "function (" with a space
            // would gain a name and stop compiling, and calls between a script's own functions are
            // not renamed.
            for (std::size_t at = text.find(keyword); at != std::string::npos;
                 at = text.find(keyword, at + keyword.size()))
                text.insert(at + keyword.size(), Prefix(id));
            // The line break keeps the end of one script, such as a trailing comment, from running
            // into the next. As all are compiled as one chunk, a syntax error in one script fails
            // every menu test.
            joined += text + "\n";
        }
        ASSERT_EQ(lua.Run(joined, "menus"), "");
    }

    // Calls a handler of a menu with the argument expressions; what the menu did.
    std::vector<std::string> Call(std::uint32_t text, const std::string& handler, const std::string& arguments)
    {
        // A handler the script does not define is not called, as in the menu module.
        const std::string name = Prefix(text) + handler;
        // The log is emptied first, so the result covers this call alone. A missing handler and
        // one that does nothing both give an empty list. The comma is added only when there are
        // arguments: "M184_OnInit(menu)" would not parse with one before the bracket.
        EXPECT_EQ(lua.Run("calls = {} if type(" + name + ") == 'function' then " + name + "(menu" +
                              (arguments.empty() ? "" : ", ") + arguments + ") end",
                          handler),
                  "")
            << text;
        std::vector<std::string> out;
        lua_getglobal(lua.L(), "calls");
        // The length is read again on each pass from index -1, which works because the body pops
        // the string it pushed and leaves the log table on top.
        for (int i = 1; i <= int(lua_objlen(lua.L(), -1)); ++i)
        {
            lua_rawgeti(lua.L(), -1, i);
            out.push_back(lua_tostring(lua.L(), -1));
            lua_pop(lua.L(), 1);
        }
        lua_pop(lua.L(), 1);
        return out;
    }

    LuaState lua;
};

TEST_F(MenuScripts, InitAddsTheVisualsLayoutAndEntriesInDisplayOrder)
{
    for (const MenuCase& m : Menus())
    {
        SCOPED_TRACE(m.name);
        std::vector<std::string> calls = Call(m.text, "OnInit", "");
        std::vector<std::string> expected;
        if (m.logo)
            expected.push_back("AddMenuVisual 1 -0.5 0.2 0.5 0.9 0");
        if (m.title != nullptr)
        {
            // The trailing space ends the second number, so a y of 0.06 does not also accept
            // 0.065.
            const std::string title = "AddMenuVisual 2 " + Number(m.titleX) + " " + Number(m.titleY) + " ";
            const std::size_t at = expected.size();
            // Stops before calls[at] is read, in case OnInit recorded too few calls.
            ASSERT_GT(calls.size(), at);
            EXPECT_EQ(calls[at].rfind(title, 0), 0u) << calls[at];
            // With its start already checked, the recorded line is taken over as expected, so the
            // full comparison below still fixes its place in the order while leaving the second
            // corner open.
            expected.push_back(calls[at]); // the second corner is not drawn from
        }
        expected.push_back("SetMenuSelectionPivot " + Number(m.pivotX) + " " + Number(m.pivotY) + " 0");
        expected.push_back("SetMenuSelectionDelta " + Number(m.stepX) + " " + Number(m.stepY) + " 0");
        expected.push_back("SetMenuSelectionDims 0.5 0.12 0");
        for (const auto& [id, text] : m.entries)
            expected.push_back("AddMenuSelection " + std::to_string(id) + " " + text);
        // Compares the whole log, so an extra, missing or misplaced call fails, not only a wrong
        // argument.
        EXPECT_EQ(calls, expected);
    }
}

// Every entry id 0 to 13 of every menu: the word executed or the menu opened, nothing for the rest.
TEST_F(MenuScripts, ChoosingAnEntrySendsItsWordOrOpensItsChildMenu)
{
    // Covers what the handlers react to, which is more than the menus show: the main menu answers
    // ids 4, 5, 7 and 10 although OnInit adds no such entries. An empty row means the menu itself
    // does nothing on a choice; for 295, 151, 196 and 296 the parents' handlers act on it, as the
    // next test shows.
    const std::map<std::uint32_t, std::map<int, std::string>> choices = {
        {184,
         {{1, "Execute newgame"},
          {2, "Execute loadgame"},
          {3, "Execute tutorial"},
          {4, "Execute CustomLevel"},
          {5, "Execute achievements"},
          {6, "Execute options"},
          {7, "Execute credits"},
          {9, "ChangeActiveMenu ConfirmYesNoMenu"},
          {10, "Execute continue"},
          {11, "ChangeActiveMenu ExtrasMenu"},
          {12, "Execute LoadCustomPuzzle"}}},
        {295, {}},
        {151, {}},
        {196, {}},
        {142,
         {{1, "Execute upmenu"},
          {2, "Execute loadgame"},
          {3, "Execute savegame"},
          {4, "ChangeActiveMenu ConfirmYesNoMenu"},
          {5, "Execute submit"},
          {6, "Execute options"},
          {7, "Execute forcewin"},
          {8, "ChangeActiveMenu QuitMenu"}}},
        {232,
         {{1, "Execute upmenu"},
          {2, "ChangeActiveMenu ConfirmYesNoMenu"},
          {3, "ChangeActiveMenu ConfirmYesNoMenu"},
          {4, "Execute submit"},
          {5, "ChangeActiveMenu ConfirmYesNoMenu"},
          {6, "Execute loadstate"},
          {7, "Execute savestate"},
          {8, "ChangeActiveMenu TestModeMenu"}}},
        {296, {}},
        {293,
         {{1, "Execute upmenu"},
          {2, "Execute loadgame"},
          {3, "ChangeActiveMenu ConfirmYesNoMenu"},
          {4, "Execute submit"},
          {5, "ChangeActiveMenu QuitMenu"},
          {6, "Execute tryagain"},
          {7, "Execute options"}}},
        {297,
         {{1, "Execute upmenu"},
          {2, "Execute loadgame"},
          {3, "ChangeActiveMenu ConfirmYesNoMenu"},
          {4, "Execute submit"},
          {5, "Execute retire"},
          {6, "Execute tryagain"},
          {7, "Execute options"},
          {8, "Execute loadstate"}}},
        {168,
         {{1, "Execute tryagain"},
          {2, "Execute startover"},
          {3, "Execute submit"},
          {4, "Execute retire"},
          {5, "Execute loadgame"},
          {6, "Execute levelselect"}}},
        {199,
         {{1, "Execute upmenu"},
          {2, "Execute loadgame"},
          {3, "Execute savegame"},
          {4, "Execute options"},
          {5, "Execute mainmenu"}}},
        {223, {}},
        {229, {{1, "Execute prev"}, {2, "Execute retire"}, {3, "Execute next"}}},
        {231, {{1, "Execute retire"}}},
    };
    // Keys are unique, so equal sizes make a script added to kMenuScripts without a row here fail.
    ASSERT_EQ(choices.size(), std::size(kMenuScripts));
    for (const auto& [text, words] : choices)
        for (int id = 0; id <= 13; ++id)
        {
            const auto found = words.find(id);
            // At most one call is expected per choice, so a handler that executed its word and
            // also opened a menu would fail.
            const std::vector<std::string> expected =
                found == words.end() ? std::vector<std::string>{} : std::vector<std::string>{found->second};
            EXPECT_EQ(Call(text, "OnChooseSelection", "entry(" + std::to_string(id) + ", 'x')"), expected)
                << "TEXT " << text << " entry " << id;
        }
}

// The parents' reactions to choices in the child menus they opened, over child ids 0 to 4.
TEST_F(MenuScripts, ChoicesInChildMenusReachTheParent)
{
    using Reactions = std::map<std::pair<int, int>, std::string>; // (entry, child entry) -> word
    // The key holds the parent's entry that opened the child, then the entry chosen in the child.
    // In the main menu {9, 1} is Exit followed by Yes and executes "retire"; {9, 0}, Exit followed
    // by No, has no row and must do nothing.
    const std::map<std::uint32_t, Reactions> reactions = {
        {184, {{{9, 1}, "retire"}, {{11, 0}, "achievements"}, {{11, 1}, "credits"}, {{11, 3}, "submit"}}},
        {142, {{{4, 1}, "restart"}, {{8, 1}, "levelselect"}, {{8, 2}, "mainmenu"}, {{8, 3}, "retire"}}},
        {232,
         {{{2, 1}, "restart"},
          {{3, 1}, "reload"},
          {{5, 1}, "retire"},
          {{8, 0}, "testmode_manual"},
          {{8, 1}, "testmode_stress"}}},
        {293, {{{3, 1}, "restart"}, {{5, 1}, "levelselect"}, {{5, 2}, "mainmenu"}, {{5, 3}, "retire"}}},
        {297, {{{3, 1}, "restart"}}},
    };
    // Goes through all the menus, not just the rows above, so those without reactions are held to
    // silence over all 14 * 5 = 70 pairs. Child ids 0 to 4 reach the highest one in use, Cancel in
    // the quit menu.
    for (std::uint32_t text : kMenuScripts)
    {
        const auto found = reactions.find(text);
        const Reactions none;
        // Both branches are const objects of the same type, so the reference binds to one of them
        // directly and no map is copied.
        const Reactions& expected = found == reactions.end() ? none : found->second;
        for (int id = 0; id <= 13; ++id)
            for (int child = 0; child <= 4; ++child)
            {
                const auto word = expected.find({id, child});
                const std::vector<std::string> calls =
                    Call(text, "OnChooseChildSelection",
                         "entry(" + std::to_string(id) + ", 'p'), entry(" + std::to_string(child) + ", 'c')");
                if (word == expected.end())
                    EXPECT_TRUE(calls.empty()) << "TEXT " << text << " " << id << "/" << child;
                else
                    EXPECT_EQ(calls, std::vector<std::string>{"Execute " + word->second})
                        << "TEXT " << text << " " << id << "/" << child;
            }
    }
}

TEST_F(MenuScripts, EntriesAreDrawnWithAShadowUnderWhiteOrGreyText)
{
    for (const MenuCase& m : Menus())
    {
        SCOPED_TRACE(m.name);
        const std::string label = m.entries.front().second;
        const std::string id = std::to_string(m.entries.front().first);
        const std::string top = m.raisedText ? "1.5" : "1";
        const std::string args = "entry(" + id + ", '" + label + "'), 0.1, 0.2, 1";
        ASSERT_EQ(lua.Run("activeId = " + id, "active"), "");
        EXPECT_EQ(
            Call(m.text, "OnRenderSelection", args),
            (std::vector<std::string>{"gfxSetMaterialColorf 0 0.1 0.1 0.1 1", "gfxPrintf 0.09 0.19 1 " + label,
                                      "gfxSetMaterialColorf 0 1 1 1 1", "gfxPrintf 0.1 0.2 " + top + " " + label}));
        // Two ways of not being active: no selection at all, where GetActiveSelection returns nil
        // and the handler must not index it, and a selection with another id. Both give grey text
        // and a smaller shadow offset of 0.005.
        for (const char* other : {"nil", "99"})
        {
            ASSERT_EQ(lua.Run(std::string("activeId = ") + other, "active"), "");
            EXPECT_EQ(Call(m.text, "OnRenderSelection", args),
                      (std::vector<std::string>{
                          "gfxSetMaterialColorf 0 0.1 0.1 0.1 1", "gfxPrintf 0.095 0.195 1 " + label,
                          "gfxSetMaterialColorf 0 0.5 0.5 0.5 1", "gfxPrintf 0.1 0.2 " + top + " " + label}))
                << "active " << other;
        }
    }
}

TEST_F(MenuScripts, TheLogoIsDrawnFromItsCornersAndTitlesInWhite)
{
    for (const MenuCase& m : Menus())
    {
        SCOPED_TRACE(m.name);
        // Expected of every menu, including the two whose OnInit adds no logo. The z of 0.25
        // differs from the 0 used in OnInit, so the handler must take its numbers from the visual
        // it is given.
        EXPECT_EQ(Call(m.text, "OnRenderVisual", "visual(1, -0.5, 0.2, 0.5, 0.9, 0.25)"),
                  std::vector<std::string>{"gfxDrawRectanglef -0.5 0.2 0.5 0.9 0.25"});
        // Stays empty for a menu without a title, which must then draw nothing for visual 2.
        std::vector<std::string> title;
        // The shadow is offset by 0.005, from (0.3, -0.4) to (0.295, -0.405), and keeps z at 2,
        // while the white text goes to 2.5. The shadow has to come first, as the calls are
        // compared in order.
        if (m.title != nullptr && m.titleShadow)
            title = {"gfxSetMaterialColorf 0 0.1 0.1 0.1 1", std::string("gfxPrintf 0.295 -0.405 2 ") + m.title,
                     "gfxSetMaterialColorf 0 1 1 1 1", std::string("gfxPrintf 0.3 -0.4 2.5 ") + m.title};
        else if (m.title != nullptr)
            title = {"gfxSetMaterialColorf 0 1 1 1 1", std::string("gfxPrintf 0.3 -0.4 2 ") + m.title};
        // The second corner, 0.9 and 0.1, appears in none of the expected calls: the title is
        // placed by its first corner alone.
        EXPECT_EQ(Call(m.text, "OnRenderVisual", "visual(2, 0.3, -0.4, 0.9, 0.1, 2)"), title);
        // A visual id the scripts do not know must draw nothing rather than fall through to the
        // logo or the title.
        EXPECT_TRUE(Call(m.text, "OnRenderVisual", "visual(3, 0, 0, 1, 1, 0)").empty());
    }
}

} // namespace
