// The focus object's pivot for grouped and ungrouped objects, and the selection accessors without
// a set.
#include "EditorSelection.h"
#include "EditorShared.h"
#include "TxWorldObjectIterator.h"
#include "world/world_fixture.h"

using namespace editor;

namespace
{
// Checks which point the editor's cameras turn about, and what the selection functions return when
// nothing is selected. The fixture builds unit boxes and groups in the world that WorldTest
// supplies and keeps them in two lists, so that TearDown can release them. The tests vary a
// SelectionContext, whose mode and grouping flag decide whether GetFocusPivot answers with a
// group's centre or the object's own. The focus object is state shared outside the fixture, so it
// has to be cleared between tests.
class Focus : public WorldTest
{
protected:
    void TearDown() override
    {
        // Cleared before the releases, so the stored focus does not outlast the object it points
        // to.
        StoreFocusObject(nullptr);
        for (CTxWorldObject* object : objects)
            object->Release();
        for (CTxWorldObjectGroup* group : groups)
            group->Release();
        WorldTest::TearDown();
    }

    // A unit box moved to (x, y, z): its centre is (x + 0.5, y + 0.5, z + 0.5).
    CTxWorldObject* Box(const char* name, float x, float y, float z)
    {
        CTxWorldObject* object = PlacedObject(name);
        // The move sits in elements 12 to 14 of the matrix; the rest is the identity, so the box
        // keeps its size and orientation.
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
        object->SetMatrix(m, 0);
        objects.push_back(object);
        return object;
    }

    CTxWorldObjectGroup* Group(std::initializer_list<CTxWorldObject*> members, bool asTemplate)
    {
        // Ids start at 1, since the list is still empty when the first group is made. The list
        // keeps the pointer that TearDown releases.
        auto* group = new CTxWorldObjectGroup(static_cast<long>(groups.size() + 1), "Crane");
        group->SetWorld(set);
        for (CTxWorldObject* member : members)
        {
            if (asTemplate)
                member->SetTemplateGroup(group, 1);
            else
                member->SetGroup(group, 1);
        }
        // Runs after the members have joined, because the centre is taken from the bounds they
        // span.
        group->CalculateBounds();
        groups.push_back(group);
        return group;
    }

    std::vector<CTxWorldObject*> objects;
    std::vector<CTxWorldObjectGroup*> groups;
};

void ExpectAt(const VTriple& expected, const VTriple& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}
} // namespace

TEST_F(Focus, ThePivotIsTheSelectedGroupsCentreUnlessGroupingIsIgnored)
{
    CTxWorldObject* loose = Box("Loose", 10, 0, 0);
    CTxWorldObject* left = Box("Left", 0, 0, 0);
    CTxWorldObject* right = Box("Right", 4, 0, 0);
    CTxWorldObjectGroup* group = Group({left, right}, false);
    const VTriple groupCentre = group->GetCenter();
    // The boxes cover x from 0 to 1 and from 4 to 5, so the group spans 0 to 5 and its centre is
    // at 2.5.
    ExpectAt(VTriple{2.5f, 0.5f, 0.5f}, groupCentre, "group centre");

    SelectionContext levels;
    levels.editorMode = kModeDominoSet;
    ExpectAt(VTriple{10.5f, 0.5f, 0.5f}, GetFocusPivot(loose, levels), "ungrouped");
    // Membership alone is not enough: until the group is selected, the box keeps its own centre as
    // pivot.
    ExpectAt(VTriple{0.5f, 0.5f, 0.5f}, GetFocusPivot(left, levels), "group not selected");
    group->SelectFlat(1);
    ExpectAt(groupCentre, GetFocusPivot(left, levels), "selected group");
    SelectionContext ignoring = levels;
    ignoring.ignoreGrouping = true;
    ExpectAt(VTriple{0.5f, 0.5f, 0.5f}, GetFocusPivot(left, ignoring), "grouping ignored");
    // In content-pack mode only the template group counts.
    SelectionContext packs = levels;
    packs.editorMode = kModeContentPack;
    // The plain group is still selected here, but this mode passes over it and the box's own
    // centre is used.
    ExpectAt(VTriple{0.5f, 0.5f, 0.5f}, GetFocusPivot(left, packs), "no template group");
    // The right box now belongs to a plain group and a template group at once; joining one does
    // not require leaving the other.
    CTxWorldObjectGroup* templateGroup = Group({loose, right}, true);
    templateGroup->SelectFlat(1);
    ExpectAt(templateGroup->GetCenter(), GetFocusPivot(loose, packs), "template group");
    ExpectAt(VTriple{0, 0, 0}, GetFocusPivot(nullptr, levels), "no object");
}

TEST_F(Focus, SettingTheFocusStoresItAndTellsThePaneCameras)
{
    CTxWorldObject* box = Box("Box", 1, 2, 3);
    std::vector<std::pair<VTriple, int>> told;
    auto cameras = [&](const VTriple& pivot, int enabled) { told.emplace_back(pivot, enabled); };
    SelectionContext context;
    // The false flag stands for a main window that does not exist yet: the object is stored, but
    // the callback is not called.
    SetFocusObject(box, context, false, cameras);
    EXPECT_EQ(box, GetFocusObject());
    EXPECT_TRUE(told.empty()) << "no main window yet";
    SetFocusObject(box, context, true, cameras);
    ASSERT_EQ(1u, told.size());
    ExpectAt(VTriple{1.5f, 2.5f, 3.5f}, told[0].first, "pivot");
    EXPECT_EQ(1, told[0].second);
    SetFocusObject(nullptr, context, true, cameras);
    EXPECT_EQ(nullptr, GetFocusObject());
    // Clearing the focus also reaches the cameras, with the origin as pivot and 0 as the enabled
    // value.
    ExpectAt(VTriple{0, 0, 0}, told.back().first, "cleared");
    EXPECT_EQ(0, told.back().second);
}

TEST_F(Focus, WithoutASetTheSelectionIsEmpty)
{
    SelectionContext packs;
    packs.editorMode = kModeContentPack;
    CTxWorldObjectIterator iterator;
    EXPECT_EQ(nullptr, GetActiveDominoSet(packs));
    EXPECT_EQ(0u, GetSelectedObjectCount(packs));
    EXPECT_EQ(nullptr, GetFirstSelectedObject(packs, iterator, 0xFFFFFFFFu));
    EXPECT_EQ(nullptr, GetNextSelectedObject(packs, iterator));
    EXPECT_EQ(0, IsSingleObjectSelected(packs));
    SelectionContext levels;
    levels.editorMode = kModeDominoSet;
    // With a set in the context the active set is found, but an empty selection still does not
    // count as a single object.
    levels.documentSet = set;
    EXPECT_EQ(set, GetActiveDominoSet(levels));
    EXPECT_EQ(0, IsSingleObjectSelected(levels));
}
