// The level checker: plays a level headless with the real physics driver and proves that its
// solution wins, that doing nothing or only pushing does not, that it rests when left alone, that a
// run repeats bit for bit and survives other frame rates and pieces put a little off. Every scenario starts from a fresh load.
// Actions take the game's own paths: toy placement through the level's PlaceToy, moves and turns as
// game commands 21 and 22 with their payload (the matrix that takes the object from where it stands
// to where the solution puts it), the push through BeginDominoToppling; a win is the
// level's end of game as the core's tools observer hears it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "TxSolutionFile.h"

class CTxBasicDominoSet;

enum class ETxScenario
{
    Idle,        // settle + 30 s with nothing done: no win, no domino falls, nothing interactive moves
    Empty,       // no action, no push, up to the limit: never won
    PushOnly,    // the solution's push alone: not won by the limit
    Solution,    // every action at its time: won by the limit
    Determinism, // the solution twice more: the same win time and end state, bit for bit
    Robustness,  // the solution at 1/4, 1/15, 1/30, 1/60 and 1/144 s frames (the 1/60 s run is the
                 // solution scenario's when that one was kept), and with each placed or moved piece
                 // 1 unit off along x or z or turned 3 degrees off: won in all
    Cutscene,    // nothing done: the level's script says "rollpreview" by the limit (or 20 s), every
                 // domino fallen by then (the end cut, which plays by itself)
};

const char* TxScenarioName(ETxScenario scenario);
// The scenario of that name ("idle", "empty", "push", "solution", "determinism", "robustness").
bool TxScenarioFromName(const std::string& name, ETxScenario& out);

// One run of a level.
struct TxRunResult
{
    bool completed = false; // the run went to its end (no load failure or refused action)
    bool won = false;
    float winTime = 0.0f;                   // simulated seconds since the run began
    float simulated = 0.0f;                 // simulated seconds run
    std::uint32_t fallen = 0;               // dominoes toppling or at rest when the run stopped
    std::uint32_t visible = 0;              // visible dominoes
    std::uint32_t dominoesLeftStanding = 0; // dominoes whose state left 0 (idle), counted once each
    float largestMove = 0.0f;               // largest move of an interactive object (idle)
    std::string movedObject;                // its name
    std::string rescued;                    // the first companion parrot rescued, or empty
    std::uint64_t hash = 0;                 // of every domino's and interactive object's matrix at the stop
    long firstStanding = 0;                 // the first domino of the expected order still standing (0 none)
    long lastFallen = 0;                    // the last domino of the expected order that fell (0 none)
    float rollTime = -1.0f;                 // when the script said "rollpreview" (cutscene), -1 never
    std::uint32_t standingAtRoll = 0;       // dominoes still standing then (or at the end without it)
    std::string error;                      // why the run did not complete
};

// The outcome of one scenario: passed, and the report line.
struct TxScenarioResult
{
    ETxScenario scenario = ETxScenario::Solution;
    bool passed = false;
    bool skipped = false; // a scenario that needs a solution, on a level without one (passed)
    std::string report;
    double wallSeconds = 0.0;
    double simulatedSeconds = 0.0;
};

// How the checker gets a fresh level and gives it back.
struct TxLevelSource
{
    std::function<CTxBasicDominoSet*(std::string& error)> load;
    std::function<void(CTxBasicDominoSet*)> release;
};

// The largest move of an interactive object the idle scenario accepts, in level units.
constexpr float TX_CHECK_IDLE_TOLERANCE = 0.1f;
// Simulated seconds the idle scenario runs after the settle time.
constexpr float TX_CHECK_IDLE_SECONDS = 30.0f;
// By when a cutscene must have said "rollpreview" when its solution file names no limit.
constexpr float TX_CHECK_CUTSCENE_SECONDS = 20.0f;

class CTxLevelChecker
{
public:
    CTxLevelChecker(TxLevelSource source, const TxSolution& solution);

    // One run: the actions of the scenario (none, the push, or all) at frames of frameStep seconds,
    // until the win or the end (the limit, or settle + 30 s for idle).
    TxRunResult Run(ETxScenario scenario, float frameStep);
    // A scenario, judged; frameStep is the step of the single-run scenarios.
    TxScenarioResult Check(ETxScenario scenario, float frameStep = 1.0f / 60.0f);
    // Every run then writes one line to out (null: none): its scenario, frame length, outcome and
    // end-state hash, with times in hexadecimal floats, so that two builds' runs compare bit for bit.
    void SetRunTrace(std::FILE* out) { m_pRunTrace = out; }

private:
    void TraceRun(ETxScenario scenario, float frameStep, const TxRunResult& run) const;

    TxLevelSource m_Source;
    std::FILE* m_pRunTrace = nullptr;
    TxSolution m_Solution;
    bool m_bHaveSolutionRun = false;
    // The 1/60 s solution run once the solution scenario saw it win: the determinism scenario
    // compares against it and the robustness scenario takes it as its own 1/60 s run.
    TxRunResult m_SolutionRun;
};

// The process-wide setting the checker needs, made once: the core, the headless video driver, the
// scripting engine, the physics driver loaded by name from folder (no audio module), and the
// standard template set loaded as at start-up. Null template set when stdPath is empty.
class CTxCheckEnvironment
{
public:
    CTxCheckEnvironment();
    ~CTxCheckEnvironment();
    CTxCheckEnvironment(const CTxCheckEnvironment&) = delete;
    CTxCheckEnvironment& operator=(const CTxCheckEnvironment&) = delete;

    // The physics driver "zelnewton" from the folder: false with error when it does not load.
    bool LoadPhysics(const std::string& folder, std::string& error);
    bool LoadStandardSet(const std::string& stdPath, std::string& error);
    // The level file through TumbleMgr_Load (flags 0, synchronous) with the standard set, read from
    // the file once and loaded from its bytes in memory each run.
    TxLevelSource FileSource(const std::string& levelPath);
    // Prints the core's warnings and errors to standard error.
    void SetVerbose(bool verbose);

private:
    struct Parts;
    Parts* m_pParts;
};
