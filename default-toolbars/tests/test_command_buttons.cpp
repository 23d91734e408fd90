// The camera, test and library buttons: each acts once and is never kept; the camera matrix
// they store, the thumbnail's second pick, the hint prompt, the stop order and the rename loop.
#include <map>

#include "CommandButtons.h"
#include "StockMaths.h"
#include "TxMachine.h"
#include "recording_editor.h"

using namespace stockbars;
using namespace stockbars_test;

namespace
{

// Runs the command buttons against a fake editor that logs each call as a short string and copies
// the matrices it is given, so a test compares logs instead of a scene. CommandTest points the
// fixture's watch at the same log, which puts prompts and messages in one sequence with the editor
// calls. A test sets the fake's state, queues the dialog answers and then goes through
// PickCommand. The answers must be queued first, because the pick runs the whole command, dialogs
// included, before it returns.
class CommandEditor : public ToolEditor
{
public:
    // A null return stands for an editor with no view, the case in which a camera button must
    // store nothing.
    const float* GetCameraMatrix() override { return hasView ? modelView : nullptr; }
    // The comma expression logs the call and then yields null, so the button gets no object back
    // and has to manage without one.
    CTxCheckpoint* AddCheckpoint(const float* m) override { return Store("checkpoint", m), nullptr; }
    void SetOverheadCamera(const float* m) override { Store("overhead", m); }
    CTxHint* AddHint(const char* text, const float* m) override
    {
        return Store(std::string("hint ") + text, m), nullptr;
    }
    CTxFlyByPoint* AddFlyByPoint(const float* m) override { return Store("flyby", m), nullptr; }
    CTxFlyByPoint* AddChasePoint(const float* m) override { return Store("chase", m), nullptr; }
    int HasThumbnailCamera() override { return hasThumbnail; }
    // Logs as well as changing the flag, but stores no matrix, so a removal leaves the stored
    // count as it was.
    void SetHasThumbnailCamera(int has) override
    {
        calls.push_back("has thumbnail " + std::to_string(has));
        hasThumbnail = has;
    }
    // Raising the flag here is what sends the next pick of the thumbnail button down its asking
    // path, with no further setup by the test.
    void SetThumbnailCamera(const float* m) override
    {
        Store("thumbnail", m);
        hasThumbnail = 1;
    }
    void BeginTestCommand() override { calls.push_back("test"); }
    void PlaySimulation() override { calls.push_back("play"); }
    void PauseSimulation() override { calls.push_back("pause"); }
    int StopSimulation() override { return calls.push_back("stop"), 0; }
    void TestPlayInGame() override { calls.push_back("in game"); }
    void TestFlyBy() override { calls.push_back("fly-by"); }
    void TestChase() override { calls.push_back("chase test"); }
    CTxMachineTemplate* AddMachineTemplate(const char* name, CZelVModel* model) override
    {
        // Two different texts, so the expected "new template" also proves that the button passed
        // neither a name nor a model.
        calls.push_back(name == nullptr && model == nullptr ? "new template" : "new named template");
        return nullptr;
    }
    CTxMachineTemplate* GetSelectedMachineTemplate() override { return selected; }
    CTxMachineTemplate* GetMachineTemplate(const char* name) override
    {
        // The lookup builds a std::string from the name, so the name must not be null. An unknown
        // name gives null, meaning it is free to use.
        const auto found = templates.find(name);
        return found == templates.end() ? nullptr : found->second;
    }
    void RenameMachineTemplate(const char* oldName, const char* newName) override
    {
        // Only logs: the map keeps its old keys, so each rename case starts from the same two
        // names.
        calls.push_back(std::string("rename ") + oldName + " " + newName);
    }

    void Store(const std::string& what, const float* m)
    {
        calls.push_back(what);
        Matrix copy;
        // Copies sixteen floats, since the caller's array need not outlive the call. m must point
        // to at least that many.
        std::copy(m, m + 16, copy.begin());
        stored.push_back(copy);
    }
    bool hasView = true;
    float modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}; // moved by (1, 2, 3)
    int hasThumbnail = 0;
    CTxMachineTemplate* selected = nullptr;
    // Not owned: the tests put the addresses of their own local templates here.
    std::map<std::string, CTxMachineTemplate*> templates;
    std::vector<Matrix> stored;
};

