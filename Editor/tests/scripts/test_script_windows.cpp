// The script windows on a real X display over a level with two scripted objects: the pane's real
// editors, the script editor window's size, typing and OK with a declined syntax error, the code
// wizard's list, OK button and help pages (fixture pages), the search window's rows and
// double-clicks, the level's script page inside a sheet's page area, and the main frame's
// commands that open them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "CDominoSetPropertiesDlg.h"
#include "CDominoSetScriptDlg.h"
#include "CFrameSheets.h"
#include "CLuaBaseDlg.h"
#include "CLuaCodeWizardDlg.h"
#include "CLuaEditorDlg.h"
#include "CLuaSearchDlg.h"
#include "CScriptWindows.h"
#include "CTxCodeEditCtrl.h"
#include "EditorFolders.h"
#include "EditorMainFrame.h"
#include "controls/wx_display_session.h"
#include "scripts_fixture.h"
#include "zelConsole.h"
#include "zelPlugInMgr.h"

using namespace editor;
using namespace editortest;

namespace
{
const std::string kEmpty = GetEmptyScriptText();

class ScriptWindows : public ScriptLevelTest
{
protected:
    void SetUp() override
    {
        ScriptLevelTest::SetUp();
        ASSERT_TRUE(m_wx.Start("editor_script_windows"));
        m_top = new wxFrame(nullptr, wxID_ANY, "scripts", wxDefaultPosition, wxSize(640, 480));
        m_top->Show();
    }

    void TearDown() override
    {
        for (wxWindow* window : m_windows)
            window->Destroy();
        m_top->Destroy();
        m_wx.Stop();
        ScriptLevelTest::TearDown();
    }

    LuaScriptServices Services()
    {
        LuaScriptServices services;
        services.syntaxTest = GetInstalledSyntaxTest();
        services.systemScript = [](int kind) { return "-- system " + std::to_string(kind); };
        services.wizard = &wizard;
        return services;
    }

    CLuaEditorDlg* MakeEditor()
    {
        auto* window = new CLuaEditorDlg([this] { return context; }, Services());
        m_windows.push_back(window);
        return window;
    }

