// The thumbnailer's walk, decode, fit and write: which picture a level gives, the files that give
// none (cleanly: no output, no temporary left), the image formats, the bytes read on a large
// level and the program's exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

#include "LevelFixture.h"
#include "TxThumbnail.h"
#include "zelMemoryStream.h"

// POSIX leaves this declaration to the program; RunProgram passes it on so that the child gets the
// test's own environment.
extern char** environ;

namespace
{

using namespace txfixture;
namespace fs = std::filesystem;

// Three pictures told apart by their size.
const CxImage kPictureA = Pattern(8, 4);
const CxImage kPictureB = Pattern(5, 9);
const CxImage kPictureC = Pattern(6, 6);

// PNG keeps each pixel exactly, so the walk test can ask for a difference of 0 after decoding.
Bytes Png(const CxImage& image)
{
    return Encode(image, ZEL_IMAGE_FORMAT_PNG);
}

// Owns a fresh folder for one test and deletes it with all its contents at the end of the scope.
// Pass it by reference: a copy's destructor would delete the folder while the original still uses
// it.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp replaces the X's in place, so the name must be a writable string, not a
        // temporary's constant text.
        std::string name = (fs::temp_directory_path() / "txthumb.XXXXXX").string();
        m_Path = mkdtemp(name.data());
    }
    ~TempFolder() { fs::remove_all(m_Path); }
    fs::path operator/(const std::string& name) const { return m_Path / name; }
    const fs::path& Path() const { return m_Path; }
    // Names of the files in the folder.
    std::vector<std::string> List() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_Path))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order; sorting lets a test compare the result with a
        // literal list.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path m_Path;
};

void WriteFile(const fs::path& path, const Bytes& bytes)
{
    // Opening truncates, so one path can serve case after case, and the stream closes on return,
    // before the thumbnailer opens the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Gives the largest gap in any of the four channels over all pixels. The loops run to a's size
// only, so callers check first that both pictures have the same size; 0 means identical.
int MaxDifference(const CxImage& a, const CxImage& b)
{
    int worst = 0;
    for (std::uint32_t y = 0; y < a.GetHeight(); ++y)
        for (std::uint32_t x = 0; x < a.GetWidth(); ++x)
        {
            std::uint8_t p[4], q[4];
            a.GetPixelColor(x, y, p[0], p[1], p[2], p[3]);
            b.GetPixelColor(x, y, q[0], q[1], q[2], q[3]);
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(p[c]) - int(q[c])));
        }
    return worst;
}

// ---------------------------------------------------------------------------------------------
// Which picture the walk takes

struct WalkCase
{
    const char* name;
    Bytes file;
    ETxThumbnailResult result;
    // Null for the failing cases, where only the result code is compared.
    const CxImage* picture; // the picture expected with TX_THUMBNAIL_OK
};

