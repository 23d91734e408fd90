// Particles (one billboard each) and particle emitters (one disc of their own, or the particles a
// level script makes during a simulation).
#include "TxParticle.h"

#include <cmath>
#include <cstring>

#include "../shapes/TxShapeSupport.h"
#include "TumbleMgr.h"
#include "TxPhysicsModule.h"
#include "TxStockAssets.h"
#include "TxVariant.h"
#include "TxWorldObjectLuaRows.h"
#include "zelLua.h"

namespace
{

// Draws particles as glowing discs and runs the emitters that show them. An emitter either draws
// one disc from its own default size and colour, or draws the list of particles that a script had
// it create. Those defaults exist both as properties and as members: the setters write both, and
// OnPropertyChanged carries property edits over to the members that drawing and creation use.
// CreateParticles fills the list up to a fixed limit, and DeleteAllParticles empties it when the
// simulation ends or the emitter is destroyed.
const char kSingle[] = "Single Particle";
// Both texts are stored as values of the "Type" property and compared in OnPropertyChanged, so a
// value written with a different text would no longer select its mode.
const char kScripted[] = "Scripted";

// The float of a float value; false for any other type (a vector included).
bool FloatOf(const CTxVariant& value, float& out)
{
    // The type alone is not enough, since a value of float type can be longer than one float. On
    // failure out keeps its old value.
    if (value.GetType() != TXVAR_FLOAT || value.GetLength() > sizeof(float))
        return false;
    out = value.GetFloat();
    return true;
}

// Stays a double so that callers can check the range before they convert to an integer. Anything
// that is not a number gives 0.
double Number(lua_State* L, int index)
{
    return lua_isnumber(L, index) ? lua_tonumber(L, index) : 0.0;
}

// The disc of a particle or a single-particle emitter at c with the colour (alpha 1).
void DrawDisc(CTxVideoModule* video, const VTriple& c, float size, const Color4& colour, bool withSpecular, bool depth)
{
    // The push and pop keep the material, blending and depth settings from leaking into whatever
    // is drawn next.
    video->gfxPushState();
    video->gfxMaterial(TumbleMgr_GetRadialGradient());
    video->gfxMaterialColor(TXMATCLR_AMBIENT, colour.r, colour.g, colour.b, 1.0f);
    video->gfxMaterialColor(TXMATCLR_DIFFUSE, colour.r, colour.g, colour.b, 1.0f);
    if (withSpecular)
        video->gfxMaterialColor(TXMATCLR_SPECULAR, colour.r, colour.g, colour.b, 1.0f);
    // Source alpha with a destination factor of one adds light to the picture: 0.5 drawn at alpha
    // 1 over 0.3 gives 0.8. Overlapping discs therefore grow brighter and do not hide each other.
    video->gfxSrcBlendFunc(TXBLEND_SRC_ALPHA);
    video->gfxDstBlendFunc(TXBLEND_ONE);
    if (depth)
        video->gfxDepthFunc(TXDEPTH_TEST_WRITE);
    // The size is the full width of the disc and the billboard takes half of it, so a size of 3
    // passes 1.5.
    video->gfxDrawBillboard(c, size * 0.5f, 1.0f, 10000.0f);
    video->gfxPopState();
}

VTriple Translation(const float* m)
{
    return VTriple{m[12], m[13], m[14]};
}

} // namespace

// --- CTxParticle ---

CTxParticle::CTxParticle()
{
    TumbleMgr_GetRadialGradient();
}

// Size, colour and visibility are members of this class that the base class's Copy does not know,
// so the initialiser list takes them over. Copy then fills the world object's part in place.
CTxParticle::CTxParticle(const CTxParticle& other)
    : CTxWorldObject(), m_fSize(other.m_fSize), m_Color(other.m_Color), m_bShown(other.m_bShown)
{
    CTxObject* target = this;
    const_cast<CTxParticle&>(other).CTxWorldObject::Copy(&target);
}

CTxParticle::CTxParticle(lua_State*) : CTxParticle() {}

CTxParticle::~CTxParticle() = default;

void CTxParticle::Render()
{
    CTxVideoModule* video = GetVideoModule();
    // The negated test skips a NaN size as well as zero and negative ones.
    if (m_bShown == 0 || !(m_fSize > 0.0f) || video == nullptr)
        return;
    DrawDisc(video, Translation(GetMatrix()), m_fSize, m_Color, false, true);
}

void CTxParticle::PushLuaSelf(lua_State* L)
{
    EnsureLuaClass(L);
    CZelLuaBinder<CTxParticle>::push(L, this, false);
}

