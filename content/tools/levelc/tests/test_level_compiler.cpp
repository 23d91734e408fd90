// The level compiler as the build runs it: a description compiled by txlevelc and loaded back with
// TumbleMgr_Load gives every object of each kind with its names, ids, properties, scripts and
// items; materials of the standard pack are referenced by GUID and resolve through it; two
// compiles give the same bytes; and every kind of description error stops the compiler with the
// file, the line and the reason, leaving no file behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CxImage.h"
#include "TxCheckpoint.h"
#include "TxContentPack.h"
#include "TxCords.h"
#include "TxGear.h"
#include "TxPJoint.h"
#include "TxParticle.h"
#include "TxDominoSet.h"
#include "TxLevelBuilders.h"
#include "TxMachine.h"
#include "TxMaterial.h"
#include "TxParrot.h"
#include "TxScript.h"
#include "TxSubdivision.h"
#include "TxUnlockItem.h"
#include "TxWorldObjectGroup.h"
#include "level_file_fixture.h"
#include "zelGUID.h"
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

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// How often the tag occurs in the bytes (a record's tag as it is stored, little-endian).
int CountTag(const std::vector<std::uint8_t>& bytes, std::uint32_t tag)
{
    int count = 0;
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
        count += std::memcmp(bytes.data() + i, &tag, 4) == 0 ? 1 : 0;
    return count;
}

// One run of the compiler: its exit code and what it wrote to stderr.
struct CompileRun
{
    int code = -1;
    std::string errors;
};

class CompilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("txlevelc_test_" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    CompileRun Compile(const fs::path& description, const fs::path& out, const fs::path& solution,
                       const std::string& extra = "")
    {
        const fs::path errors = folder / "errors.txt";
        const std::string command = std::string("'") + TXLEVELC_PATH + "' level '" + description.string() +
                                    "' --out '" + out.string() + "' --solution '" + solution.string() + "' --std '" +
                                    TXLEVELC_STD_PACK + "' " + extra + " 2> '" + errors.string() + "'";
        const int status = std::system(command.c_str());
        CompileRun run;
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.errors = ReadText(errors);
        return run;
    }

    fs::path folder;
};

// The level loaded back in this process, with the standard pack as its template set.
class LoadedLevel
{
public:
    explicit LoadedLevel(const std::vector<std::uint8_t>& bytes, bool withPack = true)
    {
        TumbleMgr_Init();
        TumbleMgr_AddConsole(console.Get());
        if (withPack)
        {
            auto* stream = new CTxFileStream(CZelString(TXLEVELC_STD_PACK), TX_FILESTREAM_READ);
            pack = dynamic_cast<CTxMachineTemplateSet*>(
                TumbleMgr_Load(stream, stream->GetTotalStreamSize(), nullptr, TX_SET_LOAD_CATALOG_ONLY));
            stream->Release();
        }
        CTxMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
        level = dynamic_cast<CDominoSet*>(FindLoad()(&stream, static_cast<ZELDWORD>(bytes.size()), pack, 0));
    }
    ~LoadedLevel()
    {
        if (level != nullptr)
            TumbleMgr_DestroyObject(level);
        if (pack != nullptr)
            TumbleMgr_DestroyObject(pack);
        TumbleMgr_Destroy();
    }

    HeadlessVideo headless;
    LevelConsole console;
    CTxMachineTemplateSet* pack = nullptr;
    CDominoSet* level = nullptr;
};

zelGUID NameGUID(const char* level, const char* kind, const char* name)
{
    zelGUID guid{};
    std::uint8_t bytes[16];
    TxNameGUID(level, kind, name, bytes);
    std::memcpy(&guid, bytes, sizeof guid);
    return guid;
}

} // namespace

