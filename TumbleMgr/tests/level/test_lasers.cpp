// Laser beams traced through a level: the free beam, mirrors and the reflection limit, blocking
// and transparent objects, dominoes only when the laser meets them, the end contact told when it
// starts and stops being one, a turned laser, and the particles drawn from the seeded source.
#include <cmath>

#include "TxLaser.h"
#include "TxRandom.h"
#include "dominoes/domino_fixture.h"
#include "level/hum_recorder.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"

namespace
{

class LaserTest : public DominoTest
{
protected:
    void SetUp() override
    {
        DominoTest::SetUp();
        TxRandom::Seed(1234);
        level->SetModel(static_cast<CZelVModel*>(video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr)),
                        1);
    }

    // A square wall of the level's model across x at that x (-5..5 in y and z).
    CTxWorldObject* WallAtX(const char* name, float x, ETXLaserBehaviorType behaviour)
    {
        ModelWithQuad(name, {{x, -5, -5}, {x, -5, 5}, {x, 5, -5}, {x, 5, 5}}, level->GetModel());
        return Filed(name, behaviour);
    }

    CTxWorldObject* WallAtZ(const char* name, float z, ETXLaserBehaviorType behaviour)
    {
        ModelWithQuad(name, {{-5, -5, z}, {5, -5, z}, {-5, 5, z}, {5, 5, z}}, level->GetModel());
        return Filed(name, behaviour);
    }

    CTxWorldObject* Filed(const char* name, ETXLaserBehaviorType behaviour)
    {
        auto* object = new CTxWorldObject();
        object->SetName(name);
        object->SetLaserBehavior(behaviour, 0);
        level->AddWorldObject(object, 0);
        object->Release();
        return object;
    }

