// The content browsers inside the editor's window on a real X display: the filter field's cue and
// colours, the size spinner's six steps, the frame's thumbnail host and the choice of a machine
// template in content-pack mode, and the sound preview through the frame's audio engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "CBrowserSheetModel.h"
#include "CEditorBrowsers.h"
#include "CEditorSidebar.h"
#include "CWxThumbWindow.h"
#include "EditorMainFrame.h"
#include "EditorShared.h"
#include "TxMachine.h"
#include "TxWorldObject.h"
#include "audio_test_support.h"
#include "controls/wx_display_session.h"
#include "document_fixture.h"
#include "edit/EditOperations.h"
#include "zelConsole.h"
#include "zelPlugIn.h"
#include "zelPlugInMgr.h"

using namespace editor;
using EBrowser = CEditorBrowsers::EBrowser;

namespace
{

// Runs the content browsers inside a real main frame, with the display session, console and
// plug-ins started before it. Tests act through the browsers object, as a user's typing and clicks
// would, and read the result from the thumbnail logic, the frame's edit context, the outline or a
// recording audio engine. Part of the work is posted to the frame instead of done at once, so
// tests look before and after Pump to tell the two apart. Clips get a name and a type, and the
// type matters because it decides which source plays them.
class TypedClip : public PlainClip
{
public:
    TypedClip(const char* name, ESoundClipType type)
    {
        SetName(name);
        m_eType = type;
    }
};

class BrowserWindow : public editortest::DocumentTest
{
protected:
    // The order matters: the toolkit must run before any window is made, and the console is handed
    // to the frame when it is constructed. Each assertion ends SetUp early, leaving the later
    // members null.
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(m_wx.Start("editor_browser_window"));
        m_console = new CZelConsole("Tumblix");
        // The folder that holds the built module is searched for plug-ins, and at least one must
        // load.
        const std::string folder = std::filesystem::path(STOCKBARS_MODULE).parent_path().string();
        ASSERT_GE(zelLoadPlugIns(CZelString(folder.c_str())), 1u);
        m_frame = new CEditorMainFrame(nullptr, {m_console});
        std::string cause;
        ASSERT_TRUE(m_frame->CreateFrame(cause)) << cause;
        m_frame->Show();
        m_browsers = m_frame->GetBrowsers();
        ASSERT_NE(nullptr, m_browsers);
    }

    // Undoes SetUp backwards, with the frame gone before the plug-ins and the console it was
    // given. It also runs after a SetUp that failed, hence the null checks.
    void TearDown() override
    {
        // The stored focus object would otherwise outlive the level it came from.
        StoreFocusObject(nullptr);
        if (m_frame != nullptr)
        {
            m_frame->ShutDown();
            m_frame->Destroy();
        }
        m_wx.Stop();
        zelUnloadAllPlugIns();
        if (m_console != nullptr)
            m_console->Release();
        DocumentTest::TearDown();
    }

    // What was posted to the frame runs.
    static void Pump() { wxTheApp->ProcessPendingEvents(); }

    // A content pack on disk with templates of one named part each, opened as the document.
    void OpenKit(const std::vector<std::string>& names)
    {
        // The pack is built and saved in an inner scope, so it is gone before the file is opened
        // and the document has only what was read from disk.
        const std::string path = (m_root / "kit.ats").string();
        {
            CTxMachineTemplateSet kit("Kit");
            for (const std::string& name : names)
            {
                CTxMachineTemplate* made =
                    kit.AddMachineTemplate(name.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
                ASSERT_NE(nullptr, made);
                auto* part = new CTxWorldObject();
                // Each part is named after its template, "Ramp" giving "RampPart", so the
                // outline's text tells which template it shows.
                part->SetName((name + "Part").c_str());
                part->SetWorld(made);
                made->AddWorldObject(part, 0);
                // The template keeps its own reference to the part.
                part->Release();
            }
            // Zero means the file was saved.
            ASSERT_EQ(0u, kit.SaveToFile(path.c_str()));
        }
        ASSERT_TRUE(m_frame->GetDocManager().OpenDocumentFile(path));
        ASSERT_EQ(kEditorModeContentPack, m_frame->GetEditorMode());
        // These templates have no category, so they fall under the empty name. It is opened before
        // the reload, which rebuilds the thumbnails from that state.
        m_browsers->GetHost().OpenCategories(EThumbKind::Machine)[""] = 1;
        m_browsers->ReloadThumbnails(EBrowser::Machines);
    }

    // Looks in the open document each time, since templates of the pack that was saved are no
    // longer there. The name must exist if the result is to be used.
    CTxMachineTemplate* Template(const char* name)
    {
        return m_frame->GetDocumentTemplateSet()->GetMachineTemplate(name);
    }

    // Searches the rows the outline has now, which may lag behind the choice until Pump has run.
    bool OutlineShows(const char* text)
    {
        return m_frame->GetSidebar()->GetOutlineRows().FindItemInTree(text) != nullptr;
    }

    editortest::WxDisplaySession m_wx;
    CZelConsole* m_console = nullptr;
    CEditorMainFrame* m_frame = nullptr;
    CEditorBrowsers* m_browsers = nullptr;
};

} // namespace

