// The level checker's runs and scenarios, and the process-wide setting it needs.
#include "TxLevelCheck.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <strings.h>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxConsole.h"
#include "TxContentPack.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxGameCmdPayload.h"
#include "TxMatrix.h"
#include "TxMachine.h"
#include "TxParrot.h"
#include "TxPhysicsModule.h"
#include "TxStream.h"
#include "TxWorldObjectIterator.h"
#include "TxZelPhysicsModule.h"
#include "TxZelScriptingModule.h"
#include "TxZelVideoModule.h"
#include "TxoPlayCmds.h"
#include "zelEngineContainer.h"
#include "zelPhysics.h"
#include "zelScriptingEngine.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

// A level file the checker reads whole: far above any level's size, within a stream's 32-bit size.
constexpr std::size_t kLargestLevelBytes = std::size_t(1) << 30;

// Runs parallel to kScenarioNames: the entry at an index here has its name at the same index
// there. A new scenario needs its entry at the same position in both, since both lookups go by
// index.
constexpr ETxScenario kScenarios[] = {ETxScenario::Idle,     ETxScenario::Empty,       ETxScenario::PushOnly,
                                      ETxScenario::Solution, ETxScenario::Determinism, ETxScenario::Robustness,
                                      ETxScenario::Cutscene};
constexpr const char* kScenarioNames[] = {"idle", "empty", "push", "solution", "determinism", "robustness", "cutscene"};

// What the tools observer heard during one run.
struct EndHeard
{
    CTxBasicDominoSet* level = nullptr;
    int ends = 0;
    long result = -1;
    bool rollPreview = false; // the level's script said "rollpreview"
};

// The context is the EndHeard that ObserverScope registered. Events of any other set are dropped
// first, so only the level under check can end the run or say the word.
void HearEnd(const TxToolsEvent* event, void* context)
{
    auto* heard = static_cast<EndHeard*>(context);
    if (event->set != heard->level)
        return;
    // The demo ending's word, as its screen compares it: the whole text, case ignored.
    if (event->kind == TX_TOOLS_CONSOLE_WORDS && event->words != nullptr &&
        strcasecmp(event->words, "rollpreview") == 0)
        heard->rollPreview = true;
    if (event->kind != TX_TOOLS_GAME_ENDED)
        return;
    // Only the first end decides the result. Later ones are counted but cannot turn a lost run
    // into a won one, or the other way round.
    if (heard->ends++ == 0)
        heard->result = event->result;
}

// Dominoes whose topple state is still standing.
std::uint32_t CountStanding(CTxBasicDominoSet* level)
{
    std::uint32_t standing = 0;
    CTxWorldObjectIterator dominoes;
    for (CTxWorldObject* object = level->GetFirstObject(TX_HINT_DOMINO, dominoes); object != nullptr;
         object = level->GetNextObject(dominoes))
        if (object->GetToppleState() == CTxWorldObject::TOPPLE_STANDING)
            ++standing;
    return standing;
}

// The observer for the length of one run.
class ObserverScope
{
public:
    // The observer keeps a bare pointer to the caller's EndHeard, so that object must outlive the
    // scope. Clearing the observer in the destructor stops later events from writing to a record
    // that is gone.
    explicit ObserverScope(EndHeard& heard) { TumbleMgr_SetToolsObserver(&HearEnd, &heard); }
    ~ObserverScope() { TumbleMgr_SetToolsObserver(nullptr, nullptr); }
};

// FNV-1a over raw bytes.
class Digest
{
public:
    void Add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            m_Value = (m_Value ^ bytes[i]) * 1099511628211ull;
    }
    std::uint64_t Value() const { return m_Value; }

private:
    std::uint64_t m_Value = 1469598103934665603ull;
};

bool Interactive(CTxWorldObject* object)
{
    // View-only objects are left out of both the end-state hash and the idle movement check, so
    // scenery may move without failing a level.
    return object->IsDomino() == 0 && object->GetViewOnly() == 0;
}

// Every domino's matrix, then every interactive object's, in the level's walk order.
std::uint64_t HashLevel(CTxBasicDominoSet* level)
{
    // The hash covers the raw bits of the matrices, so the smallest float difference changes it,
    // and so does another walk order. It is meant for comparing runs of the same level, not
    // different levels.
    Digest digest;
    CTxWorldObjectIterator dominoes;
    for (CTxWorldObject* object = level->GetFirstObject(TX_HINT_DOMINO, dominoes); object != nullptr;
         object = level->GetNextObject(dominoes))
        digest.Add(object->GetMatrix(), 16 * sizeof(float));
    CTxWorldObjectIterator others;
    for (CTxWorldObject* object = level->GetFirstObject(0xFFFFFFFFu & ~TX_HINT_DOMINO, others); object != nullptr;
         object = level->GetNextObject(others))
        if (Interactive(object))
            digest.Add(object->GetMatrix(), 16 * sizeof(float));
    return digest.Value();
}

