// The frame's play, validation and View commands on a real X display with the staged default
// toolbars: a level opened from a file is played through the editor module, paused, stepped
// back and stopped with everything put back, and then saved and read again by the core; the View
// menu's kinds and the validation report run through the frame's command table.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <wx/app.h>

#include "CTxChronoBarCtrl.h"
#include "TxStream.h"
#include "CEditorViewport.h"
#include "EditorMainFrame.h"
#include "EditorShared.h"
#include "LevelValidation.h"
#include "TestPlayInGame.h"
#include "TxWorldObjectIterator.h"
#include "controls/wx_display_session.h"
#include "document_fixture.h"
#include "wait_support.h"
#include "world/world_fixture.h"
#include "zelConsole.h"
#include "zelPlugIn.h"
#include "zelPlugInMgr.h"

using namespace editor;
namespace fs = std::filesystem;

namespace
{

float kIdentity16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class FrameCommands : public editortest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The level's time only moves through a physics module.
        m_physics = new FakePhysics();
        TumbleMgr_SetPhysicsModule(m_physics);
        ASSERT_TRUE(m_wx.Start("editor_frame_commands"));
        m_console = new CZelConsole("Tumblix");
        const std::string folder = std::filesystem::path(STOCKBARS_MODULE).parent_path().string();
        ASSERT_GE(zelLoadPlugIns(CZelString(folder.c_str())), 1u);
    }

    void TearDown() override
    {
        if (m_frame != nullptr)
        {
            m_frame->ShutDown();
            m_frame->Destroy();
        }
        Pump();
        m_wx.Stop();
        zelUnloadAllPlugIns();
        m_console->Release();
        doc.reset();
        TumbleMgr_SetPhysicsModule(nullptr);
        m_physics->Release();
        DocumentTest::TearDown();
    }

    // A level of three dominoes and a checkpoint, saved and opened in a new frame.
    void OpenLevel()
    {
        NewLevelWithDominoes(3);
        ASSERT_NE(nullptr, TumbleMgr_AddCheckpoint(kIdentity16));
        m_path = (m_root / "play.set").string();
        ASSERT_TRUE(doc->OnSaveDocument(m_path));
        m_frame = new CEditorMainFrame(nullptr, {m_console});
        std::string cause;
        ASSERT_TRUE(m_frame->CreateFrame(cause)) << cause;
        ASSERT_TRUE(m_frame->GetDocManager().OpenDocumentFile(m_path));
        ASSERT_NE(nullptr, m_frame->GetDocument().GetLevel());
    }

    static void Pump()
    {
        if (wxTheApp != nullptr)
            wxTheApp->ProcessPendingEvents();
    }

    editortest::WxDisplaySession m_wx;
    CEditorMainFrame* m_frame = nullptr;
    CZelConsole* m_console = nullptr;
    FakePhysics* m_physics = nullptr;
    std::string m_path;
};

} // namespace

