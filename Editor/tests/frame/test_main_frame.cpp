// The editor's window on a real X display with the staged default toolbars: the creation and its
// refusal, the toolbars and their switcher, the menus of each editor mode, the update rules as
// the window applies them, tool selection through the commands, the console window and the File
// commands over the document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <wx/dialog.h>
#include <wx/app.h>
#include <wx/aui/framemanager.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "CEditorConsoleWnd.h"
#include "CTxChronoBarCtrl.h"
#include "CTxEditorToolBarCtrl.h"
#include "CEditorSidebar.h"
#include "CEditorView.h"
#include "CTxTreeListCtrl.h"
#include "EditorMainFrame.h"
#include "EditorShared.h"
#include "TxMachine.h"
#include "document_fixture.h"
#include "controls/wx_display_session.h"
#include "zelConsole.h"
#include "zelPlugIn.h"
#include "zelPlugInMgr.h"

using namespace editor;

namespace
{
class MainFrame : public editortest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(m_wx.Start("editor_main_frame"));
        m_console = new CZelConsole("Tumblix");
        m_video = new CZelConsole("Video");
    }

    void TearDown() override
    {
        if (m_frame != nullptr)
        {
            m_frame->ShutDown();
            m_frame->Destroy();
        }
        m_wx.Stop();
        zelUnloadAllPlugIns();
        m_console->Release();
        m_video->Release();
        DocumentTest::TearDown();
    }

    void LoadDefaultToolbars()
    {
        const std::string folder = std::filesystem::path(STOCKBARS_MODULE).parent_path().string();
        ASSERT_GE(zelLoadPlugIns(CZelString(folder.c_str())), 1u);
    }

    // The window made and created; false with the cause in m_cause.
    bool Make()
    {
        m_frame = new CEditorMainFrame(nullptr, {m_console, m_video});
        return m_frame->CreateFrame(m_cause);
    }

    std::string Label(std::uint32_t command)
    {
        wxMenuItem* item = m_frame->GetMenuBar()->FindItem(m_frame->GetWxId(command));
        return item != nullptr ? std::string(item->GetItemLabel().utf8_str()) : std::string("(none)");
    }

    editortest::WxDisplaySession m_wx;
    CEditorMainFrame* m_frame = nullptr;
    std::string m_cause;
    CZelConsole* m_console = nullptr;
    CZelConsole* m_video = nullptr;
};
} // namespace

TEST_F(MainFrame, WithoutFourPlugInToolbarsTheCreationFailsNamingTheCause)
{
    EXPECT_FALSE(Make());
    EXPECT_EQ("The toolbar plug-ins gave 0 toolbars; the editor needs at least 4.", m_cause);
    EXPECT_EQ(m_frame, GetMainFrame());
    m_frame->ShutDown();
    EXPECT_EQ(nullptr, GetMainFrame()) << "the process-wide frame goes with the frame";
}

TEST_F(MainFrame, TheDefaultToolbarsArriveWithTheTimeBarBodyTypesSwitcherAndMenus)
{
    LoadDefaultToolbars();
    ASSERT_TRUE(Make()) << m_cause;
    CEditorFrameModel& model = m_frame->GetFrameModel();
    ASSERT_EQ(9u, model.GetEditorToolbars().size());
    EXPECT_EQ(10, model.GetToolbarCount()) << "the switcher counts";
    const int test = model.FindTimeBarToolbar();
    ASSERT_GE(test, 0);
    ASSERT_NE(nullptr, m_frame->GetTimeBar());
    EXPECT_EQ(m_frame->GetToolbarCtrls()[static_cast<std::size_t>(test)], m_frame->GetTimeBar()->GetParent());
    EXPECT_EQ(kBodyTypeImmobile, model.GetNewObjectPhysicsType());
    EXPECT_EQ(kStatusFieldCount, m_frame->GetStatusBar()->GetFieldsCount());

    EXPECT_EQ(kMenuNoDocument, m_frame->GetShownMenu());
    EXPECT_EQ(0u, m_frame->GetSwitcherTabs()->GetPageCount());
    ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());
    EXPECT_EQ(kMenuDominoSet, m_frame->GetShownMenu());
    EXPECT_EQ(model.GetShownToolbars().size(), m_frame->GetSwitcherTabs()->GetPageCount());
    ASSERT_NE(nullptr, model.GetCurrentToolbar());
    EXPECT_EQ(model.GetShownToolbars().front(), model.GetCurrentToolbar());
    for (CTxEditorToolBarCtrl* ctrl : m_frame->GetToolbarCtrls())
        EXPECT_EQ(&ctrl->GetModel() == model.GetCurrentToolbar(), m_frame->GetAui().GetPane(ctrl).IsShown())
            << ctrl->GetModel().GetName();
    EXPECT_EQ("&Save\tCtrl+S", Label(57603));
    EXPECT_EQ("(none)", Label(57602)) << "Close is on the content-pack menu only";

    m_frame->RunCommand(57602);
    EXPECT_EQ(kMenuNoDocument, m_frame->GetShownMenu());
    EXPECT_EQ(nullptr, model.GetCurrentToolbar());
}