void BeginRun(CTxBasicDominoSet* level)
{
    // A CDominoSet starts its own simulation in one call. The branch taken here must match the one
    // in EndRun, which makes the same cast.
    if (auto* set = dynamic_cast<CDominoSet*>(level))
    {
        set->BeginSimulation();
        return;
    }
    // A level made in code: the same steps without the level's scripts, parrots and cameras.
    if (CTxPhysicsModule* physics = level->GetSimulator())
        physics->Begin(level);
    level->RememberPreSimulationState();
    level->OnSimulationBegin();
}

// The run's level is given back right after, so, as the play screen ends a level it lets go of, the
// objects are not put back where they stood.
void EndRun(CTxBasicDominoSet* level)
{
    if (auto* set = dynamic_cast<CDominoSet*>(level))
    {
        set->EndSimulation(0);
        return;
    }
    // Undoes the hand-made start in BeginRun in reverse: there the physics begins first and the
    // level is told last, here the level is told first and the physics ends last.
    level->OnSimulationEnd();
    if (CTxPhysicsModule* physics = level->GetSimulator())
        physics->End();
}

// Game commands 21 and 22 as the play screen executes them: the payload names the object and
// holds the matrix that takes it to the target; each object it names is transformed by the matrix with its physics, then the
// level recalculates its circuit and laser paths.
void ExecuteMoveOrTurn(CTxBasicDominoSet* level, CTxWorldObject* object, const float target[16])
{
    // The command's matrix is applied after the object's own: current x change = target.
    float inverse[16], change[16];
    // With row vectors, current x inverse x target leaves just the target. For an unturned object
    // at x = 10 with a target at x = 25, the change is a shift of 15 along x, which Transform then
    // adds to where the object stands.
    MatInvert(object->GetMatrix(), inverse);
    MatMultiply(inverse, target, change);
    CTxoGameCmdPayload payload;
    payload.AddWorldObject(object, 0);
    payload.AddMatrixField(change);
    float m[16];
    if (payload.GetMatrixField(0, m) == 0)
        return;
    const T_ZELArray<CTxWorldObject*>& objects = payload.GetWorldObjects();
    for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
        if (objects[i] != nullptr)
            objects[i]->Transform(m, 1);
    if (objects.GetSize() != 0)
    {
        // Set after the objects have been transformed, and only if the payload named some, so that
        // circuits and lasers are worked out again from the new places.
        level->SetRecalculateCircuitPathFlag();
        level->SetRecalculateLaserPathFlag();
    }
}

std::string Where(const TxSolution& solution, int line)
{
    return solution.path + ":" + std::to_string(line) + ": ";
}

// Performs one action: an empty string, or why it could not be done.
std::string Perform(CTxBasicDominoSet* level, const TxSolution& solution, const TxSolutionAction& action)
{
    switch (action.kind)
    {
    case ETxSolutionAction::Place:
    {
        CTxToyBoxItem* item = level->GetToyBoxItemByGUID(action.item);
        if (item == nullptr)
            return Where(solution, action.line) + "the level has no toy-box item " +
                   std::string(zelFormatGUID(&action.item));
        // The count is changed in a local copy and written back to the item only when the toy was
        // placed, so a failed placement leaves the toy box as it was.
        ZELDWORD quantity = item->GetQuantity();
        if (level->PlaceToy(item->GetTemplate(), item->GetGUID(), action.matrix, &quantity) == 0)
            return Where(solution, action.line) + "no toy of item " + std::string(zelFormatGUID(&action.item)) +
                   " left to place";
        item->SetQuantity(quantity);
        return {};
    }
    case ETxSolutionAction::Move:
    case ETxSolutionAction::Turn:
    {
        CTxWorldObject* object = level->GetObject(action.name.c_str(), nullptr, 0xFFFFFFFFu);
        if (object == nullptr)
            return Where(solution, action.line) + "unknown object \"" + action.name + "\"";
        // Moves and turns need no separate code, because the action's matrix is the complete
        // target, both axes and place.
        ExecuteMoveOrTurn(level, object, action.matrix);
        return {};
    }
    case ETxSolutionAction::Push:
    {
        // The cast also turns down an object found under this id that is not a CTxDomino. It is
        // reported in the same way as an id the level does not have.
        auto* domino = dynamic_cast<CTxDomino*>(level->GetDomino(action.domino));
        if (domino == nullptr)
            return Where(solution, action.line) + "unknown domino " + std::to_string(action.domino);
        level->BeginDominoToppling(domino, VTriple{action.direction[0], action.direction[1], action.direction[2]});
        return {};
    }
    }
    return {};
}

std::string Format(const char* format, double value)
{
    char text[64];
    // The format must take exactly one double. A text longer than 63 characters would be cut, not
    // written past the buffer.
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

} // namespace

const char* TxScenarioName(ETxScenario scenario)
{
    for (std::size_t i = 0; i < std::size(kScenarios); ++i)
        if (kScenarios[i] == scenario)
            return kScenarioNames[i];
    return "?";
}

