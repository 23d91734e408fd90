// The new-document window's templates and its preview loader, the test's loop being the
// window's interface thread: the folder tree, "Blank" first and selected, a set without a
// readable preview still listed, a folder change while loading, a loader stopped while it waits
// to hand a preview over, the grid and the OK rules.
#include "CxImage.h"
#include "LevelFixture.h"
#include "NewDocument.h"
#include "editor_test_fixture.h"
#include "wait_support.h"

using namespace editor;
using namespace editortest;

namespace
{
// Builds a real folder of templates on disk for each test: nested and empty folders, a readable
// set, a damaged one, a file of another type, and a folder large enough to be caught while still
// loading.
class NewDocumentTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Every readable set carries this 8 x 6 picture, which is how a test recognises a loaded
        // preview by its width of 8.
        const txfixture::Bytes picture = txfixture::Encode(txfixture::Pattern(8, 6), ZEL_IMAGE_FORMAT_PNG);
        level = txfixture::Level(picture);
        fs::create_directories(root / "Beta" / "Inner");
        fs::create_directories(root / "Alpha");
        fs::create_directories(root / "Many");
        Write(root / "Own.set", level);
        Write(root / "Alpha" / "Garden.set", level);
        // Cut inside its records: no preview can be read from it.
        Write(root / "Alpha" / "Broken.set", txfixture::Bytes(level.begin(), level.begin() + 20));
        // The content is a valid level, so only the file's extension can keep it out of the list.
        Write(root / "Alpha" / "notes.txt", level);
        // Forty sets, Level100 to Level139, give the loader enough work to be interrupted.
        // Starting at 100 keeps the numbers at three digits, so name order and number order agree.
        for (int i = 0; i < 40; ++i)
            Write(root / "Many" / ("Level" + std::to_string(100 + i) + ".set"), level);
    }

    void Write(const fs::path& path, const txfixture::Bytes& bytes)
    {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when the method returns.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Pumps until the loader has ended and everything it handed over is filed.
    bool LoadAll(CNewDocumentModel& model)
    {
        // The order matters: the loader may hand over its last row between the first pump and its
        // end. Once IsLoading is false nothing new can come, and the second pump must find nothing
        // left; if it did run something, the loop goes round again.
        return Eventually([&model] {
            model.Pump();
            return !model.IsLoading() && model.Pump() == 0;
        });
    }

    std::vector<std::string> Texts(const CNewDocumentModel& model)
    {
        std::vector<std::string> texts;
        for (const PreviewRow& row : model.GetRows())
            texts.push_back(row.text);
        return texts;
    }

    txfixture::Bytes level;
    // Built from m_root while the fixture is constructed, before SetUp runs.
    const fs::path root = m_root / "Templates";
};

TEST_F(NewDocumentTest, SubfoldersFormTheTreeAndTheTemplatesFolderOwnSetsAreNotListed)
{
    CNewDocumentModel model(root.string());
    const std::vector<TemplateFolder>& folders = model.GetFolders();
    // The folders come back sorted by name, although SetUp creates Beta before Alpha.
    ASSERT_EQ(3u, folders.size());
    EXPECT_EQ("Alpha", folders[0].name);
    EXPECT_EQ("Beta", folders[1].name);
    EXPECT_EQ("Many", folders[2].name);
    ASSERT_EQ(1u, folders[1].children.size());
    EXPECT_EQ("Inner", folders[1].children[0].name);
    EXPECT_EQ((root / "Beta" / "Inner").string(), folders[1].children[0].path);
    // A templates folder that does not exist gives an empty tree, not an error.
    EXPECT_TRUE(CNewDocumentModel(m_root.string() + "/nowhere").GetFolders().empty());
}

TEST_F(NewDocumentTest, BlankComesFirstAndSelectedAndASetWithoutAPreviewStillGetsARow)
{
    CNewDocumentModel model(root.string());
    model.SelectFolder((root / "Alpha").string());
    ASSERT_TRUE(LoadAll(model));
    // notes.txt is missing from the rows, while the damaged set keeps its place by name.
    EXPECT_EQ((std::vector<std::string>{"Blank", "Broken.set", "Garden.set"}), Texts(model));
    EXPECT_EQ(0, model.GetSelectedRow());
    const std::vector<PreviewRow>& rows = model.GetRows();
    EXPECT_EQ("Blank", rows[0].fullText);
    // A set whose preview cannot be read has a null picture, so code that draws the rows has to
    // check for it.
    EXPECT_EQ(nullptr, rows[1].picture);
    ASSERT_NE(nullptr, rows[2].picture);
    EXPECT_EQ(8u, rows[2].picture->GetWidth());
    EXPECT_EQ((root / "Alpha" / "Garden.set").string(), rows[2].fullText);

    // A folder without sets shows only "Blank", selected.
    model.SelectFolder((root / "Beta").string());
    ASSERT_TRUE(LoadAll(model));
    EXPECT_EQ(std::vector<std::string>{"Blank"}, Texts(model));
    EXPECT_EQ(0, model.GetSelectedRow());
}