TEST_F(MainFrame, TheUpdateRulesAndToolSelectionRunThroughTheWindowsCommands)
{
    LoadDefaultToolbars();
    ASSERT_TRUE(Make()) << m_cause;
    ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());

    const CommandUpdate undo = m_frame->GetCommandUpdate(57643);
    EXPECT_FALSE(undo.enabled);
    EXPECT_EQ("&Undo\tCtrl-Z", undo.text.value_or(""));
    EXPECT_TRUE(m_frame->GetCommandUpdate(57603).enabled);
    EXPECT_FALSE(m_frame->GetCommandUpdate(57635).enabled) << "nothing selected";
    EXPECT_FALSE(m_frame->GetCommandUpdate(33052).enabled) << "no handler anywhere";
    EXPECT_FALSE(m_frame->GetCommandUpdate(32933).checked.value_or(true)) << "the console starts hidden";

    CEditorFrameModel& model = m_frame->GetFrameModel();
    CTxEditorToolBarModel* bar = model.GetCurrentToolbar();
    ASSERT_NE(nullptr, bar);
    std::uint32_t tool = 0;
    for (const TxToolbarEntry& entry : bar->GetEntries())
        if (entry.command >= kFirstToolCommand && entry.style == EToolbarEntryStyle::Check)
        {
            tool = entry.command;
            break;
        }
    ASSERT_NE(0u, tool);
    EXPECT_TRUE(m_frame->GetCommandUpdate(tool).enabled);
    m_frame->RunCommand(tool);
    CTxButton* selected = model.GetCurrentTool();
    if (selected != nullptr)
    {
        EXPECT_EQ(bar->GetButtonByCommand(tool), selected);
        m_frame->RunCommand(tool);
        EXPECT_EQ(nullptr, model.GetCurrentTool()) << "the current tool again deselects it";
    }
    model.EnableAllToolbarButtons(false);
    EXPECT_FALSE(m_frame->GetCommandUpdate(tool).enabled);

    // The texture switch shows the kept scale of the other mode.
    m_frame->RunCommand(32993);
    EXPECT_EQ("1.00", m_frame->GetTextureBoxText());
    m_frame->SnapStepText("0.25");
    EXPECT_DOUBLE_EQ(0.25, m_frame->GetSnapValue());
    m_frame->SnapStepText("abc");
    EXPECT_DOUBLE_EQ(0.0, m_frame->GetSnapValue());
}

TEST_F(MainFrame, TheConsoleWindowShowsTheSelectedConsolesLinesAndComesUpForAnError)
{
    LoadDefaultToolbars();
    ASSERT_TRUE(Make()) << m_cause;
    CEditorConsoleWnd* console = m_frame->GetConsoleWnd();
    ASSERT_NE(nullptr, console);
    ASSERT_EQ(2u, console->GetTabs()->GetPageCount());
    EXPECT_EQ("Video", std::string(console->GetTabs()->GetPageText(1).utf8_str()));
    EXPECT_FALSE(console->IsShown());

    m_video->Log(CZelString("video only"), static_cast<EZelConMsgType>(1), ZEL_PRI_NORMAL);
    m_frame->OnConsoleLine(m_video, 1, "video only");
    m_frame->OnConsoleLine(m_console, 1, "core line");
    EXPECT_EQ("core line\n", std::string(console->GetLogCtrl()->GetValue().utf8_str()));
    m_frame->OnConsoleLine(m_video, 3, "a video error");
    EXPECT_FALSE(console->IsShown()) << "an error of another tab";
    m_frame->OnConsoleLine(m_console, 3, "a core error");
    EXPECT_TRUE(console->IsShown());
    EXPECT_TRUE(m_frame->GetCommandUpdate(32933).checked.value_or(false));

    console->SelectTab(1);
    EXPECT_EQ("video only\n", std::string(console->GetLogCtrl()->GetValue().utf8_str()));
    m_frame->RunCommand(32933);
    EXPECT_FALSE(console->IsShown());
}

TEST_F(MainFrame, TheExitAsksAboutAModifiedLevelAndCancelKeepsTheWindow)
{
    LoadDefaultToolbars();
    ASSERT_TRUE(Make()) << m_cause;
    ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());
    m_frame->GetDocument().SetModified();
    m_ui->QueueMessageAnswer(EMsgAnswer::Cancel);
    EXPECT_FALSE(m_frame->Close());
    EXPECT_EQ(m_frame, GetMainFrame());
    EXPECT_NE(nullptr, m_frame->GetDocument().GetLevel());

    m_ui->QueueMessageAnswer(EMsgAnswer::No);
    EXPECT_TRUE(m_frame->Close());
    EXPECT_EQ(nullptr, GetMainFrame());
    m_frame = nullptr; // destroyed with the toolkit
}

