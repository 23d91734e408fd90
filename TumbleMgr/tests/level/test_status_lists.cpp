// A level's status lists: rebuilt over the placed kinds, kept current by the objects' flag
// changes, the level-wide view-only switch, the camera focus, log lines and the play-screen
// forwarding without a play screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxConsole.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "TxWorldTypes.h"
#include "registry/main_play_host.h"

namespace
{

// A level with one object of each hint given; objects start view-only, visible and stacking.
class StatusListsTest : public ::testing::Test
{
protected:
    // The object starts with the creator's one reference. Once the level has taken its own,
    // Release drops the creator's, so the returned pointer stays good only while the level keeps
    // the object. The hint is set before the object is added, so the level already knows its kind
    // when it places it.
    CTxWorldObject* Add(ZELDWORD hint)
    {
        auto* object = new CTxWorldObject();
        object->SetHint(hint);
        level.AddWorldObject(object, 0);
        object->Release();
        return object;
    }

    // Reads the list through its index accessor into a vector, so a comparison checks order and
    // duplicates as well as membership.
    static std::vector<CTxWorldObject*> NonViewOnly(const CTxBasicDominoSet& set)
    {
        std::vector<CTxWorldObject*> out;
        for (ZELDWORD i = 0; i < set.GetNonViewOnlyArraySize(); ++i)
            out.push_back(set.GetNonViewOnlyArrayElement(i));
        return out;
    }

    CTxBasicDominoSet level;
};

} // namespace

TEST_F(StatusListsTest, RebuildsTakeThePlacedKindsWhoseFlagIsClear)
{
    CTxWorldObject* domino = Add(TX_HINT_DOMINO);
    CTxWorldObject* box = Add(TX_HINT_WORLD_OBJECT);
    CTxWorldObject* machine = Add(0x10);
    CTxWorldObject* joint = Add(0x20000);
    CTxWorldObject* machineTemplate = Add(0x1000);
    // The five objects get identical flags, so only the hint can decide which of them a rebuild
    // lists.
    for (CTxWorldObject* object : {domino, box, machine, joint, machineTemplate})
    {
        object->SetViewOnly(0);
        object->SetProperty("Visible", CTxVariant(0));
        object->SetAllowStacking(0);
        object->SetProperty("SmartSnappable", CTxVariant(1));
    }
    // Clearing the flags ran domino first, then box. The rebuild ignores that order and walks the
    // level, which is why box comes first below.
    level.BuildNonViewOnlyArray();
    level.BuildInvisibleArray();
    level.BuildNonAllowStackingArray();
    level.BuildSmartSnappableArray();
    // In the level's order (the object chain, then the dominoes); the level or machine, machine
    // templates and joints are never listed.
    EXPECT_EQ(NonViewOnly(level), (std::vector<CTxWorldObject*>{box, domino}));
    ASSERT_EQ(level.GetInvisibleArraySize(), 2u);
    EXPECT_EQ(level.GetInvisibleArrayElement(1), domino);
    ASSERT_EQ(level.GetNonAllowStackingArraySize(), 2u);
    // The box carries the property too, yet this rebuild takes only the domino.
    // UpdateSmartSnappableStatus is wider: it lists a plain world object in the next test.
    ASSERT_EQ(level.GetSmartSnappableArraySize(), 1u);
    EXPECT_EQ(level.GetSmartSnappableArrayElement(0), domino);
    // An index at the count gives null.
    EXPECT_EQ(level.GetSmartSnappableArrayElement(1), nullptr);
    EXPECT_EQ(level.GetNonViewOnlyArrayElement(2), nullptr);
    EXPECT_EQ(level.GetInvisibleArrayElement(99), nullptr);
    EXPECT_EQ(level.GetNonAllowStackingArrayElement(2), nullptr);

    // A second rebuild starts afresh.
    box->SetProperty("Visible", CTxVariant(1));
    level.BuildInvisibleArray();
    EXPECT_EQ(level.GetInvisibleArraySize(), 1u);
    level.ClearStatusLists();
}

