// The level checker: the solution file's refusals (file, line, reason), the scenarios on a small
// level made in code (a row of dominoes on a floor) and on its broken copy (two dominoes stood out of
// the row, leaving the gap open), and the core's tools observer heard exactly once per win while a
// run without it goes the same way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxLevelCheck.h"
#include "TxSolutionFile.h"
#include "TxWorldObjectIterator.h"
#include "row_level.h"

namespace
{

// ---- the solution file ----

const std::string kIdentity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";

std::string Header()
{
    return "txsolution 1\nlevel row.set\nsettle 0.5\nlimit 8\npushes 1\n";
}

TEST(SolutionFile, AWholeFileReadsBack)
{
    // Has one of each action kind, a comment and a blank line, and a GUID in mixed case, so a
    // single parse covers the whole grammar that the later tests build on.
    const std::string text = "# a comment\n" + Header() + "\nplace 0.5 {0123abcd-89ab-cdef-0123-456789ABCDEF} " +
                             kIdentity + "\nmove 0.5 " + kIdentity + " Red Ramp 2\nturn 0.75 " + kIdentity +
                             " Fan\npush 1 1 0 0 -1\norder 1 2 3\nrescue Pimento Junior\n";
    TxSolution solution;
    std::string error;
    ASSERT_TRUE(TxParseSolution("row.sol", text, solution, error)) << error;
    EXPECT_EQ(solution.level, "row.set");
    // Exact comparison of floats is sound here because 0.5 and 8 have exact binary forms.
    EXPECT_EQ(solution.settle, 0.5f);
    EXPECT_EQ(solution.limit, 8.0f);
    EXPECT_EQ(solution.pushes, 1);
    ASSERT_EQ(solution.actions.size(), 4u);
    EXPECT_EQ(solution.actions[0].kind, ETxSolutionAction::Place);
    EXPECT_EQ(solution.actions[0].item.Data1, 0x0123abcdu);
    EXPECT_EQ(solution.actions[0].item.Data4[7], 0xEF);
    EXPECT_EQ(solution.actions[1].name, "Red Ramp 2") << "a name is the rest of the line, spaces and all";
    EXPECT_EQ(solution.actions[1].line, 9);
    EXPECT_EQ(solution.actions[2].kind, ETxSolutionAction::Turn);
    // An ASSERT, since the lines after it dereference the pointer.
    ASSERT_NE(solution.Push(), nullptr);
    EXPECT_EQ(solution.Push()->domino, 1);
    EXPECT_EQ(solution.Push()->direction[2], -1.0f);
    EXPECT_EQ(solution.order, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(solution.rescue, "Pimento Junior");
}

TEST(SolutionFile, FaultsAreRefusedWithFileLineAndReason)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string error; // the whole message
    };
    const std::vector<Case> cases = {
        {"time going backwards", Header() + "move 2 " + kIdentity + " Ramp\npush 1.5 1 0 0 -1\n",
         "bad.sol:7: time goes backwards (1.5 after 2)"},
        {"a second push", Header() + "push 1 1 0 0 -1\npush 1 2 0 0 -1\n", "bad.sol:7: push 2 but the level allows 1"},
        {"an action after the push", Header() + "push 1 1 0 0 -1\nmove 1 " + kIdentity + " Ramp\n",
         "bad.sol:7: an action after the push (the push is the last action)"},
        {"fewer pushes declared after them",
         "txsolution 1\nlevel row.set\nsettle 0\nlimit 8\npush 1 1 0 0 -1\n"
         "pushes 0\n",
         "bad.sol:5: more pushes than the level allows (0)"},
        {"a push the level does not allow",
         "txsolution 1\nlevel row.set\nsettle 0\nlimit 8\npushes 0\n"
         "push 1 1 0 0 -1\n",
         "bad.sol:6: a push but the level allows none"},
        {"no header", "level row.set\n", "bad.sol:1: the file does not begin with \"txsolution 1\""},
        {"another version", "txsolution 2\n", "bad.sol:1: the file does not begin with \"txsolution 1\""},
        {"empty", "", "bad.sol:0: empty file (no \"txsolution 1\")"},
        {"a missing limit", "txsolution 1\nlevel row.set\nsettle 0\npushes 1\n", "bad.sol:4: no \"limit\" record"},
        {"no level", "txsolution 1\nsettle 0\n", "bad.sol:2: no \"level\" record"},
        {"a cut matrix", Header() + "move 1 1 0 0 0 0 1\n",
         "bad.sol:6: \"move\" needs a time, 16 numbers and an object name"},
        {"a bad GUID", Header() + "place 1 {0123abcd-89ab-cdef-0123-456789abcdeZ} " + kIdentity + "\n",
         "bad.sol:6: \"place\" needs a time, an item GUID {8-4-4-4-12} and 16 numbers"},
        {"a number in another locale", Header() + "push 1,5 1 0 0 -1\n",
         "bad.sol:6: \"push\" needs a time, a domino id above 0 and a direction of 3 numbers"},
        {"not a number", "txsolution 1\nsettle nan\n", "bad.sol:2: \"settle\" needs a number of seconds, 0 or more"},
        {"a push without direction", Header() + "push 1 1 0 0 0\n", "bad.sol:6: the push has no direction"},
        {"an action after the limit", Header() + "push 7.75 1 0 0 -1\n",
         "bad.sol:6: the last action, 7.75 s after the settle time, comes after the limit 8 s"},
        {"a solution without pushes", "txsolution 1\nlevel row.set\nsettle 0\nlimit 8\n",
         "bad.sol:4: no \"pushes\" record"},
        {"two spaces", Header() + "push 1  1 0 0 -1\n",
         "bad.sol:6: \"push\" needs a time, a domino id above 0 and a direction of 3 numbers"},
        {"a carriage return", "txsolution 1\r\n", "bad.sol:1: carriage return (line ends are LF)"},
        {"a control byte", Header() + "rescue Pi\x01mento\n", "bad.sol:6: character outside printable ASCII"},
        {"an unknown record", Header() + "jump 1\n", "bad.sol:6: unknown record \"jump\""},
        {"a second level", Header() + "level other.set\n", "bad.sol:6: a second \"level\" record"},
        {"an order of no dominoes", Header() + "order 1 x\n", "bad.sol:6: \"x\" is not a domino id"},
        {"an oversized line", Header() + "rescue " + std::string(TX_SOLUTION_MAX_LINE, 'a') + "\n",
         "bad.sol:6: line longer than 4096 characters"},
        {"an oversized file", Header() + std::string(TX_SOLUTION_MAX_BYTES, '#'),
         "bad.sol:0: larger than 1048576 bytes"},
    };
    // Every case starts with a fresh solution and error text, so nothing carries over from the
    // case before, and the whole message is compared, not just its reason.
    for (const Case& c : cases)
    {
        TxSolution solution;
        std::string error;
        EXPECT_FALSE(TxParseSolution("bad.sol", c.text, solution, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(SolutionFile, EveryCutOfAGoodFileIsReadOrRefusedWithAReason)
{
    const std::string text = Header() + "move 0.5 " + kIdentity + " Ramp\npush 1 1 0 0 -1\norder 1 2\n";
    // Cuts the text at every length from nothing to the whole, so the end of the file falls inside
    // each record and number once. Some cuts are still valid files, so either outcome is accepted;
    // a refusal must carry a message.
    for (std::size_t size = 0; size <= text.size(); ++size)
    {
        TxSolution solution;
        std::string error;
        if (!TxParseSolution("cut.sol", text.substr(0, size), solution, error))
        {
            // rfind with position 0 can match only at the start, so this asks whether the message
            // begins with the file name.
            EXPECT_EQ(error.rfind("cut.sol:", 0), 0u) << size;
        }
    }
}

// ---- a level made in code ----

TxSolution RowSolution()
{
    TxSolution solution;
    std::string error;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so does not
    // compile in a function that returns one. The order names all eight dominoes, which lets a
    // failed run report where the chain stopped.
    EXPECT_TRUE(TxParseSolution("row.sol", Header() + "push 0 1 0 0 -1\norder 1 2 3 4 5 6 7 8\n", solution, error))
        << error;
    return solution;
}

// Shares one environment, with its physics driver, among the tests of a suite, so the driver is
// not loaded again for every test. A failed load is remembered in the static members and turned
// into a failure by SetUp, which runs before each test and keeps the test body from running.
class LevelCheck : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        environment = new CTxCheckEnvironment();
        const char* stage = std::getenv("ZEL_STAGE_DIR");
        std::string error;
        // The result is stored and not asserted here, so that each test reports the reason itself
        // through SetUp.
        loaded = environment->LoadPhysics(stage != nullptr ? stage : ".", error);
        loadError = error;
    }
    static void TearDownTestSuite()
    {
        delete environment;
        environment = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(loaded) << loadError; }

    static CTxCheckEnvironment* environment;
    static bool loaded;
    static std::string loadError;
};

CTxCheckEnvironment* LevelCheck::environment = nullptr;
bool LevelCheck::loaded = false;
std::string LevelCheck::loadError;

TEST_F(LevelCheck, EveryScenarioPassesOnTheRow)
{
    // All the scenarios go through the same checker, as in the program, with Solution ahead of
    // Robustness so that the kept run is used.
    CTxLevelChecker checker(RowSource(ERow::Whole), RowSolution());
    for (ETxScenario scenario : {ETxScenario::Idle, ETxScenario::Empty, ETxScenario::PushOnly, ETxScenario::Solution,
                                 ETxScenario::Determinism, ETxScenario::Robustness})
    {
        const TxScenarioResult result = checker.Check(scenario);
        // On this level the push alone is the solution: the push-only scenario is the one that
        // must see a win and fail.
        if (scenario == ETxScenario::PushOnly)
        {
            EXPECT_FALSE(result.passed) << result.report;
            EXPECT_EQ(result.report.rfind("won by itself at ", 0), 0u) << result.report;
        }
        else
            EXPECT_TRUE(result.passed) << TxScenarioName(scenario) << ": " << result.report;
    }
    const TxRunResult run = checker.Run(ETxScenario::Solution, 1.0f / 60.0f);
    EXPECT_TRUE(run.won);
    // The push comes at 0 s after the settle time of 0.5 s, so a win time above 0.5 shows that the
    // row did not win before it was pushed.
    EXPECT_GT(run.winTime, 0.5f);
    EXPECT_EQ(run.visible, static_cast<std::uint32_t>(kRowDominoes));
    EXPECT_EQ(run.fallen, static_cast<std::uint32_t>(kRowDominoes));
    // These two hold domino ids, which start at 1, so 0 for the first standing means that none of
    // the order is left standing.
    EXPECT_EQ(run.lastFallen, 8);
    EXPECT_EQ(run.firstStanding, 0);
}

TEST_F(LevelCheck, TheBrokenCopyFailsNamingWhereTheChainStopped)
{
    // The fifth and sixth dominoes stand 10 to the side, so the chain runs from the fourth at z -9
    // to a gap reaching the seventh at z -18. That is why the report must name 5 as still standing
    // and 4 as the last to fall.
    CTxLevelChecker checker(RowSource(ERow::Broken), RowSolution());
    const TxScenarioResult result = checker.Check(ETxScenario::Solution);
    EXPECT_FALSE(result.passed);
    EXPECT_NE(result.report.find("first of the order still standing: 5; last that fell: 4"), std::string::npos)
        << result.report;
    // Doing nothing is still never a win.
    EXPECT_TRUE(checker.Check(ETxScenario::Empty).passed);
}

// A wall blocks the row; the solution moves it 20 to the side as game command 21 before the push.
TEST_F(LevelCheck, AMoveClearsTheWayAsTheGameCommandDoes)
{
    TxSolution solution;
    std::string error;
    // The wall is built at 0, 4, -10.5, between the fourth domino at z -9 and the fifth at z -12.
    // The matrix changes only x, to 20; with a half width of 4 the wall then covers x 16 to 24,
    // clear of the row at x 0.
    ASSERT_TRUE(TxParseSolution("wall.sol",
                                Header() + "move 0 1 0 0 0 0 1 0 0 0 0 1 0 20 4 -10.5 1 Wall\npush 0.25 1 0 0 -1\n"
                                           "order 1 2 3 4 5 6 7 8\n",
                                solution, error))
        << error;
    CTxLevelChecker checker(RowSource(ERow::Walled), solution);
    // Shows first that the wall really blocks the row. Without this, the solution scenario could
    // pass even if the move did nothing.
    const TxScenarioResult blocked = checker.Check(ETxScenario::PushOnly);
    EXPECT_TRUE(blocked.passed) << "the push alone stops at the wall: " << blocked.report;
    const TxScenarioResult cleared = checker.Check(ETxScenario::Solution);
    EXPECT_TRUE(cleared.passed) << cleared.report;
    const TxScenarioResult idle = checker.Check(ETxScenario::Idle);
    EXPECT_TRUE(idle.passed) << idle.report;
}

// The row's source, counting the levels it loads.
TxLevelSource CountingRowSource(int& loads)
{
    // The row's source is captured by value, so the returned source does not depend on this local.
    // The counter is captured by reference and must outlive every checker that holds the source.
    TxLevelSource row = RowSource(ERow::Whole);
    return TxLevelSource{[row, &loads](std::string& error) {
                             ++loads;
                             return row.load(error);
                         },
                         row.release};
}

// The robustness scenario's 1/60 s run is the solution scenario's kept run when there is one: no
// level is loaded for it, and its win time in the report is the kept run's. Without a kept run
// (a fresh checker, or one whose solution scenario lost) the scenario runs every frame length.
TEST_F(LevelCheck, RobustnessTakesTheKeptSolutionRunAsItsOwnAtTheGameStep)
{
    const std::size_t frameLengths = 5; // 1/4, 1/15, 1/30, 1/60 and 1/144 s; the row has no piece to put off
    int loads = 0;
    CTxLevelChecker alone(CountingRowSource(loads), RowSolution());
    const TxScenarioResult first = alone.Check(ETxScenario::Robustness);
    ASSERT_TRUE(first.passed) << first.report;
    // A checker with nothing kept loads one level per frame length, so the count of loads stands
    // for the count of runs made.
    EXPECT_EQ(loads, int(frameLengths));

    loads = 0;
    CTxLevelChecker checker(CountingRowSource(loads), RowSolution());
    const TxScenarioResult solution = checker.Check(ETxScenario::Solution);
    ASSERT_TRUE(solution.passed) << solution.report;
    const TxScenarioResult robust = checker.Check(ETxScenario::Robustness);
    EXPECT_TRUE(robust.passed) << robust.report;
    // One load for the solution scenario and four for the frame lengths other than 1/60 s: five in
    // all, the same number as the robustness scenario needs alone.
    EXPECT_EQ(loads, int(1 + frameLengths - 1));
    EXPECT_EQ(robust.report, first.report) << "the kept run is the run the scenario would have made";
    // Cuts the win time out of the solution's report: from "won at 2.5 s, ..." it keeps "won at
    // 2.5", and dropping the first seven characters leaves "2.5". The search for ", 2.5 s, " has a
    // comma before the number, so a longer number that merely ends in the same digits does not
    // match.
    const std::string wonAt = solution.report.substr(0, solution.report.find(" s,"));
    EXPECT_NE(robust.report.find(", " + wonAt.substr(std::strlen("won at ")) + " s, "), std::string::npos)
        << robust.report << " against " << solution.report;

    // A solution scenario that lost keeps nothing.
    TxSolution lost = RowSolution();
    // The row is only a floor and dominoes, so this rescue cannot happen and the solution scenario
    // fails although the dominoes all fall.
    lost.rescue = "Pimento";
    loads = 0;
    CTxLevelChecker unkept(CountingRowSource(loads), lost);
    EXPECT_FALSE(unkept.Check(ETxScenario::Solution).passed);
    // The result is ignored on purpose: the count of loads is what matters. One lost solution run
    // and five robustness runs make six.
    unkept.Check(ETxScenario::Robustness);
    EXPECT_EQ(loads, int(1 + frameLengths));
}

// A solution that names a parrot to rescue is won only when that parrot was rescued.
TEST_F(LevelCheck, AWinWithoutTheExpectedRescueFails)
{
    TxSolution solution;
    std::string error;
    // The same push as the row's winning solution, so the missing rescue is the only thing that
    // can turn this win into a failure.
    ASSERT_TRUE(TxParseSolution("row.sol", Header() + "push 0 1 0 0 -1\nrescue Pimento\n", solution, error)) << error;
    CTxLevelChecker checker(RowSource(ERow::Whole), solution);
    const TxScenarioResult result = checker.Check(ETxScenario::Solution);
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.report, "won, but rescued \"\" instead of \"Pimento\"");
}

// A backdrop level's file names only the level: it is watched idle and empty, the rest is skipped.
TEST_F(LevelCheck, ALevelWithoutASolutionIsOnlyWatched)
{
    TxSolution solution;
    std::string error;
    // Settle, limit and pushes may be left out only together, as here, where the file names just
    // its level. The refusals above show that a file giving some of them must give the rest.
    ASSERT_TRUE(TxParseSolution("row.sol", "txsolution 1\nlevel row.set\n", solution, error)) << error;
    EXPECT_FALSE(solution.present);
    CTxLevelChecker checker(RowSource(ERow::Whole), solution);
    for (ETxScenario scenario : {ETxScenario::Idle, ETxScenario::Empty})
    {
        const TxScenarioResult result = checker.Check(scenario);
        EXPECT_TRUE(result.passed && !result.skipped) << result.report;
    }
    const TxScenarioResult solved = checker.Check(ETxScenario::Solution);
    // A skipped scenario also counts as passed, so it adds no failure to the program's exit
    // status; a caller that needs to know it was really played must look at skipped as well.
    EXPECT_TRUE(solved.passed && solved.skipped) << solved.report;
}

// The parser sees only the text and cannot know what the level holds, so these files parse, and
// the names are refused when the checker plays them. The message still has the parser's form of
// file, line and reason.
TEST_F(LevelCheck, NamesTheLevelDoesNotHoldAreRefusedWithTheirLine)
{
    struct Case
    {
        std::string records;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"move 1 " + kIdentity + " Ramp\npush 1 1 0 0 -1\n", "row.sol:6: unknown object \"Ramp\""},
        {"push 1 9 0 0 -1\n", "row.sol:6: unknown domino 9"},
        {"place 1 {00000000-0000-0000-0000-000000000001} " + kIdentity + "\npush 1 1 0 0 -1\n",
         "row.sol:6: the level has no toy-box item {00000000-0000-0000-0000-000000000001}"},
        {"push 1 1 0 0 -1\norder 1 2 12\n", "row.sol:7: unknown domino 12 in the order"},
    };
    for (const Case& c : cases)
    {
        TxSolution solution;
        std::string error;
        ASSERT_TRUE(TxParseSolution("row.sol", Header() + c.records, solution, error)) << error;
        CTxLevelChecker checker(RowSource(ERow::Whole), solution);
        const TxScenarioResult result = checker.Check(ETxScenario::Solution);
        EXPECT_FALSE(result.passed);
        EXPECT_EQ(result.report, c.error);
    }
}

