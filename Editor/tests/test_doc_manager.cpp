// The File commands and the exit offer a modified document for saving first: Cancel stops the
// command with the document as it was, No goes on without saving, Yes saves and goes on, and a
// save that fails stops the command like Cancel. Open asks for its file before the question.
#include "EditorDocManager.h"
#include "document_fixture.h"

using namespace editor;
using namespace editortest;

namespace
{

enum class Command
{
    New,
    Open,
    Close,
    Exit,
};

const char* CommandName(Command command)
{
    switch (command)
    {
    case Command::New: return "New";
    case Command::Open: return "Open";
    case Command::Close: return "Close";
    case Command::Exit: return "Exit";
    }
    return "?";
}

// YesButTheSaveFails queues the same answer as Yes. The test sets host.playing for it, so the save
// itself is refused.
enum class Reply
{
    Cancel,
    No,
    Yes,
    YesButTheSaveFails,
};

class DocManagerTest : public DocumentTest
{
protected:
    // The document saved at m_saved with two dominoes, then given a third (modified); a second
    // file of one domino to open.
    void SetUp() override
    {
        DocumentTest::SetUp();
        Prepare();
    }
    // The order of the two saves matters: castle.set is saved last, so it stays the document's
    // path and is the name the question must show. The first test calls this again for each
    // combination, because a command may have replaced the document or rewritten castle.set in the
    // round before.
    void Prepare()
    {
        NewLevelWithDominoes(1);
        ASSERT_TRUE(doc->OnSaveDocument(m_other.string()));
        NewLevelWithDominoes(2);
        ASSERT_TRUE(doc->OnSaveDocument(m_saved.string()));
        // Read before the third domino is added, so any later difference in the file means that a
        // command has saved.
        m_savedBytes = ReadText(m_saved);
        ASSERT_NE(nullptr, AddBoxDomino(*doc->GetLevel(), 9.0f));
        doc->SetModified();
    }

    // Exit maps to SaveAllModified, which only asks and saves. The document stays open after it,
    // which is why the checks after a finished command have no branch for Exit.
    bool Run(CEditorDocManager& manager, Command command)
    {
        switch (command)
        {
        case Command::New: return manager.OnFileNew();
        case Command::Open: return manager.OnFileOpen();
        case Command::Close: return manager.OnFileClose();
        case Command::Exit: return manager.SaveAllModified();
        }
        return false;
    }

    // These initialisers run during construction, before SetUp, so the base class must already
    // have set m_root by then.
    const fs::path m_saved = m_root / "castle.set";
    const fs::path m_other = m_root / "other.set";
    std::string m_savedBytes;
};

} // namespace

TEST_F(DocManagerTest, EveryCommandOffersTheSaveFirstAndStopsOnCancelOrAFailedSave)
{
    for (Command command : {Command::New, Command::Open, Command::Close, Command::Exit})
        for (Reply reply : {Reply::Cancel, Reply::No, Reply::Yes, Reply::YesButTheSaveFails})
        {
            SCOPED_TRACE(CommandName(command));
            SCOPED_TRACE(static_cast<int>(reply));
            Prepare();
            // Counted after Prepare, so messages recorded while the document was being set up do
            // not shift the indexes below.
            const std::size_t before = Messages().size();
            // The answers are queued in the order they are asked for: the file for Open first,
            // then the reply to the save question.
            if (command == Command::Open)
                m_ui->QueueFileAnswer(m_other.string());
            m_ui->QueueMessageAnswer(reply == Reply::Cancel ? EMsgAnswer::Cancel
                                     : reply == Reply::No   ? EMsgAnswer::No
                                                            : EMsgAnswer::Yes);
            // Set only after Prepare, whose own saves would be refused during play. The refusal
            // shows a message of its own, hence the extra Ok.
            host.playing = reply == Reply::YesButTheSaveFails; // a save during play is refused
            if (host.playing)
                m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
            CEditorDocManager manager(*doc);

            const bool went = Run(manager, command);

            const bool stopped = reply == Reply::Cancel || reply == Reply::YesButTheSaveFails;
            EXPECT_EQ(!stopped, went);
            const std::vector<editor::RecordedUiCall> calls = Messages();
            ASSERT_LT(before, calls.size());
            // The question is the first new call for New, Close and Exit. For Open it is the
            // second, at before + 1, after the file dialog.
            std::size_t question = before;
            if (command == Command::Open)
            {
                EXPECT_EQ(ScriptedAnswer::Kind::File, calls[before].kind) << "the file comes first";
                ++question;
            }
            ASSERT_LT(question, calls.size());
            EXPECT_EQ("Save changes to " + m_saved.string() + "?", calls[question].text);
            // Nothing left over means that each queued answer was used, including the Ok for the
            // refused save.
            EXPECT_EQ(0u, m_ui->GetPendingAnswerCount());
            // The file holds the third domino only when the user said Yes and the save went through.
            EXPECT_EQ(reply == Reply::Yes, ReadText(m_saved) != m_savedBytes);
            // Play must end here, or the saves of the next round's Prepare would be refused.
            host.playing = false;
            if (stopped)
            {
                ASSERT_NE(nullptr, doc->GetLevel());
                EXPECT_EQ(3u, doc->GetLevel()->GetAllDominoCount()) << "the document as it was";
                EXPECT_TRUE(doc->IsModified());
                EXPECT_EQ(m_saved.string(), doc->GetPathName());
            }
            else if (command == Command::New)
            {
                EXPECT_EQ(kUntitledName, doc->GetPathName());
                EXPECT_EQ(0u, doc->GetLevel()->GetAllDominoCount());
            }
            else if (command == Command::Open)
            {
                EXPECT_EQ(m_other.string(), doc->GetPathName());
                EXPECT_EQ(1u, doc->GetLevel()->GetAllDominoCount());
            }
            else if (command == Command::Close)
            {
                EXPECT_EQ(nullptr, doc->GetLevel());
                EXPECT_EQ(kModeNoDocument, host.mode);
            }
        }
}

