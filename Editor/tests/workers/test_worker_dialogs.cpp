// The worker dialogs' wx windows on the test command's X server, their events handed to their
// handlers: the bake window on a small lit room runs to "Close" with a moving bar, and a press of
// its button midway cancels at once; the progress window keeps Enter, Escape and its close box
// from ending it and its "More >>" button toggles the size; the new-document window fills its
// list from the loader.
#include <chrono>
#include <set>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/init.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "CWxBakeDlgs.h"
#include "CWxImportBrowserDlg.h"
#include "CWxModelImportPreviewDlg.h"
#include "CWxNewDocumentDlg.h"
#include "CWxProgressDlg.h"
#include "LevelFixture.h"
#include "SetSummary.h"
#include "document_fixture.h"
#include "lit_room_fixture.h"
#include "wait_support.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVideoEngine.h"

using namespace editor;
using namespace editortest;

namespace
{
// Starts the wx toolkit anew for each test and ends it afterwards, since the windows need a live
// application object. No main loop runs: Until stands in for it by dispatching queued events, and
// Press calls a button's handler directly.
class WorkerDialogsTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        int argc = 1;
        char name[] = "editor_worker_dialogs";
        char* argv[] = {name, nullptr};
        // The application object is set before wxEntryStart so that the toolkit uses this one;
        // wxEntryCleanup deletes it.
        wxApp::SetInstance(new wxApp());
        m_started = wxEntryStart(argc, argv);
        // Without a display the start fails and the test stops here, leaving m_started false for
        // TearDown.
        ASSERT_TRUE(m_started) << "no X display";
        ASSERT_TRUE(wxTheApp->CallOnInit());
        ASSERT_TRUE(doc->NewLevel());
        set = doc->GetLevel();
    }
    void TearDown() override
    {
        // The toolkit is shut down only if it started, and before the base class takes the
        // document away.
        if (m_started)
        {
            wxTheApp->OnExit();
            wxEntryCleanup();
        }
        DocumentTest::TearDown();
    }

    // Runs the toolkit's queued calls (the workers' wakes) until the condition holds.
    template <typename Condition>
    bool Until(Condition condition)
    {
        return Eventually([&] {
            // Worker threads hand their news over as pending events, so the condition would never
            // change unless these are run between checks.
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
            return condition();
        });
    }

    static void Press(wxButton* button)
    {
        // The event is handled before ProcessWindowEvent returns, so a test can check the result
        // on the next line. The event object is set as a real click would have it.
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }

    bool m_started = false;
    CTxBasicDominoSet* set = nullptr;
};

// Follows one bake from start to finish through the window alone: the button's label tells when it
// is over, and the light maps must outlive the press of "Close".
TEST_F(WorkerDialogsTest, TheBakeRunsToCloseWithAMovingBarAndKeepsItsLightMaps)
{
    ASSERT_TRUE(BuildLitRoom(*set, 12.0f));
    auto* dialog = new CWxBakeLightMapDlg(nullptr, headless->engine, set);
    dialog->Show();
    ASSERT_TRUE(dialog->Start());
    EXPECT_EQ("Cancel", dialog->GetButton()->GetLabel());
    // Collects the bar values seen while waiting. From {0, 3700, 10000} the check below finds 3700
    // and 10000, which differ; from {0, 10000} both searches end on 10000, so a bar that only
    // jumped would fail.
    std::set<int> positions;
    ASSERT_TRUE(Until([&] {
        positions.insert(dialog->GetBar()->GetValue());
        return dialog->GetButton()->GetLabel() == "Close";
    }));
    // The bar stood somewhere between its ends on the way.
    EXPECT_NE(positions.upper_bound(0), positions.lower_bound(10000));
    EXPECT_EQ(10000, dialog->GetBar()->GetValue());
    EXPECT_FALSE(dialog->GetLogText()->GetValue().empty());
    Press(dialog->GetButton());
    // Closing after a finished bake leaves no bake running, and the count below shows that its
    // light maps were kept.
    EXPECT_EQ(0, set->GetModel()->IsBakingLightMap());
    EXPECT_GT(LightMapCount(*set), 0u);
    dialog->Destroy();
}

