// The editor's first-run sample and its starting sets as the editor opens them: each staged file
// read back by TumbleMgr_Load with the standard pack as template set, with its preview picture and
// the objects it promises; "Meadow"'s sky made as the editor's Add Sky makes one, its material
// resolved from the pack; and a fresh compile giving the staged bytes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CxImage.h"
#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxMachine.h"
#include "TxMaterial.h"
#include "TxScript.h"
#include "TxSubdivision.h"
#include "level_file_fixture.h"
#include "zelVMaterial.h"
#include "zelVTexture.h"

namespace fs = std::filesystem;

namespace
{

std::vector<std::uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

const fs::path kStage = STAGE_DIR;

// A staged set loaded in this process, with the staged standard pack as its template set.
class LoadedSet
{
public:
    explicit LoadedSet(const fs::path& path)
    {
        TumbleMgr_Init();
        TumbleMgr_AddConsole(console.Get());
        auto* stream = new CTxFileStream(CZelString((kStage / "Data/std.ats").c_str()), TX_FILESTREAM_READ);
        pack = dynamic_cast<CTxMachineTemplateSet*>(
            TumbleMgr_Load(stream, stream->GetTotalStreamSize(), nullptr, TX_SET_LOAD_CATALOG_ONLY));
        stream->Release();
        const std::vector<std::uint8_t> bytes = ReadBytes(path);
        CTxMemoryStream memory(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
        level = dynamic_cast<CDominoSet*>(FindLoad()(&memory, static_cast<ZELDWORD>(bytes.size()), pack, 0));
    }
    ~LoadedSet()
    {
        if (level != nullptr)
            TumbleMgr_DestroyObject(level);
        if (pack != nullptr)
            TumbleMgr_DestroyObject(pack);
        TumbleMgr_Destroy();
    }
    LoadedSet(const LoadedSet&) = delete;
    LoadedSet& operator=(const LoadedSet&) = delete;

    HeadlessVideo headless;
    LevelConsole console;
    CTxMachineTemplateSet* pack = nullptr;
    CDominoSet* level = nullptr;
};

struct Sample
{
    const char* description; // content/src/samples/<name>.lua
    const char* staged;      // under the stage
    const char* name;
    std::uint32_t dominoes;
    std::vector<const char*> objects;
};

const std::vector<Sample>& Samples()
{
    static const std::vector<Sample> samples = {
        {"first_set", "Extras/Your First Domino Set.set", "Your First Domino Set", 10, {"Floor"}},
        {"table_top", "Data/Templates/Basic/Table Top.set", "Table Top", 0, {"Floor", "Table", "Table Leg 4"}},
        {"empty_floor", "Data/Templates/Basic/Empty Floor.set", "Empty Floor", 0, {"Floor"}},
        {"meadow", "Data/Templates/Outdoor/Meadow.set", "Meadow", 0, {"Meadow", "Sky"}},
    };
    return samples;
}

// The preview: the compiler's 256 x 256 picture from above, the floor filling much of it (no sky
// dome hiding it), the dominoes on it when the set has any.
void ExpectPreview(CDominoSet* level, bool dominoes)
{
    ASSERT_NE(nullptr, level->GetPreviewThumbnail());
    CZelVMaterial* preview = level->GetPreviewThumbnail()->GetInternalData();
    ASSERT_NE(nullptr, preview);
    ASSERT_NE(nullptr, preview->GetTexture(0));
    const CxImage* picture = preview->GetTexture(0)->GetImage();
    ASSERT_NE(nullptr, picture);
    ASSERT_EQ(256u, picture->GetWidth());
    ASSERT_EQ(256u, picture->GetHeight());
    int floor = 0, ivory = 0;
    for (std::uint32_t y = 0; y < 256; ++y)
        for (std::uint32_t x = 0; x < 256; ++x)
        {
            std::uint8_t r, g, b, a;
            picture->GetPixelColor(x, y, r, g, b, a);
            floor += r == 156 && g == 122 && b == 84 ? 1 : 0;
            ivory += r == 240 && g == 236 && b == 222 ? 1 : 0;
        }
    EXPECT_GT(floor, 256 * 256 / 4);
    EXPECT_EQ(dominoes, ivory > 0) << ivory;
}

} // namespace

TEST(Samples, EachLoadsWithItsPreviewCamerasAndObjects)
{
    for (const Sample& sample : Samples())
    {
        SCOPED_TRACE(sample.staged);
        LoadedSet loaded(kStage / sample.staged);
        CDominoSet* level = loaded.level;
        ASSERT_NE(nullptr, level) << loaded.console.Dump();
        EXPECT_STREQ(sample.name, level->GetName());
        EXPECT_EQ(sample.dominoes, level->GetAllDominoCount());
        for (const char* object : sample.objects)
            EXPECT_NE(nullptr, level->GetObject(object, nullptr, 0xFFFFFFFFu)) << object;
        EXPECT_NE(nullptr, level->GetCheckpoint('A'));
        EXPECT_NE(nullptr, level->GetOverheadCamera());
        ExpectPreview(level, sample.dominoes != 0);
        EXPECT_EQ(0, loaded.console.Count(TX_MSG_ERROR, "")) << loaded.console.Dump();
    }
}

// The sample walks a new author through the toolbars in its comments.
TEST(Samples, TheFirstSetsCommentsNameTheToolbars)
{
    LoadedSet loaded(kStage / "Extras/Your First Domino Set.set");
    ASSERT_NE(nullptr, loaded.level) << loaded.console.Dump();
    const std::string comments = loaded.level->GetComments();
    for (const char* toolbar : {"Dominoes toolbar", "Shapes toolbar", "Widgets toolbar", "Cameras toolbar", "Play"})
        EXPECT_NE(std::string::npos, comments.find(toolbar)) << toolbar;
}

// The sky as Add Sky makes it: named "Sky", radius 1000 and 20 iterations, scenic, normals
// flipped, not tiled, self-lit, the pack's "CLOUDY_N.JPG" on its mesh, and its turning script.
TEST(Samples, TheMeadowsSkyIsTheEditorsSkySphere)
{
    LoadedSet loaded(kStage / "Data/Templates/Outdoor/Meadow.set");
    ASSERT_NE(nullptr, loaded.level) << loaded.console.Dump();
    ASSERT_NE(nullptr, loaded.pack);
    CTxWorldObject* sky = loaded.level->GetObject("Sky", nullptr, 0xFFFFFFFFu);
    ASSERT_NE(nullptr, sky);
    EXPECT_FLOAT_EQ(1000.0f, sky->GetProperty("Radius")->GetFloat());
    EXPECT_EQ(20u, sky->GetProperty("Iterations")->GetLong());
    EXPECT_EQ(TX_BODY_SCENIC, sky->GetPhysicsBodyType());
    EXPECT_NE(0, sky->GetProperty("FlipNormals")->GetBool());
    EXPECT_EQ(0, sky->GetProperty("AllowTiling")->GetBool(1));
    EXPECT_NE(0, sky->GetProperty("SelfIlluminate")->GetBool());
    CTxModelSubdivisionInfo mesh(sky);
    EXPECT_NE(0u, mesh.GetVertexCount());
    ASSERT_NE(nullptr, mesh.GetMaterial());
    EXPECT_STREQ("CLOUDY_N.JPG", mesh.GetMaterial()->GetName());
    EXPECT_TRUE(mesh.GetMaterial()->GetGUID() == loaded.pack->GetMaterialGUID("CLOUDY_N.JPG"));
    ASSERT_EQ(1, sky->GetLuaScriptCount());
    EXPECT_STREQ("Script1", sky->GetLuaScript(0)->GetName());
    EXPECT_STREQ("function OnSimulationBegin(world_object) \r\n"
                 "\tworld_object:SetExecuteActionLoopFlag(1); \r\n"
                 "end \r\n"
                 "\r\n"
                 "function OnAction(world_object, dt)\r\n"
                 "\tlocal m = { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1 };\r\n"
                 "\tMatBuildByRotation(0,1,0, dt * 0.01, m);\r\n"
                 "\tworld_object:Transform(m,0);\r\n"
                 "end\r\n",
                 sky->GetLuaScript(0)->GetContent().GetString());
}

// A fresh compile of each description gives the staged bytes.
TEST(Samples, RebuildsAreByteIdentical)
{
    const fs::path folder = fs::temp_directory_path() / ("samples_test_" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const Sample& sample : Samples())
    {
        SCOPED_TRACE(sample.staged);
        const fs::path out = folder / "again.set";
        const std::string command = std::string("'") + TXLEVELC + "' level '" + SAMPLES_SOURCE_DIR + "/" +
                                    sample.description + ".lua' --out '" + out.string() + "' --solution '" +
                                    (folder / "again.sol").string() + "' --std '" + (kStage / "Data/std.ats").string() +
                                    "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        EXPECT_TRUE(ReadBytes(out) == ReadBytes(kStage / sample.staged));
    }
    fs::remove_all(folder);
}