TEST_F(DocManagerTest, AnUnmodifiedDocumentAsksNothingAndACancelledOpenDialogAsksNothingMore)
{
    // SetUp leaves the document modified, so a question after the cancelled dialog would be
    // recorded as a second call. Exactly one is expected.
    CEditorDocManager manager(*doc);
    m_ui->QueueCancel(ScriptedAnswer::Kind::File);
    const std::size_t before = Messages().size();
    EXPECT_FALSE(manager.OnFileOpen());
    ASSERT_EQ(before + 1, Messages().size());
    EXPECT_EQ(3u, doc->GetLevel()->GetAllDominoCount());

    // Clearing the flag is enough to silence the question, although the third domino was never
    // saved.
    doc->SetModified(false);
    EXPECT_TRUE(manager.SaveAllModified());
    EXPECT_TRUE(manager.OnFileNew());
    EXPECT_EQ(before + 1, Messages().size());
}

TEST_F(DocManagerTest, NewFromATemplateOpensAnUntitledCopyAndAnEmptyChoiceMakesABlankLevel)
{
    CEditorDocManager manager(*doc);
    doc->SetModified(false);

    ASSERT_TRUE(manager.OnFileNewFrom(m_other.string()));
    EXPECT_EQ(kUntitledName, doc->GetPathName()) << "a template never becomes the document's file";
    ASSERT_NE(nullptr, doc->GetLevel());
    EXPECT_EQ(1u, doc->GetLevel()->GetAllDominoCount());

    // The next save asks for a name; a cancelled name leaves the template as it was.
    const std::string templateBytes = ReadText(m_other);
    ASSERT_NE(nullptr, AddBoxDomino(*doc->GetLevel(), 4.0f));
    doc->SetModified();
    // An untitled document has no path, so Yes leads to a file dialog. Cancelling that dialog
    // counts as a failed save, and the command returns false.
    m_ui->QueueMessageAnswer(EMsgAnswer::Yes);
    m_ui->QueueCancel(ScriptedAnswer::Kind::File);
    EXPECT_FALSE(manager.OnFileNewFrom(""));
    EXPECT_EQ(templateBytes, ReadText(m_other));
    EXPECT_EQ(2u, doc->GetLevel()->GetAllDominoCount()) << "stopped: the copy as it was";

    // Without this the copy would still be modified and the empty choice would ask again, with no
    // answer queued.
    doc->SetModified(false);
    ASSERT_TRUE(manager.OnFileNewFrom(""));
    EXPECT_EQ(kUntitledName, doc->GetPathName());
    EXPECT_EQ(0u, doc->GetLevel()->GetAllDominoCount());
}