TEST_F(NewDocumentTest, AFolderChangeWhileLoadingStopsTheLoaderAndStartsAgainWithBlank)
{
    CNewDocumentModel model(root.string());
    model.SelectFolder((root / "Many").string());
    // Two rows mean "Blank" and at least one of the forty sets have arrived, so the change of
    // folder comes after the loader has begun to deliver.
    ASSERT_TRUE(Eventually([&model] {
        model.Pump();
        return model.GetRows().size() >= 2;
    }));
    model.SelectFolder((root / "Alpha").string());
    ASSERT_TRUE(LoadAll(model));
    // No row from "Many" may survive the change, neither one already filed nor one still on its
    // way.
    EXPECT_EQ((std::vector<std::string>{"Blank", "Broken.set", "Garden.set"}), Texts(model));
}

TEST_F(NewDocumentTest, ALoaderWaitingToHandOverEndsWithoutReachingTheWindow)
{
    CNewDocumentModel model(root.string());
    // Atomic because the loader can raise it from its own thread while the test reads it.
    std::atomic<int> wakes{0};
    model.SetWake([&wakes] { ++wakes; });
    model.SelectFolder((root / "Many").string());
    // The window does not pump: the loader waits with "Blank" in hand.
    ASSERT_TRUE(Eventually([&wakes] { return wakes.load() > 0; }));
    // Stopping has to release a loader that is blocked in its hand-over; waiting for it to finish
    // by itself would hang, since the thread that would pump is the one calling here.
    EXPECT_TRUE(model.StopLoader());
    EXPECT_FALSE(model.IsLoading());
    // The "Blank" row in hand is dropped with the loader: no task is left to run and no row is
    // filed.
    EXPECT_EQ(0, model.Pump());
    EXPECT_TRUE(model.GetRows().empty());
}

TEST_F(NewDocumentTest, OkRulesAndTheGrid)
{
    CNewDocumentModel model(root.string());
    // The answer is queued beforehand because Accept, with no row selected, shows its warning
    // before it returns.
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    EXPECT_EQ(std::nullopt, model.Accept());
    ASSERT_EQ(1u, m_ui->GetCalls().size());
    EXPECT_EQ("Please select a template", m_ui->GetCalls()[0].text);
    EXPECT_EQ(EMsgIcon::Warning, m_ui->GetCalls()[0].style.icon);

    model.SelectFolder((root / "Alpha").string());
    ASSERT_TRUE(LoadAll(model));
    EXPECT_EQ(std::optional<std::string>(""), model.Accept()); // "Blank": an empty path
    // Row 2 is Garden.set, after "Blank" and Broken.set. Accept gives its full path, not the text
    // shown in the row.
    model.SelectRow(2);
    EXPECT_EQ(std::optional<std::string>((root / "Alpha" / "Garden.set").string()), model.Accept());
    EXPECT_EQ(0, model.GetDocumentType());

    struct Place
    {
        int row;
        int column;
        int y;
    };
    // The first three rows get no place of their own; explicit places start with the second line
    // of the grid.
    for (int row : {0, 1, 2})
        EXPECT_EQ(std::nullopt, PreviewGridPlace(row));
    for (const Place& p : {Place{3, 0, 162}, Place{4, 1, 162}, Place{5, 2, 162}, Place{6, 0, 322}, Place{10, 1, 482}})
    {
        const std::optional<GridPlace> place = PreviewGridPlace(p.row);
        ASSERT_TRUE(place.has_value());
        EXPECT_EQ(p.column, place->column);
        EXPECT_EQ(p.y, place->y);
    }
    // The shown text is what follows the last separator, so a name without one stays whole.
    EXPECT_EQ("Blank", PreviewRowText("Blank"));
    EXPECT_EQ("Garden.set", PreviewRowText("/a/b/Garden.set"));
}

} // namespace