// The test description (tests/row.lua) read back whole: texts, objects of every kind it makes by
// name, dominoes with ids and neighbours, properties, scripts, the group, token pairs, the toy with
// its name-derived GUID and quantity, and the pack's materials resolved through their GUIDs.
TEST_F(CompilerTest, TheTestLevelReadsBackWithEverythingItDescribes)
{
    const fs::path set = folder / "row.set";
    const CompileRun run = Compile(fs::path(TXLEVELC_TESTS_DIR) / "row.lua", set, folder / "row.sol");
    ASSERT_EQ(0, run.code) << run.errors;
    const std::vector<std::uint8_t> bytes = ReadBytes(set);
    // The pack's three materials are referenced, not copied: the one material record is the preview's.
    EXPECT_EQ(3, CountTag(bytes, 0x8000012Au));
    EXPECT_EQ(1, CountTag(bytes, TX_CHUNK_PACK_MATERIAL));

    LoadedLevel loaded(bytes);
    ASSERT_NE(nullptr, loaded.pack);
    CDominoSet* level = loaded.level;
    ASSERT_NE(nullptr, level) << loaded.console.Dump();
    EXPECT_STREQ("Compiler Row", level->GetName());
    EXPECT_STREQ("Level compiler tests", level->GetAuthor());
    EXPECT_STREQ("Twelve dominoes in a row on a felt table.", level->GetComments());
    EXPECT_FLOAT_EQ(8.0f, level->GetProperty("LoseGameTimer")->GetFloat());

    const struct
    {
        const char* name;
        std::uint32_t hint;
    } objects[] = {{"Table", TX_HINT_WORLD_OBJECT}, {"Step", TX_HINT_WORLD_OBJECT}, {"Crate", TX_HINT_WORLD_OBJECT}};
    for (const auto& o : objects)
    {
        CTxWorldObject* object = level->GetObject(o.name, nullptr, 0xFFFFFFFFu);
        ASSERT_NE(nullptr, object) << o.name;
        EXPECT_EQ(o.hint, object->GetHint()) << o.name;
    }
    CTxWorldObject* step = level->GetObject("Step", nullptr, 0xFFFFFFFFu);
    EXPECT_STREQ("A low step", step->GetSummaryInfo().GetString());
    EXPECT_EQ(1, step->GetViewOnly());
    CTxWorldObject* crate = level->GetObject("Crate", nullptr, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(2.0f, crate->GetProperty("Height")->GetFloat());
    EXPECT_STREQ("Wood", crate->GetProperty("CollisionSound")->GetString().GetString());
    ASSERT_EQ(1, crate->GetLuaScriptCount());
    EXPECT_STREQ("Watch", crate->GetLuaScript(0)->GetName());
    EXPECT_STREQ("local seen = 0", crate->GetLuaScript(0)->GetContent().GetString());
    ASSERT_EQ(1, level->GetLuaScriptCount());
    EXPECT_STREQ("Start", level->GetLuaScript(0)->GetName());

    // Twelve dominoes, ids 1..12, each with the ones beside it as topple neighbours, all in "Row".
    ASSERT_EQ(12u, level->GetAllDominoCount());
    CTxWorldObjectGroup* row = level->GetGroup("Row", nullptr);
    ASSERT_NE(nullptr, row);
    EXPECT_STREQ("The first row", row->GetProperty("JournalName")->GetString().GetString());
    for (long id = 1; id <= 12; ++id)
    {
        auto* domino = dynamic_cast<CTxDomino*>(level->GetDomino(id));
        ASSERT_NE(nullptr, domino) << id;
        EXPECT_EQ(1, row->IsInGroup(domino)) << id;
        std::vector<std::int32_t> neighbours;
        for (std::int32_t i = 0; i < domino->GetToppleNeighborCount(); ++i)
            neighbours.push_back(domino->GetToppleNeighborByIndex(i));
        std::vector<std::int32_t> expected;
        if (id > 1)
            expected.push_back(std::int32_t(id - 1));
        if (id < 12)
            expected.push_back(std::int32_t(id + 1));
        EXPECT_EQ(expected, neighbours) << id;
    }

    // Camera points: the checkpoint with its key and property, the hint by its name and text.
    CTxCheckpoint* checkpoint = level->GetCheckpoint('A');
    ASSERT_NE(nullptr, checkpoint);
    EXPECT_EQ(1u, checkpoint->GetProperty("RescueCam")->GetLong());
    ASSERT_EQ(1u, level->GetHints().GetSize());
    auto* hint = dynamic_cast<CTxHint*>(level->GetHints()[0]);
    ASSERT_NE(nullptr, hint);
    EXPECT_STREQ("Push here", hint->GetName());
    EXPECT_STREQ("Push the first domino.", hint->GetSummaryInfo().GetString());

    // Tokens and the toy.
    ASSERT_EQ(2u, level->GetTimesToBeat().GetSize());
    EXPECT_EQ(20u, level->GetTimesToBeat()[0]);
    EXPECT_EQ(3u, level->GetTokensAwarded()[0]);
    ASSERT_EQ(1u, level->GetToyBoxItemCount());
    CTxToyBoxItem* toy = level->GetToyBoxItem(0);
    EXPECT_EQ(0, zelCompareGUID(NameGUID("Compiler Row", "toy", "Spare domino"), toy->GetGUID()));
    EXPECT_EQ(2u, toy->GetQuantity());
    EXPECT_STREQ("One more domino", toy->GetSummaryInfo().GetString());

    // The floor's, the step's and the crate's materials came from the pack by their GUIDs.
    const struct
    {
        const char* part;
        const char* material;
    } materials[] = {{"Table", "felt_green"}, {"Step", "wood_table"}, {"Crate", "cork"}};
    for (const auto& m : materials)
    {
        CTxModelSubdivisionInfo info(level->GetObject(m.part, nullptr, 0xFFFFFFFFu));
        ASSERT_NE(nullptr, info.GetMaterial()) << m.part;
        EXPECT_STREQ(m.material, info.GetMaterial()->GetName()) << m.part;
        EXPECT_TRUE(info.GetMaterial()->GetGUID() == loaded.pack->GetMaterialGUID(m.material)) << m.part;
    }
    // The floor and the step keep their collision faces: without them nothing rests on them. They
    // are scenery: view-only, so play neither hovers nor highlights them, and not in the level's
    // list of interactive objects.
    for (const char* part : {"Table", "Step"})
    {
        CTxWorldObject* object = level->GetObject(part, nullptr, 0xFFFFFFFFu);
        EXPECT_GT(object->GetPhysicsVolumeCount(), 0) << part;
        EXPECT_EQ(1, object->GetViewOnly()) << part;
        for (ZELDWORD i = 0; i < level->GetNonViewOnlyArraySize(); ++i)
            EXPECT_NE(object, level->GetNonViewOnlyArrayElement(i)) << part;
    }
    // The shape's mesh is its part of the level's model.
    CTxModelSubdivisionInfo crateMesh(crate);
    EXPECT_NE(0u, crateMesh.GetVertexCount());
    EXPECT_EQ(0, loaded.console.Count(TX_MSG_WARNING, "Unrecognized domino set chunk")) << loaded.console.Dump();
    EXPECT_EQ(0, loaded.console.Count(TX_MSG_ERROR, "Level file")) << loaded.console.Dump();

    // The preview picture: the table seen from above, the row of dominoes on it.
    ASSERT_NE(nullptr, level->GetPreviewThumbnail());
    CZelVMaterial* preview = level->GetPreviewThumbnail()->GetInternalData();
    ASSERT_NE(nullptr, preview);
    ASSERT_NE(nullptr, preview->GetTexture(0));
    const CxImage* picture = preview->GetTexture(0)->GetImage();
    ASSERT_NE(nullptr, picture);
    ASSERT_EQ(256u, picture->GetWidth());
    ASSERT_EQ(256u, picture->GetHeight());
    int ivory = 0;
    for (std::uint32_t y = 0; y < 256; ++y)
        for (std::uint32_t x = 0; x < 256; ++x)
        {
            std::uint8_t r, g, b, a;
            picture->GetPixelColor(x, y, r, g, b, a);
            ivory += r == 240 && g == 236 && b == 222 ? 1 : 0;
        }
    // Twelve dominoes of about 10 x 4 pixels at 4 pixels a unit.
    EXPECT_GT(ivory, 12 * 30);
    EXPECT_LT(ivory, 12 * 60);

    // The solution file names the toy by its GUID and the dominoes by their ids.
    const std::string solution = ReadText(folder / "row.sol");
    EXPECT_EQ(0u, solution.find("txsolution 1\nlevel row.set\nsettle 0.5\nlimit 20\npushes 1\n")) << solution;
    EXPECT_NE(std::string::npos, solution.find("\nplace 0 " + std::string(zelFormatGUID(&toy->GetGUID()).GetString()) +
                                               " 1 0 0 0 0 1 0 0 0 0 1 0 0 0 49 1\n"))
        << solution;
    EXPECT_NE(std::string::npos, solution.find("\nmove 0.25 1 0 0 0 0 1 0 0 0 0 1 0 -12 1 10 1 Crate\n")) << solution;
    EXPECT_NE(std::string::npos, solution.find("\npush 1 1 0 0 1\norder 1 2 3 4 5 6 7 8 9 10 11 12\n")) << solution;

    // Below each move and turn, where a player finds the object before it: first where the level
    // has it, then where the move left it, its centre carried along the same way.
    std::vector<std::vector<float>> froms;
    std::istringstream lines(solution);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("# from ", 0) == 0)
        {
            ASSERT_EQ(line.size() - 6, line.rfind(" Crate")) << line;
            std::istringstream fields(line.substr(7));
            std::vector<float> values(19);
            for (float& value : values)
                ASSERT_TRUE(fields >> value) << line;
            froms.push_back(values);
        }
    ASSERT_EQ(2u, froms.size()) << solution;
    const float* start = crate->GetMatrix();
    const VTriple centre = crate->GetCenter();
    EXPECT_NEAR(centre.x, froms[0][0], 1e-4f);
    EXPECT_NEAR(centre.y, froms[0][1], 1e-4f);
    EXPECT_NEAR(centre.z, froms[0][2], 1e-4f);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(start[i], froms[0][3 + i], 1e-5f) << "element " << i;
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -12, 1, 10, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(moved[i], froms[1][3 + i], 1e-5f) << "element " << i;
    // The crate's centre stands on its upright axis: the move carries it to the new position.
    EXPECT_NEAR(-12.0f + centre.x - start[12], froms[1][0], 1e-4f);
    EXPECT_NEAR(centre.y, froms[1][1], 1e-4f);
    EXPECT_NEAR(10.0f + centre.z - start[14], froms[1][2], 1e-4f);
}

