// A level's collections by object kind: filing, iteration by bit, cord maps by name, joints and
// the order Unload releases them in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxPJoint.h"
#include "TxWorldObjectIterator.h"
#include "TxWorldTypes.h"

namespace
{

// Appends its name to a log when it is destroyed.
class LoggedObject : public CTxWorldObject
{
public:
    // The log pointer is kept as given and may be null. A log that is passed must outlive the
    // object, because the destructor still writes to it.
    LoggedObject(std::uint32_t hint, const char* name, std::vector<std::string>* log) : m_pLog(log)
    {
        SetHint(hint);
        SetName(name);
    }
    ~LoggedObject() override
    {
        // File passes a null log by default, so only objects made with a log leave a trace when
        // they go.
        if (m_pLog != nullptr)
            m_pLog->push_back(GetName());
    }

private:
    std::vector<std::string>* m_pLog;
};

// Files a new object of that kind; the level keeps the only reference.
CTxWorldObject* File(CTxBasicDominoSet& level, std::uint32_t hint, const char* name,
                     std::vector<std::string>* log = nullptr)
{
    // The new object starts with one reference, the level adds its own, and the Release below
    // gives the first back. The returned pointer is therefore good only while the level holds the
    // object. A cord object whose name is already taken is not kept, so it would be destroyed here
    // and the pointer left dangling.
    auto* object = new LoggedObject(hint, name, log);
    level.AddWorldObject(object, 0);
    object->Release();
    return object;
}

std::vector<std::string> Walk(CTxBasicDominoSet& level, std::uint32_t mask)
{
    // The mask is given once, to GetFirstObject; the iterator carries the position from there on.
    // Names come out in the order of the walk, so callers can check order as well as content.
    std::vector<std::string> names;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = level.GetFirstObject(mask, iterator); object != nullptr;
         object = level.GetNextObject(iterator))
        names.push_back(object->GetName());
    return names;
}

} // namespace

TEST(LevelCollections, EachKindIsWalkedByItsOwnBit)
{
    struct Case
    {
        std::uint32_t hint;
        const char* name;
    };
    const Case cases[] = {
        {0x4, "Laser"},         {0x8, "Emitter"},           {0x80, "WireSegment"},    {0x200, "Trigger"},
        {0x2000, "WireCtrlPt"}, {0x100000, "PulleyCtrlPt"}, {0x200000, "PulleyRope"}, {0x1000000, "GearSocket"},
    };
    CTxBasicDominoSet level;
    for (const Case& c : cases)
        EXPECT_EQ(File(level, c.hint, c.name)->GetWorld(), &level);
    // All eight objects are filed before the first walk, so a walk that strays into another kind's
    // collection shows up as an extra name.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Walk(level, c.hint), std::vector<std::string>{c.name});
    }
    EXPECT_EQ(Walk(level, TX_HINT_WORLD_OBJECT), std::vector<std::string>{}); // none went to the chain
    EXPECT_EQ(level.GetLaserCount(), 1u);
    EXPECT_EQ(level.GetTriggerCount(), 1u);
    EXPECT_EQ(level.GetGearSocketCount(), 1u);
    EXPECT_EQ(level.GetParticleEmitterCount(), 1u);
    // Lists in the order of their bits, then the cord maps.
    EXPECT_EQ(Walk(level, 0xFFFFFFFFu),
              (std::vector<std::string>{"Trigger", "Laser", "Emitter", "GearSocket", "PulleyCtrlPt", "PulleyRope",
                                        "WireCtrlPt", "WireSegment"}));
}

TEST(LevelCollections, CordMapsHoldOneObjectPerName)
{
    std::vector<std::string> log; // outlives the level
    CTxBasicDominoSet level;
    CTxWorldObject* point = File(level, 0x2000, "WireCtrlPt", &log);
    // The clash has the same hint and the same name as the filed point, so it aims at the same key
    // of the same map.
    auto* clash = new LoggedObject(0x2000, "WireCtrlPt", &log);
    // The extra reference keeps the clash alive for counting: 1 when made, 2 here, still 2 after
    // the refused add, so the Release returns 1. Had the level kept it, the Release would return
    // 2.
    clash->AddRef();
    level.AddWorldObject(clash, 0);
    EXPECT_EQ(clash->Release(), 1); // the level kept no reference to the second one
    clash->Release();
    // Both objects carry this name, so a single entry means that only the clash was destroyed and
    // the filed point still lives.
    EXPECT_EQ(log, std::vector<std::string>{"WireCtrlPt"});
    EXPECT_EQ(level.GetCordObject(0x2000, "WireCtrlPt"), point);
    EXPECT_EQ(level.GetCordObject(0x2000, "wirectrlpt"), nullptr); // the key is exact
    // Each cord kind has its own map, so the wire segment map does not know a control point's
    // name. The laser bit on the next line has no such map and also gives null.
    EXPECT_EQ(level.GetCordObject(0x80, "WireCtrlPt"), nullptr);
    EXPECT_EQ(level.GetCordObject(0x4, "WireCtrlPt"), nullptr);
    EXPECT_EQ(level.GetCordObject(0x2000, nullptr), nullptr);
    // Unlike GetCordObject, this lookup by name ignores case and finds the point under its
    // lower-case spelling.
    EXPECT_EQ(level.GetObject("wirectrlpt", nullptr, TX_HINT_NAMED_PART_KINDS), point);
}