    WxDisplaySession m_wx;
    wxFrame* m_top = nullptr;
    std::vector<wxWindow*> m_windows;
};

TEST_F(ScriptWindows, ThePaneFillsAnEmptyTabAndShowsSystemTabsReadOnlyOnSilver)
{
    auto* paneWindow = new CLuaBaseDlg(m_top);
    CLuaEditPane& real = paneWindow->GetPane();
    EXPECT_EQ(kInitialEditorCount, paneWindow->GetEditorCount());
    real.AddTab("Script1", "", kUserScriptTab);
    real.SelectTab(0);
    EXPECT_EQ(kEmpty, real.GetScriptText(0)) << "carriage returns kept by the control";
    EXPECT_EQ(wxSTC_EOL_CR, paneWindow->GetEditor(0)->GetEOLMode());
    EXPECT_EQ(1u, paneWindow->GetTabs()->GetPageCount());

    real.ShowSystemScript(kSystemMatrix, [](int) { return std::string("-- matrix\r"); });
    CTxCodeEditCtrl* system = paneWindow->GetEditor(1);
    EXPECT_TRUE(system->GetReadOnly());
    EXPECT_EQ(wxColour(192, 192, 192), system->StyleGetBackground(wxSTC_STYLE_DEFAULT));
    EXPECT_EQ("(Matrix Functions)", paneWindow->GetTabs()->GetPageText(1).utf8_string());
    EXPECT_EQ(1, paneWindow->GetTabs()->GetSelection());

    // The author's own tab change selects through the pane.
    paneWindow->GetTabs()->SetSelection(0);
    EXPECT_EQ(0, real.GetCurrentTab());

    // Eleven scripts: the pane makes the editors it needs.
    real.ClearTabs();
    EXPECT_FALSE(system->GetReadOnly());
    for (int i = 0; i < 11; ++i)
        real.AddTab("S" + std::to_string(i), "v = " + std::to_string(i), kUserScriptTab);
    EXPECT_EQ(11u, paneWindow->GetTabs()->GetPageCount());
    EXPECT_EQ("v = 10", real.GetScriptText(10));
}

// Typing into the tab, then OK with a syntax error answered "No": the window stays open and the
// object keeps its script; "Yes" saves and hides it. Stored sizes under 100 open at 100 x 100.
TEST_F(ScriptWindows, OkWithADeclinedSyntaxErrorKeepsTheWindowOpen)
{
    GiveScripts(*lift, {{"Rise", "a = 1\r"}});
    WriteEditorDWord(kLuaEditWidthKey, 50);
    WriteEditorDWord(kLuaEditHeightKey, 0);
    CLuaEditorDlg* window = MakeEditor();
    CLuaScriptEditorList list([window]() -> ILuaScriptEditorWindow* { return window; });
    ASSERT_EQ(window, list.EditObjectsScript({lift}));
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ("Script - Lift", window->GetTitle().utf8_string());
    // GTK keeps a window at least as wide as its menu bar: the height shows the rule.
    const wxSize client = window->GetClientSize();
    EXPECT_EQ(100, client.GetHeight());
    EXPECT_LT(client.GetWidth(), static_cast<int>(kLuaEditDefaultWidth));

    // Typed: each character handed to the control's own key handling.
    CTxCodeEditCtrl* edit = window->GetPaneWindow()->GetEditor(0);
    edit->GotoPos(edit->GetLength());
    for (const char c : std::string("function broken("))
    {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = static_cast<unsigned char>(c);
        key.m_uniChar = static_cast<wxChar>(c);
        key.SetEventObject(edit);
        edit->GetEventHandler()->ProcessEvent(key);
    }
    ASSERT_EQ("a = 1\rfunction broken(", edit->GetText().utf8_string());
    m_ui->QueueMessageAnswer(EMsgAnswer::No);
    window->RunCommand(wxID_OK);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ((ScriptList{{"Rise", "a = 1\r"}}), ScriptsOf(*lift));
    ASSERT_EQ(1u, m_ui->GetCalls().size());
    EXPECT_NE(std::string::npos, m_ui->GetCalls()[0].text.find("parsing Rise."));

    m_ui->QueueMessageAnswer(EMsgAnswer::Yes);
    window->RunCommand(wxID_OK);
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ((ScriptList{{"Rise", "a = 1\rfunction broken("}}), ScriptsOf(*lift));
    EXPECT_EQ(static_cast<std::uint32_t>(client.GetWidth()), ReadEditorDWord(kLuaEditWidthKey, 0));
    EXPECT_EQ(100u, ReadEditorDWord(kLuaEditHeightKey, 0));
    EXPECT_EQ(window, list.EditObjectsScript({gate})) << "a hidden window is reused";
}

TEST_F(ScriptWindows, TheWizardEnablesOkOnAChoiceAndShowsGroupPages)
{
    const std::filesystem::path help(GetScriptingHelpPath());
    std::filesystem::create_directories(help);
    for (const char* page : {"event_intro.htm", "Group_OnTimer.htm"})
        std::ofstream(help / page) << "<html><body>" << page << "</body></html>";

    LuaCodeSource source;
    source.group = AddGroup("Doors");
    auto* dialog = new CLuaCodeWizardDlg(m_top, ELuaWizardMode::Events, source);
    m_windows.push_back(dialog);
    EXPECT_EQ("Add Event", dialog->GetOkButton()->GetLabel().utf8_string());
    EXPECT_FALSE(dialog->GetOkButton()->IsEnabled());
    EXPECT_EQ((help / "event_intro.htm").string(), dialog->GetShownPage());

    wxTreeCtrl* tree = dialog->GetTree();
    std::vector<std::string> items;
    wxTreeItemIdValue cookie;
    wxTreeItemId chosen;
    for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
         item = tree->GetNextChild(tree->GetRootItem(), cookie))
    {
        items.push_back(tree->GetItemText(item).utf8_string());
        if (items.back() == "OnTimer")
            chosen = item;
    }
    EXPECT_EQ((std::vector<std::string>{"OnAction", "OnSimulationBegin", "OnTimer"}), items);
    ASSERT_TRUE(chosen.IsOk());
    wxTreeEvent event(wxEVT_TREE_SEL_CHANGED, tree, chosen);
    dialog->OnSelectionChanged(event);
    EXPECT_TRUE(dialog->GetOkButton()->IsEnabled());
    EXPECT_EQ((help / "Group_OnTimer.htm").string(), dialog->GetShownPage());
    EXPECT_EQ("OnTimer", dialog->GetModel().GetChosenName());