// No Build call is made here: the objects' own setters move them in and out of the level's lists.
// The order is therefore the order of joining, and an object that leaves and returns goes from
// first to last, as a does in {a, b, c}, {b, c}, {b, c, a}.
TEST_F(StatusListsTest, FlagChangesLeaveAndRejoinAtTheEnd)
{
    CTxWorldObject* a = Add(TX_HINT_WORLD_OBJECT);
    CTxWorldObject* b = Add(TX_HINT_WORLD_OBJECT);
    CTxWorldObject* c = Add(TX_HINT_WORLD_OBJECT);
    for (CTxWorldObject* object : {a, b, c})
        object->SetViewOnly(0);
    EXPECT_EQ(NonViewOnly(level), (std::vector<CTxWorldObject*>{a, b, c}));
    a->SetProperty("ViewOnly", CTxVariant(1));
    EXPECT_EQ(NonViewOnly(level), (std::vector<CTxWorldObject*>{b, c}));
    a->SetProperty("ViewOnly", CTxVariant(0));
    EXPECT_EQ(NonViewOnly(level), (std::vector<CTxWorldObject*>{b, c, a}));
    // Setting the same value again never lists an object twice.
    a->SetViewOnly(0);
    EXPECT_EQ(NonViewOnly(level), (std::vector<CTxWorldObject*>{b, c, a}));

    b->SetAllowStacking(0);
    // The repeat must not add a second entry: the count stays 1, and a single SetAllowStacking(1)
    // brings it back to 0.
    b->SetAllowStacking(0);
    EXPECT_EQ(level.GetNonAllowStackingArraySize(), 1u);
    b->SetAllowStacking(1);
    EXPECT_EQ(level.GetNonAllowStackingArraySize(), 0u);
    // The invisible list has the opposite sense to the property: Visible 0 joins it and Visible 1
    // leaves it.
    c->SetProperty("Visible", CTxVariant(0));
    EXPECT_EQ(level.GetInvisibleArrayElement(0), c);
    c->SetProperty("Visible", CTxVariant(1));
    EXPECT_EQ(level.GetInvisibleArraySize(), 0u);

    // The direct joins and leaves, and null.
    level.AddToNonAllowStackingArray(a);
    // Neither the repeat nor the null raises the count above 1. Stacking is still allowed on a, so
    // a direct join lists an object without consulting its flag.
    level.AddToNonAllowStackingArray(a);
    level.AddToNonAllowStackingArray(nullptr);
    EXPECT_EQ(level.GetNonAllowStackingArraySize(), 1u);
    level.RemoveFromNonAllowStackingArray(a);
    EXPECT_EQ(level.GetNonAllowStackingArraySize(), 0u);
    level.AddToSmartSnappableArray(a);
    level.AddToSmartSnappableArray(a);
    EXPECT_EQ(level.GetSmartSnappableArraySize(), 1u);
    level.RemoveFromSmartSnappableArray(a);
    // Removing an object that is no longer listed is harmless.
    level.RemoveFromSmartSnappableArray(a);
    EXPECT_EQ(level.GetSmartSnappableArraySize(), 0u);
    level.UpdateViewOnlyStatus(nullptr);
    level.UpdateSmartSnappableStatus(nullptr);
    a->SetProperty("SmartSnappable", CTxVariant(1));
    // The update reads the object's current property and joins or leaves to match: 1 lists it, 0
    // takes it out again.
    level.UpdateSmartSnappableStatus(a);
    EXPECT_EQ(level.GetSmartSnappableArraySize(), 1u);
    a->SetProperty("SmartSnappable", CTxVariant(0));
    level.UpdateSmartSnappableStatus(a);
    EXPECT_EQ(level.GetSmartSnappableArraySize(), 0u);
    level.ClearStatusLists();
}

TEST_F(StatusListsTest, LevelViewOnlySetsEveryObjectAndRebuildsTheList)
{
    CTxWorldObject* domino = Add(TX_HINT_DOMINO);
    CTxWorldObject* box = Add(TX_HINT_WORLD_OBJECT);
    level.SetViewOnly(0);
    EXPECT_EQ(domino->GetViewOnly(), 0);
    EXPECT_EQ(box->GetViewOnly(), 0);
    EXPECT_EQ(NonViewOnly(level), (std::vector<CTxWorldObject*>{box, domino}));
    // Clearing again rebuilds rather than repeats.
    level.SetViewOnly(0);
    EXPECT_EQ(level.GetNonViewOnlyArraySize(), 2u);
    level.SetViewOnly(1);
    EXPECT_EQ(domino->GetViewOnly(), 1);
    EXPECT_EQ(level.GetNonViewOnlyArraySize(), 0u);
    level.ClearStatusLists();
}