// ---- the compiled test level (tests/gap.lua) ----

#ifdef TX_CHECK_TEST_LEVEL
class CompiledLevelCheck : public LevelCheck
{
protected:
    void SetUp() override
    {
        LevelCheck::SetUp();
        static bool standardLoaded = false;
        static std::string standardError;
        // A failed attempt leaves its text in standardError, and that keeps the later tests from
        // trying again; they fail at the assertion below with the same reason.
        if (!standardLoaded && standardError.empty())
            standardLoaded = environment->LoadStandardSet(TX_CHECK_STD_PACK, standardError);
        ASSERT_TRUE(standardLoaded) << standardError;
        std::string error;
        ASSERT_TRUE(TxReadSolution(TX_CHECK_TEST_SOLUTION, solution, error)) << error;
    }
    // Read from the file anew for each test, as the framework builds a new fixture object each
    // time, so a test may erase, insert or shift actions without touching the others.
    TxSolution solution;
};

TEST_F(CompiledLevelCheck, EveryScenarioPassesOnTheCompiledTestLevel)
{
    CTxLevelChecker checker(environment->FileSource(TX_CHECK_TEST_LEVEL), solution);
    for (ETxScenario scenario : {ETxScenario::Idle, ETxScenario::Empty, ETxScenario::PushOnly, ETxScenario::Solution,
                                 ETxScenario::Determinism, ETxScenario::Robustness})
    {
        const TxScenarioResult result = checker.Check(scenario);
        // Push-only has to pass here as well, unlike on the row made in code: this level's gap
        // stays open without the placed toy, so the push alone does not win.
        EXPECT_TRUE(result.passed) << TxScenarioName(scenario) << ": " << result.report;
        // Checked separately because a skipped scenario also reports passed.
        EXPECT_FALSE(result.skipped);
    }
    const TxRunResult run = checker.Run(ETxScenario::Solution, 1.0f / 60.0f);
    EXPECT_TRUE(run.won);
    EXPECT_EQ(run.visible, 11u) << "nine in the row, the spare and the placed toy";
    EXPECT_EQ(run.fallen, 11u);
}

