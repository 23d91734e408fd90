// The contact callback: both objects hear of each contact and either may refuse it; a loud
// enough impact plays the sound of the two materials, which objects may override.
#include "physics_fixture.h"

namespace
{

// Short names for the table below. The sound kinds can be joined with a bitwise or, as in Marble |
// Metal, to get a mix that has no sound of its own. Domino is a marker for Make, which then places
// a real domino and never casts the value to a collision sound.
enum EKind
{
    Marble = TX_SOUND_MARBLE,
    Metal = TX_SOUND_METAL,
    Wood = TX_SOUND_WOOD,
    Silent = TX_SOUND_NONE,
    Domino = 8,
};

struct Side
{
    int kind = 0;                             // a collision-sound kind, or Domino
    ETXPhysicsBodyType type = TX_BODY_SCENIC; // ignored for a domino
    const char* property = nullptr;           // an override property, or null
    const char* text = nullptr;
};

struct Case
{
    const char* what;
    Side a;
    Side b;
    // The sign does not matter and the gain is the size over 100, at most 1: -50 gives 0.5, 40
    // gives 0.4 and 150 gives 1. The row with 10 is too soft to sound.
    float speed;
    bool intoTheContact; // the judged object moved along the normal (else across it)
    const char* sound;   // "" for silence
    float gain;
};

constexpr ETXPhysicsBodyType kMoving = TX_BODY_INTERACTIVE;
constexpr ETXPhysicsBodyType kFixed = TX_BODY_IMMOBILE;

// The name does not depend on the order of the two bodies: wood first and metal second still gives
// MetalHitWood. An override on A wins over one on B. An empty text on A also ends the search, so
// the plain name plays although B has an override. A pair without a table entry can still sound
// through EmptyCollisionSound_Override, but two dominoes stay silent even with it.
const Case kCases[] = {
    {"marble on wood, hard", {Marble, kMoving}, {Wood, kFixed}, 150, true, "MarbleHitWood", 1.0f},
    {"marble on wood, medium", {Marble, kMoving}, {Wood, kFixed}, -50, true, "MarbleHitWood", 0.5f},
    {"marble on wood, soft", {Marble, kMoving}, {Wood, kFixed}, 10, true, "", 0},
    {"marble rolling on wood", {Marble, kMoving}, {Wood, kFixed}, 150, false, "", 0},
    {"judged on the second object", {Wood, kFixed}, {Metal, kMoving}, 40, true, "MetalHitWood", 0.4f},
    {"metal on domino", {Domino}, {Metal, kMoving}, 100, true, "MetalHitDomino", 1.0f},
    {"wood on domino", {Wood, kMoving}, {Domino}, 100, true, "WoodHitDomino", 1.0f},
    {"marble on silent", {Marble, kMoving}, {Silent, kFixed}, 100, true, "MarbleHitMarble", 1.0f},
    {"three materials", {Marble | Metal, kMoving}, {Wood, kFixed}, 100, true, "", 0},
    {"no table entry, no override", {Wood, kMoving}, {Marble | Metal, kFixed}, 100, true, "", 0},
    {"empty override on B",
     {Wood, kMoving},
     {Marble | Metal, kFixed, "EmptyCollisionSound_Override", "thud"},
     100,
     true,
     "thud",
     1.0f},
    {"override on A",
     {Marble, kMoving, "MarbleHitWood_Override", "glass"},
     {Wood, kFixed, "MarbleHitWood_Override", "b"},
     100,
     true,
     "glass",
     1.0f},
    {"override on B", {Marble, kMoving}, {Wood, kFixed, "MarbleHitWood_Override", "creak"}, 100, true, "creak", 1.0f},
    {"empty override text keeps the name",
     {Marble, kMoving, "MarbleHitWood_Override", ""},
     {Wood, kFixed, "MarbleHitWood_Override", "creak"},
     100,
     true,
     "MarbleHitWood",
     1.0f},
    {"two dominoes stay silent", {Domino, kMoving, "EmptyCollisionSound_Override", "tap"}, {Domino}, 100, true, "", 0},
    {"nothing moving", {Wood, kFixed}, {Metal, kFixed}, 100, true, "", 0},
};

} // namespace

// Puts the recorder in place as the global sound clip manager for each test, so silence shows as
// an empty list of played clips.
class ContactSounds : public PhysicsBridge
{
protected:
    void SetUp() override
    {
        PhysicsBridge::SetUp();
        SetSoundClipManager(&sounds);
    }
    void TearDown() override
    {
        // Unset first, so that nothing in the base teardown can reach the recorder and the global
        // does not outlive it.
        SetSoundClipManager(nullptr);
        PhysicsBridge::TearDown();
    }

    CTxWorldObject* Make(const Side& side, float x)
    {
        CTxWorldObject* object = nullptr;
        if (side.kind == Domino)
            object = AddDomino(x, 0);
        else
        {
            float m[16];
            MatIdentity(m);
            m[12] = x;
            m[13] = 50.0f;
            object = AddBox(side.type, VTriple{1, 1, 1}, m);
            object->SetCollisionSound(static_cast<ETXCollisionSound>(side.kind), 1);
        }
        // The test is on the property name alone, so an empty override text still reaches the
        // object, as one table row needs.
        if (side.property != nullptr)
            object->SetProperty(side.property, CTxVariant(side.text));
        return object;
    }

    // Moves the object by the step, so its audio velocity is that step.
    static void Move(CTxWorldObject* object, const VTriple& step)
    {
        float m[16];
        MatCopy(m, object->GetMatrix());
        m[12] += step.x;
        m[13] += step.y;
        m[14] += step.z;
        object->SetMatrix(m, 0);
    }

    RecordingSoundClipMgr sounds;
};

