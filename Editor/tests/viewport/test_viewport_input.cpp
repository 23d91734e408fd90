// The main viewport's dispatch: presses and moves reach the current tool with the viewport
// position and the hover point, the help strip opens help instead, play sends command events to
// the pressed object, the hover pick fills the frame's context and the tool in order, the play
// lock is held inside every handler and let go even when the tool throws; cursor and context
// menu decisions.
#include <stdexcept>
#include <string>
#include <vector>

#include "CPlayThreadMutex.h"
#include "TxButton.h"
#include "TxWorldObject.h"
#include "ViewportContextMenu.h"
#include "ViewportInput.h"
#include "TumbleMgr.h"
#include "document_fixture.h"

using namespace editor;

namespace
{
struct Call
{
    std::string what;
    float x = 0, y = 0;
    bool withPoint = false;
    bool locked = false;
};

class RecordingTool : public CTxButton
{
public:
    using CTxButton::Editor_SetWorldPosition;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* point) override
    {
        Note("down" + std::to_string(button), position, point != nullptr);
    }
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* point) override
    {
        Note("up" + std::to_string(button), position, point != nullptr);
    }
    ETxCmdResult OnCursorOn(const VDouble& position, VTriple* point) override
    {
        Note("cursor", position, point != nullptr);
        if (throwOnMove)
            throw std::runtime_error("tool failed");
        return TXCMD_OK;
    }
    CZelString GetHtmlHelpLocation() override { return CZelString(help.c_str()); }
    void Editor_SetWorldPosition(const VTriple& position) override
    {
        calls.push_back({"position", position.x, position.y});
    }
    void Editor_SetWorldObjectPlane(const Plane4& plane) override { calls.push_back({"plane", plane.b, plane.d}); }
    void Editor_SetWorldObject(CTxWorldObject* object) override
    {
        calls.push_back({"object", 0, 0, object != nullptr});
    }
    void Note(const std::string& what, const VDouble& position, bool withPoint)
    {
        calls.push_back({what, position.x, position.y, withPoint, CPlayMutex::Get().IsHeldByThisThread()});
    }
    std::vector<Call> calls;
    std::string help;
    bool throwOnMove = false;
};

class RecordingObject : public CTxWorldObject
{
public:
    void OnCmdBtnDown(int platform, int command, const VDouble&, const VTriple* hit) override
    {
        events.push_back("down" + std::to_string(command) + (hit != nullptr ? "+hit" : ""));
    }
    int OnCmdBtnUp(int platform, int command, const VDouble&, const VTriple* hit) override
    {
        events.push_back("up" + std::to_string(command));
        return 0;
    }
    std::vector<std::string> events;
};

class FakeHost : public IMainViewportInputHost
{
public:
    CTxButton* GetCurrentTool() override { return tool; }
    bool IsPlaying() override { return playing; }
    bool IsOverHelpStrip(int, int y) override { return helpStrip && y < kStripHeight; }
    bool IsOverMessageStrip(int, int y) override { return messageStrip && y < kStripHeight; }
    void OpenHelp(const std::string& location) override { log.push_back("help " + location); }
    void ShowInformation(const std::string& text) override { log.push_back("info " + text); }
    void ClearMessageStrip() override { log.push_back("clear strip"); }
    void OnPlayMouseMove(int x, int y) override { log.push_back("play move"); }
    bool IsDocumentDragging() override { return dragging; }
    void Invalidate() override { log.push_back("invalidate"); }
    void SetContext(const VTriple& point, const Plane4& plane, CTxWorldObject* object, void*) override
    {
        log.push_back("context");
    }
    static constexpr int kStripHeight = 18;
    CTxButton* tool = nullptr;
    bool playing = false;
    bool helpStrip = false;
    bool messageStrip = false;
    bool dragging = false;
    std::vector<std::string> log;
};

class ViewportInputTest : public editortest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        tool = new RecordingTool();
        host.tool = tool;
        input.SetWindowSize(200, 100);
    }
    void TearDown() override
    {
        tool->Release();
        DocumentTest::TearDown();
    }
    RecordingTool* tool = nullptr;
    FakeHost host;
    CMainViewportInput input{host};
};
} // namespace

TEST(ViewportInputRules, ClientPointsBecomeViewportCoordinatesWithYUp)
{
    const VDouble centre = ClientToViewport(100, 50, 200, 100);
    EXPECT_FLOAT_EQ(0.0f, centre.x);
    EXPECT_FLOAT_EQ(0.0f, centre.y);
    const VDouble corner = ClientToViewport(0, 0, 200, 100);
    EXPECT_FLOAT_EQ(-1.0f, corner.x);
    EXPECT_FLOAT_EQ(1.0f, corner.y);
    const VDouble none = ClientToViewport(5, 5, 0, 0);
    EXPECT_EQ(0.0f, none.x);
}