TEST_F(FrameCommands, PlayPauseStepBackStopThenSaveAndTheCoreReadsTheLevel)
{
    OpenLevel();
    CTxBasicDominoSet* level = m_frame->GetDocument().GetLevel();
    CTxWorldObjectIterator iterator;
    CTxWorldObject* domino = level->GetFirstObject(1, iterator);
    ASSERT_NE(nullptr, domino);
    const float x = domino->GetMatrix()[12];
    CTxMainEditorModule& module = m_frame->GetModule();
    CPlaySimulator& play = m_frame->GetCommands().GetPlay();

    module.PlaySimulation();
    ASSERT_TRUE(play.IsRunning());
    EXPECT_TRUE(m_frame->IsPlaying());
    ASSERT_TRUE(Eventually([&] {
        Pump();
        return TumbleMgr_GetElapsedTime() > 0.5f;
    }));
    // The view camera's viewport stays while play holds its camera.
    CTxCamera* camera = m_frame->GetDocument().GetActiveViewport()->GetActiveCamera();
    const std::size_t calls = m_ui->GetCalls().size();
    m_frame->RunCommand(299);   // Delete Viewport
    m_frame->RunCommand(33127); // Reset Camera
    EXPECT_EQ(calls, m_ui->GetCalls().size());
    EXPECT_EQ(camera, m_frame->GetDocument().GetActiveViewport()->GetActiveCamera());
    module.PauseSimulation();
    ASSERT_TRUE(play.IsPaused());
    const float paused = play.GetPauseTime();
    module.StepBackward();
    Pump();
    EXPECT_NEAR(paused - paused / 10.0f, play.GetPauseTime(), 1e-4f);
    ASSERT_NE(nullptr, m_frame->GetTimeBar());
    EXPECT_TRUE(m_frame->GetTimeBar()->GetEnableTimewarp());

    // The level changes while paused, as a fall would change it.
    float moved[16];
    std::copy(domino->GetMatrix(), domino->GetMatrix() + 16, moved);
    moved[12] = x + 5.0f;
    domino->SetMatrix(moved, 0);
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    EXPECT_FALSE(m_frame->GetDocument().OnSaveDocument(m_path)) << "no save while playing";

    module.StopSimulation();
    EXPECT_FALSE(play.IsRunning());
    EXPECT_FALSE(level->IsSimulationRunning());
    EXPECT_FLOAT_EQ(x, domino->GetMatrix()[12]);
    EXPECT_FLOAT_EQ(2.0f, m_frame->GetTimeBar()->GetMax());
    EXPECT_FALSE(m_frame->GetTimeBar()->GetEnableTimewarp());

    // Saved after play, the file is the level as it was.
    const std::string saved = (m_root / "after.set").string();
    ASSERT_TRUE(m_frame->GetDocument().OnSaveDocument(saved));
    CTxFileStream stream(CZelString(saved.c_str()), TX_FILESTREAM_READ);
    CTxObject* read = TumbleMgr_Load(&stream, stream.GetTotalStreamSize(), nullptr, 0);
    auto* readLevel = dynamic_cast<CTxBasicDominoSet*>(read);
    ASSERT_NE(nullptr, readLevel);
    EXPECT_EQ(3u, readLevel->GetAllDominoCount());
    TumbleMgr_DestroyObject(read);

    // Test play in the game: a stub program in the installation notes its arguments and ends.
    const fs::path record = m_root / "record.txt";
    const fs::path program = m_install / kGameProgramName;
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << record.string() << ".part\"\n"
                           << "mv \"" << record.string() << ".part\" \"" << record.string() << "\"\n";
    chmod(program.c_str(), 0755);
    m_frame->GetCommands().GetTestPlay().SetSettingsDialog([](TestSettings&) { return true; });
    module.TestPlayInGame();
    ASSERT_TRUE(Eventually([&] {
        Pump();
        return !m_frame->GetCommands().GetTestPlay().IsGameRunning();
    }));
    EXPECT_EQ("startupmode=test\nstartupset=" + GetTestSetPath() + "\nplaymusic=0\n", editortest::ReadText(record));
    EXPECT_FALSE(fs::exists(GetTestSetPath())) << "the game ended: its file is gone";
}

TEST_F(FrameCommands, TheViewMenusKindsRestoreTheirBitsAndValidationReportsThroughTheInterface)
{
    OpenLevel();
    const std::uint32_t start = GetVisibleObjectKinds();
    constexpr std::uint32_t kCameras = 0x6890100;
    EXPECT_TRUE(m_frame->GetCommandUpdate(33026).checked.value_or(false));
    m_frame->RunCommand(33026);
    EXPECT_EQ(start & ~kCameras, GetVisibleObjectKinds());
    EXPECT_FALSE(m_frame->GetCommandUpdate(33026).checked.value_or(true));
    m_frame->RunCommand(33026);
    EXPECT_EQ(start | kCameras, GetVisibleObjectKinds());
    EXPECT_TRUE(m_frame->GetCommandUpdate(33026).checked.value_or(false));

    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    m_frame->RunCommand(33090);
    ASSERT_FALSE(m_ui->GetCalls().empty());
    EXPECT_EQ(kValidationCaption, m_ui->GetCalls().back().caption);
    EXPECT_NE(std::string::npos, m_ui->GetCalls().back().text.find(kValidationPassedText));

    // Paste puts the clipboard's copies into the level.
    m_frame->RunCommand(33163); // Select Specific Objects: Dominoes
    m_frame->RunCommand(57634); // Copy
    m_frame->RunCommand(57637); // Paste
    EXPECT_EQ(6u, m_frame->GetDocument().GetLevel()->GetAllDominoCount());
    EXPECT_EQ("Paste", m_frame->GetDocument().GetUndoName());

    // The manuals open their books' pages; the tutorial set opens as an untitled document.
    std::vector<std::string> pages;
    m_frame->GetCommands().SetHelpOpener(
        [&](const std::string& book, const std::string& page) { pages.push_back(book + "/" + page); });
    m_frame->RunCommand(57670);
    m_frame->RunCommand(33089);
    EXPECT_EQ((std::vector<std::string>{"editor/Welcome_to_the_Tumblix_Editor.htm", "scripting/Scripting.htm"}), pages);
    m_ui->QueueFileAnswer(m_path);
    m_ui->QueueMessageAnswer(EMsgAnswer::No); // the pasted copies are not kept
    m_frame->RunCommand(33091);
    EXPECT_EQ(kUntitledName, m_frame->GetDocument().GetPathName());
    ASSERT_NE(nullptr, m_frame->GetDocument().GetLevel());

    // The physics viewer needs a play.
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    m_frame->RunCommand(33087);
    EXPECT_EQ("You must have a simulation in progress to invoke the physics viewer.", m_ui->GetCalls().back().text);
    // An object script by a name nothing has.
    m_ui->QueuePromptAnswer("Nobody");
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    m_frame->RunCommand(33037);
    EXPECT_EQ("The object does not exist.", m_ui->GetCalls().back().text);
}
