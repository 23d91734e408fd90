// In-editor play on its thread against the core's silent-play screen: the step handshake and the
// clock's steps, pause, seek and the step buttons, the time bar, the checkpoint keys, stop putting
// everything back, and a play thread that cannot start.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "CPlayThreadMutex.h"
#include "TxCheckpoint.h"
#include "TxMachine.h"
#include "TxWorldObjectIterator.h"
#include "play_fixture.h"

using namespace editortest;

namespace
{

constexpr float kSecondsTolerance = 1e-4f;

class CountingMachine : public CTxMachine
{
public:
    void Editor_OnPlayBegin() override { ++playBegins; }
    int playBegins = 0;
};

float IdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

TEST_F(PlayTest, StepsAreWholeTwentyMillisecondMultiplesOfAtMostTwoHundredAndWaitForTheAnswer)
{
    play->Play();
    ASSERT_TRUE(play->IsRunning());
    ASSERT_TRUE(Eventually([this] { return frame.PendingTasks() > 0; }));
    EXPECT_FLOAT_EQ(0.0f, TumbleMgr_GetElapsedTime()) << "the first step comes at the clock's start: 0 ms";

    // Clock advance before the answer, and the step the next pass takes.
    struct Case
    {
        std::uint64_t advanceMs;
        float stepSeconds;
    };
    const Case cases[] = {
        {5000, 0.2f}, // an interface blocked for seconds: one step of 200 ms
        {30, 0.02f},  // truncated to the 20 ms grid
        {5, 0.0f},    // below one grid step: a step of 0 ms
        {15, 0.02f},  // the 5 ms left over count now
        {179, 0.18f},
    };
    float before = TumbleMgr_GetElapsedTime();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.advanceMs);
        const float after = StepAfter(c.advanceMs);
        EXPECT_NEAR(c.stepSeconds, after - before, kSecondsTolerance);
        before = after;
    }
    // Every step was answered before the next one: one "step done" waits, never two.
    EXPECT_EQ(1u, frame.PendingTasks());
    const std::uint64_t steps = play->GetStepCount();
    EXPECT_EQ(0, play->Stop());
    EXPECT_EQ(steps, play->GetStepCount()) << "no step is taken without the interface's answer";
    EXPECT_FALSE(play->IsRunning());
}

TEST_F(PlayTest, MachinesHearOfAFreshStartOnlyNotOfAResume)
{
    auto* machine = new CountingMachine();
    level->AddWorldObject(machine, 0);
    machine->Release(); // the level holds it
    CTxWorldObjectIterator iterator;
    ASSERT_EQ(machine, level->GetFirstObject(editor::kMachineWalkKinds, iterator)) << "the machine is filed";

    play->Play();
    ASSERT_TRUE(AnswerNextStep());
    ASSERT_GT(StepAfter(100), 0.0f);
    EXPECT_EQ(1, machine->playBegins);

    play->Pause();
    ASSERT_TRUE(play->IsPaused());
    play->Play(); // resumes
    EXPECT_FALSE(play->IsPaused());
    StepAfter(100);
    EXPECT_EQ(1, machine->playBegins) << "a resume is no fresh start";
    play->Stop();
}

TEST_F(PlayTest, StepButtonsSeekByATenthOfTheLatestMomentOnlyWhilePaused)
{
    play->Play();
    ASSERT_TRUE(AnswerNextStep());
    while (TumbleMgr_GetElapsedTime() < 5.0f - kSecondsTolerance)
        StepAfter(200);
    ASSERT_NEAR(5.0f, TumbleMgr_GetElapsedTime(), kSecondsTolerance);

    // Not paused: the buttons post nothing (only the step waiting for its answer is queued) and a
    // seek is ignored.
    play->StepBackward();
    play->StepForward();
    EXPECT_EQ(1u, frame.PendingTasks());
    play->OnSeek(1.0f);
    EXPECT_FLOAT_EQ(0.0f, play->GetPauseTime());

    play->Pause();
    ASSERT_TRUE(play->IsPaused());
    EXPECT_NEAR(5.0f, play->GetPauseTime(), kSecondsTolerance);
    EXPECT_TRUE(timeBar.timewarp);
    EXPECT_NEAR(5.0f, timeBar.timewarpMax, kSecondsTolerance);

    struct Case
    {
        float from;
        bool forward;
        float to;
    };
    const Case cases[] = {{1.0f, false, 0.5f}, {0.3f, false, 0.0f}, {4.8f, true, 5.0f}, {2.0f, true, 2.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from);
        play->OnSeek(c.from);
        ASSERT_NEAR(c.from, play->GetPauseTime(), kSecondsTolerance);
        c.forward ? play->StepForward() : play->StepBackward();
        frame.Pump(); // the posted seek
        EXPECT_NEAR(c.to, play->GetPauseTime(), kSecondsTolerance);
        EXPECT_NEAR(c.to, timeBar.current, kSecondsTolerance);
        EXPECT_NEAR(5.0f, TumbleMgr_GetElapsedTime(), kSecondsTolerance) << "a seek leaves the latest moment";
    }
    play->FastForward();
    frame.Pump();
    EXPECT_NEAR(5.0f, play->GetPauseTime(), kSecondsTolerance);

    // While paused the clock runs on but the simulation does not.
    clock->Advance(3000);
    frame.Pump();
    EXPECT_NEAR(5.0f, TumbleMgr_GetElapsedTime(), kSecondsTolerance);
    play->Stop();
}

