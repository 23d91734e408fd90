// Trigger boxes: every contact refused while the script's events run, the pick gate during a run,
// the hop colours, the identity bounds, copies, and the cages, doors and perches.
#include "TxParrotCage.h"
#include "TxProperty.h"
#include "TxScriptFactory.h"
#include "TxSubdivision.h"
#include "TxVolume.h"
#include "parrot_fixture.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"

// Adds a builder for trigger boxes to the parrot fixture. The tests call the box, cage, door and
// perch methods directly and set the running flag of the physics object by hand, so each contact,
// pick or rebuild happens exactly where a test asks for it. Boxes made here have known axes and
// sizes, and the later checks on bounds and picking depend on them.
class TriggerTest : public ParrotTest
{
protected:
    CTxTriggerBox* MakeBox(const char* name)
    {
        auto* box = Keep(new CTxTriggerBox());
        box->SetName(name);
        box->SetWorld(level);
        // With these axes the width lies along x, the length along z and the height along y.
        // Swapping the two projections would exchange the x and z extents that the bounds test
        // expects.
        box->SetProj1(VTriple{1, 0, 0});
        box->SetProj2(VTriple{0, 0, 1});
        box->SetUp(VTriple{0, 1, 0});
        box->SetWidth(4.0f);
        box->SetLength(6.0f);
        box->SetHeight(2.0f);
        return box;
    }
};

TEST_F(TriggerTest, EveryContactIsRefusedWhileTheEventsRun)
{
    CTxTriggerBox* box = MakeBox("Gate");
    // The counters are set when the script is loaded, so both start at zero before the first
    // contact.
    Script(box, "hits = 0 first = 0\n"
                "function OnInitialCollision(b, other) first = first + 1 end\n"
                "function OnCollide(b, other) hits = hits + 1 return 0 end");
    box->OnSimulationBegin();
    // The three contacts name no other object, yet each must still raise the script's events. The
    // counts below separate the two: OnCollide runs for each contact (3), OnInitialCollision just
    // for the first (1).
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, box->OnSimulationCollide(nullptr));
    EXPECT_EQ(3.0, Global("hits"));
    EXPECT_EQ(1.0, Global("first"));
}

TEST_F(TriggerTest, DuringARunTheScriptDecidesWhetherTheBoxCanBePicked)
{
    CTxTriggerBox* box = MakeBox("Gate");
    ASSERT_NE(nullptr, box->GetModel());
    // The segment runs along z straight through the box, which reaches from z = -3 to z = 3. It
    // would hit in every case, so a result of 0 can only mean that the pick was refused.
    VTriple from{0, 0, -50}, to{0, 0, 50};
    ZelFindPolyResult hit{};
    ASSERT_EQ(1, box->FindClosestPolygon(from, to, hit)) << "never prepared: pickable";
    struct Case
    {
        const char* result;
        int pickable;
    };
    // The handler's result is judged as a number, not by Lua's truth: 0.5 is not cut down to 0,
    // the string '2' converts, and true refuses because Lua does not convert a boolean to a
    // number. A handler that raises an error leaves the box pickable.
    const Case cases[] = {{"1", 1},    {"0.5", 1}, {"'2'", 1},  {"0", 0},
                          {"true", 0}, {"nil", 0}, {"'no'", 0}, {"error('broken')", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        Script(box, std::string("function GetAllowRayIntersection(b) return ") + c.result + " end");
        physics->running = 1;
        EXPECT_EQ(c.pickable, box->FindClosestPolygon(from, to, hit));
        physics->running = 0;
        EXPECT_EQ(1, box->FindClosestPolygon(from, to, hit)) << "outside a run the handler is not asked";
    }
    // The handler sees the box as a trigger box.
    Script(box, "function GetAllowRayIntersection(b) kind = tostring(b) return 1 end");
    // The running flag is 0 again here and the handler still runs, because this call asks it
    // directly. Skipping the script outside a run belongs to the FindClosestPolygon path.
    EXPECT_EQ(1, box->GetAllowRayIntersection());
    lua_State* L = State();
    lua_getglobal(L, "kind");
    // The string belongs to Lua and its pointer is only sure to be valid while the value is on the
    // stack, so the pop comes after the comparison.
    EXPECT_NE(nullptr, std::strstr(lua_tostring(L, -1), "CTxTriggerBox"));
    lua_pop(L, 1);
}

TEST_F(TriggerTest, HopsAreOrangeAtTheNextRebuildAndBoundsAreCentred)
{
    CTxTriggerBox* box = MakeBox("Hop");
    // Builds a new info on each call, so a reading shows the box's properties at that moment and
    // not those of an earlier rebuild.
    auto colours = [&]
    {
        CTxModelSubdivisionInfo info(box);
        return info.GetDiffuseColor();
    };
    EXPECT_EQ(0.8f, colours().g);
    box->SetProperty("RelatedCamera", CTxVariant("A"));
    EXPECT_EQ(0.8f, colours().r);
    EXPECT_EQ(0.4f, colours().g);
    VTriple minimum{}, maximum{};
    box->GetIdentityBounds(minimum, maximum);
    // The bounds are half of each size to either side of the origin: 4 / 2 on x, 2 / 2 on y and 6
    // / 2 on z.
    EXPECT_EQ(-2.0f, minimum.x);
    EXPECT_EQ(-1.0f, minimum.y);
    EXPECT_EQ(-3.0f, minimum.z);
    EXPECT_EQ(3.0f, maximum.z);
    EXPECT_EQ(nullptr, box->GetNext());
    EXPECT_EQ(TX_HINT_TRIGGER_BOX, box->GetHint());
}

TEST_F(TriggerTest, ACopyIsRebuiltAtItsOwnMatrix)
{
    CTxTriggerBox* box = MakeBox("Gate");
    float m[16];
    Translation(10, 0, 0, m);
    box->SetMatrix(m, 1);
    CTxObject* copy = nullptr;
    box->Copy(&copy);
    auto* twin = dynamic_cast<CTxTriggerBox*>(copy);
    ASSERT_NE(nullptr, twin);
    VTriple minimum{}, maximum{};
    twin->GetBounds(minimum, maximum);
    // The copy has to sit at x = 10 with half a width to each side, 10 - 2 = 8 and 10 + 2 = 12. A
    // mesh rebuilt at the origin would give -2 and 2.
    EXPECT_NEAR(8.0f, minimum.x, 1e-4f);
    EXPECT_NEAR(12.0f, maximum.x, 1e-4f);
    // The copy was not passed to Keep, so the test gives up its reference itself.
    copy->Release();
}

TEST_F(TriggerTest, TheFactoryMakesEachKindByItsCreateName)
{
    struct Case
    {
        const char* create;
        // A dynamic_cast needs its type at compile time, so each row carries its own check. The
        // lambdas capture nothing and therefore convert to this plain function pointer.
        bool (*is)(CTxWorldObject*);
    };
    const Case cases[] = {
        {"CreateTxTriggerBox", [](CTxWorldObject* o) { return dynamic_cast<CTxTriggerBox*>(o) != nullptr; }},
        {"CreateTxParrotCage", [](CTxWorldObject* o) { return dynamic_cast<CTxParrotCage*>(o) != nullptr; }},
        {"CreateTxParrotCageDoor", [](CTxWorldObject* o) { return dynamic_cast<CTxParrotCageDoor*>(o) != nullptr; }},
        {"CreateTxParrotPerch", [](CTxWorldObject* o) { return dynamic_cast<CTxParrotPerch*>(o) != nullptr; }},
    };
    for (const Case& c : cases)
    {
        CTxVariant name(c.create);
        auto* made = static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(&name));
        ASSERT_NE(nullptr, made) << c.create;
        EXPECT_TRUE(c.is(made)) << c.create;
        // What the factory made goes back through the factory's own destroy function and not
        // through Keep.
        _TumbleMgr_ScriptDestroy(made);
    }
}