bool TxScenarioFromName(const std::string& name, ETxScenario& out)
{
    // The match is exact, case included. When no name fits, out keeps the value the caller gave
    // it.
    for (std::size_t i = 0; i < std::size(kScenarios); ++i)
        if (name == kScenarioNames[i])
        {
            out = kScenarios[i];
            return true;
        }
    return false;
}

CTxLevelChecker::CTxLevelChecker(TxLevelSource source, const TxSolution& solution)
    : m_Source(std::move(source)), m_Solution(solution)
{
}

// Plays one scenario on a freshly loaded level, so nothing carries over from an earlier run. Once
// the load has worked, every way out releases the level exactly once. Failures come back in
// result.error with completed left unset by this method.
TxRunResult CTxLevelChecker::Run(ETxScenario scenario, float frameStep)
{
    TxRunResult result;
    CTxBasicDominoSet* level = m_Source.load(result.error);
    if (level == nullptr)
    {
        if (result.error.empty())
            result.error = "the level did not load";
        return result;
    }
    // The solution is resolved against the level of this run, since each run has new objects. If
    // that fails, the simulation has not begun, so the level is released without EndRun.
    if (!TxResolveSolution(m_Solution, level, result.error))
    {
        m_Source.release(level);
        return result;
    }
    // Idle, Empty and Cutscene leave this list empty, and PushOnly keeps just the pushes. The
    // pointers lead into m_Solution.actions, which must not change its size while the run goes on.
    std::vector<const TxSolutionAction*> actions;
    for (const TxSolutionAction& action : m_Solution.actions)
        if (scenario == ETxScenario::Solution || scenario == ETxScenario::Determinism ||
            scenario == ETxScenario::Robustness ||
            (scenario == ETxScenario::PushOnly && action.kind == ETxSolutionAction::Push))
            actions.push_back(&action);
    // A level without a solution is watched for as long as the idle scenario; a cutscene until its
    // limit.
    float end = scenario == ETxScenario::Idle || !m_Solution.present ? m_Solution.settle + TX_CHECK_IDLE_SECONDS
                                                                     : m_Solution.limit;
    // Replaces the end chosen above for a cutscene, which would otherwise get the idle time when
    // the level has no solution.
    if (scenario == ETxScenario::Cutscene)
        end = m_Solution.present ? m_Solution.limit : TX_CHECK_CUTSCENE_SECONDS;
    const bool watch = scenario == ETxScenario::Idle;

    EndHeard heard;
    heard.level = level;
    {
        // The observer is in place before the run begins, so an end or a word during the start is
        // heard too. The enclosing block takes it away again before the level is released.
        ObserverScope observer(heard);
        BeginRun(level);
        // Where each interactive object stood when the run began, and the dominoes seen falling.
        std::vector<std::pair<CTxWorldObject*, VTriple>> starts;
        if (watch)
        {
            CTxWorldObjectIterator iterator;
            for (CTxWorldObject* object = level->GetFirstObject(0xFFFFFFFFu & ~TX_HINT_DOMINO, iterator);
                 object != nullptr; object = level->GetNextObject(iterator))
                if (Interactive(object))
                    starts.push_back(
                        {object, VTriple{object->GetMatrix()[12], object->GetMatrix()[13], object->GetMatrix()[14]}});
        }
        // A set, because a falling domino is seen again on every later frame but must count once.
        std::set<CTxWorldObject*> left;
        std::size_t next = 0;
        // The frame count bounds the run even when the level has no physics clock.
        const long frames = static_cast<long>(std::ceil(end / frameStep)) + 2;
        // The loop normally stops when the level's own clock reaches the end. The frame count is
        // the backstop: for an end of 10 s at 1/4 s frames it allows 40 + 2 = 42 frames.
        float now = level->GetElapsedTime();
        for (long frame = 0; frame < frames && now < end; ++frame)
        {
            // Action times count from the end of the settling time. With settle 1 and an action at
            // 0.3, a clock that goes from 1.25 to 1.5 performs it at 1.5, before that frame is
            // simulated. Actions go strictly in list order, so a later entry waits for the ones
            // ahead of it, and several due placements or pushes can share a frame.
            while (next < actions.size() && m_Solution.settle + actions[next]->time <= now)
            {
                const TxSolutionAction& action = *actions[next++];
                const std::string fault = Perform(level, m_Solution, action);
                if (!fault.empty())
                {
                    // This break leaves only the inner loop. The check after it stops the frames,
                    // and the rest of the result is still gathered from the level as it stands.
                    result.error = fault;
                    break;
                }
                // A move or turn is a game command whose payload starts from where the object
                // stands: the next one waits for the frame that carries this one out, as a
                // player's next click would.
                if (action.kind == ETxSolutionAction::Move || action.kind == ETxSolutionAction::Turn)
                    break;
            }
            if (!result.error.empty())
                break;
            level->Action(frameStep);
            now = level->GetElapsedTime();
            if (watch)
            {
                CTxWorldObjectIterator dominoes;
                for (CTxWorldObject* object = level->GetFirstObject(TX_HINT_DOMINO, dominoes); object != nullptr;
                     object = level->GetNextObject(dominoes))
                    if (object->GetToppleState() != CTxWorldObject::TOPPLE_STANDING &&
                        object->GetToppleState() != CTxWorldObject::TOPPLE_NONE)
                        left.insert(object);
            }
            if (scenario == ETxScenario::Cutscene)
            {
                // The word ends the level's part of the cut: the demo ending takes over.
                if (heard.rollPreview)
                {
                    // The count is taken on the very frame the word was heard, because dominoes
                    // still falling later would no longer show whether the cut came too early.
                    result.rollTime = now;
                    result.standingAtRoll = CountStanding(level);
                    break;
                }
                // Skips the win check below, so a cutscene runs on to its word or its limit even
                // if the game ends before that.
                continue;
            }
            // Only a first end with result 1 stops the run as won. After any other first end the
            // frames go on until the time is up, and the run counts as not won.
            if (heard.ends != 0 && heard.result == 1)
            {
                result.won = true;
                result.winTime = now;
                break;
            }
        }
        result.simulated = now;
        // Completed means that every due action could be performed, not that the level was won.
        result.completed = result.error.empty();
        // A negative rollTime stands for a word that was never heard. The dominoes are then
        // counted at the time limit, for the report.
        if (scenario == ETxScenario::Cutscene && result.rollTime < 0.0f)
            result.standingAtRoll = CountStanding(level);
        result.fallen = static_cast<std::uint32_t>(level->GetDominoInMotionCount()) + level->GetDominoAtRestCount();
        result.visible = level->GetVisibleDominoCount();
        // The hash, like the other readings here, is taken before EndRun, while the level is still
        // in the state the last frame left.
        result.hash = HashLevel(level);
        result.dominoesLeftStanding = static_cast<std::uint32_t>(left.size());
        // Elements 12 to 14 hold the place, so this is the straight distance from the start: 3
        // along x and 4 along z give 5. An object that only turns where it stands does not count
        // as moved. The list is empty except in the idle scenario.
        for (const auto& [object, start] : starts)
        {
            const float* m = object->GetMatrix();
            const float move = std::sqrt((m[12] - start.x) * (m[12] - start.x) + (m[13] - start.y) * (m[13] - start.y) +
                                         (m[14] - start.z) * (m[14] - start.z));
            if (move > result.largestMove)
            {
                result.largestMove = move;
                result.movedObject = object->GetName() != nullptr ? object->GetName() : "";
            }
        }
        // Both results follow the solution's order, not the time of falling. For the order 1, 2,
        // 3, 4 with only 3 standing, lastFallen is 4 and firstStanding is 3. An id the level does
        // not have counts as standing, and 0 means none.
        for (long id : m_Solution.order)
        {
            CTxWorldObject* domino = level->GetDomino(id);
            const bool fell = domino != nullptr && domino->GetToppleState() != CTxWorldObject::TOPPLE_STANDING &&
                              domino->GetToppleState() != CTxWorldObject::TOPPLE_NONE;
            if (fell)
                result.lastFallen = id;
            else if (result.firstStanding == 0)
                result.firstStanding = id;
        }
        if (auto* set = dynamic_cast<CDominoSet*>(level))
            if (CTxParrot* parrot = set->GetFirstRescuedParrot())
                result.rescued = parrot->GetName() != nullptr ? parrot->GetName() : "";
        EndRun(level);
    }
    m_Source.release(level);
    // Traced after the level is gone, which works because the result holds its own copies of names
    // and numbers. Runs that stopped at loading or resolving return earlier and are not traced.
    TraceRun(scenario, frameStep, result);
    return result;
}

