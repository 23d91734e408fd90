// What setting a property does: the record of values from before a run and their restore, the
// enumerated properties, the model switches, the level's hooks, the animator, and the sounds.
#include <cmath>

#include "TxProperty.h"
#include "TxVariant.h"
#include "TxWorldHistory.h"
#include "world_fixture.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// Gives a property's value as text. A property that does not exist gives "<missing>", which keeps
// it apart from one holding an empty text. The text is copied into the returned string, so it
// outlives the value.
std::string Text(CTxObject& object, const char* name)
{
    const CTxVariant* value = object.GetProperty(name);
    return value != nullptr ? std::string(value->AsString().GetString()) : std::string("<missing>");
}

// Follows the chain of permitted values in order and returns their texts. A missing property and
// one without such a list both give an empty result, so a test that must tell them apart has to
// look up the property as well.
std::vector<std::string> Permitted(CTxObject& object, const char* name)
{
    std::vector<std::string> out;
    const CTxVariant* value = object.GetProperty(name);
    for (const CTxVariant* p = value != nullptr ? value->GetPossibleValueList() : nullptr; p != nullptr;
         p = p->GetNext())
        out.push_back(p->AsString().GetString());
    return out;
}

} // namespace

// Each test sets a property on a placed "Ramp" and looks at what followed: the typed getter, the
// text and its permitted values, the switches on the model part and its partitions, or the level's
// hooks. Tests that compare set->hooks either clear it first or rely on placement leaving it
// empty. During a run the old value is recorded at the first change, and
// RestorePreSimulatorProperties brings it back, so those tests set their starting values before
// they set physics->running.
class WorldObjectReactions : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        object = PlacedObject("Ramp");
        part = object->GetModel()->GetSubdivision("Ramp");
        // A fatal failure here makes the framework skip the test body, so the tests can use part
        // and Partition() without checks of their own.
        ASSERT_NE(nullptr, part);
        ASSERT_GT(part->GetPartitionCount(), 0u);
    }
    void TearDown() override
    {
        object->Release();
        WorldTest::TearDown();
    }
    // Gives the first partition only, which exists because SetUp checked the count. Tests about
    // every partition loop over the part instead.
    CZelVVtx3List_Partition& Partition() { return *part->GetPartition(0); }

    CTxWorldObject* object = nullptr;
    CZelVSubdivisionInfo* part = nullptr;
};

TEST_F(WorldObjectReactions, FirstChangeOfARunIsWhatRestoreBringsBack)
{
    object->SetProperty("Radius", CTxVariant(1.0f));
    object->SetProperty("Mass", CTxVariant(3.0f));
    physics->running = 1;
    object->SetProperty("Radius", CTxVariant(2.0f));
    // The value goes from 1 to 2 to 5, but the record was made at the first change and stays at 1.
    object->SetProperty("Radius", CTxVariant(5.0f));
    EXPECT_EQ(1, object->HasPropertyChangedDuringSimulation());
    ASSERT_NE(nullptr, object->GetPreSimulationProperty("Radius"));
    EXPECT_FLOAT_EQ(1.0f, object->GetPreSimulationProperty("Radius")->GetFloat());
    // Properties the run creates, system ones included, are removed again.
    object->SetProperty("Width", CTxVariant(4.0f));
    object->SetProperty("Colour", CTxVariant("red"));
    // An empty record says that the property did not exist before the run. The restore reads it as
    // an order to delete the property.
    EXPECT_EQ(TXVAR_EMPTY, object->GetPreSimulationProperty("Width")->GetType());
    // The run is still on at this point, yet the values written back must not be recorded as new
    // changes. The null record for "Radius" below checks that, and also that the restore clears
    // its records.
    object->RestorePreSimulatorProperties();
    EXPECT_FLOAT_EQ(1.0f, object->GetProperty("Radius")->GetFloat());
    // This property was not touched during the run, so it has no record and keeps its value.
    EXPECT_FLOAT_EQ(3.0f, object->GetProperty("Mass")->GetFloat());
    EXPECT_EQ(nullptr, object->GetProperty("Width"));
    EXPECT_EQ(nullptr, object->GetProperty("Colour"));
    EXPECT_EQ(nullptr, object->GetPreSimulationProperty("Radius"));
    // Outside a run nothing is recorded.
    physics->running = 0;
    object->SetProperty("Radius", CTxVariant(9.0f));
    EXPECT_EQ(nullptr, object->GetPreSimulationProperty("Radius"));
}

