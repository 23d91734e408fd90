// The parrot-model cache: names, one worker per pending load, references, the wait for pending
// loads, and many requests from several threads with a teardown while the loads run.
#include <string>
#include <thread>
#include <vector>

#include "TxConsole.h"
#include "TxParrotSlots.h"
#include "TxStockAssets.h"
#include "world/world_fixture.h"
#include "zelVModel.h"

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

TEST_F(ParrotTest, ManyThreadsRequestEveryParrotAndTeardownJoinsTheLoads)
{
    const char* names[] = {"Pimento", "Rufio", "Kestra", "Biscuit", "Tamsin", "Juniper"};
    int before[6];
    for (int i = 0; i < 6; ++i)
        before[i] = TxParrotLoadsStarted(names[i]);
    // Each requester keeps what it was given: a model's count is plain, so the references are
    // let go on one thread (here, after the requesters are joined).
    std::vector<std::vector<CZelVModel*>> given(4);
    std::vector<std::thread> requesters;
    for (int t = 0; t < 4; ++t)
        requesters.emplace_back(
            [&names, &given, t]
            {
                for (int round = 0; round < 3; ++round)
                    for (const char* name : names)
                        if (CZelVModel* model = TumbleMgr_GetParrotModel(name, (t == 0 && round == 2) ? 1 : 0))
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

    // A second round of loads is started and torn down while it runs.
    TumbleMgr_DestroyParrotModels();
    for (const char* name : names)
        EXPECT_EQ(nullptr, TumbleMgr_GetParrotModel(name, 0)) << name;
    TxStockAssetsShutdown();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(before[i] + 2, TxParrotLoadsStarted(names[i])) << names[i];
}

// The parrot resource is one no model reader here takes: each parrot still gets a model, an empty
// one, and the consoles one line per load.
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
