// Particles and emitters: what each type draws, the exact "Type" texts, the script functions and
// their limits, the end of a run, and the emitter's script-only step.
#include <algorithm>
#include <string>

#include "TxChunkSet.h"
#include "TxScriptFactory.h"
#include "parrot_fixture.h"

// Sets up one emitter at (3, 4, 5) in the fixture's level and drives it both directly and through
// Lua. Call wraps a piece of script into a function on the emitter and runs it at once; values the
// script leaves in globals are read back afterwards. Drawing is judged by counting entries in the
// video's call list, so that list is cleared before each Render. The emitter's type decides
// whether it draws itself or the particles it holds.
class EmitterTest : public ParrotTest
{
protected:
    void SetUp() override
    {
        ParrotTest::SetUp();
        emitter = Keep(new CTxParticleEmitter());
        emitter->SetName("Sparks");
        emitter->SetWorld(level);
        float m[16];
        // Three different coordinates, so a mix-up of axes would show in the centre that scripts
        // read back.
        Translation(3, 4, 5, m);
        emitter->SetMatrix(m, 1);
    }

    // Calls the emitter's script function name with the emitter, then the arguments' text.
    void Call(const std::string& body)
    {
        // Each call defines Go anew, with the emitter as e. Variables assigned in the body without
        // "local" become globals and outlive the call.
        Script(emitter, "function Go(e) " + body + " end");
        lua_State* L = State();
        lua_getglobal(L, (std::string(TxGetScriptProcPrefix(emitter).GetString()) + "Go").c_str());
        emitter->PushLuaSelf(L);
        // A failed ASSERT leaves only this helper; the test that called it carries on.
        ASSERT_EQ(0, TxLuaCall(L, 1, 0));
    }

    // Counts entries equal to the whole text, so a longer call that merely contains it is not
    // included.
    long Count(const char* call) { return std::count(video->calls.begin(), video->calls.end(), std::string(call)); }

    CTxParticleEmitter* emitter = nullptr;
};

TEST_F(EmitterTest, PropertiesAndTypeTextsAreExact)
{
    EXPECT_EQ(TX_HINT_PARTICLE_EMITTER, emitter->GetHint());
    EXPECT_STREQ("Single Particle", emitter->GetProperty("Type")->GetString().GetString());
    for (const char* name : {"DefaultSize", "DefaultR", "DefaultG", "DefaultB"})
        EXPECT_EQ(1.0f, emitter->GetProperty(name)->GetFloat()) << name;
    struct Case
    {
        const char* text;
        EParticleEmitterType after;
    };
    // Two spellings select the scripted type, "Scripted" and "scripted"; this is not a general
    // disregard of case, as "SCRIPTED" shows.
    for (const Case& c :
         {Case{"Scripted", TX_EMITTER_SCRIPTED}, Case{"scripted", TX_EMITTER_SCRIPTED},
          Case{"Single Particle", TX_EMITTER_SINGLE_PARTICLE}, Case{"SCRIPTED", TX_EMITTER_SINGLE_PARTICLE}})
    {
        emitter->SetProperty("Type", CTxVariant(c.text));
        EXPECT_EQ(c.after, emitter->GetEmitterType()) << c.text;
    }
    emitter->SetProperty("DefaultSize", CTxVariant(2.5f));
    emitter->SetProperty("DefaultG", CTxVariant(0.25f));
    emitter->SetProperty("DefaultB", CTxVariant(7)); // a boolean: ignored
    EXPECT_EQ(2.5f, emitter->GetDefaultSize());
    EXPECT_EQ(0.25f, emitter->GetDefaultColor().g);
    EXPECT_EQ(1.0f, emitter->GetDefaultColor().b);
    // The value 5 is outside the named types, and the property then reads as a fixed placeholder
    // text.
    emitter->SetEmitterType(static_cast<EParticleEmitterType>(5));
    EXPECT_STREQ("<Unknown>", emitter->GetProperty("Type")->GetString().GetString());

    CTxObject* copy = nullptr;
    // Alpha has no part in the properties set above, so it is given here to show that Copy carries
    // the whole colour.
    emitter->SetDefaultColor(Color4{0.1f, 0.2f, 0.3f, 0.4f});
    emitter->Copy(&copy);
    ASSERT_NE(nullptr, copy);
    auto* twin = dynamic_cast<CTxParticleEmitter*>(copy);
    ASSERT_NE(nullptr, twin);
    EXPECT_EQ(0.4f, twin->GetDefaultColor().a);
    EXPECT_EQ(2.5f, twin->GetDefaultSize());
    copy->Release();

    // The factory makes emitters by their create name.
    CTxVariant name("CreateTxParticleEmitter");
    auto* made = static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(&name));
    // The cast checks the real type of the object made, not just that something came back.
    ASSERT_NE(nullptr, dynamic_cast<CTxParticleEmitter*>(made));
    _TumbleMgr_ScriptDestroy(made);
}