TEST_F(WorldObjectReactions, ExplicitRecordsKeepTheFirst)
{
    object->SetPreSimulationProperty("Speed", CTxVariant(1.0f));
    // The later value is dropped without an error: the first record of a name is the one that
    // counts.
    object->SetPreSimulationProperty("Speed", CTxVariant(2.0f));
    EXPECT_FLOAT_EQ(1.0f, object->GetPreSimulationProperty("Speed")->GetFloat());
}

TEST_F(WorldObjectReactions, LaserBehaviourDuringARunIsRecordedAndRestored)
{
    // The defaults create the property with the text "Block", so that the run has an earlier value
    // to record.
    object->SetDefaultProperties();
    set->hooks.clear();
    physics->running = 1;
    // The typed setter must leave the same record as a call to SetProperty would.
    object->SetLaserBehavior(TX_LASER_REFLECT, 1);
    EXPECT_EQ("Reflect", Text(*object, "LaserBehavior"));
    ASSERT_NE(nullptr, object->GetPreSimulationProperty("LaserBehavior"));
    EXPECT_STREQ("Block", object->GetPreSimulationProperty("LaserBehavior")->GetString());
    physics->running = 0;
    set->hooks.clear();
    // The restore has to pass through the normal reaction. If only the text were put back, the
    // getter would still say Reflect and the level would not work out its lasers again.
    object->RestorePreSimulatorProperties();
    EXPECT_EQ("Block", Text(*object, "LaserBehavior"));
    EXPECT_EQ(TX_LASER_BLOCK, object->GetLaserBehavior());
    EXPECT_EQ((std::vector<std::string>{"Block", "Reflect", "Transparent"}), Permitted(*object, "LaserBehavior"));
    EXPECT_NE(std::find(set->hooks.begin(), set->hooks.end(), "lasers"), set->hooks.end());
}

TEST_F(WorldObjectReactions, EnumeratedPropertiesTakeTheirTextsOnly)
{
    object->SetDefaultProperties();
    struct Case
    {
        const char* name;
        CTxVariant value;
        int bodyType;
        int laser;
        int sound;
    };
    // The rows run in order on one object, and each gives all three values expected after it, so
    // an ignored value shows as a repeat of the row above. "Flying" and the number 3 leave the
    // body type Interactive. The empty text is different: "CollisionSound" permits it, and it sets
    // the sound to none where "Glass" had changed nothing.
    const Case cases[] = {
        {"Instance", CTxVariant("Interactive"), TX_BODY_INTERACTIVE, TX_LASER_BLOCK, 0},
        {"Instance", CTxVariant("Flying"), TX_BODY_INTERACTIVE, TX_LASER_BLOCK, 0},
        {"Instance", CTxVariant(3L), TX_BODY_INTERACTIVE, TX_LASER_BLOCK, 0},
        {"Instance", CTxVariant("Scenic"), TX_BODY_SCENIC, TX_LASER_BLOCK, 0},
        {"LaserBehavior", CTxVariant("Transparent"), TX_BODY_SCENIC, TX_LASER_TRANSPARENT, 0},
        {"LaserBehavior", CTxVariant("Mirror"), TX_BODY_SCENIC, TX_LASER_TRANSPARENT, 0},
        {"CollisionSound", CTxVariant("Metal"), TX_BODY_SCENIC, TX_LASER_TRANSPARENT, TX_SOUND_METAL},
        {"CollisionSound", CTxVariant("Glass"), TX_BODY_SCENIC, TX_LASER_TRANSPARENT, TX_SOUND_METAL},
        {"CollisionSound", CTxVariant(""), TX_BODY_SCENIC, TX_LASER_TRANSPARENT, TX_SOUND_NONE},
    };
    for (const Case& c : cases)
    {
        object->SetProperty(c.name, c.value);
        EXPECT_EQ(c.bodyType, object->GetPhysicsBodyType()) << c.name << " " << c.value.AsString().GetString();
        EXPECT_EQ(c.laser, object->GetLaserBehavior()) << c.name;
        EXPECT_EQ(c.sound, object->GetCollisionSound()) << c.name;
    }
    // Out of the table: kept, shown as "<Unknown>".
    object->SetPhysicsBodyType(static_cast<ETXPhysicsBodyType>(7), 1);
    EXPECT_EQ(7, object->GetPhysicsBodyType());
    EXPECT_EQ("<Unknown>", Text(*object, "Instance"));
    object->SetCollisionSound(static_cast<ETXCollisionSound>(3), 1);
    EXPECT_EQ(3, object->GetCollisionSound());
    EXPECT_EQ("<Unknown>", Text(*object, "CollisionSound"));
}

