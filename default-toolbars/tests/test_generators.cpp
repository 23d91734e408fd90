// The pipe and stairs generators: each field's accepted range (one table), the last accepted value
// kept for OK, reset, the dialog's cancel, the default prompts, and stairs that carry a domino on
// every step in one undo entry with a group holding them all.
#include <algorithm>
#include <string>
#include <vector>

#include "GeneratorTools.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxTracks.h"
#include "TxWorldObjectGroup.h"
#include "shape_editor.h"

using namespace stockbars;
using namespace stockbars_test;

namespace
{

// Each row gets a new form, so a refused text must leave the field's default and an accepted one
// must change it. Sides of "11" are refused and still read 16, while "12" is accepted and reads
// 12.
TEST(GeneratorFormTest, FieldsAcceptOnlyTheirRanges)
{
    // In a refused row the value column is the field's default. The range is checked before a
    // count is cut to a whole number: sides of "999.9" pass and become 999, but "1000.5" steps are
    // refused although cutting would give the accepted 1000. Leading spaces and trailing letters
    // are tolerated, so " 45.5" reads 45.5 and "12cm" reads 12.
    const struct
    {
        bool pipe;
        int id;
        const char* text;
        bool accepted;
        double value; // the value afterwards
    } cases[] = {
        {true, kPipeSidesId, "11", false, 16},
        {true, kPipeSidesId, "12", true, 12},
        {true, kPipeSidesId, "999.9", true, 999},
        {true, kPipeSidesId, "1000", false, 16},
        {true, kPipeStartAngleId, "0", true, 0},
        {true, kPipeStartAngleId, "360", true, 360},
        {true, kPipeStartAngleId, "360.01", false, 270},
        {true, kPipeEndAngleId, "-1", false, 360},
        {true, kPipeEndAngleId, " 45.5", true, 45.5},
        {true, kPipeRadiusId, "0", false, 10},
        {true, kPipeRadiusId, "0.001", true, 0.001},
        {true, kPipeRadiusId, "9999.5", true, 9999.5},
        {true, kPipeRadiusId, "10000", false, 10},
        {true, kPipeLengthId, "", false, 10},
        {true, kPipeLengthId, "abc", false, 10},
        {true, kPipeLengthId, "nan", false, 10},
        {true, kPipeLengthId, "inf", false, 10},
        {true, kPipeLengthId, "12cm", true, 12},
        {false, kStairsCountId, "0", false, 5},
        {false, kStairsCountId, "0.5", false, 5}, // would be no steps once truncated
        {false, kStairsCountId, "1", true, 1},
        {false, kStairsCountId, "1000", true, 1000},
        {false, kStairsCountId, "1000.5", false, 5},
        {false, kStairsHeightId, "-2", false, 1.6},
        {false, kStairsWidthId, "7.25", true, 7.25},
    };
    for (const auto& c : cases)
    {
        GeneratorForm form(c.pipe ? "Generate Pipe" : "Generate Stairs", c.pipe ? PipeFields() : StairsFields());
        // Names the field and the text in a failure message, since all the rows share the same
        // three expectations.
        SCOPED_TRACE(std::to_string(c.id) + " '" + c.text + "'");
        EXPECT_EQ(c.accepted, form.SetText(c.id, c.text));
        EXPECT_EQ(c.text, form.GetText(c.id)); // the field keeps what was typed
        EXPECT_DOUBLE_EQ(c.value, form.GetValue(c.id));
    }
}

TEST(GeneratorFormTest, OutOfRangeKeepsTheLastAcceptedAndResetRestoresTheDefaults)
{
    GeneratorForm pipe("Generate Pipe", PipeFields());
    pipe.SetText(kPipeSidesId, "24");
    // 11 lies below the lowest accepted count, 12, so the field must hold on to 24 and not fall
    // back to its default of 16.
    pipe.SetText(kPipeSidesId, "11");
    EXPECT_EQ(24.0, pipe.GetValue(kPipeSidesId));
    pipe.SetText(kPipeStartAngleId, "90");
    pipe.SetText(kPipeEndAngleId, "180");
    pipe.SetText(kPipeRadiusId, "3");
    pipe.SetText(kPipeLengthId, "40");
    // All five fields were changed or refused before this call, so a field that Reset missed would
    // show up in the loop below.
    pipe.Reset();
    const std::vector<std::pair<int, double>> defaults = {
        {kPipeStartAngleId, 270}, {kPipeEndAngleId, 360}, {kPipeRadiusId, 10}, {kPipeLengthId, 10}, {kPipeSidesId, 16}};
    for (const auto& [id, value] : defaults)
        EXPECT_EQ(value, pipe.GetValue(id)) << id;
    // Reset has to rewrite the text as well as the number, and a whole value is written without
    // decimals.
    EXPECT_EQ("270", pipe.GetText(kPipeStartAngleId));

    GeneratorForm stairs("Generate Stairs", StairsFields());
    // Both switches are turned off first to show that Reset restores only the typed fields: the
    // step count returns from 9 to 5, the switches stay off.
    stairs.extendToFloor = false;
    stairs.dominoesOnSteps = false;
    stairs.SetText(kStairsCountId, "9");
    stairs.Reset();
    EXPECT_EQ(5.0, stairs.GetValue(kStairsCountId));
    EXPECT_FALSE(stairs.extendToFloor);
    EXPECT_FALSE(stairs.dominoesOnSteps);
}

// Dominoes the editor adds for the stairs, kept until the test ends.
class StairsEditor : public AddingEditor
{
public:
    // Gives up the reference that each domino has had since its creation in AddDominoes. The group
    // must have let go of the dominoes by then, which the stairs test sees to before its editor
    // goes out of scope.
    ~StairsEditor()
    {
        for (CTxDomino* domino : made)
            domino->Release();
    }
    // After the base class has handled the call, real dominoes are created so that the stairs tool
    // has objects to put in its group.
    void AddDominoes(std::uint32_t count, const float* matrices, T_ZELArray<CTxDomino*>* out,
                     std::uint32_t flags) override
    {
        ToolEditor::AddDominoes(count, matrices, out, flags);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            auto* domino = new CTxDomino();
            made.push_back(domino);
            // The caller may pass no list; the domino is then still made and kept in made, which
            // holds the reference to release.
            if (out != nullptr)
                out->Add(domino);
        }
    }
    std::vector<CTxDomino*> made;
};

