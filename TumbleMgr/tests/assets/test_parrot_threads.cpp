// The parrot-model cache: names, one worker per pending load, references, the wait for pending
// loads, and many requests from several threads with a teardown while the loads run; without an
// import plug-in (each parrot an empty model) and with the FBX import plug-in loaded as the game
// host loads it (the real parrot, parrots 1-5 in their own materials).
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TxConsole.h"
#include "TxParrotSlots.h"
#include "TxStockAssets.h"
#include "world/world_fixture.h"
#include "zelPlugInMgr.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVTexture.h"

namespace
{

// A parrot of the level until the parrots exist: it counts the calls to attach its model.
class TestParrot : public CTxWorldObject, public CTxParrotModelUser
{
public:
    TestParrot() { SetHint(0x400000); }
    void TryEnsureModel() override { ++ensured; }
    int ensured = 0;
};

void CollectLine(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority, void* param)
{
    if (format != TX_MSGFMT_TEXT)
        return;
    std::string line;
    for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
        line.push_back(static_cast<char>(*unit));
    static_cast<std::vector<std::string>*>(param)->push_back(line);
}

// Collects the consoles' text lines while it lives.
class ConsoleLines
{
public:
    ConsoleLines() : m_console(new CTxConsole(CZelString("Parrots"), &CollectLine, &lines))
    {
        TumbleMgr_AddConsole(m_console);
    }
    ~ConsoleLines()
    {
        TumbleMgr_RemoveConsole(m_console);
        m_console->Release();
    }
    ConsoleLines(const ConsoleLines&) = delete;
    ConsoleLines& operator=(const ConsoleLines&) = delete;

    std::size_t Count(const std::string& text) const
    {
        std::size_t count = 0;
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                ++count;
        return count;
    }

    std::vector<std::string> lines;

private:
    CTxConsole* m_console;
};

// The plug-in folder of the installation, as the game host loads it (its program folder's
// Data/PlugIns; the tests' program folder is the stage).
std::string PlugInFolder()
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    return (std::filesystem::path(stage != nullptr ? stage : ".") / "Data" / "PlugIns").string();
}

const char* const kParrotNames[] = {"Pimento", "Rufio", "Kestra", "Biscuit", "Tamsin", "Juniper"};

} // namespace

class ParrotTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        TxStockAssetsInit();
    }
    void TearDown() override
    {
        TxStockAssetsShutdown();
        WorldTest::TearDown();
    }
};