TEST_F(BrowserWindow, TheFilterFieldShowsItsCueAndTurnsRedWhenNothingMatches)
{
    ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());
    for (EBrowser browser : {EBrowser::Machines, EBrowser::Materials, EBrowser::Sounds})
    {
        SCOPED_TRACE(static_cast<int>(browser));
        wxTextCtrl* field = m_browsers->GetFilterField(browser);
        CTxThumbRenderWnd& thumbs = m_browsers->GetThumbWindow(browser)->GetThumbs();
        // Taken before any filter is typed, as the colour to which the field must return.
        const wxColour normalBack = field->GetBackgroundColour();
        EXPECT_EQ("Search...", field->GetValue());
        EXPECT_EQ(wxColour(127, 127, 127), field->GetForegroundColour()) << "the cue is grey";
        EXPECT_EQ(wxFONTSTYLE_ITALIC, field->GetFont().GetStyle());

        m_browsers->FilterFocus(browser, true);
        EXPECT_EQ("", field->GetValue()) << "entering the field hides the cue";
        EXPECT_EQ(wxFONTSTYLE_NORMAL, field->GetFont().GetStyle());
        // SetValue sends the toolkit's text event, so the filter runs as it does for typed text.
        field->SetValue("zzz");
        EXPECT_EQ("zzz", thumbs.GetFilterText());
        EXPECT_EQ(wxColour(192, 64, 64), field->GetBackgroundColour()) << "nothing matches: red";
        EXPECT_EQ(*wxWHITE, field->GetForegroundColour());

        field->SetValue("");
        EXPECT_EQ("", thumbs.GetFilterText());
        // Compared as HTML colour texts, so only the red, green and blue parts count.
        EXPECT_EQ(normalBack.GetAsString(wxC2S_HTML_SYNTAX),
                  field->GetBackgroundColour().GetAsString(wxC2S_HTML_SYNTAX))
            << "an empty filter shows everything again";
        m_browsers->FilterFocus(browser, false);
        EXPECT_EQ("Search...", field->GetValue()) << "leaving it empty brings the cue back";
        // The cue has just been written into the field as its value, yet it must not arrive as a
        // filter, or an idle browser would look for "Search...".
        EXPECT_EQ("", thumbs.GetFilterText()) << "the cue never filters";
        EXPECT_EQ(wxColour(127, 127, 127), field->GetForegroundColour());

        // A field left with text keeps it and its filter.
        m_browsers->FilterFocus(browser, true);
        field->SetValue("Ra");
        m_browsers->FilterFocus(browser, false);
        EXPECT_EQ("Ra", field->GetValue());
        EXPECT_EQ("Ra", thumbs.GetFilterText());
    }
}

