// The parrot tools: a parrot already in the level is refused at selection, a placed parrot
// stands above and behind the cursor, a perch is a fixed body named "Perch", a hop carries its
// related-camera property, and a right click drops the parrot and perch tools.
#include <cmath>
#include <set>

#include "ParrotTools.h"
#include "StockMaths.h"
#include "TxParrotCage.h"
#include "TxProperty.h"
#include "TxTriggerBox.h"
#include "recording_editor.h"

using namespace stockbars;
using namespace stockbars_test;

namespace
{

// Stands in for the editor: it logs the calls that the tests count and keeps the created objects
// alive for inspection. ReleaseObjects has to be called by hand, as there is no destructor to do
// it.
class ParrotEditor : public ToolEditor
{
public:
    // The objects go before the video module does.
    void ReleaseObjects()
    {
        for (CTxWorldObject* object : added)
            object->Release();
        // Emptying the list and clearing hop make a second call harmless, because no reference can
        // then be released twice.
        added.clear();
        if (hop != nullptr)
            hop->Release();
        hop = nullptr;
    }
    void AddWorldObject(CTxWorldObject* object, ETXPhysicsBodyType bodyType, const char* name) override
    {
        // The body type is logged as its number after the name, giving entries such as "object
        // Perch 2".
        calls.push_back(std::string("object ") + name + " " + std::to_string(static_cast<int>(bodyType)));
        // The list keeps the pointer after the tool's call has ended, so it takes a reference of
        // its own, matched by the Release in ReleaseObjects.
        object->AddRef();
        added.push_back(object);
    }
    CTxTriggerBox* AddParrotHop() override
    {
        calls.push_back("hop");
        // The box is made at the first call and the same one is returned afterwards. Its first
        // reference stays with this editor.
        if (hop == nullptr)
            hop = new CTxTriggerBox();
        return hop;
    }
    void ClearUndoRedo() override { calls.push_back("clear history"); }
    std::vector<CTxWorldObject*> added;
    CTxTriggerBox* hop = nullptr;
};

class ParrotToolTest : public ToolTest
{
protected:
    ParrotToolTest() { watched = &parrots.calls; }
    // The order matters: the base TearDown must come second, while the objects still need what it
    // takes down.
    void TearDown() override
    {
        parrots.ReleaseObjects();
        ToolTest::TearDown();
    }
    // Follows the editor's rule for picking: a tool becomes current only if its selection returns
    // nonzero, so a refused one leaves the former tool in place.
    int PickParrotTool(CTxButton& tool)
    {
        tool.SetEditorModule(&parrots);
        const int kept = tool.Editor_OnSelectedFromToolbar();
        if (kept)
            parrots.current = &tool;
        return kept;
    }
    // A level holding the parrots named, recording the parrots added.
    ParrotLevelAccess FakeLevel()
    {
        ParrotLevelAccess access;
        // The callbacks hold the fixture's pointer, so a tool given this access must not be used
        // after the fixture is gone.
        access.hasParrot = [this](const char* name) { return inLevel.count(name) != 0; };
        access.getModel = [](const char*) { return nullptr; };
        access.addParrot = [this](const char* name, const float* matrix) {
            Matrix m;
            // Copies all sixteen floats, so the matrix can be checked after the tool's call has
            // returned.
            std::copy(matrix, matrix + 16, m.begin());
            placed.push_back({name, m});
            // Once added, the name counts as present, so picking a parrot of that name again would
            // be refused.
            inLevel.insert(name);
            return nullptr;
        };
        return access;
    }
    ParrotEditor parrots;
    std::set<std::string> inLevel;
    std::vector<std::pair<std::string, Matrix>> placed;
};

TEST_F(ParrotToolTest, SecondParrotOfANameIsRefusedAndThePreviousToolStays)
{
    CAddParrot pimento("Pimento", FakeLevel());
    CAddParrotHop other;
    ASSERT_EQ(1, PickParrotTool(other));

    // The name is added only after the hop tool has become current, so the refusal has a previous
    // tool to preserve.
    inLevel.insert("Pimento");
    ui->QueueMessageAnswer(editor::EMsgAnswer::Ok);
    EXPECT_EQ(0, PickParrotTool(pimento));
    EXPECT_EQ(&other, parrots.current);
    ASSERT_EQ(1u, ui->GetCalls().size());
    EXPECT_EQ("This parrot already exists in the domino set.", ui->GetCalls()[0].text);
    EXPECT_EQ(editor::EMsgButtons::Ok, ui->GetCalls()[0].style.buttons);
}

TEST_F(ParrotToolTest, ParrotStandsAboveAndBehindTheCursorAndClearsTheHistory)
{
    CAddParrot pimento("Pimento", FakeLevel());
    EXPECT_STREQ("Pimento", pimento.GetName());
    ASSERT_EQ(1, PickParrotTool(pimento));
    // The cursor is at the origin, so the expected translation (0, 4.3, -2) is the parrot's whole
    // offset, and m[0] = 1 shows that it is not turned.
    Press(pimento, TXCMD_LEFT, {0, 0, 0}, {0.0f, 0.0f});
    Release(pimento, TXCMD_LEFT, {0, 0, 0}, {0.0f, 0.0f});
    ASSERT_EQ(1u, placed.size());
    EXPECT_EQ("Pimento", placed[0].first);
    const Matrix& m = placed[0].second;
    EXPECT_EQ(0.0f, m[12]);
    EXPECT_FLOAT_EQ(4.3f, m[13]);
    EXPECT_FLOAT_EQ(-2.0f, m[14]);
    EXPECT_EQ(1.0f, m[0]);
    // Placing a parrot also drops the tool, unlike the hop tool, which stays current.
    EXPECT_EQ(nullptr, parrots.current);
    EXPECT_EQ(1u, CountCalls("clear history"));
}

TEST_F(ParrotToolTest, RightDragTurnsAndRightClickDropsParrotAndPerch)
{
    CAddParrot pimento("Pimento", FakeLevel());
    CAddParrotPerch perch;
    // Both tools share the turning code of CParrotRotatingTool, so the same gestures must give the
    // same results.
    for (CParrotRotatingTool* tool : std::initializer_list<CParrotRotatingTool*>{&pimento, &perch})
    {
        ASSERT_EQ(1, PickParrotTool(*tool));
        Press(*tool, TXCMD_RIGHT, {3, 0, 3}, {0.0f, 0.0f});
        Hover(*tool, {8, 0, 8}, {-0.5f, 0.0f}); // one radian; the position stays frozen
        Release(*tool, TXCMD_RIGHT, {8, 0, 8}, {-0.5f, 0.0f});
        EXPECT_EQ(tool, parrots.current);
        float m[16];
        tool->GetPlacementMatrix(VTriple{0, 0, 0}, m);
        // The turn is 2 x 0.5 = 1 radian and is not cut to whole degrees: 57 degrees would give
        // 0.5446, not 0.5403, well outside the tolerance.
        EXPECT_NEAR(std::cos(1.0f), m[0], 1e-5f);
        // The cursor went on to x = 8 during the drag, but the position of the press, 3, is kept.
        EXPECT_EQ(3.0f, m[12]);

        Press(*tool, TXCMD_RIGHT, {3, 0, 3}, {0.2f, 0.2f});
        // A move of 0.005 still counts as a click and drops the tool, whereas the drag of 0.5
        // above left it current.
        Release(*tool, TXCMD_RIGHT, {3, 0, 3}, {0.205f, 0.2f});
        EXPECT_EQ(nullptr, parrots.current);
    }
    // Locks and unlocks must balance over both tools, for the drags as well as for the clicks that
    // drop the tool.
    EXPECT_EQ(CountCalls("lock"), CountCalls("unlock"));
}

TEST_F(ParrotToolTest, PerchIsAFixedBodyNamedPerchAtThePlacement)
{
    CAddParrotPerch perch;
    ASSERT_EQ(1, PickParrotTool(perch));
    Hover(perch, {5, 1, -4}, {0.0f, 0.0f});
    // Draws the preview at the hovered position before placing; it only has to run.
    perch.Render();
    Press(perch, TXCMD_LEFT, {5, 1, -4}, {0.0f, 0.0f});
    Release(perch, TXCMD_LEFT, {5, 1, -4}, {0.0f, 0.0f});
    ASSERT_EQ(1u, parrots.added.size());
    EXPECT_EQ(1u, CountCalls("object Perch 2"));
    auto* placed = dynamic_cast<CTxParrotPerch*>(parrots.added[0]);
    ASSERT_NE(nullptr, placed);
    EXPECT_EQ(5.0f, placed->GetMatrix()[12]);
    EXPECT_EQ(-4.0f, placed->GetMatrix()[14]);
    EXPECT_EQ(nullptr, parrots.current);
}

TEST_F(ParrotToolTest, HopCarriesAnEmptyRelatedCameraAndTheToolStays)
{
    CAddParrotHop hop;
    ASSERT_EQ(1, PickParrotTool(hop));
    Press(hop, TXCMD_LEFT, {2, 3, 4}, {0.0f, 0.0f});
    Release(hop, TXCMD_LEFT, {2, 3, 4}, {0.0f, 0.0f});
    ASSERT_NE(nullptr, parrots.hop);
    // The property is looked up by its key, without a space; the display name is separate and has
    // one.
    CTxProperty* related = parrots.hop->GetPropertyObject("RelatedCamera");
    ASSERT_NE(nullptr, related);
    EXPECT_STREQ("Related Camera", related->GetDisplayName());
    EXPECT_STREQ("", parrots.hop->GetProperty("RelatedCamera")->GetString().GetString());
    // Moved half a unit below the cursor, as a box of the same shape moved there by hand.
    CTxTriggerBox reference;
    // The reference box gets the same preparation as the placed one, so the expected position
    // includes whatever that preparation contributes.
    CAddParrotHop::PrepareHop(&reference);
    // The translation is the cursor (2, 3, 4) with half a unit taken off the height, giving (2,
    // 2.5, 4).
    const float below[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 2.5f, 4, 1};
    reference.Transform(below, 1);
    for (int k = 12; k < 15; ++k)
        EXPECT_FLOAT_EQ(reference.GetMatrix()[k], parrots.hop->GetMatrix()[k]) << k;
    EXPECT_EQ(&hop, parrots.current);
}

} // namespace