    // A page the help build did not make leaves the help window empty.
    for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
         item = tree->GetNextChild(tree->GetRootItem(), cookie))
        if (tree->GetItemText(item) == "OnAction")
        {
            wxTreeEvent other(wxEVT_TREE_SEL_CHANGED, tree, item);
            dialog->OnSelectionChanged(other);
        }
    EXPECT_EQ("", dialog->GetShownPage());
}

class NotingOpener : public ILuaScriptOpener
{
public:
    void EditObjectScript(CTxWorldObject* object) override { opened.push_back(object); }
    void EditGroupScript(CTxWorldObjectGroup*) override {}
    void ShowSetProperties() override {}
    std::vector<CTxWorldObject*> opened;
};

TEST_F(ScriptWindows, TheSearchWindowListsHitsAndOpensThemOnDoubleClick)
{
    GiveScripts(*lift, {{"Rise", "OnTimer"}, {"Again", "ontimer"}});
    NotingOpener opener;
    auto* search = new CLuaSearchDlg([this] { return doc->GetLevel(); }, opener);
    m_windows.push_back(search);
    search->ShowEmpty();
    search->GetSearchText()->ChangeValue("abc");
    search->Search();
    wxListCtrl* results = search->GetResults();
    ASSERT_EQ(1, results->GetItemCount());
    EXPECT_EQ("No results for the search text 'ABC' were found.", results->GetItemText(0).utf8_string());
    search->OpenRow(0);
    EXPECT_TRUE(opener.opened.empty());

    search->GetSearchText()->ChangeValue("OnTimer");
    search->GetCaseBox()->SetValue(true);
    search->Search();
    ASSERT_EQ(1, results->GetItemCount());
    EXPECT_EQ("Object", results->GetItemText(0, 1).utf8_string());
    search->OpenRow(0);
    EXPECT_EQ(std::vector<CTxWorldObject*>{lift}, opener.opened);

    search->ShowEmpty();
    EXPECT_EQ(0, results->GetItemCount());
    EXPECT_EQ("", search->GetSearchText()->GetValue().utf8_string());
}

// The page inside a sheet's page area: a level without scripts opens with "Script1" holding the
// empty-script text and OK stores it; "Add Function" with SetTimer inserts the call.
TEST_F(ScriptWindows, TheLevelScriptPageWorksInsideTheSheetsPageArea)
{
    auto* area = new wxPanel(m_top, wxID_ANY, wxPoint(0, 0), wxSize(620, 420));
    SetScriptPageHost host;
    host.activeSet = [this] { return doc->GetLevel(); };
    host.document = [this] { return doc.get(); };
    host.services = Services();
    CDominoSetScriptDlg page(host);
    page.SetPageParent(area);
    page.RefreshPage(); // before the window exists: nothing
    ASSERT_TRUE(page.CreatePageWindow());
    page.RefreshPage();
    page.ShowPageWindow(true);
    CLuaEditPane& real = page.GetPaneWindow()->GetPane();
    ASSERT_EQ(1, real.GetUserScriptCount());
    EXPECT_EQ("Script1", real.GetTabTitle(0));
    EXPECT_EQ(kEmpty, real.GetScriptText(0));

    wizard.answers.push_back("SetTimer");
    CTxCodeEditCtrl* edit = page.GetPaneWindow()->GetEditor(0);
    edit->SetSelection(0, 0);
    page.RunCommand(1099);
    EXPECT_EQ("domino_set:SetTimer(" + kEmpty, real.GetScriptText(0));
    m_ui->QueueMessageAnswer(EMsgAnswer::Yes); // the unfinished call does not compile
    ASSERT_TRUE(page.ValidatePage());
    EXPECT_NE(std::string::npos, m_ui->GetCalls().back().text.find("parsing Script1."));
    page.ApplyPage();
    EXPECT_EQ((ScriptList{{"Script1", "domino_set:SetTimer(" + kEmpty}}), ScriptsOf(*doc->GetLevel()));
    page.DestroyPageWindow();
    EXPECT_EQ(nullptr, page.GetPage());
}

