// What the level draws itself by its flags and in which order, its bounds with and without a world
// model, its selection boxes, the domino id report and the order of its checksum.
#include <string>
#include <vector>

#include "TxDomino.h"
#include "TxVariant.h"
#include "world/world_fixture.h"

namespace
{

// Notes whole-model draws by which model they are.
class ModelNotingVideo : public RecordingVideo
{
public:
    using RecordingVideo::RecordingVideo;
    // The label is noted before the call is passed on, so it comes ahead of anything the base
    // class does with the same draw.
    void gfxRenderModel(void* model) override
    {
        calls.push_back(model == world ? "world model" : model == dominoes ? "domino model" : "other model");
        RecordingVideo::gfxRenderModel(model);
    }
    // Both stay null until a test fills them in. A draw made before that is noted as "other
    // model", because the comparison is by address.
    void* world = nullptr;
    void* dominoes = nullptr;
};

// Console callback. The param is the pointer given to the console when it was made, here a vector
// of strings that must outlive the console's registration.
void CollectLine(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority, void* param)
{
    if (format != TX_MSGFMT_TEXT)
        return;
    std::string line;
    // Text arrives as zero-terminated wide units. The cast narrows each one to a char, which suits
    // the plain ASCII text compared here.
    for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
        line.push_back(static_cast<char>(*unit));
    static_cast<std::vector<std::string>*>(param)->push_back(line);
}

} // namespace

class LevelDrawingTest : public WorldTest
{
protected:
    // Replaces the fixture's video and level with the kinds these tests need. The old video is
    // detached before it is released, and the new one is registered before the new level is built,
    // so the level does not start out with the old video.
    void SetUp() override
    {
        WorldTest::SetUp();
        TumbleMgr_SetVideoModule(nullptr);
        video->Release();
        noting = new ModelNotingVideo(engine);
        video = noting;
        TumbleMgr_SetVideoModule(video);
        set->Release();
        set = new RecordingSet();
    }

    // An object of the kind filed into the level, drawn as "render <name>".
    CTxWorldObject* Filed(const char* name, std::uint32_t hint)
    {
        // The hint is set before filing, so the level sees the right kind when it takes the
        // object. The reference from creation is then dropped, and the returned pointer is good
        // only while the level holds the object.
        CTxWorldObject* object = PlacedObject(name);
        object->SetHint(hint);
        set->AddWorldObject(object, 0);
        object->Release();
        return object;
    }

    ModelNotingVideo* noting = nullptr;
};

TEST_F(LevelDrawingTest, RenderDrawsTheKindsOfItsFlagsInItsOrder)
{
    set->SetModel(ModelWithParts({"Floor"}), 1);
    ASSERT_EQ(0, set->LoadEmptyDominoSet());
    // The two addresses can be taken only once both models are loaded; otherwise their draws could
    // not be told apart.
    noting->world = set->GetModel();
    noting->dominoes = set->GetDominoModel();
    // Filed as Wire, Spark, Pulley but expected as Spark, Pulley, Wire, which shows that the
    // drawing order comes from Render and not from the order of filing.
    Filed("Wire", 0x80);
    Filed("Spark", 0x8);
    Filed("Pulley", 0x100000);
    struct Case
    {
        int flags;
        std::vector<std::string> calls;
    };
    // Bit 1 asks for the domino model, bit 2 for the world model, and 8, 0x100000 and 0x80 for the
    // objects with those hints. For example 0x80 | 0x8 | 1 leaves out the world model and Pulley,
    // and -1 has every bit set.
    const Case cases[] = {
        {0, {}},
        {2, {"world model"}},
        {0x80 | 0x8 | 1, {"domino model", "render Spark", "render Wire"}},
        {-1, {"world model", "domino model", "render Spark", "render Pulley", "render Wire"}},
    };
    for (const Case& c : cases)
    {
        video->calls.clear();
        set->Render(c.flags);
        EXPECT_EQ(video->calls, c.calls) << c.flags;
    }
    // Every flag is passed again, so the empty list can come only from the level being hidden.
    set->SetVisible(0, 0);
    video->calls.clear();
    set->Render(-1);
    EXPECT_TRUE(video->calls.empty()) << "an invisible level draws nothing";
}