TEST_F(PlayTest, TheTimeBarsMaxDoublesAsTheTimePassesIt)
{
    play->Play();
    ASSERT_TRUE(AnswerNextStep());
    while (TumbleMgr_GetElapsedTime() < 9.0f)
        StepAfter(200);
    frame.Pump();
    // The reset at SetTimeBar, then each doubling.
    EXPECT_EQ((std::vector<float>{2.0f, 4.0f, 8.0f, 16.0f}), timeBar.maxima);
    EXPECT_NEAR(TumbleMgr_GetElapsedTime(), timeBar.furthest, kSecondsTolerance);
    play->Stop();
    EXPECT_FLOAT_EQ(2.0f, timeBar.max) << "stop resets the bar";
    EXPECT_FALSE(timeBar.timewarp);
}

TEST_F(PlayTest, LetterKeysJumpToTheirCheckpointExceptDuringACameraTest)
{
    float matrix[16];
    std::copy(std::begin(IdentityMatrix), std::end(IdentityMatrix), matrix);
    CTxCheckpoint* checkpoint = nullptr;
    for (int i = 0; i < 3; ++i)
    {
        matrix[12] = 10.0f * static_cast<float>(i + 1);
        checkpoint = TumbleMgr_AddCheckpoint(matrix);
        ASSERT_NE(nullptr, checkpoint);
    }
    const unsigned char key = checkpoint->GetKey();
    ASSERT_TRUE(key >= 'A' && key <= 'Z');
    const VTriple target = checkpoint->GetCheckpointCenterVertex();

    const VTriple start = view.camera.GetCenter();
    play->Play();
    ASSERT_TRUE(AnswerNextStep());
    play->OnPlayChar('7');
    EXPECT_FLOAT_EQ(start.x, view.camera.GetCenter().x) << "a digit does nothing";
    for (int typed : {static_cast<int>(key), std::tolower(key)})
    {
        SCOPED_TRACE(typed);
        play->OnPlayChar('7');
        view.camera.SetCenter(start, 1);
        play->OnPlayChar(typed);
        EXPECT_FLOAT_EQ(target.x, view.camera.GetCenter().x);
        EXPECT_FLOAT_EQ(target.z, view.camera.GetCenter().z);
    }
    play->Stop();
    EXPECT_FLOAT_EQ(start.x, view.camera.GetCenter().x) << "stop gives the view its camera back";

    play->StartFlyByTest();
    ASSERT_TRUE(play->IsFlyByTestActive());
    play->OnPlayChar(key);
    EXPECT_FLOAT_EQ(start.x, view.camera.GetCenter().x) << "no jumps during a camera test";
    play->Pause();
    play->Play(); // a resumed fly-by test goes on as plain play
    EXPECT_FALSE(play->IsFlyByTestActive());
    play->Stop();
}

TEST_F(PlayTest, StopPutsTheLevelTheCameraTheButtonsAndTheSheetBack)
{
    CTxWorldObjectIterator iterator;
    CTxWorldObject* domino = level->GetFirstObject(1, iterator);
    ASSERT_NE(nullptr, domino);
    const float x = domino->GetMatrix()[12];

    play->Play();
    EXPECT_FALSE(frame.allButtonsEnabled);
    EXPECT_EQ((std::vector<std::string>{"Test 8", "Test 9", "Test 10", "Test 11"}), frame.enabledButtons);
    EXPECT_FALSE(frame.propertySheetEnabled);
    EXPECT_EQ(1, frame.toolDeselections);
    EXPECT_EQ(1, view.inputResets);
    ASSERT_TRUE(level->IsSimulationRunning());
    ASSERT_TRUE(AnswerNextStep());
    StepAfter(200);
    {
        // The level changes during play (as a push and its fall would).
        const editor::CPlayThreadMutex hold;
        float moved[16];
        std::copy(domino->GetMatrix(), domino->GetMatrix() + 16, moved);
        moved[12] = x + 7.0f;
        domino->SetMatrix(moved, 0);
    }
    view.camera.SetCenter(VTriple{50, 60, 70}, 1);

    play->Stop();
    EXPECT_FALSE(play->IsRunning());
    EXPECT_FALSE(level->IsSimulationRunning());
    EXPECT_FLOAT_EQ(x, domino->GetMatrix()[12]) << "the level is as it was before play";
    EXPECT_FLOAT_EQ(0.0f, view.camera.GetCenter().x);
    EXPECT_TRUE(frame.allButtonsEnabled);
    EXPECT_TRUE(frame.propertySheetEnabled);

    // A "step done" still queued from the play that ended is dropped.
    frame.Pump();
    EXPECT_FALSE(play->IsRunning());
    // And play starts again from the same level.
    play->Play();
    EXPECT_TRUE(play->IsRunning());
    ASSERT_TRUE(AnswerNextStep());
    play->Stop();
}

