// The pulley and wire chains: the pulley's first-point rules (logged), points listed once, short
// chains left unbuilt, the wire's terminal point and segments, and a chain built only once.
#include <mutex>
#include <string>
#include <vector>

#include "ChainTools.h"
#include "TumbleMgr.h"
#include "TxConsole.h"
#include "TxCords.h"
#include "TxVariant.h"
#include "shape_editor.h"

using namespace stockbars;
using namespace stockbars_test;

namespace
{

// The core's log lines while the test runs.
class LogLines
{
public:
    // The console is added in the body and not in the initializer list: by then the lock and the
    // list, declared after the console, exist and a line can arrive at once. The object passes
    // itself as the parameter so that the static Receive can find it.
    LogLines() : m_pConsole(new CTxConsole("ChainLog", &LogLines::Receive, this)) { TumbleMgr_AddConsole(m_pConsole); }
    ~LogLines()
    {
        // Taken off the core's list before it is released, so that no line is sent to a console
        // that is going away.
        TumbleMgr_RemoveConsole(m_pConsole);
        m_pConsole->Release();
    }
    std::vector<std::string> Lines()
    {
        // Returns a copy made under the lock, so a test can compare it while more lines come in.
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Lines;
    }

private:
    static void Receive(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority,
                        void* param)
    {
        auto* self = static_cast<LogLines*>(param);
        if (format != TX_MSGFMT_TEXT)
            return;
        std::string text;
        // Reads up to the zero unit and cuts each unit to a char, which is enough for the plain
        // ASCII messages the tests compare.
        for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
            text.push_back(static_cast<char>(*unit));
        std::lock_guard<std::mutex> hold(self->m_Lock);
        self->m_Lines.push_back(text);
    }
    CTxConsole* m_pConsole;
    std::mutex m_Lock;
    std::vector<std::string> m_Lines;
};

// An editor that logs each chain operation and also makes real points and segments, so a test can
// count the calls and then look at the objects. It holds the creator's reference to what it makes
// until ReleaseMade.
class ChainEditor : public AddingEditor
{
public:
    ~ChainEditor() { ReleaseMade(); }
    void ReleaseMade()
    {
        for (CTxObject* object : made)
            object->Release();
        made.clear();
    }
    CTxCordCtrlPoint* AddPulleyCtrlPoint() override
    {
        calls.push_back("pulley point");
        return Keep(new CTxCordCtrlPoint());
    }
    CTxCordSegment* AddPulleyRopeSegment(CTxCordCtrlPoint* a, CTxCordCtrlPoint* b) override
    {
        calls.push_back("rope");
        return Keep(new CTxCordSegment(a, b));
    }
    // Only logged: the point is not moved.
    void AlignPulleyCtrlPoint(CTxCordCtrlPoint* point, CTxWorldObject* object) override { calls.push_back("align"); }
    CTxCordCtrlPoint* AddWireCtrlPoint(int terminal, CTxWorldObject* parent, const float* matrix) override
    {
        // Gives entries such as "wire point 1 on" for a terminal point with a parent and "wire
        // point 0 free" for one in space, the strings that the tests count.
        calls.push_back("wire point " + std::to_string(terminal) + (parent != nullptr ? " on" : " free"));
        auto* point = Keep(new CTxCordCtrlPoint());
        // Marks the object as a wire point. The last test clicks one of these again and expects it
        // to be joined to the new chain.
        point->SetHint(TX_HINT_WIRE_CTRL_POINT);
        point->SetParentObject(parent);
        point->SetMatrix(matrix, 0);
        return point;
    }
    CTxCordSegment* AddWireSegment(CTxCordCtrlPoint* a, CTxCordCtrlPoint* b) override
    {
        calls.push_back("wire");
        return Keep(new CTxCordSegment(a, b));
    }
    void ClearUndoRedo() override { calls.push_back("clear undo"); }
    template <class Kind>
    Kind* Keep(Kind* object)
    {
        made.insert(made.begin(), object); // released last made first: segments before their ends
        return object;
    }
    // Newest first, because Keep inserts at the front: front() is the last object made and back()
    // the first. The wire tests rely on this.
    std::vector<CTxObject*> made;
};

class ChainToolTest : public ObjectToolTest
{
protected:
    ChainToolTest()
    {
        // The base constructor has already pointed this at its own editor, so it is set again
        // here; otherwise CountCalls would look at a log that these tools never write to.
        watched = &chains.calls;
        interactive.SetPhysicsBodyType(TX_BODY_INTERACTIVE, 0);
        immobile.SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
    }
    void TearDown() override
    {
        chains.ReleaseMade(); // their models go before the video module
        ObjectToolTest::TearDown();
    }
    void Select(CTxButton& tool)
    {
        // Selecting a tool again also starts a new chain, which the last test relies on.
        tool.SetEditorModule(&chains);
        ASSERT_EQ(1, tool.Editor_OnSelectedFromToolbar());
    }
    void Click(CTxButton& tool, CTxWorldObject* object, VTriple at)
    {
        // The object and position under the cursor are set before the press, because the tool
        // reads them while it handles the event.
        tool.Editor_SetWorldObject(object);
        tool.Editor_SetWorldPosition(at);
        tool.OnBtnDown(TXCMD_LEFT, {0, 0}, &at);
        tool.OnBtnUp(TXCMD_LEFT, {0, 0}, &at);
    }
    void RightClick(CTxButton& tool)
    {
        VTriple at{0, 0, 0};
        // A right click ends the chain and builds it. It sets neither object nor position, so
        // those of the last left click stay in the tool.
        tool.OnBtnDown(TXCMD_RIGHT, {0, 0}, &at);
        tool.OnBtnUp(TXCMD_RIGHT, {0, 0}, &at);
    }
    // Declared before the editor, so the boxes outlive it; points may have them as parents.
    CTxBox interactive;
    CTxBox immobile;
    ChainEditor chains;
    LogLines log;
};

TEST_F(ChainToolTest, PulleysFirstPointMustSitOnAnInteractiveObject)
{
    const std::string message = "You must place the first pulley point on an object with an Interactive physics type.";
    CAddPulleyCtrlPt tool;
    Select(tool);
    // Empty space and an immobile object are both refused, and each refusal logs its own line,
    // hence two equal messages.
    Click(tool, nullptr, {1, 2, 3});
    Click(tool, &immobile, {1, 2, 3});
    EXPECT_TRUE(tool.GetChain().empty());
    EXPECT_EQ((std::vector<std::string>{message, message}), log.Lines());

    // An existing point hanging on something that is not interactive is refused too.
    CTxCordCtrlPoint loose;
    // Clicking an existing point tests that point's parent, not the point itself, and the refusal
    // has a text of its own.
    loose.SetParentObject(&immobile);
    Click(tool, &loose, {0, 0, 0});
    EXPECT_TRUE(tool.GetChain().empty());
    ASSERT_EQ(3u, log.Lines().size());
    EXPECT_EQ("The first existing pulley point must be attached to an object with an Interactive physics type.",
              log.Lines()[2]);
}

TEST_F(ChainToolTest, PulleyListsAPointOnceAndBuildsOnlyChainsOfThreeOrMore)
{
    CAddPulleyCtrlPt tool;
    Select(tool);
    CTxCordCtrlPoint existing;
    // The interactive parent lets this point pass the first-point rule, so the second click tests
    // only the rule against listing it twice.
    existing.SetParentObject(&interactive);
    Click(tool, &existing, {0, 0, 0});
    Click(tool, &existing, {0, 0, 0});
    ASSERT_EQ(1u, tool.GetChain().size());
    Click(tool, &immobile, {4, 5, 6}); // later points may sit on anything
    ASSERT_EQ(2u, tool.GetChain().size());
    // Two points are too few, so nothing is built, but the chain is kept: the next click brings it
    // to three.
    RightClick(tool);
    EXPECT_EQ(0u, CountCalls("pulley point"));
    EXPECT_EQ(0u, CountCalls("rope"));

    Click(tool, &interactive, {7, 8, 9});
    RightClick(tool);
    EXPECT_EQ(2u, CountCalls("pulley point")); // the existing one is reused
    // Three points are joined by 3 - 1 = 2 ropes.
    EXPECT_EQ(2u, CountCalls("rope"));
    EXPECT_EQ(0u, CountCalls("align")); // only beyond three points
    EXPECT_EQ(1u, CountCalls("clear undo"));
    EXPECT_TRUE(ui->GetCalls().empty()); // the last point is interactive: no warning
    // Built once: another right release adds nothing.
    RightClick(tool);
    EXPECT_EQ(2u, CountCalls("pulley point"));
    EXPECT_EQ(2u, CountCalls("rope"));
}

TEST_F(ChainToolTest, PulleyWarnsOfANonInteractiveLastPointAndStillBuilds)
{
    CAddPulleyCtrlPt tool;
    Select(tool);
    // Queued before the right click, since the message box takes its answer from the script as
    // soon as it is shown.
    ui->QueueMessageAnswer(editor::EMsgAnswer::Ok);
    // Only the first click is on the interactive box. Together with the click below that makes
    // four points with an immobile last one: 4 new points and 3 ropes.
    for (float x : {0.0f, 1.0f, 2.0f})
        Click(tool, x == 0.0f ? &interactive : &immobile, {x, 0, 0});
    Click(tool, &immobile, {3, 0, 0});
    RightClick(tool);
    EXPECT_EQ(4u, CountCalls("pulley point"));
    EXPECT_EQ(3u, CountCalls("rope"));
    EXPECT_EQ(2u, CountCalls("align"));
    ASSERT_EQ(1u, CountCalls("message The last pulley point must be placed on an object with an Interactive physics "
                             "type. Please remember to make the object Interactive before attempting to simulate the "
                             "pulley system."));
}

TEST_F(ChainToolTest, WireOfOneClickOnAnObjectIsOneTerminalPoint)
{
    CAddWireCtrlPt tool;
    Select(tool);
    // Unlike a pulley, a wire chain of a single point is built. The click was on an object, so the
    // point is a terminal with that object as its parent.
    Click(tool, &immobile, {1, 0, 0});
    RightClick(tool);
    EXPECT_EQ(1u, CountCalls("wire point 1 on"));
    EXPECT_EQ(0u, CountCalls("wire"));
    auto* point = dynamic_cast<CTxCordCtrlPoint*>(chains.made.front());
    ASSERT_NE(nullptr, point);
    // ChainEditor logs the terminal flag but does not set this property itself.
    const CTxVariant* terminal = point->GetProperty("Terminal");
    ASSERT_NE(nullptr, terminal);
    EXPECT_EQ(TXVAR_BOOL, terminal->GetType());
    EXPECT_TRUE(terminal->GetBool());
}

TEST_F(ChainToolTest, WireOfThreeClicksInSpaceIsThreePointsAndTwoBlackSegmentsBuiltOnce)
{
    CAddWireCtrlPt tool;
    Select(tool);
    for (float x : {0.0f, 5.0f, 10.0f})
        Click(tool, nullptr, {x, 0, 0});
    // Draws the unfinished chain. Nothing checks the picture; the counts below show that drawing
    // adds no points.
    tool.Render();
    RightClick(tool);
    EXPECT_EQ(3u, CountCalls("wire point 0 free"));
    ASSERT_EQ(2u, CountCalls("wire"));
    // The list holds points as well, so the cast picks out the segments. Red and alpha alone are
    // checked.
    for (CTxObject* object : chains.made)
        if (auto* segment = dynamic_cast<CTxCordSegment*>(object))
        {
            EXPECT_EQ(0.0f, segment->GetColor().r);
            EXPECT_EQ(1.0f, segment->GetColor().a);
        }
    RightClick(tool);
    EXPECT_EQ(3u, CountCalls("wire point 0 free"));
    EXPECT_EQ(1u, CountCalls("clear undo"));

    // An existing wire point is joined, not made again, and only once.
    Select(tool);
    // The oldest object made, which is the point of the first click at x = 0.
    auto* first = dynamic_cast<CTxCordCtrlPoint*>(chains.made.back());
    ASSERT_NE(nullptr, first);
    Click(tool, first, {0, 0, 0});
    Click(tool, first, {0, 0, 0});
    Click(tool, nullptr, {0, 9, 0});
    RightClick(tool);
    // The second chain is the old point, listed once, and one new point: 3 + 1 = 4 points and 2 +
    // 1 = 3 segments in all.
    EXPECT_EQ(4u, CountCalls("wire point 0 free"));
    EXPECT_EQ(3u, CountCalls("wire"));
}

} // namespace