void CTxLevelChecker::TraceRun(ETxScenario scenario, float frameStep, const TxRunResult& run) const
{
    if (m_pRunTrace == nullptr)
        return;
    // %a writes the floats in hexadecimal without rounding, so two traces show the same text only
    // when the times agree to the last bit.
    std::fprintf(m_pRunTrace, "run %s %a: %s won %d at %a, simulated %a, %u of %u fell, hash %016llx%s%s\n",
                 TxScenarioName(scenario), static_cast<double>(frameStep), run.completed ? "completed" : "stopped",
                 run.won ? 1 : 0, static_cast<double>(run.winTime), static_cast<double>(run.simulated), run.fallen,
                 run.visible, static_cast<unsigned long long>(run.hash), run.error.empty() ? "" : ": ",
                 run.error.c_str());
}

namespace
{

// The frame length of the solution run the checker keeps, the game's own.
constexpr float kKeptStep = 1.0f / 60.0f;
// The frame lengths the solution must win at: from a fast display's to a struggling machine's.
constexpr float kRobustFrames[] = {1.0f / 4.0f, 1.0f / 15.0f, 1.0f / 30.0f, kKeptStep, 1.0f / 144.0f};

// A piece put a little off where the solution puts it: moved along x or z, or turned about the
// vertical through its place.
struct TxNudge
{
    // dx and dz are level units, degrees the turn about y. NudgeName mentions only the turn when
    // there is one, so an entry should either move or turn, not both.
    float dx, dz, degrees;
};
constexpr float kNudgeUnits = 1.0f;
constexpr float kNudgeDegrees = 3.0f;
constexpr TxNudge kNudges[] = {
    {kNudgeUnits, 0, 0},  {-kNudgeUnits, 0, 0},  {0, kNudgeUnits, 0},
    {0, -kNudgeUnits, 0}, {0, 0, kNudgeDegrees}, {0, 0, -kNudgeDegrees},
};

std::string NudgeName(const TxNudge& nudge)
{
    if (nudge.degrees != 0.0f)
        return "turned " + Format("%g", nudge.degrees) + " degrees";
    return "moved " + Format("%g", nudge.dx) + " along x and " + Format("%g", nudge.dz) + " along z";
}

// The matrix (rows: axes, then the place) nudged: the place moved, the axes turned about y.
void Nudged(const float in[16], const TxNudge& nudge, float out[16])
{
    // The copy brings over what the loop leaves alone: the y parts, the last column and the place.
    // The input and output must be separate arrays.
    std::memcpy(out, in, 16 * sizeof(float));
    const float a = nudge.degrees * 3.14159265f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    for (int row = 0; row < 3; ++row)
    {
        // Both values are read before either is written. At 3 degrees the axis (1, 0, 0) becomes
        // about (0.9986, 0, -0.0523). The loop stops before row 3, so the piece turns about its
        // own place instead of swinging around the level's origin.
        const float x = in[row * 4], z = in[row * 4 + 2];
        out[row * 4] = c * x + s * z;
        out[row * 4 + 2] = -s * x + c * z;
    }
    out[12] += nudge.dx;
    out[14] += nudge.dz;
}

} // namespace

