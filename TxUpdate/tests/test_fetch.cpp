// Fetching catalogue files into the temporary tree, and the runs that end before any fetch.
#include <gtest/gtest.h>

#include "UpdateFiles.h"
#include "UpdaterFixture.h"

namespace
{

// Drives DownloadCatalogFile for single published files and checks what it leaves behind: the
// result, the entry's localPath, the temporary tree, the requests and the messages to the window.
// Prepare publishes a file and reads the catalogue back, so the entry is the one the worker itself
// would use; a test changes the server's behaviour after that and before the download. The last
// two tests use RunUpdate for runs that end without fetching a file.
class FetchTest : public UpdaterFixture
{
protected:
    // Publishes the file and returns its catalogue entry.
    CTxCatalogFile Prepare(const StoreFile& file)
    {
        Publish({file});
        m_worker.SetInstallFolder(m_install);
        CatalogList list;
        EXPECT_TRUE(m_worker.ReadCatalog(Server().BaseUrl(), list));
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? CTxCatalogFile() : list[0];
    }
};

TEST_F(FetchTest, UnexpectedStatusShowsTheCodeAndWritesNothing)
{
    CTxCatalogFile entry = Prepare({"Data/x.dat", "new contents"});
    Server().SetStatus("Data/x.dat", 404);
    EXPECT_FALSE(m_worker.DownloadCatalogFile(Server().BaseUrl(), entry, 0));
    ASSERT_EQ(ErrorTexts().size(), 1u);
    EXPECT_EQ(ErrorTexts()[0], "The file Data/x.dat could not be downloaded, so nothing was updated.\n\n"
                               "DownloadFile: CHttpFile::QueryInfoStatusCode returned unexpected code 404.");
    EXPECT_TRUE(PartialDownloads().empty());
    // localPath stays empty after a failure, so the entry does not point at a file that is not
    // there.
    EXPECT_TRUE(entry.localPath.empty());
}

// The text really is 12 bytes long. In the message, "reported" is the server's 99 and "actual" is
// the catalogue's 12.
TEST_F(FetchTest, AnnouncedLengthUnlikeTheCatalogueSizeIsRefusedBeforeWriting)
{
    CTxCatalogFile entry = Prepare({"x.dat", "twelve bytes"});
    Server().SetContentLength("x.dat", 99);
    EXPECT_FALSE(m_worker.DownloadCatalogFile(Server().BaseUrl(), entry, 0));
    ASSERT_EQ(ErrorTexts().size(), 1u);
    EXPECT_EQ(ErrorTexts()[0], "The file x.dat could not be downloaded, so nothing was updated.\n\n"
                               "DownloadFile: Reported file size 99 differs from actual size 12!");
    EXPECT_TRUE(PartialDownloads().empty());
}

TEST_F(FetchTest, StopDuringTheDownloadRemovesThePartialFileQuietly)
{
    const std::string big(200000, 'b');
    CTxCatalogFile entry = Prepare({"Data/big.dat", big});
    // The server holds back the rest after 50000 of 200000 bytes, so the download cannot finish
    // before the stop is noticed.
    Server().StallAfter("Data/big.dat", 50000);
    bool sawPartialFile = false;
    m_window.onMessage = [&](const UpdaterMessage& message) {
        // lParam is the percentage. Above 0 some data has arrived, so the partial file must exist
        // by then; looking earlier could miss it.
        if (message.id == WM_UPDATER_PROGRESS && message.lParam > 0 && !sawPartialFile)
        {
            // Looked at before the stop is posted, because the worker removes the file once it
            // takes the stop. Without this the later check for no partial files would also pass if
            // none had ever been written.
            sawPartialFile = PartialDownloads().size() == 1;
            m_inbox.Post(WM_UPDATER_STOP); // the user pressed Cancel
        }
    };
    EXPECT_FALSE(m_worker.DownloadCatalogFile(Server().BaseUrl(), entry, 0));
    EXPECT_TRUE(sawPartialFile);
    EXPECT_TRUE(PartialDownloads().empty());
    EXPECT_FALSE(FileExists(m_temp + "Data/big.dat"));
    EXPECT_TRUE(m_prompt.boxes.empty());
    Server().Release();
}

// A size of 0 is a valid size: the file is still requested, created and given a localPath, not
// skipped as already done.
TEST_F(FetchTest, EmptyFileIsFetchedAndVerified)
{
    CTxCatalogFile entry = Prepare({"empty.dat", ""});
    EXPECT_TRUE(m_worker.DownloadCatalogFile(Server().BaseUrl(), entry, 0));
    EXPECT_EQ(entry.localPath, m_temp + "empty.dat");
    EXPECT_TRUE(FileExists(entry.localPath));
    EXPECT_EQ(GetFileSizeByName(entry.localPath), 0);
    EXPECT_TRUE(Server().WasRequested("empty.dat"));
    EXPECT_TRUE(ErrorTexts().empty());
}

TEST_F(FetchTest, VerifiedCopyInPlaceIsTakenWithoutARequest)
{
    CTxCatalogFile entry = Prepare({"Data/x.dat", "the new contents"});
    WriteFile(m_temp + "Data/x.dat", "the new contents");
    EXPECT_TRUE(m_worker.DownloadCatalogFile(Server().BaseUrl(), entry, 3));
    EXPECT_EQ(entry.localPath, m_temp + "Data/x.dat");
    EXPECT_TRUE(FileRequests().empty());
    ASSERT_FALSE(m_window.messages.empty());
    EXPECT_EQ(m_window.messages.back().id, unsigned(WM_UPDATER_PROGRESS));
    // The row is told 100 percent even though nothing was read; otherwise it would seem unfinished
    // in the window.
    EXPECT_EQ(m_window.messages.back().wParam, 3);
    EXPECT_EQ(m_window.messages.back().lParam, 100);

    // A copy of the right size, version and MD5 whose SHA-256 is not the catalogue's is fetched anew.
    CTxCatalogFile forged = entry;
    forged.localPath.clear();
    // Only the digest differs, and the server still sends the original contents. The copy in place
    // is therefore passed over, a request is made, and the fetched bytes fail as well, hence a
    // false result together with a request.
    forged.sha256 = Sha256Hex("something else");
    EXPECT_FALSE(m_worker.DownloadCatalogFile(Server().BaseUrl(), forged, 3));
    EXPECT_TRUE(Server().WasRequested("Data/x.dat"));
}

TEST_F(FetchTest, NamesArePercentEncodedAndProgressReachesTheRow)
{
    // The backslash becomes a slash and each space %20 in the request, while the status text keeps
    // the readable name. 30000 bytes are 29.3 KB, shown as 29.
    CTxCatalogFile entry = Prepare({"My Data\\big file.dat", std::string(30000, 'x')});
    EXPECT_TRUE(m_worker.DownloadCatalogFile(Server().BaseUrl(), entry, 2));
    EXPECT_TRUE(Server().WasRequested("My%20Data/big%20file.dat"));
    EXPECT_EQ(ReadFile(entry.localPath), std::string(30000, 'x'));
    // Starts at -1 so that a run without any progress message cannot pass for one that reported 0.
    int lastPercent = -1;
    std::string lastStatus;
    for (const UpdaterMessage& message : m_window.messages)
    {
        if (message.id == WM_UPDATER_PROGRESS && message.wParam == 2)
            lastPercent = static_cast<int>(message.lParam);
        if (message.id == WM_UPDATER_STATUS)
            lastStatus = message.text;
    }
    EXPECT_EQ(lastPercent, 100);
    EXPECT_EQ(lastStatus, "My Data/big file.dat: 29 / 29 KB read");
}

TEST_F(FetchTest, AllUpToDateShowsTheBoxAndRequestsNoFile)
{
    WriteInstalled("a.dat", "same");
    WriteInstalled("Data/b.dat", "also same");
    // b.dat is published with a backslash but installed with a slash. Both must lead to the same
    // file, or it would count as out of date and be fetched.
    Publish({{"a.dat", "same"}, {"Data\\b.dat", "also same"}});
    RunUpdate();
    EXPECT_TRUE(ErrorTexts().empty());
    ASSERT_EQ(m_prompt.boxes.size(), 1u);
    EXPECT_EQ(m_prompt.boxes[0].text, "No new files are available. You are up to date!");
    EXPECT_EQ(m_prompt.boxes[0].caption, "Tumblix Updater");
    EXPECT_EQ(m_model.Status(), "Upgrade complete");
    EXPECT_TRUE(m_model.Rows().empty());
    EXPECT_TRUE(m_model.CloseRequested());
    EXPECT_TRUE(m_prompt.questions.empty());
    EXPECT_TRUE(FileRequests().empty());
}

// An empty value is treated like a missing one. Nothing is published here: the run has to end
// before it turns to the store.
TEST_F(FetchTest, NoInstallPathNamesTheRegistryValue)
{
    SetSetting("InstallPath", "");
    RunUpdate();
    ASSERT_EQ(ErrorTexts().size(), 1u);
    EXPECT_EQ(ErrorTexts()[0],
              "The updater could not get the install path from HKLM/Software/Ostrane/Tumblix Demo/InstallPath");
    EXPECT_TRUE(m_model.CloseRequested());
}

} // namespace