// The main frame with the staged toolbars: "Search &Lua Scripts..." shows the hidden search,
// "Edit &Object Script..." opens the named object's script window, the same object again brings
// up the same window.
class FrameScripts : public ScriptWindows
{
protected:
    void TearDown() override
    {
        if (m_frame != nullptr)
        {
            m_frame->ShutDown();
            m_frame->Destroy();
        }
        zelUnloadAllPlugIns();
        if (m_console != nullptr)
            m_console->Release();
        ScriptWindows::TearDown();
    }

    CEditorMainFrame* m_frame = nullptr;
    CZelConsole* m_console = nullptr;
};

TEST_F(FrameScripts, TheFramesCommandsOpenTheSearchAndTheScriptWindows)
{
    const std::string folder = std::filesystem::path(STOCKBARS_MODULE).parent_path().string();
    ASSERT_GE(zelLoadPlugIns(CZelString(folder.c_str())), 1u);
    m_console = new CZelConsole("Tumblix");
    m_frame = new CEditorMainFrame(nullptr, {m_console});
    std::string cause;
    ASSERT_TRUE(m_frame->CreateFrame(cause)) << cause;
    CScriptWindows& scripts = m_frame->GetScriptWindows();
    ASSERT_NE(nullptr, scripts.GetSearch());
    EXPECT_FALSE(scripts.GetSearch()->IsShown());
    m_frame->RunCommand(kCmdSearchLuaScripts);
    EXPECT_TRUE(scripts.GetSearch()->IsShown());

    ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());
    CTxBasicDominoSet* level = m_frame->GetDocument().GetLevel();
    ASSERT_NE(nullptr, level);
    auto* box = new CTxWorldObject();
    box->SetName("Crane");
    level->AddWorldObject(box, 0);
    box->Release();
    m_ui->QueuePromptAnswer("crane");
    m_frame->RunCommand(kCmdEditObjectScript);
    ASSERT_EQ(1u, scripts.GetEditors().GetWindowCount());
    m_ui->QueuePromptAnswer("Crane");
    m_frame->RunCommand(kCmdEditObjectScript);
    EXPECT_EQ(1u, scripts.GetEditors().GetWindowCount());
    m_ui->QueuePromptAnswer("Nothing");
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    m_frame->RunCommand(kCmdEditObjectScript);
    EXPECT_EQ("The object does not exist.", m_ui->GetCalls().back().text);

    // "Edit &Domino Set Script..." opens the level sheet on the script page.
    m_frame->RunCommand(33077);
    ASSERT_NE(nullptr, m_frame->GetSheets()->GetLevelSheet());
    auto* page = dynamic_cast<CDominoSetScriptDlg*>(m_frame->GetSheets()->GetLevelSheet()->GetScriptPage());
    ASSERT_NE(nullptr, page);
    ASSERT_NE(nullptr, page->GetPaneWindow());
    EXPECT_EQ("Script1", page->GetPaneWindow()->GetPane().GetTabTitle(0));
    EXPECT_EQ(kEmpty, page->GetPaneWindow()->GetPane().GetScriptText(0));
}

} // namespace