// Presses, releases and moves reach the tool under the play lock with the viewport position;
// a primary press passes the hover point even without a hit; moves add the wrap totals.
TEST_F(ViewportInputTest, ButtonsAndMovesReachTheToolUnderThePlayLock)
{
    input.OnPrimaryDown(150, 25);
    input.OnPrimaryUp(150, 25);
    input.OnSecondaryDown(0, 0);
    input.OnSecondaryUp(0, 0);
    input.OnMiddleDown(0, 0);
    input.OnMiddleUp(0, 0);
    input.OnMove(100, 50, 300, 0);
    ASSERT_EQ(7u, tool->calls.size());
    const char* expected[] = {"down0", "up0", "down1", "up1", "down2", "up2", "cursor"};
    for (std::size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(expected[i], tool->calls[i].what);
        EXPECT_TRUE(tool->calls[i].locked) << expected[i];
        EXPECT_EQ(i == 0, tool->calls[i].withPoint) << expected[i];
    }
    EXPECT_FLOAT_EQ(0.5f, tool->calls[0].x);
    EXPECT_FLOAT_EQ(0.5f, tool->calls[0].y);
    EXPECT_FLOAT_EQ(3.0f, tool->calls[6].x) << "the wrap total carries the position past the window";
    EXPECT_FALSE(CPlayMutex::Get().IsHeldByThisThread());
}

TEST_F(ViewportInputTest, TheHelpStripOpensTheToolsHelpInsteadOfReachingIt)
{
    host.helpStrip = true;
    tool->help = "tools.htm#dominoes";
    input.OnPrimaryDown(10, 5);
    input.OnPrimaryUp(10, 5);
    tool->help.clear();
    input.OnPrimaryUp(10, 5);
    EXPECT_TRUE(tool->calls.empty());
    EXPECT_EQ(
        (std::vector<std::string>{"help tools.htm#dominoes", "info There is no help available for this feature."}),
        host.log);
    // Below the strip the tool gets the click.
    input.OnPrimaryUp(10, 50);
    ASSERT_EQ(1u, tool->calls.size());

    host.helpStrip = false;
    host.messageStrip = true;
    host.log.clear();
    input.OnPrimaryUp(10, 5);
    EXPECT_EQ((std::vector<std::string>{"clear strip"}), host.log);
}

// During play a secondary press goes to the object under the cursor as command 1, the next
// primary release sends its release as command 0 once; the tool hears no presses.
TEST_F(ViewportInputTest, DuringPlayTheObjectUnderTheCursorGetsCommandEvents)
{
    auto* object = new RecordingObject();
    HoverPick pick;
    pick.distance = 4.0f;
    pick.point = VTriple{1, 2, 3};
    pick.object = object;
    input.ApplyHoverPick(pick);
    host.playing = true;
    tool->calls.clear();

    input.OnSecondaryDown(20, 20);
    EXPECT_EQ(object, input.GetPlayPressObject());
    input.OnPrimaryUp(20, 20);
    input.OnPrimaryUp(20, 20);
    EXPECT_EQ((std::vector<std::string>{"down1+hit", "up0"}), object->events);
    EXPECT_EQ(nullptr, input.GetPlayPressObject());
    input.OnPrimaryDown(20, 20);
    EXPECT_TRUE(tool->calls.empty());

    input.OnMove(20, 20, 0, 0);
    EXPECT_EQ("play move", host.log.back());
    object->Release();
}

// A hit fills the frame's context and the tool (position, plane, object in that order); a miss
// hands the zero point, the plane (0, 1, 0, 0) and no object.
TEST_F(ViewportInputTest, TheHoverPickFillsTheContextAndTheToolAndAMissGivesTheZeroPoint)
{
    HoverPick pick;
    pick.distance = 0.0f;
    pick.point = VTriple{5, 6, 7};
    pick.plane = Plane4{0, 0, 1, -2};
    input.ApplyHoverPick(pick);
    EXPECT_TRUE(input.GetHover().hit);
    ASSERT_EQ(3u, tool->calls.size());
    EXPECT_EQ("position", tool->calls[0].what);
    EXPECT_FLOAT_EQ(5.0f, tool->calls[0].x);
    EXPECT_EQ("plane", tool->calls[1].what);
    EXPECT_FLOAT_EQ(-2.0f, tool->calls[1].y);
    EXPECT_EQ("object", tool->calls[2].what);
    EXPECT_FALSE(tool->calls[2].withPoint);

    tool->calls.clear();
    pick.distance = -1.0f;
    input.ApplyHoverPick(pick);
    EXPECT_FALSE(input.GetHover().hit);
    ASSERT_EQ(3u, tool->calls.size());
    EXPECT_FLOAT_EQ(0.0f, tool->calls[0].x);
    EXPECT_FLOAT_EQ(1.0f, tool->calls[1].x);
    EXPECT_FLOAT_EQ(0.0f, tool->calls[1].y);
    EXPECT_EQ((std::vector<std::string>{"context", "context"}), host.log);

    // Without a hit a move hands the tool no point.
    input.OnMove(1, 1, 0, 0);
    EXPECT_FALSE(tool->calls.back().withPoint);
}

TEST_F(ViewportInputTest, ThePlayLockIsLetGoWhenTheToolThrows)
{
    tool->throwOnMove = true;
    EXPECT_THROW(input.OnMove(1, 1, 0, 0), std::runtime_error);
    EXPECT_TRUE(tool->calls.back().locked);
    EXPECT_FALSE(CPlayMutex::Get().IsHeldByThisThread());
}