TEST(LevelCollections, UnloadReleasesTheKindsInItsOrder)
{
    std::vector<std::string> log;
    CTxBasicDominoSet level;
    // Filed in another order than the one they go in.
    File(level, 0x4, "laser", &log);
    File(level, 0x8, "emitter", &log);
    File(level, 0x1000000, "socket", &log);
    File(level, TX_HINT_WORLD_OBJECT, "object", &log);
    File(level, TX_HINT_DOMINO, "domino", &log);
    File(level, 0x200, "trigger", &log);
    File(level, 0x2000, "wire point", &log);
    File(level, 0x80, "wire", &log);
    File(level, 0x100000, "pulley point", &log);
    File(level, 0x200000, "rope", &log);
    // A joint is not a LoggedObject, so it never appears in the log; its release shows only in the
    // joint count below.
    auto* joint = new CTxPJoint(nullptr, nullptr);
    level.AddJoint(joint);
    joint->Release();
    level.Unload();
    // The filing order is nearly the reverse of this list, but not quite: the socket was filed
    // before the object and still goes before it. Simply releasing the last filed first would put
    // "object" ahead of "socket" and fail.
    EXPECT_EQ(log, (std::vector<std::string>{"rope", "pulley point", "wire", "wire point", "trigger", "domino",
                                             "socket", "object", "emitter", "laser"}));
    EXPECT_EQ(level.GetJointCount(), 0u);
    EXPECT_EQ(Walk(level, 0xFFFFFFFFu), std::vector<std::string>{});
    level.Unload(); // nothing left to release
    // Ten objects were filed with the log, so ten entries mean that each went once and the second
    // Unload destroyed nothing more.
    EXPECT_EQ(log.size(), 10u);
}

TEST(LevelCollections, JointsRegisterWithTheirObjectsWhileFiled)
{
    CTxBasicDominoSet level;
    CTxWorldObject* door = File(level, TX_HINT_WORLD_OBJECT, "Door");
    CTxWorldObject* frame = File(level, TX_HINT_WORLD_OBJECT, "Frame");
    auto* hinge = new CTxPJoint(door, frame);
    auto* loose = new CTxPJoint(door, nullptr);
    EXPECT_EQ(hinge->GetHint(), TX_HINT_JOINT);
    level.AddJoint(hinge);
    level.AddJoint(loose);
    // A null joint is ignored, so the count below stays at 2.
    level.AddJoint(nullptr);
    EXPECT_EQ(level.GetJointCount(), 2u);
    EXPECT_EQ(level.GetJoint(0), hinge);
    // With two joints the valid indexes are 0 and 1; an index past the end gives null.
    EXPECT_EQ(level.GetJoint(2), nullptr);
    EXPECT_EQ(hinge->GetWorld(), &level);
    // Door is in both joints and Frame only in the hinge, hence 2 and 1.
    EXPECT_EQ(door->GetRelatedJointCount(), 2);
    EXPECT_EQ(frame->GetRelatedJointCount(), 1);
    EXPECT_EQ(Walk(level, TX_HINT_JOINT).size(), 2u);

    // An isolated joint goes; the walk does not skip the one after it.
    loose->ClearRelatedWorldObjects();
    auto* isolated = new CTxPJoint(nullptr, nullptr);
    level.AddJoint(isolated);
    // Each joint now has three references: the one it was made with, the level's and this one.
    // Removal takes the level's away, so the first Release returns 1 and the second destroys the
    // joint.
    loose->AddRef();
    isolated->AddRef();
    level.RemoveIsolatedJoints();
    EXPECT_EQ(level.GetJointCount(), 1u);
    EXPECT_EQ(loose->Release(), 1); // only the caller's reference is left
    EXPECT_EQ(isolated->Release(), 1);
    loose->Release();
    isolated->Release();

    // The hinge goes from 3 references to 2 at the first RemoveJoint. If the second call released
    // again, the Release below would return 0 instead of 1.
    hinge->AddRef();
    level.RemoveJoint(hinge);
    level.RemoveJoint(hinge); // no longer listed: nothing more is released
    EXPECT_EQ(level.GetJointCount(), 0u);
    EXPECT_EQ(door->GetRelatedJointCount(), 1); // the cleared joint had left door's list unchanged
    EXPECT_EQ(frame->GetRelatedJointCount(), 0);
    EXPECT_EQ(hinge->Release(), 1);
    hinge->Release();
}