// A toy placed where it only just works is not a fair solution: the robustness scenario puts each
// placed piece a little off (1 unit either way along x and z, 3 degrees either way) and names the
// first that loses. The spare placed 1.6 to the side still bridges the gap (a domino is 2.51
// wide), 2.6 to the side it no longer does.
TEST_F(CompiledLevelCheck, APiecePlacedWhereItOnlyJustWorksFailsRobustness)
{
    // The cases below shift the first action's matrix, which tests the toy's place only if that
    // action is the placement.
    ASSERT_EQ(solution.actions.front().kind, ETxSolutionAction::Place);
    struct Case
    {
        float side;
        bool robust;
    };
    for (const Case& c : {Case{0.0f, true}, Case{1.6f, false}})
    {
        SCOPED_TRACE(c.side);
        TxSolution shifted = solution;
        // Element 12 is the x part of the matrix's position. With 1.6 added, the scenario's own
        // offset of 1 brings the toy to 2.6, beyond the domino's width of 2.51; from 0 the same
        // offset reaches only 1.
        shifted.actions.front().matrix[12] += c.side;
        CTxLevelChecker checker(environment->FileSource(TX_CHECK_TEST_LEVEL), shifted);
        // The shifted solution must still win as written, so that a failure below comes from the
        // robustness offsets and not from the shift alone.
        EXPECT_TRUE(checker.Run(ETxScenario::Solution, 1.0f / 60.0f).won);
        const TxScenarioResult result = checker.Check(ETxScenario::Robustness);
        EXPECT_EQ(result.passed, c.robust) << result.report;
        if (!c.robust)
        {
            // Actions are numbered from 1 in the report, so action 1 is the placement at the front
            // of the list.
            EXPECT_NE(result.report.find("with action 1 moved 1 along x and 0 along z"), std::string::npos)
                << result.report;
        }
    }
}

