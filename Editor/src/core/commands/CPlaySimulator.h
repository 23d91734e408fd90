// In-editor play: the level's simulation run by the core's silent-play screen on a play thread,
// one step at a time, while the interface thread draws the view between steps; pause, step back
// and forward through the simulated time, seek, the two camera tests, and stop, which puts the
// level, the view camera, the buttons and the property sheet back as they were.
//
// Threads. Everything here runs on the interface thread except the play thread's body. The two
// threads share only the level (each step and every interface touch of it under the play lock,
// CPlayThreadMutex), the furthest time (atomic) and the play thread's message queue. The play
// thread steps only after the interface has drawn the previous step and answered it (the step
// handshake): after each step, with the play lock released, it posts "step done" with the step's
// simulated time to the interface thread through IPlayFrame::PostToInterface and waits for the
// answer, a pause or a stop in its queue. The interface answers in OnStepDone after redrawing. A
// pause is acknowledged by the play thread before Pause returns, so the simulation never moves
// while paused. Stop signals the thread and
// joins it (a step is bounded, and the thread never waits for the interface while it holds the
// play lock); the caller must not hold the play lock (ZEL_CHECK). Only after the join is the level's
// run ended and the screen deactivated.
//
// Locks, in order: the play lock, then the queue's own mutex (a leaf: held to push or take a
// message, never while a step runs or the play lock is taken).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "PlayClock.h"
#include "TxTypes.h"
#include "edit/EditModuleHost.h"

class CDominoSet;
class CTxBasicDominoSet;
class CTxCamera;
class CTxWorldObject;
class CZelGameModule;

namespace editor
{

// What play needs of the main frame. Interface thread, except PostToInterface.
class IPlayFrame
{
public:
    virtual ~IPlayFrame() = default;
    // Any thread: runs the task later on the interface thread, tasks in posting order.
    virtual void PostToInterface(std::function<void()> task) = 0;
    // The domino set being edited, or null.
    virtual CTxBasicDominoSet* GetPlaySet() = 0;
    // Makes no tool current.
    virtual void DeselectTool() = 0;
    virtual void EnableAllToolbarButtons(bool enable) = 0;
    // Enables the button at that position of every shown editor toolbar of that title.
    virtual void EnableToolbarButton(const std::string& toolbar, int position) = 0;
    virtual void EnablePropertySheet(bool enable) = 0;
    virtual void ClearFocusObject() = 0;
    virtual void RefreshViews() = 0;
    // The object under the cursor that the main viewport keeps, and its surface point.
    virtual CTxWorldObject* GetContextObject() = 0;
    virtual VTriple GetContextPoint() = 0;
};

// What play needs of the 3D view (the view implements it; null while there is no view).
// Interface thread.
class IPlayView
{
public:
    virtual ~IPlayView() = default;
    // The active pane camera, or null.
    virtual CTxCamera* GetActiveCamera() = 0;
    // Forgets the viewports' play input (buttons held, last cursor).
    virtual void ResetPlayInput() = 0;
    virtual void GetClientSize(int& width, int& height) = 0;
    // Paints the view now (the view takes the play lock while it paints).
    virtual void RedrawNow() = 0;
};

// The time bar's properties as play sets them (the test toolbar's control). Interface thread.
class IPlayTimeBar
{
public:
    virtual ~IPlayTimeBar() = default;
    virtual void SetMin(float value) = 0;
    virtual float GetMax() = 0;
    virtual void SetMax(float value) = 0;
    virtual void SetUnit(const std::string& unit) = 0;
    virtual void SetShowEnds(bool show) = 0; // ShowMinText, ShowMaxText and ShowUnits
    virtual void SetActiveProgressBar(int index) = 0;
    virtual void SetPos(float value) = 0;
    virtual void SetProgressColor(std::uint32_t rgb) = 0; // 0x00BBGGRR
    virtual void SetEnableTimewarp(bool enable) = 0;
    virtual void SetTimewarpMin(float value) = 0;
    virtual void SetTimewarpMax(float value) = 0;
};

// The time bar's settings during play.
constexpr int kFurthestTimeBar = 0;
constexpr int kCurrentTimeBar = 1;
constexpr std::uint32_t kFurthestTimeColor = 0x93C093;
constexpr std::uint32_t kCurrentTimeColor = 0x7F00;
constexpr float kTimeBarStartMax = 2.0f;
// The buttons play leaves enabled: stop, play, the time bar's space and pause on "Test"; the
// camera tests' own tool on "Cameras".
constexpr int kTestStopButton = 8;
constexpr int kTestPauseButton = 11;
constexpr int kFlyByTestButton = 13;
constexpr int kChaseTestButton = 15;
// The machine kind that hears of a fresh play's start.
constexpr std::uint32_t kMachineKind = 0x10;
// The kinds walked to find them: machines are filed with the world objects (kind 2).
constexpr std::uint32_t kMachineWalkKinds = kMachineKind | 0x2;

// The text shown when the play thread cannot be started.
constexpr const char* kPlayThreadFailedText = "Failed to execute the play thread";

class CPlaySimulator : public IEditorPlayController
{
public:
    explicit CPlaySimulator(IPlayFrame& frame, std::unique_ptr<IPlayClock> clock = nullptr);
    // Stops a play that still runs.
    ~CPlaySimulator() override;
    CPlaySimulator(const CPlaySimulator&) = delete;
    CPlaySimulator& operator=(const CPlaySimulator&) = delete;