// Two compiles of the same description give the same bytes; a changed description changes its
// own file, and the other level compiled beside it keeps its bytes.
TEST_F(CompilerTest, CompilesAreByteIdenticalAndIndependent)
{
    const fs::path description = fs::path(TXLEVELC_TESTS_DIR) / "row.lua";
    for (const char* run : {"a", "b", "c"})
        fs::create_directories(folder / run);
    // Every kind, the test row and the shipped loader (its materials embedded).
    const struct
    {
        fs::path description;
        const char* options;
    } levels[] = {{fs::path(TXLEVELC_TESTS_DIR) / "kinds.lua", ""},
                  {fs::path(TXLEVELC_LEVELS_SOURCE_DIR) / "loader.lua", "--no-template-set"},
                  {description, ""}};
    for (const auto& l : levels)
    {
        const std::string name = l.description.stem().string();
        SCOPED_TRACE(name);
        for (const char* run : {"a", "b"})
            ASSERT_EQ(
                0,
                Compile(l.description, folder / run / (name + ".set"), folder / run / (name + ".sol"), l.options).code);
        const std::vector<std::uint8_t> bytes = ReadBytes(folder / "a" / (name + ".set"));
        EXPECT_FALSE(bytes.empty());
        EXPECT_TRUE(bytes == ReadBytes(folder / "b" / (name + ".set")));
        EXPECT_EQ(ReadText(folder / "a" / (name + ".sol")), ReadText(folder / "b" / (name + ".sol")));
    }

    std::string changed = ReadText(description);
    const std::string from = "Twelve dominoes";
    changed.replace(changed.find(from), from.size(), "Twelve tiles");
    WriteText(folder / "changed.lua", changed);
    ASSERT_EQ(0, Compile(folder / "changed.lua", folder / "c" / "row.set", folder / "c" / "row.sol").code);
    EXPECT_FALSE(ReadBytes(folder / "a" / "row.set") == ReadBytes(folder / "c" / "row.set"));
    ASSERT_EQ(0, Compile(description, folder / "a" / "row.set", folder / "a" / "row.sol").code);
    EXPECT_TRUE(ReadBytes(folder / "a" / "row.set") == ReadBytes(folder / "b" / "row.set"));
}