class GeneratorToolTest : public ObjectToolTest
{
protected:
    // A dialog that types the texts and ends with OK (or Cancel).
    static GeneratorDialog Typing(std::vector<std::pair<int, std::string>> texts, bool ok = true, int* shown = nullptr)
    {
        // The dialog runs later, when the tool is selected, so the texts and the result are
        // captured by copy. The counter is captured as a pointer and must outlive the dialog.
        return [texts, ok, shown](GeneratorForm& form, CTxEditorModule&) {
            if (shown != nullptr)
                ++*shown;
            // Texts go in by list order, so one field can be given twice to try a good value
            // followed by a refused one.
            for (const auto& [id, text] : texts)
                form.SetText(id, text);
            return ok;
        };
    }
};

TEST_F(GeneratorToolTest, OkUsesTheLastAcceptedValuesAndPlacesOnePipe)
{
    CPrimAddPipe pipe;
    // The second text for the sides is refused, so OK must build the pipe with 20.
    pipe.SetDialog(Typing({{kPipeSidesId, "20"}, {kPipeSidesId, "11"}, {kPipeRadiusId, "4"}}));
    ASSERT_EQ(1, PickTool(pipe));
    ASSERT_NE(nullptr, pipe.GetPreviewPipe());
    EXPECT_EQ(20, pipe.GetPreviewPipe()->GetIterations());
    EXPECT_EQ(4.0f, pipe.GetPreviewPipe()->GetRadius());
    // In this fixture screen position (0.1, 0.2) lands at x = 10 and z = -20, which the matrix
    // elements 12 and 14 confirm below.
    MoveTo(pipe, {0.1f, 0.2f});
    Down(pipe, {0.1f, 0.2f});
    Up(pipe, {0.1f, 0.2f});
    ASSERT_EQ(1u, adding.added.size());
    EXPECT_EQ(1u, CountCalls("object Pipe"));
    auto* made = dynamic_cast<CTxPipe*>(adding.added[0]);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(20, made->GetIterations());
    EXPECT_EQ(4.0f, made->GetRadius());
    EXPECT_EQ(270.0f, made->GetStartAngle());
    EXPECT_NEAR(10.0f, made->GetMatrix()[12], 1e-4f);
    EXPECT_NEAR(-20.0f, made->GetMatrix()[14], 1e-4f);
    // Half a turn about the vertical to begin with.
    EXPECT_NEAR(-1.0f, made->GetMatrix()[0], 1e-6f);
    EXPECT_EQ(1u, CountCalls("tool null")); // one pipe per form

    // The next selection shows the last values again; Cancel keeps the tool out.
    int shown = 0;
    // No text is typed this time, so what the form holds afterwards comes from the earlier
    // selection.
    pipe.SetDialog(Typing({}, false, &shown));
    EXPECT_EQ(0, PickTool(pipe));
    EXPECT_EQ(1, shown);
    // The last text typed was the refused "11", yet the field now reads "20": the accepted value
    // has replaced the leftover text.
    EXPECT_EQ("20", pipe.GetForm().GetText(kPipeSidesId));
}