TEST_F(ViewportInputTest, ACarriedSelectionRedrawsOnEveryMove)
{
    host.dragging = true;
    input.OnMove(1, 1, 0, 0);
    EXPECT_EQ("invalidate", host.log.back());
}

TEST(ViewportInputRules, TheCursorAndTheContextMenuFollowTheModes)
{
    constexpr int kZone = 7;
    const struct
    {
        CursorInputs inputs;
        int cursor;
    } cases[] = {
        {{false, kZone, false, false, false, false}, kZone},
        {{true, kZone, true, true, true, true}, kStripCursor},
        {{false, kZone, true, true, false, false}, kPickUpCursor},
        {{false, kZone, true, false, true, false}, kPickUpCursor},
        {{false, kZone, true, false, false, false}, kZone},
        {{false, kZone, false, true, true, false}, kZone},
        {{false, kZone, true, true, true, true}, kPickMaterialCursor},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cursor, ChooseCursor(c.inputs));

    EXPECT_TRUE(ContextMenuAllowed(false, false, false));
    EXPECT_FALSE(ContextMenuAllowed(true, false, false));
    EXPECT_FALSE(ContextMenuAllowed(false, true, false));
    EXPECT_FALSE(ContextMenuAllowed(false, false, true));
}

namespace
{
// The menu as one line: "text#command", "-" for a separator, pop-ups as "text[...]".
std::string Flatten(const std::vector<ContextMenuItem>& menu)
{
    std::string line;
    for (const ContextMenuItem& item : menu)
    {
        if (!line.empty())
            line += ", ";
        if (item.popup)
            line += item.text + "[" + Flatten(item.items) + "]";
        else if (item.IsSeparator())
            line += "-";
        else
            line += item.text + "#" + std::to_string(item.command);
    }
    return line;
}
} // namespace

TEST(ViewportContextMenu, TheMenuFollowsTheFocusObjectItsGroupAndTheSelection)
{
    ContextMenuInputs domino;
    domino.hasFocus = true;
    domino.focusIsDomino = true;
    domino.focusKinds = 1;
    domino.objectLabel = "Domino 3";
    domino.singleObjectSelected = true;
    domino.anySelected = true;
    EXPECT_EQ("Domino 3 (object)[Edit Domino 3 Script...#195, -, &Rename Object#224, Set Display &Name#233, "
              "Set &Summary Info#231, Set Primary Command Info#280, Set Secondary Command Info#282], "
              "-, Cu&t#57635, &Copy#57634, &Delete#205, "
              "-, Advanced[Add Selected Objects to Toy Box#263, -, Remove All Selected Topple Neighbors#276]",
              Flatten(BuildContextMenu(domino)));

    // A grouped box among several selected objects, with a display name, a summary and objects on
    // the clipboard: the edit block stands before the paste, which then needs no separator.
    ContextMenuInputs box = domino;
    box.focusIsDomino = false;
    box.focusKinds = 2;
    box.objectLabel = "Crate";
    box.objectDisplayLabel = "Big crate";
    box.objectHasSummary = true;
    box.hasGroup = true;
    box.groupLabel = "Ramp";
    box.singleObjectSelected = false;
    box.clipboardHasObjects = true;
    EXPECT_EQ("Crate (object)[Edit 'Crate' Script...#195, -, &Rename Object#224, "
              "Change Display &Name (Big crate)#233, Change &Summary Info#231, Set Primary Command Info#280, "
              "Set Secondary Command Info#282], "
              "Ramp (group)[Edit 'Ramp' Group Script...#209, -, &Rename Group#230, Set Display &Name#234, "
              "Set &Summary Info#232, Set Primary Command Info#281, Set Secondary Command Info#283], "
              "-, Edit Scripts For Selected Objects#201, -, Edit Physics Configurations...#182, "
              "-, Cu&t#57635, &Copy#57634, &Delete#205, &Paste#300, "
              "-, Advanced[Add Selected Objects to Toy Box#263]",
              Flatten(BuildContextMenu(box)));

    // A checkpoint alone in a content pack without a template: an empty object menu, the camera
    // items, no physics, no Advanced menu.
    ContextMenuInputs checkpoint;
    checkpoint.hasFocus = true;
    checkpoint.focusKinds = 0x100;
    checkpoint.objectLabel = "Start";
    checkpoint.singleObjectSelected = true;
    checkpoint.editorMode = 2;
    EXPECT_EQ("Start (object)[], -, Show Camera Preview#221, Find Optimal Center#284",
              Flatten(BuildContextMenu(checkpoint)));

    // Nothing under focus: the machine script of the selected template, then the paste.
    ContextMenuInputs none;
    none.editorMode = 2;
    none.templateName = "Lift";
    none.clipboardHasObjects = true;
    EXPECT_EQ("Edit 'Lift' Machine Script...#208, -, &Paste#300", Flatten(BuildContextMenu(none)));
    none.templateName.clear();
    EXPECT_EQ("&Paste#300", Flatten(BuildContextMenu(none)));
}