// Turns one or more runs into a verdict with a one-line report. Most branches set passed only at
// their successful end and break out with a reason before that; Determinism and Robustness start
// from passed and take it back at the first failure.
TxScenarioResult CTxLevelChecker::Check(ETxScenario scenario, float frameStep)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    TxScenarioResult out;
    out.scenario = scenario;
    std::string& report = out.report;
    // True only for a run that was stopped by an error, whose text becomes the report. A run that
    // was played through but not won returns false and has to be judged by the caller.
    auto failed = [&](const TxRunResult& run) -> bool {
        if (run.completed)
            return false;
        report = run.error;
        return true;
    };
    // Adds up the simulated time over all the runs of a scenario, also those that fail.
    auto solutionRun = [&](float step) -> TxRunResult {
        TxRunResult run = Run(ETxScenario::Solution, step);
        out.simulatedSeconds += run.simulated;
        return run;
    };
    // Why a solution run that did not win failed, with the expected order's first domino still
    // standing and its last that fell.
    auto notWon = [&](const TxRunResult& run, float step) {
        // Nine significant digits are enough to tell any two different floats apart, so the limit
        // is shown without loss. The frame length gets six, as it is only there to be recognised.
        report = "not won by " + Format("%.9g", m_Solution.limit) + " s at " + Format("%.6g", step) +
                 " s frames: " + std::to_string(run.fallen) + " of " + std::to_string(run.visible) + " dominoes fell";
        if (!m_Solution.order.empty())
            report +=
                "; first of the order still standing: " +
                (run.firstStanding != 0 ? std::to_string(run.firstStanding) : std::string("none")) +
                "; last that fell: " + (run.lastFallen != 0 ? std::to_string(run.lastFallen) : std::string("none"));
    };
    if (!m_Solution.present && scenario != ETxScenario::Idle && scenario != ETxScenario::Empty &&
        scenario != ETxScenario::Cutscene)
    {
        // A skipped scenario also counts as passed, so a level without a solution does not fail
        // the check. Idle, Empty and Cutscene never come here, since they need no solution.
        out.passed = out.skipped = true;
        report = "skipped: the level has no solution";
        return out;
    }
    switch (scenario)
    {
    // These three share one judgement: the level must not be won without the whole solution. Idle
    // asks in addition that no domino falls and nothing moves beyond the tolerance.
    case ETxScenario::Idle:
    case ETxScenario::Empty:
    case ETxScenario::PushOnly:
    {
        const TxRunResult run = Run(scenario, frameStep);
        out.simulatedSeconds = run.simulated;
        if (failed(run))
            break;
        // Tested after the run, so a level that does not load or a solution that does not resolve
        // is reported first.
        if (scenario == ETxScenario::PushOnly && m_Solution.Push() == nullptr)
        {
            report = "the solution has no push";
            break;
        }
        // The win comes first because it is the gravest result. The next two reports can only
        // arise in the idle scenario, the only one that records falls and movement.
        if (run.won)
            report = "won by itself at " + Format("%.9g", run.winTime) + " s";
        else if (run.dominoesLeftStanding != 0)
            report = std::to_string(run.dominoesLeftStanding) + " dominoes fell with nothing done";
        else if (run.largestMove > TX_CHECK_IDLE_TOLERANCE)
            report =
                "\"" + run.movedObject + "\" moved " + Format("%.6g", run.largestMove) + " units with nothing done";
        else
        {
            out.passed = true;
            report = "not won after " + Format("%.6g", run.simulated) + " s";
            if (scenario == ETxScenario::Idle)
                report += ", at rest";
        }
        break;
    }
    case ETxScenario::Cutscene:
    {
        const TxRunResult run = Run(scenario, frameStep);
        out.simulatedSeconds = run.simulated;
        if (failed(run))
            break;
        // Hearing the word is not enough: it must come after the last domino has left its standing
        // state. Otherwise the report says how many were still up.
        if (run.rollTime < 0.0f)
            report = "no \"rollpreview\" by " + Format("%.6g", run.simulated) + " s; " +
                     std::to_string(run.standingAtRoll) + " of " + std::to_string(run.visible) +
                     " dominoes still standing";
        else if (run.standingAtRoll != 0)
            report = "\"rollpreview\" at " + Format("%.6g", run.rollTime) + " s with " +
                     std::to_string(run.standingAtRoll) + " dominoes still standing";
        else
        {
            out.passed = true;
            report = "\"rollpreview\" at " + Format("%.6g", run.rollTime) + " s, all " + std::to_string(run.visible) +
                     " dominoes fallen";
        }
        break;
    }
    case ETxScenario::Solution:
    {
        if (m_Solution.Push() == nullptr)
        {
            report = m_Solution.path + ":0: the solution has no push";
            break;
        }
        const TxRunResult run = solutionRun(frameStep);
        if (failed(run))
            break;
        if (!run.won)
        {
            notWon(run, frameStep);
            break;
        }
        // A solution that names no rescue accepts any parrot, or none. If it names one, the name
        // must match exactly, and a win with another parrot fails.
        if (!m_Solution.rescue.empty() && run.rescued != m_Solution.rescue)
        {
            report = "won, but rescued \"" + run.rescued + "\" instead of \"" + m_Solution.rescue + "\"";
            break;
        }
        // The exact comparison is sound because the caller passes the same float constant, not a
        // computed value. Only a run that won, with the right rescue, is kept for Determinism and
        // Robustness.
        if (frameStep == kKeptStep)
        {
            m_SolutionRun = run;
            m_bHaveSolutionRun = true;
        }
        out.passed = true;
        report = "won at " + Format("%.9g", run.winTime) + " s, " + std::to_string(run.fallen) + " of " +
                 std::to_string(run.visible) + " dominoes fell" +
                 (run.rescued.empty() ? std::string() : ", rescued \"" + run.rescued + "\"");
        break;
    }
    case ETxScenario::Determinism:
    {
        // Without a kept run, the solution scenario is played here at the step that makes it store
        // m_SolutionRun. If it passes, the comparisons below therefore have something to compare
        // with.
        if (!m_bHaveSolutionRun)
        {
            TxScenarioResult first = Check(ETxScenario::Solution, kKeptStep);
            out.simulatedSeconds += first.simulatedSeconds;
            if (!first.passed)
            {
                report = "the solution does not win: " + first.report;
                break;
            }
        }
        out.passed = true;
        // The kept run counts as the first, so these two are reported as runs 2 and 3. The loop
        // ends at the first one that differs.
        for (int again = 0; again < 2 && out.passed; ++again)
        {
            const TxRunResult run = solutionRun(kKeptStep);
            // The win times are compared by their bits, with no tolerance, and the hash must match
            // as well: two runs can win at the same moment and still leave the dominoes lying
            // differently.
            if (failed(run))
                out.passed = false;
            else if (!run.won || std::memcmp(&run.winTime, &m_SolutionRun.winTime, sizeof(float)) != 0 ||
                     run.hash != m_SolutionRun.hash)
            {
                out.passed = false;
                report = "run " + std::to_string(again + 2) + " differs: " +
                         (run.won ? "won at " + Format("%.9g", run.winTime) + " s" : std::string("not won")) +
                         " against " + Format("%.9g", m_SolutionRun.winTime) + " s" +
                         (run.hash != m_SolutionRun.hash ? ", end state differs" : "");
            }
        }
        if (out.passed)
            report = "three runs won at " + Format("%.9g", m_SolutionRun.winTime) + " s with the same end state";
        break;
    }
    case ETxScenario::Robustness:
    {
        out.passed = true;
        std::string times;
        for (float step : kRobustFrames)
        {
            // The 1/60 s run is the solution scenario's run, kept once it won: the same actions at
            // the same step, which the determinism scenario proves repeat bit for bit.
            const bool kept = step == kKeptStep && m_bHaveSolutionRun;
            // A reused run adds nothing to the simulated seconds, which count only what this call
            // has really played.
            const TxRunResult run = kept ? m_SolutionRun : solutionRun(step);
            if (failed(run))
            {
                out.passed = false;
                break;
            }
            if (!run.won)
            {
                notWon(run, step);
                out.passed = false;
                break;
            }
            times += (times.empty() ? "" : ", ") + Format("%.9g", run.winTime) + " s";
        }
        // Each placed or moved piece a little off, as a careful player's click puts it.
        int offRuns = 0;
        // Starts only if every frame length has won, and stops at the first piece whose nudge
        // fails.
        for (std::size_t i = 0; out.passed && i < m_Solution.actions.size(); ++i)
        {
            // A reference, because Run reads the matrices from m_Solution itself: a nudge has to
            // be written into the action to take effect.
            TxSolutionAction& action = m_Solution.actions[i];
            // A turn turns a piece where it stands, to the angle it must have (a mirror aiming a
            // beam): only placed and moved pieces are put a little off.
            if (action.kind != ETxSolutionAction::Place && action.kind != ETxSolutionAction::Move)
                continue;
            float kept[16];
            std::memcpy(kept, action.matrix, sizeof kept);
            for (const TxNudge& nudge : kNudges)
            {
                Nudged(kept, nudge, action.matrix);
                // The kept run cannot stand in here, as it was played with the pieces exactly in
                // place. Each nudge needs a run of its own, always at 1/60 s.
                const TxRunResult run = solutionRun(1.0f / 60.0f);
                ++offRuns;
                if (failed(run) || !run.won)
                {
                    // For a run stopped by an error, failed has already filled the report. For one
                    // that was merely not won, notWon does it. Either way the piece and its nudge
                    // are added after it, counted from 1: "with action 2 turned -3 degrees".
                    if (run.completed)
                        notWon(run, 1.0f / 60.0f);
                    report += " with action " + std::to_string(i + 1) + " " + NudgeName(nudge);
                    out.passed = false;
                    break;
                }
            }
            // Also reached after the break above, so the solution is whole again for the next
            // action and for later scenarios on the same checker.
            std::memcpy(action.matrix, kept, sizeof kept);
        }
        // Every placed or moved piece takes six runs, one for each nudge, so three such pieces are
        // reported as 18 runs.
        if (out.passed)
            report = "won at 1/4, 1/15, 1/30, 1/60 and 1/144 s frames (" + times +
                     ") and with each piece a little off (" + std::to_string(offRuns) + " runs)";
        break;
    }
    }
    out.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    return out;
}