std::vector<WalkCase> WalkCases()
{
    // A preview container with no children: it marks the point from which images count without
    // supplying one itself.
    const Bytes emptyPreview = Container(kPreview, "", {});
    return {
        {"level saved with a preview", Level(Png(kPictureA)), TX_THUMBNAIL_OK, &kPictureA},
        {"an image before the preview is passed over",
         Container(kLevelRoot, "L", {Material("Earlier", Png(kPictureB)), PreviewRecord(Png(kPictureA))}),
         TX_THUMBNAIL_OK, &kPictureA},
        {"a second preview changes nothing",
         Container(kLevelRoot, "L", {PreviewRecord(Png(kPictureA)), PreviewRecord(Png(kPictureB))}), TX_THUMBNAIL_OK,
         &kPictureA},
        {"an empty preview, then a second one: the first image after the first preview counts",
         Container(kLevelRoot, "L", {emptyPreview, U32(kGroupCounter, 1), PreviewRecord(Png(kPictureB))}),
         TX_THUMBNAIL_OK, &kPictureB},
        {"the image deep in a later container",
         Container(kLevelRoot, "L",
                   {Container(kLevelHeader, "", {emptyPreview}), DominoRecord(1, 10),
                    Container(0x80000101u, "", {Container(0x80000999u, "deep", {Material("World", Png(kPictureC))})})}),
         TX_THUMBNAIL_OK, &kPictureC},
        {"top-level records, no root",
         [&] {
             // Both records stand side by side at the start of the file, so the walk can't rely on
             // an enclosing container to bound them.
             Bytes file = emptyPreview;
             Append(file, ImageRecord(Png(kPictureC)));
             return file;
         }(),
         TX_THUMBNAIL_OK, &kPictureC},
        {"an image record of size 0 ends the walk",
         Container(kLevelRoot, "L", {Container(kPreview, "", {ImageRecord(Bytes())}), ImageRecord(Png(kPictureA))}),
         TX_THUMBNAIL_EMPTY_PICTURE, nullptr},
        {"a level without a preview",
         [&] {
             // There is an image here, but no preview comes before it, so it must not be taken as
             // a fallback.
             Bytes file = Level(Bytes());
             Append(file, Material("Pack", Png(kPictureA)));
             return file;
         }(),
         TX_THUMBNAIL_NO_PICTURE, nullptr},
        {"a preview with no image after it",
         Container(kLevelRoot, "L", {ImageRecord(Png(kPictureA)), emptyPreview, DominoRecord(1, 10)}),
         TX_THUMBNAIL_NO_PICTURE, nullptr},
        {"undecodable image bytes", Level(Bytes(200, 0x42)), TX_THUMBNAIL_UNDECODABLE, nullptr},
        {"a GIF is recognised but not decoded", Level(Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}),
         TX_THUMBNAIL_UNDECODABLE, nullptr},
    };
}

