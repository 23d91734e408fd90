// The volumes a level builds for an object by its body type.
#include "TxVolume.h"
#include "world/world_fixture.h"

namespace
{

// Physics that makes one box volume for each interactive object.
class BoxPhysics : public FakePhysics
{
public:
    void GeneratePhysicsVolumes(CTxWorldObject*, unsigned int, T_ZELArray<CTxVolume*>& volumes) const override
    {
        volumes.Add(new CTxBoxVolume());
    }
};

} // namespace

TEST(LevelVolumes, VolumesFollowTheBodyType)
{
    BoxPhysics physics;
    CTxBasicDominoSet level;
    level.SetPhysicsModule(&physics);
    auto* object = new CTxWorldObject();
    struct Case
    {
        ETXPhysicsBodyType type;
        std::int32_t volumes;
        bool polygon;
    };
    for (const Case& c : {Case{TX_BODY_INTERACTIVE, 1, false}, Case{TX_BODY_IMMOBILE, 1, true},
                          Case{TX_BODY_SCENIC, 0, false}, Case{TX_BODY_INTERACTIVE, 1, false}})
    {
        object->SetPhysicsBodyType(c.type, 0);
        level.GeneratePhysicsVolumes(object, 0);
        ASSERT_EQ(object->GetPhysicsVolumeCount(), c.volumes) << c.type;
        if (c.volumes != 0)
        {
            EXPECT_EQ(dynamic_cast<CTxPolyVolume*>(object->GetPhysicsVolume(0)) != nullptr, c.polygon) << c.type;
        }
    }
    level.GeneratePhysicsVolumes(nullptr, 0);
    level.SetPhysicsModule(nullptr);
    object->SetPhysicsBodyType(TX_BODY_INTERACTIVE, 0);
    level.GeneratePhysicsVolumes(object, 0); // no physics module: no volumes
    EXPECT_EQ(object->GetPhysicsVolumeCount(), 0);
    object->Release();
}