// ---- the environment ----

struct CTxCheckEnvironment::Parts
{
    // The environment owns what these pointers lead to, apart from editorPlay, and its destructor
    // gives it up by hand in a fixed order. The standard set, the console and the physics engine
    // stay null until their own methods make them, so the destructor tests for that.
    CZelVTestEngine* videoEngine = nullptr;
    CZelVTestContext* context = nullptr;
    CTxZelVideoModule* video = nullptr;
    CZelScriptingEngine* scripting = nullptr;
    CTxZelScriptingModule* scriptBridge = nullptr;
    std::unique_ptr<CZelEngineContainer> physicsDriver;
    CZelPhysicsEngine* physicsEngine = nullptr;
    CTxMachineTemplateSet* standard = nullptr;
    CTxConsole* console = nullptr;
    // The editor's play screen, which the core makes at start-up and which answers for "MainPlay"
    // while no game engine runs. The checker plays as the game does without a screen, so the
    // level's words and end reach the tools observer; the screen is handed back for the shutdown.
    CZelGameModule* editorPlay = nullptr;
};

namespace
{

// Passes on only warnings and errors that come as text. Data is read as text only after the format
// has been checked, since other formats need not hold a string ending in zero.
void PrintProblems(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType type, ETxConMsgPriority, void*)
{
    if (format != TX_MSGFMT_TEXT || (type != TX_MSG_WARNING && type != TX_MSG_ERROR))
        return;
    std::string text;
    // Each unit outside ASCII becomes a single question mark, so the output stays plain bytes
    // whatever the terminal's encoding.
    for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
        text.push_back(*unit < 0x80 ? static_cast<char>(*unit) : '?');
    std::fprintf(stderr, "%s%s", text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
}

} // namespace

CTxCheckEnvironment::CTxCheckEnvironment() : m_pParts(new Parts())
{
    TumbleMgr_Init();
    // The play screen is fetched before the next line clears it. In the other order there would be
    // nothing to hand back at shutdown.
    m_pParts->editorPlay = TumbleMgr_GetGameModule("SilentPlay");
    TxSetSilentPlayScreen(nullptr);
    zelVideoInit();
    m_pParts->videoEngine = new CZelVTestEngine();
    m_pParts->context = static_cast<CZelVTestContext*>(m_pParts->videoEngine->CreateContext(nullptr));
    m_pParts->videoEngine->SetContext(m_pParts->context);
    m_pParts->video = new CTxZelVideoModule(m_pParts->videoEngine);
    TumbleMgr_SetVideoModule(m_pParts->video);
    m_pParts->scripting = new CZelScriptingEngine();
    m_pParts->scriptBridge = new CTxZelScriptingModule(m_pParts->scripting);
    TumbleMgr_SetScriptingModule(m_pParts->scriptBridge);
}

// The template set and the console go while the core is still up, and the play screen is handed
// back before TumbleMgr_Destroy. The scripting and video parts follow, each module released before
// the engine it was built on.
CTxCheckEnvironment::~CTxCheckEnvironment()
{
    if (m_pParts->standard != nullptr)
        m_pParts->standard->Release();
    if (m_pParts->console != nullptr)
    {
        TumbleMgr_RemoveConsole(m_pParts->console);
        m_pParts->console->Release();
    }
    TxSetSilentPlayScreen(m_pParts->editorPlay);
    TumbleMgr_Destroy();
    TumbleMgr_SetScriptingModule(nullptr);
    m_pParts->scriptBridge->Release();
    m_pParts->scripting->Release();
    m_pParts->video->Release();
    m_pParts->videoEngine->SetContext(nullptr);
    m_pParts->videoEngine->DestroyContext(m_pParts->context);
    m_pParts->videoEngine->Destroy();
    m_pParts->videoEngine->Release();
    zelVideoDestroy();
    // The engine comes from the driver container, so it has to be shut down before the container
    // is reset.
    if (m_pParts->physicsEngine != nullptr)
        m_pParts->physicsEngine->Destroy();
    m_pParts->physicsDriver.reset();
    delete m_pParts;
}

bool CTxCheckEnvironment::LoadPhysics(const std::string& folder, std::string& error)
{
    const std::string path = folder + "/zelnewton";
    m_pParts->physicsDriver =
        std::make_unique<CZelEngineContainer>(path.c_str(), "CreatePhysicsEngine", "DestroyPhysicsEngine");
    m_pParts->physicsEngine = dynamic_cast<CZelPhysicsEngine*>(m_pParts->physicsDriver->GetEngine());
    if (m_pParts->physicsEngine == nullptr)
    {
        // Drops the container at once. The engine pointer is null here, so the destructor has no
        // physics left to shut down.
        m_pParts->physicsDriver.reset();
        error = path + ": the physics driver does not load";
        return false;
    }
    m_pParts->physicsEngine->Init();
    auto* physics = new CTxZelPhysicsModule(m_pParts->physicsEngine);
    TumbleMgr_SetPhysicsModule(physics);
    // Parts keeps no pointer to this module, unlike the video and scripting ones, so the reference
    // from its creation is given up as soon as the module has been handed over.
    physics->Release();
    return true;
}

bool CTxCheckEnvironment::LoadStandardSet(const std::string& stdPath, std::string& error)
{
    CTxFileStream stream(CZelString(stdPath.c_str()), TX_FILESTREAM_READ);
    if (!stream.IsValid())
    {
        error = stdPath + ": cannot be opened";
        return false;
    }
    m_pParts->standard = new CTxMachineTemplateSet(nullptr);
    // Load reports success with 0. The set already belongs to Parts at this point, so the
    // destructor releases it after a failed load too.
    if (m_pParts->standard->Load(&stream, 0xA) != 0)
    {
        error = stdPath + ": the standard template set does not load";
        return false;
    }
    return true;
}

TxLevelSource CTxCheckEnvironment::FileSource(const std::string& levelPath)
{
    TxLevelSource source;
    // The pointer is taken now and kept in the load function, so LoadStandardSet must come before
    // this call, and the environment must outlive every source made from it.
    CTxMachineTemplateSet* standard = m_pParts->standard;
    // The file is read once; every run loads the level afresh from its bytes in memory.
    auto bytes = std::make_shared<std::vector<char>>();
    // A file that cannot be read is not reported here. The flag goes into the load function, which
    // then gives the same error on every run.
    bool readable = false;
    {
        std::ifstream file(levelPath, std::ios::binary);
        if (file)
        {
            bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            // The size limit of 2^30 bytes is what makes the later cast to a 32-bit size keep the
            // full value.
            readable = !file.bad() && bytes->size() <= kLargestLevelBytes;
        }
    }
    // Everything is captured by value. The shared pointer keeps the bytes alive as long as any
    // copy of the source exists, also after this method has returned.
    source.load = [levelPath, standard, bytes, readable](std::string& error) -> CTxBasicDominoSet* {
        if (!readable)
        {
            error = levelPath + ": cannot be opened";
            return nullptr;
        }
        CTxMemoryStream stream(bytes->data(), static_cast<ZELDWORD>(bytes->size()), 0);
        CTxObject* loaded = TumbleMgr_Load(&stream, stream.GetTotalStreamSize(), standard, 0);
        auto* level = dynamic_cast<CTxBasicDominoSet*>(loaded);
        if (level == nullptr)
        {
            // The bytes may load as some other kind of object. It is destroyed here, because the
            // caller receives only null and could not release it.
            if (loaded != nullptr)
                TumbleMgr_DestroyObject(loaded);
            error = levelPath + ": not a level, or it does not load";
        }
        return level;
    };
    source.release = [](CTxBasicDominoSet* level) { TumbleMgr_DestroyObject(level); };
    return source;
}

void CTxCheckEnvironment::SetVerbose(bool verbose)
{
    // The console is made once, however often this is called. It then stays until the destructor
    // removes it from the core and releases it; a call with false leaves it in place.
    if (verbose && m_pParts->console == nullptr)
    {
        m_pParts->console = new CTxConsole(CZelString("LevelCheck"), &PrintProblems, nullptr);
        TumbleMgr_AddConsole(m_pParts->console);
    }
}