class CommandTest : public ToolTest
{
protected:
    CommandTest() { watched = &commands.calls; }
    // Picks the button on the command editor; a command never stays current.
    int PickCommand(CTxButton& button)
    {
        button.SetEditorModule(&commands);
        const int kept = button.Editor_OnSelectedFromToolbar();
        EXPECT_EQ(0, kept);
        EXPECT_EQ(nullptr, commands.current);
        return kept;
    }
    CommandEditor commands;
};

TEST_F(CommandTest, CameraButtonsStoreTheViewWithFirstAndThirdAxesReversed)
{
    CAddCheckpoint checkpoint;
    CAddOverheadCam overhead;
    CAddFlyByPoint flyBy;
    CAddChasePoint chase;
    const struct
    {
        CTxButton* button;
        const char* call;
    } cases[] = {{&checkpoint, "checkpoint"}, {&overhead, "overhead"}, {&flyBy, "flyby"}, {&chase, "chase"}};
    // The view moved by (1, 2, 3): the camera stands at (-1, -2, -3) with x and z reversed.
    const Matrix expected = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, -1, -2, -3, 1};
    for (const auto& c : cases)
    {
        // Both lists are emptied for each button, so that stored[0] below is the matrix of this
        // button and not of an earlier one.
        commands.calls.clear();
        commands.stored.clear();
        PickCommand(*c.button);
        // Stops the test on a mismatch, since without the store call stored[0] would be read from
        // an empty vector.
        ASSERT_EQ(std::vector<std::string>{c.call}, commands.calls);
        for (int k = 0; k < 16; ++k)
            EXPECT_FLOAT_EQ(expected[k], commands.stored[0][k]) << c.call << " " << k;
    }
    // Without a view nothing is stored.
    commands.hasView = false;
    commands.calls.clear();
    PickCommand(checkpoint);
    EXPECT_TRUE(commands.calls.empty());
}

TEST_F(CommandTest, HintAsksForItsTextAndACancelAddsNothing)
{
    CAddHint hint;
    ui->QueueCancel(editor::ScriptedAnswer::Kind::Prompt);
    PickCommand(hint);
    // The whole log is compared, so the prompt being its only entry shows that no hint was added
    // after the cancel.
    EXPECT_EQ(std::vector<std::string>{"prompt Please enter text for the hint"}, commands.calls);
    ASSERT_EQ(1u, ui->GetCalls().size());
    EXPECT_TRUE(ui->GetCalls()[0].multiLineOrOpen);

    ui->QueuePromptAnswer("Mind the gap");
    PickCommand(hint);
    // The log still holds the cancelled prompt and the second one; the hint has to come after
    // both.
    EXPECT_EQ("hint Mind the gap", commands.calls.back());
}

TEST_F(CommandTest, ThumbnailSecondPickAsksAndRemovesOnYes)
{
    CThumbPoint thumb;
    PickCommand(thumb);
    ASSERT_EQ(std::vector<std::string>{"thumbnail"}, commands.calls);
    // Element 12 is 1 in the model-view and would be -1 in its inverse, so this one value tells
    // the two apart.
    EXPECT_EQ(1.0f, commands.stored[0][12]); // the model-view itself, not inverted

    ui->QueueMessageAnswer(editor::EMsgAnswer::No);
    PickCommand(thumb);
    // The flag was raised by the first pick; answering No must leave it alone so that the third
    // pick asks again.
    EXPECT_EQ(1, commands.hasThumbnail);

    ui->QueueMessageAnswer(editor::EMsgAnswer::Yes);
    PickCommand(thumb);
    EXPECT_EQ(0, commands.hasThumbnail);
    EXPECT_EQ(1u, commands.stored.size()); // nothing new stored
    EXPECT_EQ(editor::EMsgButtons::YesNo, ui->GetCalls().back().style.buttons);
    EXPECT_EQ("You already have a thumbnail camera in the set. Would you like to remove it now?",
              ui->GetCalls().back().text);
}

