// What the play tests share: the core over the headless video driver with a small level made the
// active level, a frame that queues the play thread's posts until the test pumps them on its own
// (interface) thread, a view with one camera, a time bar that notes its Max, and a hand-moved clock.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CPlaySimulator.h"
#include "TumbleMgr.h"
#include "TxCamera.h"
#include "TxDominoSet.h"
#include "editor_test_fixture.h"
#include "levelfile/level_file_fixture.h"
#include "wait_support.h"
#include "world/world_fixture.h"

namespace editortest
{

class FakePlayFrame : public editor::IPlayFrame
{
public:
    void PostToInterface(std::function<void()> task) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        tasks.push_back(std::move(task));
    }
    CTxBasicDominoSet* GetPlaySet() override { return set; }
    void DeselectTool() override { ++toolDeselections; }
    void EnableAllToolbarButtons(bool enable) override
    {
        allButtonsEnabled = enable;
        enabledButtons.clear();
    }
    void EnableToolbarButton(const std::string& toolbar, int position) override
    {
        enabledButtons.push_back(toolbar + " " + std::to_string(position));
    }
    void EnablePropertySheet(bool enable) override { propertySheetEnabled = enable; }
    void ClearFocusObject() override { ++focusClears; }
    void RefreshViews() override { ++refreshes; }
    CTxWorldObject* GetContextObject() override { return nullptr; }
    VTriple GetContextPoint() override { return VTriple{0, 0, 0}; }

    std::size_t PendingTasks()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return tasks.size();
    }
    // Runs the tasks queued so far, in order, on the calling thread.
    void Pump()
    {
        std::deque<std::function<void()>> now;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            now.swap(tasks);
        }
        for (auto& task : now)
            task();
    }

    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    CTxBasicDominoSet* set = nullptr;
    int toolDeselections = 0;
    bool allButtonsEnabled = true;
    std::vector<std::string> enabledButtons;
    bool propertySheetEnabled = true;
    int focusClears = 0;
    int refreshes = 0;
};

class FakePlayView : public editor::IPlayView
{
public:
    CTxCamera* GetActiveCamera() override { return &camera; }
    void ResetPlayInput() override { ++inputResets; }
    void GetClientSize(int& width, int& height) override
    {
        width = 640;
        height = 480;
    }
    void RedrawNow() override { ++redraws; }

    CTxCamera camera{CZelString("Projection")};
    int inputResets = 0;
    int redraws = 0;
};

class FakeTimeBar : public editor::IPlayTimeBar
{
public:
    void SetMin(float) override {}
    float GetMax() override { return max; }
    void SetMax(float value) override
    {
        max = value;
        maxima.push_back(value);
    }
    void SetUnit(const std::string&) override {}
    void SetShowEnds(bool) override {}
    void SetActiveProgressBar(int index) override { active = index; }
    void SetPos(float value) override { (active == editor::kCurrentTimeBar ? current : furthest) = value; }
    void SetProgressColor(std::uint32_t) override {}
    void SetEnableTimewarp(bool enable) override { timewarp = enable; }
    void SetTimewarpMin(float) override {}
    void SetTimewarpMax(float value) override { timewarpMax = value; }

    float max = 0.0f;
    std::vector<float> maxima;
    int active = 0;
    float current = 0.0f;
    float furthest = 0.0f;
    bool timewarp = false;
    float timewarpMax = 0.0f;
};

class PlayTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        headless.emplace();
        TumbleMgr_Init();
        // The level's simulator: the time only moves through a physics module.
        physics = new FakePhysics();
        TumbleMgr_SetPhysicsModule(physics);
        level = TumbleMgr_CreateDominoSet();
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(nullptr, AddBoxDomino(*level, 3.0f * static_cast<float>(i)));
        TumbleMgr_SetActiveDominoSet(level);
        frame.set = level;
        auto manual = std::make_unique<editor::CManualPlayClock>();
        clock = manual.get();
        play = std::make_unique<editor::CPlaySimulator>(frame, std::move(manual));
        play->SetView(&view);
        play->SetTimeBar(&timeBar);
    }
    void TearDown() override
    {
        play.reset();
        frame.Pump();
        TumbleMgr_SetActiveDominoSet(nullptr);
        TumbleMgr_DestroyObject(level);
        TumbleMgr_Destroy();
        TumbleMgr_SetPhysicsModule(nullptr);
        physics->Release();
        headless.reset();
        EditorTest::TearDown();
    }

    // Waits for the play thread's next "step done" and answers it as the frame does.
    bool AnswerNextStep()
    {
        if (!Eventually([this] { return frame.PendingTasks() > 0; }))
            return false;
        frame.Pump();
        return true;
    }
    // The simulated seconds after advancing the clock by ms and letting one more step run.
    float StepAfter(std::uint64_t ms)
    {
        clock->Advance(ms);
        const std::uint64_t before = play->GetStepCount();
        EXPECT_TRUE(AnswerNextStep());
        EXPECT_TRUE(Eventually([&] { return play->GetStepCount() > before; }));
        EXPECT_TRUE(Eventually([this] { return frame.PendingTasks() > 0; }));
        return TumbleMgr_GetElapsedTime();
    }

    std::optional<HeadlessVideo> headless;
    FakePhysics* physics = nullptr;
    CTxBasicDominoSet* level = nullptr;
    FakePlayFrame frame;
    FakePlayView view;
    FakeTimeBar timeBar;
    editor::CManualPlayClock* clock = nullptr;
    std::unique_ptr<editor::CPlaySimulator> play;
};

} // namespace editortest