TEST_F(LevelDrawingTest, BoundsAreTheWorldModelsOrTheOrigin)
{
    set->CalculateBounds();
    VTriple minimum{}, maximum{};
    set->GetBounds(minimum, maximum);
    EXPECT_EQ(minimum.x, 0.0f);
    EXPECT_EQ(maximum.x, 0.0f);
    EXPECT_EQ(maximum.y, 0.0f);

    set->SetModel(ModelWithParts({"Floor"}), 1);
    // The one part is moved 5 along x and the bounds are recalculated. A maximum above 5.5 shows
    // that the part's matrix counts, not just its untransformed geometry.
    float far[16];
    Translation(5, 0, 0, far);
    set->GetModel()->SetMatrix("Floor", far, 1);
    set->CalculateBounds();
    set->GetBounds(minimum, maximum);
    EXPECT_GT(maximum.x, 5.5f);
    EXPECT_GE(minimum.x, 0.0f);
}

// The first argument asks for skipping. Numbers of video calls are compared rather than the calls
// themselves, so the test does not depend on how many calls one box takes.
TEST_F(LevelDrawingTest, SelectionBoxesSkipGroupedObjectsOfSelectedGroupsWhenAsked)
{
    CTxWorldObject* loose = Filed("Loose", TX_HINT_WORLD_OBJECT);
    CTxWorldObject* grouped = Filed("Grouped", TX_HINT_WORLD_OBJECT);
    grouped->SetGroup(set->GetGroup(3), 1);
    // The group and its member are selected separately. Skipping applies to a selected object
    // whose group is selected too, so both are needed.
    set->GetGroup(3)->SelectFlat(1);
    loose->Select(1);
    grouped->Select(1);
    video->calls.clear();
    set->DrawObjectSelections(1, TX_HINT_WORLD_OBJECT);
    const int skipped = static_cast<int>(video->calls.size());
    video->calls.clear();
    set->DrawObjectSelections(0, TX_HINT_WORLD_OBJECT);
    const int both = static_cast<int>(video->calls.size());
    EXPECT_GT(both, skipped) << "the grouped object's box comes only without skipping";
    video->calls.clear();
    // The grouped object is still skipped, but 0x400 in the mask adds the group's own box, so
    // there are more calls than in the first draw.
    set->DrawObjectSelections(1, TX_HINT_WORLD_OBJECT | 0x400);
    EXPECT_GT(static_cast<int>(video->calls.size()), skipped) << "the selected group draws its box";
}

namespace
{

// An object that notes the commands it executes.
class CommandNotingObject : public CTxWorldObject
{
public:
    // The vector is kept by reference and belongs to the test, so it has to live for as long as
    // commands may reach the object.
    CommandNotingObject(const char* name, std::vector<std::string>& heard) : m_Heard(heard) { SetName(name); }
    CTxVariant* Execute(CTxVariant* command) override
    {
        // Name and command text are joined with a blank, so Gate hearing "open" notes "Gate open".
        // One shared list also keeps the order between objects.
        m_Heard.push_back(std::string(GetName()) + " " + command->AsString().GetString());
        return command;
    }

private:
    std::vector<std::string>& m_Heard;
};

} // namespace

TEST_F(LevelDrawingTest, ACommandReachesTheObjectsOfTheMaskInOrder)
{
    std::vector<std::string> heard;
    // Spark has hint 8 and sits between two objects with hint 2. Mask 2 must pass over it and
    // still keep Gate ahead of Lever.
    for (const auto& [name, hint] : {std::pair<const char*, std::uint32_t>{"Gate", 2}, {"Spark", 8}, {"Lever", 2}})
    {
        auto* object = new CommandNotingObject(name, heard);
        object->SetHint(hint);
        set->AddWorldObject(object, 0);
        object->Release();
    }
    CTxVariant command("open");
    EXPECT_EQ(nullptr, set->ExecuteRecurse(&command, 2)) << "the result is always null";
    EXPECT_EQ((std::vector<std::string>{"Gate open", "Lever open"}), heard);
    heard.clear();
    // An empty mask matches no kind, so nothing is heard even though the command is the same.
    set->ExecuteRecurse(&command, 0);
    EXPECT_TRUE(heard.empty());
}