TEST_F(BrowserWindow, TheSpinnerHasSixStepsStartingAtThree)
{
    CTxThumbRenderWnd& thumbs = m_browsers->GetThumbWindow(EBrowser::Materials)->GetThumbs();
    EXPECT_EQ(3, thumbs.GetThumbnailScale());
    struct Step
    {
        int delta;
        int times;
        int scale;
    };
    // The steps continue from one another, starting at 3, and a negative delta raises the scale:
    // two steps give 5, five more stop at 6, three back give 3, nine more stop at 1, and one up
    // gives 2.
    const Step steps[] = {{-1, 2, 5}, {-1, 5, 6}, {1, 3, 3}, {1, 9, 1}, {-1, 1, 2}};
    for (const Step& step : steps)
    {
        for (int i = 0; i < step.times; ++i)
            m_browsers->Spin(EBrowser::Materials, step.delta);
        EXPECT_EQ(step.scale, thumbs.GetThumbnailScale()) << step.delta << " x" << step.times;
    }
    EXPECT_EQ(3, m_browsers->GetThumbWindow(EBrowser::Sounds)->GetThumbs().GetThumbnailScale())
        << "each browser has its own size";
}

TEST_F(BrowserWindow, ChoosingATemplateInAContentPackEmptiesSelectionAndHistoryBeforeTheOutlineSwitches)
{
    OpenKit({"Lever", "Ramp"});
    // The first tab carries this title while a pack is open and "Machines" while a level is, as
    // checked at the end.
    EXPECT_EQ("All Templates", m_browsers->GetSecondDock()->GetNotebook()->GetPageText(0));
    m_browsers->SelectMachineTemplate(Template("Ramp"));
    EXPECT_EQ(Template("Ramp"), m_browsers->GetSelectedMachineTemplate());
    // The choice is known at once, but the outline is filled by what was posted to the frame.
    Pump();
    EXPECT_TRUE(OutlineShows("RampPart")) << "the outline shows the chosen template";
    EXPECT_EQ(Template("Ramp"), m_frame->GetEditContext().set) << "the chosen template is the set edited";
    EXPECT_EQ(Template("Ramp"), m_browsers->GetHost().GetActiveDominoSet());

    // Gives the Ramp template an undo step and a selected object, so the next choice has both to
    // clear.
    auto* part = new CTxWorldObject();
    part->SetName("Added");
    AddWorldObject(m_frame->GetEditContext(), part, TX_BODY_SCENIC, "Added");
    // The template holds the part by now, so it can still be selected after this release.
    part->Release();
    SelectObject(m_frame->GetEditContext(), part, true);
    // Makes sure there is history to lose; without it the check for zero below would prove
    // nothing.
    ASSERT_GT(m_frame->GetDocument().GetUndoCount(), 0);
    ASSERT_EQ(1u, Template("Ramp")->GetSelectedObjectCount());

    m_browsers->SelectMachineTemplate(Template("Lever"));
    EXPECT_EQ(0, m_frame->GetDocument().GetUndoCount()) << "the history goes with the choice";
    EXPECT_EQ(0u, Template("Ramp")->GetSelectedObjectCount());
    // Selection and history are already empty here while the old rows are still shown, so the rows
    // are replaced only after nothing selected or undoable refers to them.
    EXPECT_TRUE(OutlineShows("Added")) << "the outline switches only when the frame's answer runs";
    Pump();
    EXPECT_FALSE(OutlineShows("Added"));
    EXPECT_TRUE(OutlineShows("LeverPart"));
    EXPECT_EQ(Template("Lever"), m_frame->GetEditContext().set);

    // The answer is queued first because the question comes up while OnFileNew is running.
    m_ui->QueueMessageAnswer(EMsgAnswer::No); // the changed pack is not saved
    m_frame->GetDocManager().OnFileNew();
    EXPECT_EQ(nullptr, m_browsers->GetSelectedMachineTemplate()) << "a closed pack leaves no choice behind";
    EXPECT_EQ("Machines", m_browsers->GetSecondDock()->GetNotebook()->GetPageText(0));
}

