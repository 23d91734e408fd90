// The document's file-name question: the proposed "untitled.set" in the User folder, the filters
// and the extension forced by the editor mode, and the question before an existing file is replaced.
#include "EditorFileDialog.h"
#include "EditorFolders.h"
#include "EditorSelection.h"
#include "editor_test_fixture.h"

using namespace editor;
using namespace editortest;

namespace
{
class FileDialogTest : public EditorTest
{};
} // namespace

TEST_F(FileDialogTest, TheSaveDialogFollowsTheEditorMode)
{
    struct Case
    {
        int mode;
        const char* chosen;  // what the dialog answers, in the documents folder
        const char* filters; // what it was given
        const char* extension;
        const char* defaultName;
        const char* result; // the path's file name afterwards
    };
    const Case cases[] = {
        {kModeDominoSet, "level", kLevelSaveFilter, "set", "untitled.set", "level.set"},
        {kModeDominoSet, "level.set", kLevelSaveFilter, "set", "untitled.set", "level.set"},
        {kModeContentPack, "pack", kPackSaveFilter, "ats", "untitled.set.ats", "pack.ats"},
        {0, "plain", "", "", "untitled.set", "plain"},
    };
    const fs::path documents = m_root / "chosen";
    fs::create_directories(documents);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        m_ui->QueueFileAnswer((documents / c.chosen).string());
        std::string name;
        ASSERT_TRUE(PromptFileName(name, false, c.mode));
        EXPECT_EQ((documents / c.result).string(), name);
        const RecordedUiCall& call = m_ui->GetCalls().back();
        EXPECT_EQ(ScriptedAnswer::Kind::File, call.kind);
        EXPECT_EQ(c.filters, call.text);
        EXPECT_EQ(c.defaultName, call.defaultText);
        EXPECT_FALSE(call.multiLineOrOpen);
    }
}

TEST_F(FileDialogTest, ANewNameStartsInTheUserFolderAndOpenUsesTheOpenFilter)
{
    m_ui->QueueFileAnswer("/levels/a.set");
    std::string name;
    ASSERT_TRUE(PromptFileName(name, true, kModeDominoSet));
    EXPECT_EQ("/levels/a.set", name);
    const RecordedUiCall& call = m_ui->GetCalls().back();
    EXPECT_EQ(kOpenFilter, call.text);
    EXPECT_EQ("untitled.set", call.defaultText);
    EXPECT_TRUE(call.multiLineOrOpen);
    EXPECT_TRUE(fs::is_directory(GetEditorUserPath()));

    m_ui->QueueCancel(ScriptedAnswer::Kind::File);
    std::string kept = "/levels/b.set";
    EXPECT_FALSE(PromptFileName(kept, true, kModeDominoSet));
    EXPECT_EQ("/levels/b.set", kept);
}

TEST_F(FileDialogTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes)
{
    const fs::path existing = m_root / "old.set";
    std::ofstream(existing) << "x";
    for (EMsgAnswer answer : {EMsgAnswer::No, EMsgAnswer::Yes})
    {
        SCOPED_TRACE(AnswerName(answer));
        // Chosen without the extension: the question names the file as chosen.
        m_ui->QueueFileAnswer((m_root / "old").string());
        m_ui->QueueMessageAnswer(answer);
        std::string name = existing.string();
        EXPECT_EQ(answer == EMsgAnswer::Yes, PromptFileName(name, false, kModeDominoSet));
        const RecordedUiCall& question = m_ui->GetCalls().back();
        EXPECT_EQ("old already exists.\n\nDo you wish to replace it?", question.text);
        EXPECT_EQ(EMsgButtons::YesNo, question.style.buttons);
        EXPECT_EQ(EMsgIcon::Question, question.style.icon);
    }
}