    void SetView(IPlayView* view) { m_pView = view; }
    // Sets the bar's starting properties (shown ends included); null forgets it.
    void SetTimeBar(IPlayTimeBar* bar);
    // Test play in the game, handed over by whoever runs it.
    void SetTestPlayHandler(std::function<void()> handler) { m_TestPlay = std::move(handler); }
    // The screen play drives; by default the core's "SilentPlay".
    void SetScreenFinder(std::function<CZelGameModule*()> finder) { m_FindScreen = std::move(finder); }
    // Starts the play thread's body; false when no thread could be made. Tests make it fail.
    using ThreadLauncher = std::function<bool(std::function<void()> body, std::thread& thread)>;
    void SetThreadLauncher(ThreadLauncher launcher) { m_Launch = std::move(launcher); }

    // IEditorPlayController
    bool IsRunning() override { return m_Thread.joinable(); }
    bool IsPaused() override { return m_bPaused; }
    void Play() override;
    void Pause() override { TogglePause(); }
    int Stop() override;
    void StepBackward() override;
    void StepForward() override;
    int FastForward() override;
    void TestPlayInGame() override;
    void StartFlyByTest() override { StartCameraTest(true); }
    void StartChaseTest() override { StartCameraTest(false); }

    void TogglePause();
    bool IsFlyByTestActive() const { return m_bFlyByTest; }
    bool IsChaseTestActive() const { return m_bChaseTest; }
    float GetPauseTime() const { return m_fPauseTime; }
    float GetFurthestTime() const { return m_fFurthest.load(); }
    // Steps taken since play began (read by tests and the benchmark).
    std::uint64_t GetStepCount() const { return m_nSteps.load(); }

    // The frame's play messages: a step is done at the simulated time now (redraw, update the
    // bar, answer the thread); a seek to t seconds, only while paused (the time bar's drag and the
    // step buttons).
    void OnStepDone(std::uint64_t generation, float now);
    void OnSeek(float time);

    // The view's forwarding while playing; each takes the play lock.
    void OnPlayMouseBtnDown(int button, int x, int y);
    void OnPlayMouseBtnUp(int button, int x, int y);
    void OnPlayMouseMove(int x, int y);
    void OnPlaySize(int width, int height);
    // A character typed in the view: a letter jumps the view camera to that checkpoint.
    void OnPlayChar(int character);

private:
    enum class EMessage
    {
        StepAnswer,
        Pause,
        Stop,
    };

    void StartCameraTest(bool flyBy);
    // The interface as play leaves it: only the buttons of that toolbar's positions enabled.
    void LockInterface(const std::string& toolbar, int first, int last);
    void UnlockInterface();
    void BeginPlay();
    void RollBackBegin();
    void Resume();
    void PostSeek(float time);
    CZelGameModule* FindScreen();

    void ThreadMain(std::uint64_t generation);
    void AnnouncePlayBegin();
    // One pass over the queue; false once stop was asked.
    bool DrainQueue(bool& stepAllowed, std::uint64_t& pausedMs);
    void WaitWhilePaused(std::uint64_t& pausedMs);
    void TakeStep(std::uint64_t generation, std::uint64_t& lastStep, std::uint64_t pausedMs);
    void PostToThread(EMessage message);

    void ResetTimeBar(bool showEnds);
    void SetTimeBarTime(int bar, float time);

    IPlayFrame& m_Frame;
    IPlayView* m_pView = nullptr;
    IPlayTimeBar* m_pTimeBar = nullptr;
    std::unique_ptr<IPlayClock> m_pClock;
    std::function<void()> m_TestPlay;
    std::function<CZelGameModule*()> m_FindScreen;
    ThreadLauncher m_Launch;
    // Tasks posted to the interface thread hold this weakly: they do nothing once play is gone.
    std::shared_ptr<int> m_pAlive = std::make_shared<int>(0);

    // Interface thread (read by the play thread only while it runs, after being set before).
    CTxBasicDominoSet* m_pSet = nullptr;
    CZelGameModule* m_pScreen = nullptr;  // the screen of the play that runs
    CDominoSet* m_pCameraLevel = nullptr; // the set as a level, during a camera test only
    CTxCamera* m_pViewCamera = nullptr;
    std::unique_ptr<CTxCamera> m_pSavedCamera; // the view camera as play found it
    std::thread m_Thread;
    std::uint64_t m_nGeneration = 0;
    bool m_bPaused = false;
    float m_fPauseTime = 0.0f;
    bool m_bFlyByTest = false;
    bool m_bChaseTest = false;

    // Written by the play thread under the play lock, read anywhere.
    std::atomic<float> m_fFurthest{0.0f};
    std::atomic<std::uint64_t> m_nSteps{0};

    // The play thread's queue and pause state, under m_QueueMutex.
    std::mutex m_QueueMutex;
    std::condition_variable m_QueueWake;
    std::deque<EMessage> m_Queue;
    bool m_bResumeAsked = false;
    bool m_bThreadPaused = false;
    bool m_bStopAsked = false;
};

} // namespace editor