TEST(TxThumbnailWalk, TakesTheFirstImageAfterTheFirstPreview)
{
    for (const WalkCase& c : WalkCases())
    {
        SCOPED_TRACE(c.name);
        CZelMemoryStream stream(c.file.data(), ZELDWORD(c.file.size()), 0);
        CxImage image;
        // A failed ASSERT leaves the whole test, so later cases don't run; the trace above names
        // the case that stopped it.
        ASSERT_EQ(TxLoadPreviewImage(stream, image), c.result);
        if (c.picture)
        {
            ASSERT_EQ(image.GetWidth(), c.picture->GetWidth());
            ASSERT_EQ(image.GetHeight(), c.picture->GetHeight());
            EXPECT_EQ(MaxDifference(image, *c.picture), 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Files that give no thumbnail leave nothing behind

void ExpectNoThumbnail(const TempFolder& folder, const fs::path& input, const std::string& why,
                       ETxThumbnailResult expected = TX_THUMBNAIL_OK, std::uint32_t size = 64)
{
    SCOPED_TRACE(why);
    const fs::path output = folder / "thumb.png";
    // Clears what an earlier call may have left, so the checks below speak about this run alone.
    // Removing a file that isn't there is no error.
    fs::remove(output);
    const ETxThumbnailResult result = TxWriteThumbnail(input.string(), output.string(), size);
    EXPECT_NE(result, TX_THUMBNAIL_OK);
    // TX_THUMBNAIL_OK, the default, stands for "any failure will do", since it can never be the
    // result wanted here.
    if (expected != TX_THUMBNAIL_OK)
    {
        EXPECT_EQ(result, expected);
    }
    EXPECT_FALSE(fs::exists(output));
    // Searches inside each name, so a temporary built on the output name, such as "thumb.png.tmp",
    // is caught too, while the input level.set is ignored.
    for (const std::string& name : folder.List())
        EXPECT_EQ(name.find("thumb.png"), std::string::npos) << "left behind: " << name;
}

TEST(TxThumbnailWrite, BadFilesGiveNoThumbnailAndNoStrayFile)
{
    TempFolder folder;
    ExpectNoThumbnail(folder, folder / "missing.set", "a missing file", TX_THUMBNAIL_UNREADABLE);
    ExpectNoThumbnail(folder, folder.Path(), "a folder", TX_THUMBNAIL_UNREADABLE);
    {
        // 16384 × 16384 is over the image class's pixel cap: refused before any resampling.
        const fs::path input = folder / "level.set";
        // The picture is square so that both sides reach the asked size; the 8 × 4 one would come
        // out as 16384 × 8192, half the pixels.
        WriteFile(input, Level(Png(kPictureC)));
        ExpectNoThumbnail(folder, input, "a size over the caps", TX_THUMBNAIL_TOO_LARGE, CxImage::kMaxSide);
        fs::remove(input);
    }

    const Bytes level = Level(Png(kPictureA));
    // The image record's size field, found by its tag.
    const Bytes tag{0x27, 0x01, 0x00, 0xC0};
    // A record's 32-bit size stands directly before its tag, hence the 4 bytes back: a tag found
    // at offset 100 puts the size field at 96.
    const std::size_t imageAt =
        std::size_t(std::search(level.begin(), level.end(), tag.begin(), tag.end()) - level.begin()) - 4;
    const std::string text = "just some notes, not a level\n";
    std::vector<std::pair<std::string, Bytes>> files{
        {"an empty file", Bytes()},
        {"a text file", Bytes(text.begin(), text.end())},
        {"a level without a preview", Level(Bytes())},
        {"undecodable image bytes", Level(Bytes(300, 0x17))},
    };
    // Top-level records (no parent to catch the size): the image record claims more than the file has.
    for (ZELDWORD claimed : {ZELDWORD(0xFFFFFFFFu), ZELDWORD(0x7FFFFFFFu)})
    {
        Bytes file = Container(kPreview, "", {});
        // The image record starts where the preview ends, so this offset is also that of its size
        // field.
        const std::size_t at = file.size();
        Append(file, ImageRecord(Png(kPictureA)));
        // Adding even 1 to 0xFFFFFFFF wraps to 0 in 32 bits, while 0x7FFFFFFF is the largest value
        // that stays positive as a signed number; a bounds check has to hold for both.
        zelStoreLE32(file.data() + at, claimed);
        files.push_back({"an image record larger than the file: " + std::to_string(claimed), file});
    }
    {
        Bytes file = Container(kPreview, "", {});
        const std::size_t at = file.size();
        Append(file, ImageRecord(Png(kPictureA)));
        // The size counts the record from its own size field on. For a record at 40 in a file of
        // 240 bytes the true size is 200, and 201 is stored.
        zelStoreLE32(file.data() + at, ZELDWORD(file.size() - at + 1));
        files.push_back({"an image record one byte past the end", file});
    }
    {
        Bytes file = level;
        // The material's texture matrix record (74 bytes) follows the image; 75 more reach past
        // the material.
        zelStoreLE32(file.data() + imageAt, zelLoadLE32(file.data() + imageAt) + 75);
        files.push_back({"an image record running past its material", file});
    }
    // A cut file: every length short of the whole.
    for (std::size_t cut = 0; cut < level.size(); ++cut)
        files.push_back({"cut at " + std::to_string(cut), Bytes(level.begin(), level.begin() + std::ptrdiff_t(cut))});

    // These cases ask for no particular result: a cut, for example, may fall in a header or in the
    // middle of the picture, and the failure may differ with it.
    for (const auto& [why, bytes] : files)
    {
        const fs::path input = folder / "level.set";
        WriteFile(input, bytes);
        ExpectNoThumbnail(folder, input, why);
    }
}

// ---------------------------------------------------------------------------------------------
// Formats and sizes: the thumbnail is the image library's own decode and resample

TEST(TxThumbnailWrite, EveryDetectedFormatIsFittedToTheAskedSize)
{
    struct SizeCase
    {
        std::uint32_t width, height, size, expectWidth, expectHeight;
    };
    // The longer side becomes the asked size and the other follows in proportion, rounded: 24 × 20
    // / 40 = 12. For 100 × 1 that gives 0.1, which is held at 1.
    const SizeCase sizes[] = {
        {40, 24, 20, 20, 12},  // wide, made smaller
        {24, 40, 64, 38, 64},  // tall, made larger (24 × 64 / 40 = 38.4)
        {16, 16, 16, 16, 16},  // already the size
        {100, 1, 10, 10, 1},   // the shorter side never drops to 0
        {1, 1, 128, 128, 128}, // a single pixel
    };
    const int formats[] = {ZEL_IMAGE_FORMAT_PNG,  ZEL_IMAGE_FORMAT_JPEG, ZEL_IMAGE_FORMAT_BMP,
                           ZEL_IMAGE_FORMAT_TIFF, ZEL_IMAGE_FORMAT_TGA,  ZEL_IMAGE_FORMAT_PCX};
    TempFolder folder;
    for (int format : formats)
        for (const SizeCase& s : sizes)
        {
            SCOPED_TRACE("format " + std::to_string(format) + ", " + std::to_string(s.width) + " x " +
                         std::to_string(s.height) + " to " + std::to_string(s.size));
            const Bytes encoded = Encode(Pattern(s.width, s.height), format);
            ASSERT_FALSE(encoded.empty());
            const fs::path input = folder / "level.set";
            const fs::path output = folder / "thumb.png";
            WriteFile(input, Level(encoded));
            ASSERT_EQ(TxWriteThumbnail(input.string(), output.string(), s.size), TX_THUMBNAIL_OK);

            CxImage written;
            ASSERT_TRUE(written.Load(output.string().c_str(), ZEL_IMAGE_FORMAT_PNG));
            // Shows that the bytes are recognised as the format under test, so that a pass can't
            // come from some other decoder.
            EXPECT_EQ(CxImage::DetectFormat(encoded.data(), encoded.size()), format);
            ASSERT_EQ(written.GetWidth(), s.expectWidth);
            ASSERT_EQ(written.GetHeight(), s.expectHeight);
            // Decoded from the encoded bytes rather than taken from Pattern, so what JPEG loses is
            // lost on both sides of the comparison.
            CxImage expected(encoded.data(), encoded.size(), ZEL_IMAGE_FORMAT_UNKNOWN);
            // At equal size, as with 16 × 16 to 16, the decoded picture is compared without
            // resampling.
            if (expected.GetWidth() != s.expectWidth || expected.GetHeight() != s.expectHeight)
            {
                ASSERT_TRUE(expected.Resample2(s.expectWidth, s.expectHeight));
            }
            EXPECT_LE(MaxDifference(written, expected), 1);
            // Nothing but input and output may remain, so a temporary left after a success fails
            // here as well.
            EXPECT_EQ(folder.List(), (std::vector<std::string>{"level.set", "thumb.png"}));
        }
}

TEST(TxThumbnailWrite, ReplacesAnOldThumbnailAndTakesLongNames)
{
    TempFolder folder;
    // Deeper than 260 characters: the whole name is used.
    fs::path deep = folder.Path();
    // Each step adds 33 characters, separator included, so the path passes 300 while every single
    // name stays short.
    while (deep.string().size() <= 300)
        deep /= "a-folder-with-a-rather-long-name";
    fs::create_directories(deep);
    // On POSIX a backslash is an ordinary character in a name and must not be taken for a
    // separator.
    const fs::path input = deep / "level with spaces and a \\ backslash.set";
    const fs::path output = deep / "thumb.png";
    WriteFile(input, Level(Png(kPictureA)));
    // These three bytes are no picture, so the load below succeeds only if the old file was really
    // replaced.
    WriteFile(output, Bytes{'o', 'l', 'd'});
    ASSERT_EQ(TxWriteThumbnail(input.string(), output.string(), 16), TX_THUMBNAIL_OK);
    CxImage written;
    ASSERT_TRUE(written.Load(output.string().c_str(), ZEL_IMAGE_FORMAT_UNKNOWN));
    EXPECT_EQ(written.GetWidth(), 16u);
    EXPECT_EQ(written.GetHeight(), 8u);
}

// ---------------------------------------------------------------------------------------------
// Only headers and the picture are read

TEST(TxThumbnailWalk, ReadsOnlyHeadersAndThePictureOfALargeLevel)
{
    constexpr ZELDWORD kDominoes = 4096;
    constexpr std::size_t kDominoPayload = 1000;
    const Bytes jpeg = Encode(Pattern(256, 256), ZEL_IMAGE_FORMAT_JPEG);
    const Bytes level = Level(jpeg, kDominoes, kDominoPayload);
    // The payloads alone make 4,096,000 bytes, a little under 4 MiB; record headers and the
    // picture carry the level over it.
    ASSERT_GT(level.size(), 4u * 1024u * 1024u);
    TempFolder folder;
    WriteFile(folder / "big.set", level);

    CTxFileReadStream stream((folder / "big.set").string());
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(TxFindPreviewImage(stream, bytes), TX_THUMBNAIL_OK);
    // The finder hands back the picture still encoded, byte for byte; decoding is a separate step.
    EXPECT_EQ(bytes, jpeg);
    // Root, header, preview, material, GUID, image: each header is looked at through a window of
    // at most 64 bytes, and the GUID's data is skipped, not read.
    constexpr std::uint64_t kHeaders = 6;
    constexpr std::uint64_t kHeaderWindow = 64;
    // The allowance beyond the picture is 6 × 64 = 384 bytes, far too little for 4096 dominoes, so
    // the walk has to stop at the image.
    EXPECT_LE(stream.GetBytesRead(), jpeg.size() + kHeaders * kHeaderWindow);
    // The lower bound shows that the counter does count the picture's bytes; one stuck at 0 would
    // pass the check above.
    EXPECT_GE(stream.GetBytesRead(), jpeg.size());
}

TEST(TxThumbnailWalk, LevelWithoutPreviewIsWalkedWithoutReadingData)
{
    // The payloads come to 200 × 5000 = 1,000,000 bytes, so the limit below is over 100,000, while
    // 600 header windows of 64 bytes would need 38,400.
    const Bytes level = Level(Bytes(), 200, 5000);
    TempFolder folder;
    WriteFile(folder / "plain.set", level);
    CTxFileReadStream stream((folder / "plain.set").string());
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(TxFindPreviewImage(stream, bytes), TX_THUMBNAIL_NO_PICTURE);
    // About 3 headers per domino, none of the payloads.
    EXPECT_LT(stream.GetBytesRead(), level.size() / 10);
}

// ---------------------------------------------------------------------------------------------
// The program

int RunProgram(const std::vector<std::string>& args)
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    const std::string program = std::string(stage ? stage : ".") + "/tumblix-thumbnailer";
    // By convention the program's own name comes first, and the list must end in a null pointer.
    // The entries point into program and args, which outlive the call.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number instead of setting errno, so anything but 0 is a
    // failure. The -1 can't be mistaken for an exit code, which lies in 0 to 255.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // Waiting also reaps the child. One killed by a signal has no exit code and gives -1, so a
    // crash matches none of the expected codes.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(TxThumbnailProgram, ExitCodesAndOutput)
{
    TempFolder folder;
    const std::string good = (folder / "good.set").string();
    const std::string plain = (folder / "plain.set").string();
    const std::string output = (folder / "out.png").string();
    WriteFile(good, Level(Png(kPictureB)));
    WriteFile(plain, Level(Bytes()));

    // The failing runs come before the good one, so that the output's absence can be checked after
    // them. Exit code 1 means a valid call that gave no thumbnail, 2 a wrong command line.
    EXPECT_EQ(RunProgram({"-s", "18", plain, output}), 1);
    EXPECT_FALSE(fs::exists(output));
    const std::vector<std::vector<std::string>> usage{
        {},
        {"-s", "0", good, output},
        {"-s", "abc", good, output},
        {"-s", "-5", good, output},
        {"-s", "16385", good, output},
        {"-x", "18", good, output},
        {"-s", "18", good},
        {"-s", "18", good, output, "extra"},
    };
    for (const auto& args : usage)
        EXPECT_EQ(RunProgram(args), 2) << args.size() << " arguments";
    EXPECT_FALSE(fs::exists(output));

    ASSERT_EQ(RunProgram({"-s", "18", good, output}), 0);
    CxImage written;
    ASSERT_TRUE(written.Load(output.c_str(), ZEL_IMAGE_FORMAT_PNG));
    EXPECT_EQ(written.GetWidth(), 10u); // 5 × 18 / 9
    EXPECT_EQ(written.GetHeight(), 18u);
}

} // namespace