// Each faulty description stops the compiler with "file:line: reason"; outputs that existed
// before are gone afterwards, and nothing else is left in the folder.
TEST_F(CompilerTest, DescriptionErrorsNameFileLineAndReasonAndWriteNothing)
{
    const std::string head = "level{name = \"Broken\"}\n";
    const struct
    {
        const char* what;
        std::string text;
        int line;
        const char* reason;
    } cases[] = {
        {"unknown builder", head + "domino{name = \"D1\"}\ncatapult{name = \"C\"}\n", 3, "unknown builder 'catapult'"},
        {"unknown property", head + "domino{name = \"D1\", properties = {Bounciness = 2}}\n", 2,
         "unknown property 'Bounciness'"},
        {"missing material", head + "\nfloor{name = \"F\", size = {4, 4}, material = \"gold_leaf\"}\n", 3,
         "missing material 'gold_leaf'"},
        {"duplicate name", head + "box{name = \"Crate\"}\nsphere{name = \"crate\"}\n", 3,
         "duplicate object name 'crate' (first made on line 2)"},
        {"solution names an absent object",
         head + "domino{name = \"D1\"}\nsolution{limit = 5,\n actions = {{action = \"push\", time = 1, object = "
                "\"D9\", direction = {0, 0, 1}}}}\n",
         3, "solution names no domino 'D9'"},
        {"unknown field", head + "domino{name = \"D1\", colour = 3}\n", 2, "domino has no field 'colour'"},
        {"Lua syntax", head + "domino{name = \"D1\"\n", 3, "'}' expected"},
        {"script that does not compile", head + "script{name = \"S\", text = \"function (\"}\n", 2,
         "script 'S' does not compile"},
        {"a global that is no builder", head + "local n = count + 1\n", 2, "unknown builder 'count'"},
        {"a file read", head + "local f = io.open(\"/etc/passwd\")\n", 2, "unknown builder 'io'"},
        {"actions going back in time",
         head + "domino{name = \"D1\"}\nsolution{limit = 5, actions = {\n"
                "{action = \"move\", time = 2, object = \"D1\", at = {0, 0, 1}},\n"
                "{action = \"push\", time = 1, object = \"D1\", direction = {0, 0, 1}}}}\n",
         3, "action times must not go backwards"},
        {"a key on a fly-by point", head + "flyby{key = \"A\", eye = {0, 1, 0}, look = {0, 0, 1}}\n", 2,
         "flyby has no field 'key'"},
        {"a trigger without its box", head + "trigger{name = \"T\", properties = {Width = 2}}\n", 2,
         "trigger needs its box"},
        {"a sphere without its steps", head + "sphere{name = \"S\", properties = {Radius = 1}}\n", 2,
         "sphere needs its mesh"},
        {"a solid inertia on a box", head + "box{name = \"B\", inertia = \"solid\"}\n", 2,
         "box: 'inertia' can only be \"solid\", on a sphere"},
        {"an inertia that is no known kind",
         head + "sphere{name = \"S\", inertia = \"hollow\", properties = {Radius = 1, Iterations = 8}}\n", 2,
         "sphere: 'inertia' can only be \"solid\", on a sphere"},
        {"a cylinder without its axis",
         head + "cylinder{name = \"C\", properties = {Radius = 1, Length = 2, Sides = 8}}\n", 2,
         "cylinder needs its mesh"},
        {"a straight track of no length", head + "track_straight{name = \"T\", properties = {Length = 0}}\n", 2,
         "track_straight needs its mesh: a Length above 0"},
        {"a start track of a negative length", head + "\ntrack_start{name = \"T\", properties = {Length = -4}}\n", 3,
         "track_start needs its mesh: a Length above 0"},
        {"an author longer than the level keeps", "level{name = \"L\", author = string.rep(\"a\", 256)}\n", 1,
         "'author' holds at most 255 characters"},
        {"objects before the level", "domino{name = \"D1\"}\n" + head, 1, "level{...} must come first"},
        {"a toy taking out a group with more than dominoes",
         head + "group{name = \"G\"}\nbox{name = \"B\", group = \"G\"}\n"
                "toy{name = \"T\", group = \"G\", keep_group = false}\n",
         4, "only a group of dominoes can be taken out of the level"},
        {"an unlock item from a template without its checksum", head + "unlock{name = \"U\", template = \"Seesaw\"}\n",
         2, "'template' and 'checksum' go together"},
        {"a keep_group that is no flag",
         head + "group{name = \"G\"}\ndomino{name = \"D1\", group = \"G\"}\n"
                "toy{name = \"T\", group = \"G\", keep_group = 0}\n",
         4, "'keep_group' must be true or false"},
        {"an unlock checksum beside a group",
         head + "group{name = \"G\"}\ndomino{name = \"D1\", group = \"G\"}\n"
                "unlock{name = \"U\", group = \"G\", template = \"Seesaw\", checksum = 7}\n",
         4, "'template' and 'checksum' go together, without 'group'"},
        {"an unlock checksum out of range",
         head + "unlock{name = \"U\", template = \"Seesaw\", checksum = 0x100000000}\n", 2,
         "'checksum' must be a whole number from 1 to 0xFFFFFFFF"},
        {"two unlock items of one name", head + "unlock{name = \"Kit\"}\nunlock{name = \"kit\"}\n", 3,
         "duplicate unlock item 'kit'"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path description = folder / "broken.lua";
        WriteText(description, c.text);
        // Outputs of an earlier good compile must not survive a failed one.
        WriteText(folder / "broken.set", "old");
        WriteText(folder / "broken.sol", "old");
        const CompileRun run = Compile(description, folder / "broken.set", folder / "broken.sol");
        EXPECT_EQ(1, run.code);
        const std::string place = description.string() + ":" + std::to_string(c.line) + ":";
        EXPECT_EQ(0u, run.errors.find(place)) << run.errors;
        EXPECT_NE(std::string::npos, run.errors.find(c.reason)) << run.errors;
        EXPECT_FALSE(fs::exists(folder / "broken.set"));
        EXPECT_FALSE(fs::exists(folder / "broken.sol"));
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ((std::vector<std::string>{"broken.lua", "errors.txt"}), left);
    }
}

// A description whose path is longer than Lua's own place names still gets its line: the place is
// the whole file name and the line of the fault, for errors raised while it runs and for syntax.
TEST_F(CompilerTest, ErrorsInADescriptionWithALongPathNameTheirLine)
{
    const fs::path deep = folder / std::string(80, 'd');
    fs::create_directories(deep);
    const fs::path description = deep / "bad.lua";
    const struct
    {
        const char* what;
        const char* text;
        int line;
        const char* reason;
    } cases[] = {
        {"a library that is not there", "level{name = \"L\"}\nos.exit(1)\n", 2, "unknown builder 'os'"},
        {"a builder's own refusal", "level{name = \"L\"}\n\ndomino(3)\n", 3, "domino takes one table"},
        {"Lua syntax", "level{name = \"L\"}\ndomino{name = \"D1\"\n", 3, "'}' expected"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteText(description, c.text);
        const CompileRun run = Compile(description, deep / "bad.set", deep / "bad.sol");
        EXPECT_EQ(1, run.code);
        const std::string place = description.string() + ":" + std::to_string(c.line) + ": ";
        EXPECT_EQ(0u, run.errors.find(place + c.reason)) << run.errors;
        EXPECT_FALSE(fs::exists(deep / "bad.set"));
    }
}

// Every kind the builders make (tests/kinds.lua) comes back by its name as that kind: the shapes,
// tracks and devices by their hint, rope and wire points and segments under their own kinds with
// their ends, joints, camera points, the parrot, the light and the unlock item with its GUID.
TEST_F(CompilerTest, EveryKindReadsBackByNameAndKind)
{
    const fs::path set = folder / "kinds.set";
    const CompileRun run = Compile(fs::path(TXLEVELC_TESTS_DIR) / "kinds.lua", set, folder / "kinds.sol");
    ASSERT_EQ(0, run.code) << run.errors;
    LoadedLevel loaded(ReadBytes(set));
    CDominoSet* level = loaded.level;
    ASSERT_NE(nullptr, level) << loaded.console.Dump();

    const struct
    {
        const char* name;
        std::uint32_t hint;
    } objects[] = {
        {"Ground", TX_HINT_WORLD_OBJECT},  {"Plinth", TX_HINT_WORLD_OBJECT},
        {"Panel", TX_HINT_WORLD_OBJECT},   {"Crate", TX_HINT_WORLD_OBJECT},
        {"Rounded", TX_HINT_WORLD_OBJECT}, {"Ramp", TX_HINT_WORLD_OBJECT},
        {"Drum", TX_HINT_WORLD_OBJECT},    {"Disc", TX_HINT_WORLD_OBJECT},
        {"Ball", TX_HINT_WORLD_OBJECT},    {"Solid Ball", TX_HINT_WORLD_OBJECT},
        {"Chock", TX_HINT_WORLD_OBJECT},   {"Steps", TX_HINT_WORLD_OBJECT},
        {"Flat", TX_HINT_WORLD_OBJECT},    {"Straight", TX_HINT_WORLD_OBJECT},
        {"Start", TX_HINT_WORLD_OBJECT},   {"Curve", TX_HINT_WORLD_OBJECT},
        {"Pipe", TX_HINT_WORLD_OBJECT},    {"Cog", TX_HINT_WORLD_OBJECT},
        {"Socket", TX_HINT_GEAR_SOCKET},   {"Beam", TX_HINT_LASER},
        {"Tripwire", TX_HINT_TRIGGER_BOX}, {"Sparks", TX_HINT_PARTICLE_EMITTER},
        {"Cage", TX_HINT_WORLD_OBJECT},    {"Door", TX_HINT_WORLD_OBJECT},
        {"Perch", TX_HINT_WORLD_OBJECT},   {"Kestra", TX_HINT_PARROT},
    };
    for (const auto& o : objects)
    {
        CTxWorldObject* object = level->GetObject(o.name, nullptr, 0xFFFFFFFFu);
        ASSERT_NE(nullptr, object) << o.name << "\n" << loaded.console.Dump();
        EXPECT_EQ(o.hint, object->GetHint()) << o.name;
    }
    EXPECT_EQ(3u, level->GetAllDominoCount());
    // inertia = "solid": 2/5 m r^2 about each axis, for the engine's mass (100 x 0.02), radius 1.5;
    // a ball without it keeps the default rule (no value stored).
    CTxWorldObject* solid = level->GetObject("Solid Ball", nullptr, 0xFFFFFFFFu);
    for (const char* axis : {"Ixx", "Iyy", "Izz"})
    {
        ASSERT_NE(nullptr, solid->GetProperty(axis)) << axis;
        EXPECT_NEAR(1.8, solid->GetProperty(axis)->AsNumber(), 1e-5) << axis;
        EXPECT_EQ(nullptr, level->GetObject("Ball", nullptr, 0xFFFFFFFFu)->GetProperty(axis)) << axis;
    }

    const struct
    {
        const char* name;
        std::uint32_t hint;
        const char* a;
        const char* b;
    } cords[] = {
        {"Hook", TX_HINT_PULLEY_CTRL_POINT, nullptr, nullptr},
        {"Weight", TX_HINT_PULLEY_CTRL_POINT, nullptr, nullptr},
        {"Line", TX_HINT_PULLEY_ROPE_SEGMENT, "Hook", "Weight"},
        {"Plus", TX_HINT_WIRE_CTRL_POINT, nullptr, nullptr},
        {"Minus", TX_HINT_WIRE_CTRL_POINT, nullptr, nullptr},
        {"Lead", TX_HINT_WIRE_SEGMENT, "Plus", "Minus"},
    };
    for (const auto& c : cords)
    {
        CTxWorldObject* object = level->GetCordObject(c.hint, c.name);
        ASSERT_NE(nullptr, object) << c.name;
        if (auto* segment = dynamic_cast<CTxCordSegment*>(object); c.a != nullptr)
        {
            ASSERT_NE(nullptr, segment) << c.name;
            ASSERT_TRUE(segment->GetEndpointA() != nullptr && segment->GetEndpointB() != nullptr) << c.name;
            EXPECT_STREQ(c.a, segment->GetEndpointA()->GetName());
            EXPECT_STREQ(c.b, segment->GetEndpointB()->GetName());
        }
    }
    auto* weight = dynamic_cast<CTxCordCtrlPoint*>(level->GetCordObject(TX_HINT_PULLEY_CTRL_POINT, "Weight"));
    ASSERT_NE(nullptr, weight);
    ASSERT_NE(nullptr, weight->GetParentObject());
    EXPECT_STREQ("Crate", weight->GetParentObject()->GetName());
    EXPECT_EQ(1, level->GetCordObject(TX_HINT_WIRE_CTRL_POINT, "Plus")->GetProperty("Terminal")->GetBool());

    ASSERT_EQ(2u, level->GetJointCount());
    EXPECT_STREQ("Axle", level->GetJoint(0)->GetName());
    EXPECT_STREQ("Knuckle", level->GetJoint(1)->GetName());

    ASSERT_NE(nullptr, level->GetCheckpoint('B'));
    ASSERT_NE(nullptr, level->GetOverheadCamera());
    const struct
    {
        T_ZELArray<CTxWorldObject*>* list;
        const char* name;
    } points[] = {
        {&level->GetObjectives(), "Goal"}, {&level->GetFlyByPoints(), "Sweep"}, {&level->GetChasePoints(), "Follow"}};
    for (const auto& p : points)
    {
        ASSERT_EQ(1u, p.list->GetSize()) << p.name;
        EXPECT_STREQ(p.name, (*p.list)[0]->GetName());
    }
    EXPECT_EQ(1, level->GetFlyByPoints()[0]->GetProperty("ImmediateCameraJump")->GetBool());
    ASSERT_NE(nullptr, level->GetParrot("Kestra"));
    EXPECT_EQ(1u, level->GetParrot("Kestra")->GetProperty("NeedsRescuing")->GetLong());
    EXPECT_NE(nullptr, level->GetObject("Light", nullptr, 0x20u)) << "the light";

    ASSERT_EQ(1u, level->GetUnlockItemCount());
    CTxUnlockItem* unlock = level->GetUnlockItem(0);
    EXPECT_EQ(0, zelCompareGUID(NameGUID("Every Kind", "unlock", "Golden Crate"), unlock->GetGUID()));
    EXPECT_STREQ("Golden Crate", unlock->GetName());
    EXPECT_EQ(3u, unlock->GetDominoesRequired());
    EXPECT_STREQ("Topple three", unlock->GetSummaryInfo().GetString());
    EXPECT_STREQ("Every Kind", unlock->GetSourceLocation().GetString());
    EXPECT_EQ(0, loaded.console.Count(TX_MSG_WARNING, "Unrecognized domino set chunk")) << loaded.console.Dump();
    EXPECT_EQ(0, loaded.console.Count(TX_MSG_ERROR, "Level file")) << loaded.console.Dump();
}

// Every marble-track piece is its part of the level's model, with collision faces, as long as its
// "Length" says; a length piece described without one is as long as the core's piece model, and
// the curve keeps the model's fixed size (tests/kinds.lua).
TEST_F(CompilerTest, TrackPiecesKeepTheirMeshAtTheirLength)
{
    const fs::path set = folder / "kinds.set";
    const CompileRun run = Compile(fs::path(TXLEVELC_TESTS_DIR) / "kinds.lua", set, folder / "kinds.sol");
    ASSERT_EQ(0, run.code) << run.errors;
    LoadedLevel loaded(ReadBytes(set));
    ASSERT_NE(nullptr, loaded.level) << loaded.console.Dump();
    const struct
    {
        const char* name;
        float length; // the stored "Length", 0 for none
        float farEnd; // how far the part reaches along its x
    } pieces[] = {{"Flat", 10, 10}, {"Straight", 10, 10}, {"Start", 10, 10}, {"Long", 14, 14}, {"Curve", 0, 2}};
    for (const auto& p : pieces)
    {
        SCOPED_TRACE(p.name);
        CTxWorldObject* piece = loaded.level->GetObject(p.name, nullptr, 0xFFFFFFFFu);
        ASSERT_NE(nullptr, piece);
        EXPECT_NE(0u, CTxModelSubdivisionInfo(piece).GetVertexCount());
        EXPECT_GT(piece->GetPhysicsVolumeCount(), 0);
        const CTxVariant* length = piece->GetProperty("Length");
        if (p.length == 0)
            EXPECT_EQ(nullptr, length);
        else
        {
            ASSERT_NE(nullptr, length);
            EXPECT_FLOAT_EQ(p.length, length->GetFloat());
        }
        VTriple lower{}, upper{};
        piece->GetIdentityBounds(lower, upper);
        EXPECT_NEAR(p.farEnd, upper.x, 0.01f);
    }
}