// The counterpart of the finished bake: pressing the same button while it still says "Cancel" must
// stop the work and drop its results.
TEST_F(WorkerDialogsTest, ThePressedButtonMidBakeCancelsAtOnce)
{
    ASSERT_TRUE(BuildLitRoom(*set, 12.0f));
    auto* dialog = new CWxBakeLightMapDlg(nullptr, headless->engine, set);
    dialog->Show();
    ASSERT_TRUE(dialog->Start());
    // Waiting for the bar to leave zero makes sure work is under way, and the label check after it
    // that the bake has not already finished.
    ASSERT_TRUE(Until([&] { return dialog->GetBar()->GetValue() > 0; }));
    ASSERT_EQ("Cancel", dialog->GetButton()->GetLabel());
    const auto pressed = std::chrono::steady_clock::now();
    Press(dialog->GetButton());
    // The press returns once the bake has stopped: nothing bakes on and no light map is left.
    const long long took = MillisecondsAtMostSince(pressed);
    EXPECT_EQ(0, set->GetModel()->IsBakingLightMap());
    EXPECT_EQ(0u, LightMapCount(*set));
    // The time is written to the test's report and not compared with a limit, so a slow machine
    // cannot fail the test.
    RecordProperty("cancel_ms", static_cast<int>(took));
    dialog->Destroy();
}

TEST_F(WorkerDialogsTest, TheProgressWindowIgnoresEnterEscapeAndItsCloseBoxAndMoreTogglesItsSize)
{
    CProgressDlgModel model;
    auto* dialog = new CWxProgressDlg(nullptr, model, [] { return 0; });
    dialog->Show();
    // Keys reach a dialog first as char hook events, where Escape and Enter would normally press
    // its default buttons; sending them this way tests that the window takes them itself.
    for (int key : {WXK_ESCAPE, WXK_RETURN})
    {
        wxKeyEvent press(wxEVT_CHAR_HOOK);
        press.m_keyCode = key;
        press.SetEventObject(dialog);
        dialog->ProcessWindowEvent(press);
    }
    // Close returns false when the window refuses the close event.
    EXPECT_FALSE(dialog->Close());
    EXPECT_TRUE(dialog->IsShown());
    Press(dialog->GetMoreButton());
    EXPECT_EQ("<< Less", dialog->GetMoreButton()->GetLabel());
    EXPECT_TRUE(dialog->GetLogList()->IsShown());
    Press(dialog->GetMoreButton());
    EXPECT_EQ("More >>", dialog->GetMoreButton()->GetLabel());
    // The real window has to come back to the same collapsed size that the model gives.
    EXPECT_EQ(wxSize(411, 74), dialog->GetSize());
    EXPECT_FALSE(dialog->GetLogList()->IsShown());
    dialog->Destroy();
}

// A refused file must leave the list unchanged, and an import with nothing to do must still reach
// its end instead of waiting for a worker's result.
TEST_F(WorkerDialogsTest, TheImportBrowserKeepsAnUnsupportedFileAndEndsARunWithNothingTicked)
{
    const fs::path notes = m_root / "notes.set";
    WriteFile(notes, "plain words");
    // The answer is queued before the file is added, because the message is shown during AddFile.
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    ImportRequest base;
    base.video = headless->engine;
    auto* dialog = new CWxImportBrowserDlg(nullptr, base, {set}, [](CZelVMaterial*) {});
    dialog->Show();
    dialog->AddFile(notes.string());
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ("The file type is unsupported.", Messages()[0].text);
    EXPECT_EQ(0, dialog->GetCatalogue()->GetItemCount());
    // The catalogue is empty here, so the run has to end with no import started.
    dialog->OnImport();
    ASSERT_TRUE(Until([dialog] { return dialog->GetModel().IsEnded(); }));
    EXPECT_EQ(0, dialog->GetModel().GetImportsStarted());
    dialog->Destroy();
}