TEST_F(GeneratorToolTest, DefaultDialogAsksForEachFieldAndACancelCancels)
{
    CPrimAddStairs stairs;
    // No dialog is set here, so the tool asks through prompts. The answers are used in queue
    // order: the first is the step count, the second the step length.
    for (const char* answer : {"7", "2", "6", "1.6"})
        ui->QueuePromptAnswer(answer);
    ASSERT_EQ(1, PickTool(stairs));
    EXPECT_EQ(7, stairs.GetPreviewStairs()->GetStepCount());
    EXPECT_EQ(2.0f, stairs.GetPreviewStairs()->GetStepLength());
    EXPECT_EQ(4u, adding.calls.size() - CountCalls("modified"));

    CPrimAddPipe pipe;
    ui->QueuePromptAnswer("90");
    // The cancel comes at the second prompt, after a valid first answer, and still has to refuse
    // the whole selection.
    ui->QueueCancel(editor::ScriptedAnswer::Kind::Prompt);
    EXPECT_EQ(0, PickTool(pipe));
}

TEST_F(GeneratorToolTest, StairsWithDominoesAreOneUndoEntryWithAGroupOfThemAll)
{
    StairsEditor editor;
    // Points CountCalls at this editor's list, since the stairs are not placed through the
    // fixture's own editor.
    watched = &editor.calls;
    auto* level = new CTxBasicDominoSet();
    editor.set = level;
    CPrimAddStairs stairs;
    // OK without typing keeps the defaults: five steps, 1.6 high and 1.7 long, with a domino on
    // each.
    stairs.SetDialog(Typing({}));
    stairs.SetEditorModule(&editor);
    ASSERT_EQ(1, stairs.Editor_OnSelectedFromToolbar());
    VTriple at{0, 0, 0};
    stairs.Editor_SetWorldPosition(at);
    // The press alone places the stairs; no release is sent before the checks.
    stairs.OnBtnDown(TXCMD_LEFT, {0, 0}, &at);
    ASSERT_EQ(1u, editor.added.size());
    EXPECT_EQ(5u, editor.made.size());
    // The dominoes arrive through five calls of one each, not one call of five.
    EXPECT_EQ(5u, CountCalls("add 1"));
    EXPECT_EQ(1u, CountCalls("begin Create Stairs"));
    EXPECT_EQ(1u, CountCalls("end"));
    // The dominoes and the stairs are made between the entry's begin and end.
    const auto begin = std::find(editor.calls.begin(), editor.calls.end(), "begin Create Stairs");
    const auto end = std::find(editor.calls.begin(), editor.calls.end(), "end");
    EXPECT_EQ(5, std::count(begin, end, "add 1"));
    EXPECT_EQ(1, std::count(begin, end, "object Stairs"));
    T_ZELArray<CTxWorldObjectGroup*>* groups = level->GetGroupList();
    ASSERT_NE(nullptr, groups);
    ASSERT_EQ(1u, groups->GetSize());
    CTxWorldObjectGroup* group = (*groups)[0];
    // Five dominoes and the stairs themselves make six members.
    EXPECT_EQ(6u, group->GetSize());
    EXPECT_TRUE(group->IsInGroup(editor.added[0]));
    for (CTxDomino* domino : editor.made)
        EXPECT_TRUE(group->IsInGroup(domino));
    // Step i's domino stands one step height above it, along the run (turned half about y).
    const float h = 1.6f, l = 1.7f;
    // With five steps the run is centred on the cursor. Step 0 gives height 1.6 and z = -(0.85 -
    // 4.25) = 3.4, step 2 gives z = 0, and step 4 gives height 8 and z = -3.4.
    for (int i = 0; i < 5; ++i)
    {
        const Matrix& m = editor.dominoes[static_cast<std::size_t>(i)];
        EXPECT_NEAR(h * (i + 1), m[13], 1e-4f) << i;
        EXPECT_NEAR(-(l / 2 - l * 5 / 2 + l * i), m[14], 1e-4f) << i;
    }
    // The level lets go of its group's members as the editor's deletion would.
    group->RemoveWorldObject(editor.added[0], 0);
    for (CTxDomino* domino : editor.made)
        group->RemoveWorldObject(domino, 0);
    editor.ReleaseObjects();
    // The editor outlives the level's last reference held here, so its pointer is cleared before
    // the release.
    editor.set = nullptr;
    level->Release();
}

TEST_F(GeneratorToolTest, RightDragTurnsTheShapeBeforeItIsPlaced)
{
    CPrimAddPipe pipe;
    pipe.SetDialog(Typing({}));
    PickTool(pipe);
    Down(pipe, {0.2f, 0.0f}, TXCMD_RIGHT);
    MoveTo(pipe, {0.1f, 0.0f});
    // The drag covers 0.1 of the screen: 2 x 0.1 rad is 11.46 degrees, cut to 11. The half turn
    // the shape starts with is not counted, and the bracketed part shows this drag's share only
    // while the button is down.
    EXPECT_EQ("Rotate 11.00 (+11.00) degrees", Status(pipe));
    Up(pipe, {0.1f, 0.0f}, TXCMD_RIGHT);
    EXPECT_EQ("Rotate 11.00 degrees", Status(pipe));
    // No result is checked here; drawing the turned preview and its overlay just has to run
    // through.
    pipe.Render();
    pipe.RenderOverlay();
}

} // namespace
