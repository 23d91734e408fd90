// The document's files: what a save writes (level, viewports, thumbnail camera) and what an open
// reads back, the kinds of file an open takes or refuses, the viewport chunk's edge cases, the
// safe replacement of the file (backup, read-only folder, full disk), saving during play, the
// question before a modified document goes, and the refused records of a damaged level.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "EditorSaveFile.h"
#include "TxCamera.h"
#include "TxChunkSet.h"
#include "TxProperty.h"
#include "TxVariant.h"
#include "TxWorldObjectGroup.h"
#include "document_fixture.h"

using namespace editor;
using namespace editortest;

namespace
{
// The tag of the first chunk in a saved level. The damaged level below is built under the same
// tag, so that it is taken for a level at all.
constexpr std::uint32_t kLevelTag = 0x80000100u;

// The stream is new, so its count of processed bytes is exactly the chunk's length. The string is
// built from pointer and length because chunk data may hold zero bytes.
std::string ChunkBytes(CTxChunkSet& set)
{
    CTxMemoryStream stream(0);
    stream.WriteChunk(&set);
    return std::string(static_cast<const char*>(stream.GetBasePointer()), stream.GetTotalBytesProcessed());
}

// A viewport chunk of cameras named "Cam0".. with centre x = index, and an active index when given.
std::string ViewportChunk(const char* name, int cameras, std::optional<std::int32_t> active)
{
    ChunkSetPtr set(new CTxChunkSet(name, kChunkViewport));
    for (int i = 0; i < cameras; ++i)
    {
        CTxCamera camera(CZelString(("Cam" + std::to_string(i)).c_str()));
        camera.SetCenter(VTriple{static_cast<float>(i), 0, 0}, 1);
        ChunkSetPtr record(camera.Save());
        set->Append(record.get());
    }
    // Without a value no index record is written at all, which an open treats differently from an
    // index it cannot use.
    if (active)
        set->Append(4, kChunkViewportActive, "", TXVAR_LONG, &*active);
    return ChunkBytes(*set);
}

// A directory is listed in no particular order, so the names are sorted before they are compared
// with a fixed list. Each entry is kept, so a temporary file left behind by a save would show up.
std::vector<fs::path> FilesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

// A folder nobody may write in, the superuser included (who passes over permission bits: the
// folder is also marked unchangeable); given back as it was at the end.
class UnwritableFolder
{
public:
    // For an ordinary user the permission bits are enough and the folder counts as held at once.
    // For the superuser it is held only if the file system accepts the unchangeable mark.
    explicit UnwritableFolder(const fs::path& folder) : m_Folder(folder)
    {
        // This replaces the whole mode with read and search for the owner. It has to come before
        // the mark, because the mode of an unchangeable folder cannot be altered.
        fs::permissions(m_Folder, fs::perms::owner_read | fs::perms::owner_exec);
        if (geteuid() != 0)
        {
            m_bHeld = true;
            return;
        }
        m_bImmutable = SetImmutable(true);
        m_bHeld = m_bImmutable;
    }
    // Undone in reverse: the mark goes first, since the permissions cannot be changed while it is
    // set. The error_code form keeps a failure from throwing out of the destructor.
    ~UnwritableFolder()
    {
        if (m_bImmutable)
            SetImmutable(false);
        std::error_code error;
        fs::permissions(m_Folder, fs::perms::owner_all, fs::perm_options::add, error);
    }
    // A copy would lift the lock when it was destroyed, while the first object still counted on
    // it.
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;
    // False only when the superuser could not set the mark. The test must then skip, because the
    // save would simply succeed.
    bool Held() const { return m_bHeld; }

private:
    // The present flags are read first and only the one bit is changed, so the folder's other
    // attributes survive. If the folder cannot be opened, or the file system does not support
    // these flags, the result is false.
    bool SetImmutable(bool on)
    {
        const int fd = open(m_Folder.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        bool done = false;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            close(fd);
        return done;
    }

    fs::path m_Folder;
    bool m_bImmutable = false;
    bool m_bHeld = false;
};
} // namespace

TEST_F(DocumentTest, ASavedLevelReopensWithItsViewportsCameraAndDominoes)
{
    NewLevelWithDominoes(5);
    CTxBasicDominoSet* level = doc->GetLevel();
    auto* box = new CTxWorldObject();
    box->SetName("Box");
    level->AddWorldObject(box, 0);
    box->SetGroup(level->GetGroup(3), 1);
    box->SetProperty("Mass", CTxVariant(2.5f));
    // Gives back the reference held since new. From here the level keeps the box alive, and the
    // pointer is not used again.
    box->Release();
    level->GetGroup(3)->SetName("Stack");
    level->SetAuthor("Ana");
    ASSERT_EQ(1, doc->GetViewportCount());
    // The second viewport gets another active camera and a moved centre, so that the two can be
    // told apart after the reopen.
    CEditorViewport* second = doc->AddViewport(doc->GetViewport(0));
    second->SetActiveIndex(1);
    second->GetCamera(1)->SetCenter(VTriple{4, 5, 6}, 1);
    // The values run 0, 0.5, 1 and so on up to 7.5 for the sixteen floats, which make the 64 bytes
    // compared below. Halves are exact in binary, so a byte comparison is fair.
    float thumbnail[kThumbnailFloats];
    for (std::size_t i = 0; i < kThumbnailFloats; ++i)
        thumbnail[i] = static_cast<float>(i) * 0.5f;
    doc->SetThumbnailCamera(thumbnail);
    EXPECT_TRUE(doc->IsModified());

    const fs::path path = m_root / "stairs.set";
    // On a failure the last recorded message is printed, since that is where the document reports
    // why a save did not work.
    ASSERT_TRUE(doc->OnSaveDocument(path.string())) << (Messages().empty() ? "" : Messages().back().text);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(path.string(), std::string(ReadEditorString(kPreviousFileKey, "").GetString()));

    // Level, one chunk per viewport, then the camera: type 4, 64 bytes.
    const auto chunks = TopChunks(ReadText(path));
    ASSERT_EQ(4u, chunks.size());
    EXPECT_EQ(kLevelTag, chunks[0].tag);
    EXPECT_EQ(kChunkViewport, chunks[1].tag);
    EXPECT_EQ("Viewport 1", chunks[1].name);
    EXPECT_EQ(kChunkViewport, chunks[2].tag);
    EXPECT_EQ("Viewport 2", chunks[2].name);
    EXPECT_EQ(kChunkThumbnailCamera, chunks[3].tag);
    EXPECT_EQ("", chunks[3].name);
    EXPECT_EQ(TXVAR_FLOAT, chunks[3].type);
    ASSERT_EQ(64u, chunks[3].data.size());
    EXPECT_EQ(0, std::memcmp(thumbnail, chunks[3].data.data(), 64));

    // A second document is used, so what is checked below must have come from the file and not
    // from state left in the first. Both share the same host, whose mode the open sets.
    CEditorDoc reopened(&host);
    ASSERT_TRUE(reopened.OnOpenDocument(path.string()));
    EXPECT_EQ(kModeDominoSet, host.mode);
    EXPECT_FALSE(reopened.IsModified());
    ASSERT_EQ(2, reopened.GetViewportCount());
    EXPECT_EQ("Viewport 2", reopened.GetViewport(1)->GetName());
    // The first viewport was never changed, so it still shows the pane a new viewport starts with.
    EXPECT_EQ(kProjectionPane, reopened.GetViewport(0)->GetActiveIndex());
    EXPECT_EQ(1, reopened.GetViewport(1)->GetActiveIndex());
    ASSERT_EQ(kPaneCameraCount, reopened.GetViewport(1)->GetCameraCount());
    EXPECT_EQ("Side", std::string(reopened.GetViewport(1)->GetCamera(1)->GetName().GetString()));
    EXPECT_FLOAT_EQ(5.0f, reopened.GetViewport(1)->GetCamera(1)->GetCenter().y);
    EXPECT_EQ(CAMERA_ORTHOGRAPHIC, reopened.GetViewport(1)->GetCamera(0)->GetType());
    ASSERT_TRUE(reopened.HasThumbnailCamera());
    EXPECT_EQ(0, std::memcmp(thumbnail, reopened.GetThumbnailCamera(), 64));
    ASSERT_NE(nullptr, reopened.GetLevel());
    EXPECT_EQ(5u, reopened.GetLevel()->GetAllDominoCount());
    CTxWorldObject* readBox = reopened.GetLevel()->GetObject("Box", nullptr, 0xFFFFFFFFu);
    ASSERT_NE(nullptr, readBox);
    EXPECT_EQ(1, reopened.GetLevel()->GetGroup(3)->IsInGroup(readBox));
    EXPECT_STREQ("Stack", reopened.GetLevel()->GetGroup(3)->GetName());
    EXPECT_STREQ("Ana", reopened.GetLevel()->GetAuthor());
    ASSERT_NE(nullptr, readBox->GetPropertyObject("Mass"));
    EXPECT_FLOAT_EQ(2.5f, readBox->GetPropertyObject("Mass")->GetValue().GetFloat());
    reopened.OnCloseDocument();

    // The core reads the same file by itself.
    CTxFileStream stream(CZelString(path.c_str()), TX_FILESTREAM_READ);
    // Only the level is taken from the stream; the viewport and camera chunks after it do not
    // disturb the load. The caller has to destroy the returned object.
    CTxObject* loaded = TumbleMgr_Load(&stream, stream.GetTotalStreamSize(), nullptr, 0);
    auto* alone = dynamic_cast<CTxBasicDominoSet*>(loaded);
    ASSERT_NE(nullptr, alone);
    EXPECT_EQ(5u, alone->GetAllDominoCount());
    TumbleMgr_DestroyObject(alone);
}

// Nothing sets a thumbnail camera here, so the file ends after the level and its single viewport:
// two chunks, not an extra one filled with zeros.
TEST_F(DocumentTest, WithoutAThumbnailCameraNoCameraChunkIsWritten)
{
    NewLevelWithDominoes(1);
    const auto chunks =
        TopChunks(std::string(reinterpret_cast<const char*>(doc->SaveToBytes().data()), doc->SaveToBytes().size()));
    ASSERT_EQ(2u, chunks.size());
    EXPECT_EQ(kLevelTag, chunks[0].tag);
    EXPECT_EQ(kChunkViewport, chunks[1].tag);
}

TEST_F(DocumentTest, AFileOfAnotherKindOrNoneOpensAsAnEmptyLevelAfterTheMessage)
{
    // A well-formed chunk with a tag other than the level's, so it is refused for its kind and not
    // for being unreadable.
    const std::string toyBox = [] {
        ChunkSetPtr set(new CTxChunkSet("Toy", 0x80000320u));
        return ChunkBytes(*set);
    }();
    struct Case
    {
        const char* what;
        // An empty string writes a file of no bytes, while nullopt writes no file, so the two
        // cases stay apart.
        std::optional<std::string> content; // none: no file
    };
    const Case cases[] = {
        {"toy-box item", toyBox},
        {"no chunk", std::string("not a level at all")},
        {"empty", std::string()},
        {"missing", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path path = m_root / (std::string(c.what) + ".set");
        if (c.content)
            WriteFile(path, *c.content);
        m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
        const std::size_t before = Messages().size();
        // The open returns true even though nothing could be read: after the message the document
        // holds a fresh empty level with one viewport, and the caller goes on as usual.
        ASSERT_TRUE(doc->OnOpenDocument(path.string()));
        ASSERT_EQ(before + 1, Messages().size());
        EXPECT_EQ("The file '" + path.string() + "' is not recognized as a valid domino set or machine template set.",
                  Messages().back().text);
        EXPECT_EQ(kModeDominoSet, host.mode);
        ASSERT_NE(nullptr, doc->GetLevel());
        EXPECT_EQ(0u, doc->GetLevel()->GetAllDominoCount());
        EXPECT_EQ(1, doc->GetViewportCount());
    }
}

TEST_F(DocumentTest, ViewportChunksKeepFourCamerasAndChooseTheActiveOne)
{
    ASSERT_TRUE(doc->NewLevel());
    // With its viewports deleted the document saves a level chunk alone, so the viewport chunk
    // appended in each case is the only one the open finds.
    doc->DeleteViewports();
    const std::vector<std::uint8_t> level = doc->SaveToBytes();
    // A camera record with only its centre: the rest takes the pane defaults.
    ChunkSetPtr bare(new CTxChunkSet("Bare", kChunkViewport));
    {
        ChunkSetPtr camera(new CTxChunkSet("Lone", TX_CHUNK_CAMERA));
        const float centre[3] = {1, 2, 3};
        // Three floats, 12 bytes. No other camera value is recorded, so the direction,
        // perspective, style and type checked at the end can only be defaults.
        camera->Append(sizeof(centre), TX_CHUNK_CAMERA_CENTER, "", TXVAR_FLOAT, centre);
        bare->Append(camera.get());
    }
    struct Case
    {
        const char* what;
        std::string chunk;
        int cameras;
        int active; // after the open (a viewport without one gets its first camera)
    };
    // A missing index and a bad one give different results. Four cameras without an index show the
    // last, 3, but with index 7 they show 0. With two cameras a missing index also gives 0, so the
    // choice of the last depends on the list being full.
    const Case cases[] = {
        {"five cameras keep four", ViewportChunk("Five", 5, 1), 4, 1},
        {"four without an index show the fourth", ViewportChunk("Four", 4, std::nullopt), 4, 3},
        {"an index outside the list is ignored", ViewportChunk("Outside", 4, 7), 4, 0},
        {"a negative index is ignored", ViewportChunk("Negative", 2, -1), 2, 0},
        {"two without an index", ViewportChunk("Two", 2, std::nullopt), 2, 0},
        {"missing values take the defaults", ChunkBytes(*bare), 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path path = m_root / "viewport.set";
        WriteFile(path, std::string(level.begin(), level.end()) + c.chunk);
        ASSERT_TRUE(doc->OnOpenDocument(path.string()));
        ASSERT_EQ(1, doc->GetViewportCount());
        CEditorViewport* viewport = doc->GetViewport(0);
        EXPECT_EQ(c.cameras, viewport->GetCameraCount());
        EXPECT_EQ(c.active, viewport->GetActiveIndex());
    }
    // This reads the viewport left by the last case of the table, so the bare chunk must stay last
    // there.
    CTxCamera* lone = doc->GetViewport(0)->GetCamera(0);
    EXPECT_EQ("Lone", std::string(lone->GetName().GetString()));
    EXPECT_FLOAT_EQ(2.0f, lone->GetCenter().y);
    EXPECT_FLOAT_EQ(-20.0f, lone->GetDirection().y);
    EXPECT_FLOAT_EQ(-100.0f, lone->GetDirection().z);
    EXPECT_FLOAT_EQ(45.0f, lone->GetPerspective());
    EXPECT_EQ(2, lone->GetViewSolidsStyle());
    EXPECT_EQ(CAMERA_PERSPECTIVE, lone->GetType());
}

// The whole chunk has active index 2, which is neither the first camera nor the fourth that four
// cameras get without an index. Finding 2 therefore proves that its record was read.
TEST_F(DocumentTest, AChunkCutByTheFilesEndKeepsWhatCameBefore)
{
    ASSERT_TRUE(doc->NewLevel());
    doc->DeleteViewports();
    const std::vector<std::uint8_t> level = doc->SaveToBytes();
    const std::string whole = ViewportChunk("Whole", 4, 2);
    const std::string cut = ViewportChunk("Cut", 4, 2);
    // The cuts run from a few bytes to all but one. The last shows that a single missing byte is
    // enough to drop the viewport, and that no partly read one is added.
    for (std::size_t keep : {std::size_t{3}, std::size_t{20}, cut.size() / 2, cut.size() - 1})
    {
        SCOPED_TRACE(keep);
        const fs::path path = m_root / "cut.set";
        WriteFile(path, std::string(level.begin(), level.end()) + whole + cut.substr(0, keep));
        ASSERT_TRUE(doc->OnOpenDocument(path.string()));
        ASSERT_EQ(1, doc->GetViewportCount());
        EXPECT_EQ("Whole", doc->GetViewport(0)->GetName());
        EXPECT_EQ(2, doc->GetViewport(0)->GetActiveIndex());
    }
}

TEST_F(DocumentTest, ViewportIndexesOutsideTheListAreIgnored)
{
    ASSERT_TRUE(doc->NewLevel());
    doc->AddViewport(nullptr);
    // The second viewport is made active so that an ignored index can be told from one that falls
    // back to 0. With two viewports the valid indexes are 0 and 1, which makes 2 the first one
    // past the end.
    doc->SelectViewport(1);
    for (int index : {-1, 2, 100})
    {
        doc->SelectViewport(index);
        doc->RemoveViewport(index);
        EXPECT_EQ(2, doc->GetViewportCount()) << index;
        EXPECT_EQ(1, doc->GetActiveViewportIndex()) << index;
    }
    // Removing a viewport in front of the active one moves the index from 1 to 0, so the same
    // viewport, "Viewport 2", stays active.
    doc->RemoveViewport(0);
    EXPECT_EQ(0, doc->GetActiveViewportIndex());
    EXPECT_EQ("Viewport 2", doc->GetActiveViewport()->GetName());
}

TEST_F(DocumentTest, SavingKeepsThePreviousContentAsABackupAndLeavesNoTemporaryFile)
{
    NewLevelWithDominoes(1);
    // A folder of its own, so that the listing shows only what the saves put there.
    const fs::path path = m_root / "saves" / "level.set";
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    EXPECT_EQ(std::vector<fs::path>{"level.set"}, FilesIn(path.parent_path())) << "a new file has no backup";
    const std::string first = ReadText(path);

    // The content has to change between the saves. Otherwise the backup and the new file would be
    // equal and the comparisons could not tell which is which.
    ASSERT_NE(nullptr, AddBoxDomino(*doc->GetLevel(), 9.0f));
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    EXPECT_EQ((std::vector<fs::path>{"level.set", "level.set.bak"}), FilesIn(path.parent_path()));
    EXPECT_EQ(first, ReadText(path.string() + kBackupSuffix));
    EXPECT_NE(first, ReadText(path));
}

TEST_F(DocumentTest, ASaveIntoAReadOnlyFolderChangesNothingAndNamesThePathAndReason)
{
    NewLevelWithDominoes(1);
    const fs::path folder = m_root / "locked";
    const fs::path path = folder / "level.set";
    fs::create_directories(folder);
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    // The second save creates the backup, so that the refused save later has both a file and a
    // backup it could damage.
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    const std::string saved = ReadText(path);
    const std::string backup = ReadText(path.string() + kBackupSuffix);
    ASSERT_NE(nullptr, AddBoxDomino(*doc->GetLevel(), 9.0f));
    doc->SetModified();
    {
        // The lock lives only in this block. The folder is writable again before the checks and
        // before the fixture cleans up, and also when the test is skipped, since leaving the block
        // runs the destructor.
        UnwritableFolder locked(folder);
        if (!locked.Held())
            GTEST_SKIP() << "the folder cannot be marked unchangeable on this file system";
        m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
        EXPECT_FALSE(doc->OnSaveDocument(path.string()));
    }
    ASSERT_FALSE(Messages().empty());
    const std::string message = Messages().back().text;
    EXPECT_NE(std::string::npos, message.find(path.string())) << message;
    // "Permission denied" from the bits, "Operation not permitted" from the unchangeable mark.
    const bool reasonNamed = message.find(std::strerror(EACCES)) != std::string::npos ||
                             message.find(std::strerror(EPERM)) != std::string::npos;
    EXPECT_TRUE(reasonNamed) << message;
    EXPECT_EQ(EMsgIcon::Error, Messages().back().style.icon);
    EXPECT_EQ(saved, ReadText(path));
    EXPECT_EQ(backup, ReadText(path.string() + kBackupSuffix));
    EXPECT_EQ((std::vector<fs::path>{"level.set", "level.set.bak"}), FilesIn(folder));
    // A failed save must keep the document modified, or a later close would drop the third domino
    // without asking.
    EXPECT_TRUE(doc->IsModified());
    EXPECT_NE(nullptr, doc->GetLevel());
}

// The replacement in a child whose files may not grow past a limit (the signal ignored, so the
// write fails as on a full disk): the old file, its backup and the folder stay as they were.
TEST_F(DocumentTest, AFullDiskLeavesTheFileAndItsBackupUntouched)
{
    const fs::path folder = m_root / "full";
    const fs::path path = folder / "level.set";
    fs::create_directories(folder);
    const std::string old(100, 'o');
    const std::string oldBackup(50, 'b');
    WriteFile(path, old);
    WriteFile(path.string() + kBackupSuffix, oldBackup);
    const std::vector<char> large(64 * 1024, 'n');

    // The size limit applies to a whole process and the hard limit is lowered with it, so it is
    // set in a child. The test program's own later writes are not affected.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // By default this signal ends the process. When it is ignored, the write returns the error
        // EFBIG, whose text "File too large" is looked for below.
        std::signal(SIGXFSZ, SIG_IGN);
        // The data is 65536 bytes against a limit of 4096, so the write cannot complete.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The result is empty on success and holds the reason on failure.
        const std::optional<std::string> failure = ReplaceFileSafely(path.string(), large.data(), large.size());
        // The exit code is the only thing the parent gets to see: 0 for the expected failure, 1
        // for success or another reason. Using _exit keeps the child from running the test
        // program's exit handlers and flushing output buffers it inherited.
        _exit(failure && failure->find("too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // A child killed by a signal has no exit code, so this comes before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the replacement reports the write's failure";
    EXPECT_EQ(old, ReadText(path));
    EXPECT_EQ(oldBackup, ReadText(path.string() + kBackupSuffix));
    EXPECT_EQ((std::vector<fs::path>{"level.set", "level.set.bak"}), FilesIn(folder));
}

TEST_F(DocumentTest, SavingDuringPlayIsRefusedAndWritesNothing)
{
    NewLevelWithDominoes(1);
    doc->SetModified();
    host.playing = true;
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    const fs::path path = m_root / "play.set";
    EXPECT_FALSE(doc->OnSaveDocument(path.string()));
    // The count is exact: making the level records no message, so the refusal is the only one.
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ("You may not save a domino set when active play is in progress.", Messages()[0].text);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(DocumentTest, AModifiedDocumentAsksBeforeItGoes)
{
    const fs::path path = m_root / "asked.set";
    // goOn is what SaveModified must return, and saved is whether the file must exist afterwards.
    // The two differ only for No, which goes on without writing.
    struct Case
    {
        EMsgAnswer answer;
        bool goOn;
        bool saved;
    };
    for (const Case& c :
         {Case{EMsgAnswer::No, true, false}, Case{EMsgAnswer::Cancel, false, false}, Case{EMsgAnswer::Yes, true, true}})
    {
        SCOPED_TRACE(AnswerName(c.answer));
        fs::remove(path);
        NewLevelWithDominoes(1);
        // No answer is queued at this point, and the exact count further down would also show a
        // question asked in error after it.
        EXPECT_TRUE(doc->SaveModified()) << "an unmodified document asks nothing";
        const std::size_t before = Messages().size();
        ASSERT_TRUE(doc->OnSaveDocument(path.string()));
        // The save above only gives the document its path. With the file removed again, its
        // presence after the question can only come from SaveModified.
        fs::remove(path);
        doc->SetModified();
        m_ui->QueueMessageAnswer(c.answer);
        EXPECT_EQ(c.goOn, doc->SaveModified());
        ASSERT_EQ(before + 1, Messages().size());
        EXPECT_EQ("Save changes to " + path.string() + "?", Messages().back().text);
        EXPECT_EQ(EMsgButtons::YesNoCancel, Messages().back().style.buttons);
        EXPECT_EQ(c.saved, fs::exists(path));
        // Only a save clears the flag. After No the document is still modified, although the
        // caller may go on.
        EXPECT_EQ(!c.saved, doc->IsModified());
    }
}

TEST_F(DocumentTest, ALevelReadOnlyInPartOpensUntitledWithAWarning)
{
    // A level whose group counter record is 3 bytes long: the core refuses that record only.
    constexpr std::uint32_t kGroupCounterTag = 0x8000010Eu;
    const std::uint8_t three[3] = {1, 2, 3};
    ChunkSetPtr root(new CTxChunkSet("Damaged", kLevelTag));
    // The record is declared as a long but carries 3 bytes instead of 4.
    root->Append(sizeof(three), kGroupCounterTag, "odd", TXVAR_LONG, three);
    const fs::path path = m_root / "damaged.set";
    // A good viewport chunk follows the damaged level, to show that reading goes on past the
    // refused record.
    WriteFile(path, ChunkBytes(*root) + ViewportChunk("Kept", 4, 1));
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    ASSERT_TRUE(doc->OnOpenDocument(path.string()));
    ASSERT_EQ(1u, Messages().size());
    EXPECT_NE(std::string::npos, Messages()[0].text.find("'" + path.string() + "' could be read only in part"))
        << Messages()[0].text;
    EXPECT_EQ(1, doc->GetRefusedRecordCount());
    // Being untitled, the document no longer points at the damaged file, so a plain save cannot
    // overwrite it with the part that was read. The modified flag makes closing ask first.
    EXPECT_EQ(kUntitledName, doc->GetPathName());
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(1, doc->GetViewportCount());
    EXPECT_EQ("Kept", doc->GetViewport(0)->GetName());

    // The same level whole opens quietly under its own name.
    NewLevelWithDominoes(1);
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    ASSERT_TRUE(doc->OnOpenDocument(path.string()));
    // Still the one message from the damaged open. The refused count is back at 0, so it belongs
    // to the latest open and does not add up.
    EXPECT_EQ(1u, Messages().size());
    EXPECT_EQ(0, doc->GetRefusedRecordCount());
    EXPECT_EQ(path.string(), doc->GetPathName());
}

// A backup that cannot be made (a folder holds its name) fails the save before the target is
// touched.
TEST_F(DocumentTest, ASaveWhoseBackupFailsLeavesTheTargetUntouched)
{
    NewLevelWithDominoes(1);
    const fs::path folder = m_root / "blocked";
    const fs::path path = folder / "level.set";
    fs::create_directories(folder);
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    const std::string saved = ReadText(path);
    // The folder is given something inside, because an empty one could simply be removed to make
    // room for the backup.
    fs::create_directories(path.string() + kBackupSuffix + "/inside");
    ASSERT_NE(nullptr, AddBoxDomino(*doc->GetLevel(), 9.0f));
    doc->SetModified();
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    EXPECT_FALSE(doc->OnSaveDocument(path.string()));
    ASSERT_EQ(1u, Messages().size());
    EXPECT_NE(std::string::npos, Messages()[0].text.find(path.string()));
    EXPECT_EQ(saved, ReadText(path));
    // The backup name here is still the blocking folder. A temporary file left by the failed save
    // would appear as a third entry.
    EXPECT_EQ((std::vector<fs::path>{"level.set", "level.set.bak"}), FilesIn(folder));
    EXPECT_TRUE(doc->IsModified());
}