// A close request that reaches the frame while a modal dialog runs over it (the window manager can
// send one) is refused: the dialog, on its caller's stack, would be destroyed with the frame.
TEST_F(MainFrame, TheFrameStaysOpenUnderAModalDialogAndClosesAfterIt)
{
    LoadDefaultToolbars();
    ASSERT_TRUE(Make()) << m_cause;
    bool closedUnderTheDialog = true;
    {
        wxDialog dialog(m_frame, wxID_ANY, "Modal");
        dialog.CallAfter([&] {
            closedUnderTheDialog = m_frame->Close();
            dialog.EndModal(wxID_OK);
        });
        EXPECT_EQ(wxID_OK, dialog.ShowModal());
    }
    EXPECT_FALSE(closedUnderTheDialog);
    EXPECT_EQ(m_frame, GetMainFrame());

    EXPECT_TRUE(m_frame->Close());
    EXPECT_EQ(nullptr, GetMainFrame());
    m_frame = nullptr; // destroyed with the toolkit
}

TEST_F(MainFrame, ViewportTabsAddRenameAndDeleteButNeverTheLast)
{
    LoadDefaultToolbars();
    ASSERT_TRUE(Make()) << m_cause;
    ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());
    CEditorDoc& doc = m_frame->GetDocument();
    wxNotebook* tabs = m_frame->GetViewportTabs();
    ASSERT_EQ(1, doc.GetViewportCount());
    ASSERT_EQ(1u, tabs->GetPageCount());

    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    m_frame->RunCommand(299);
    ASSERT_EQ(1u, m_ui->GetCalls().size());
    EXPECT_EQ("You must have at least one viewport.", m_ui->GetCalls()[0].text);
    EXPECT_EQ(1, doc.GetViewportCount());

    m_frame->RunCommand(180); // from the origin
    m_frame->RunCommand(179); // from the active one
    ASSERT_EQ(3, doc.GetViewportCount());
    EXPECT_EQ(3u, tabs->GetPageCount());
    EXPECT_EQ(2, doc.GetActiveViewportIndex()) << "the new viewport becomes active";

    // Renaming the selected tab renames its viewport, active or not.
    tabs->ChangeSelection(0);
    m_ui->QueuePromptAnswer("Overview");
    m_frame->RunCommand(298);
    EXPECT_EQ("Overview", doc.GetViewport(0)->GetName());
    EXPECT_EQ("Overview", std::string(tabs->GetPageText(0).utf8_str()));

    // Deleting the last of three selects and activates the second.
    tabs->ChangeSelection(2);
    m_ui->QueueMessageAnswer(EMsgAnswer::Yes);
    m_frame->RunCommand(299);
    EXPECT_EQ("Are you sure you wish to delete this viewport?", m_ui->GetCalls().back().text);
    ASSERT_EQ(2, doc.GetViewportCount());
    EXPECT_EQ(1, doc.GetActiveViewportIndex());
    EXPECT_EQ(1, tabs->GetSelection());

    // No keeps everything.
    m_ui->QueueMessageAnswer(EMsgAnswer::No);
    m_frame->RunCommand(299);
    EXPECT_EQ(2, doc.GetViewportCount());
}

// The module's edit slots read the frame while the frame is its edit host: the snapping through
// the one snap function with the box's step, the texture scales, the new-object body type, the
// document's set; once the frame has shut down they answer their missing values.
TEST_F(MainFrame, TheModuleReadsTheFramesControlsWhileTheFrameIsItsEditHost)
{
    LoadDefaultToolbars();
    ASSERT_TRUE(Make()) << m_cause;
    ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());
    CTxMainEditorModule& module = m_frame->GetModule();

    const struct
    {
        const char* step;
        float expected[3];
    } cases[] = {
        {"0.25", {1.25f, -1.25f, 0.0f}},
        {"abc", {1.3f, -1.3f, 0.1f}},
        {"0", {1.3f, -1.3f, 0.1f}},
    };
    for (const auto& c : cases)
    {
        m_frame->SnapStepText(c.step);
        float position[3] = {1.3f, -1.3f, 0.1f};
        for (int i = 0; i < 3; ++i)
        {
            module.SnapPosition(&position[i]);
            EXPECT_FLOAT_EQ(c.expected[i], position[i]) << c.step << " axis " << i;
        }
    }
    EXPECT_FALSE(m_frame->GetPlayController().IsRunning());

    // The snapping switch off (as a click on it leaves it): the box's step no longer counts.
    auto* editing = dynamic_cast<wxToolBar*>(m_frame->GetAui().GetPane("editing").window);
    ASSERT_NE(nullptr, editing);
    m_frame->SnapStepText("0.25");
    editing->ToggleTool(m_frame->GetWxId(32937), false);
    EXPECT_EQ(0.0f, module.GetSnapValue());
    float unsnapped = 1.3f;
    module.SnapPosition(&unsnapped);
    EXPECT_FLOAT_EQ(1.3f, unsnapped);
    editing->ToggleTool(m_frame->GetWxId(32937), true);
    EXPECT_FLOAT_EQ(0.25f, module.GetSnapValue());

    // The texture switch starts relative to the size with the box's scale; switched, the box
    // shows the kept fixed scale and the size scale keeps what the box held.
    EXPECT_EQ(0, module.GetTextureMappingMode());
    EXPECT_FLOAT_EQ(0.05f, module.GetTextureSizeScale());
    EXPECT_FLOAT_EQ(1.0f, module.GetTextureFixedScale());
    m_frame->RunCommand(32993);
    EXPECT_EQ(1, module.GetTextureMappingMode());
    EXPECT_FLOAT_EQ(1.0f, module.GetTextureFixedScale());
    EXPECT_FLOAT_EQ(0.05f, module.GetTextureSizeScale());

    EXPECT_EQ(2, static_cast<int>(module.GetNewObjectPhysicsType())) << "Immobile starts checked";
    m_frame->RunCommand(kCmdBodyScenic);
    EXPECT_EQ(3, static_cast<int>(module.GetNewObjectPhysicsType()));
    EXPECT_EQ(m_frame->GetDocument().GetLevel(), module.GetActiveDominoSet());
    EXPECT_EQ(1, module.GetEditorMode());

    m_frame->ShutDown();
    EXPECT_EQ(-1, module.GetTextureMappingMode());
    EXPECT_EQ(0.0f, module.GetTextureFixedScale());
    EXPECT_EQ(0, static_cast<int>(module.GetNewObjectPhysicsType()));
    EXPECT_EQ(nullptr, module.GetActiveDominoSet());
    float x = 1.3f;
    module.SnapPosition(&x);
    EXPECT_FLOAT_EQ(1.3f, x) << "no snapping without the frame's controls";
}

