// Particles and particle emitters. A particle is a world object drawn as one camera-facing disc,
// the core's radial gradient in one colour and one size; it is never placed in a level by itself.
// An emitter (hint 8, made by the script factory) shows itself as one such disc ("Single
// Particle") or hands its particles to the level script ("Scripted"), which makes, moves, colours
// and sizes them while a simulation runs; the simulation's end deletes them. Both are used on the
// thread that steps the level.
#pragma once

#include "TxWorldObject.h"
#include "zelArray.h"

constexpr std::uint32_t TX_HINT_PARTICLE_EMITTER = 8;
// The level record of an emitter: a chunk set named after it holding its details.
constexpr ZELDWORD TX_CHUNK_PARTICLE_EMITTER = 0x80000310u;

class TX_API CTxParticle : public CTxWorldObject
{
public:
    CTxParticle();
    CTxParticle(const CTxParticle& other);
    explicit CTxParticle(lua_State* L);
    ~CTxParticle() override;

    float GetSize() const { return m_fSize; }
    void SetSize(float size) { m_fSize = size; }
    Color4 GetColor() const { return m_Color; }
    void SetColor(const Color4& colour) { m_Color = colour; }
    void SetColor(float r, float g, float b, float a) { m_Color = Color4{r, g, b, a}; }
    // The particle's own visibility (not the world object's visible flag).
    int GetVisible() const override { return m_bShown; }
    void SetVisible(int shown) { m_bShown = shown; }

    // No properties of its own.
    void SetDefaultProperties() override {}
    void SetDefaultPropertyDisplayNames() override {}
    // One billboard at the matrix translation, the colour with alpha 1; nothing while hidden or
    // with a size not above 0.
    void Render() override;
    void PushLuaSelf(lua_State* L) override;

    // The Lua class "CTxParticle": the world object's methods, then SetVisible, GetCenter (the
    // matrix translation), SetColor and SetSize.
    static const char luaclassName[];
    static const CZelLuaBinder<CTxParticle>::LuaRegType luamethods[];
    static void EnsureLuaClass(lua_State* L);
    int LuaSetVisible(lua_State* L);
    int LuaGetParticleCenter(lua_State* L);
    int LuaSetColor(lua_State* L);
    int LuaSetSize(lua_State* L);

private:
    float m_fSize = 1.0f;
    Color4 m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    int m_bShown = 1;
};

enum EParticleEmitterType : int
{
    TX_EMITTER_SINGLE_PARTICLE = 0,
    TX_EMITTER_SCRIPTED = 1,
};

class TX_API CTxParticleEmitter : public CTxWorldObject
{
public:
    // Scripted particles an emitter holds at most: a script asking for more gets up to this many.
    static constexpr ZELDWORD kMaxParticles = 65535;

    CTxParticleEmitter();
    CTxParticleEmitter(const CTxParticleEmitter& other);
    explicit CTxParticleEmitter(lua_State* L);
    ~CTxParticleEmitter() override;

    EParticleEmitterType GetEmitterType() const { return m_eType; }
    // Stores the type and sets "Type" to "Single Particle", "Scripted" or "<Unknown>".
    void SetEmitterType(EParticleEmitterType type);
    float GetDefaultSize() const { return m_fDefaultSize; }
    void SetDefaultSize(float size);
    Color4 GetDefaultColor() const { return m_DefaultColor; }
    void SetDefaultColor(const Color4& colour);

    // The scripted particles (owned), in the order made.
    ZELDWORD GetParticleCount() const { return m_Particles.GetSize(); }
    CTxParticle* GetParticle(ZELDWORD index) const
    {
        return index < m_Particles.GetSize() ? m_Particles[index] : nullptr;
    }
    // Appends count particles of the default size and colour at the emitter's matrix, never past
    // kMaxParticles (the first call cut short logs one warning). The number made.
    ZELDWORD CreateParticles(ZELDWORD count);
    void DeleteAllParticles();

    void OnPropertyChanged(const char* name, const CTxVariant& value) override;
    void Copy(CTxObject** target) override;
    void SetDefaultProperties() override;
    void SetDefaultPropertyDisplayNames() override;
    // The "OnSimulationBegin" handler only (with the start time taken).
    void OnSimulationBegin() override;
    // The world object's end, then every particle deleted.
    void OnSimulationEnd() override;
    // Only the script part of a step: "OnAction" and the due timers.
    int Action(float dt) override;
    void Render() override;
    int SupportsTransformType(int type) override { return type >= 1 && type <= 11 ? 1 : 0; }
    void PushLuaSelf(lua_State* L) override;

    // The Lua class "CTxParticleEmitter": the world object's methods, then CreateParticles,
    // DeleteAllParticles, GetParticle, SetDefaultColor and SetDefaultSize.
    static const char luaclassName[];
    static const CZelLuaBinder<CTxParticleEmitter>::LuaRegType luamethods[];
    static void EnsureLuaClass(lua_State* L);
    int LuaCreateParticles(lua_State* L);
    int LuaDeleteAllParticles(lua_State* L);
    int LuaGetParticle(lua_State* L);
    int LuaSetDefaultColor(lua_State* L);
    int LuaSetDefaultSize(lua_State* L);

private:
    void Construct();

    EParticleEmitterType m_eType = TX_EMITTER_SINGLE_PARTICLE;
    float m_fDefaultSize = 1.0f;
    Color4 m_DefaultColor{1.0f, 1.0f, 1.0f, 1.0f};
    T_ZELArray<CTxParticle*> m_Particles; // one reference each
    int m_bCapLogged = 0;
};

// The script factory's pair for "CreateTxParticleEmitter" / "DestroyTxParticleEmitter".
TX_API CTxWorldObject* TxCreateParticleEmitter();
