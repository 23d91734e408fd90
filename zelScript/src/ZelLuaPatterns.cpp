// string.find, match, gmatch, gsub and rep for sandboxed states: Lua 5.1's pattern language, with
// every step of the matcher charged to the running call's budget, so a pattern that backtracks
// over a long subject meets the instruction (or time) cap like any loop. The recursion depth is
// bounded as well, so no pattern can overflow the C stack; rep refuses a result larger than the
// state may hold before it builds any of it.
//
// The matcher follows the one of Lua 5.1's string library step for step, so that scripts see the
// same results: Lua 5.1, Copyright (C) 1994-2012 Lua.org, PUC-Rio, under the MIT licence.
#include "ZelLuaPatterns.h"

#include <cctype>
#include <cstring>

namespace
{

constexpr char kEscape = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
constexpr int kCaptureUnfinished = -1;
constexpr int kCapturePosition = -2;
// Recursion of the matcher: one level per quantifier or capture still open.
constexpr int kMaxMatchDepth = 200;
// Steps between two charges to the budget.
constexpr int kStepsPerCharge = 4096;

struct MatchState
{
    const char* srcInit;
    const char* srcEnd;
    lua_State* L;
    const ZelLuaGuardHooks* hooks;
    int level;
    int depth;
    int steps;
    struct
    {
        const char* init;
        std::ptrdiff_t len;
    } capture[LUA_MAXCAPTURES];
};

inline void Step(MatchState* ms, int count = 1)
{
    ms->steps += count;
    if (ms->steps >= kStepsPerCharge)
    {
        const int steps = ms->steps;
        ms->steps = 0;
        ms->hooks->chargeWork(ms->L, std::uint64_t(steps));
    }
}

int CheckCapture(MatchState* ms, int l)
{
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCaptureUnfinished)
        return luaL_error(ms->L, "invalid capture index");
    return l;
}

int CaptureToClose(MatchState* ms)
{
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == kCaptureUnfinished)
            return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

const char* ClassEnd(MatchState* ms, const char* p)
{
    switch (*p++)
    {
    case kEscape:
        if (*p == '\0')
            luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            p++;
        do
        {
            // look for a ']'
            if (*p == '\0')
                luaL_error(ms->L, "malformed pattern (missing ']')");
            if (*(p++) == kEscape && *p != '\0')
                p++; // skip escapes (e.g. '%]')
        } while (*p != ']');
        return p + 1;
    default: return p;
    }
}

int MatchClass(int c, int cl)
{
    int res;
    switch (std::tolower(cl))
    {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    case 'z': res = (c == 0); break;
    default: return cl == c;
    }
    if (std::isupper(cl))
        res = !res;
    return res;
}

int MatchBracketClass(int c, const char* p, const char* ec)
{
    int sig = 1;
    if (*(p + 1) == '^')
    {
        sig = 0;
        p++; // skip the '^'
    }
    while (++p < ec)
    {
        if (*p == kEscape)
        {
            p++;
            if (MatchClass(c, static_cast<unsigned char>(*p)))
                return sig;
        }
        else if (*(p + 1) == '-' && p + 2 < ec)
        {
            p += 2;
            if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p))
                return sig;
        }
        else if (static_cast<unsigned char>(*p) == c)
        {
            return sig;
        }
    }
    return !sig;
}

int SingleMatch(int c, const char* p, const char* ep)
{
    switch (*p)
    {
    case '.': return 1;
    case kEscape: return MatchClass(c, static_cast<unsigned char>(*(p + 1)));
    case '[': return MatchBracketClass(c, p, ep - 1);
    default: return static_cast<unsigned char>(*p) == c;
    }
}

const char* Match(MatchState* ms, const char* s, const char* p);

const char* MatchBalance(MatchState* ms, const char* s, const char* p)
{
    if (*p == 0 || *(p + 1) == 0)
        luaL_error(ms->L, "unbalanced pattern");
    if (*s != *p)
        return nullptr;
    const int b = *p;
    const int e = *(p + 1);
    int cont = 1;
    while (++s < ms->srcEnd)
    {
        Step(ms);
        if (*s == e)
        {
            if (--cont == 0)
                return s + 1;
        }
        else if (*s == b)
        {
            cont++;
        }
    }
    return nullptr;
}

const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep)
{
    std::ptrdiff_t i = 0;
    while (s + i < ms->srcEnd && SingleMatch(static_cast<unsigned char>(*(s + i)), p, ep))
        i++;
    Step(ms, int(i / 16));
    // try with the most repetitions, then one fewer, ...
    while (i >= 0)
    {
        const char* res = Match(ms, s + i, ep + 1);
        if (res != nullptr)
            return res;
        i--;
    }
    return nullptr;
}