TEST(LevelCollections, ToppleLinksAreFoundByIdInTheOrderAdded)
{
    // A plain world object with the domino hint is enough here, since the level files by hint and
    // the search needs only the overridden GetID.
    struct Domino : CTxWorldObject
    {
        explicit Domino(std::int32_t id) : m_nID(id) { SetHint(TX_HINT_DOMINO); }
        std::int32_t GetID() const override { return m_nID; }
        std::int32_t m_nID;
    };
    CTxBasicDominoSet level;
    EXPECT_EQ(level.GetFirstDomino(), nullptr);
    CTxWorldObject* made[3];
    // The id 4 appears twice on purpose: the search must return the domino added first, while the
    // count still includes both.
    const std::int32_t ids[3] = {4, 9, 4};
    for (int i = 0; i < 3; ++i)
    {
        made[i] = new Domino(ids[i]);
        level.AddWorldObject(made[i], 0);
        made[i]->Release();
    }
    EXPECT_EQ(level.FindToppleLinkByID(4), made[0]);
    EXPECT_EQ(level.FindToppleLinkByID(9), made[1]);
    EXPECT_EQ(level.FindToppleLinkByID(5), nullptr);
    EXPECT_EQ(level.GetFirstDomino(), made[0]);
    EXPECT_EQ(level.GetAllDominoCount(), 3u);
}

TEST(LevelCollections, UnfilingTakesAnObjectOutWithoutReleasingIt)
{
    CTxBasicDominoSet level;
    CTxWorldObject* laser = File(level, 0x4, "Laser");
    CTxWorldObject* rope = File(level, 0x200000, "Rope");
    CTxWorldObject* plain = File(level, TX_HINT_WORLD_OBJECT, "Plain");
    auto* stranger = new CTxWorldObject();
    stranger->SetHint(0x200000);
    stranger->SetName("Rope"); // same name, not the filed object
    // Zero means nothing was taken out. The name alone is not enough: the entry must hold this
    // very object, or the filed rope would be lost.
    EXPECT_EQ(level.UnfileByKind(stranger), 0);
    EXPECT_EQ(level.GetCordObject(0x200000, "Rope"), rope);
    stranger->Release();
    EXPECT_EQ(level.UnfileByKind(plain), 0); // the chain is not a kind collection
    EXPECT_EQ(level.UnfileByKind(nullptr), 0);
    // The laser sits in a list and the rope in a map by name, so both ways of unfiling are
    // covered.
    for (CTxWorldObject* object : {laser, rope})
    {
        // Unfiling releases nothing, so the object is still alive for the second call, which no
        // longer finds it and returns 0.
        EXPECT_EQ(level.UnfileByKind(object), 1);
        EXPECT_EQ(level.UnfileByKind(object), 0);
        EXPECT_EQ(object->Release(), 0); // the level's reference was the caller's to give back
    }
    EXPECT_EQ(level.GetLaserCount(), 0u);
    EXPECT_EQ(level.GetCordObject(0x200000, "Rope"), nullptr);
}

TEST(LevelCollections, SelectionCoversEveryKindButJoints)
{
    CTxBasicDominoSet level;
    const std::uint32_t kinds[] = {0x4, 0x8, 0x80, 0x200, 0x2000, 0x100000, 0x200000, 0x1000000};
    int n = 0;
    for (std::uint32_t hint : kinds)
        File(level, hint, ("Object" + std::to_string(++n)).c_str())->Select(1);
    auto* joint = new CTxPJoint(nullptr, nullptr);
    // The joint is selected before it is filed, so its absence from the count and the walk comes
    // from its kind and not from a missing selection.
    joint->Select(1);
    level.AddJoint(joint);
    joint->Release();
    EXPECT_EQ(level.GetSelectedObjectCount(), 8u);
    CTxWorldObjectIterator iterator;
    int walked = 0;
    for (CTxWorldObject* object = level.GetFirstSelectedObject(iterator, 0xFFFFFFFFu); object != nullptr;
         object = level.GetNextSelectedObject(iterator))
    {
        EXPECT_NE(object, joint);
        ++walked;
    }
    EXPECT_EQ(walked, 8);
    // Even a mask that asks for nothing but joints does not bring up the selected one.
    EXPECT_EQ(level.GetFirstSelectedObject(iterator, TX_HINT_JOINT), nullptr);
    level.UnselectAll();
    EXPECT_EQ(level.GetSelectedObjectCount(), 0u);
}
