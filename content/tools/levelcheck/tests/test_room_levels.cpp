// The menu room (Data/mainmenu.set) and the end cut (Data/endcut.set) as the build stages them,
// loaded with TumbleMgr_Load and the standard pack: their names, keys and named objects; the room's
// fixed heights and faces where the menu screens draw; every view the screens fly to framing what
// they draw there with nothing in the way; and the end cut's scripted run: the music it names, the
// first domino falling by itself at 2 s, the parrots flying, "rollpreview" at 14 s with every
// domino down.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <typeinfo>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxLevelCheck.h"
#include "TxMatrix.h"
#include "TxParrot.h"
#include "TxScriptBridge.h"
#include "TxSubdivision.h"
#include "TxWorldObjectIterator.h"
#include "TxZelScriptingModule.h"
#include "zelVFindPoly.h"
#include "zelVMaterial.h"
#include "zelVTexture.h"

namespace
{

const std::string kData = std::string(TX_ROOM_STAGE_DIR) + "/Data/";

// The game's view: 45 degrees high, and the narrowest picture it lays its hit areas out for, 4:3.
constexpr float kFovY = 45.0f * 3.14159265f / 180.0f;
constexpr float kAspect = 4.0f / 3.0f;

VTriple Sub(const VTriple& a, const VTriple& b)
{
    return VTriple{a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(const VTriple& a, const VTriple& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
VTriple Cross(const VTriple& a, const VTriple& b)
{
    return VTriple{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
VTriple Unit(const VTriple& v)
{
    const float length = std::sqrt(Dot(v, v));
    return VTriple{v.x / length, v.y / length, v.z / length};
}

// A checkpoint's view as the checkpoint manager sets the camera: from its eye toward its centre
// marker, with its up.
struct View
{
    VTriple eye, ahead, right, up;

    // The point in the picture, -1..1 both ways (x right, y up); false behind the near plane.
    bool Project(const VTriple& point, float& x, float& y) const
    {
        const VTriple d = Sub(point, eye);
        const float depth = Dot(d, ahead);
        if (depth <= 1.0f)
            return false;
        const float t = std::tan(kFovY / 2);
        x = Dot(d, right) / (depth * t * kAspect);
        y = Dot(d, up) / (depth * t);
        return true;
    }
    bool Sees(const VTriple& point) const
    {
        float x = 0, y = 0;
        return Project(point, x, y) && std::fabs(x) <= 1.0f && std::fabs(y) <= 1.0f;
    }
};

std::string Format(const VTriple& v)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", v.x, v.y, v.z);
    return text;
}

class RoomLevels : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        environment = new CTxCheckEnvironment();
        std::string error;
        ready = environment->LoadPhysics(TX_ROOM_STAGE_DIR, error) &&
                environment->LoadStandardSet(kData + "std.ats", error);
        readyError = error;
    }
    static void TearDownTestSuite()
    {
        delete environment;
        environment = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(ready) << readyError; }
    void TearDown() override
    {
        for (auto& [file, level] : loaded)
            sources[file].release(level);
        loaded.clear();
    }

    CDominoSet* Load(const std::string& file)
    {
        if (loaded.count(file) == 0)
        {
            sources[file] = environment->FileSource(kData + file);
            std::string error;
            CTxBasicDominoSet* level = sources[file].load(error);
            EXPECT_NE(level, nullptr) << error;
            if (level == nullptr)
                return nullptr;
            loaded[file] = level;
        }
        return dynamic_cast<CDominoSet*>(loaded[file]);
    }

    static CTxCheckpoint* Checkpoint(CTxBasicDominoSet* level, char key)
    {
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = level->GetFirstObject(TX_HINT_CHECKPOINT, iterator); object != nullptr;
             object = level->GetNextObject(iterator))
            if (auto* checkpoint = dynamic_cast<CTxCheckpoint*>(object);
                checkpoint != nullptr && checkpoint->GetKey() == static_cast<unsigned char>(key))
                return checkpoint;
        return nullptr;
    }

    static View ViewOf(CTxCheckpoint* checkpoint)
    {
        const float* m = checkpoint->GetMatrix();
        float inverse[16];
        MatInvert(m, inverse);
        View view;
        view.eye = VTriple{m[12], m[13], m[14]};
        view.ahead = Unit(Sub(checkpoint->GetCheckpointCenterVertex(), view.eye));
        view.right = Unit(Cross(view.ahead, VTriple{inverse[1], inverse[5], inverse[9]}));
        view.up = Cross(view.right, view.ahead);
        return view;
    }

    // The first part of the room's model along the ray, its name and where it was hit; false when
    // the ray hits nothing.
    static bool Hit(CTxBasicDominoSet* level, const VTriple& from, const VTriple& direction, std::string& name,
                    VTriple& point, float& distance)
    {
        CTxWorldObject* object = nullptr;
        ZelFindPolyResult result;
        if (level->FindClosestObject(from, direction, object, result, TX_HINT_WORLD_OBJECT, 0, 0) == 0)
            return false;
        name = object != nullptr && object->GetName() != nullptr ? object->GetName() : "";
        distance = result.distance;
        point =
            VTriple{from.x + direction.x * distance, from.y + direction.y * distance, from.z + direction.z * distance};
        return true;
    }

    // Nothing of the room lies between the view's eye and the point (a hit just behind it, on the
    // surface it rests on, is fine).
    static void ExpectClearSight(CTxBasicDominoSet* level, const View& view, const VTriple& point,
                                 const std::string& what)
    {
        std::string name;
        VTriple at{};
        float distance = 0;
        if (Hit(level, view.eye, Sub(point, view.eye), name, at, distance))
        {
            EXPECT_GT(distance, 0.999f) << what << " is hidden behind \"" << name << "\" at " << Format(at);
        }
    }

    static CTxCheckEnvironment* environment;
    static bool ready;
    static std::string readyError;
    std::map<std::string, TxLevelSource> sources;
    std::map<std::string, CTxBasicDominoSet*> loaded;
};

CTxCheckEnvironment* RoomLevels::environment = nullptr;
bool RoomLevels::ready = false;
std::string RoomLevels::readyError;

// ---- names and keys ----

TEST_F(RoomLevels, NamesKeysAndNamedObjects)
{
    struct Named
    {
        const char* name;
        std::uint32_t kinds;
    };
    const struct
    {
        const char* file;
        const char* levelName;
        const char* keys; // every checkpoint key the screens fly to
        std::vector<Named> objects;
    } levels[] = {
        {"mainmenu.set",
         "Main Menu",
         "ABCDEFGHIJKL",
         {{"World", TX_HINT_NAMED_PART_KINDS}, {"Pimento", TX_HINT_PARROT}}},
        // The fireworks are found as the level's win finds them.
        {"endcut.set",
         "Demo End Cutscene",
         "A",
         {{"Pimento", TX_HINT_PARROT}, {"WinFirework1", 0x7BA22AEu}, {"WinFirework2", 0x7BA22AEu}}},
    };
    for (const auto& expected : levels)
    {
        SCOPED_TRACE(expected.file);
        CDominoSet* level = Load(expected.file);
        ASSERT_NE(level, nullptr);
        ASSERT_NE(level->GetName(), nullptr);
        EXPECT_STREQ(level->GetName(), expected.levelName);
        for (const char* key = expected.keys; *key != '\0'; ++key)
            EXPECT_NE(Checkpoint(level, *key), nullptr) << "no checkpoint '" << *key << "'";
        for (const Named& object : expected.objects)
            EXPECT_NE(level->GetObject(object.name, nullptr, object.kinds), nullptr) << object.name;
    }
    CDominoSet* room = Load("mainmenu.set");
    CDominoSet* cut = Load("endcut.set");
    ASSERT_TRUE(room != nullptr && cut != nullptr);
    EXPECT_EQ(room->IsDemoEndCutsceneSet(), 0);
    EXPECT_EQ(cut->IsDemoEndCutsceneSet(), 1);
    EXPECT_EQ(room->GetAllDominoCount(), 0u);
    // About two hundred dominoes, all visible; the perch Pimento starts on.
    EXPECT_GE(cut->GetAllDominoCount(), 190u);
    EXPECT_LE(cut->GetAllDominoCount(), 210u);
    EXPECT_EQ(cut->GetVisibleDominoCount(), cut->GetAllDominoCount());
    EXPECT_NE(cut->GetObject("Terrace Perch", nullptr, TX_HINT_NAMED_PART_KINDS), nullptr);
}

// Every part of both levels' own model is solid (with its collision faces), so dominoes stand on
// the terrace and nothing passes through the furniture, and scenery (view-only: nothing a player
// hovers, highlights or clicks); the credit panels show
// the level's own credit pictures, the pack's 512 x 256 boards, and "H" the pack's first still.
TEST_F(RoomLevels, TheFurnitureIsSolidAndThePanelsShowTheCredits)
{
    for (const char* file : {"mainmenu.set", "endcut.set"})
    {
        CDominoSet* level = Load(file);
        ASSERT_NE(level, nullptr);
        int parts = 0;
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = level->GetFirstObject(TX_HINT_WORLD_OBJECT, iterator); object != nullptr;
             object = level->GetNextObject(iterator))
        {
            // The floors and blocks: plain parts of the level's model (the perches are shapes).
            if (typeid(*object) != typeid(CTxWorldObject) || object->GetModel() != level->GetModel())
                continue;
            ++parts;
            EXPECT_EQ(object->GetViewOnly(), 1) << file << ": " << object->GetName();
            EXPECT_GT(object->GetPhysicsVolumeCount(), 0) << file << ": " << object->GetName();
        }
        EXPECT_GE(parts, 6) << file;
    }
    CDominoSet* room = Load("mainmenu.set");
    const struct
    {
        char key;
        const char* material;
        std::uint32_t width;
    } panels[] = {{'D', "credits_title", 512}, {'E', "credits_team", 512}, {'F', "credits_libraries", 512},
                  {'G', "credits_fonts", 512}, {'H', "demostill1", 0},     {'I', "credits_thanks", 512}};
    for (const auto& panel : panels)
    {
        CTxWorldObject* object =
            room->GetObject((std::string("Credit Panel ") + panel.key).c_str(), nullptr, 0xFFFFFFFFu);
        ASSERT_NE(object, nullptr) << panel.key;
        CTxModelSubdivisionInfo part(object);
        ASSERT_NE(part.GetMaterial(), nullptr) << panel.key;
        EXPECT_STREQ(part.GetMaterial()->GetName(), panel.material) << panel.key;
        CZelVTexture* texture = part.GetMaterial()->GetTexture(0);
        ASSERT_NE(texture, nullptr) << panel.key;
        if (panel.width != 0)
        {
            EXPECT_EQ(texture->GetWidth(), panel.width) << panel.key;
        }
    }
}

// Compiling the descriptions again in a process of its own gives the staged files byte for byte.
TEST_F(RoomLevels, TheDescriptionsRebuildTheStagedFilesByteForByte)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("room_levels_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const auto bytes = [](const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    for (const char* name : {"mainmenu", "endcut"})
    {
        const std::string command = std::string("'") + TX_ROOM_LEVELC + "' level '" + TX_ROOM_LEVELS_SOURCE + "/" +
                                    name + ".lua' --out '" + (folder / name).string() + ".set' --solution '" +
                                    (folder / name).string() + ".sol' --std '" + kData + "std.ats'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        const std::vector<char> staged = bytes(kData + name + ".set");
        EXPECT_FALSE(staged.empty()) << name;
        EXPECT_TRUE(bytes(folder / (std::string(name) + ".set")) == staged) << name;
    }
    fs::remove_all(folder);
}

// ---- the room's fixed places ----

// Straight rays at the places the screens draw on: each meets the named part first, at its fixed
// height or face.
TEST_F(RoomLevels, TheRoomsSurfacesLieWhereTheScreensDraw)
{
    CDominoSet* room = Load("mainmenu.set");
    ASSERT_NE(room, nullptr);
    const VTriple down{0, -1, 0};
    const struct
    {
        const char* what;
        VTriple from, direction;
        const char* part;
        int axis; // 0 x, 1 y, 2 z: the coordinate the hit must have
        float value, tolerance;
    } rays[] = {
        {"the floor", {200, 600, -100}, down, "Floor", 1, 527.35f, 0.001f},
        {"the floor by the partition", {110, 600, 120}, down, "Floor", 1, 527.35f, 0.001f},
        {"the card board", {60, 559, 54}, {1, 0, 0}, "Card Board", 0, 114.5f, 0.05f},
        {"the board's lowest card", {60, 528.5f, 20}, {1, 0, 0}, "Card Board", 0, 114.5f, 0.05f},
        {"the board's highest card", {60, 589.5f, 88}, {1, 0, 0}, "Card Board", 0, 114.5f, 0.05f},
        {"the desk mat under the list", {101.53f, 560, 37.43f}, down, "Desk Mat", 1, 528.3f, 0.02f},
        {"the desk mat under the back card", {97.53f, 560, 5.43f}, down, "Desk Mat", 1, 528.3f, 0.02f},
        {"the desk mat under the preview card", {84.53f, 560, 14.43f}, down, "Desk Mat", 1, 528.3f, 0.02f},
        {"the rug under the first unlock place", {91, 560, -67}, down, "Rug", 1, 527.35f, 0.05f},
        {"the rug under the second unlock place", {72, 560, -73}, down, "Rug", 1, 527.35f, 0.05f},
        {"the rug under the third unlock place", {79, 560, -81}, down, "Rug", 1, 527.35f, 0.05f},
    };
    for (const auto& ray : rays)
    {
        std::string name;
        VTriple at{};
        float distance = 0;
        ASSERT_TRUE(Hit(room, ray.from, ray.direction, name, at, distance)) << ray.what;
        EXPECT_EQ(name, ray.part) << ray.what;
        const float value = ray.axis == 0 ? at.x : ray.axis == 1 ? at.y : at.z;
        EXPECT_NEAR(value, ray.value, ray.tolerance) << ray.what << " at " << Format(at);
    }
    // The table top under every level box.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const VTriple box{column * 24.0f + 136, 537, row * 20.0f + 171};
            std::string name;
            VTriple at{};
            float distance = 0;
            ASSERT_TRUE(Hit(room, VTriple{box.x, 600, box.z}, down, name, at, distance));
            EXPECT_EQ(name, "Table Top") << Format(box);
            EXPECT_NEAR(at.y, 537.0f, 0.001f) << Format(box);
        }
}