const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep)
{
    for (;;)
    {
        const char* res = Match(ms, s, ep + 1);
        if (res != nullptr)
            return res;
        if (s < ms->srcEnd && SingleMatch(static_cast<unsigned char>(*s), p, ep))
            s++; // try with one more repetition
        else
            return nullptr;
    }
}

const char* StartCapture(MatchState* ms, const char* s, const char* p, int what)
{
    const int level = ms->level;
    if (level >= LUA_MAXCAPTURES)
        luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char* res = Match(ms, s, p);
    if (res == nullptr)
        ms->level--; // undo the capture
    return res;
}

const char* EndCapture(MatchState* ms, const char* s, const char* p)
{
    const int l = CaptureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init; // close the capture
    const char* res = Match(ms, s, p);
    if (res == nullptr)
        ms->capture[l].len = kCaptureUnfinished; // undo the capture
    return res;
}

const char* MatchCapture(MatchState* ms, const char* s, int l)
{
    l = CheckCapture(ms, l);
    const std::size_t len = std::size_t(ms->capture[l].len);
    Step(ms, int(len / 16));
    if (std::size_t(ms->srcEnd - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0)
        return s + len;
    return nullptr;
}

// Keeps the depth count right however Match leaves (a return or a Lua error).
class DepthGuard
{
public:
    explicit DepthGuard(MatchState* ms) : m_pState(ms)
    {
        if (++m_pState->depth > kMaxMatchDepth)
            luaL_error(ms->L, "pattern too complex");
    }
    ~DepthGuard() { --m_pState->depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    MatchState* m_pState;
};

const char* Match(MatchState* ms, const char* s, const char* p)
{
    DepthGuard guard(ms);
init: // using gotos to optimise tail recursion
    Step(ms);
    switch (*p)
    {
    case '(':                // start capture
        if (*(p + 1) == ')') // position capture?
            return StartCapture(ms, s, p + 2, kCapturePosition);
        return StartCapture(ms, s, p + 1, kCaptureUnfinished);
    case ')': // end capture
        return EndCapture(ms, s, p + 1);
    case kEscape:
        switch (*(p + 1))
        {
        case 'b': // balanced string?
            s = MatchBalance(ms, s, p + 2);
            if (s != nullptr)
            {
                p += 4;
                goto init; // else return nullptr
            }
            return nullptr;
        case 'f': // frontier?
        {
            p += 2;
            if (*p != '[')
                luaL_error(ms->L, "missing '[' after '%%f' in pattern");
            const char* ep = ClassEnd(ms, p); // points to what is next
            const char previous = (s == ms->srcInit) ? '\0' : *(s - 1);
            if (MatchBracketClass(static_cast<unsigned char>(previous), p, ep - 1) ||
                !MatchBracketClass(static_cast<unsigned char>(*s), p, ep - 1))
                return nullptr;
            p = ep;
            goto init;
        }
        default:
            if (std::isdigit(static_cast<unsigned char>(*(p + 1))))
            {
                // capture results (%0-%9)?
                s = MatchCapture(ms, s, static_cast<unsigned char>(*(p + 1)));
                if (s == nullptr)
                    return nullptr;
                p += 2;
                goto init;
            }
            goto dflt;
        }
    case '\0': // end of pattern
        return s;
    case '$':
        if (*(p + 1) == '\0') // is the '$' the last char in the pattern?
            return (s == ms->srcEnd) ? s : nullptr;
        goto dflt;
    default:
    dflt:
    {
        const char* ep = ClassEnd(ms, p); // points to what is next
        const int m = s < ms->srcEnd && SingleMatch(static_cast<unsigned char>(*s), p, ep);
        switch (*ep)
        {
        case '?':
        {
            const char* res;
            if (m && ((res = Match(ms, s + 1, ep + 1)) != nullptr))
                return res;
            p = ep + 1;
            goto init;
        }
        case '*': return MaxExpand(ms, s, p, ep);
        case '+': return m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
        case '-': return MinExpand(ms, s, p, ep);
        default:
            if (!m)
                return nullptr;
            s++;
            p = ep;
            goto init;
        }
    }
    }
}

void PushOneCapture(MatchState* ms, int i, const char* s, const char* e)
{
    if (i >= ms->level)
    {
        if (i == 0)                                        // ms->level == 0, too
            lua_pushlstring(ms->L, s, std::size_t(e - s)); // add whole match
        else
            luaL_error(ms->L, "invalid capture index");
    }
    else
    {
        const std::ptrdiff_t l = ms->capture[i].len;
        if (l == kCaptureUnfinished)
            luaL_error(ms->L, "unfinished capture");
        if (l == kCapturePosition)
            lua_pushinteger(ms->L, ms->capture[i].init - ms->srcInit + 1);
        else
            lua_pushlstring(ms->L, ms->capture[i].init, std::size_t(l));
    }
}

int PushCaptures(MatchState* ms, const char* s, const char* e)
{
    const int levels = (ms->level == 0 && s != nullptr) ? 1 : ms->level;
    luaL_checkstack(ms->L, levels, "too many captures");
    for (int i = 0; i < levels; i++)
        PushOneCapture(ms, i, s, e);
    return levels; // number of strings pushed
}

// The sandbox's hooks: upvalue 1 of every function installed here but gmatch's iterator.
const ZelLuaGuardHooks* HooksAt(lua_State* L, int upvalue)
{
    return static_cast<const ZelLuaGuardHooks*>(lua_touserdata(L, lua_upvalueindex(upvalue)));
}

void InitState(MatchState* ms, lua_State* L, const char* s, std::size_t length, int hooksUpvalue = 1)
{
    ms->L = L;
    ms->hooks = HooksAt(L, hooksUpvalue);
    ms->srcInit = s;
    ms->srcEnd = s + length;
    ms->level = 0;
    ms->depth = 0;
    ms->steps = 0;
}

// Charges what the state's step counter holds when a function ends.
void Settle(MatchState* ms)
{
    if (ms->steps > 0)
    {
        const int steps = ms->steps;
        ms->steps = 0;
        ms->hooks->chargeWork(ms->L, std::uint64_t(steps));
    }
}

// A plain search, charged like the matcher: a compare at each place the first byte matches.
const char* FindPlain(MatchState* ms, const char* s1, std::size_t l1, const char* s2, std::size_t l2)
{
    if (l2 == 0)
        return s1; // the empty string is everywhere
    if (l2 > l1)
        return nullptr;
    const char* init;
    l2--;         // the first byte is checked by memchr
    l1 = l1 - l2; // the second string cannot start after that
    while (l1 > 0 && (init = static_cast<const char*>(std::memchr(s1, *s2, l1))) != nullptr)
    {
        Step(ms, 1 + int(l2 / 16) + int((init - s1) / 64));
        init++; // the first byte matched already
        if (std::memcmp(init, s2 + 1, l2) == 0)
            return init - 1;
        l1 -= std::size_t(init - s1);
        s1 = init;
    }
    Step(ms, int(l1 / 64));
    return nullptr;
}

std::ptrdiff_t RelativePosition(std::ptrdiff_t pos, std::size_t len)
{
    // relative string position: negative means back from the end
    if (pos < 0)
        pos += std::ptrdiff_t(len) + 1;
    return pos >= 0 ? pos : 0;
}

int FindAux(lua_State* L, bool find)
{
    std::size_t l1 = 0;
    std::size_t l2 = 0;
    const char* s = luaL_checklstring(L, 1, &l1);
    const char* p = luaL_checklstring(L, 2, &l2);
    std::ptrdiff_t init = RelativePosition(luaL_optinteger(L, 3, 1), l1) - 1;
    if (init < 0)
        init = 0;
    else if (std::size_t(init) > l1)
        init = std::ptrdiff_t(l1);
    MatchState ms;
    InitState(&ms, L, s, l1);
    if (find && (lua_toboolean(L, 4) || std::strpbrk(p, kSpecials) == nullptr))
    {
        // do a plain search
        const char* s2 = FindPlain(&ms, s + init, l1 - std::size_t(init), p, l2);
        Settle(&ms);
        if (s2 != nullptr)
        {
            lua_pushinteger(L, s2 - s + 1);
            lua_pushinteger(L, std::ptrdiff_t(s2 - s) + std::ptrdiff_t(l2));
            return 2;
        }
    }
    else
    {
        const bool anchor = (*p == '^');
        if (anchor)
            p++; // skip the anchor character
        const char* s1 = s + init;
        do
        {
            ms.level = 0;
            const char* res = Match(&ms, s1, p);
            if (res != nullptr)
            {
                Settle(&ms);
                if (find)
                {
                    lua_pushinteger(L, s1 - s + 1); // start
                    lua_pushinteger(L, res - s);    // end
                    return PushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return PushCaptures(&ms, s1, res);
            }
        } while (s1++ < ms.srcEnd && !anchor);
        Settle(&ms);
    }
    lua_pushnil(L); // not found
    return 1;
}

int Find(lua_State* L)
{
    return FindAux(L, true);
}

int MatchFunction(lua_State* L)
{
    return FindAux(L, false);
}

// gmatch's iterator keeps the subject, the pattern, the next start and the hooks.
constexpr int kGmatchHooksUpvalue = 4;

int GmatchAux(lua_State* L)
{
    MatchState ms;
    std::size_t ls = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    InitState(&ms, L, s, ls, kGmatchHooksUpvalue);
    for (const char* src = s + std::size_t(lua_tointeger(L, lua_upvalueindex(3))); src <= ms.srcEnd; src++)
    {
        ms.level = 0;
        const char* e = Match(&ms, src, p);
        if (e != nullptr)
        {
            Settle(&ms);
            lua_Integer newStart = e - s;
            if (e == src)
                newStart++; // empty match? go at least one position
            lua_pushinteger(L, newStart);
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(&ms, src, e);
        }
    }
    Settle(&ms);
    return 0; // not found
}

int Gmatch(lua_State* L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushcclosure(L, GmatchAux, kGmatchHooksUpvalue);
    return 1;
}

void AddString(MatchState* ms, luaL_Buffer* b, const char* s, const char* e)
{
    std::size_t l = 0;
    const char* news = lua_tolstring(ms->L, 3, &l);
    for (std::size_t i = 0; i < l; i++)
    {
        if (news[i] != kEscape)
        {
            luaL_addchar(b, news[i]);
        }
        else
        {
            i++; // skip the escape
            if (!std::isdigit(static_cast<unsigned char>(news[i])))
            {
                luaL_addchar(b, news[i]);
            }
            else if (news[i] == '0')
            {
                luaL_addlstring(b, s, std::size_t(e - s));
            }
            else
            {
                PushOneCapture(ms, news[i] - '1', s, e);
                luaL_addvalue(b); // add the capture to the result
            }
        }
    }
}

void AddValue(MatchState* ms, luaL_Buffer* b, const char* s, const char* e)
{
    lua_State* L = ms->L;
    switch (lua_type(L, 3))
    {
    case LUA_TNUMBER:
    case LUA_TSTRING: AddString(ms, b, s, e); return;
    case LUA_TFUNCTION:
    {
        lua_pushvalue(L, 3);
        const int n = PushCaptures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        PushOneCapture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    default: break;
    }
    if (!lua_toboolean(L, -1))
    {
        // nil or false: keep the original text
        lua_pop(L, 1);
        lua_pushlstring(L, s, std::size_t(e - s));
    }
    else if (!lua_isstring(L, -1))
    {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b); // add the result to the accumulator
}

int Gsub(lua_State* L)
{
    std::size_t srcl = 0;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checkstring(L, 2);
    const int tr = lua_type(L, 3);
    const int maxS = luaL_optint(L, 4, int(srcl + 1));
    const bool anchor = (*p == '^');
    if (anchor)
        p++;
    int n = 0;
    MatchState ms;
    luaL_Buffer b;
    luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                  "string/function/table expected");
    luaL_buffinit(L, &b);
    InitState(&ms, L, src, srcl);
    while (n < maxS)
    {
        ms.level = 0;
        const char* e = Match(&ms, src, p);
        if (e != nullptr)
        {
            n++;
            Settle(&ms); // the replacement may run script code: settle first
            AddValue(&ms, &b, src, e);
        }
        if (e != nullptr && e > src) // non-empty match?
            src = e;                 // skip it
        else if (src < ms.srcEnd)
            luaL_addchar(&b, *src++);
        else
            break;
        if (anchor)
            break;
    }
    Settle(&ms);
    luaL_addlstring(&b, src, std::size_t(ms.srcEnd - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n); // number of substitutions
    return 2;
}

// string.rep: the stock one builds its result piece by piece, so a huge count runs for seconds
// before the memory cap stops it, and an empty text repeated a huge number of times loops without
// allocating at all. Upvalue 2: the stock rep.
int Rep(lua_State* L)
{
    std::size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Integer count = luaL_checkinteger(L, 2);
    if (length == 0 || count <= 0)
    {
        lua_pushliteral(L, "");
        return 1;
    }
    if (static_cast<std::uint64_t>(count) > HooksAt(L, 1)->memoryLimit(L) / length)
        return luaL_error(L, "resulting string too large");
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// Sets table[name] to function with the hooks as upvalue 1 and, with keepStock, the table's own
// function of that name as upvalue 2.
void Install(lua_State* L, int table, const char* name, lua_CFunction function, const ZelLuaGuardHooks* hooks,
             bool keepStock = false)
{
    lua_pushlightuserdata(L, const_cast<ZelLuaGuardHooks*>(hooks));
    if (keepStock)
        lua_getfield(L, table, name);
    lua_pushcclosure(L, function, keepStock ? 2 : 1);
    lua_setfield(L, table, name);
}

} // namespace

void ZelLuaInstallStringGuards(lua_State* L, int stringTable, const ZelLuaGuardHooks* hooks)
{
    const luaL_Reg functions[] = {
        {"find", &Find},
        {"match", &MatchFunction},
        {"gmatch", &Gmatch},
        {"gsub", &Gsub},
    };
    for (const luaL_Reg& function : functions)
        Install(L, stringTable, function.name, function.func, hooks);
    lua_getfield(L, stringTable, "gfind");
    const bool hasOldName = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (hasOldName)
        Install(L, stringTable, "gfind", &Gmatch, hooks);
    Install(L, stringTable, "rep", &Rep, hooks, true);
}