TEST_F(ParrotTest, ANamedParrotLoadsOnceAndEachCallAddsAReference)
{
    EXPECT_EQ(nullptr, TumbleMgr_GetParrotModel("pimento", 0));
    EXPECT_EQ(nullptr, TumbleMgr_GetParrotModel("Polly", 1));
    EXPECT_EQ(nullptr, TumbleMgr_GetParrotModel(nullptr, 1));
    EXPECT_EQ(0, TxParrotLoadsStarted("pimento"));

    // The caller holds the slot's lock until it answers, so the worker cannot have stored yet.
    const int pimento = TxParrotLoadsStarted("Pimento");
    const int kestraLoads = TxParrotLoadsStarted("Kestra");
    EXPECT_EQ(nullptr, TumbleMgr_GetParrotModel("Pimento", 0));
    EXPECT_EQ(pimento + 1, TxParrotLoadsStarted("Pimento"));
    CZelVModel* first = TumbleMgr_GetParrotModel("Pimento", 1);
    ASSERT_NE(nullptr, first) << "an unreadable model still gives the parrot an empty one";
    CZelVModel* second = TumbleMgr_GetParrotModel("Pimento", 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(pimento + 1, TxParrotLoadsStarted("Pimento"));
    // The slot holds one reference, each call added one.
    EXPECT_EQ(4, first->AddRef());
    first->Release();
    first->Release();
    second->Release();

    EXPECT_EQ(nullptr, TumbleMgr_GetParrotModel("Kestra", 0));
    EXPECT_EQ(nullptr, TumbleMgr_GetParrotModel("Kestra", 0));
    EXPECT_EQ(kestraLoads + 1, TxParrotLoadsStarted("Kestra")) << "two calls while loading start one worker";
    TumbleMgr_WaitForAllPendingParrotModelLoads(nullptr);
    CZelVModel* kestra = TumbleMgr_GetParrotModel("Kestra", 0);
    ASSERT_NE(nullptr, kestra);
    kestra->Release();
}

// A parrot worker reads through the installed video bridge: replacing the bridge (a level test's
// teardown, the game's shutdown) waits for it, so no worker reads through a freed bridge.
TEST_F(ParrotTest, ReplacingTheVideoBridgeWaitsForThePendingLoads)
{
    EXPECT_EQ(nullptr, TumbleMgr_GetParrotModel("Tamsin", 0)) << "the load is under way";
    TumbleMgr_SetVideoModule(nullptr);
    CZelVModel* tamsin = TumbleMgr_GetParrotModel("Tamsin", 0);
    EXPECT_NE(nullptr, tamsin) << "the load ended before the bridge was taken away";
    if (tamsin != nullptr)
        tamsin->Release();
    TumbleMgr_SetVideoModule(video);
}

TEST_F(ParrotTest, WaitingForThePendingLoadsLetsTheLevelsParrotsAttach)
{
    auto* parrot = new TestParrot();
    auto* other = new CTxWorldObject();
    set->AddWorldObject(parrot, 0);
    set->AddWorldObject(other, 0);
    EXPECT_EQ(nullptr, TumbleMgr_GetParrotModel("Rufio", 0));
    TumbleMgr_WaitForAllPendingParrotModelLoads(set);
    EXPECT_EQ(1, parrot->ensured);
    CZelVModel* rufio = TumbleMgr_GetParrotModel("Rufio", 0);
    ASSERT_NE(nullptr, rufio);
    rufio->Release();
    // Nothing pending: the wait returns at once and still reaches the parrots.
    TumbleMgr_WaitForAllPendingParrotModelLoads(set);
    EXPECT_EQ(2, parrot->ensured);
    parrot->Release();
    other->Release();
}

// Four threads ask for every parrot three times (one waiting in its last round), then a second
// round of loads is torn down while it runs. Answers the first round's models (references the
// caller lets go of) for checks of their own.
std::vector<CZelVModel*> RequestEveryParrotFromManyThreadsAndTearDown()
{
    const char* const* names = kParrotNames;
    int before[6];
    for (int i = 0; i < 6; ++i)
        before[i] = TxParrotLoadsStarted(names[i]);
    // Each requester keeps what it was given: a model's count is plain, so the references are
    // let go on one thread (here, after the requesters are joined).
    std::vector<std::vector<CZelVModel*>> given(4);
    std::vector<std::thread> requesters;
    for (int t = 0; t < 4; ++t)
        requesters.emplace_back(
            [names, &given, t]
            {
                for (int round = 0; round < 3; ++round)
                    for (int i = 0; i < 6; ++i)
                        if (CZelVModel* model = TumbleMgr_GetParrotModel(names[i], (t == 0 && round == 2) ? 1 : 0))
                            given[t].push_back(model);
            });
    for (std::thread& requester : requesters)
        requester.join();
    std::size_t answered = 0;
    for (std::vector<CZelVModel*>& models : given)
    {
        answered += models.size();
        for (CZelVModel* model : models)
            model->Release();
    }
    // Requester 0 waited in its last round: every parrot was loaded by then.
    EXPECT_GE(answered, 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(before[i] + 1, TxParrotLoadsStarted(names[i])) << names[i];
    std::vector<CZelVModel*> loaded;
    for (int i = 0; i < 6; ++i)
        loaded.push_back(TumbleMgr_GetParrotModel(names[i], 0));

    // A second round of loads is started and torn down while it runs.
    TumbleMgr_DestroyParrotModels();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(nullptr, TumbleMgr_GetParrotModel(names[i], 0)) << names[i];
    TxStockAssetsShutdown();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(before[i] + 2, TxParrotLoadsStarted(names[i])) << names[i];
    return loaded;
}

TEST_F(ParrotTest, ManyThreadsRequestEveryParrotAndTeardownJoinsTheLoads)
{
    for (CZelVModel* model : RequestEveryParrotFromManyThreadsAndTearDown())
    {
        ASSERT_NE(nullptr, model);
        model->Release();
    }
}

// Without an import plug-in no model reader takes the parrot resource (an FBX file): each parrot
// still gets a model, an empty one, and the consoles one line per load.
TEST_F(ParrotTest, AnUnreadableParrotResourceGivesAnEmptyModelAndOneLine)
{
    TumbleMgr_DestroyParrotModels();
    std::vector<std::string> lines;
    CTxConsole* console = new CTxConsole(CZelString("Parrots"), &CollectLine, &lines);
    TumbleMgr_AddConsole(console);
    CZelVModel* model = TumbleMgr_GetParrotModel("Tamsin", 1);
    TumbleMgr_RemoveConsole(console);
    console->Release();
    ASSERT_NE(nullptr, model);
    EXPECT_EQ(0, model->IsValid());
    EXPECT_EQ(nullptr, model->GetFirstSubdivision());
    model->Release();
    std::size_t parrotLines = 0;
    for (const std::string& line : lines)
        if (line.find("Parrot mesh 4 could not be read") != std::string::npos)
            ++parrotLines;
    EXPECT_EQ(1u, parrotLines);
}

// The game host loads the installation's content plug-ins once its engines exist, before the core
// asks for any model, and unloads them after the core and the engines are gone (a model the
// plug-in made calls back into it until its last release). These tests do the same.
class ParrotPlugInTest : public ParrotTest
{
protected:
    void SetUp() override
    {
#ifndef TX_TEST_FBX_PLUGIN
        GTEST_SKIP() << "the FBX import plug-in is not part of this build";
#endif
        ParrotTest::SetUp();
        m_started = true;
        ASSERT_GE(zelLoadPlugIns(CZelString(PlugInFolder().c_str())), 1u) << PlugInFolder();
    }
    void TearDown() override
    {
        if (!m_started)
            return;
        ParrotTest::TearDown();
        zelUnloadAllPlugIns();
    }

    // The model's render states' materials, in order.
    static std::vector<CZelVMaterial*> StateMaterials(CZelVModel* model)
    {
        std::vector<CZelVMaterial*> out;
        for (CZelVStateNode* state = model->GetFirstStateNode(); state != nullptr; state = state->GetNextState())
            out.push_back(state->GetMaterial());
        return out;
    }

    // The texture's size and pixels as the driver gives them back.
    struct Picture
    {
        ZELDWORD width = 0, height = 0, bpp = 0;
        std::vector<std::uint8_t> bits;
        bool operator==(const Picture&) const = default;
    };
    static Picture PictureOf(CZelVMaterial* material)
    {
        Picture out;
        if (material == nullptr || material->GetTextureCount() == 0)
            return out;
        CZelVTexture* texture = material->GetTexture(0);
        out = {texture->GetWidth(), texture->GetHeight(), texture->GetBpp(), {}};
        out.bits.resize(std::size_t(texture->GetRowBytes()) * texture->GetHeight());
        texture->GetBits(out.bits.data());
        return out;
    }

private:
    bool m_started = false;
};

TEST_F(ParrotPlugInTest, TheParrotIsTheRealModelReadThroughTheImportPlugIn)
{
    ConsoleLines lines;
    CZelVModel* parrot = TumbleMgr_GetParrotModel("Pimento", 1);
    ASSERT_NE(nullptr, parrot);
    EXPECT_EQ(0u, lines.Count("could not be read"));
    EXPECT_NE(nullptr, parrot->GetSubdivision("parrot_new"));
    float low = -1, high = -1;
    parrot->GetAnimationFrameRange(low, high);
    EXPECT_EQ(1.0f, low);
    EXPECT_EQ(400.0f, high);
    // Parrot 0 keeps the model's own materials: the registry's "PARROT" and "PARROT_WING".
    std::multiset<std::string> names;
    for (CZelVMaterial* material : StateMaterials(parrot))
    {
        ASSERT_NE(nullptr, material);
        names.insert(material->GetName());
        EXPECT_EQ(video->gfxGetMaterial(material->GetName()), static_cast<void*>(material));
    }
    EXPECT_EQ((std::multiset<std::string>{"PARROT", "PARROT_WING"}), names);
    // Its frames are set through the plug-in.
    parrot->SetAnimationFrame(nullptr, 105.5f, 0);
    parrot->Release();
}

TEST_F(ParrotPlugInTest, ParrotsOneToFiveWearTheirOwnBodyAndWingPictures)
{
    struct Parrot
    {
        const char* name;
        std::uint32_t body, wing; // SURFACE resources
    };
    const Parrot parrots[] = {
        {"Rufio", 266, 267}, {"Kestra", 270, 248}, {"Biscuit", 263, 264}, {"Tamsin", 261, 262}, {"Juniper", 268, 269},
    };
    for (const Parrot& p : parrots)
        EXPECT_EQ(nullptr, TumbleMgr_GetParrotModel(p.name, 0)) << p.name;
    CZelVModel* pimento = TumbleMgr_GetParrotModel("Pimento", 1);
    ASSERT_NE(nullptr, pimento);
    CZelVMaterial* shared[2] = {static_cast<CZelVMaterial*>(video->gfxGetMaterial("PARROT")),
                                static_cast<CZelVMaterial*>(video->gfxGetMaterial("PARROT_WING"))};
    // Every parrot model has the render states of parrot 0's, in the same order: one in each
    // shared material.
    const std::vector<CZelVMaterial*> own = StateMaterials(pimento);
    ASSERT_EQ((std::multiset<CZelVMaterial*>{shared[0], shared[1]}),
              std::multiset<CZelVMaterial*>(own.begin(), own.end()));

    std::vector<CZelVMaterial*> worn;
    for (const Parrot& p : parrots)
    {
        SCOPED_TRACE(p.name);
        CZelVModel* model = TumbleMgr_GetParrotModel(p.name, 1);
        ASSERT_NE(nullptr, model);
        EXPECT_NE(pimento, model);
        EXPECT_NE(nullptr, model->GetSubdivision("parrot_new"));
        const std::vector<CZelVMaterial*> materials = StateMaterials(model);
        ASSERT_EQ(own.size(), materials.size());
        CZelVMaterial* body = LoadResourceMaterial(p.body, "SURFACE", nullptr, TXMATERIAL_PNG, 4);
        CZelVMaterial* wing = LoadResourceMaterial(p.wing, "SURFACE", nullptr, TXMATERIAL_PNG, 4);
        ASSERT_NE(nullptr, body);
        ASSERT_NE(nullptr, wing);
        ASSERT_FALSE(PictureOf(body) == PictureOf(wing));
        ASSERT_FALSE(PictureOf(body).bits.empty());
        for (std::size_t i = 0; i < materials.size(); ++i)
        {
            ASSERT_NE(nullptr, materials[i]);
            EXPECT_NE(shared[0], materials[i]);
            EXPECT_NE(shared[1], materials[i]);
            EXPECT_TRUE(materials[i]->IsValid());
            EXPECT_TRUE(PictureOf(own[i] == shared[1] ? wing : body) == PictureOf(materials[i])) << "state " << i;
            worn.push_back(materials[i]);
        }
        body->Release();
        wing->Release();
        // The model still animates through the plug-in in its new materials.
        float low = -1, high = -1;
        model->GetAnimationFrameRange(low, high);
        EXPECT_EQ(400.0f, high);
        model->SetAnimationFrame(nullptr, 250.0f, 0);
        model->Release();
    }
    // Ten materials of their own, one per picture; parrot 0 and the registry keep theirs.
    for (std::size_t i = 0; i < worn.size(); ++i)
        for (std::size_t j = i + 1; j < worn.size(); ++j)
            EXPECT_NE(worn[i], worn[j]) << i << " " << j;
    EXPECT_EQ(own, StateMaterials(pimento));
    EXPECT_STREQ("PARROT", shared[0]->GetName());
    EXPECT_STREQ("PARROT_WING", shared[1]->GetName());
    pimento->Release();
}

TEST_F(ParrotPlugInTest, ManyThreadsReadTheRealParrotAndTeardownJoinsTheLoads)
{
    for (CZelVModel* model : RequestEveryParrotFromManyThreadsAndTearDown())
    {
        ASSERT_NE(nullptr, model);
        EXPECT_NE(nullptr, model->GetSubdivision("parrot_new"));
        model->Release();
    }
}
