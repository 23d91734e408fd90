// The import window over the content-import worker, its interface thread being the test's loop:
// a level's progress records reach the bar and the caption in order; a model cut short, a file
// that is no model and a file that cannot be opened end with no result and a clear message,
// the document's level untouched; a window closed while its worker runs is never reached again;
// and the worker keeps its own reference on the stream it reads.
#include <atomic>

#include "CProgressDlgModel.h"
#include "TxBasicDominoSet.h"
#include "document_fixture.h"
#include "wait_support.h"
#include "zelFileStream.h"
#include "zelVModel.h"

using namespace editor;
using namespace editortest;

namespace
{
class ImportWindowTest : public DocumentTest
{
protected:
    // The window's modal run: pumps until the worker has ended the window, noting every bar
    // position and caption seen after each pump.
    std::function<void(CImportDlgModel&)> PumpingRun()
    {
        return [this](CImportDlgModel& model) {
            ImportRequest base;
            base.video = headless->engine;
            model.Start(base);
            EXPECT_EQ(kImportingCaption, model.GetCaption());
            EXPECT_TRUE(Eventually([&] {
                if (model.Pump() > 0)
                {
                    bars.push_back(model.GetBarPosition());
                    captions.push_back(model.GetCaption());
                }
                return model.IsEnded();
            }));
            log = model.GetLog();
        };
    }

    std::string LevelBytes(int dominoes)
    {
        NewLevelWithDominoes(dominoes);
        const std::vector<std::uint8_t> bytes = doc->SaveToBytes();
        return std::string(bytes.begin(), bytes.end());
    }

    std::size_t DominoCount() const { return doc->GetLevel()->GetAllDominoCount(); }

    std::vector<int> bars;
    std::vector<std::string> captions;
    std::vector<std::string> log;
};

TEST_F(ImportWindowTest, ALevelsProgressReachesTheBarInOrderAndItsLevelIsTheResult)
{
    const fs::path path = m_root / "three.set";
    WriteFile(path, LevelBytes(3));
    void* result = ImportFileThroughDialog(path.string(), EImportKind::Level, ImportRequest{}, PumpingRun());
    ASSERT_NE(nullptr, result);
    TumbleMgr_DestroyObject(static_cast<CTxObject*>(result));
    ASSERT_FALSE(bars.empty());
    for (std::size_t i = 1; i < bars.size(); ++i)
        EXPECT_LE(bars[i - 1], bars[i]);
    EXPECT_GT(bars.back(), 0);
    EXPECT_EQ(0u, captions.back().rfind("Working - ", 0));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ImportWindowTest, UnreadableFilesEndWithNoResultAndAClearMessage)
{
    const std::string level = LevelBytes(3);
    struct Case
    {
        const char* file;
        std::string bytes;
        EImportKind kind;
        const char* format;
    };
    const Case cases[] = {
        {"cut.3ds", std::string("\x4d\x4d\x40\x00\x00\x00\x02\x00", 8), EImportKind::Model, kImportFailedFormat},
        {"notes.3ds", "these are plain words, not a model", EImportKind::Model, kImportFailedFormat},
        {"missing.3ds", "", EImportKind::Model, kImportOpenFailedFormat},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const fs::path path = m_root / c.file;
        if (!c.bytes.empty())
            WriteFile(path, c.bytes);
        const std::size_t callsBefore = Messages().size();
        m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
        EXPECT_EQ(nullptr, ImportFileThroughDialog(path.string(), c.kind, ImportRequest{}, PumpingRun()));
        ASSERT_EQ(callsBefore + 1, Messages().size());
        char expected[1024];
        std::snprintf(expected, sizeof(expected), c.format, path.string().c_str());
        EXPECT_EQ(expected, Messages().back().text);
        EXPECT_EQ(EMsgIcon::Error, Messages().back().style.icon);
        EXPECT_EQ(3u, DominoCount());
    }
}

TEST_F(ImportWindowTest, AWindowClosedWhileItsWorkerRunsIsNeverReached)
{
    const fs::path path = m_root / "big.set";
    WriteFile(path, LevelBytes(200));
    auto* stream = new CZelFileStream(CZelString(path.c_str()), ZEL_FILESTREAM_READ);
    ASSERT_NE(0, stream->IsValid());
    auto mailbox = std::make_shared<CWorkerMailbox>();
    std::atomic<int> wakes{0};
    {
        CImportDlgModel model(mailbox);
        model.SetWake([&wakes] { ++wakes; });
        model.SetImportType(EImportKind::Level);
        model.SetSourceStream(stream);
        // The caller lets its stream go at once: the window and the worker hold their own.
        stream->Release();
        model.Start(ImportRequest{});
        // Closed without a pump: the worker's posts find a closed window.
    }
    EXPECT_TRUE(mailbox->IsClosed());
    EXPECT_EQ(0, mailbox->Pump());
}

} // namespace