// The Edit menu's selection commands and Delete run the edit operations on the frame's document,
// each enabled only where it can act.
TEST_F(MainFrame, TheEditCommandsSelectAndDeleteInTheFramesDocument)
{
    LoadDefaultToolbars();
    NewLevelWithDominoes(3);
    const std::string path = (m_root / "three.txl").string();
    ASSERT_TRUE(doc->OnSaveDocument(path));

    ASSERT_TRUE(Make()) << m_cause;
    EXPECT_FALSE(m_frame->GetCommandUpdate(33066).enabled) << "no document";
    EXPECT_FALSE(m_frame->GetCommandUpdate(33123).enabled) << "no document, and no rule of its own";
    ASSERT_TRUE(m_frame->GetDocManager().OpenDocumentFile(path));
    CEditorDoc& edited = m_frame->GetDocument();
    ASSERT_NE(nullptr, edited.GetLevel());
    ASSERT_EQ(3u, edited.GetLevel()->GetAllDominoCount());
    EXPECT_TRUE(m_frame->GetCommandUpdate(33066).enabled);
    EXPECT_TRUE(m_frame->GetCommandUpdate(33123).enabled);
    EXPECT_FALSE(m_frame->GetCommandUpdate(205).enabled) << "nothing selected";

    // A new level holds its own objects beside the dominoes; Select All takes every one.
    m_frame->RunCommand(33066);
    const std::size_t all = edited.GetSelectedObjects().size();
    EXPECT_GT(all, 3u);
    const struct
    {
        std::uint32_t command;
        std::size_t selected;
    } steps[] = {
        {33060, 0},   // Select Invert
        {33060, all}, // inverted back
        {33067, 0},   // Select None
        {33163, 3},   // Select Specific Objects: Dominoes
    };
    for (const auto& step : steps)
    {
        m_frame->RunCommand(step.command);
        EXPECT_EQ(step.selected, edited.GetSelectedObjects().size()) << step.command;
    }
    EXPECT_FALSE(edited.IsModified()) << "selection never marks the document modified";
    EXPECT_EQ("&Undo Selection\tCtrl-Z", m_frame->GetCommandUpdate(57643).text.value_or(""));
    EXPECT_TRUE(m_frame->GetCommandUpdate(205).enabled);

    m_frame->RunCommand(205);
    EXPECT_EQ(0u, edited.GetLevel()->GetAllDominoCount());
    EXPECT_TRUE(edited.IsModified());
    m_frame->RunCommand(57643);
    EXPECT_EQ(3u, edited.GetLevel()->GetAllDominoCount());

    // Ignoring grouping is the document's switch, shown as the item's check mark.
    EXPECT_FALSE(m_frame->GetCommandUpdate(32930).checked.value_or(true));
    m_frame->RunCommand(32930);
    EXPECT_TRUE(m_frame->GetCommandUpdate(32930).checked.value_or(false));
    EXPECT_TRUE(m_frame->GetCommandUpdate(32931).checked.value_or(false));
    m_frame->RunCommand(32931);
    EXPECT_FALSE(m_frame->GetCommandUpdate(32931).checked.value_or(true));
    EXPECT_FALSE(m_frame->GetEditContext().moveDominoesWithPlatforms);
}

