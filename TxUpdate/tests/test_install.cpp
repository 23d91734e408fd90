// Swapping fetched files in: all of them or none, the parked copies, the updater's own file,
// the user's answers, and the repair after a process died half-way.
#include <csignal>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "InstallTransaction.h"
#include "UpdateFiles.h"
#include "UpdaterFixture.h"

namespace
{

// Exercises the swap of fetched files into the installation and the ways it is undone. The
// installed file is parked in the temporary tree, the new copy is moved in, and a journal exists
// until the whole set is done; after a failure, or at the next start, the parked files go back.
// Tests reach the moments in between through two hooks: onMessage, which sees "Updating ..."
// before a file is moved in, and afterParking, which runs between the two moves. Folder listings
// then show what is left over.
std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, so an expected empty listing does not
    // prove that the folder exists.
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order, yet callers compare whole lists and pick names by index.
    std::sort(names.begin(), names.end());
    return names;
}

class InstallTest : public UpdaterFixture
{
public:
    // The order matters: Data/three.dat is third, so a failure there has two files before it to
    // undo and two after it that must stay untouched.
    const std::vector<StoreFile> kFive = {{"one.dat", "new 1"},
                                          {"Data/two.dat", "new 2"},
                                          {"Data/three.dat", "new 3"},
                                          {"four.dat", "new 4"},
                                          {"Data/Sub/five.dat", "new 5"}};

    // The old contents are as long as the new ones, five bytes each, so a file's size alone cannot
    // show that it is out of date.
    void InstallOldFive()
    {
        WriteInstalled("one.dat", "old 1");
        WriteInstalled("Data/two.dat", "old 2");
        WriteInstalled("Data/three.dat", "old 3");
        WriteInstalled("four.dat", "old 4");
        WriteInstalled("Data/Sub/five.dat", "old 5");
    }
};

TEST_F(InstallTest, SuccessfulRunReplacesEveryFileAndCleansUp)
{
    InstallOldFive();
    Publish(kFive);
    // The two changes are placed inside the question; with an empty log the question is a single
    // sentence, as the next test shows.
    PublishChangeLog(2);
    RunUpdate();

    EXPECT_TRUE(ErrorTexts().empty());
    ASSERT_EQ(m_prompt.questions.size(), 1u);
    EXPECT_EQ(m_prompt.questions[0].text,
              "There are 5 new file(s) available with these changes:\r\n\r\n- Change 1\r\n- Change 2\r\n\r\n"
              "Would you like to update now?");
    EXPECT_EQ(m_prompt.questions[0].caption, "Tumblix Update");
    EXPECT_EQ(m_prompt.questions[0].icon, EPromptIcon::Question);
    for (const StoreFile& file : kFive)
        EXPECT_EQ(ReadInstalled(file.name), file.content);
    ASSERT_EQ(m_model.Rows().size(), 5u);
    // Rows keep the catalogue's order, so index 1 is the second published file.
    EXPECT_EQ(m_model.Rows()[1].name, "Data/two.dat");
    EXPECT_EQ(m_model.Rows()[1].sizeText, "5 bytes");
    EXPECT_EQ(m_model.Status(), "Upgrade complete");
    ASSERT_FALSE(m_prompt.boxes.empty());
    EXPECT_EQ(m_prompt.boxes.back().text, "The update completed successfully!");
    EXPECT_FALSE(FileExists(InstallTransaction::JournalPath(m_temp)));
    // Folders may stay in the temporary tree, but a file of any kind would show up in these two
    // listings.
    EXPECT_EQ(ListFolder(m_temp), std::vector<std::string>{"Data"}) << "no fetched or parked copy is left";
    EXPECT_EQ(ListFolder(m_temp + "Data"), std::vector<std::string>{"Sub"});
}

