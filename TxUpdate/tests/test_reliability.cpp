// The updater under hostile conditions: links inside the installation, a second updater at the
// same time, a duplicate catalogue entry, failed and trickling downloads, folders of a
// rolled-back install, and a kill at every step of an install followed by the next run.
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HttpClient.h"
#include "InstallTransaction.h"
#include "UpdateFiles.h"
#include "UpdaterFixture.h"

namespace
{

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

bool EndsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

class ReliabilityTest : public UpdaterFixture
{
public:
    void SetUp() override
    {
        UpdaterFixture::SetUp();
        m_outside = m_root + "/outside/";
        CreateFolderPath(m_outside);
    }

    // Parked copies, partial downloads and the journal anywhere below the temporary folder.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> left;
        for (const std::string& name : FilesUnder(m_temp))
        {
            if (EndsWith(name, ".deleteme") || EndsWith(name, ".tmp") || name == "update.journal")
                left.push_back(name);
        }
        return left;
    }

    bool AnyErrorContains(const std::string& part) const
    {
        for (const std::string& text : ErrorTexts())
        {
            if (text.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    std::string m_outside; // a folder beside the installation
};

// ---- links inside the installation ----

struct LinkCase
{
    const char* what;
    std::function<void(ReliabilityTest&)> arrange;
    std::vector<StoreFile> files;
    bool succeeds;
    const char* named;        // a failure's message names this path below the installation
    const char* replacedLink; // on success: this link became a file ...
    mode_t mode;              // ... with this mode
};

class LinkTest : public ReliabilityTest, public ::testing::WithParamInterface<LinkCase>
{};

TEST_P(LinkTest, NothingLandsOutsideTheInstallation)
{
    const LinkCase& test = GetParam();
    WriteFile(m_outside + "x.dat", "outside x");
    WriteFile(m_outside + "target.dat", "outside target");
    chmod((m_outside + "target.dat").c_str(), 0600);
    WriteInstalled("keep.dat", "old keep");
    test.arrange(*this);
    std::vector<StoreFile> files = test.files;
    files.push_back({"keep.dat", "new keep"});
    Publish(files);
    RunUpdate();

    EXPECT_EQ(FilesUnder(m_outside), (std::vector<std::string>{"target.dat", "x.dat"}));
    EXPECT_EQ(ReadFile(m_outside + "x.dat"), "outside x");
    EXPECT_EQ(ReadFile(m_outside + "target.dat"), "outside target");
    EXPECT_EQ(ModeOf(m_outside + "target.dat") & 07777, 0600u);
    if (!test.succeeds)
    {
        ASSERT_EQ(ErrorTexts().size(), 1u);
        EXPECT_NE(ErrorTexts()[0].find("'" + m_install + test.named + "' is a symbolic link"), std::string::npos)
            << ErrorTexts()[0];
        EXPECT_NE(ErrorTexts()[0].find("othing was"), std::string::npos) << ErrorTexts()[0];
        EXPECT_EQ(ReadInstalled("keep.dat"), "old keep") << "a refused run changes nothing";
        return;
    }
    EXPECT_TRUE(ErrorTexts().empty()) << ErrorTexts()[0];
    EXPECT_EQ(ReadInstalled("keep.dat"), "new keep");
    const std::string replaced = m_install + test.replacedLink;
    EXPECT_TRUE(S_ISREG(ModeOf(replaced))) << "the link itself was replaced";
    EXPECT_EQ(ModeOf(replaced) & 07777, test.mode);
    EXPECT_TRUE(Leftovers().empty());
}

const std::string kProgram = std::string("\x7f"
                                         "ELF") +
                             "rest of a program";

INSTANTIATE_TEST_SUITE_P(
    Links, LinkTest,
    ::testing::Values(LinkCase{"InstalledFolderIsALink",
                               [](ReliabilityTest& t) { symlink(t.m_outside.c_str(), (t.m_install + "Data").c_str()); },
                               {{"Data/x.dat", "new x"}},
                               false,
                               "Data",
                               "",
                               0},
                      LinkCase{
                          "NewFolderNameIsALink",
                          [](ReliabilityTest& t) { symlink(t.m_outside.c_str(), (t.m_install + "Brand").c_str()); },
                          {{"Brand/New/y.dat", "new y"}},
                          false,
                          "Brand",
                          "",
                          0},
                      LinkCase{"TemporaryFolderIsALink",
                               [](ReliabilityTest& t) { symlink(t.m_outside.c_str(), (t.m_install + "Temp").c_str()); },
                               {{"x.dat", "new x"}},
                               false,
                               "Temp",
                               "",
                               0},
                      LinkCase{"InstalledFileIsALink",
                               [](ReliabilityTest& t) {
                                   symlink((t.m_outside + "target.dat").c_str(), (t.m_install + "a.dat").c_str());
                               },
                               {{"a.dat", "new a"}},
                               true,
                               "",
                               "a.dat",
                               0644},
                      LinkCase{"InstalledProgramIsALink",
                               [](ReliabilityTest& t) {
                                   symlink((t.m_outside + "target.dat").c_str(), (t.m_install + "tool").c_str());
                               },
                               {{"tool", kProgram}},
                               true,
                               "",
                               "tool",
                               0755}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.what); });

// ---- one updater at a time ----

// A second updater of the same installation, with its own window, started by the test.
struct SecondUpdater
{
    ScriptedPrompt prompt;
    UpdaterDialogModel model{prompt};
    RecordingWindow window{model};
    WorkerInbox inbox;
    RecordingStarter starter;
    CTxUpdateWorker worker{window, inbox, starter};
};

struct ConcurrentCase
{
    const char* what;
    bool corruptBody; // the first run receives a body with one byte flipped
};

class ConcurrentTest : public ReliabilityTest, public ::testing::WithParamInterface<ConcurrentCase>
{};

TEST_P(ConcurrentTest, SecondRunChangesNothingAndTheFirstInstallsOnlyHashedBytes)
{
    const std::string big(300000, 'b');
    WriteInstalled("big.dat", "old big");
    Publish({{"big.dat", big}});
    if (GetParam().corruptBody)
    {
        std::string flipped = big;
        flipped[150000] = 'c';
        WriteFile(m_store + "big.dat", flipped);
    }
    // While the first run is half-way through its download, a second one starts.
    SecondUpdater second;
    bool started = false;
    m_window.onMessage = [&](const UpdaterMessage& message) {
        if (message.id == WM_UPDATER_PROGRESS && message.lParam > 0 && !started)
        {
            started = true;
            second.worker.RunUpdate();
        }
    };
    RunUpdate();
    ASSERT_TRUE(started);

    std::vector<std::string> secondErrors;
    for (const ScriptedPrompt::Box& box : second.prompt.boxes)
        secondErrors.push_back(box.text);
    ASSERT_EQ(secondErrors.size(), 1u);
    EXPECT_EQ(secondErrors[0],
              "Another update of " + m_install + " is running, so this one stops. Nothing was changed.");
    EXPECT_TRUE(second.model.CloseRequested());
    EXPECT_EQ(FileRequests(), std::vector<std::string>{"big.dat"}) << "the second run asked for nothing";
    EXPECT_TRUE(Leftovers().empty());
    if (GetParam().corruptBody)
    {
        EXPECT_TRUE(AnyErrorContains("big.dat failed its authenticity check"));
        EXPECT_EQ(ReadInstalled("big.dat"), "old big");
    }
    else
    {
        EXPECT_TRUE(ErrorTexts().empty());
        EXPECT_EQ(ReadInstalled("big.dat"), big);
    }
    // Once the first run has ended, the next one may start.
    SecondUpdater third;
    third.worker.RunUpdate();
    EXPECT_FALSE(third.prompt.boxes.empty());
    EXPECT_EQ(third.prompt.boxes.back().text.find("Another update"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Runs, ConcurrentTest,
                         ::testing::Values(ConcurrentCase{"PlainBody", false}, ConcurrentCase{"CorruptBody", true}),
                         [](const ::testing::TestParamInfo<ConcurrentCase>& info) {
                             return std::string(info.param.what);
                         });

// ---- the catalogue ----

TEST_F(ReliabilityTest, CatalogueNamingAFileTwiceIsRefusedBeforeAnyDownload)
{
    for (const char* second : {"a.dat", "./a.dat", "Data/./../a.dat"})
    {
        SCOPED_TRACE(second);
        m_prompt.boxes.clear();
        WriteInstalled("a.dat", "old a");
        Publish({{"a.dat", "new a"}, {"b.dat", "new b"}, {second, "new a"}});
        RunUpdate();
        if (std::string(second).find("..") != std::string::npos)
        {
            // An unsafe entry is dropped, not counted.
            EXPECT_TRUE(ErrorTexts().empty()) << ::testing::PrintToString(ErrorTexts());
            continue;
        }
        ASSERT_EQ(ErrorTexts().size(), 1u);
        EXPECT_EQ(ErrorTexts()[0],
                  "The file catalog is malformed: it lists a.dat more than once. Nothing was updated.");
        EXPECT_TRUE(FileRequests().empty());
        EXPECT_EQ(ReadInstalled("a.dat"), "old a");
    }
}

// Two parkings of one name in the same millisecond keep both copies: a roll-back puts the
// original back.
TEST_F(ReliabilityTest, ParkingNamesNeverCollide)
{
    WriteInstalled("x.dll", "original");
    WriteFile(m_temp + "first", "first");
    WriteFile(m_temp + "second", "second");
    InstallTransaction transaction(m_install, m_temp);
    for (const char* copy : {"first", "second"})
    {
        CTxCatalogFile entry;
        entry.fileName = "x.dll";
        entry.localPath = m_temp + copy;
        std::string error;
        ASSERT_TRUE(transaction.Install(entry, error)) << error;
    }
    EXPECT_EQ(ReadInstalled("x.dll"), "second");
    std::string error;
    ASSERT_TRUE(transaction.RollBack(error)) << error;
    EXPECT_EQ(ReadInstalled("x.dll"), "original");
    EXPECT_TRUE(Leftovers().empty());
}

// ---- failures met while installing ----

// The install journal cannot be written: the disk is full (the process may write no byte more
// to any file, which the system reports as a file too large for the room left).
TEST_F(ReliabilityTest, FullDiskAtTheJournalGivesTheRoomBackAndSaysSoInWords)
{
    WriteInstalled("a.dat", "old a");
    WriteInstalled("Data/b.dat", "old b");
    const std::vector<StoreFile> files = {{"a.dat", std::string(50000, 'a')}, {"Data/b.dat", std::string(50000, 'b')}};
    Publish(files);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    m_window.onMessage = [&](const UpdaterMessage& message) {
        if (message.id == WM_UPDATER_STATUS && message.text == "Updating a.dat...")
        {
            rlimit none = before;
            none.rlim_cur = 0;
            setrlimit(RLIMIT_FSIZE, &none);
        }
    };
    RunUpdate();
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);
    m_window.onMessage = nullptr;

    ASSERT_EQ(ErrorTexts().size(), 1u);
    const std::string text = ErrorTexts()[0];
    EXPECT_NE(text.find("could not write its install journal " + InstallTransaction::JournalPath(m_temp) +
                        ": the disk is full."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Error = "), std::string::npos) << text;
    EXPECT_NE(text.find("nothing was updated"), std::string::npos) << text;
    EXPECT_EQ(ReadInstalled("a.dat"), "old a");
    EXPECT_EQ(ReadInstalled("Data/b.dat"), "old b");
    EXPECT_FALSE(FileExists(m_temp + "a.dat"));
    EXPECT_FALSE(FileExists(m_temp + "Data/b.dat"));
    EXPECT_TRUE(Leftovers().empty());

    // With room again the next run fetches what it needs and succeeds.
    m_prompt.boxes.clear();
    RunUpdate();
    EXPECT_TRUE(ErrorTexts().empty()) << ErrorTexts()[0];
    EXPECT_EQ(ReadInstalled("a.dat"), files[0].content);
    EXPECT_EQ(ReadInstalled("Data/b.dat"), files[1].content);
}

struct StuckCase
{
    const char* what;
    std::function<void(ReliabilityTest&)> arrange; // before the run
    const char* failingStatus;                     // at this status ...
    std::function<void(ReliabilityTest&)> meddle;  // ... this happens
    std::vector<std::string> parts;                // the one error box holds each of these
};

class StuckTest : public ReliabilityTest, public ::testing::WithParamInterface<StuckCase>
{};

TEST_P(StuckTest, TheMessageSaysWhatStandsInTheWayAndWhetherAnythingChanged)
{
    const StuckCase& test = GetParam();
    WriteInstalled("one.dat", "old 1");
    WriteInstalled("two.dat", "old 2");
    Publish({{"one.dat", "new 1"}, {"two.dat", "new 2"}});
    test.arrange(*this);
    m_window.onMessage = [&](const UpdaterMessage& message) {
        if (message.id == WM_UPDATER_STATUS && test.failingStatus && message.text == test.failingStatus)
            test.meddle(*this);
    };
    RunUpdate();
    m_window.onMessage = nullptr;
    ASSERT_EQ(ErrorTexts().size(), 1u);
    for (const std::string& part : test.parts)
    {
        std::string expected = part;
        for (const auto& [mark, path] :
             {std::pair<std::string, std::string>{"<temp>", m_temp}, {"<install>", m_install}})
        {
            for (size_t at = expected.find(mark); at != std::string::npos; at = expected.find(mark))
                expected.replace(at, mark.size(), path);
        }
        EXPECT_NE(ErrorTexts()[0].find(expected), std::string::npos) << ErrorTexts()[0] << "\nlacks\n" << expected;
    }
    EXPECT_EQ(ErrorTexts()[0].find("Error = 21."), std::string::npos) << ErrorTexts()[0];
}

INSTANTIATE_TEST_SUITE_P(
    Messages, StuckTest,
    ::testing::Values(
        StuckCase{"JournalIsALink",
                  [](ReliabilityTest& t) {
                      CreateFolderPath(t.m_temp);
                      symlink((t.m_outside + "journal").c_str(), InstallTransaction::JournalPath(t.m_temp).c_str());
                  },
                  nullptr,
                  nullptr,
                  {"could not read its install journal <temp>update.journal: a link stands in its place",
                   "Nothing was changed."}},
        // The first file is in; the second one's copy vanishes, and while the first is put back
        // a folder has come where its copy goes.
        StuckCase{"FolderWhereTheRolledBackCopyGoes",
                  [](ReliabilityTest&) {},
                  "Updating two.dat...",
                  [](ReliabilityTest& t) {
                      remove((t.m_temp + "two.dat").c_str());
                      CreateFolderPath(t.m_temp + "one.dat/");
                  },
                  {"Error moving <install>one.dat to <temp>one.dat. Error = 21: a folder stands where a file must go.",
                   "could not put back every file"}}),
    [](const ::testing::TestParamInfo<StuckCase>& info) { return std::string(info.param.what); });

// ---- failed downloads ----

TEST_F(ReliabilityTest, FailedDownloadLeavesNoPartialFileAndTheNextRunReusesVerifiedCopies)
{
    const std::vector<StoreFile> files = {
        {"a.dat", std::string(100000, 'a')}, {"Data/b.dat", std::string(100000, 'b')}, {"Data/c.dat", "new c"}};
    WriteInstalled("a.dat", "old a");
    Publish(files);
    Server().SetStatus("Data/c.dat", 404);
    RunUpdate();
    ASSERT_EQ(ErrorTexts().size(), 1u);
    EXPECT_EQ(ErrorTexts()[0], "The file Data/c.dat could not be downloaded, so nothing was updated.\n\n"
                               "DownloadFile: CHttpFile::QueryInfoStatusCode returned unexpected code 404.");
    EXPECT_EQ(ReadInstalled("a.dat"), "old a");
    EXPECT_EQ(FilesUnder(m_temp), (std::vector<std::string>{"Data/b.dat", "a.dat"}));

    Server().SetStatus("Data/c.dat", 200);
    const size_t before = FileRequests().size();
    RunUpdate();
    const std::vector<std::string> requests = FileRequests();
    EXPECT_EQ(std::vector<std::string>(requests.begin() + static_cast<long>(before), requests.end()),
              std::vector<std::string>{"Data/c.dat"});
    for (const StoreFile& file : files)
        EXPECT_EQ(ReadInstalled(file.name), file.content);
    EXPECT_TRUE(FilesUnder(m_temp).empty());
}

// A disk that fills up (here the process's file size limit) gives the space back: the partial
// file and the copies fetched before it go.
TEST_F(ReliabilityTest, FullDiskGivesTheSpaceBack)
{
    WriteInstalled("a.dat", "old a");
    Publish({{"a.dat", std::string(50000, 'a')},
             {"Data/b.dat", std::string(50000, 'b')},
             {"Data/c.dat", std::string(400000, 'c')}});
    // The child starts the store's server itself: no thread exists at the fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{200000, 200000};
        setrlimit(RLIMIT_FSIZE, &limit);
        RunUpdate();
        const std::vector<std::string> errors = ErrorTexts();
        const bool named = errors.size() == 1 &&
                           errors[0].rfind("The file Data/c.dat could not be downloaded, so nothing was updated.\n\n"
                                           "File too large",
                                           0) == 0;
        _exit(named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the message names the file and says nothing was updated";
    EXPECT_EQ(ReadInstalled("a.dat"), "old a");
    EXPECT_TRUE(FilesUnder(m_temp).empty()) << ::testing::PrintToString(FilesUnder(m_temp));
}

struct BrokenBodyCase
{
    const char* what;
    std::function<void(LoopbackHttpServer&)> arrange;
    const char* detail; // part of the message after the file's name
};

class BrokenBodyTest : public ReliabilityTest, public ::testing::WithParamInterface<BrokenBodyCase>
{
public:
    void TearDown() override
    {
        HttpClient::SetLowSpeedLimit(0, 0);
        if (m_server)
            m_server->Release();
        ReliabilityTest::TearDown();
    }
};

TEST_P(BrokenBodyTest, FailureNamesTheFileAndLeavesNothing)
{
    WriteInstalled("Data/x.dat", "old x");
    Publish({{"Data/x.dat", std::string(200000, 'x')}});
    GetParam().arrange(Server());
    RunUpdate();
    ASSERT_EQ(ErrorTexts().size(), 1u);
    const std::string text = ErrorTexts()[0];
    EXPECT_EQ(text.rfind("The file Data/x.dat could not be downloaded, so nothing was updated.\n\n", 0), 0u) << text;
    EXPECT_NE(text.find(GetParam().detail), std::string::npos) << text;
    EXPECT_EQ(ReadInstalled("Data/x.dat"), "old x");
    EXPECT_TRUE(FilesUnder(m_temp).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, BrokenBodyTest,
    ::testing::Values(BrokenBodyCase{"Short",
                                     [](LoopbackHttpServer& s) {
                                         s.SetContentLength("Data/x.dat", 200000);
                                         s.StallAfter("Data/x.dat", 1000);
                                         s.Release();
                                     },
                                     "bytes remaining to read"},
                      // A server that keeps sending a byte now and then ends with a time-out, not a wait
                      // without end (the limit is lowered so that the test ends within seconds).
                      BrokenBodyCase{"Trickling",
                                     [](LoopbackHttpServer& s) {
                                         HttpClient::SetLowSpeedLimit(1000, 2);
                                         s.TrickleAfter("Data/x.dat", 1000);
                                     },
                                     "too slowly (less than 1000 bytes a second for 2 seconds)"}),
    [](const ::testing::TestParamInfo<BrokenBodyCase>& info) { return std::string(info.param.what); });

// ---- folders of a rolled-back install ----

TEST_F(ReliabilityTest, FoldersMadeByARolledBackInstallAreRemoved)
{
    WriteInstalled("one.dat", "old 1");
    WriteInstalled("Data/kept.dat", "kept");
    Publish(
        {{"one.dat", "new 1"}, {"Brand/New/Deep/y.dat", "new y"}, {"Data/Fresh/z.dat", "new z"}, {"zz.dat", "new zz"}});
    m_window.onMessage = [&](const UpdaterMessage& message) {
        if (message.id == WM_UPDATER_STATUS && message.text == "Updating zz.dat...")
            remove((m_temp + "zz.dat").c_str());
    };
    RunUpdate();
    ASSERT_EQ(ErrorTexts().size(), 1u);
    EXPECT_EQ(ReadInstalled("one.dat"), "old 1");
    EXPECT_FALSE(FileExists(m_install + "Brand"));
    EXPECT_FALSE(FileExists(m_install + "Data/Fresh"));
    EXPECT_EQ(ReadInstalled("Data/kept.dat"), "kept");
    EXPECT_TRUE(Leftovers().empty());
}

// ---- a kill at every step of an install, then the next run ----

struct KillCase
{
    const char* what;
    bool rollBack; // a last file without its fetched copy fails the install, which is rolled back
};

class KillTest : public ReliabilityTest, public ::testing::WithParamInterface<KillCase>
{};

// Each round kills an install of three files (one replaced, one new in a new folder, one
// replaced in a subfolder) just before its n-th journal write, rename, removal or folder
// change (of the install, its commit or its roll-back), then checks what the next start
// repairs and what the next run ends with.
TEST_P(KillTest, KillAtEveryStepIsRepairedByTheNextRun)
{
    const std::vector<StoreFile> newFiles = {
        {"one.dat", "new 1"}, {"Brand/New/y.dat", "new y"}, {"Data/two.dat", "new 2"}};
    Publish(newFiles);
    int rounds = 0;
    for (int killAt = 1;; ++killAt)
    {
        SCOPED_TRACE("kill before step " + std::to_string(killAt));
        // A fresh installation with the verified copies waiting.
        const std::string wipe = "rm -rf '" + m_install + "'";
        ASSERT_EQ(system(wipe.c_str()), 0);
        WriteInstalled("one.dat", "old 1");
        WriteInstalled("Data/two.dat", "old 2");
        for (const StoreFile& file : newFiles)
            WriteFile(m_temp + file.name, file.content);

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            InstallTransaction transaction(m_install, m_temp);
            int steps = 0;
            transaction.beforeStep = [&](const std::string&) {
                if (++steps == killAt)
                    raise(SIGKILL);
            };
            std::vector<std::string> names;
            for (const StoreFile& file : newFiles)
                names.push_back(file.name);
            if (GetParam().rollBack)
                names.push_back("Data/Other/missing.dat");
            for (const std::string& name : names)
            {
                CTxCatalogFile entry;
                entry.fileName = name;
                entry.localPath = m_temp + name;
                std::string error;
                if (!transaction.Install(entry, error))
                    _exit(transaction.RollBack(error) ? 3 : 2);
            }
            transaction.Commit();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFEXITED(status))
        {
            ASSERT_EQ(WEXITSTATUS(status), GetParam().rollBack ? 3 : 0);
            break; // every step passed: no kill point left
        }
        ASSERT_TRUE(WIFSIGNALED(status));
        ++rounds;

        // The next start: an interrupted install is undone (or, once committed, only tidied).
        std::string error;
        ASSERT_TRUE(InstallTransaction::Repair(m_install, m_temp, error)) << error;
        const bool allOld = ReadInstalled("one.dat") == "old 1" && ReadInstalled("Data/two.dat") == "old 2" &&
                            !FileExists(m_install + "Brand") && !FileExists(m_install + "Data/Other");
        const bool allNew = !GetParam().rollBack && ReadInstalled("one.dat") == "new 1" &&
                            ReadInstalled("Data/two.dat") == "new 2" && ReadInstalled("Brand/New/y.dat") == "new y";
        EXPECT_TRUE(allOld || allNew);

        // The next run ends with the new installation and nothing left behind.
        RunUpdate();
        for (const StoreFile& file : newFiles)
            EXPECT_EQ(ReadInstalled(file.name), file.content);
        EXPECT_TRUE(Leftovers().empty()) << ::testing::PrintToString(Leftovers());
        EXPECT_TRUE(FilesUnder(m_temp).empty()) << ::testing::PrintToString(FilesUnder(m_temp));
    }
    // Journal lines, folders, renames and removals: the loop must have met every kind.
    EXPECT_GE(rounds, 12);
    RecordProperty("kill_points", rounds);
}

INSTANTIATE_TEST_SUITE_P(Installs, KillTest,
                         ::testing::Values(KillCase{"Committed", false}, KillCase{"RolledBack", true}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.what); });

} // namespace