TEST_F(WorldObjectReactions, PlainTextFromAFileBecomesAnEnumeratedProperty)
{
    // A level file stores the text without its list; the reaction rebuilds the list.
    object->SetProperty("Instance", CTxVariant("Interactive"));
    EXPECT_EQ(TX_BODY_INTERACTIVE, object->GetPhysicsBodyType());
    EXPECT_EQ((std::vector<std::string>{"Interactive", "Immobile", "Scenic"}), Permitted(*object, "Instance"));
    EXPECT_STREQ("Physics", object->GetPropertyObject("Instance")->GetCategory());
    object->SetProperty("MotionSound", CTxVariant("MarbleRoll"));
    EXPECT_EQ((std::vector<std::string>{"", "MarbleRoll"}), Permitted(*object, "MotionSound"));
}

TEST_F(WorldObjectReactions, ShadowGroupsGoToEveryPartition)
{
    struct Case
    {
        const char* text;
        std::vector<ZELDWORD> groups;
    };
    // The text is read as a whole number from its start, and only a number above 0 names a group.
    // "7 and more" gives 7, while "abc", "0" and "-4" give none. The rows share one object, so
    // "-4" after "12" also shows that a new value replaces the old groups instead of adding to
    // them.
    const Case cases[] = {{"0", {}}, {"abc", {}}, {"12", {12}}, {"-4", {}}, {"7 and more", {7}}};
    for (const Case& c : cases)
    {
        object->SetProperty("CastShadowGroups", CTxVariant(c.text));
        object->SetProperty("CaptureShadowGroups", CTxVariant(c.text));
        // Every partition is checked, since a part may have several and a reaction on the first
        // alone would go unnoticed.
        for (ZELDWORD p = 0; p < part->GetPartitionCount(); ++p)
        {
            const auto& cast = part->GetPartition(p)->GetCastShadowGroups();
            const auto& capture = part->GetPartition(p)->GetCaptureShadowGroups();
            EXPECT_EQ(c.groups, std::vector<ZELDWORD>(cast.GetData(), cast.GetData() + cast.GetSize())) << c.text;
            EXPECT_EQ(c.groups, std::vector<ZELDWORD>(capture.GetData(), capture.GetData() + capture.GetSize()))
                << c.text;
        }
    }
    object->SetProperty("UseShadowCapYOverride", CTxVariant(1L));
    object->SetProperty("ShadowCapYOverride", CTxVariant(2.5f));
    EXPECT_EQ(1u, Partition().GetUseShadowCapYOverride());
    EXPECT_FLOAT_EQ(2.5f, Partition().GetShadowCapYOverride());
}

TEST_F(WorldObjectReactions, DominoShadowsAskTheLevel)
{
    object->SetHint(TX_HINT_DOMINO);
    // For a domino the object leaves its own partitions alone and asks the level to do the work.
    // That is why the group list stays empty although the text names group 5.
    object->SetProperty("CastShadowGroups", CTxVariant("5"));
    EXPECT_EQ((std::vector<std::string>{"repartition"}), set->hooks);
    EXPECT_EQ(0u, Partition().GetCastShadowGroups().GetSize());
}

