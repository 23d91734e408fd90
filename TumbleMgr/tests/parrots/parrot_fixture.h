// What the parrot, particle and trigger-box tests share: the world tests' video module, physics
// stand-in and level, a real scripting engine behind the level's "DominoSet" state, a level that
// notes the parrots' calls, and a sound clip manager whose sources note their pitch, position and
// clips.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "TxParrot.h"
#include "TxParticle.h"
#include "TxRandom.h"
#include "TxScriptBridge.h"
#include "TxSoundClipMgr.h"
#include "TxTriggerBox.h"
#include "world/world_fixture.h"
#include "zelASource.h"
#include "zelLua.h"
#include "zelScriptingEngine.h"
#include "zelVFindPoly.h"
#include "zelVModel.h"

// A level that notes the parrots' calls (and otherwise does what the container does).
class ParrotSet : public RecordingSet
{
public:
    void OnParrotFlightComplete(CTxWorldObject* parrot) override
    {
        flights.push_back(static_cast<CTxParrot*>(parrot));
        CTxBasicDominoSet::OnParrotFlightComplete(parrot);
    }
    void OnParrotModelLoadComplete(CTxWorldObject* parrot) override
    {
        arrivals.push_back(static_cast<CTxParrot*>(parrot));
        CTxBasicDominoSet::OnParrotModelLoadComplete(parrot);
    }
    std::vector<CTxParrot*> flights;
    std::vector<CTxParrot*> arrivals;
};

class NotingSource : public CZelASource
{
public:
    NotingSource() : CZelASource(nullptr) {}
    void SetPitch(float pitch) override { pitches.push_back(pitch); }
    void SetPosition(const VTriple& position) override { m_vPosition = position; }
    void PlaySoundClip(CZelASoundClip*, int) override {}
    void PlaySoundTrack(const T_ZELArray<CZelASoundClip*>&, int) override {}
    void Stop() override {}
    int IsPlaying() override { return 0; }
    std::vector<float> pitches;
};

struct SourcePlay
{
    std::string clip;
    int loop;
};

class NotingSoundClipMgr : public CTxoSoundClipMgr
{
public:
    CZelASource* PlaySoundClipAt(const VTriple&, const char*, int) override { return nullptr; }
    CZelASource* PlaySoundClipAtObject(CTxWorldObject*, const char*, int) override { return nullptr; }
    CZelASource* PlaySoundClipAtGroup(CTxWorldObjectGroup*, const char*, int) override { return nullptr; }
    void PlaySoundClipOnSource(CZelASource*, const char* name, int flags) override { plays.push_back({name, flags}); }
    void SetSourceGain(CZelASource*, float gain) override { gains.push_back(gain); }
    void PlayMusicClip(const char*) override {}
    void PlayMusicTrack(const T_ZELArray<CZelString*>&) override {}
    void StopMusic() override {}
    void StopAllSounds() override {}
    void StopSource(CZelASource*) override { ++stops; }
    VTriple GetListenerPosition() override { return VTriple{}; }
    void SetListenerPosition(const VTriple&) override {}
    void SetListenerOrientation(const VTriple&, const VTriple&) override {}
    CZelASource* CreateSource() override
    {
        auto* source = new NotingSource();
        sources.push_back(source);
        return source;
    }
    void DestroySource(CZelASource* source) override
    {
        ++destroyed;
        static_cast<NotingSource*>(source)->Release();
    }
    void PlayDominoFallSound(CZelASource*, CTxWorldObject*) override {}
    void Clear()
    {
        plays.clear();
        gains.clear();
    }

    std::vector<SourcePlay> plays;
    std::vector<float> gains;
    std::vector<NotingSource*> sources;
    int stops = 0;
    int destroyed = 0;
};

class ParrotTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        set->Release();
        level = new ParrotSet();
        set = level;
        scripting = new CZelScriptingEngine();
        bridge = new CTxZelScriptingModule(scripting);
        TumbleMgr_SetScriptingModule(bridge);
        SetSoundClipManager(&sounds);
        CTxParrot::SetConstructionSeedForTest(1234);
    }

    void TearDown() override
    {
        for (CTxWorldObject* object : made)
            object->Release();
        made.clear();
        // The level lets go of its objects while their sounds can still be handed back.
        level->Unload();
        CTxParrot::SetConstructionSeedForTest(0);
        SetSoundClipManager(nullptr);
        TxLuaFreeState(TX_DOMINO_SET_STATE);
        TumbleMgr_SetScriptingModule(nullptr);
        bridge->Release();
        scripting->Release();
        TumbleMgr_DestroyParrotModels();
        WorldTest::TearDown();
    }

    // A parrot of the level, placed at the matrix (identity by default), released by the fixture.
    CTxParrot* MakeParrot(const char* name, const float* matrix = nullptr)
    {
        auto* parrot = new CTxParrot(level, name);
        parrot->Init();
        parrot->SetWorld(level);
        parrot->SetMatrix(matrix != nullptr ? matrix : kIdentity, 1);
        made.push_back(parrot);
        return parrot;
    }

    template <class T> T* Keep(T* object)
    {
        made.push_back(object);
        return object;
    }

    // Runs the text in the level's state as the level does (owner's prefix given) and prepares
    // the owner.
    void Script(CTxWorldObject* owner, const std::string& text)
    {
        const CZelString massaged = TxMassageScriptContent(CZelString(text.c_str()), TxGetScriptProcPrefix(owner));
        ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, massaged.GetString()));
        owner->PrepareLuaEvents();
    }

    lua_State* State() { return TxGetLuaState(TX_DOMINO_SET_STATE); }

    double Global(const char* name)
    {
        lua_State* L = State();
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    // Steps the parrot for seconds in steps of dt.
    static void Run(CTxParrot* parrot, float seconds, float dt = 1.0f / 60.0f)
    {
        const int steps = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < steps; ++i)
            parrot->Action(dt);
    }

    ParrotSet* level = nullptr;
    CZelScriptingEngine* scripting = nullptr;
    CTxZelScriptingModule* bridge = nullptr;
    NotingSoundClipMgr sounds;
    std::vector<CTxWorldObject*> made;
};
