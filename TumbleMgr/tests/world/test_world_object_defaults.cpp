// A world object's construction, default properties, system properties, getters and renaming.
#include <cmath>

#include "TxProperty.h"
#include "TxScript.h"
#include "TxVariant.h"
#include "world_fixture.h"
#include "zelDLLScript.h"
#include "zelLuaScript.h"
#include "zelVSubdivisionInfo.h"

namespace
{

std::string Text(CTxObject& object, const char* name)
{
    const CTxVariant* value = object.GetProperty(name);
    // The marker keeps an absent property apart from one that holds an empty text, which several
    // defaults do.
    return value != nullptr ? std::string(value->AsString().GetString()) : std::string("<missing>");
}

// The permitted values of a property, in order.
std::vector<std::string> Permitted(CTxObject& object, const char* name)
{
    std::vector<std::string> out;
    const CTxVariant* value = object.GetProperty(name);
    // The permitted values form a chain hanging from the property's own value. A missing property
    // or a value without a list gives an empty vector.
    for (const CTxVariant* p = value != nullptr ? value->GetPossibleValueList() : nullptr; p != nullptr;
         p = p->GetNext())
        out.push_back(p->AsString().GetString());
    return out;
}

} // namespace

using WorldObjectDefaults = WorldTest;

TEST_F(WorldObjectDefaults, StartsWithTheInitialValues)
{
    auto* object = new CTxWorldObject();
    EXPECT_EQ(TX_HINT_WORLD_OBJECT, object->GetHint());
    EXPECT_EQ(CTxWorldObject::TOPPLE_NONE, object->GetToppleState());
    EXPECT_EQ(-1.0f, object->GetLastCollisionTime());
    EXPECT_EQ(-1.0f, object->GetSimulationEndTime());
    EXPECT_EQ(TX_BODY_IMMOBILE, object->GetPhysicsBodyType());
    EXPECT_EQ(TX_LASER_BLOCK, object->GetLaserBehavior());
    EXPECT_EQ(1, object->GetVisible());
    EXPECT_EQ(1, object->GetViewOnly());
    EXPECT_EQ(1, object->GetAllowStacking());
    EXPECT_EQ(1, object->DoesAllowRayCollisions());
    EXPECT_EQ(0, object->IsDomino());
    EXPECT_TRUE(Near(kIdentity, object->GetMatrix(), 0.0f));
    VTriple lo, hi;
    object->GetBounds(lo, hi);
    EXPECT_EQ(0.0f, lo.x + lo.y + lo.z + hi.x + hi.y + hi.z);
    EXPECT_STREQ("", object->GetName());
    // The bridges come from the registry.
    EXPECT_EQ(video, object->GetVideoModule());
    EXPECT_EQ(physics, object->GetPhysicsModule());
    EXPECT_EQ(nullptr, object->GetWorldAnimator());
    object->Release();
}