TEST_F(ContactSounds, TheSoundOfTwoMaterials)
{
    std::vector<std::pair<CTxWorldObject*, CTxWorldObject*>> pairs;
    float x = 0.0f;
    for (const Case& c : kCases)
    {
        CTxWorldObject* a = Make(c.a, x);
        CTxWorldObject* b = Make(c.b, x + 5.0f);
        pairs.emplace_back(a, b);
        // A pair's objects are 5 apart and the next pair starts 20 further on, so boxes with a
        // half size of 1 touch no neighbour.
        x += 20.0f;
    }
    // The run begins after all pairs are placed, since the contact calls below need an engine body
    // for each object.
    module->Begin(level);

    const VTriple normal{0, 1, 0};
    const VTriple at{1, 2, 3};
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.what);
        // The normal is +y, so the downward step lies along it, while the step along x has no part
        // in its direction. That is why the rolling marble is silent even at speed 150.
        const VTriple step = c.intoTheContact ? VTriple{0, -1, 0} : VTriple{1, 0, 0};
        Move(pairs[i].first, step);
        // Immobile objects get the step too. The row with nothing moving shows that such a step
        // alone makes no sound, so the judged object is one whose body type can move.
        Move(pairs[i].second, step);
        sounds.played.clear();
        sounds.gains.clear();
        // A missing body would also give a silent, accepted contact, and the rows that expect
        // silence would pass without testing anything.
        ASSERT_NE(EngineBody(pairs[i].first), nullptr);
        ASSERT_NE(EngineBody(pairs[i].second), nullptr);
        // The callback is called directly and no frame is advanced, so the speed is exactly the
        // table's. Silence is no refusal: the result is 1 for each row.
        EXPECT_EQ(CTxZelPhysicsModule::OnContact(EngineBody(pairs[i].first), EngineBody(pairs[i].second), &at, &normal,
                                                 c.speed),
                  1);
        if (c.sound[0] == '\0')
        {
            // The message is only evaluated when the check fails, and then the list has a first
            // entry to name.
            EXPECT_TRUE(sounds.played.empty()) << sounds.played.front().name;
            continue;
        }
        ASSERT_EQ(sounds.played.size(), 1u);
        EXPECT_EQ(sounds.played[0].name, c.sound);
        EXPECT_EQ(sounds.played[0].flags, 0);
        // The clip must play at the contact point passed in; both objects lie at z = 0.
        EXPECT_FLOAT_EQ(sounds.played[0].position.z, 3.0f);
        ASSERT_EQ(sounds.gains.size(), 1u);
        EXPECT_FLOAT_EQ(sounds.gains[0], c.gain);
    }
}

TEST_F(ContactSounds, BothObjectsAreAskedAndEitherRefusal)
{
    float m[16];
    MatIdentity(m);
    TestObject* a = AddBox(kMoving, VTriple{1, 1, 1}, m);
    m[12] = 5.0f;
    TestObject* b = AddBox(kMoving, VTriple{1, 1, 1}, m);
    a->SetCollisionSound(TX_SOUND_WOOD, 1);
    b->SetCollisionSound(TX_SOUND_WOOD, 1);
    module->Begin(level);
    const VTriple normal{0, 1, 0};
    const VTriple at{0, 0, 0};
    // Moves a along the normal, so that an accepted contact is loud enough to be heard and a
    // missing sound can be put down to the refusal.
    Move(a, VTriple{0, -1, 0});

    struct Refusal
    {
        int acceptA, acceptB, result;
    };
    for (const Refusal& r : {Refusal{0, 1, 0}, Refusal{1, 0, 0}, Refusal{0, 0, 0}, Refusal{1, 1, 1}})
    {
        a->accept = r.acceptA;
        b->accept = r.acceptB;
        a->contacts = b->contacts = 0;
        sounds.played.clear();
        EXPECT_EQ(CTxZelPhysicsModule::OnContact(EngineBody(a), EngineBody(b), &at, &normal, 100), r.result);
        // Both counts must be 1 even when a refuses, so the callback may not stop asking after the
        // first refusal.
        EXPECT_EQ(a->contacts, 1);
        EXPECT_EQ(b->contacts, 1);
        EXPECT_EQ(sounds.played.size(), r.result != 0 ? 1u : 0u);
    }

    // A body of no world object keeps the contact, silently; the other object is still asked.
    a->contacts = 0;
    sounds.played.clear();
    EXPECT_EQ(CTxZelPhysicsModule::OnContact(EngineBody(a), nullptr, &at, &normal, 100), 1);
    EXPECT_EQ(a->contacts, 1);
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(ContactSounds, AMarbleDroppedOnAWoodenPlankSounds)
{
    float m[16];
    MatIdentity(m);
    TestObject* plank = AddBox(kFixed, VTriple{10, 0.5f, 10}, m);
    plank->SetCollisionSound(TX_SOUND_WOOD, 1);
    m[13] = 20.0f;
    TestObject* marble = AddBox(kMoving, VTriple{0.5f, 0.5f, 0.5f}, m);
    marble->SetCollisionSound(TX_SOUND_MARBLE, 1);
    module->Begin(level);
    // Here the engine itself finds the contact and calls back, with 120 frames for the marble to
    // fall from a height of 20.
    Simulate(2.0f);
    ASSERT_FALSE(sounds.played.empty());
    EXPECT_EQ(sounds.played[0].name, "MarbleHitWood");
    // The plank's top is at y = 0.5, so the first contact has to lie between 0 and 1.
    EXPECT_NEAR(sounds.played[0].position.y, 0.5f, 0.5f);
    ASSERT_FALSE(sounds.gains.empty());
    EXPECT_GT(sounds.gains[0], 0.0f);
    EXPECT_LE(sounds.gains[0], 1.0f);
}