// None of the three parent folders exists beforehand, so the install has to create the whole chain
// and not just the last one.
TEST_F(InstallTest, FileInAFolderTheInstallationLacksGetsTheFolder)
{
    Publish({{"Brand/New/Folder/y.dat", "fresh"}});
    PublishChangeLog(0);
    RunUpdate();
    EXPECT_TRUE(ErrorTexts().empty());
    EXPECT_EQ(ReadInstalled("Brand/New/Folder/y.dat"), "fresh");
    EXPECT_EQ(m_prompt.questions.at(0).text, "There are 1 new file(s) available. Would you like to update now?");
}

TEST_F(InstallTest, ThirdOfFiveFailingLeavesAllFiveAsTheyWere)
{
    InstallOldFive();
    Publish(kFive);
    // The third fetched copy disappears just before it is moved in.
    m_window.onMessage = [&](const UpdaterMessage& message) {
        // By this message the file has been fetched and verified, so removing it makes the move
        // itself fail and not the download.
        if (message.id == WM_UPDATER_STATUS && message.text == "Updating Data/three.dat...")
            remove((m_temp + "Data/three.dat").c_str());
    };
    RunUpdate();

    const std::vector<std::string> errors = ErrorTexts();
    ASSERT_EQ(errors.size(), 1u);
    // rfind with start 0 is a test for a prefix. The text after "Error = " is left open, as it
    // depends on the system.
    EXPECT_EQ(errors[0].rfind("UpdateFile: Error moving " + m_temp + "Data/three.dat to " + m_install +
                                  "Data/three.dat. Error = ",
                              0),
              0u)
        << errors[0];
    EXPECT_EQ(ReadInstalled("one.dat"), "old 1");
    EXPECT_EQ(ReadInstalled("Data/two.dat"), "old 2");
    EXPECT_EQ(ReadInstalled("Data/three.dat"), "old 3");
    EXPECT_EQ(ReadInstalled("four.dat"), "old 4");
    EXPECT_EQ(ReadInstalled("Data/Sub/five.dat"), "old 5");
    // The new copies are given back with the room they took; nothing parked is left over.
    for (const char* copy : {"one.dat", "Data/two.dat", "four.dat", "Data/Sub/five.dat"})
        EXPECT_FALSE(FileExists(m_temp + copy)) << copy;
    EXPECT_NE(errors[0].find("Every file was put back: nothing was updated."), std::string::npos) << errors[0];
    EXPECT_FALSE(FileExists(InstallTransaction::JournalPath(m_temp)));
    // Searches for the ending and not for a full name, because the number in a parked name is not
    // known in advance.
    for (const std::string& name : ListFolder(m_temp + "Data"))
        EXPECT_EQ(name.find(".deleteme"), std::string::npos) << name;
    EXPECT_TRUE(m_model.CloseRequested());
    // The last box must not claim success after the files were put back.
    EXPECT_NE(m_prompt.boxes.back().text, "The update completed successfully!");
}

// The stop is posted at the first of five files. Taking it there would leave a mix of old and new
// files, so the message has to wait until the set is complete.
TEST_F(InstallTest, StopDuringTheInstallIsNotTakenUntilEveryFileIsIn)
{
    InstallOldFive();
    Publish(kFive);
    m_window.onMessage = [&](const UpdaterMessage& message) {
        if (message.id == WM_UPDATER_STATUS && message.text == "Updating one.dat...")
            m_inbox.Post(WM_UPDATER_STOP); // the user pressed Cancel
    };
    RunUpdate();
    EXPECT_TRUE(ErrorTexts().empty());
    for (const StoreFile& file : kFive)
        EXPECT_EQ(ReadInstalled(file.name), file.content);
    EXPECT_FALSE(FileExists(InstallTransaction::JournalPath(m_temp)));
}

TEST_F(InstallTest, FolderWhereTheFileBelongsFailsTheRunAndStays)
{
    WriteInstalled("one.dat", "old 1");
    // Writing a file below Data/two.dat makes that path a folder in the installation, where the
    // catalogue has a file.
    WriteInstalled("Data/two.dat/inside.dat", "kept");
    Publish({{"one.dat", "new 1"}, {"Data/two.dat", "new 2"}});
    RunUpdate();
    ASSERT_EQ(ErrorTexts().size(), 1u);
    // One file that cannot be placed fails the whole set, so one.dat must hold its old content as
    // well.
    EXPECT_EQ(ReadInstalled("one.dat"), "old 1");
    EXPECT_EQ(ReadInstalled("Data/two.dat/inside.dat"), "kept");
}