const char CTxParticle::luaclassName[] = "CTxParticle";

// The macro puts the world object's rows first and brings its own trailing comma, which is why
// none follows it here.
const CZelLuaBinder<CTxParticle>::LuaRegType CTxParticle::luamethods[] = {
    TX_WORLD_OBJECT_LUA_ROWS{"SetVisible", &CTxParticle::LuaSetVisible},
    {"GetCenter", &CTxParticle::LuaGetParticleCenter},
    {"SetColor", &CTxParticle::LuaSetColor},
    {"SetSize", &CTxParticle::LuaSetSize},
    {nullptr, nullptr},
};

// Public to the emitter as well: LuaGetParticle pushes a particle without PushLuaSelf and has to
// register the class itself.
void CTxParticle::EnsureLuaClass(lua_State* L)
{
    if (L == nullptr)
        return;
    lua_getglobal(L, luaclassName);
    const bool bound = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!bound)
        CZelLuaBinder<CTxParticle>::Register(L);
}

int CTxParticle::LuaSetVisible(lua_State* L)
{
    // The argument is cut to a whole number, so 0.5 hides the particle just as 0 does.
    SetVisible(static_cast<int>(std::trunc(Number(L, 1))));
    return 0;
}

int CTxParticle::LuaGetParticleCenter(lua_State* L)
{
    const float* m = GetMatrix();
    lua_pushnumber(L, m[12]);
    lua_pushnumber(L, m[13]);
    lua_pushnumber(L, m[14]);
    return 3;
}

int CTxParticle::LuaSetColor(lua_State* L)
{
    SetColor(static_cast<float>(Number(L, 1)), static_cast<float>(Number(L, 2)), static_cast<float>(Number(L, 3)),
             1.0f);
    return 0;
}

int CTxParticle::LuaSetSize(lua_State* L)
{
    SetSize(static_cast<float>(Number(L, 1)));
    return 0;
}

// --- CTxParticleEmitter ---

CTxParticleEmitter::CTxParticleEmitter()
    : CTxWorldObject(nullptr, "tumblemgr.dll", "_TumbleMgr_ScriptCreate", nullptr, "_TumbleMgr_ScriptDestroy", nullptr)
{
    Construct();
}

// Calls this class's Copy and not only the base's, so the type, default size and default colour
// come along. Particles that the source currently holds are not duplicated.
CTxParticleEmitter::CTxParticleEmitter(const CTxParticleEmitter& other) : CTxParticleEmitter()
{
    CTxObject* target = this;
    const_cast<CTxParticleEmitter&>(other).Copy(&target);
}

CTxParticleEmitter::CTxParticleEmitter(lua_State*) : CTxParticleEmitter() {}

void CTxParticleEmitter::Construct()
{
    TxShape::SetFactoryNames(this, "ParticleEmitter");
    SetScriptType(static_cast<ETxScriptType>(0));
    SetHint(TX_HINT_PARTICLE_EMITTER);
    TumbleMgr_GetRadialGradient();
    SetDefaultProperties();
}

CTxParticleEmitter::~CTxParticleEmitter()
{
    if (CZelVModel* model = GetModel())
        SetModel(model, 1);
    DeleteAllParticles();
}

// Updates the member and the "Type" property together and attaches the list of allowed texts to
// the value before it is stored. A type outside the two known ones is written as "<Unknown>",
// which OnPropertyChanged matches to neither mode.
void CTxParticleEmitter::SetEmitterType(EParticleEmitterType type)
{
    m_eType = type;
    CTxVariant value(type == TX_EMITTER_SINGLE_PARTICLE ? kSingle
                     : type == TX_EMITTER_SCRIPTED      ? kScripted
                                                        : "<Unknown>");
    value.AddPossibleValue(CTxVariant(kScripted));
    value.AddPossibleValue(CTxVariant(kSingle));
    CTxWorldObject::SetProperty("Type", value);
}

void CTxParticleEmitter::SetDefaultSize(float size)
{
    CTxWorldObject::SetProperty("DefaultSize", CTxVariant(size));
    m_fDefaultSize = size;
}

// The colour is split over three properties. Alpha has no property and lives only in the member.
void CTxParticleEmitter::SetDefaultColor(const Color4& colour)
{
    CTxWorldObject::SetProperty("DefaultR", CTxVariant(colour.r));
    CTxWorldObject::SetProperty("DefaultG", CTxVariant(colour.g));
    CTxWorldObject::SetProperty("DefaultB", CTxVariant(colour.b));
    m_DefaultColor = colour;
}

