// The bake window over the engine's bake thread, the test's loop being its interface thread: the
// log lines arrive in the order the engine logged them, the bar ends full and the button reads
// "Close" only from 0.99999; closing before the end cancels the bake, leaves no light map and still
// marks the document modified (a press midway, under the X server: test_worker_dialogs.cpp); a
// line logged after the window closed goes nowhere.
#include <mutex>

#include "BakeLightMap.h"
#include "document_fixture.h"
#include "edit/EditHosts.h"
#include "edit/EditMesh.h"
#include "edit/EditOperations.h"
#include "lit_room_fixture.h"
#include "wait_support.h"
#include "zelConsole.h"
#include "zelVideoEngine.h"

using namespace editor;
using namespace editortest;

namespace
{
// Every text line the engine logs, in order, from whichever thread logs it.
struct LineRecorder
{
    static int Receive(CZelConsole*, const void* data, EZelConMsgFormat format, EZelConMsgType type, EZelConMsgPriority,
                       void* param)
    {
        auto* self = static_cast<LineRecorder*>(param);
        const ConsoleEvent event = ReadConsoleEvent(data, format, type);
        std::lock_guard<std::mutex> hold(self->lock);
        if (event.kind == ConsoleEvent::EKind::Text)
            self->lines.push_back(event.text);
        return 0;
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> hold(lock);
        return lines;
    }
    std::mutex lock;
    std::vector<std::string> lines;
};

class BakeWindowTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(doc->NewLevel());
        set = doc->GetLevel();
        recorder = new CZelConsole("Recorder", &LineRecorder::Receive, &recorded);
        headless->engine->AddConsole(recorder);
    }
    void TearDown() override
    {
        headless->engine->RemoveConsole(recorder);
        recorder->Release();
        DocumentTest::TearDown();
    }

    CTxBasicDominoSet* set = nullptr;
    LineRecorder recorded;
    CZelConsole* recorder = nullptr;
};

// The light-map command's windows for the tests: "Go" at once; the bake window pumped until the
// bar passes the given position, then closed.
class ClosingBakeOpener : public CScriptedDialogOpener
{
public:
    ClosingBakeOpener(CZelVideoEngine* video, CTxBasicDominoSet* set, int closeAt)
        : m_pVideo(video), m_pSet(set), m_nCloseAt(closeAt)
    {
    }
    bool RunBakeSettings() override { return true; }
    void RunBakeLightMap() override
    {
        CBakeLightMapModel window(std::make_shared<CWorkerMailbox>(), m_pVideo, m_pSet);
        ASSERT_TRUE(window.Start());
        EXPECT_TRUE(Eventually([&] {
            window.Pump();
            return window.GetBarPosition() >= m_nCloseAt;
        }));
        closedAt = window.GetBarPosition();
        closedWith = window.GetButtonText();
    }
    int closedAt = 0;
    std::string closedWith;

private:
    CZelVideoEngine* m_pVideo;
    CTxBasicDominoSet* m_pSet;
    int m_nCloseAt;
};

TEST(BakeWindow, TheButtonReadsCloseFromTheLastHundredThousandth)
{
    struct Case
    {
        float fraction;
        const char* button;
        int bar;
    };
    const Case cases[] = {
        {0.5f, "Cancel", 5000}, {0.9999f, "Cancel", 9999}, {0.99999f, "Close", 9999}, {1.0f, "Close", 10000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fraction);
        CBakeLightMapModel window(std::make_shared<CWorkerMailbox>(), nullptr, nullptr);
        ConsoleEvent event;
        event.kind = ConsoleEvent::EKind::Progress;
        event.fraction = c.fraction;
        window.OnConsoleEvent(event);
        EXPECT_STREQ(c.button, window.GetButtonText());
        EXPECT_EQ(c.bar, window.GetBarPosition());
    }
}

TEST_F(BakeWindowTest, ABakeRunToItsEndShowsTheLogInOrderAndKeepsItsLightMaps)
{
    ASSERT_TRUE(BuildLitRoom(*set, 0.75f));
    {
        CBakeLightMapModel window(std::make_shared<CWorkerMailbox>(), headless->engine, set);
        ASSERT_TRUE(window.Start());
        EXPECT_STREQ("Cancel", window.GetButtonText());
        ASSERT_TRUE(Eventually([&] {
            window.Pump();
            return window.ReachedEnd();
        }));
        EXPECT_EQ(10000, window.GetBarPosition());
        EXPECT_STREQ("Close", window.GetButtonText());
        // "Close": the bake's last steps are waited for, not cancelled.
        window.Close();
        const std::vector<std::string> lines = recorded.Lines();
        ASSERT_FALSE(lines.empty());
        // Every line the window took is the engine's, in the engine's order.
        const std::vector<std::string>& shown = window.GetLog();
        ASSERT_LE(shown.size(), lines.size());
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), lines.begin()));
    }
    EXPECT_GT(LightMapCount(*set), 0u);
    EXPECT_EQ(0, set->GetModel()->IsBakingLightMap());
}

TEST_F(BakeWindowTest, ClosingBeforeTheEndCancelsLeavesNoLightMapAndMarksTheDocumentModified)
{
    // A fine quality: many lumels, so the bar passes its middle long before its end.
    ASSERT_TRUE(BuildLitRoom(*set, 12.0f));
    doc->SetModified(false);
    // Closed before the window has shown the end: whether the engine is still at it or has just
    // finished, the bake's result goes.
    ClosingBakeOpener opener(headless->engine, set, 0);
    EditContext context;
    context.doc = doc.get();
    context.set = set;
    context.dialogs = &opener;
    BuildLightMap(context);
    EXPECT_STREQ("Cancel", opener.closedWith.c_str());
    EXPECT_LT(opener.closedAt, 10000);
    EXPECT_EQ(0, set->GetModel()->IsBakingLightMap());
    EXPECT_EQ(0u, LightMapCount(*set));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(0, doc->GetUndoCount());
    // The window's console is gone: a late line reaches only the recorder.
    const std::size_t before = recorded.Lines().size();
    headless->engine->Log(CZelString("late line"), ZEL_MSG_INFO, ZEL_PRI_NORMAL);
    EXPECT_EQ(before + 1, recorded.Lines().size());
}

} // namespace