// The broken copy: the same solution without its toy, so the gap stays open. The report names the
// first domino of the order still standing (D7, id 6) and the last that fell (D5).
TEST_F(CompiledLevelCheck, TheBrokenCopyWithTheGapOpenFailsNamingWhereTheChainStopped)
{
    // Makes sure that the action erased next is the placement; erasing another one would leave the
    // gap bridged and test something else.
    ASSERT_EQ(solution.actions.front().kind, ETxSolutionAction::Place);
    solution.actions.erase(solution.actions.begin());
    CTxLevelChecker checker(environment->FileSource(TX_CHECK_TEST_LEVEL), solution);
    const TxScenarioResult result = checker.Check(ETxScenario::Solution);
    EXPECT_FALSE(result.passed);
    EXPECT_NE(result.report.find("first of the order still standing: 6; last that fell: 5"), std::string::npos)
        << result.report;
}

// Placing takes a toy from the item: a second placement of the level's only toy is refused with
// its line.
TEST_F(CompiledLevelCheck, ASecondToyBeyondTheQuantityIsRefusedWithItsLine)
{
    // The copy goes directly after the original and has the same time, so the actions stay in time
    // order and the push stays last.
    solution.actions.insert(solution.actions.begin() + 1, solution.actions.front());
    // The copy would otherwise carry the original's line. A number of its own proves that the
    // refusal names the second placement and not the first.
    solution.actions[1].line = 99;
    CTxLevelChecker checker(environment->FileSource(TX_CHECK_TEST_LEVEL), solution);
    const TxScenarioResult result = checker.Check(ETxScenario::Solution);
    EXPECT_FALSE(result.passed);
    EXPECT_NE(result.report.find(std::string(TX_CHECK_TEST_SOLUTION) + ":99: no toy of item"), std::string::npos)
        << result.report;
}
#endif

