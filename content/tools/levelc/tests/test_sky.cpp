// The level description's sky{}: the same object as the sphere{} that the editor's Add Sky steps
// describe (compiled to the same bytes), only the standard pack's skies on it, and a sky in every
// shipped level and the menu room.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// A file that cannot be opened reads as an empty string, the same as an empty file, so the tests
// check for emptiness before they compare. Binary mode keeps every byte as it is on disk.
std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class SkyBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's folder.
        // Within one process the tests run in turn, and TearDown removes the folder before the
        // next one makes it again.
        folder = fs::temp_directory_path() / ("txlevelc_sky_" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Compiles the description; the level's bytes, or empty with the compiler's errors.
    std::string Compile(const std::string& name, const std::string& description, std::string* errors = nullptr)
    {
        const fs::path source = folder / (name + ".lua");
        // The unnamed stream closes at the end of this statement, so the description is fully on
        // disk before the compiler is started.
        std::ofstream(source, std::ios::binary) << description;
        const fs::path out = folder / (name + ".set");
        const fs::path stderrFile = folder / (name + ".err");
        // The line goes through a shell: the quotes keep a path with spaces as one argument, and
        // 2> catches the compiler's messages in a file that can be read back.
        const std::string command = std::string("'") + TXLEVELC_PATH + "' level '" + source.string() + "' --out '" +
                                    out.string() + "' --solution '" + (folder / (name + ".sol")).string() +
                                    "' --std '" + TXLEVELC_STD_PACK + "' 2> '" + stderrFile.string() + "'";
        const int status = std::system(command.c_str());
        if (errors != nullptr)
            *errors = ReadAll(stderrFile);
        // Only a normal exit with code 0 counts as compiled. Any other ending gives the empty
        // string, even if an output file was written.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return {};
        return ReadAll(out);
    }

    fs::path folder;
};

const char* const kHead = "level{name = \"Sky Test\", author = \"Ostrane\"}\n"
                          "floor{name = \"Table\", size = {40, 40}, material = \"wood_table\"}\n";

// The sphere Add Sky makes, written out step by step (as the Meadow starting set does).
std::string AddSkySphere(const std::string& material)
{
    // The doubled backslashes leave \r, \n and \t in the Lua source, where Lua turns them into the
    // control characters. The .. operators then join the pieces into one script text.
    return "sphere{name = \"Sky\", material = \"" + material +
           "\",\n"
           "  properties = {Radius = 1000, Iterations = 20, Instance = \"Scenic\", FlipNormals = true,\n"
           "                AllowTiling = false, SelfIlluminate = true},\n"
           "  scripts = {{name = \"Script1\", text = \"function OnSimulationBegin(world_object) \\r\\n\"\n"
           "    .. \"\\tworld_object:SetExecuteActionLoopFlag(1); \\r\\n\" .. \"end \\r\\n\" .. \"\\r\\n\"\n"
           "    .. \"function OnAction(world_object, dt)\\r\\n\"\n"
           "    .. \"\\tlocal m = { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1 };\\r\\n\"\n"
           "    .. \"\\tMatBuildByRotation(0,1,0, dt * 0.01, m);\\r\\n\"\n"
           "    .. \"\\tworld_object:Transform(m,0);\\r\\n\" .. \"end\\r\\n\"}},\n"
           "}\n";
}

TEST_F(SkyBuilderTest, SkyIsTheSphereAddSkyMakes)
{
    struct Case
    {
        const char* call;
        const char* material;
    };
    // The first case fixes the default: a sky without a material must equal the sphere with
    // CLOUDY_N.JPG. Both sides start with kHead, so a difference in bytes can only come from the
    // sky.
    const Case cases[] = {{"sky{}", "CLOUDY_N.JPG"},
                          {"sky{material = \"MOON.JPG\"}", "MOON.JPG"},
                          {"sky{material = \"urban_sky\"}", "urban_sky"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        std::string errors;
        const std::string built = Compile("built", std::string(kHead) + c.call + "\n", &errors);
        ASSERT_FALSE(built.empty()) << errors;
        const std::string stepwise = Compile("stepwise", std::string(kHead) + AddSkySphere(c.material), &errors);
        ASSERT_FALSE(stepwise.empty()) << errors;
        EXPECT_TRUE(built == stepwise) << "sky{} and the Add Sky sphere compile to different levels";
    }
}

TEST_F(SkyBuilderTest, OnlyOneSkyOfThePacksSkiesIsTaken)
{
    struct Case
    {
        const char* calls;
        const char* reason;
    };
    // Each reason is a piece of text that must occur in the compiler's errors. The first two cases
    // fix the wording with the refused material in it, the last two look for a single word.
    const Case cases[] = {
        {"sky{material = \"brick\"}", "'brick' is not one of the standard pack's skies"},
        {"sky{material = \"NOSUCH.JPG\"}", "'NOSUCH.JPG' is not one of the standard pack's skies"},
        {"sky{}\nsky{material = \"MOON.JPG\"}", "Sky"},
        {"sky{name = \"Other\"}", "name"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.calls);
        std::string errors;
        EXPECT_TRUE(Compile("refused", std::string(kHead) + c.calls + "\n", &errors).empty());
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        // A refused description must not leave a level behind. All cases compile under the same
        // name, so a file written by one would also fail the cases after it.
        EXPECT_FALSE(fs::exists(folder / "refused.set"));
    }
}

// Every compiled level the game ships and its menu room carry the sky's sphere and turning script.
TEST_F(SkyBuilderTest, EveryShippedLevelAndTheMenuRoomHaveASky)
{
    for (const char* level : {"l1d", "l2d", "l3d", "l4d", "l5d", "l6d", "l7d", "l8d", "l9d", "trainer", "mainmenu"})
    {
        SCOPED_TRACE(level);
        // These levels are read from the stage folder, not compiled here, so they must be staged
        // before the test runs. A missing one reads as empty and ends the test at that level.
        const std::string bytes = ReadAll(fs::path(TXLEVELC_STAGE_DIR) / (std::string(level) + ".set"));
        ASSERT_FALSE(bytes.empty());
        // The added zero byte makes the end of the name part of the search, so a longer text that
        // merely begins with "Sky" does not match.
        EXPECT_NE(bytes.find(std::string("Sky") + '\0'), std::string::npos);
        EXPECT_NE(bytes.find("MatBuildByRotation(0,1,0, dt * 0.01, m);"), std::string::npos);
    }
}

} // namespace