    // A laser at the point; its x axis along +x, or turned onto -z.
    CTxLaser* Laser(float x, float y, float z, bool turned = false)
    {
        auto* laser = new CTxLaser();
        laser->SetName("Laser");
        level->AddWorldObject(laser, 0);
        laser->Release();
        float m[16];
        Translation(x, y, z, m);
        if (turned)
        {
            const float rows[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m[r * 4 + c] = rows[r * 3 + c];
        }
        laser->SetMatrix(m, 0);
        return laser;
    }
};

TEST_F(LaserTest, ALaserIsMadeWithItsEmitterModelNamedAfterIt)
{
    auto* laser = new CTxLaser();
    CZelVModel* model = laser->GetModel();
    ASSERT_NE(model, nullptr) << "the emitter housing is drawn";
    ASSERT_NE(model->GetFirstSubdivision(), nullptr);
    EXPECT_STREQ(model->GetFirstSubdivision()->GetName(), "Laser");
    EXPECT_STREQ(laser->GetName(), "Laser");
    laser->Release();

    // Without the video module there is nothing to load the model with.
    TumbleMgr_SetVideoModule(nullptr);
    auto* bare = new CTxLaser();
    EXPECT_EQ(bare->GetModel(), nullptr);
    bare->Release();
    TumbleMgr_SetVideoModule(video);
}

TEST_F(LaserTest, AFreeBeamIsOneLegOfTheFullLength)
{
    CTxLaser* laser = Laser(0, 0, 0);
    laser->RecalculatePath();
    EXPECT_EQ(0u, laser->GetPathNodeCount());
    ASSERT_EQ(1u, laser->GetParticleCount());
    const CTxLaserParticle* particle = laser->GetParticle(0);
    // A run of at most 50 somewhere on the leg from the centre along x.
    EXPECT_GE(particle->GetRunStart().x, 0.0f);
    EXPECT_LE(particle->GetRunEnd().x, 10000.0f);
    EXPECT_LE(particle->GetRunEnd().x - particle->GetRunStart().x, 50.0f + 1e-2f);
    EXPECT_FLOAT_EQ(0.0f, particle->GetRunStart().y);
    EXPECT_NEAR(3.0f, laser->CalculateDistanceFromPoint(VTriple{9000, 3, 0}), 1e-3);
    EXPECT_EQ(nullptr, laser->GetEndContact());
}

TEST_F(LaserTest, MirrorsReflectUpToTheLimitAndLeaveTheEndContact)
{
    CTxWorldObject* front = WallAtX("MirrorA", 5, TX_LASER_REFLECT);
    WallAtX("MirrorB", -5, TX_LASER_REFLECT);
    CTxLaser* laser = Laser(0, 0, 0);
    CTxWorldObject* earlier = Filed("Earlier", TX_LASER_BLOCK);
    laser->SetEndContact(earlier);
    laser->RecalculatePath();
    ASSERT_EQ(20u, laser->GetPathNodeCount());
    EXPECT_EQ(front, laser->GetPathNodeObject(0));
    EXPECT_NEAR(5.0f, laser->GetPathNodePoint(0).x, 1e-3);
    EXPECT_NEAR(-5.0f, laser->GetPathNodePoint(1).x, 1e-3);
    EXPECT_NEAR(-1.0f, laser->GetPathNode(0)->direction.x, 1e-5);
    EXPECT_EQ(earlier, laser->GetEndContact());
    EXPECT_EQ(20u, laser->GetParticleCount() - 1); // one more for the free end

    laser->SetProperty("MaxReflections", CTxVariant(3L));
    laser->RecalculatePath();
    EXPECT_EQ(3u, laser->GetPathNodeCount());
    // "MaxCollisions" is the name shown, but sets nothing.
    laser->SetProperty("MaxCollisions", CTxVariant(7L));
    laser->RecalculatePath();
    EXPECT_EQ(3u, laser->GetPathNodeCount());
}

TEST_F(LaserTest, TheEndContactIsToldWhenItStartsAndStops)
{
    CTxWorldObject* target = WallAtX("Target", 5, TX_LASER_BLOCK);
    CTxLaser* laser = Laser(0, 0, 0);
    laser->RecalculatePath();
    ASSERT_EQ(1u, laser->GetPathNodeCount());
    EXPECT_EQ(target, laser->GetEndContact());
    EXPECT_EQ(1, target->IsLaserEndContact());
    EXPECT_FLOAT_EQ(0.0f, laser->GetPathNode(0)->direction.x);
    EXPECT_EQ(0u, laser->GetParticleCount() - 1);

    // Turned away, the beam misses: the target hears it is no longer the end contact.
    float m[16];
    Translation(0, 0, 0, m);
    m[0] = -1;
    laser->SetMatrix(m, 0);
    laser->RecalculatePath();
    EXPECT_EQ(nullptr, laser->GetEndContact());
    EXPECT_EQ(0, target->IsLaserEndContact());

    // An inactive laser lets go of its contact too.
    laser->SetMatrix(kIdentity, 0);
    laser->RecalculatePath();
    ASSERT_EQ(target, laser->GetEndContact());
    laser->SetProperty("Active", CTxVariant(0));
    laser->RecalculatePath();
    EXPECT_EQ(nullptr, laser->GetEndContact());
    EXPECT_EQ(0, target->IsLaserEndContact());
    EXPECT_EQ(0u, laser->GetPathNodeCount());

    // The level removing the contact leaves the laser naming nothing.
    laser->SetProperty("Active", CTxVariant(1));
    laser->RecalculatePath();
    ASSERT_EQ(target, laser->GetEndContact());
    level->RemoveWorldObject(target, 1, 0);
    EXPECT_EQ(nullptr, laser->GetEndContact());
}

TEST_F(LaserTest, ATransparentObjectPassesTheBeamOnFromOneUnitBehind)
{
    CTxWorldObject* glass = WallAtX("Glass", 5, TX_LASER_TRANSPARENT);
    CTxWorldObject* stop = WallAtX("Stop", 10, TX_LASER_BLOCK);
    CTxLaser* laser = Laser(0, 0, 0);
    laser->RecalculatePath();
    ASSERT_EQ(2u, laser->GetPathNodeCount());
    EXPECT_EQ(glass, laser->GetPathNodeObject(0));
    EXPECT_EQ(stop, laser->GetPathNodeObject(1));
    EXPECT_NEAR(1.0f, laser->GetPathNode(0)->direction.x, 1e-5);
    EXPECT_NEAR(4.0f, laser->GetPathNode(1)->distance, 1e-3);
    EXPECT_EQ(stop, laser->GetEndContact());
}

TEST_F(LaserTest, ATurnedLaserFiresAlongItsOwnXAxis)
{
    CTxWorldObject* wall = WallAtZ("Wall", -5, TX_LASER_BLOCK);
    CTxLaser* laser = Laser(0, 0, 0, true);
    const VTriple along = laser->GetBeamDirection();
    EXPECT_NEAR(-1.0f, along.z, 1e-5);
    laser->RecalculatePath();
    ASSERT_EQ(1u, laser->GetPathNodeCount());
    EXPECT_EQ(wall, laser->GetPathNodeObject(0));
    EXPECT_NEAR(-5.0f, laser->GetPathNodePoint(0).z, 1e-3);
}

TEST_F(LaserTest, DominoesBlockOnlyWithDominoCollisions)
{
    auto dominoes = Dominoes({Triple(0, 0, 0)});
    CTxLaser* laser = Laser(0, 2.5f, 10, true);
    for (int collisions : {1, 0})
    {
        SCOPED_TRACE(collisions);
        laser->SetProperty("DominoCollisions", CTxVariant(collisions));
        laser->RecalculatePath();
        EXPECT_EQ(collisions != 0 ? 1u : 0u, laser->GetPathNodeCount());
        EXPECT_EQ(collisions != 0 ? dominoes[0] : nullptr, laser->GetEndContact());
    }
}

// During a run a domino is moved by its body (no physics flag: its pick faces are not rebuilt as
// it goes). The step traces the beam again against where the domino now stands: falling into the
// beam it becomes the end contact, falling out of it it is told it no longer is; after the run it
// is met where it stood before.
TEST_F(LaserTest, ADominoMovingDuringARunIsMetWhereItNowStands)
{
    auto dominoes = Dominoes({Triple(0, 0, 0)});
    CTxDomino* domino = dominoes[0];
    CTxLaser* laser = Laser(3, 2.5f, 10, true);
    ASSERT_EQ(0u, laser->GetPathNodeCount()) << "the beam passes beside the standing domino";
    level->RememberPreSimulationState();
    topple->running = 1;
    level->OnSimulationBegin();
    struct Step
    {
        float x;
        CTxWorldObject* contact;
    };
    for (const Step& step : {Step{3, domino}, Step{6, nullptr}, Step{3, domino}})
    {
        SCOPED_TRACE(step.x);
        float m[16];
        Translation(step.x, 0, 0, m);
        domino->SetMatrix(m, 0);
        level->Action(0.02f);
        EXPECT_EQ(step.contact, laser->GetEndContact());
        EXPECT_EQ(step.contact != nullptr ? 1u : 0u, laser->GetPathNodeCount());
        VTriple low{}, high{};
        domino->GetBounds(low, high);
        if (step.contact != nullptr)
        {
            EXPECT_NEAR(high.z, laser->GetPathNodePoint(0).z, 1e-3);
        }
    }
    level->OnSimulationEnd();
    topple->running = 0;
    level->RecallPreSimulationState();
    EXPECT_NEAR(0.0f, domino->GetCenter().x, 1e-4);
    laser->RecalculatePath();
    EXPECT_EQ(nullptr, laser->GetEndContact()) << "the faces went back with the domino";
    CTxLaser* across = Laser(0, 2.5f, 10, true);
    across->RecalculatePath();
    EXPECT_EQ(domino, across->GetEndContact());
}

TEST_F(LaserTest, ShiningLasersHumDuringARun)
{
    HumRecorder sounds;
    SetSoundClipManager(&sounds);
    Laser(0, 0, 0);
    level->RecalculateLaserPaths();
    EXPECT_EQ(0, sounds.made) << "no hum outside a run";
    topple->running = 1;
    sounds.listener = VTriple{500, 100, 0}; // 100 from the free beam along x
    level->RecalculateLaserPaths();
    ASSERT_EQ(1u, sounds.played.size());
    EXPECT_EQ("laser_hum", sounds.played[0].clip);
    EXPECT_NEAR(0.45f, sounds.gains[sounds.played[0].source], 1e-4);
    level->RecalculateLaserPaths();
    EXPECT_EQ(1, sounds.made) << "made once";
    topple->running = 0;
    level->Unload();
    SetSoundClipManager(nullptr);
}

TEST(LaserParticle, RangesTooSmallToDrawFromTakeTheShortestValue)
{
    struct Case
    {
        float ttlMin, ttlMax;
    };
    // 0.0005 truncates to no whole thousandth: it must act like a range below 0.0001.
    for (const Case& c : {Case{0.5f, 0.5f}, Case{0.5f, 0.50005f}, Case{0.5f, 0.5005f}, Case{0.5f, 0.5009f}})
    {
        CTxLaserParticle particle(nullptr, VTriple{0, 0, 0}, VTriple{10, 0, 0});
        particle.SetDefaultMinSize(1.0f);
        particle.SetDefaultMaxSize(1.0005f);
        particle.SetDefaultTTLMin(c.ttlMin);
        particle.SetDefaultTTLMax(c.ttlMax);
        EXPECT_FLOAT_EQ(c.ttlMin, particle.GetLifetime());
        EXPECT_FLOAT_EQ(0.0f, particle.GetSizeSwing());
    }
}

TEST(LaserParticle, TheSeededSourceRepeatsTheRuns)
{
    auto runs = []
    {
        TxRandom::Seed(99);
        std::vector<float> out;
        for (int i = 0; i < 4; ++i)
        {
            CTxLaserParticle particle(nullptr, VTriple{0, 0, 0}, VTriple{1000, 0, 0});
            out.push_back(particle.GetRunStart().x);
            out.push_back(particle.GetLifetime());
        }
        return out;
    };
    EXPECT_EQ(runs(), runs());
    // The full distance runs the whole leg; a particle starts a new run when it has lived its time.
    CTxLaserParticle particle(nullptr, VTriple{0, 0, 0}, VTriple{1000, 0, 0});
    particle.SetUseFullDistance(1);
    EXPECT_FLOAT_EQ(0.0f, particle.GetRunStart().x);
    EXPECT_FLOAT_EQ(1000.0f, particle.GetRunEnd().x);
    particle.Action(particle.GetLifetime() * 0.5f);
    EXPECT_NEAR(500.0f, particle.GetPosition().x, 1e-2);
    particle.Action(particle.GetLifetime());
    EXPECT_FLOAT_EQ(0.0f, particle.GetAge());
}

} // namespace