TEST_F(WorldObjectReactions, TextureLayerZeroIsRotatedScaledThenMoved)
{
    object->SetProperty("TexUVRotation1", CTxVariant(90.0f));
    // The property names count layers from 1 and the getter counts from 0, so "TexUVRotation1"
    // belongs to layer 0.
    const float* m = object->GetTextureMatrix(0);
    ASSERT_NE(nullptr, m);
    // Rotation alone: repeat 1 and origin (1, 1).
    EXPECT_NEAR(0.0f, m[0], 1e-6f);
    EXPECT_NEAR(-1.0f, m[1], 1e-6f);
    EXPECT_NEAR(1.0f, m[4], 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, m[12]);
    EXPECT_FLOAT_EQ(1.0f, m[13]);
    // The rotation is taken back first, so that the repeats stand alone in elements 0 and 5.
    object->SetProperty("TexUVRotation1", CTxVariant(0.0f));
    object->SetProperty("TexURepeat1", CTxVariant(2.0f));
    object->SetProperty("TexVRepeat1", CTxVariant(3.0f));
    object->SetProperty("TexUOrigin1", CTxVariant(0.25f));
    object->SetProperty("TexVOrigin1", CTxVariant(0.5f));
    m = object->GetTextureMatrix(0);
    EXPECT_FLOAT_EQ(2.0f, m[0]);
    EXPECT_FLOAT_EQ(3.0f, m[5]);
    // The origin comes through unscaled, 0.25 and not 0.25 times 2, because the move is applied
    // after the scale.
    EXPECT_FLOAT_EQ(0.25f, m[12]);
    EXPECT_FLOAT_EQ(0.5f, m[13]);
    // A repeat that is not a number leaves the layer as it was.
    object->SetProperty("TexURepeat1", CTxVariant(std::nan("")));
    EXPECT_FLOAT_EQ(2.0f, object->GetTextureMatrix(0)[0]);
}

TEST_F(WorldObjectReactions, VisibilityAndFlagsReachPartitionsAndTheLevel)
{
    object->SetProperty("Visible", CTxVariant(0));
    EXPECT_EQ(0, object->GetVisible());
    EXPECT_EQ(0, Partition().GetVisible());
    object->SetProperty("Visible", CTxVariant("yes")); // not a boolean: ignored
    EXPECT_EQ(0, object->GetVisible());
    // This flag reaches the level, which answers with the "stacking" hook in the list below.
    object->SetProperty("AllowStacking", CTxVariant(0));
    EXPECT_EQ(0, object->GetAllowStacking());
    object->SetProperty("SelfIlluminate", CTxVariant(1));
    EXPECT_EQ(1u, Partition().GetSelfIlluminate());
    object->SetProperty("AllowReflections", CTxVariant(1L));
    EXPECT_EQ(1, part->GetAllowReflections());
    object->SetProperty("CircuitPower", CTxVariant(1));
    physics->running = 1;
    // Outside a run a circuit property gives "circuits" at once, as the line with "CircuitPower"
    // does. During a run it gives only "circuit flag". The exact list also shows that the ignored
    // "yes" added no second "visible", and that the two model switches above told the level
    // nothing.
    object->SetProperty("Conductive", CTxVariant(0));
    EXPECT_EQ((std::vector<std::string>{"visible", "stacking", "circuits", "circuit flag"}), set->hooks);
}

