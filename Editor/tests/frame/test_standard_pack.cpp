// The standard content pack: only std.ats of the installation's Data folder is loaded, with a
// linked-file record on that file that goes back when the pack is released; without a loadable
// std.ats there is no pack and one line names the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CStandardContentPack.h"
#include "EditorFolders.h"
#include "TxMachine.h"
#include "document_fixture.h"

using namespace editor;

namespace
{
class StandardPack : public editortest::DocumentTest
{
protected:
    void SaveKit(const char* fileName)
    {
        std::filesystem::create_directories(GetEditorDataPath());
        CTxMachineTemplateSet kit("Kit");
        ASSERT_EQ(0u, kit.SaveToFile((GetEditorDataPath() + "/" + fileName).c_str()));
    }

    std::string StdPath() const { return GetEditorDataPath() + "/std.ats"; }

    std::vector<std::string> m_lines;
    std::function<void(const std::string&)> m_log = [this](const std::string& line) { m_lines.push_back(line); };
};
} // namespace

TEST_F(StandardPack, OnlyStdIsLoadedAndItsRecordGoesBackWithThePack)
{
    SaveKit("std.ats");
    SaveKit("stddemo.ats");
    const ZELDWORD listed = TumbleMgr_GetMachineTemplateSetList()->GetSize();
    CStandardContentPack pack;
    CTxMachineTemplateSet* loaded = pack.Load(GetEditorDataPath(), m_log);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(loaded, pack.Load(GetEditorDataPath(), m_log)) << "loaded once";
    EXPECT_EQ(StdPath(), pack.GetLoadedPath());
    EXPECT_EQ(1, TumbleMgr_LinkedFileGetRefCount(StdPath().c_str()));
    EXPECT_EQ(0, TumbleMgr_LinkedFileGetRefCount((GetEditorDataPath() + "/stddemo.ats").c_str()));
    EXPECT_TRUE(m_lines.empty());
    pack.Unload();
    EXPECT_EQ(nullptr, pack.Get());
    EXPECT_EQ(0, TumbleMgr_LinkedFileGetRefCount(StdPath().c_str()));
    EXPECT_EQ(listed, TumbleMgr_GetMachineTemplateSetList()->GetSize());
    pack.Unload(); // nothing loaded: nothing happens
}

TEST_F(StandardPack, WithoutALoadableStdThereIsNoPackAndOneLineNamesTheFile)
{
    SaveKit("stddemo.ats");
    CStandardContentPack pack;
    EXPECT_EQ(nullptr, pack.Load(GetEditorDataPath(), m_log));
    ASSERT_EQ(1u, m_lines.size());
    EXPECT_NE(std::string::npos, m_lines[0].find(StdPath()));

    WriteFile(StdPath(), "not a content pack");
    EXPECT_EQ(nullptr, pack.Load(GetEditorDataPath(), m_log));
    ASSERT_EQ(2u, m_lines.size());
    EXPECT_NE(std::string::npos, m_lines[1].find(StdPath()));
    EXPECT_EQ(0, TumbleMgr_LinkedFileGetRefCount(StdPath().c_str()));
}