// ---- the views ----

// What each screen draws at a key's view lies in that view's picture, with nothing of the room in
// front of it.
TEST_F(RoomLevels, EachViewFramesWhatItsScreenDraws)
{
    CDominoSet* room = Load("mainmenu.set");
    ASSERT_NE(room, nullptr);
    std::map<char, std::vector<std::pair<std::string, VTriple>>> targets;
    // 'J': the nine boxes on the table and their bounds (the box model at its scale, lid open).
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const float x = column * 24.0f + 136, z = row * 20.0f + 171;
            const std::string box = "box (" + std::to_string(row) + ", " + std::to_string(column) + ")";
            targets['J'].push_back({box, {x, 538, z}});
            for (float dx : {-1.6f, 1.6f})
                for (float dz : {-1.6f, 1.6f})
                    for (float y : {537.0f, 541.5f})
                        targets['J'].push_back({box + " bounds", {x + dx, y, z + dz}});
        }
    // 'B': the card area's corners and every slot's centre.
    for (float y : {528.0f, 590.0f})
        for (float z : {16.0f, 92.0f})
            targets['B'].push_back({"card area corner", {114, y, z}});
    for (int slot = 0; slot < 12; ++slot)
        targets['B'].push_back(
            {"card slot " + std::to_string(slot), {114, 581.0f - (slot / 4) * 22.0f, 24.0f + (slot % 4) * 20.0f}});
    // 'K': the list view's placements.
    for (const VTriple& place : {VTriple{101.53f, 528.5f, 37.43f}, VTriple{99.63f, 528.5f, 30.43f},
                                 VTriple{97.53f, 528.5f, 5.43f}, VTriple{84.53f, 528.5f, 14.43f}})
        targets['K'].push_back({"list placement " + Format(place), place});
    // 'A': the three unlock places, low and high on a machine standing there.
    for (const VTriple& place : {VTriple{91, 0, -67}, VTriple{72, 0, -73}, VTriple{79, 0, -81}})
        for (float y : {528.35f, 535.0f})
            targets['A'].push_back({"unlock place " + Format(place), {place.x, y, place.z}});
    // 'A' also shows Pimento on the globe: its seat on the perch "World" (the perch's centre and
    // the lead parrot's place on a perch).
    CTxWorldObject* perch = room->GetObject("World", nullptr, TX_HINT_NAMED_PART_KINDS);
    ASSERT_NE(perch, nullptr);
    const VTriple seat{perch->GetCenter().x - 5.0f, perch->GetCenter().y + 19.5f, perch->GetCenter().z - 1.6f};
    targets['A'].push_back({"Pimento's seat on \"World\"", seat});
    // 'D' to 'I': their credit panel's corners.
    for (char key = 'D'; key <= 'I'; ++key)
    {
        CTxWorldObject* panel = room->GetObject((std::string("Credit Panel ") + key).c_str(), nullptr, 0xFFFFFFFFu);
        ASSERT_NE(panel, nullptr) << key;
        const VTriple c = panel->GetCenter();
        for (float dy : {-5.8f, 5.8f})
            for (float dz : {-11.8f, 11.8f})
                targets[key].push_back({"credit panel corner", {c.x - 0.6f, c.y + dy, c.z + dz}});
    }

    for (const auto& [key, points] : targets)
    {
        CTxCheckpoint* checkpoint = Checkpoint(room, key);
        ASSERT_NE(checkpoint, nullptr) << key;
        const View view = ViewOf(checkpoint);
        for (const auto& [what, point] : points)
        {
            EXPECT_TRUE(view.Sees(point)) << "'" << key << "' does not see " << what << " " << Format(point);
            ExpectClearSight(room, view, point, std::string("'") + key + "': " + what);
        }
    }
}