TEST_F(WorldObjectReactions, LightMappingFollowsBodyTypeViewOnlyAndVisibility)
{
    struct Case
    {
        ETXPhysicsBodyType type;
        int viewOnly;
        int visible;
        const char* enable; // null: missing
        int allow;
        int hide;
    };
    // Mapping is allowed for an immobile, view-only, visible object unless "EnableLightMapping" is
    // 0. The last three rows each break one of the first three conditions, which also hides the
    // part from the light map's rays. The second row shows that the two switches are not
    // opposites: with mapping turned off by the property, the part still takes part in the ray
    // cast.
    const Case cases[] = {
        {TX_BODY_IMMOBILE, 1, 1, nullptr, 1, 0},    {TX_BODY_IMMOBILE, 1, 1, "0", 0, 0},
        {TX_BODY_INTERACTIVE, 1, 1, nullptr, 0, 1}, {TX_BODY_IMMOBILE, 0, 1, nullptr, 0, 1},
        {TX_BODY_SCENIC, 1, 0, nullptr, 0, 1},
    };
    for (const Case& c : cases)
    {
        // Removed for each row, because the 0 from the second row would otherwise carry over into
        // rows where the property must be missing.
        object->CTxObject::DeleteProperty("EnableLightMapping"); // a system property
        if (c.enable != nullptr)
            object->SetProperty("EnableLightMapping", CTxVariant(static_cast<long>(std::atoi(c.enable))));
        object->SetProperty("Visible", CTxVariant(c.visible));
        object->SetProperty("ViewOnly", CTxVariant(c.viewOnly));
        object->SetPhysicsBodyType(c.type, 1);
        EXPECT_EQ(c.allow, part->GetAllowLightMapping()) << c.type << c.viewOnly << c.visible;
        EXPECT_EQ(c.hide, part->GetHideFromLightMapRayCast()) << c.type << c.viewOnly << c.visible;
    }
    // "ViewOnly" as text changes no flag but still recomputes the switches.
    object->SetProperty("Visible", CTxVariant(1));
    object->SetPhysicsBodyType(TX_BODY_IMMOBILE, 1);
    // Set wrong on purpose, so that the 1 expected below can only come from a new calculation.
    part->SetAllowLightMapping(0);
    object->SetProperty("ViewOnly", CTxVariant("no"));
    // Still 1 from the last row of the table, since the text was not taken as a value.
    EXPECT_EQ(1, object->GetViewOnly());
    EXPECT_EQ(1, part->GetAllowLightMapping());
}

TEST_F(WorldObjectReactions, WindNamesLongerThanThePrefixRegister)
{
    // The prefix alone is not enough, and neither is "WindX", which lacks the underscore. Only a
    // name with something after "Wind_" registers the object with the level.
    object->SetProperty("Wind_", CTxVariant(1.0f));
    EXPECT_EQ(nullptr, set->windObject);
    object->SetProperty("WindX", CTxVariant(1.0f));
    EXPECT_EQ(nullptr, set->windObject);
    object->SetProperty("Wind_X", CTxVariant(1.0f));
    EXPECT_EQ(object, set->windObject);
}

TEST_F(WorldObjectReactions, AnimationPropertiesDriveTheAnimatorWithAnyNumber)
{
    // There is no animator until something asks for one. The reset creates it along with its
    // properties.
    EXPECT_EQ(nullptr, object->GetWorldAnimator());
    object->ResetAnimationSettings();
    ASSERT_NE(nullptr, object->GetWorldAnimator());
    EXPECT_EQ(0.0f, object->GetAnimationFrame());
    EXPECT_EQ(1.0f, object->GetAnimationPeriod());
    EXPECT_EQ(1.0f, object->GetAnimationEndFrame());
    EXPECT_STREQ("Animation", object->GetPropertyObject("AnimFrame")->GetCategory());
    EXPECT_STREQ("Period (s)", object->GetPropertyObject("AnimPeriod")->GetDisplayName());
    // The end is raised first: frames are clamped to the loop, and with the default end of 1 a
    // frame of 5 would not fit. Whole numbers are accepted as well as floats.
    object->SetProperty("AnimEnd", CTxVariant(10L));
    object->SetProperty("AnimFrame", CTxVariant(5.0)); // a script's double
    EXPECT_EQ(5.0f, object->GetAnimationFrame());
    // Other types, and values that are not numbers, leave the animator alone.
    object->SetProperty("AnimFrame", CTxVariant("7"));
    object->SetProperty("AnimFrame", CTxVariant(std::nan("")));
    object->SetProperty("AnimPeriod", CTxVariant(VTriple{1, 2, 3}));
    EXPECT_EQ(5.0f, object->GetAnimationFrame());
    EXPECT_EQ(1.0f, object->GetAnimationPeriod());
    // Frames are clamped to the loop.
    object->SetAnimationFrame(12.0f);
    // The loop runs from 0 to 10 here, so 12 becomes 10. Once the start is moved to 2, a frame of
    // -3 becomes 2.
    EXPECT_EQ(10.0f, object->GetAnimationFrame());
    object->SetAnimationStartFrame(2.0f);
    object->SetAnimationFrame(-3.0f);
    EXPECT_EQ(2.0f, object->GetAnimationFrame());
}