// Clearing a tick in the list must change which parts the preview draws.
TEST_F(WorkerDialogsTest, TheModelPreviewsListTicksReachItsParts)
{
    CZelVModel* loaded = headless->engine->CreateModel();
    CZelVStateNode state;
    // Three corners of three coordinates each make one triangle. Both parts use it, so they differ
    // only by name.
    const float positions[] = {0, 0, 0, 0, 0, 1, 1, 0, 1};
    const float normals[] = {0, 1, 0, 0, 1, 0, 0, 1, 0};
    const ZELWORD indices[] = {0, 1, 2};
    for (const char* part : {"Left", "Right"})
        loaded->AddPolygonToModel(ZEL_MESH_TRIANGLES, 3, positions, normals, nullptr, nullptr, indices, 3, part, 0,
                                  &state);
    EditContext context;
    context.doc = doc.get();
    context.set = set;
    auto* dialog = new CWxModelImportPreviewDlg(nullptr, context, loaded, PreviewPaneFactory());
    dialog->Show();
    ASSERT_EQ(2, dialog->GetParts()->GetItemCount());
    EXPECT_TRUE(dialog->GetParts()->IsItemChecked(0));
    // The name is read from the row itself, so the test does not depend on the order in which the
    // parts are listed.
    const std::string first = dialog->GetParts()->GetItemText(0).utf8_string();
    dialog->GetParts()->CheckItem(0, false);
    const std::vector<std::string> drawn = dialog->GetModel().GetPartsToDraw();
    ASSERT_EQ(1u, drawn.size());
    EXPECT_NE(first, drawn[0]);
    dialog->Destroy();
    // The test created this model through the engine and gives it back the same way.
    headless->engine->FreeModel(loaded);
}

// Runs the summary from level to window. The comment is escaped in the file and turned back by the
// window, so the reader sees the tags as typed; unescaped, they would be taken as markup and the
// text would read "[bold]".
TEST_F(WorkerDialogsTest, TheSummaryWindowShowsThePageWithTheLevelsTextsAsTyped)
{
    set->SetComments("<b>bold</b>");
    std::string shown;
    RunSummaryCommand(
        set, "<html><body><p>[<!-- Editor_Comments -->]</p></body></html>",
        [this](CGenerateSummaryModel& model) {
            model.Start();
            // A failed ASSERT leaves only this callback, not the whole test.
            ASSERT_TRUE(Until([&model] {
                model.Pump();
                return model.IsEnded();
            }));
        },
        [&shown](const std::string& path) {
            // The window is made just to read its page text and is not shown.
            auto* summary = new CWxSummaryDlg(nullptr, path);
            shown = summary->GetPageText().utf8_string();
            summary->Destroy();
        });
    EXPECT_NE(std::string::npos, shown.find("[<b>bold</b>]")) << shown;
}

// Last in the file: the toolkit's GTK renderer keeps the widgets it drew a tree's buttons with
// past the toolkit's end, and a later test's restarted toolkit would draw with them.
TEST_F(WorkerDialogsTest, TheNewDocumentWindowListsBlankThenTheFirstFoldersSets)
{
    const fs::path root = m_root / "Templates";
    fs::create_directories(root / "Alpha");
    // One encoded level serves for all four files, as only their names and number matter here.
    const txfixture::Bytes level = txfixture::Level(txfixture::Encode(txfixture::Pattern(8, 6), ZEL_IMAGE_FORMAT_PNG));
    for (const char* file : {"One.set", "Two.set", "Three.set", "Four.set"})
        std::ofstream(root / "Alpha" / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(level.data()), static_cast<std::streamsize>(level.size()));
    auto* dialog = new CWxNewDocumentDlg(nullptr, root.string());
    dialog->Show();
    // Five rows are the "Blank" entry and the four files. The files come from a loader, so the
    // list is awaited rather than read at once.
    ASSERT_TRUE(Until([&] { return dialog->GetList()->GetItemCount() == 5; }));
    EXPECT_EQ("Blank", dialog->GetList()->GetItemText(0));
    EXPECT_EQ(0, dialog->GetModel().GetSelectedRow());
    dialog->OnOk();
    // An empty path is how the window reports that "Blank" was chosen.
    EXPECT_EQ("", dialog->GetTemplatePath());
    dialog->Destroy();
}

} // namespace