// Grouping the selection and deleting a whole kind run the edit operations; a deletion asks first
// and answering No deletes nothing.
TEST_F(MainFrame, GroupSelectedAndTheDeleteAllCommandsActOnTheFramesDocument)
{
    LoadDefaultToolbars();
    NewLevelWithDominoes(3);
    const std::string path = (m_root / "grouped.txl").string();
    ASSERT_TRUE(doc->OnSaveDocument(path));
    ASSERT_TRUE(Make()) << m_cause;
    ASSERT_TRUE(m_frame->GetDocManager().OpenDocumentFile(path));
    CEditorDoc& edited = m_frame->GetDocument();
    CTxBasicDominoSet* level = edited.GetLevel();
    ASSERT_NE(nullptr, level);

    m_frame->RunCommand(33163); // Select Specific Objects: Dominoes
    m_frame->RunCommand(32927); // Group Selected Objects
    ASSERT_NE(nullptr, level->GetDomino(1)->GetGroup());
    EXPECT_EQ(level->GetDomino(1)->GetGroup(), level->GetDomino(3)->GetGroup());

    // Export Selected as Domino Set writes the chosen file; a cancelled dialog writes nothing.
    const std::filesystem::path exported = m_root / "selection.set";
    m_ui->QueueCancel(ScriptedAnswer::Kind::File);
    m_frame->RunCommand(33122);
    EXPECT_FALSE(std::filesystem::exists(exported));
    m_ui->QueueFileAnswer(exported.string());
    m_frame->RunCommand(33122);
    EXPECT_TRUE(std::filesystem::exists(exported));

    m_ui->QueueMessageAnswer(EMsgAnswer::No);
    m_frame->RunCommand(33084); // Delete All Smart Snapping Points
    EXPECT_EQ("Are you sure you wish to make ALL dominoes non-smart-snappable?", m_ui->GetCalls().back().text);

    const std::size_t asked = m_ui->GetCalls().size();
    m_ui->QueueMessageAnswer(EMsgAnswer::No);
    m_frame->RunCommand(33039); // Delete All Dominoes
    ASSERT_EQ(asked + 1, m_ui->GetCalls().size());
    EXPECT_EQ("Are you sure you wish to delete ALL dominoes?", m_ui->GetCalls().back().text);
    EXPECT_EQ(3u, level->GetAllDominoCount());
    m_ui->QueueMessageAnswer(EMsgAnswer::Yes);
    m_frame->RunCommand(33039);
    EXPECT_EQ(0u, level->GetAllDominoCount());
    EXPECT_EQ("Delete", edited.GetUndoName());
}