TEST_F(WorldObjectDefaults, ScriptConstructorStoresItsArgumentsWithFlagWordOne)
{
    const char createName[] = "CreateTxPlane";
    // The length leaves out the terminating zero, so the parameter is 13 bytes of binary data and
    // not a C string; its reader must go by GetLength.
    CTxVariant param(createName, sizeof(createName) - 1, 1);
    auto* object = new CTxWorldObject("Plane7", "tumblemgr.dll", "_TumbleMgr_ScriptCreate", &param,
                                      "_TumbleMgr_ScriptDestroy", nullptr);
    EXPECT_STREQ("Plane7", object->GetName());
    EXPECT_STREQ("tumblemgr.dll", object->GetScriptFileName());
    EXPECT_STREQ("_TumbleMgr_ScriptCreate", object->GetScriptConstructorName());
    EXPECT_STREQ("_TumbleMgr_ScriptDestroy", object->GetScriptDestructorName());
    ASSERT_NE(nullptr, object->GetScriptConstructorParam());
    EXPECT_EQ(TXVAR_BINARY, object->GetScriptConstructorParam()->GetType());
    EXPECT_EQ(sizeof(createName) - 1, object->GetScriptConstructorParam()->GetLength());
    EXPECT_EQ(nullptr, object->GetScriptDestructorParam());
    // ScriptDestructorParam is not in this list because a null was passed for it, so there is no
    // value whose flags could be read.
    for (const char* name :
         {"ScriptFileName", "ScriptConstructorName", "ScriptConstructorParam", "ScriptDestructorName"})
        EXPECT_EQ(1u, object->GetProperty(name)->GetFlags()) << name;
    object->Release();

    // Null arguments are skipped; a null name is empty.
    auto* bare = new CTxWorldObject(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ("", bare->GetName());
    EXPECT_EQ(nullptr, bare->GetProperty("ScriptFileName"));
    // The getter gives an empty string even though the property does not exist, so its callers
    // need no null check.
    EXPECT_STREQ("", bare->GetScriptFileName());
    bare->Release();
}

TEST_F(WorldObjectDefaults, DefaultPropertiesHaveTheirTypesFlagsAndLists)
{
    auto* object = new CTxWorldObject();
    object->SetDefaultProperties();
    struct Row
    {
        const char* name;
        TXVarType type;
        ZELDWORD flags;
        // Null means the text is not compared, as for the bool rows; an empty string is a real
        // expectation.
        const char* text;
    };
    const Row rows[] = {
        {"Visible", TXVAR_BOOL, 0, nullptr},           {"AllowStacking", TXVAR_BOOL, 0, nullptr},
        {"ViewOnly", TXVAR_BOOL, 0, nullptr},          {"DisplayName", TXVAR_STRING, 1, ""},
        {"SummaryInfo", TXVAR_STRING, 1, ""},          {"PrimaryBtnInfo", TXVAR_STRING, 0, "Pick Up"},
        {"SecondaryBtnInfo", TXVAR_STRING, 0, "Spin"}, {"Instance", TXVAR_STRING, 0, "Immobile"},
        {"LaserBehavior", TXVAR_STRING, 0, "Block"},   {"CollisionSound", TXVAR_STRING, 0, ""},
    };
    for (const Row& row : rows)
    {
        const CTxVariant* value = object->GetProperty(row.name);
        ASSERT_NE(nullptr, value) << row.name;
        EXPECT_EQ(row.type, value->GetType()) << row.name;
        EXPECT_EQ(row.flags, value->GetFlags()) << row.name;
        // Comparing a std::string with a null char pointer is undefined, so rows without a text
        // must skip this.
        if (row.text != nullptr)
        {
            EXPECT_EQ(row.text, Text(*object, row.name)) << row.name;
        }
    }
    // Comparing whole vectors fixes the order and the number of choices as well. The default need
    // not come first: Instance starts as Immobile, the second choice.
    EXPECT_EQ((std::vector<std::string>{"Interactive", "Immobile", "Scenic"}), Permitted(*object, "Instance"));
    EXPECT_EQ((std::vector<std::string>{"Block", "Reflect", "Transparent"}), Permitted(*object, "LaserBehavior"));
    EXPECT_EQ((std::vector<std::string>{"", "Marble", "Metal", "Wood"}), Permitted(*object, "CollisionSound"));
    EXPECT_STREQ("Physics", object->GetPropertyObject("Instance")->GetCategory());
    EXPECT_STREQ("Laser Behavior", object->GetPropertyObject("LaserBehavior")->GetDisplayName());
    EXPECT_STREQ("Video", object->GetPropertyObject("Visible")->GetCategory());
    EXPECT_STREQ("View Only", object->GetPropertyObject("ViewOnly")->GetDisplayName());
    // Display names go only onto properties that exist.
    EXPECT_EQ(nullptr, object->GetPropertyObject("Mass"));
    // Mass is not among the default properties, so it has to be created before the naming pass can
    // give it a display name and a category.
    object->SetProperty("Mass", CTxVariant(2.0f));
    object->SetDefaultPropertyDisplayNames();
    EXPECT_STREQ("Mass (kg)", object->GetPropertyObject("Mass")->GetDisplayName());
    EXPECT_STREQ("Physics", object->GetPropertyObject("Mass")->GetCategory());
    object->Release();
}

TEST_F(WorldObjectDefaults, SystemPropertiesAreKeptWhateverTheCase)
{
    auto* object = new CTxWorldObject();
    EXPECT_TRUE(CTxWorldObject::IsSystemProperty("radius"));
    EXPECT_TRUE(CTxWorldObject::IsSystemProperty("CHECKPOINT KEY"));
    // The whole name must match: a prefix of a system name is an ordinary property name.
    EXPECT_FALSE(CTxWorldObject::IsSystemProperty("Radiu"));
    EXPECT_FALSE(CTxWorldObject::IsSystemProperty(nullptr));
    object->SetProperty("Radius", CTxVariant(1.5f));
    object->SetProperty("Colour", CTxVariant(3.0f));
    // Deletion of a system property returns 0 and leaves the value in place, in either spelling;
    // an ordinary property such as Colour returns 1 and is gone.
    EXPECT_EQ(0, object->DeleteProperty("radius"));
    EXPECT_EQ(0, object->DeleteProperty("Radius"));
    EXPECT_NE(nullptr, object->GetProperty("Radius"));
    EXPECT_EQ(1, object->DeleteProperty("Colour"));
    EXPECT_EQ(nullptr, object->GetProperty("Colour"));
    object->Release();
}

TEST_F(WorldObjectDefaults, GettersGiveTheirDefaultsAndReadOnlyNumbers)
{
    auto* object = new CTxWorldObject();
    object->SetName("Ramp");
    // None of these properties has been set, so each getter answers with its built-in default.
    EXPECT_FLOAT_EQ(0.001f, object->GetMass());
    EXPECT_FLOAT_EQ(0.5f, object->GetElasticity());
    EXPECT_FLOAT_EQ(0.4f, object->GetStaticFriction());
    EXPECT_FLOAT_EQ(0.2f, object->GetKineticFriction());
    EXPECT_FLOAT_EQ(3.7f, object->GetSmartSnapDistance());
    const VTriple g = object->GetGravityAcceleration();
    EXPECT_EQ(0.0f, g.x);
    EXPECT_FLOAT_EQ(-9.8f, g.y);
    EXPECT_EQ(0.0f, g.z);
    EXPECT_EQ(1, object->IsConductive());
    // Without a DisplayName property the object's own name is shown.
    EXPECT_STREQ("Ramp", object->GetDisplayName());
    EXPECT_STREQ("Pick Up", object->GetPrimaryBtnInfo());
    EXPECT_STREQ("Spin", object->GetSecondaryBtnInfo());
    EXPECT_STREQ("", object->GetCastShadowGroups());

    object->SetProperty("Mass", CTxVariant(2.5f));
    // The getter converts between number types: a double of 0.25 is read back as a float, so a
    // script need not match the stored type.
    object->SetProperty("Elasticity", CTxVariant(0.25)); // a script's double
    object->SetProperty("FreezeOnStart", CTxVariant(1));
    EXPECT_FLOAT_EQ(2.5f, object->GetMass());
    EXPECT_FLOAT_EQ(0.25f, object->GetElasticity());
    EXPECT_EQ(1, object->GetFreezeOnStart());
    // A text read from a file where a number belongs gives the default, not its bytes.
    object->SetProperty("StaticFriction", CTxVariant("heavy"));
    EXPECT_FLOAT_EQ(0.4f, object->GetStaticFriction());
    object->Release();
}

TEST_F(WorldObjectDefaults, ClearDefaultedPropertiesKeepsSystemProperties)
{
    auto* object = new CTxWorldObject();
    // A value equal to its getter's default is dropped, since the getter answers the same without
    // it: Mass at 0.001 goes, while Elasticity at 0.9 differs from 0.5 and stays.
    // ShadowCapYOverride stays because it is a system property.
    object->SetProperty("Mass", CTxVariant(0.001f));
    object->SetProperty("Elasticity", CTxVariant(0.9f));
    object->SetProperty("ShadowCapYOverride", CTxVariant(0.0f));
    object->SetProperty("CastShadowGroups", CTxVariant(""));
    object->ClearDefaultedProperties();
    EXPECT_EQ(nullptr, object->GetProperty("Mass"));
    EXPECT_EQ(nullptr, object->GetProperty("CastShadowGroups"));
    EXPECT_NE(nullptr, object->GetProperty("Elasticity"));
    EXPECT_NE(nullptr, object->GetProperty("ShadowCapYOverride"));
    object->Release();
}

TEST_F(WorldObjectDefaults, RenamingRenamesTheOwnPartOnlyForNamedPartKinds)
{
    struct Case
    {
        ZELDWORD hint;
        bool renamesPart;
    };
    const Case cases[] = {{TX_HINT_WORLD_OBJECT, true}, {0x8, true}, {TX_HINT_DOMINO, false}, {0x10, false}};
    for (const Case& c : cases)
    {
        auto* object = new CTxWorldObject();
        object->SetName("Old");
        // The part that shares the object's name is second in the model, so it has to be found by
        // name and not by position.
        object->SetModel(ModelWithParts({"Other", "Old"}), 1);
        // The hint decides whether the part follows the object's name, so it must be set before
        // the renaming below.
        object->SetHint(c.hint);
        object->SetName("New");
        EXPECT_STREQ("New", object->GetName());
        // Exactly one of the two names may exist afterwards: a renamed part no longer answers to
        // Old, and a part left alone does not answer to New.
        EXPECT_EQ(c.renamesPart, object->GetModel()->GetSubdivision("New") != nullptr) << c.hint;
        EXPECT_EQ(!c.renamesPart, object->GetModel()->GetSubdivision("Old") != nullptr) << c.hint;
        EXPECT_NE(nullptr, object->GetModel()->GetSubdivision("Other"));
        object->Release();
    }
    // Without a part of the old name only the object's name changes.
    auto* object = new CTxWorldObject();
    object->SetName("A");
    object->SetModel(ModelWithParts({"B"}), 1);
    object->SetName("C");
    EXPECT_STREQ("C", object->GetName());
    EXPECT_NE(nullptr, object->GetModel()->GetSubdivision("B"));
    object->Release();
}

TEST_F(WorldObjectDefaults, TheLevelMakesAndDestroysTheBody)
{
    CTxWorldObject* object = PlacedObject("Block");
    auto* body = static_cast<FakeBody*>(object->GetPhysicsBody());
    ASSERT_NE(nullptr, body);
    // The body points back to the object that owns it, so it must not outlive that object; the
    // release below destroys both.
    EXPECT_EQ(object, body->owner);
    // A second level keeps the body.
    object->SetWorld(set);
    EXPECT_EQ(1, physics->bodiesMade);
    // The address is taken while the object still exists. After the release it is only compared,
    // never followed.
    void* model = object->GetModel();
    object->Release();
    EXPECT_EQ(1, physics->bodiesDestroyed);
    // The model is given back through the video bridge, once. The size is asserted first because
    // the next line indexes the list.
    ASSERT_EQ(1u, video->freed.size());
    EXPECT_EQ(model, video->freed[0]);
}

TEST_F(WorldObjectDefaults, LevelWithoutPhysicsIsNotRunning)
{
    // The module is removed before the level and the object are made, because they take their
    // bridges from the registry.
    TumbleMgr_SetPhysicsModule(nullptr);
    auto* level = new CTxBasicDominoSet();
    EXPECT_EQ(0, level->IsSimulationRunning());
    EXPECT_EQ(0.0f, level->GetElapsedTime());
    auto* object = new CTxWorldObject();
    object->SetWorld(level);
    EXPECT_EQ(nullptr, object->GetPhysicsBody());
    object->Release();
    level->Release();
    // The registry is shared state that outlives this level, so the fixture's physics module has
    // to be put back.
    TumbleMgr_SetPhysicsModule(physics);
}

TEST_F(WorldObjectDefaults, LuaScriptsAndTheScriptRecordAreOwned)
{
    auto* object = new CTxWorldObject();
    // The cast picks the overload that takes a name; a bare nullptr would fit the script pointer
    // overload equally well and not compile.
    EXPECT_EQ(nullptr, object->AddLuaScript(static_cast<const char*>(nullptr)));
    CTxLuaScript* script = object->AddLuaScript("Spin");
    ASSERT_NE(nullptr, script);
    EXPECT_STREQ("Spin", script->GetName());
    auto* given = new CTxLuaScript(new CZelLuaScript());
    // The object takes over the caller's reference instead of adding one, so the caller must not
    // release the script unless it calls AddRef first.
    object->AddLuaScript(given);
    EXPECT_EQ(2, object->GetLuaScriptCount());
    EXPECT_EQ(given, object->GetLuaScript(1));
    // Spin has index 0 and the given script index 1, so 2 is just past the end; an index outside
    // the list gives null on either side.
    EXPECT_EQ(nullptr, object->GetLuaScript(2));
    EXPECT_EQ(nullptr, object->GetLuaScript(-1));
    // The extra reference keeps the script alive past the clearing: the count goes from 1 to 2
    // here, and ClearLuaScripts brings it back to 1.
    given->AddRef();
    object->ClearLuaScripts();
    EXPECT_EQ(0, object->GetLuaScriptCount());
    EXPECT_EQ(1, given->GetRefCount());
    given->Release();
    object->SetDLLScript(new CTxDLLScript(new CZelDLLScript()));
    object->Release(); // releases the record
}

namespace
{
// Each text message the console receives, narrowed.
void CollectLine(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority, void* param)
{
    // Data is read as text below, so a message in another format must be left out before the cast.
    if (format != TX_MSGFMT_TEXT)
        return;
    std::string line;
    // The text ends at a zero unit. Narrowing keeps one char per unit, which is enough for the
    // plain ASCII messages logged here.
    for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
        line.push_back(static_cast<char>(*unit));
    // The param is the pointer given to the console's constructor, here the test's vector, which
    // must live as long as the console can be called.
    static_cast<std::vector<std::string>*>(param)->push_back(line);
}
} // namespace

TEST_F(WorldObjectDefaults, LogFormatsToTheConsolesAndDropsEmptyMessages)
{
    std::vector<std::string> lines;
    auto* console = new CTxConsole(CZelString("World"), &CollectLine, &lines);
    TumbleMgr_AddConsole(console);
    CTxWorldObject::Log(TX_MSG_NOTICE, "%s has %d parts", "Ramp", 3);
    CTxWorldObject::Log(TX_MSG_NOTICE, "%s", "");
    // A null format is dropped just like a text that formats to nothing, so only the first of the
    // three calls reaches the console.
    CTxWorldObject::Log(TX_MSG_NOTICE, nullptr);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("Ramp has 3 parts", lines[0]);
    // The console leaves the registry before it is released, so no later message can reach it or
    // the local vector.
    TumbleMgr_RemoveConsole(console);
    console->Release();
}

namespace
{
// Notes the order in which properties reach the reactions.
class OrderObject : public CTxWorldObject
{
public:
    void OnPropertyChanged(const char* name, const CTxVariant& value) override
    {
        // The name is noted before the base class reacts, so a property set from within that
        // reaction would be listed after the one that caused it. The base call keeps the normal
        // reactions running.
        order.push_back(name);
        CTxWorldObject::OnPropertyChanged(name, value);
    }
    std::vector<std::string> order;
};
} // namespace

TEST_F(WorldObjectDefaults, DefaultPropertiesAreSetInOrderThroughTheReactions)
{
    auto* object = new OrderObject();
    object->SetDefaultProperties();
    const std::vector<std::string> expected = {"Visible",       "AllowStacking",  "ViewOnly",         "DisplayName",
                                               "SummaryInfo",   "PrimaryBtnInfo", "SecondaryBtnInfo", "Instance",
                                               "LaserBehavior", "CollisionSound"};
    // Equality of the whole list also means that each default is reported once and that no
    // reaction reports a further property.
    EXPECT_EQ(expected, object->order);
    object->Release();
}

TEST_F(WorldObjectDefaults, GroupsKeepTheirElementListsAndBounds)
{
    auto* group = new CTxWorldObjectGroup(3);
    CTxWorldObject* a = PlacedObject("A");
    CTxWorldObject* b = PlacedObject("B");
    float far[16];
    Translation(10, 0, 0, far);
    // Moved by 10 along x, B covers 10 to 11 while A covers 0 to 1, so the group's bounds must run
    // from 0 to 11 with the centre at 5.5.
    b->SetMatrix(far, 1);
    a->CalculateBounds();
    a->SetGroup(group, 1);
    b->SetGroup(group, 1);
    EXPECT_EQ(2u, group->GetSize());
    VTriple lo, hi;
    group->GetBounds(lo, hi);
    EXPECT_EQ(0.0f, hi.x); // joining does not recalculate
    // Bounds are stored, not worked out on reading, so a caller that adds elements must ask for
    // this before relying on GetBounds or GetCenter.
    group->CalculateBounds();
    group->GetBounds(lo, hi);
    EXPECT_EQ(0.0f, lo.x);
    EXPECT_EQ(11.0f, hi.x);
    EXPECT_EQ(5.5f, group->GetCenter().x);
    // An object that goes leaves the list, and the group recalculates.
    b->Release();
    EXPECT_EQ(1u, group->GetSize());
    group->GetBounds(lo, hi);
    // With B gone only A's range from 0 to 1 is left, and here no explicit CalculateBounds call is
    // needed.
    EXPECT_EQ(1.0f, hi.x);
    // A group that goes first leaves its elements ungrouped.
    group->Release();
    // The element's link is cleared when the group goes, so A's own release cannot reach back into
    // a destroyed group.
    EXPECT_EQ(nullptr, a->GetGroup());
    a->Release();
}