// ---- the core's tools observer ----

struct Heard
{
    int ends = 0;
    // Starts at -1, which differs from the 1 expected for a win, so a result that was never
    // delivered cannot pass for one.
    long result = -1;
    CTxBasicDominoSet* level = nullptr;
};

// The context is the Heard given to TumbleMgr_SetToolsObserver along with this function. Events of
// other kinds are dropped before anything is counted, so ends counts finished games alone.
void Count(const TxToolsEvent* event, void* context)
{
    auto* heard = static_cast<Heard*>(context);
    if (event->kind != TX_TOOLS_GAME_ENDED)
        return;
    ++heard->ends;
    heard->result = event->result;
    heard->level = event->set;
}

// A copy of the state at the end of a run, holding no pointers into the level, so it stays usable
// after the level is destroyed and two runs can be compared.
struct Ending
{
    std::vector<float> matrices;
    std::vector<int> states;
    ZELDWORD atRest = 0;
    long inMotion = 0;
};

// The row pushed and run for 6 s at 1/60 s frames, as it ended.
Ending RunRow(Heard* heard)
{
    std::string error;
    CTxBasicDominoSet* level = MakeRow(ERow::Whole, error);
    EXPECT_NE(level, nullptr) << error;
    if (level == nullptr)
        return {};
    if (heard != nullptr)
    {
        heard->level = nullptr;
        // The observer is set without naming a level, so it is not tied to this one. It is
        // installed before the simulation begins so that no ending can be missed.
        TumbleMgr_SetToolsObserver(&Count, heard);
    }
    auto* set = dynamic_cast<CDominoSet*>(level);
    EXPECT_EQ(set->BeginSimulation(), 0);
    // Pushes domino 1, the front one, towards -z, the way the row runs; each domino stands 3
    // further along than the one before.
    level->BeginDominoToppling(dynamic_cast<CTxDomino*>(level->GetDomino(1)), VTriple{0, 0, -1});
    // 360 frames of 1/60 s make the 6 s. The count of frames is fixed and does not stop at the
    // win, so later topple changes still happen and both runs take exactly the same steps.
    for (int frame = 0; frame < 360; ++frame)
        level->Action(1.0f / 60.0f);
    Ending ending;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* domino = level->GetFirstObject(TX_HINT_DOMINO, iterator); domino != nullptr;
         domino = level->GetNextObject(iterator))
    {
        // Appends 16 floats per domino in the iterator's order, so the row's eight give 128. This
        // and the counts below are read before EndSimulation, while the simulated state is still
        // in place.
        ending.matrices.insert(ending.matrices.end(), domino->GetMatrix(), domino->GetMatrix() + 16);
        ending.states.push_back(domino->GetToppleState());
    }
    ending.atRest = level->GetDominoAtRestCount();
    ending.inMotion = level->GetDominoInMotionCount();
    if (heard != nullptr)
    {
        EXPECT_EQ(heard->level, level);
    }
    set->EndSimulation(1);
    // Removed before this function returns, because the observer holds a pointer to the caller's
    // local Heard. The call is made after a run without an observer too, so nothing carries over
    // into the next run.
    TumbleMgr_SetToolsObserver(nullptr, nullptr);
    TumbleMgr_DestroyObject(level);
    return ending;
}

TEST_F(LevelCheck, TheObserverHearsAWinOnceAndWithoutItTheRunIsTheSame)
{
    Heard heard;
    const Ending observed = RunRow(&heard);
    EXPECT_EQ(heard.ends, 1) << "the win check passes on every later topple change; the run ends once";
    EXPECT_EQ(heard.result, 1);
    const Ending unobserved = RunRow(nullptr);
    // Fatal when the sizes differ, since memcmp below reads the observed run's byte count from
    // both buffers and would run past a shorter one.
    ASSERT_EQ(observed.matrices.size(), unobserved.matrices.size());
    // Compares bytes, without a tolerance: listening must not change the simulation even in the
    // last bit of a domino's matrix.
    EXPECT_EQ(
        std::memcmp(observed.matrices.data(), unobserved.matrices.data(), observed.matrices.size() * sizeof(float)), 0);
    EXPECT_EQ(observed.states, unobserved.states);
    EXPECT_EQ(observed.atRest, unobserved.atRest);
    EXPECT_EQ(observed.inMotion, unobserved.inMotion);
}

} // namespace