// Adds up to count particles with the current defaults and returns how many were made. With room
// for 10 and a count of 25, it makes 10 and reports 15 as refused. Changing the defaults later
// does not touch particles that already exist.
ZELDWORD CTxParticleEmitter::CreateParticles(ZELDWORD count)
{
    // The subtraction is unsigned, so it relies on the list never holding more than kMaxParticles;
    // beyond that the room would wrap to a huge number.
    ZELDWORD room = kMaxParticles - m_Particles.GetSize();
    if (count > room)
    {
        if (m_bCapLogged == 0)
        {
            // The flag limits the warning to one for each emitter, so a script that keeps asking
            // cannot flood the log. The message needs the requested count, so it goes out before
            // count is lowered.
            m_bCapLogged = 1;
            Log(TX_MSG_WARNING, "The emitter '%s' holds at most %u particles; %u were asked for beyond that", GetName(),
                static_cast<unsigned>(kMaxParticles), static_cast<unsigned>(count - room));
        }
        count = room;
    }
    for (ZELDWORD i = 0; i < count; ++i)
    {
        auto* particle = new CTxParticle();
        particle->SetSize(m_fDefaultSize);
        particle->SetColor(m_DefaultColor);
        // A new particle starts at the emitter's current place and orientation.
        particle->SetMatrix(GetMatrix(), 1);
        // The list holds plain pointers and takes charge of the new particle; DeleteAllParticles
        // gives it up through Release.
        m_Particles.Add(particle);
    }
    return count;
}

void CTxParticleEmitter::DeleteAllParticles()
{
    for (ZELDWORD i = 0; i < m_Particles.GetSize(); ++i)
        m_Particles[i]->Release();
    // Clearing after the releases leaves no stale pointers for Render or GetParticle, and a second
    // call finds nothing to do.
    m_Particles.Clear();
}

// Carries a property edit over to the matching member. The members are assigned directly, because
// the setters would write the property again. A value of the wrong type or an unknown type text
// leaves the member as it was.
void CTxParticleEmitter::OnPropertyChanged(const char* name, const CTxVariant& value)
{
    if (name == nullptr)
        return;
    float number = 0.0f;
    if (std::strcmp(name, "Type") == 0)
    {
        if (value.GetType() != TXVAR_STRING)
            return;
        const CZelString text = value.GetString();
        if (text == kSingle)
            m_eType = TX_EMITTER_SINGLE_PARTICLE;
        else if (text == kScripted)
            m_eType = TX_EMITTER_SCRIPTED;
    }
    else if (std::strcmp(name, "DefaultSize") == 0 && FloatOf(value, number))
        m_fDefaultSize = number;
    else if (std::strcmp(name, "DefaultR") == 0 && FloatOf(value, number))
        m_DefaultColor.r = number;
    else if (std::strcmp(name, "DefaultG") == 0 && FloatOf(value, number))
        m_DefaultColor.g = number;
    else if (std::strcmp(name, "DefaultB") == 0 && FloatOf(value, number))
        m_DefaultColor.b = number;
}

// With a null *target it makes a new emitter; otherwise it fills the given object. The base class
// copies its share first, and the emitter's own fields follow only if the target is an emitter
// other than this one.
void CTxParticleEmitter::Copy(CTxObject** target)
{
    if (target == nullptr)
        return;
    if (*target == nullptr)
    {
        auto* made = new CTxParticleEmitter();
        if (made == nullptr)
        {
            Log(TX_MSG_ERROR, "A copy of the object '%s' could not be allocated", GetName());
            return;
        }
        *target = made;
    }
    CTxWorldObject::Copy(target);
    auto* copy = dynamic_cast<CTxParticleEmitter*>(*target);
    if (copy == nullptr || copy == this)
        return;
    copy->m_eType = m_eType;
    copy->m_fDefaultSize = m_fDefaultSize;
    copy->m_DefaultColor = m_DefaultColor;
}

// Starts with size 1 and full red, green and blue, which is white, as a single-particle emitter.
void CTxParticleEmitter::SetDefaultProperties()
{
    for (const char* name : {"DefaultSize", "DefaultR", "DefaultG", "DefaultB"})
        SetProperty(name, CTxVariant(1.0f));
    SetEmitterType(TX_EMITTER_SINGLE_PARTICLE);
    SetDefaultPropertyDisplayNames();
}

void CTxParticleEmitter::SetDefaultPropertyDisplayNames()
{
    const struct
    {
        const char* name;
        const char* display;
    } rows[] = {{"DefaultSize", "Default Size"},
                {"DefaultR", "Default Red"},
                {"DefaultG", "Default Green"},
                {"DefaultB", "Default Blue"}};
    for (const auto& row : rows)
    {
        SetPropertyDisplayName(row.name, row.display);
        SetPropertyCategory(row.name, CZelString("Defaults"));
    }
    // Looks like a no-op, but writing the type again gives the property back its list of allowed
    // texts.
    SetEmitterType(GetEmitterType());
}