// The content-pack menu's removals ask first: No, or Cancel at the folder prompt, removes nothing.
TEST_F(MainFrame, TheContentPackRemovalsAskFirstAndACancelledOneRemovesNothing)
{
    LoadDefaultToolbars();
    const std::string path = (m_root / "kit.ats").string();
    {
        CTxMachineTemplateSet kit("Kit");
        ASSERT_NE(nullptr, kit.AddMachineTemplate("Ramp", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
        ASSERT_EQ(0u, kit.SaveToFile(path.c_str()));
    }
    ASSERT_TRUE(Make()) << m_cause;
    ASSERT_TRUE(m_frame->GetDocManager().OpenDocumentFile(path));
    CTxMachineTemplateSet* pack = m_frame->GetDocument().GetTemplateSet();
    ASSERT_NE(nullptr, pack);
    const auto machines = [pack] {
        T_ZELArray<CZelString*> names;
        pack->GetMachineTemplatesByCategory(CZelString(""), names);
        const ZELDWORD count = names.GetSize();
        for (ZELDWORD i = 0; i < count; ++i)
            delete names[i];
        return count;
    };
    ASSERT_EQ(1u, machines());

    const std::size_t asked = m_ui->GetCalls().size();
    m_ui->QueueMessageAnswer(EMsgAnswer::Yes);
    m_ui->QueueCancel(ScriptedAnswer::Kind::Prompt);
    m_frame->RunCommand(33129); // Remove Unused Materials, cancelled at the folder prompt
    ASSERT_EQ(asked + 2, m_ui->GetCalls().size());
    EXPECT_EQ("Please enter the full path where the domino sets are", m_ui->GetCalls().back().text);

    m_ui->QueueMessageAnswer(EMsgAnswer::No);
    m_frame->RunCommand(33128); // Remove All Machines
    EXPECT_EQ("Are you sure you wish to delete ALL the machines from the ENTIRE content pack?",
              m_ui->GetCalls().back().text);
    EXPECT_EQ(1u, machines());
    m_ui->QueueMessageAnswer(EMsgAnswer::Yes);
    m_frame->RunCommand(33128);
    EXPECT_EQ(0u, machines());
}

// Add Sky runs the sky picker's choice through the edit operations once; a second sky is refused.
TEST_F(MainFrame, AddSkyMakesOneSkyAndRefusesASecond)
{
    LoadDefaultToolbars();
    ASSERT_TRUE(Make()) << m_cause;
    ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());
    CTxBasicDominoSet* level = m_frame->GetDocument().GetLevel();
    ASSERT_NE(nullptr, level);

    m_frame->GetEditDialogs().skyAnswers.push_back(1);
    m_frame->RunCommand(33123);
    CTxWorldObject* sky = level->GetObject("Sky", nullptr, ~0u);
    ASSERT_NE(nullptr, sky);
    EXPECT_EQ("Create 'Sky'", m_frame->GetDocument().GetUndoName());

    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    m_frame->GetEditDialogs().skyAnswers.push_back(1);
    m_frame->RunCommand(33123);
    ASSERT_FALSE(m_ui->GetCalls().empty());
    EXPECT_EQ("This puzzle already has a sky object. Please delete it before adding a new one.",
              m_ui->GetCalls().back().text);
    EXPECT_EQ(1u, m_frame->GetEditDialogs().skyAnswers.size()) << "the picker is not asked again";
}

// "&New..." takes the new-document window's choice: Cancel changes nothing, a template opens as an
// untitled copy, and the blank choice makes an empty level.
TEST_F(MainFrame, NewTakesTheChosenTemplateAsAnUntitledCopyOrABlankLevel)
{
    LoadDefaultToolbars();
    const std::string templatePath = (m_root / "castle.set").string();
    NewLevelWithDominoes(2);
    ASSERT_TRUE(doc->OnSaveDocument(templatePath));
    ASSERT_TRUE(Make()) << m_cause;

    std::optional<std::string> choice;
    int asked = 0;
    m_frame->GetDialogRunners().chooseNewDocument = [&] {
        ++asked;
        return choice;
    };
    m_frame->RunCommand(57600);
    EXPECT_EQ(1, asked);
    EXPECT_EQ(nullptr, m_frame->GetDocument().GetLevel()) << "a cancelled window makes nothing";

    choice = templatePath;
    m_frame->RunCommand(57600);
    ASSERT_NE(nullptr, m_frame->GetDocument().GetLevel());
    EXPECT_EQ(2u, m_frame->GetDocument().GetLevel()->GetAllDominoCount());
    EXPECT_EQ(kUntitledName, m_frame->GetDocument().GetPathName());

    choice = "";
    m_frame->RunCommand(57600);
    ASSERT_NE(nullptr, m_frame->GetDocument().GetLevel());
    EXPECT_EQ(0u, m_frame->GetDocument().GetLevel()->GetAllDominoCount());
    EXPECT_EQ(3, asked) << "one window per command";
}

// Import Materials runs the browser over the edited content pack only, then empties the history
// and marks the document modified whatever the browser did.
TEST_F(MainFrame, ImportMaterialsRunsOverTheEditedPackThenEmptiesTheHistory)
{
    LoadDefaultToolbars();
    ASSERT_TRUE(Make()) << m_cause;
    std::vector<CTxContentPack*> runs;
    m_frame->GetDialogRunners().importMaterials = [&](CTxContentPack* pack) { runs.push_back(pack); };

    ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());
    m_frame->RunCommand(33165);
    EXPECT_TRUE(runs.empty()) << "a level has no pack of its own to import into";

    const std::string path = (m_root / "kit.ats").string();
    {
        CTxMachineTemplateSet kit("Kit");
        ASSERT_EQ(0u, kit.SaveToFile(path.c_str()));
    }
    ASSERT_TRUE(m_frame->GetDocManager().OpenDocumentFile(path));
    CTxMachineTemplateSet* pack = m_frame->GetDocument().GetTemplateSet();
    ASSERT_NE(nullptr, pack);
    ASSERT_FALSE(m_frame->GetDocument().IsModified());
    m_frame->RunCommand(33165);
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ(static_cast<CTxContentPack*>(pack), runs[0]);
    EXPECT_TRUE(m_frame->GetDocument().IsModified());
    EXPECT_EQ(0, m_frame->GetDocument().GetUndoCount());
}

// "Domino Set Summary..." (Tools) writes the level's page behind its progress window and opens the
// summary window on it; a page that cannot be written is named in the message and nothing opens.
TEST_F(MainFrame, TheSummaryCommandOpensTheWrittenPageOrNamesTheFileItCouldNotWrite)
{
    LoadDefaultToolbars();
    ASSERT_TRUE(Make()) << m_cause;
    ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());
    EXPECT_EQ("Domino Set S&ummary...", Label(33180));
    m_frame->GetDocument().GetLevel()->SetName("Marble <Run>");
    std::vector<std::string> shown;
    m_frame->GetDialogRunners().showSummary = [&](const std::string& path) { shown.push_back(path); };

    m_frame->RunCommand(33180);
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("summary.htm", std::filesystem::path(shown[0]).filename().string());
    std::ifstream file(shown[0], std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, page.find("Marble &lt;Run&gt;")) << "the level's name, escaped";

    // A folder where the page goes: the write fails.
    file.close();
    std::filesystem::remove(shown[0]);
    std::filesystem::create_directory(shown[0]);
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    m_frame->RunCommand(33180);
    EXPECT_EQ(1u, shown.size()) << "no summary window without a page";
    ASSERT_FALSE(m_ui->GetCalls().empty());
    EXPECT_EQ("Failed to write to the file " + shown[0] + "!", m_ui->GetCalls().back().text);
}

