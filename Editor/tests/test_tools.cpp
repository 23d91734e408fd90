// The recent-file list, the naming prompts and the graph viewer's launch.
#include <fstream>

#include "EditorTools.h"
#include "ProcessCheck.h"
#include "editor_test_fixture.h"
#include "wait_support.h"

using namespace editor;
using editortest::EditorTest;
namespace fs = std::filesystem;

namespace
{
// Runs the editor's tools against the fixture's scripted interface and temporary folders, so no
// dialog opens. The prompt tests queue their answers before the call that uses them, then read the
// recorded calls to see what was asked. The other tests check what outlives the object or the
// call: stored registry values and a file written by a started program.
class Tools : public EditorTest
{};
} // namespace

TEST_F(Tools, RecentFilesKeepTheFourNewestInTheRegistryStore)
{
    CRecentFileList list;
    list.Load();
    EXPECT_TRUE(list.GetEntries().empty());
    // Adding /l/2.txl again moves it to the front instead of listing it twice: 2, 3, 1. Then 4 and
    // 5 go in front, and 1 drops off as the fifth entry.
    for (const char* path : {"/l/1.txl", "/l/2.txl", "/l/3.txl", "/l/2.txl", "/l/4.txl", "/l/5.txl"})
        list.Add(path);
    const std::vector<std::string> expected{"/l/5.txl", "/l/4.txl", "/l/2.txl", "/l/3.txl"};
    EXPECT_EQ(expected, list.GetEntries());
    list.Save();
    EXPECT_STREQ("/l/5.txl", zelReadRegString(ZEL_HKEY_CURRENT_USER, kRecentFileKey, "File1", "").GetString());
    EXPECT_STREQ("/l/3.txl", zelReadRegString(ZEL_HKEY_CURRENT_USER, kRecentFileKey, "File4", "").GetString());
    CRecentFileList again;
    again.Load();
    EXPECT_EQ(expected, again.GetEntries());
    // The shorter list must not leave the old File4 value to be loaded as an extra entry.
    again.Remove("/l/4.txl");
    again.Save();
    CRecentFileList third;
    third.Load();
    EXPECT_EQ((std::vector<std::string>{"/l/5.txl", "/l/2.txl", "/l/3.txl"}), third.GetEntries());
}

TEST_F(Tools, ANameIsAskedAgainWhileItIsTakenAndCancelGivesNothing)
{
    const auto taken = [](const std::string& name) { return name == "Oak" || name == "Pine"; };
    m_ui->QueuePromptAnswer("Oak");
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    m_ui->QueuePromptAnswer("Pine");
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    m_ui->QueuePromptAnswer("Birch");
    EXPECT_EQ("Birch",
              PromptForUniqueName("Please enter a name for the new material",
                                  "This name already exists for another material. Please try again.", "Wood", taken));
    const std::vector<RecordedUiCall>& calls = m_ui->GetCalls();
    // Prompt, message, prompt, message, prompt: each taken name costs one message and one more
    // prompt, and Birch ends the loop.
    ASSERT_EQ(5u, calls.size());
    EXPECT_EQ("Please enter a name for the new material", calls[0].text);
    EXPECT_EQ("Wood", calls[0].defaultText);
    EXPECT_EQ("This name already exists for another material. Please try again.", calls[1].text);
    EXPECT_EQ("Oak", calls[2].defaultText) << "the taken name is offered again";

    m_ui->QueueCancel(ScriptedAnswer::Kind::Prompt);
    EXPECT_EQ("", PromptForMaterialName("Wood", nullptr));
    EXPECT_EQ("Please enter a name for the new material", m_ui->GetCalls().back().text);
    m_ui->QueuePromptAnswer("Clack");
    EXPECT_EQ("Clack", PromptForSoundClipName("", nullptr));
    EXPECT_EQ("Please enter a name for the new sound clip", m_ui->GetCalls().back().text);
}

TEST_F(Tools, TheGraphViewerStartsFromTheInstallationFolder)
{
    const fs::path started = m_root / "viewer started";
    const fs::path viewer = m_install / kGraphViewerProgram;
    // The quotes keep the path whole despite its space. The temporary stream closes at the end of
    // this statement, so the script is complete before it is started.
    std::ofstream(viewer) << "#!/bin/sh\ntouch '" << started.string() << "'\n";
    fs::permissions(viewer, fs::perms::owner_all);
    EXPECT_TRUE(StartGraphViewer());
    // The script runs as its own process and may create the file after the call has returned,
    // hence the polling.
    EXPECT_TRUE(Eventually([&] { return fs::exists(started); }));
    fs::remove(viewer);
    EXPECT_FALSE(StartGraphViewer()) << "nothing to start";
    EXPECT_FALSE(GetEditorFileVersion().empty());
}
