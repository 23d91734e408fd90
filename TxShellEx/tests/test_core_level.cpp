// A level saved by the game core with a preview picture, written at test time through the core's
// own writer, gives the thumbnailer that picture: the program's PNG matches the image library's
// resample of the stored picture, and a level the core saves without a preview gives none.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LevelFixture.h"
#include "TxLevelFile.h"
#include "TxMaterial.h"
#include "TxThumbnail.h"
#include "level_file_fixture.h"

extern char** environ;

namespace
{

namespace fs = std::filesystem;

int RunThumbnailer(const std::vector<std::string>& args)
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    const std::string program = std::string(stage != nullptr ? stage : ".") + "/tumblix-thumbnailer";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int MaxDifference(const CxImage& a, const CxImage& b)
{
    int worst = 0;
    for (std::uint32_t y = 0; y < a.GetHeight(); ++y)
        for (std::uint32_t x = 0; x < a.GetWidth(); ++x)
        {
            std::uint8_t p[4];
            std::uint8_t q[4];
            a.GetPixelColor(x, y, p[0], p[1], p[2], p[3]);
            b.GetPixelColor(x, y, q[0], q[1], q[2], q[3]);
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(p[c]) - int(q[c])));
        }
    return worst;
}

class CoreLevelThumbnail : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string name = (fs::temp_directory_path() / "txcorelevel.XXXXXX").string();
        folder = mkdtemp(name.data());
        TumbleMgr_Init();
        load = FindLoad();
        ASSERT_NE(nullptr, load);
    }
    void TearDown() override
    {
        TumbleMgr_Destroy();
        fs::remove_all(folder);
    }

    // A new level from the core with some dominoes, given the picture as its preview when there
    // is one, saved by the core to a file.
    void SaveLevel(const fs::path& path, const CxImage* picture)
    {
        auto* level = static_cast<CTxBasicDominoSet*>(load(nullptr, 0, nullptr, 0));
        ASSERT_NE(nullptr, level);
        level->SetName("Thumbnailed");
        for (int i = 0; i < 4; ++i)
            ASSERT_NE(nullptr, AddBoxDomino(*level, 3.0f * static_cast<float>(i)));
        if (picture != nullptr)
        {
            const txfixture::Bytes png = txfixture::Encode(*picture, ZEL_IMAGE_FORMAT_PNG);
            CTxMemoryStream source(png.data(), static_cast<ZELDWORD>(png.size()), 0);
            void* material = headless.video->gfxLoadMaterial(&source, static_cast<std::uint32_t>(png.size()), nullptr,
                                                             TXMATERIAL_PNG, 0, nullptr, nullptr);
            ASSERT_NE(nullptr, material);
            auto* thumbnail = new CTxMaterial(static_cast<CZelVMaterial*>(material));
            level->SetPreviewThumbnail(thumbnail);
            thumbnail->Release();
            headless.video->gfxFreeMaterial(material);
        }
        CTxMemoryStream stream(0);
        ASSERT_EQ(0, TxSaveDominoSet(level, &stream));
        std::ofstream(path, std::ios::binary)
            .write(static_cast<const char*>(stream.GetBasePointer()),
                   static_cast<std::streamsize>(stream.GetTotalBytesProcessed()));
        TumbleMgr_DestroyObject(level);
    }

    fs::path folder;
    HeadlessVideo headless;
    LoadFunction load = nullptr;
};

TEST_F(CoreLevelThumbnail, TheCoresPreviewIsTheThumbnail)
{
    // Sides the video engine keeps as they are (powers of two), so the stored picture is this one.
    const CxImage picture = txfixture::Pattern(64, 32);
    const fs::path level = folder / "saved.set";
    SaveLevel(level, &picture);

    // The picture the core stored is the one given.
    CTxFileReadStream stream(level.string());
    CxImage stored;
    ASSERT_EQ(TX_THUMBNAIL_OK, TxLoadPreviewImage(stream, stored));
    ASSERT_EQ(64u, stored.GetWidth());
    ASSERT_EQ(32u, stored.GetHeight());
    EXPECT_LE(MaxDifference(picture, stored), 1);

    // The program's thumbnail is the image library's own resample of it.
    const fs::path output = folder / "saved.png";
    ASSERT_EQ(0, RunThumbnailer({"-s", "48", level.string(), output.string()}));
    CxImage written;
    ASSERT_TRUE(written.Load(output.c_str(), ZEL_IMAGE_FORMAT_PNG));
    CxImage expected(stored);
    ASSERT_TRUE(expected.Resample2(48, 24));
    ASSERT_EQ(48u, written.GetWidth());
    ASSERT_EQ(24u, written.GetHeight());
    EXPECT_LE(MaxDifference(expected, written), 2);
}

TEST_F(CoreLevelThumbnail, ALevelSavedWithoutAPreviewGetsNone)
{
    const fs::path level = folder / "plain.set";
    SaveLevel(level, nullptr);
    const fs::path output = folder / "plain.png";
    EXPECT_EQ(1, RunThumbnailer({"-s", "48", level.string(), output.string()}));
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(folder), fs::directory_iterator())) << "only the level is there";
}

} // namespace