// The screens' hit areas assume where things appear in the picture: the saved-game cards' centres
// on the board view, the back card on the list view, one credit panel per credit view.
TEST_F(RoomLevels, TheCardsAndPanelsFallWhereTheScreensLookForThem)
{
    CDominoSet* room = Load("mainmenu.set");
    ASSERT_NE(room, nullptr);
    CTxCheckpoint* board = Checkpoint(room, 'B');
    CTxCheckpoint* list = Checkpoint(room, 'K');
    ASSERT_TRUE(board != nullptr && list != nullptr);
    const View boardView = ViewOf(board);
    for (int slot = 0; slot < 12; ++slot)
    {
        const VTriple card{114, 581.0f - (slot / 4) * 22.0f, 24.0f + (slot % 4) * 20.0f};
        float x = 0, y = 0;
        ASSERT_TRUE(boardView.Project(card, x, y));
        EXPECT_NEAR(x, (slot % 4) * 0.41f - 0.53f, 0.05f) << "slot " << slot;
        EXPECT_NEAR(y, 0.59f - (slot / 4) * 0.6f, 0.05f) << "slot " << slot;
    }
    float x = 0, y = 0;
    ASSERT_TRUE(ViewOf(list).Project(VTriple{97.53f, 528.5f, 5.43f}, x, y));
    EXPECT_LT(std::hypot(x + 0.8f, y - 0.47f), 0.2f) << "the back card at (" << x << ", " << y << ")";

    // Each credit view shows its own panel and not its neighbours.
    for (char key = 'D'; key <= 'I'; ++key)
    {
        const View view = ViewOf(Checkpoint(room, key));
        for (char other = 'D'; other <= 'I'; ++other)
        {
            CTxWorldObject* panel =
                room->GetObject((std::string("Credit Panel ") + other).c_str(), nullptr, 0xFFFFFFFFu);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(view.Sees(panel->GetCenter()), other == key)
                << "'" << key << "' and the panel of '" << other << "'";
        }
    }
}