TEST_F(InstallTest, FailureRemovesFilesThatHadNoEarlierVersion)
{
    WriteInstalled("one.dat", "old 1");
    // Data/added.dat is not installed, so no parked copy exists for it and undoing means taking it
    // out again. zz.dat comes last, so both other files are already in when it fails.
    Publish({{"one.dat", "new 1"}, {"Data/added.dat", "added"}, {"zz.dat", "new z"}});
    m_window.onMessage = [&](const UpdaterMessage& message) {
        if (message.id == WM_UPDATER_STATUS && message.text == "Updating zz.dat...")
            remove((m_temp + "zz.dat").c_str());
    };
    RunUpdate();
    EXPECT_EQ(ReadInstalled("one.dat"), "old 1");
    EXPECT_EQ(ReadInstalled("Data/added.dat"), "<missing>");
    // Its fetched copy is given back with the others.
    EXPECT_FALSE(FileExists(m_temp + "Data/added.dat"));
}

TEST_F(InstallTest, ParkedCopyHasTheTickNameInTheMirroredFolder)
{
    WriteInstalled("Data/x.dll", "old");
    // The new copy sits in the same mirrored folder that the parked copy goes to, so both appear
    // in one listing.
    WriteFile(m_temp + "Data/x.dll.tmp", "new");
    CTxCatalogFile entry;
    entry.fileName = "x.dll";
    entry.relativePath = "Data/";
    entry.localPath = m_temp + "Data/x.dll.tmp";
    InstallTransaction transaction(m_install, m_temp);
    std::vector<std::string> parked;
    // Taken between the two moves, the one moment when the parked copy and the new one are both in
    // the temporary tree; hence the two names expected below.
    transaction.afterParking = [&] { parked = ListFolder(m_temp + "Data"); };
    std::string error;
    ASSERT_TRUE(transaction.Install(entry, error)) << error;
    ASSERT_EQ(parked.size(), 2u);
    // "x.dll.<tick>.deleteme"
    const std::string prefix = "x.dll.", ending = ".deleteme";
    // The list is sorted and digits come before letters, so "x.dll.<tick>.deleteme" stands ahead
    // of "x.dll.tmp".
    const std::string& name = parked[0];
    // The prefix has 6 characters and the ending 9, so a name needs at least 16 to hold a tick.
    // This also keeps the substr calls below within range.
    ASSERT_GT(name.size(), prefix.size() + ending.size()) << name;
    EXPECT_EQ(name.substr(0, prefix.size()), prefix) << name;
    EXPECT_EQ(name.substr(name.size() - ending.size()), ending) << name;
    // For "x.dll.123.deleteme", 18 characters long, this takes 18 - 6 - 9 = 3 characters from
    // position 6: "123".
    const std::string tick = name.substr(prefix.size(), name.size() - prefix.size() - ending.size());
    EXPECT_EQ(tick.find_first_not_of("0123456789"), std::string::npos) << name;
    // The parked copy goes at Commit and the new one has been moved out, which leaves the folder
    // empty.
    transaction.Commit();
    EXPECT_EQ(ReadInstalled("Data/x.dll"), "new");
    EXPECT_TRUE(ListFolder(m_temp + "Data").empty());
}