TEST_F(CommandTest, TestButtonsAnnounceThenActAndStopPausesFirst)
{
    CTestFlyBy flyBy;
    CTestChase chase;
    CTestPlay play;
    CTestPause pause;
    CTestStop stop;
    CTestPlayInGame inGame;
    CNewMachineTemplate newTemplate;
    const struct
    {
        CTxButton* button;
        std::vector<std::string> calls;
    } cases[] = {
        {&flyBy, {"test", "fly-by"}},     {&chase, {"test", "chase test"}},   {&play, {"test", "play"}},
        {&pause, {"test", "pause"}},      {&stop, {"test", "pause", "stop"}}, {&inGame, {"test", "in game"}},
        {&newTemplate, {"new template"}},
    };
    for (const auto& c : cases)
    {
        commands.calls.clear();
        PickCommand(*c.button);
        // Comparing whole vectors checks order as well as presence: stop must give test, pause,
        // stop, and the new template button must log no "test" at all.
        EXPECT_EQ(c.calls, commands.calls);
    }
}

TEST_F(CommandTest, RenameLoopEndsOnCancelSameNameOrSuccessAndRetriesNamesInUse)
{
    CTxMachineTemplate alpha(nullptr, "Alpha", nullptr, nullptr, nullptr, nullptr, nullptr);
    CTxMachineTemplate beta(nullptr, "Beta", nullptr, nullptr, nullptr, nullptr, nullptr);
    commands.selected = &alpha;
    // Alpha is listed as well as Beta. Its case therefore passes without a message only if the
    // button takes an unchanged name as the end of the loop before it looks for names in use.
    commands.templates = {{"Alpha", &alpha}, {"Beta", &beta}};
    // For example, Beta, Beta, Gamma gives three prompts, a message after each Beta, and then one
    // rename from Alpha to Gamma.
    const struct
    {
        std::vector<const char*> answers; // null: cancel
        int messages;
        const char* rename; // null: none
    } cases[] = {
        {{nullptr}, 0, nullptr},
        {{"Alpha"}, 0, nullptr},
        {{"Gamma"}, 0, "rename Alpha Gamma"},
        {{"Beta", "Beta", "Gamma"}, 2, "rename Alpha Gamma"},
        {{"Beta", nullptr}, 1, nullptr},
        {{"Beta", "Alpha"}, 1, nullptr},
    };
    CRenameMachineTemplate rename;
    for (const auto& c : cases)
    {
        commands.calls.clear();
        for (const char* answer : c.answers)
        {
            if (answer == nullptr)
                ui->QueueCancel(editor::ScriptedAnswer::Kind::Prompt);
            else
                ui->QueuePromptAnswer(answer);
            // Beta is taken, so its prompt is followed by a message that needs an answer too.
            // Queueing that answer straight after the name keeps the queue in the order in which
            // the dialogs open.
            if (answer != nullptr && std::string(answer) == "Beta")
                ui->QueueMessageAnswer(editor::EMsgAnswer::Ok);
        }
        PickCommand(rename);
        EXPECT_EQ(static_cast<size_t>(c.messages),
                  CountCalls("message This name is in use by another machine template."));
        EXPECT_EQ(c.answers.size(), CountCalls("prompt Please enter a new name for the template"));
        // Matches only at the start of an entry, so prompts and messages in the same log are not
        // counted as renames.
        const size_t renames = std::count_if(commands.calls.begin(), commands.calls.end(),
                                             [](const std::string& s) { return s.rfind("rename", 0) == 0; });
        EXPECT_EQ(c.rename ? 1u : 0u, renames);
        if (c.rename)
        {
            EXPECT_EQ(c.rename, commands.calls.back());
        }
        // An answer left over would mean the loop ended early, and it would also be handed to the
        // next case.
        EXPECT_EQ(0u, ui->GetPendingAnswerCount());
    }
    // With nothing selected the button must not even prompt, as a prompt would show up in this
    // log.
    commands.selected = nullptr;
    commands.calls.clear();
    PickCommand(rename);
    EXPECT_TRUE(commands.calls.empty());
}

} // namespace