// The room left alone for the settle time and 30 s more: no domino, nothing moves (the sanitizer
// build's ctest of the level runs only the solution scenario, which the room has none of).
TEST_F(RoomLevels, TheRoomRestsWhenLeftAlone)
{
    TxSolution none;
    none.level = "mainmenu.set";
    CTxLevelChecker checker(environment->FileSource(kData + "mainmenu.set"), none);
    const TxScenarioResult idle = checker.Check(ETxScenario::Idle);
    EXPECT_TRUE(idle.passed) << idle.report;
    EXPECT_GE(idle.simulatedSeconds, 30.0);
}

// ---- the end cut ----

struct Heard
{
    CTxBasicDominoSet* level = nullptr;
    std::vector<std::string> words;
};

void Hear(const TxToolsEvent* event, void* context)
{
    auto* heard = static_cast<Heard*>(context);
    if (event->set == heard->level && event->kind == TX_TOOLS_CONSOLE_WORDS && event->words != nullptr)
        heard->words.push_back(event->words);
}

// The cut played with no one at the controls, as the demo ending plays it: each domino standing
// the way it was turned, the music it names, the first domino falling by itself at 2 s and the fall running through both halves of the heart, the
// parrot leaving its perch, the fireworks, and "rollpreview" once, at 14 s, after every domino is
// down.
TEST_F(RoomLevels, TheEndCutPlaysByItself)
{
    CDominoSet* cut = Load("endcut.set");
    ASSERT_NE(cut, nullptr);
    Heard heard;
    heard.level = cut;
    TumbleMgr_SetToolsObserver(&Hear, &heard);
    ASSERT_EQ(cut->BeginSimulation(), 0);
    // Every domino stands in the simulation the way the heart turned it.
    for (long id : {2L, 20L, 60L, 120L, 180L})
    {
        CTxWorldObject* domino = cut->GetDomino(id);
        ASSERT_NE(domino, nullptr) << id;
        const VTriple forward = Unit(domino->GetForwardDirection());
        const float* m = domino->GetMatrix();
        EXPECT_NEAR(m[8], forward.x, 1e-3f) << "domino " << id;
        EXPECT_NEAR(m[10], forward.z, 1e-3f) << "domino " << id;
    }

    // The level's answer to the play screen's music question.
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    ASSERT_NE(L, nullptr);
    const std::string musicHandler = std::string(TxGetScriptProcPrefix(cut).GetString()) + "OnBeginMusic";
    lua_getglobal(L, musicHandler.c_str());
    ASSERT_TRUE(lua_isfunction(L, -1)) << musicHandler;
    lua_pushnil(L);
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "music10");
    lua_pop(L, 1);

    CTxWorldObject* tip = cut->GetDomino(1);
    CTxWorldObject* pimento = cut->GetObject("Pimento", nullptr, TX_HINT_PARROT);
    CTxWorldObject* firework = cut->GetObject("WinFirework1", nullptr, 0x7BA22AEu);
    ASSERT_TRUE(tip != nullptr && pimento != nullptr && firework != nullptr);
    float fireworks = -1;
    const auto where = [](CTxWorldObject* object) {
        const float* m = object->GetMatrix();
        return VTriple{m[12], m[13], m[14]};
    };
    const VTriple perched = where(pimento);
    float tipFell = -1, rolled = -1, farthest = 0;
    std::uint32_t othersBeforeTip = 0, standingAtRoll = 0;
    const float step = 1.0f / 60.0f;
    for (int frame = 0; frame < 20 * 60 && rolled < 0; ++frame)
    {
        cut->Action(step);
        const float now = cut->GetElapsedTime();
        if (tipFell < 0 && tip->GetToppleState() != CTxWorldObject::TOPPLE_STANDING)
        {
            tipFell = now;
            othersBeforeTip = static_cast<std::uint32_t>(cut->GetDominoInMotionCount()) - 1;
        }
        if (fireworks < 0 && firework->GetExecuteActionLoopFlag() != 0)
            fireworks = now;
        const VTriple at = where(pimento);
        farthest = std::max(farthest, std::sqrt(Dot(Sub(at, perched), Sub(at, perched))));
        if (!heard.words.empty())
        {
            rolled = now;
            CTxWorldObjectIterator dominoes;
            for (CTxWorldObject* domino = cut->GetFirstObject(TX_HINT_DOMINO, dominoes); domino != nullptr;
                 domino = cut->GetNextObject(dominoes))
                if (domino->GetToppleState() == CTxWorldObject::TOPPLE_STANDING)
                {
                    ++standingAtRoll;
                    ADD_FAILURE() << "domino " << domino->GetID() << " still stands at " << Format(domino->GetCenter());
                }
        }
    }
    cut->EndSimulation(1);
    TumbleMgr_SetToolsObserver(nullptr, nullptr);

    EXPECT_GE(tipFell, 1.95f);
    EXPECT_LE(tipFell, 2.1f);
    EXPECT_EQ(othersBeforeTip, 0u) << "dominoes fell before the first";
    EXPECT_GT(farthest, 20.0f) << "Pimento never left its perch";
    EXPECT_NEAR(fireworks, 4.5f, 0.1f);
    ASSERT_EQ(heard.words, std::vector<std::string>{"rollpreview"});
    EXPECT_NEAR(rolled, 14.0f, 0.1f);
    EXPECT_EQ(standingAtRoll, 0u);
}

// The checker's scenario for a level that plays by itself: the end cut passes; cut short of its
// word, it fails and says how many dominoes still stand.
TEST_F(RoomLevels, TheCheckersCutsceneScenarioJudgesTheEndCut)
{
    TxSolution none;
    none.level = "endcut.set";
    CTxLevelChecker checker(environment->FileSource(kData + "endcut.set"), none);
    const TxScenarioResult passed = checker.Check(ETxScenario::Cutscene);
    EXPECT_TRUE(passed.passed) << passed.report;
    EXPECT_NE(passed.report.find("\"rollpreview\" at 14"), std::string::npos) << passed.report;

    TxSolution short_ = none;
    short_.present = true;
    short_.limit = 8.0f;
    CTxLevelChecker cutShort(environment->FileSource(kData + "endcut.set"), short_);
    const TxScenarioResult failed = cutShort.Check(ETxScenario::Cutscene);
    EXPECT_FALSE(failed.passed);
    EXPECT_NE(failed.report.find("no \"rollpreview\" by 8"), std::string::npos) << failed.report;
    EXPECT_NE(failed.report.find("still standing"), std::string::npos) << failed.report;
}

} // namespace