TEST_F(BrowserWindow, TheSoundPreviewPlaysOnTheFramesAudioEngineAndStopsWhatPlays)
{
    // The engine lives on the test's stack, so the browsers must let go of it before the test
    // ends, which the last call does.
    RecordingEngine engine;
    m_browsers->SetAudioEngine(&engine);
    // Two sources are made as soon as the engine is set: the first plays the Ogg clip and the
    // second the WAV clip.
    ASSERT_EQ(2u, engine.created.size());
    ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());
    CTxBasicDominoSet* level = m_frame->GetDocumentSet();
    ASSERT_NE(nullptr, level);
    auto* song = new TypedClip("Song", ZEL_SOUNDCLIP_OGG);
    auto* bang = new TypedClip("Bang", ZEL_SOUNDCLIP_WAV);
    level->AddSoundClipCategory("");
    level->AddSoundClip(song); // the level takes each clip's reference
    level->AddSoundClip(bang);
    // Both clips have no category, so the empty one is added to the level and opened before the
    // reload shows them.
    m_browsers->GetHost().OpenCategories(EThumbKind::SoundClip)[""] = 1;
    m_browsers->ReloadThumbnails(EBrowser::Sounds);

    EXPECT_FALSE(m_browsers->GetPlayButton()->IsEnabled()) << "no clip selected";
    EXPECT_FALSE(m_browsers->GetStopButton()->IsEnabled());
    m_browsers->SelectSoundClip(song);
    EXPECT_EQ(song, m_browsers->GetSelectedSoundClip());
    EXPECT_TRUE(m_browsers->GetPlayButton()->IsEnabled());
    m_browsers->PressPlay();
    ASSERT_EQ(1u, engine.created[0]->plays.size()) << "Ogg Vorbis plays on its own source";
    // While a clip plays the buttons swap: Play is disabled and Stop is enabled.
    EXPECT_FALSE(m_browsers->GetPlayButton()->IsEnabled());
    EXPECT_TRUE(m_browsers->GetStopButton()->IsEnabled());

    m_browsers->SelectSoundClip(bang);
    // The song is still playing when the other clip is selected, so it is stopped before Play is
    // pressed.
    m_browsers->PressStop();
    m_browsers->PressPlay();
    ASSERT_EQ(1u, engine.created[1]->plays.size());
    EXPECT_EQ(bang, engine.created[1]->plays[0].clip);
    EXPECT_GE(engine.created[0]->stops, 2) << "the song was stopped before the bang played";

    m_browsers->SetAudioEngine(nullptr);
    EXPECT_EQ(2u, engine.destroyed.size()) << "the sources go back to their engine";
}

TEST_F(BrowserWindow, ImportedClipsAndAddedTemplatesAreShownAndChosenInTheirBrowsers)
{
    ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());
    CTxBasicDominoSet* level = m_frame->GetDocumentSet();
    level->AddSoundClipCategory("");
    m_browsers->GetHost().OpenCategories(EThumbKind::SoundClip)[""] = 1;
    EXPECT_EQ(level, m_browsers->GetHost().GetImportTargetPack()) << "level editing imports into the level";
    auto* pop = new TypedClip("Pop", ZEL_SOUNDCLIP_WAV);
    // The clip is in the level as soon as this returns and can be found by name; only the
    // browser's selection waits for Pump.
    EXPECT_EQ(pop, m_browsers->GetHost().AddImportedSoundClip(pop));
    EXPECT_EQ(pop, level->GetSoundClip("Pop"));
    EXPECT_EQ(pop, m_browsers->GetHost().FindSoundClip("Pop")) << "the host finds the level's own clips by name";
    EXPECT_EQ(nullptr, m_browsers->GetHost().FindSoundClip("Missing"));
    EXPECT_EQ(nullptr, m_browsers->GetSelectedSoundClip()) << "the browser follows after the import";
    Pump();
    EXPECT_EQ(pop, m_browsers->GetSelectedSoundClip());
    EXPECT_TRUE(m_browsers->GetPlayButton()->IsEnabled());

    // Replaces the level by a pack, so the import target changes from the level to the pack's
    // template set.
    OpenKit({"Lever"});
    EXPECT_EQ(m_frame->GetDocumentTemplateSet(), m_browsers->GetHost().GetImportTargetPack());
    CTxMachineTemplate* cog = m_frame->GetDocumentTemplateSet()->AddMachineTemplate("Cog", nullptr, nullptr, nullptr,
                                                                                    nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, cog);
    // The set already has the template, and this call tells the frame about it. Unlike the
    // imported clip it is chosen at once; the edited set is checked after Pump, as with a choice
    // made by hand.
    m_frame->OnMachineTemplateAdded(cog);
    EXPECT_EQ(cog, m_browsers->GetSelectedMachineTemplate());
    Pump();
    EXPECT_EQ(cog, m_frame->GetEditContext().set) << "the new template is the one edited";
}