TEST_F(EmitterTest, ASingleParticleDrawsItselfAndAScriptedOneOnlyItsParticles)
{
    emitter->SetDefaultColor(Color4{0.5f, 0.25f, 1.0f, 0.0f});
    emitter->SetEmitterType(TX_EMITTER_SCRIPTED);
    // These three stay with the emitter through both type changes below: ignored while it draws as
    // a single particle, drawn again once it is scripted.
    emitter->CreateParticles(3);
    video->calls.clear();
    emitter->SetEmitterType(TX_EMITTER_SINGLE_PARTICLE);
    emitter->Render();
    EXPECT_EQ(1, Count("push"));
    EXPECT_EQ(1, Count("colour 2")) << "the single disc sets specular too";
    EXPECT_EQ(0, Count("depth 0"));

    video->calls.clear();
    emitter->SetEmitterType(TX_EMITTER_SCRIPTED);
    emitter->Render();
    // One push per disc drawn, so three particles give three; the emitter adds none of its own.
    EXPECT_EQ(3, Count("push"));
    EXPECT_EQ(0, Count("colour 2"));
    EXPECT_EQ(3, Count("depth 0"));

    // A hidden particle or one without size draws nothing; the colour's alpha never matters.
    CTxParticle* first = emitter->GetParticle(0);
    first->SetVisible(0);
    emitter->GetParticle(1)->SetSize(0.0f);
    video->calls.clear();
    emitter->Render();
    // Of three particles one is hidden and one has size zero, which leaves one. That one has alpha
    // 0 from the default colour and is drawn all the same.
    EXPECT_EQ(1, Count("push"));
    EXPECT_EQ(0.0f, emitter->GetParticle(2)->GetColor().a) << "the alpha is stored, not drawn";
}

TEST_F(EmitterTest, ScriptFunctionsMakeParticlesWithinTheirLimits)
{
    emitter->SetEmitterType(TX_EMITTER_SCRIPTED);
    struct Case
    {
        const char* n;
        ZELDWORD made;
    };
    // A count outside 1 to 9999 makes nothing at all instead of being cut to the limit, so 10000
    // gives 0. Fractions are dropped: 2.9 makes 2.
    for (const Case& c : {Case{"0", 0}, Case{"-4", 0}, Case{"10000", 0}, Case{"2.9", 2}, Case{"9999", 9999}})
    {
        emitter->DeleteAllParticles();
        Call(std::string("e:CreateParticles(") + c.n + ")");
        EXPECT_EQ(c.made, emitter->GetParticleCount()) << c.n;
    }
    emitter->DeleteAllParticles();
    // The defaults come first because particles take size and colour when they are made. Indices
    // start at 0, so with two particles GetParticle(1) is the second, while 2 and -1 both give
    // nil.
    Call("e:SetDefaultSize(4) e:SetDefaultColor(0.5, 0.6, 0.7) e:CreateParticles(2)\n"
         "p = e:GetParticle(1) p:SetColor(0.1, 0.2, 0.3) p:SetSize(9)\n"
         "x, y, z = p:GetCenter() missing = e:GetParticle(2) below = e:GetParticle(-1)");
    ASSERT_EQ(2u, emitter->GetParticleCount());
    EXPECT_EQ(4.0f, emitter->GetParticle(0)->GetSize());
    EXPECT_EQ(0.6f, emitter->GetParticle(0)->GetColor().g);
    EXPECT_EQ(9.0f, emitter->GetParticle(1)->GetSize());
    EXPECT_EQ(0.2f, emitter->GetParticle(1)->GetColor().g);
    EXPECT_EQ(1.0f, emitter->GetParticle(1)->GetColor().a);
    // A new particle starts at the emitter's position, hence x = 3 and z = 5.
    EXPECT_EQ(3.0, Global("x"));
    EXPECT_EQ(5.0, Global("z"));
    lua_State* L = State();
    lua_getglobal(L, "missing");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_getglobal(L, "below");
    EXPECT_TRUE(lua_isnil(L, -1));
    // Takes off the two values pushed by lua_getglobal, leaving the shared Lua stack as it was
    // found.
    lua_pop(L, 2);
}

TEST_F(EmitterTest, ScriptsCannotMakeMoreThanTheCap)
{
    // Each request is within the limit for one call, but together they ask for 7 × 9999 = 69,993,
    // so the limit on the total has to stop them.
    for (int i = 0; i < 7; ++i)
        Call("e:CreateParticles(9999)");
    EXPECT_EQ(CTxParticleEmitter::kMaxParticles, emitter->GetParticleCount());
}

TEST_F(EmitterTest, ParticlesAreGoneAfterTheRunAndTheStepIsTheScriptsAlone)
{
    // The counters are set to zero when the script loads, so they count only the calls made below.
    Script(emitter, "steps = 0 begun = 0\n"
                    "function OnSimulationBegin(e) begun = begun + 1 e:CreateParticles(5) end\n"
                    "function OnAction(e, dt) steps = steps + 1 end");
    emitter->SetExecuteActionLoopFlag(1);
    // The emitter takes its start time from the physics clock, so the clock must be set before the
    // run begins.
    physics->elapsed = 3.0f;
    emitter->OnSimulationBegin();
    EXPECT_EQ(1.0, Global("begun"));
    EXPECT_EQ(3.0f, emitter->GetSimulationStartTime());
    EXPECT_EQ(5u, emitter->GetParticleCount());
    emitter->Action(0.1f);
    emitter->Action(0.1f);
    EXPECT_EQ(2.0, Global("steps"));
    // Two steps of 0.1 s reach the script, but the emitter's own time in motion does not advance.
    EXPECT_EQ(0.0f, emitter->GetTimeInMotion());
    emitter->OnSimulationEnd();
    // The script made these particles and never deletes them; ending the run does. Index 0 of the
    // empty list then gives null.
    EXPECT_EQ(0u, emitter->GetParticleCount());
    EXPECT_EQ(nullptr, emitter->GetParticle(0));
}