TEST_F(WorldObjectReactions, AutoDisableThresholdsReadFloatsOnly)
{
    object->SetProperty("AutoDisableUnderVel", CTxVariant(0.3f));
    object->SetProperty("AutoDisableUnderY", CTxVariant(-2.0f));
    EXPECT_FLOAT_EQ(0.3f, object->GetAutoDisableSpeed());
    EXPECT_FLOAT_EQ(-2.0f, object->GetAutoDisableHeight());
    // A value of another type does not keep the old 0.3 but sets the threshold to 0, unlike the
    // animation properties, which ignore such a value.
    object->SetProperty("AutoDisableUnderVel", CTxVariant("fast"));
    EXPECT_EQ(0.0f, object->GetAutoDisableSpeed());
}

TEST_F(WorldObjectReactions, SetPropertyWithARecordCopiesItsAttributes)
{
    CTxProperty record("Speed", CTxVariant(4.0f));
    record.SetDisplayName("Top Speed");
    record.SetCategory(CZelString("Physics"));
    // This overload takes a whole property record. The display name and category must arrive with
    // the value, although the object had no "Speed" before.
    object->SetProperty(record);
    CTxProperty* stored = object->GetPropertyObject("Speed");
    ASSERT_NE(nullptr, stored);
    EXPECT_STREQ("Top Speed", stored->GetDisplayName());
    EXPECT_STREQ("Physics", stored->GetCategory());
    EXPECT_FLOAT_EQ(4.0f, stored->GetValue().GetFloat());
}

TEST_F(WorldObjectReactions, SoundPropertiesAndTheirOverrides)
{
    // The flag 1 forces the property into being, together with its category, display name and
    // permitted values.
    object->SetMotionSound(CZelString("MarbleRoll"), 1);
    EXPECT_EQ("MarbleRoll", Text(*object, "MotionSound"));
    EXPECT_EQ((std::vector<std::string>{"", "MarbleRoll"}), Permitted(*object, "MotionSound"));
    EXPECT_STREQ("Audio", object->GetPropertyObject("MotionSound")->GetCategory());
    EXPECT_STREQ("Motion Sound", object->GetPropertyObject("MotionSound")->GetDisplayName());
    // Not forced, without the property: only the name is stored.
    object->SetPulleySound(CZelString("Pulley"), 0);
    EXPECT_EQ(nullptr, object->GetProperty("PulleySound"));
    EXPECT_STREQ("Pulley", object->GetPulleySound());
    // Overrides replace the clip when they hold a non-empty text.
    object->SetProperty("MotionSound_Override", CTxVariant(""));
    // An empty override does not silence the sound: the getter falls back to the stored name.
    EXPECT_STREQ("MarbleRoll", object->GetMotionSound());
    object->SetProperty("MotionSound_Override", CTxVariant("Squeak"));
    EXPECT_STREQ("Squeak", object->GetMotionSound());
    // An override that is a number is passed over in the same way, so the name stored without a
    // property is still returned.
    object->SetProperty("PulleySound_Override", CTxVariant(4L));
    EXPECT_STREQ("Pulley", object->GetPulleySound());
}

TEST_F(WorldObjectReactions, CollisionSoundChangedDuringARunComesBack)
{
    object->SetDefaultProperties();
    object->SetProperty("CollisionSound", CTxVariant("Marble"));
    physics->running = 1;
    object->SetProperty("CollisionSound", CTxVariant("Wood"));
    EXPECT_EQ(TX_SOUND_WOOD, object->GetCollisionSound());
    // A second change in the same run, this time through the typed setter. It must not replace the
    // record of "Marble" made when "Wood" was set.
    object->SetCollisionSound(TX_SOUND_METAL, 1);
    physics->running = 0;
    object->RestorePreSimulatorProperties();
    EXPECT_EQ("Marble", Text(*object, "CollisionSound"));
    // The typed value has to come back along with the text, or the object would go on sounding
    // like metal.
    EXPECT_EQ(TX_SOUND_MARBLE, object->GetCollisionSound());
}