// A level dropped on the view opens as the document after the drop (the save question first);
// a file that is no level or template set is refused.
TEST_F(MainFrame, ALevelDroppedOnTheViewOpensAsTheDocument)
{
    LoadDefaultToolbars();
    const std::filesystem::path level = m_root / "dropped.set";
    NewLevelWithDominoes(3);
    ASSERT_TRUE(doc->OnSaveDocument(level.string()));
    const std::filesystem::path notes = m_root / "notes.txt";
    WriteFile(notes, "plain words");
    ASSERT_TRUE(Make()) << m_cause;

    ASSERT_NE(nullptr, m_frame->GetView());
    wxDropTarget* target = m_frame->GetView()->GetDropTarget();
    ASSERT_NE(nullptr, target);
    auto* files = dynamic_cast<wxFileDropTarget*>(target);
    ASSERT_NE(nullptr, files);
    EXPECT_FALSE(files->OnDropFiles(0, 0, wxArrayString(1, wxString::FromUTF8(notes.string().c_str()))));

    ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());
    m_frame->GetDocument().SetModified();
    m_ui->QueueMessageAnswer(EMsgAnswer::No);
    EXPECT_TRUE(files->OnDropFiles(0, 0, wxArrayString(1, wxString::FromUTF8(level.string().c_str()))));
    EXPECT_EQ(kUntitledName, m_frame->GetDocument().GetPathName()) << "nothing opens inside the drop";
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(level.string(), m_frame->GetDocument().GetPathName());
    ASSERT_NE(nullptr, m_frame->GetDocument().GetLevel());
    EXPECT_EQ(3u, m_frame->GetDocument().GetLevel()->GetAllDominoCount());
    EXPECT_EQ("Save changes to untitled?", m_ui->GetCalls().back().text);

    // A drop still queued when the frame shuts down finds no document and asks nothing.
    m_frame->GetDocument().SetModified();
    EXPECT_TRUE(files->OnDropFiles(0, 0, wxArrayString(1, wxString::FromUTF8(level.string().c_str()))));
    const std::size_t asked = m_ui->GetCalls().size();
    m_frame->ShutDown();
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(asked, m_ui->GetCalls().size());
}

namespace
{
class RecordingPreviews : public IFramePreviewWindows
{
public:
    void Show(EPreviewWindow kind, CTxWorldObject* focus) override { calls.push_back({kind, true, focus}); }
    void Close(EPreviewWindow kind) override { calls.push_back({kind, false, nullptr}); }
    struct Call
    {
        EPreviewWindow kind;
        bool show;
        CTxWorldObject* focus;
    };
    std::vector<Call> calls;
};
} // namespace

// The preview windows open for the focus object and close through their provider; without one
// the requests do nothing.
TEST_F(MainFrame, ThePreviewWindowsOpenForTheFocusObjectThroughTheirProvider)
{
    LoadDefaultToolbars();
    ASSERT_TRUE(Make()) << m_cause;
    m_frame->ShowPreviewWindow(EPreviewWindow::Camera); // no provider yet
    RecordingPreviews previews;
    m_frame->SetPreviewWindows(&previews);
    ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());
    CTxWorldObject* focus = AddBoxDomino(*m_frame->GetDocument().GetLevel(), 1.0f);
    ASSERT_NE(nullptr, focus);
    StoreFocusObject(focus);

    m_frame->ShowPreviewWindow(EPreviewWindow::Camera);
    m_frame->ClosePreviewWindow(EPreviewWindow::Camera);
    m_frame->ShowPreviewWindow(EPreviewWindow::SoftShadow);
    m_frame->ClosePreviewWindow(EPreviewWindow::SoftShadow);
    StoreFocusObject(nullptr);
    m_frame->SetPreviewWindows(nullptr);

    ASSERT_EQ(4u, previews.calls.size());
    const EPreviewWindow kinds[] = {EPreviewWindow::Camera, EPreviewWindow::Camera, EPreviewWindow::SoftShadow,
                                    EPreviewWindow::SoftShadow};
    for (std::size_t i = 0; i < previews.calls.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(kinds[i], previews.calls[i].kind);
        EXPECT_EQ(i % 2 == 0, previews.calls[i].show);
        EXPECT_EQ(i % 2 == 0 ? focus : nullptr, previews.calls[i].focus);
    }
}