TEST_F(InstallTest, CleanUpAtExitTakesParkedFilesAndPartialDownloadsAnywhere)
{
    WriteFile(m_temp + "old.exe.123.deleteme", "");
    WriteFile(m_temp + "Data/old.dll.456.deleteme", "");
    WriteFile(m_temp + "keep.dat", "");
    // While an interrupted install's journal is there, its parked files are still needed.
    WriteFile(InstallTransaction::JournalPath(m_temp), "park\told.exe\t123\n");
    CleanParkedFiles(m_temp);
    EXPECT_TRUE(FileExists(m_temp + "old.exe.123.deleteme"));

    remove(InstallTransaction::JournalPath(m_temp).c_str());
    // A partial download is known by the pattern of its name, not by its folder, so it must be
    // found two levels down too.
    WriteFile(m_temp + "Data/Sub/part.dat.77-0000abcd.tmp", "partial");
    CleanParkedFiles(m_temp);
    EXPECT_EQ(FilesUnder(m_temp), std::vector<std::string>{"keep.dat"}) << "verified copies wait for reuse";
    EXPECT_TRUE(FileExists(m_temp + "Data/Sub")) << "folders stay";
}

TEST_F(InstallTest, UpdatersOwnFileIsNeverTakenByTheOrdinaryUpdate)
{
    WriteInstalled("txdemoupdate", "current updater");
    WriteInstalled("Data/x.dat", "old x");
    // Two entries match the updater's name in different case, and the second has other contents.
    // Neither may start a self-update here or join the ordinary list, so Data/x.dat is the one row
    // and the one request.
    Publish({{"TxDemoUpdate", "current updater"}, {"Data/x.dat", "new x"}, {"txdemoupdate", "another"}});
    RunUpdate();
    EXPECT_TRUE(ErrorTexts().empty());
    EXPECT_EQ(ReadInstalled("Data/x.dat"), "new x");
    EXPECT_EQ(ReadInstalled("txdemoupdate"), "current updater");
    EXPECT_EQ(FileRequests(), std::vector<std::string>{"Data/x.dat"});
    ASSERT_EQ(m_model.Rows().size(), 1u);
    EXPECT_TRUE(m_starter.started.empty());
}

// Both files are out of date, but the updater comes first whatever its place in the catalogue: the
// run asks about it alone, installs it, starts it and closes.
TEST_F(InstallTest, NewUpdaterIsInstalledAloneAndStarted)
{
    WriteInstalled("txdemoupdate", "old updater");
    WriteInstalled("Data/x.dat", "old x");
    Publish({{"Data/x.dat", "new x"}, {"TXDEMOUPDATE", "new updater"}});
    RunUpdate();
    EXPECT_TRUE(ErrorTexts().empty());
    ASSERT_EQ(m_prompt.questions.size(), 1u);
    EXPECT_EQ(m_prompt.questions[0].text,
              "A new version of the Tumblix Updater is available! Would you like to install it now?");
    EXPECT_EQ(m_prompt.questions[0].icon, EPromptIcon::None);
    // Whatever case the catalogue uses, the program's own file is replaced and started.
    EXPECT_EQ(ReadInstalled("txdemoupdate"), "new updater");
    EXPECT_EQ(ReadInstalled("TXDEMOUPDATE"), "<missing>");
    EXPECT_EQ(m_starter.started, std::vector<std::string>{m_install + "txdemoupdate"});
    EXPECT_EQ(ReadInstalled("Data/x.dat"), "old x") << "the new updater handles the rest";
    // The request keeps the catalogue's spelling, which is how the store names the file, while the
    // installed copy keeps the program's own name.
    EXPECT_EQ(FileRequests(), std::vector<std::string>{"TXDEMOUPDATE"});
    EXPECT_TRUE(m_model.CloseRequested());
}

struct DeclineCase
{
    const char* what;
    bool selfUpdate; // the updater's own file is out of date too
};

class DeclineTest : public InstallTest, public ::testing::WithParamInterface<DeclineCase>
{};