TEST_F(TriggerTest, APerchIsABoxAndThreeCylindersOnlyWithEverySize)
{
    auto* perch = Keep(new CTxParrotPerch());
    perch->SetName("World");
    perch->SetModel(static_cast<CZelVModel*>(video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr)), 1);
    perch->SetUpperWidth(20.0f);
    perch->SetLowerWidth(14.0f);
    EXPECT_EQ(nullptr, perch->GetOwnSubdivision()) << "no mesh while the height is missing";
    EXPECT_STREQ("Width (Upper)", perch->GetPropertyObject("UpperWidth")->GetDisplayName());
    perch->SetHeight(25.0f);
    ASSERT_NE(nullptr, perch->GetOwnSubdivision());
    VTriple minimum{}, maximum{};
    perch->GetBounds(minimum, maximum);
    // The lower bar (radius 0.6) lies at H - 30 = -5, below the base; the pole reaches 25 and the
    // upper bar runs 20 along x.
    EXPECT_NEAR(-5.6f, minimum.y, 0.05f);
    EXPECT_NEAR(25.0f, maximum.y, 1e-3f);
    EXPECT_NEAR(20.0f, maximum.x, 1e-3f);
    EXPECT_NEAR(-4.0f, minimum.x, 1e-3f);
    perch->SetHeight(0.0f);
    perch->GetBounds(minimum, maximum);
    // Built with a height of 0, the lower bar would lie at 0 - 30 = -30 and the minimum would be
    // near -30.6, so -5.6 shows that the old mesh is still there.
    EXPECT_NEAR(-5.6f, minimum.y, 0.05f) << "a size of 0 keeps the mesh it had";
}

TEST_F(TriggerTest, CagesCopyTheirPieceOfTheSharedModelAndIgnoreProperties)
{
    auto* cage = Keep(new CTxParrotCage());
    cage->SetName("Cage1");
    cage->RebuildMesh(kIdentity); // no model: nothing
    cage->SetModel(static_cast<CZelVModel*>(video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr)), 1);
    cage->SetProperty("Width", CTxVariant(3.0f));
    EXPECT_EQ(nullptr, cage->GetOwnSubdivision()) << "a property change rebuilds nothing";
    cage->RebuildMesh(kIdentity);
    CZelVModel* shared = TumbleMgr_GetParrotCageModel();
    // The shared model may be absent or empty. The test then only covers the calls above and makes
    // no claim about a copied piece.
    if (shared != nullptr && shared->GetFirstSubdivision() != nullptr)
    {
        EXPECT_NE(nullptr, cage->GetOwnSubdivision());
    }
}