// The shared status functions reach the frame's panes while it exists, and the menus' items carry
// the status bar's prompts.
TEST_F(MainFrame, TheStatusTextsReachTheirPanesAndTheMenusCarryTheirPrompts)
{
    LoadDefaultToolbars();
    ASSERT_TRUE(Make()) << m_cause;
    wxStatusBar* bar = m_frame->GetStatusBar();
    SetStatusText("Ready to place");
    SetStatusCoordinates("X=1.00 Y=2.00 Z=3.00");
    SetStatusObjectText("Domino #4");
    EXPECT_EQ("Ready to place", bar->GetStatusText(1));
    EXPECT_EQ("X=1.00 Y=2.00 Z=3.00", bar->GetStatusText(2));
    EXPECT_EQ("Domino #4", bar->GetStatusText(3));

    const struct
    {
        std::uint32_t command;
        const char* prompt;
    } cases[] = {{57600, "Create a new domino set"},
                 {57665, "Quit the application; prompts to save documents"},
                 {32857, ""}, // not on the menu without a document
                 {57601, "Open an existing document"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        wxMenuItem* item = m_frame->GetMenuBar()->FindItem(m_frame->GetWxId(c.command));
        if (*c.prompt == '\0')
        {
            EXPECT_EQ(nullptr, item);
            continue;
        }
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(c.prompt, item->GetHelp().utf8_string());
    }
    ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());
    wxMenuItem* properties = m_frame->GetMenuBar()->FindItem(m_frame->GetWxId(32857));
    ASSERT_NE(nullptr, properties);
    EXPECT_EQ("Set universal properties of the domino set", properties->GetHelp().utf8_string());

    m_frame->ShutDown();
    SetStatusText("after"); // goes nowhere once the frame is shut down
    EXPECT_EQ("Ready to place", bar->GetStatusText(1));
}

// The sidebars docked on a side: both at the right at first; a floating or hidden one no longer
// counts, so the docked one takes the whole height.
TEST_F(MainFrame, TheDockedSidebarCountLeavesOutFloatingAndHiddenOnes)
{
    LoadDefaultToolbars();
    ASSERT_TRUE(Make()) << m_cause;
    wxAuiManager& aui = m_frame->GetAui();
    EXPECT_EQ(2, m_frame->GetDockedBarCount(kDockSideRight));
    EXPECT_EQ(0, m_frame->GetDockedBarCount(kDockSideLeft));
    EXPECT_EQ(2, m_frame->GetDockedBarCount(kDockSideLeft | kDockSideRight));

    aui.GetPane("Machines").Float();
    aui.Update();
    EXPECT_EQ(1, m_frame->GetDockedBarCount(kDockSideRight));

    aui.GetPane("Machines").Dock().Left();
    aui.GetPane("General").Hide();
    aui.Update();
    EXPECT_EQ(0, m_frame->GetDockedBarCount(kDockSideRight));
    EXPECT_EQ(1, m_frame->GetDockedBarCount(kDockSideLeft));
}

// Export as VRML asks for the file of a template of the edited pack; a cancelled dialog writes
// nothing, and a model no writer takes is reported with its path.
TEST_F(MainFrame, ExportAsVrmlAsksForTheFileAndReportsAModelNoWriterTook)
{
    LoadDefaultToolbars();
    const std::string path = (m_root / "kit.ats").string();
    {
        CTxMachineTemplateSet kit("Kit");
        ASSERT_NE(nullptr, kit.AddMachineTemplate("Ramp", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
        ASSERT_EQ(0u, kit.SaveToFile(path.c_str()));
    }
    ASSERT_TRUE(Make()) << m_cause;
    const std::size_t before = m_ui->GetCalls().size();
    m_frame->RunCommand(33133); // no template selected: nothing asked
    EXPECT_EQ(before, m_ui->GetCalls().size());

    ASSERT_TRUE(m_frame->GetDocManager().OpenDocumentFile(path));
    CTxMachineTemplateSet* kit = m_frame->GetDocument().GetTemplateSet();
    kit->EnsureMachineTemplateInMemory("Ramp");
    CTxMachineTemplate* ramp = kit->GetMachineTemplate("Ramp");
    ASSERT_NE(nullptr, ramp);
    const std::size_t opened = m_ui->GetCalls().size();
    m_ui->QueueCancel(ScriptedAnswer::Kind::File);
    m_frame->ExportTemplateAsVrml(ramp);
    ASSERT_EQ(opened + 1, m_ui->GetCalls().size());
    EXPECT_EQ(ScriptedAnswer::Kind::File, m_ui->GetCalls().back().kind);

    const std::string wrl = (m_root / "ramp.wrl").string();
    m_ui->QueueFileAnswer(wrl);
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    m_frame->ExportTemplateAsVrml(ramp); // the template has no model
    EXPECT_EQ("The model could not be exported to \"" + wrl + "\": no installed writer accepted it.",
              m_ui->GetCalls().back().text);
    EXPECT_FALSE(std::filesystem::exists(wrl));
}

// Play switches the sidebar's "Properties" sheet off and on through the frame.
TEST_F(MainFrame, ThePropertiesSheetFollowsThePlaysSwitch)
{
    LoadDefaultToolbars();
    ASSERT_TRUE(Make()) << m_cause;
    ASSERT_NE(nullptr, m_frame->GetSidebar());
    wxWindow* grid = m_frame->GetSidebar()->GetPropertyList();
    ASSERT_NE(nullptr, grid);
    EXPECT_TRUE(grid->IsEnabled());
    m_frame->GetCommands().EnablePropertySheet(false);
    EXPECT_FALSE(m_frame->GetCommands().IsPropertySheetEnabled());
    EXPECT_FALSE(grid->IsEnabled());
    m_frame->GetCommands().EnablePropertySheet(true);
    EXPECT_TRUE(grid->IsEnabled());
}
