// The summary command with its generator on a worker thread and the test's loop as the progress
// window's interface thread: the page written is the filled template and reaches the summary
// window; a file that cannot be written ends with the message naming its path.
#include "SetSummary.h"
#include "TxDomino.h"
#include "document_fixture.h"
#include "summary_fixture.h"
#include "wait_support.h"

using namespace editor;
using namespace editortest;

namespace
{
class SummaryCommandTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(doc->NewLevel());
        set = doc->GetLevel();
        AddMeshShape(*set, "Ramp", -1, 2);
    }

    void Run()
    {
        RunSummaryCommand(
            set, kSummaryTemplate,
            [this](CGenerateSummaryModel& model) {
                model.Start();
                caption = model.GetCaption();
                EXPECT_TRUE(Eventually([&model] {
                    model.Pump();
                    return model.IsEnded();
                }));
            },
            [this](const std::string& path) { shown.push_back(path); });
    }

    CTxBasicDominoSet* set = nullptr;
    std::string caption;
    std::vector<std::string> shown;
};

TEST_F(SummaryCommandTest, ThePageIsWrittenByTheWorkerAndShown)
{
    Run();
    EXPECT_EQ("Generating Summary...", caption);
    ASSERT_EQ(std::vector<std::string>{GetSummaryPath()}, shown);
    EXPECT_EQ(FillSummaryTemplate(kSummaryTemplate, set, CTxDomino::GetIndexCount()), ReadText(shown[0]));
    EXPECT_NE(std::string::npos, ReadText(shown[0]).find("{Ramp||2}"));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SummaryCommandTest, AWriteThatFailsShowsThePath)
{
    // The summary file's place is taken by a folder: the file cannot be made.
    const std::string path = GetSummaryPath();
    fs::create_directories(path);
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    Run();
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ("Failed to write to the file " + path + "!", Messages().back().text);
}

} // namespace