TEST_F(PlayTest, StopEndsAPlayWaitingForItsAnswerPausedOrSteppingFreely)
{
    // Waiting for the answer.
    play->Play();
    ASSERT_TRUE(Eventually([this] { return frame.PendingTasks() > 0; }));
    play->Stop();
    EXPECT_FALSE(play->IsRunning());
    // Paused.
    play->Play();
    play->Pause();
    ASSERT_TRUE(play->IsPaused());
    play->Stop();
    EXPECT_FALSE(play->IsRunning());
    EXPECT_FALSE(play->IsPaused());
    // Stepping as fast as the interface answers, while the interface forwards the mouse.
    play->Play();
    std::atomic<bool> done{false};
    std::thread clockMover([&] {
        while (!done.load())
        {
            clock->Advance(7);
            std::this_thread::yield();
        }
    });
    while (play->GetStepCount() < 50)
    {
        frame.Pump();
        play->OnPlayMouseMove(10, 20);
    }
    play->Stop();
    done.store(true);
    clockMover.join();
    EXPECT_FALSE(play->IsRunning());
    EXPECT_FALSE(level->IsSimulationRunning());
}

TEST_F(PlayTest, APlayThreadThatCannotStartRollsEverythingBackAndSaysSo)
{
    play->SetThreadLauncher([](std::function<void()>, std::thread&) { return false; });
    m_ui->QueueMessageAnswer(editor::EMsgAnswer::Ok);
    play->Play();
    EXPECT_FALSE(play->IsRunning());
    EXPECT_FALSE(level->IsSimulationRunning()) << "the level's run is ended again";
    EXPECT_TRUE(frame.allButtonsEnabled);
    EXPECT_TRUE(frame.propertySheetEnabled);
    ASSERT_EQ(1u, m_ui->GetCalls().size());
    EXPECT_EQ(editor::kPlayThreadFailedText, m_ui->GetCalls()[0].text);
}

TEST_F(PlayTest, NothingHappensWithoutALevelOrWhileItsRunGoesOnElsewhere)
{
    frame.set = nullptr;
    play->Play();
    EXPECT_FALSE(play->IsRunning());
    EXPECT_TRUE(frame.allButtonsEnabled) << "the interface is not left disabled";

    frame.set = level;
    ASSERT_EQ(0, TumbleMgr_BeginSimulation());
    play->Play();
    EXPECT_FALSE(play->IsRunning());
    EXPECT_TRUE(frame.allButtonsEnabled);
    EXPECT_EQ(0, TumbleMgr_EndSimulation(1));
}

TEST_F(PlayTest, TheFlyByTestMovesTheViewCameraAlongItsPointsAndStopGivesItBack)
{
    float matrix[16];
    std::copy(std::begin(IdentityMatrix), std::end(IdentityMatrix), matrix);
    for (float x : {20.0f, 60.0f})
    {
        matrix[12] = x;
        matrix[14] = 30.0f;
        ASSERT_NE(nullptr, TumbleMgr_AddFlyByPoint(matrix));
    }
    const VTriple start = view.camera.GetEye();
    play->StartFlyByTest();
    ASSERT_TRUE(play->IsRunning());
    ASSERT_TRUE(AnswerNextStep());
    for (int i = 0; i < 5; ++i)
        StepAfter(200);
    const VTriple during = view.camera.GetEye();
    EXPECT_TRUE(during.x != start.x || during.y != start.y || during.z != start.z) << "the camera follows the path";
    play->Stop();
    EXPECT_FLOAT_EQ(start.x, view.camera.GetEye().x);
    EXPECT_FLOAT_EQ(start.z, view.camera.GetEye().z);
}
