/*
 * Runs the edited level inside the editor and keeps the interface, the view camera and the time
 * bar in line with it. Play and the camera tests meet in BeginPlay, which begins the level's run,
 * sets up the screen and launches ThreadMain last. From there each TakeStep posts OnStepDone,
 * whose answer travels back through the queue and lets the next step go. Pausing parks the thread
 * in WaitWhilePaused, and OnSeek moves the level only meanwhile. Stop joins the thread before it
 * ends the run, and RollBackBegin undoes a start whose thread could not be made.
 */
#include "CPlaySimulator.h"

#include <algorithm>
#include <cctype>

#include "CPlayThreadMutex.h"
#include "IEditorUi.h"
#include "EditorShared.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCamera.h"
#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxGameCmdPayload.h"
#include "TxMachine.h"
#include "TxWorldObjectIterator.h"
#include "TxgBase.h"
#include "TxgSilentPlay.h"
#include "zelCheck.h"
#include "zelGameInput.h"
#include "zelGameModule.h"
#include "zelGameParams.h"

namespace editor
{
namespace
{
constexpr const char* kTestToolbar = "Test";
constexpr const char* kCamerasToolbar = "Cameras";
constexpr const char* kSilentPlayName = "SilentPlay";
constexpr float kMsPerSecond = 1000.0f;
// A step back or forward moves by this share of the latest simulated moment.
constexpr float kStepShare = 0.1f;

// Turns the exception std::thread throws when no thread can be made into false, so BeginPlay can
// roll back. The handle passed in must not be joinable, since assigning over a running thread
// terminates the program; BeginPlay returns early in that case.
bool LaunchStdThread(std::function<void()> body, std::thread& thread)
{
    try
    {
        thread = std::thread(std::move(body));
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

// Any number other than 1 and 2, 0 included, counts as the left button.
EZelMouseButton ToButton(int button)
{
    switch (button)
    {
    case 1: return ZEL_MOUSE_RIGHT;
    case 2: return ZEL_MOUSE_MIDDLE;
    default: return ZEL_MOUSE_LEFT;
    }
}
} // namespace

CPlaySimulator::CPlaySimulator(IPlayFrame& frame, std::unique_ptr<IPlayClock> clock)
    : m_Frame(frame), m_pClock(clock != nullptr ? std::move(clock) : std::make_unique<CMonotonicPlayClock>()),
      m_FindScreen([] { return TumbleMgr_GetGameModule(kSilentPlayName); }), m_Launch(LaunchStdThread)
{
}

// A std::thread destroyed while joinable terminates the program, so a run must be joined here.
// Stop still calls the frame, the view camera and the time bar, which therefore have to outlive
// this object.
CPlaySimulator::~CPlaySimulator()
{
    if (IsRunning())
        Stop();
}

// The finder is asked anew at each use, so callers must expect null, also when an empty finder was
// set.
CZelGameModule* CPlaySimulator::FindScreen()
{
    return m_FindScreen ? m_FindScreen() : nullptr;
}

// ---- time bar --------------------------------------------------------------------------------

void CPlaySimulator::SetTimeBar(IPlayTimeBar* bar)
{
    m_pTimeBar = bar;
    ResetTimeBar(true);
}

// With showEnds false the bar's shown ends stay as they are; only SetTimeBar turns them on.
void CPlaySimulator::ResetTimeBar(bool showEnds)
{
    if (m_pTimeBar == nullptr)
        return;
    m_pTimeBar->SetMin(0.0f);
    m_pTimeBar->SetMax(kTimeBarStartMax);
    m_pTimeBar->SetUnit("s");
    if (showEnds)
        m_pTimeBar->SetShowEnds(true);
    // Position and colour go to the progress bar made active just before them, so each bar is
    // selected first and then set.
    m_pTimeBar->SetActiveProgressBar(kFurthestTimeBar);
    m_pTimeBar->SetPos(0.0f);
    m_pTimeBar->SetProgressColor(kFurthestTimeColor);
    m_pTimeBar->SetActiveProgressBar(kCurrentTimeBar);
    m_pTimeBar->SetPos(0.0f);
    m_pTimeBar->SetProgressColor(kCurrentTimeColor);
    m_pTimeBar->SetEnableTimewarp(false);
    m_pTimeBar->SetTimewarpMin(0.0f);
    m_pTimeBar->SetTimewarpMax(0.0f);
}

// With Max at 2, a time of 9 raises it to 4, 8 and then 16 before the position is set. A Max of
// zero or less ends the loop at once, as doubling would never reach the time.
void CPlaySimulator::SetTimeBarTime(int bar, float time)
{
    if (m_pTimeBar == nullptr)
        return;
    // Max doubles while the time passes it (a time that is no number leaves Max alone).
    for (float max = m_pTimeBar->GetMax(); max > 0.0f && time > max; max = m_pTimeBar->GetMax())
        m_pTimeBar->SetMax(max * 2.0f);
    m_pTimeBar->SetActiveProgressBar(bar);
    m_pTimeBar->SetPos(time);
}

// ---- play control (interface thread) ---------------------------------------------------------

void CPlaySimulator::LockInterface(const std::string& toolbar, int first, int last)
{
    // Everything is disabled before the range from first to last, both included, is enabled again;
    // the other way round the range would be switched off too. Play passes 8 to 11, which leaves
    // four buttons.
    m_Frame.DeselectTool();
    m_Frame.EnableAllToolbarButtons(false);
    for (int position = first; position <= last; ++position)
        m_Frame.EnableToolbarButton(toolbar, position);
    m_Frame.EnablePropertySheet(false);
}

void CPlaySimulator::UnlockInterface()
{
    m_Frame.EnableAllToolbarButtons(true);
    m_Frame.EnablePropertySheet(true);
}

void CPlaySimulator::Play()
{
    // Nothing without a set, or while its run goes on outside play: the interface stays usable.
    CTxBasicDominoSet* set = m_Frame.GetPlaySet();
    if (set == nullptr || (!IsRunning() && set->IsSimulationRunning()))
        return;
    m_bFlyByTest = false;
    m_bChaseTest = false;
    LockInterface(kTestToolbar, kTestStopButton, kTestPauseButton);
    BeginPlay();
}

void CPlaySimulator::StartCameraTest(bool flyBy)
{
    CTxBasicDominoSet* set = m_Frame.GetPlaySet();
    if (set == nullptr || IsRunning() || set->IsSimulationRunning())
        return;
    m_bFlyByTest = flyBy;
    m_bChaseTest = !flyBy;
    const int button = flyBy ? kFlyByTestButton : kChaseTestButton;
    LockInterface(kCamerasToolbar, button, button);
    BeginPlay();
}

// Common end of Play and StartCameraTest, called with the interface already locked. It resumes a
// paused run, leaves a running one alone or starts a new one; when the start fails the interface
// is unlocked again.
void CPlaySimulator::BeginPlay()
{
    m_pSet = m_Frame.GetPlaySet();
    if (m_pSet == nullptr)
        return UnlockInterface();
    // Tested before IsRunning, because a paused thread is still joinable and the next check would
    // return without resuming it.
    if (m_bPaused)
        return Resume();
    if (IsRunning() || m_pSet->IsSimulationRunning())
        return;
    CZelGameModule* screen = FindScreen();
    m_pScreen = screen;
    {
        const CPlayThreadMutex hold;
        // TumbleMgr_BeginSimulation comes last in the condition, so it is called only with a
        // screen found and this set active. When any of the three fails, no run has begun, and
        // clearing the two pointers and unlocking is all there is to undo.
        if (screen == nullptr || TumbleMgr_GetActiveDominoSet() != m_pSet || TumbleMgr_BeginSimulation() != 0)
        {
            m_pSet = nullptr;
            m_pScreen = nullptr;
            return UnlockInterface();
        }
    }
    m_Frame.ClearFocusObject();
    m_pViewCamera = m_pView != nullptr ? m_pView->GetActiveCamera() : nullptr;
    if (m_pViewCamera != nullptr)
    {
        m_pSavedCamera = std::make_unique<CTxCamera>(CZelString(""));
        // Copy writes into its argument: here the view camera is saved, and Stop and RollBackBegin
        // call it the other way round to restore it.
        m_pViewCamera->Copy(*m_pSavedCamera);
    }
    int width = 0;
    int height = 0;
    if (m_pView != nullptr)
    {
        m_pView->ResetPlayInput();
        m_pView->GetClientSize(width, height);
    }
    {
        const CPlayThreadMutex hold;
        screen->Init(nullptr);
        screen->Activate(nullptr);
    }
    // Sent after Init and Activate, outside their block because OnPlaySize takes the play lock
    // itself. Without a view the size is 0 by 0.
    OnPlaySize(width, height);
    {
        // Leftovers of the run before must go before the thread starts. Stop leaves m_bStopAsked
        // set, for instance, and with it the first pause of the new run would end at once.
        const std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Queue.clear();
        m_bResumeAsked = false;
        m_bThreadPaused = false;
        m_bStopAsked = false;
    }
    m_nSteps.store(0);
    // Stays null when the set is not a CDominoSet; TakeStep then runs the simulation without
    // moving the camera.
    m_pCameraLevel = m_bFlyByTest || m_bChaseTest ? dynamic_cast<CDominoSet*>(m_pSet) : nullptr;
    // The new number makes OnStepDone ignore tasks still queued from an earlier run. The thread
    // reads the members set above without a lock, so they have to be in place before the launch.
    const std::uint64_t generation = ++m_nGeneration;
    if (!m_Launch([this, generation] { ThreadMain(generation); }, m_Thread))
        RollBackBegin();
}

void CPlaySimulator::RollBackBegin()
{
    // The level's run ends with the level put back, the screen goes, the interface comes back.
    {
        const CPlayThreadMutex hold;
        TumbleMgr_EndSimulation(1);
        if (CZelGameModule* screen = FindScreen())
        {
            screen->Deactivate();
            screen->Destroy();
        }
    }
    if (m_pViewCamera != nullptr && m_pSavedCamera != nullptr)
        m_pSavedCamera->Copy(*m_pViewCamera);
    m_pViewCamera = nullptr;
    m_pSavedCamera.reset();
    m_pSet = nullptr;
    m_pScreen = nullptr;
    m_pCameraLevel = nullptr;
    m_bFlyByTest = false;
    m_bChaseTest = false;
    UnlockInterface();
    ResetTimeBar(false);
    // Shown last, when the level, the camera and the interface have already been put back.
    GetEditorUi().MessageBox(kPlayThreadFailedText, kEditorTitle, {EMsgButtons::Ok, EMsgIcon::Error});
}

void CPlaySimulator::TogglePause()
{
    // Holding the play lock here would deadlock: this thread would wait for the pause to be
    // acknowledged while the play thread waits for the lock to take its step.
    ZEL_CHECK_RET(!CPlayMutex::Get().IsHeldByThisThread(), ,
                  "play is paused without holding the play lock: the play thread needs it to finish its step");
    if (!IsRunning())
        return;
    if (m_bPaused)
    {
        Play();
        m_Frame.RefreshViews();
        return;
    }
    {
        std::unique_lock<std::mutex> lock(m_QueueMutex);
        m_bResumeAsked = false;
        m_Queue.push_back(EMessage::Pause);
        m_QueueWake.notify_all();
        // The thread finishes the step it may be taking and stops; a step is bounded.
        m_QueueWake.wait(lock, [this] { return m_bThreadPaused; });
    }
    m_bPaused = true;
    {
        const CPlayThreadMutex hold;
        // Read after the acknowledgement, so no step can move the time between the pause and this
        // value.
        m_fPauseTime = TumbleMgr_GetElapsedTime();
    }
    if (m_pTimeBar != nullptr)
    {
        m_pTimeBar->SetEnableTimewarp(true);
        m_pTimeBar->SetTimewarpMin(0.0f);
        // A pause at 6 seconds lets the bar be dragged from 0 to 6.
        m_pTimeBar->SetTimewarpMax(m_fPauseTime);
    }
    m_Frame.RefreshViews();
}

// Raises a flag instead of queueing a message, because the paused thread waits inside
// WaitWhilePaused and does not read the queue there. It returns without waiting for the thread to
// go on.
void CPlaySimulator::Resume()
{
    {
        const std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_bResumeAsked = true;
        m_QueueWake.notify_all();
    }
    m_bPaused = false;
}

int CPlaySimulator::Stop()
{
    ZEL_CHECK_RET(!CPlayMutex::Get().IsHeldByThisThread(), -1,
                  "play is stopped without holding the play lock: the play thread needs it to finish its step");
    if (m_bPaused)
        Resume();
    if (IsRunning())
    {
        // The thread finishes a step in progress, finds the message at its next drain and leaves
        // its loop. After the join IsRunning is false, so a step-done task still posted does
        // nothing.
        PostToThread(EMessage::Stop);
        m_Thread.join();
    }
    // No run is left to end, as after a second Stop, so the level and the interface are not
    // touched.
    if (m_pSet == nullptr)
        return 0;
    {
        const CPlayThreadMutex hold;
        TumbleMgr_EndSimulation(1);
        if (CZelGameModule* screen = FindScreen())
        {
            screen->Deactivate();
            screen->Destroy();
        }
    }
    if (m_pViewCamera != nullptr && m_pSavedCamera != nullptr)
        m_pSavedCamera->Copy(*m_pViewCamera);
    m_pViewCamera = nullptr;
    m_pSavedCamera.reset();
    m_pSet = nullptr;
    m_pScreen = nullptr;
    m_pCameraLevel = nullptr;
    m_bFlyByTest = false;
    m_bChaseTest = false;
    m_fPauseTime = 0.0f;
    UnlockInterface();
    ResetTimeBar(false);
    m_Frame.RefreshViews();
    return 0;
}

// The seek runs later as a posted task, and play may have been resumed by then; OnSeek therefore
// checks the pause again.
void CPlaySimulator::PostSeek(float time)
{
    m_Frame.PostToInterface([alive = std::weak_ptr<int>(m_pAlive), this, time] {
        if (alive.lock() != nullptr)
            OnSeek(time);
    });
}

// With 20 seconds simulated and a pause at 5, the step is 2 and the seek goes to 3; from 1 it
// would be -1 and is held at 0.
void CPlaySimulator::StepBackward()
{
    if (m_bPaused)
        PostSeek(std::max(0.0f, m_fPauseTime - TumbleMgr_GetElapsedTime() * kStepShare));
}

void CPlaySimulator::StepForward()
{
    if (!m_bPaused)
        return;
    const float latest = TumbleMgr_GetElapsedTime();
    // Held at the latest moment: with 20 seconds simulated, a pause at 19 goes to 20 and not to
    // 21.
    PostSeek(std::min(m_fPauseTime + latest * kStepShare, latest));
}

// Needs no pause check of its own, since OnSeek drops the seek unless play is paused.
int CPlaySimulator::FastForward()
{
    PostSeek(TumbleMgr_GetElapsedTime());
    return 0;
}

void CPlaySimulator::TestPlayInGame()
{
    if (m_TestPlay)
        m_TestPlay();
}

// ---- frame messages --------------------------------------------------------------------------

void CPlaySimulator::OnStepDone(std::uint64_t generation, float now)
{
    // A task of run 3 that arrives during run 4 must not answer: the new thread would get leave
    // for a step whose predecessor has not been drawn.
    if (!IsRunning() || generation != m_nGeneration)
        return;
    if (m_pView != nullptr)
        m_pView->RedrawNow();
    // While paused the current bar keeps the paused or sought time, even if the last step's task
    // arrives only now.
    if (!m_bPaused)
        SetTimeBarTime(kCurrentTimeBar, now);
    SetTimeBarTime(kFurthestTimeBar, m_fFurthest.load());
    // Answered while paused too. The answer waits in the queue until play resumes; without it the
    // thread would wait for leave to step and never get it.
    PostToThread(EMessage::StepAnswer);
}

void CPlaySimulator::OnSeek(float time)
{
    if (!m_bPaused)
        return;
    // The sought time becomes the pause time, so the next step back or forward counts from here.
    m_fPauseTime = time;
    {
        const CPlayThreadMutex hold;
        TumbleMgr_RollbackTo(time);
    }
    SetTimeBarTime(kCurrentTimeBar, time);
    m_Frame.RefreshViews();
}

// ---- forwarding to the screen ------------------------------------------------------------------

void CPlaySimulator::OnPlayMouseBtnDown(int button, int x, int y)
{
    const CPlayThreadMutex hold;
    if (CZelGameModule* screen = FindScreen())
        screen->OnMouseBtnDown(ToButton(button), x, y);
}

void CPlaySimulator::OnPlayMouseBtnUp(int button, int x, int y)
{
    const CPlayThreadMutex hold;
    if (CZelGameModule* screen = FindScreen())
        screen->OnMouseBtnUp(ToButton(button), x, y);
}

void CPlaySimulator::OnPlaySize(int width, int height)
{
    const CPlayThreadMutex hold;
    if (CZelGameModule* screen = FindScreen())
        screen->OnSize(width, height);
}

void CPlaySimulator::OnPlayMouseMove(int x, int y)
{
    {
        const CPlayThreadMutex hold;
        CZelGameModule* screen = FindScreen();
        if (screen == nullptr)
            return;
        // The object under the cursor (a group holding it) and its surface point.
        if (auto* base = dynamic_cast<CTxgBase*>(screen))
        {
            CTxoGameCmdPayload payload(base->GetGameCmdMemMgr());
            if (CTxWorldObject* object = m_Frame.GetContextObject())
                payload.AddWorldObject(object, 0);
            // The point is added even when no object lies under the cursor, so the payload may
            // hold the point alone.
            payload.AddVertexField(m_Frame.GetContextPoint());
            base->PostPayloadGameCmd(TXG_CMD_EDITOR_HOVER, payload);
        }
        screen->OnMouseMove(x, y);
    }
    // No steps are taken while paused, so no OnStepDone would redraw the view after the move. The
    // view is tested again inside the task because SetView may have cleared it by then.
    if (m_bPaused && m_pView != nullptr)
        m_Frame.PostToInterface([alive = std::weak_ptr<int>(m_pAlive), this] {
            if (alive.lock() != nullptr && m_pView != nullptr)
                m_pView->RedrawNow();
        });
}

void CPlaySimulator::OnPlayChar(int character)
{
    const int key = std::toupper(character);
    // Both cases work, 'c' and 'C' alike, and anything outside A to Z is ignored. The camera tests
    // are left out because TakeStep sets the view camera itself during them.
    if (key < 'A' || key > 'Z' || m_pSet == nullptr || m_pViewCamera == nullptr || m_bFlyByTest || m_bChaseTest)
        return;
    const CPlayThreadMutex hold;
    CTxCheckpoint* checkpoint = m_pSet->GetCheckpoint(static_cast<unsigned char>(key));
    if (checkpoint == nullptr)
        return;
    const VTriple eye = checkpoint->GetCheckpointVertex();
    const VTriple centre = checkpoint->GetCheckpointCenterVertex();
    m_pViewCamera->Reset();
    m_pViewCamera->SetCenter(centre, 0);
    // The direction is the centre minus the eye: an eye at (0, 0, 10) and a centre at the origin
    // give (0, 0, -10).
    m_pViewCamera->SetDirection(VTriple{centre.x - eye.x, centre.y - eye.y, centre.z - eye.z}, 0);
    m_pViewCamera->SetUp(checkpoint->GetCheckpointUpDirection(), 1);
    m_pViewCamera->Look();
}

// ---- the play thread ---------------------------------------------------------------------------

void CPlaySimulator::PostToThread(EMessage message)
{
    {
        const std::lock_guard<std::mutex> lock(m_QueueMutex);
        // A paused thread watches flags and not the queue, so a stop needs the flag to end that
        // wait and the message to end the loop.
        if (message == EMessage::Stop)
            m_bStopAsked = true;
        m_Queue.push_back(message);
    }
    // Woken after the queue's mutex is free, the thread need not wait for it again.
    m_QueueWake.notify_all();
}

void CPlaySimulator::ThreadMain(std::uint64_t generation)
{
    m_pClock->Start();
    AnnouncePlayBegin();
    std::uint64_t lastStep = 0;
    // The first step needs no answer, as there is no earlier step to draw.
    bool stepAllowed = true;
    for (;;)
    {
        std::uint64_t pausedMs = 0;
        if (!DrainQueue(stepAllowed, pausedMs))
            break;
        if (!stepAllowed)
        {
            // Nothing to do until the interface answers, pauses or stops.
            std::unique_lock<std::mutex> lock(m_QueueMutex);
            // The queue is tested under its mutex, so a message pushed just before the wait is not
            // missed.
            m_QueueWake.wait(lock, [this] { return !m_Queue.empty(); });
            continue;
        }
        TakeStep(generation, lastStep, pausedMs);
        stepAllowed = false;
    }
    // Reset as the thread ends, so the next run starts its furthest time from zero.
    m_fFurthest.store(0.0f);
}

void CPlaySimulator::AnnouncePlayBegin()
{
    const CPlayThreadMutex hold;
    // A fresh start, not the resume of a run that already went on.
    if (m_pSet->GetElapsedTime() == 0.0f)
    {
        CTxWorldObjectIterator iterator;
        // The level files its machines with its other world objects, so the walk asks for both.
        for (CTxWorldObject* object = m_pSet->GetFirstObject(kMachineWalkKinds, iterator); object != nullptr;
             object = m_pSet->GetNextObject(iterator))
            if (auto* machine = dynamic_cast<CTxMachine*>(object))
                machine->Editor_OnPlayBegin();
    }
    // Runs before the first step, and outside the elapsed-time test above.
    if (m_bChaseTest)
        m_pSet->RunPreChaseTestScript();
}

bool CPlaySimulator::DrainQueue(bool& stepAllowed, std::uint64_t& pausedMs)
{
    bool running = true;
    for (;;)
    {
        EMessage message;
        {
            // Held only to take one message. WaitWhilePaused locks the same mutex, which is not
            // recursive, so it must be free before the message is handled.
            const std::lock_guard<std::mutex> lock(m_QueueMutex);
            if (m_Queue.empty())
                return running;
            message = m_Queue.front();
            m_Queue.pop_front();
        }
        switch (message)
        {
        case EMessage::StepAnswer: stepAllowed = true; break;
        case EMessage::Pause: WaitWhilePaused(pausedMs); break;
        // Draining goes on after a stop until the queue is empty; a pause found behind it returns
        // at once because m_bStopAsked is set.
        case EMessage::Stop: running = false; break;
        }
    }
}

void CPlaySimulator::WaitWhilePaused(std::uint64_t& pausedMs)
{
    const std::uint64_t start = GetPlayClockMs(*m_pClock, kPlayClockStepMs);
    {
        std::unique_lock<std::mutex> lock(m_QueueMutex);
        m_bThreadPaused = true;
        // TogglePause waits on this same condition variable for m_bThreadPaused. It can go on once
        // the wait below releases the mutex.
        m_QueueWake.notify_all();
        m_QueueWake.wait(lock, [this] { return m_bResumeAsked || m_bStopAsked; });
        m_bThreadPaused = false;
        m_bResumeAsked = false;
    }
    // A clock at 5000 when the pause begins and 8000 when it ends adds 3000; several pauses in one
    // drain add up.
    pausedMs += GetPlayClockMs(*m_pClock, kPlayClockStepMs) - start;
}

void CPlaySimulator::TakeStep(std::uint64_t generation, std::uint64_t& lastStep, std::uint64_t pausedMs)
{
    float elapsed = 0.0f;
    {
        const CPlayThreadMutex hold;
        // Read once the play lock is held, so the time spent waiting for the lock is part of this
        // reading.
        const std::uint64_t now = GetPlayClockMs(*m_pClock, kPlayClockStepMs);
        const std::uint32_t stepMs = PlayStepMs(now, pausedMs, lastStep);
        // The screen gets the step in milliseconds and the camera animations get it in seconds: 20
        // becomes 0.02.
        const float seconds = static_cast<float>(stepMs) / kMsPerSecond;
        CZelGameFrameParam frame;
        frame.SetFrameTime(stepMs);
        m_pScreen->Action(&frame);
        if (m_pCameraLevel != nullptr)
        {
            if (m_bFlyByTest)
            {
                m_pCameraLevel->AnimateIntroFlyBy(seconds);
                m_pCameraLevel->SyncCameraToFlyByOrientation(m_pViewCamera);
            }
            else if (m_bChaseTest)
            {
                m_pCameraLevel->AnimateDominoChase(nullptr, seconds);
                m_pCameraLevel->SyncCameraToChaseOrientation(m_pViewCamera);
            }
        }
        elapsed = m_pSet->GetElapsedTime();
        // Only ever rises during a run: after a seek from 10 back to 4 it stays at 10 until the
        // simulation passes that again. Separate load and store are enough, as no other thread
        // writes it.
        if (elapsed > m_fFurthest.load())
            m_fFurthest.store(elapsed);
        m_nSteps.fetch_add(1);
        lastStep = now;
    }
    // Posted once the play lock is free: the interface thread answers without waiting for it,
    // with the step's time, which stays as it is until the answer lets the next step go.
    m_Frame.PostToInterface([alive = std::weak_ptr<int>(m_pAlive), this, generation, elapsed] {
        if (alive.lock() != nullptr)
            OnStepDone(generation, elapsed);
    });
}

} // namespace editor