TEST_P(DeclineTest, DecliningInstallsAndFetchesNothing)
{
    WriteInstalled("txdemoupdate", "old updater");
    WriteInstalled("a.dat", "old a");
    std::vector<StoreFile> files = {{"a.dat", "new a"}};
    // With selfUpdate false the entry equals the installed updater, so the one question is about
    // a.dat; with true it is about the updater.
    files.push_back({"txdemoupdate", GetParam().selfUpdate ? "new updater" : "old updater"});
    Publish(files);
    m_prompt.answers = {false};
    RunUpdate();
    // Declining the new updater must end the run and not lead on to a second question about the
    // other files.
    EXPECT_EQ(m_prompt.questions.size(), 1u);
    EXPECT_TRUE(ErrorTexts().empty());
    EXPECT_EQ(ReadInstalled("a.dat"), "old a");
    EXPECT_EQ(ReadInstalled("txdemoupdate"), "old updater");
    EXPECT_TRUE(FileRequests().empty());
    EXPECT_TRUE(m_model.CloseRequested());
    if (GetParam().selfUpdate)
    {
        EXPECT_TRUE(m_model.Rows().empty()) << "no other file is examined";
    }
}

// The names hold only letters, so they can serve as test names unchanged.
INSTANTIATE_TEST_SUITE_P(Questions, DeclineTest,
                         ::testing::Values(DeclineCase{"SelfUpdate", true}, DeclineCase{"Update", false}),
                         [](const ::testing::TestParamInfo<DeclineCase>& info) {
                             return std::string(info.param.what);
                         });

// A process that dies between parking a file and moving its new copy in leaves the installation
// without that file; the next start puts the parked files back before anything else.
TEST_F(InstallTest, KillBetweenParkingAndMovingIsRepairedAtTheNextStart)
{
    InstallOldFive();
    WriteFile(m_temp + "one.dat.tmp", "new 1");
    WriteFile(m_temp + "Data/two.dat.tmp", "new 2");

    // A real child process is needed: SIGKILL runs no destructor or handler, so what is on the
    // disk afterwards is all the repair has to go by. Changes to the child's memory do not reach
    // the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        InstallTransaction transaction(m_install, m_temp);
        int parked = 0;
        transaction.afterParking = [&] {
            // At the second parking one.dat is already replaced, while Data/two.dat is parked and
            // its new copy not yet moved in. The repair thus has to undo a finished swap and a
            // half-done one.
            if (++parked == 2)
                raise(SIGKILL);
        };
        for (const char* name : {"one.dat", "Data/two.dat"})
        {
            CTxCatalogFile entry;
            // The whole relative path goes into fileName and relativePath stays empty; together
            // they still name the right place.
            entry.fileName = name;
            entry.localPath = m_temp + name + ".tmp";
            std::string error;
            transaction.Install(entry, error);
        }
        // Reached only if the kill did not happen, and then WIFSIGNALED below fails. _exit keeps
        // the child from running on into the test framework and the fixture's clean-up, which
        // would touch the parent's folders.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // These three checks make sure the damage is there before the repair is tried; without them
    // the test could pass on an installation that was never broken.
    ASSERT_EQ(ReadInstalled("one.dat"), "new 1");
    ASSERT_EQ(ReadInstalled("Data/two.dat"), "<missing>");
    ASSERT_TRUE(FileExists(InstallTransaction::JournalPath(m_temp)));

    // The next start: the store still publishes the old files, so after the repair everything is
    // up to date.
    Publish({{"one.dat", "old 1"}, {"Data/two.dat", "old 2"}});
    RunUpdate();
    EXPECT_TRUE(ErrorTexts().empty());
    EXPECT_EQ(ReadInstalled("one.dat"), "old 1");
    EXPECT_EQ(ReadInstalled("Data/two.dat"), "old 2");
    EXPECT_FALSE(FileExists(InstallTransaction::JournalPath(m_temp)));
    // The repair moves the swapped-in file out of the installation instead of deleting it. It
    // returns under its plain name without ".tmp", where a later download looks for a copy to
    // reuse.
    EXPECT_EQ(ReadFile(m_temp + "one.dat"), "new 1") << "the new copy waits in the temporary tree";
    EXPECT_EQ(m_prompt.boxes.back().text, "No new files are available. You are up to date!");
}

} // namespace