void CTxParticleEmitter::OnSimulationBegin()
{
    CTxPhysicsModule* physics = GetPhysicsModule();
    // The start time is set before the event, so a script handler already finds it in place.
    // Without a physics module it is 0.
    SetSimulationStartTime(physics != nullptr ? physics->GetElapsedTime() : 0.0f);
    InvokeSimulationBeginEvent();
}

void CTxParticleEmitter::OnSimulationEnd()
{
    CTxWorldObject::OnSimulationEnd();
    // Particles made by scripts last for one simulation only; the base class finishes its own
    // ending while they still exist.
    DeleteAllParticles();
}

int CTxParticleEmitter::Action(float dt)
{
    ActionScripts(dt);
    return 0;
}

// In single-particle mode the list is ignored and the emitter draws itself from its defaults.
// Otherwise each particle decides by its own visibility and size whether it appears.
void CTxParticleEmitter::Render()
{
    if (m_eType == TX_EMITTER_SINGLE_PARTICLE)
    {
        if (CTxVideoModule* video = GetVideoModule())
            DrawDisc(video, Translation(GetMatrix()), m_fDefaultSize, m_DefaultColor, true, false);
        return;
    }
    for (ZELDWORD i = 0; i < m_Particles.GetSize(); ++i)
        m_Particles[i]->Render();
}

void CTxParticleEmitter::PushLuaSelf(lua_State* L)
{
    EnsureLuaClass(L);
    CZelLuaBinder<CTxParticleEmitter>::push(L, this, false);
}

const char CTxParticleEmitter::luaclassName[] = "CTxParticleEmitter";

const CZelLuaBinder<CTxParticleEmitter>::LuaRegType CTxParticleEmitter::luamethods[] = {
    TX_WORLD_OBJECT_LUA_ROWS{"CreateParticles", &CTxParticleEmitter::LuaCreateParticles},
    {"DeleteAllParticles", &CTxParticleEmitter::LuaDeleteAllParticles},
    {"GetParticle", &CTxParticleEmitter::LuaGetParticle},
    {"SetDefaultColor", &CTxParticleEmitter::LuaSetDefaultColor},
    {"SetDefaultSize", &CTxParticleEmitter::LuaSetDefaultSize},
    {nullptr, nullptr},
};

void CTxParticleEmitter::EnsureLuaClass(lua_State* L)
{
    if (L == nullptr)
        return;
    lua_getglobal(L, luaclassName);
    const bool bound = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!bound)
        CZelLuaBinder<CTxParticleEmitter>::Register(L);
}

int CTxParticleEmitter::LuaCreateParticles(lua_State* L)
{
    const double n = std::trunc(Number(L, 1));
    // The range is tested on the double, because converting a negative, NaN or huge value to an
    // unsigned integer is undefined. A request for 9999.9 passes as 9999, while 10000 creates
    // nothing at all.
    if (n > 0.0 && n < 10000.0)
        CreateParticles(static_cast<ZELDWORD>(n));
    return 0;
}

int CTxParticleEmitter::LuaDeleteAllParticles(lua_State*)
{
    DeleteAllParticles();
    return 0;
}

int CTxParticleEmitter::LuaGetParticle(lua_State* L)
{
    const double index = std::trunc(Number(L, 1));
    // Indexes count from 0, unlike Lua's own tables. With three particles, 2.9 is cut to 2 and
    // gives the last one, while 3 returns no result. The negated test also catches NaN.
    if (!(index >= 0.0) || index >= static_cast<double>(m_Particles.GetSize()))
        return 0;
    CTxParticle* particle = m_Particles[static_cast<ZELDWORD>(index)];
    CTxParticle::EnsureLuaClass(L);
    CZelLuaBinder<CTxParticle>::push(L, particle, false);
    return 1;
}

int CTxParticleEmitter::LuaSetDefaultColor(lua_State* L)
{
    SetDefaultColor(Color4{static_cast<float>(Number(L, 1)), static_cast<float>(Number(L, 2)),
                           static_cast<float>(Number(L, 3)), 1.0f});
    return 0;
}

int CTxParticleEmitter::LuaSetDefaultSize(lua_State* L)
{
    SetDefaultSize(static_cast<float>(Number(L, 1)));
    return 0;
}

CTxWorldObject* TxCreateParticleEmitter()
{
    return new CTxParticleEmitter();
}