TEST_F(StatusListsTest, CameraFocusIsKeptUntilReleased)
{
    CTxCheckpoint checkpoint('A');
    EXPECT_EQ(level.GetCameraFocus(), nullptr);
    level.SetCameraFocus(&checkpoint);
    EXPECT_EQ(level.GetCameraFocus(), &checkpoint);
    // The checkpoint is a local and is destroyed before the fixture's level, so the level has to
    // let go of it while it still exists.
    level.ReleaseCameraFocus();
    EXPECT_EQ(level.GetCameraFocus(), nullptr);
}

TEST_F(StatusListsTest, WithoutAPlayScreenForwardingDoesNothing)
{
    // In the editor there is no "MainPlay" screen: every request is dropped.
    EXPECT_EQ(FindMainPlay(), nullptr);
    CTxWorldObject* box = Add(TX_HINT_WORLD_OBJECT);
    CTxCheckpoint checkpoint('B');
    level.PopUpTextBubble(1, 0, 0, "Hello", VRectangle{0, 0, 1, 1}, 3);
    level.DismissVisibleTextBubble();
    level.AddUIAnimation(2, 1, box, nullptr);
    // The cast selects the group overload; a bare nullptr would fit the object overload equally
    // well.
    level.AddUIAnimation(2, 1, static_cast<CTxWorldObjectGroup*>(nullptr), nullptr);
    level.DismissUIAnimation(2);
    level.JumpToCheckpoint(&checkpoint, 1.0f);
    level.JumpToFlyByCamera(box, 1.0f);
    level.ClearStatusLists();
}

// Seven requests give seven recorded calls. Both AddUIAnimation overloads arrive under their own
// names, and JumpToFlyByCamera arrives as a second JumpToCheckpoint, hence the repeated last
// entry.
TEST_F(StatusListsTest, WithAPlayScreenEveryRequestReachesItInOrder)
{
    auto* play = new RecordingMainPlay();
    TxSetSilentPlayScreen(play);
    ASSERT_EQ(static_cast<CTxgMainPlay*>(play), FindMainPlay());
    CTxWorldObject* box = Add(TX_HINT_WORLD_OBJECT);
    CTxCheckpoint checkpoint('B');
    level.PopUpTextBubble(1, 0, 0, "Hello", VRectangle{0, 0, 1, 1}, 3);
    level.DismissVisibleTextBubble();
    level.AddUIAnimation(2, 1, box, nullptr);
    level.AddUIAnimation(2, 1, static_cast<CTxWorldObjectGroup*>(nullptr), nullptr);
    level.DismissUIAnimation(2);
    level.JumpToCheckpoint(&checkpoint, 1.0f);
    level.JumpToFlyByCamera(box, 1.0f);
    const std::vector<std::string> expected = {
        "PopUpTextBubble:Hello", "DismissVisibleTextBubble", "AddObjectUIAnimation", "AddGroupUIAnimation",
        "DismissUIAnimation",    "JumpToCheckpoint",         "JumpToCheckpoint"};
    EXPECT_EQ(expected, play->calls);
    // The screen is unregistered before the test drops its reference, so FindMainPlay cannot
    // return a dead screen to a later test.
    TxSetSilentPlayScreen(nullptr);
    play->Release();
}

namespace
{

std::vector<std::string> g_logged;

// The consoles receive 16-bit texts; the tests' texts are ASCII.
void Collect(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority, void*)
{
    // Only text messages hold the zero-terminated 16-bit units that the loop below relies on.
    if (format != TX_MSGFMT_TEXT)
        return;
    std::string text;
    for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
        text.push_back(char(*unit));
    g_logged.push_back(text);
}

} // namespace

TEST(LevelLog, EmptyTextsAreDroppedAndPercentSignsPassVerbatim)
{
    auto* console = new CTxConsole("Level", &Collect, nullptr);
    TumbleMgr_AddConsole(console);
    // The registered console lives on through the manager's reference until it is removed.
    console->Release();
    g_logged.clear();
    CTxBasicDominoSet::Log(TX_MSG_INFO, "%s", "");
    // The percent signs come in as an argument. If the finished text were used as a format again,
    // its %d would look for an argument that was never passed.
    CTxBasicDominoSet::Log(TX_MSG_INFO, "%s", "100% done %d");
    // Removed before the assertions, so a failing one cannot leave Collect registered for later
    // tests.
    TumbleMgr_RemoveConsole(console);
    ASSERT_EQ(g_logged.size(), 1u);
    // A search rather than an equality test, so anything the log puts around the message does not
    // matter.
    EXPECT_NE(g_logged[0].find("100% done %d"), std::string::npos);
}