TEST_F(LaserTest, TheBeamIsDrawnThroughEveryPathPointAndOnWhenItDoesNotStop)
{
    struct Case
    {
        const char* name;
        ETXLaserBehaviorType wall;
        float y;           // the laser and its wall stand at this height, apart from the others
        std::size_t lines; // vertices: two per leg
        bool tail;         // the beam runs on after the wall
    };
    const Case cases[] = {
        {"Block", TX_LASER_BLOCK, 0.0f, 2, false},
        {"Glass", TX_LASER_TRANSPARENT, 20.0f, 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModelWithQuad(c.name, {{5, c.y - 5, -5}, {5, c.y - 5, 5}, {5, c.y + 5, -5}, {5, c.y + 5, 5}},
                      level->GetModel());
        Filed(c.name, c.wall);
        CTxLaser* laser = Laser(0, c.y, 0);
        laser->RecalculatePath();
        const std::vector<TXVtx3> lines = laser->BuildBeamLines();
        ASSERT_EQ(c.lines, lines.size());
        EXPECT_NEAR(laser->GetCenter().x, lines[0].pos.x, 1e-4f);
        EXPECT_NEAR(5.0f, lines[1].pos.x, 1e-3f);
        if (c.tail)
        {
            // The legs join, and the last runs on for the maximum length less the first leg.
            EXPECT_NEAR(lines[1].pos.x, lines[2].pos.x, 1e-4f);
            EXPECT_NEAR(10000.0f - laser->GetPathNode(0)->distance, lines[3].pos.x - lines[2].pos.x, 1e-2f);
        }
    }
}
