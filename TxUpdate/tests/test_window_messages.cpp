// The worker's messages on their way to the window, and what the window makes of them.
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "UpdaterDialogModel.h"
#include "UpdaterFixture.h"
#include "UpdateThread.h"
#include "UpdaterQueue.h"

namespace
{

// The caption is left at its default, so a test that needs one sets it on the returned message.
// For progress messages wParam is the row index and lParam the percentage; for added files lParam
// is the size in bytes.
UpdaterMessage Message(unsigned id, const std::string& text = "", long wParam = 0, long lParam = 0)
{
    UpdaterMessage message;
    message.id = id;
    message.text = text;
    message.wParam = wParam;
    message.lParam = lParam;
    return message;
}

TEST(UpdaterQueue, SendWaitsForTheWindowAndReturnsItsAnswer)
{
    UpdaterQueue queue;
    // Starts at -1, which neither the handler's 1 nor a closed queue's 0 can produce, so reading
    // -1 later proves that Send has not returned.
    std::atomic<long> answer{-1};
    std::thread worker([&] { answer = queue.Send(Message(WM_UPDATER_QUESTION, "Go?")); });

    // Blocks until the worker has queued its question; draining earlier could find nothing and
    // leave the worker stuck in Send.
    ASSERT_TRUE(queue.WaitForMessage());
    EXPECT_EQ(answer.load(), -1) << "the sender returned before its message was handled";
    std::vector<std::string> handled;
    queue.Drain([&](const UpdaterMessage& message) {
        handled.push_back(message.text);
        return 1L;
    });
    // The worker stores the answer only after Send returns, so the join must come before the final
    // read.
    worker.join();
    EXPECT_EQ(answer.load(), 1);
    EXPECT_EQ(handled, std::vector<std::string>{"Go?"});
}

TEST(UpdaterQueue, ClosingReleasesAWaitingSenderAndDropsLaterMessages)
{
    UpdaterQueue queue;
    std::atomic<long> answer{-1};
    std::thread worker([&] { answer = queue.Send(Message(WM_UPDATER_QUESTION, "Go?")); });
    ASSERT_TRUE(queue.WaitForMessage());
    // Closes with the question still unhandled: the blocked Send gives up and answers 0, the same
    // value as a refusal.
    queue.Close();
    worker.join();
    EXPECT_EQ(answer.load(), 0);

    // On a closed queue Send has to return at once. This thread is the only one left, so a Send
    // that waited would hang the test.
    queue.Post(Message(WM_UPDATER_STATUS, "late"));
    EXPECT_EQ(queue.Send(Message(WM_UPDATER_ERROR, "late")), 0);
    EXPECT_FALSE(queue.WaitForMessage());
}

TEST(UpdaterQueue, DrainInsideADrainLeavesTheMessagesToTheOuterOne)
{
    UpdaterQueue queue;
    queue.Post(Message(WM_UPDATER_STATUS, "a"));
    queue.Post(Message(WM_UPDATER_STATUS, "b"));
    std::vector<std::string> order;
    // The inner call must return without handling anything. If it took messages itself, "nested b"
    // would appear while "a" was still being handled.
    queue.Drain([&](const UpdaterMessage& message) {
        order.push_back(message.text);
        // A modal box runs the event loop, which may try to drain again.
        queue.Drain([&](const UpdaterMessage& inner) {
            order.push_back("nested " + inner.text);
            return 0L;
        });
        return 0L;
    });
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
}

TEST(UpdaterDialogModel, MessagesBecomeStatusRowsProgressAndBoxes)
{
    ScriptedPrompt prompt;
    UpdaterDialogModel model(prompt);
    EXPECT_EQ(model.Status(), "Status");
    model.Handle(Message(WM_UPDATER_STATUS, "Checking a.dat for updates..."));
    model.Handle(Message(WM_UPDATER_ADDFILE, "a.dat", 0, 1234));
    model.Handle(Message(WM_UPDATER_ADDFILE, "Data/b.dat", 0, 0));
    // Rows count from zero, so this sets Data/b.dat to 40 and leaves a.dat at -1, the value of a
    // row with no progress yet.
    model.Handle(Message(WM_UPDATER_PROGRESS, "", 1, 40));
    model.Handle(Message(WM_UPDATER_PROGRESS, "", -1, 50)); // the self-update has no row
    model.Handle(Message(WM_UPDATER_PROGRESS, "", 2, 60));  // beyond the list: nothing
    EXPECT_EQ(model.Status(), "Checking a.dat for updates...");
    ASSERT_EQ(model.Rows().size(), 2u);
    EXPECT_EQ(model.Rows()[0].sizeText, "1234 bytes");
    EXPECT_EQ(model.Rows()[0].progress, -1);
    EXPECT_EQ(model.Rows()[1].progress, 40);

    model.Handle(Message(WM_UPDATER_ERROR, "Broken."));
    model.Handle(Message(WM_UPDATER_UPTODATE));
    model.Handle(Message(WM_UPDATER_DONE));
    ASSERT_EQ(prompt.boxes.size(), 3u);
    EXPECT_EQ(prompt.boxes[0].text, "Broken.");
    EXPECT_EQ(prompt.boxes[0].icon, EPromptIcon::Error);
    EXPECT_EQ(prompt.boxes[1].text, "No new files are available. You are up to date!");
    EXPECT_EQ(prompt.boxes[1].icon, EPromptIcon::Information);
    EXPECT_EQ(prompt.boxes[2].text, "The update completed successfully!");
    for (const ScriptedPrompt::Box& box : prompt.boxes)
        EXPECT_EQ(box.caption, "Tumblix Updater");

    // The single scripted answer goes to the first question, giving 0; the second finds none left
    // and gets 1.
    prompt.answers = {false};
    UpdaterMessage question = Message(WM_UPDATER_QUESTION, "Update?");
    question.caption = "Tumblix Update";
    EXPECT_EQ(model.Handle(question), 0);
    EXPECT_EQ(model.Handle(question), 1);
    EXPECT_FALSE(model.CloseRequested());
    model.Handle(Message(WM_UPDATER_CLOSE));
    EXPECT_TRUE(model.CloseRequested());
}

// The whole run as the window sees it: the worker on its own thread, the messages drained on
// this one, the boxes answered by the prompt, until the close command arrives.
class QueuedRunTest : public UpdaterFixture
{};

TEST_F(QueuedRunTest, WorkerThreadRunsToTheCloseCommand)
{
    // The installed text differs from the published one, so the run has exactly one file to offer,
    // list and replace.
    WriteInstalled("a.dat", "old a");
    Publish({{"a.dat", "new a"}});
    WriteLocator();

    UpdaterQueue queue;
    UpdateThread thread(queue, m_starter);
    thread.Start();
    // The close request is tested first, so the loop does not wait for another message once the
    // close command is handled. The model's return value travels back through Drain as the answer
    // to the worker's question.
    while (!m_model.CloseRequested() && queue.WaitForMessage())
        queue.Drain([&](const UpdaterMessage& message) { return m_model.Handle(message); });
    // Closing comes before waiting for the thread, because a worker still blocked in Send could
    // not end while nobody drains the queue.
    queue.Close();
    thread.RequestStop();
    EXPECT_TRUE(thread.WaitForEnd(std::chrono::minutes(5)));

    EXPECT_EQ(ReadInstalled("a.dat"), "new a");
    EXPECT_EQ(m_model.Status(), "Upgrade complete");
    ASSERT_EQ(m_model.Rows().size(), 1u);
    EXPECT_EQ(m_model.Rows()[0].progress, 100);
    ASSERT_EQ(m_prompt.questions.size(), 1u);
    EXPECT_EQ(m_prompt.boxes.back().text, "The update completed successfully!");
}

} // namespace