TEST_F(LevelDrawingTest, DominoIdsAreReportedOneLineEach)
{
    std::vector<std::string> lines;
    CTxConsole* console = new CTxConsole(CZelString("Report"), &CollectLine, &lines);
    TumbleMgr_AddConsole(console);
    // Dominoes outside the domino model have no slot and so id 0.
    for (int i = 0; i < 2; ++i)
    {
        auto* domino = new CTxDomino(set, set);
        set->AddWorldObject(domino, 0);
        domino->Release();
    }
    set->ReportDominoIDs(1, 0);
    // Two dominoes give two lines, and the closing empty line makes three. Searching backwards
    // from position 0 tests for a prefix, so whatever follows the id on the line is left open.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Index 0: ID = 0", 0), 0u);
    EXPECT_EQ(lines[1].rfind("Index 1: ID = 0", 0), 0u);
    EXPECT_EQ(lines[2].find("ID"), std::string::npos) << "an empty line ends the report";
    // The console holds a pointer to the local lines, so it is taken off the list before that
    // vector goes out of scope.
    TumbleMgr_RemoveConsole(console);
    console->Release();
}

TEST_F(LevelDrawingTest, TheChecksumIsTheLevelsThenEveryObjectsThenTheModels)
{
    set->SetModel(ModelWithParts({"Floor"}), 1);
    ASSERT_EQ(0, set->LoadEmptyDominoSet());
    set->SetProperty("Author", CTxVariant("Ana"));
    CTxWorldObject* a = Filed("A", TX_HINT_WORLD_OBJECT);
    CTxWorldObject* b = Filed("B", TX_HINT_WORLD_OBJECT);
    float moved[16];
    Translation(1, 2, 3, moved);
    // Moving B makes its data differ from A's by more than the name, so exchanging the two has
    // something to show.
    b->SetMatrix(moved, 0);
    ZELDWORD expected = 7;
    // The qualified call bypasses the level's override and adds just its own part as a world
    // object. The sum is passed by reference, so each call carries on from the one before, and all
    // three runs start from 7.
    set->CTxWorldObject::GetChecksum(expected);
    a->GetChecksum(expected);
    b->GetChecksum(expected);
    set->GetDominoModel()->GetChecksum(expected);
    set->GetModel()->GetChecksum(expected);
    ZELDWORD sum = 7;
    set->GetChecksum(sum);
    EXPECT_EQ(sum, expected);
    ZELDWORD swapped = 7;
    set->CTxWorldObject::GetChecksum(swapped);
    b->GetChecksum(swapped);
    a->GetChecksum(swapped);
    set->GetDominoModel()->GetChecksum(swapped);
    set->GetModel()->GetChecksum(swapped);
    EXPECT_NE(sum, swapped) << "the order counts";
}

TEST_F(LevelDrawingTest, GroupsCentredOnTheOriginRecalculateTheirBounds)
{
    CTxWorldObject* box = Filed("Box", TX_HINT_WORLD_OBJECT);
    float away[16];
    Translation(4, 0, 0, away);
    box->SetMatrix(away, 0);
    CTxWorldObjectGroup* origin = set->GetGroup(2);
    box->SetGroup(origin, 1);
    // These bounds are symmetric, so the centre is exactly the origin although the only member
    // stands at x = 4. That centre is what gets the group recalculated. The other group's centre
    // is (9 + 11) / 2 = 10, so its bounds are kept.
    origin->SetBounds(VTriple{-1, -1, -1}, VTriple{1, 1, 1});
    CTxWorldObjectGroup* placed = set->GetGroup(5);
    placed->SetBounds(VTriple{9, 9, 9}, VTriple{11, 11, 11});
    set->EnsureGroupBounds();
    EXPECT_GT(origin->GetCenter().x, 3.0f) << "recalculated from its member";
    EXPECT_EQ(placed->GetCenter().x, 10.0f) << "left alone";
}
