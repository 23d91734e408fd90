// The standard pack's machines placed into a level as a player places them and run through the
// physics driver: the ball of "Ramp and Ball" rolls down and knocks over the dominoes at the foot,
// the lever of "Seesaw" turns on its pivot when a weight lands on one end, and the gears of "Gear
// Pair" turn each other in the ratio of their teeth, the marble of "Marble Run Start" rolls
// out of its bowl along the start piece's channel, and a weight dropped in the bucket of "Pulley
// with Bucket" takes it down and lifts the counterweight by as much. Over the headless video driver and zelnewton.so,
// loaded by name as the game loads it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxMachine.h"
#include "TxMatrix.h"
#include "TxShapes.h"
#include "TxStream.h"
#include "TxVolume.h"
#include "TxWorldObjectIterator.h"
#include "TxZelPhysicsModule.h"
#include "TxZelVideoModule.h"
#include "zelEngineContainer.h"
#include "zelPhysics.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

constexpr float kPi = 3.14159265f;
constexpr float kFrame = 1.0f / 120.0f;

// The table the machines stand on: an immobile slab whose top is y = 0.
class Slab : public CTxWorldObject
{
public:
    Slab()
    {
        SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
        float m[16];
        MatIdentity(m);
        m[13] = -1.0f;
        SetMatrix(m, 0);
        auto* volume = new CTxBoxVolume(VTriple{-100, -1, -100}, VTriple{100, 1, 100});
        volume->SetWorldObject(this);
        AddPhysicsVolume(volume);
    }
    void CalculateBounds() override { SetBounds(VTriple{-100, -2, -100}, VTriple{100, 0, 100}); }
};

float UpOf(CTxWorldObject* object)
{
    return object->GetMatrix()[5];
}

VTriple At(CTxWorldObject* object)
{
    const float* m = object->GetMatrix();
    return VTriple{m[12], m[13], m[14]};
}

class StdMachinesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zelVideoInit();
        videoEngine = new CZelVTestEngine();
        context = videoEngine->CreateContext(nullptr);
        videoEngine->SetContext(context);
        video = new CTxZelVideoModule(videoEngine);
        TumbleMgr_SetVideoModule(video);
        const char* stage = std::getenv("ZEL_STAGE_DIR");
        const std::string driver = std::string(stage != nullptr ? stage : ".") + "/zelnewton";
        container =
            std::make_unique<CZelEngineContainer>(driver.c_str(), "CreatePhysicsEngine", "DestroyPhysicsEngine");
        engine = dynamic_cast<CZelPhysicsEngine*>(container->GetEngine());
        ASSERT_NE(engine, nullptr);
        engine->Init();
        module = std::make_unique<CTxZelPhysicsModule>(engine);
        set = std::make_unique<CTxMachineTemplateSet>("");
        auto* stream = new CTxFileStream(CZelString(REBUILT_PACK), TX_FILESTREAM_READ);
        ASSERT_EQ(set->Load(stream, TX_SET_LOAD_LINKED | TX_SET_LOAD_CATALOG_ONLY), 0u);
        stream->Release();
        level = new CTxBasicDominoSet();
        level->SetPhysicsModule(module.get());
        slab = new Slab();
        level->AddWorldObject(slab, 0);
        slab->Release();
    }

    void TearDown() override
    {
        if (module)
            module->End();
        if (level != nullptr)
            TumbleMgr_DestroyObject(level);
        module.reset();
        set.reset();
        if (engine != nullptr)
            engine->Destroy();
        container.reset();
        TumbleMgr_SetVideoModule(nullptr);
        video->Release();
        videoEngine->SetContext(nullptr);
        videoEngine->DestroyContext(context);
        videoEngine->Destroy();
        videoEngine->Release();
        zelVideoDestroy();
    }

    // The template placed with its origin at the point, as the toy box places it.
    void Place(const char* name, const VTriple& at)
    {
        set->EnsureMachineTemplateInMemory(name);
        CTxMachineTemplate* machine = set->GetMachineTemplate(name);
        ASSERT_NE(machine, nullptr) << name;
        float m[16];
        MatIdentity(m);
        m[12] = at.x;
        m[13] = at.y;
        m[14] = at.z;
        T_ZELArray<CTxWorldObject*> placed;
        level->AddMachine(machine, m, &placed);
        ASSERT_NE(placed.GetSize(), 0u) << name;
    }

    CTxWorldObject* Named(const char* name)
    {
        CTxWorldObject* object = level->GetObject(name, nullptr, 0xFFFFFFFFu);
        EXPECT_NE(object, nullptr) << name;
        return object;
    }

    // The run as a level starts it: the bodies and joints, then each object's own start.
    void Start()
    {
        module->Begin(level);
        CTxWorldObjectIterator walk;
        for (CTxWorldObject* object = level->GetFirstObject(TX_HINT_DOMINO | TX_HINT_WORLD_OBJECT, walk);
             object != nullptr; object = level->GetNextObject(walk))
            object->OnSimulationBegin();
    }

    void Run(float seconds)
    {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i)
            module->Advance(kFrame);
    }

    static CZelPBody* EngineBody(CTxWorldObject* object)
    {
        auto* body = object != nullptr ? dynamic_cast<CTxZelBody*>(object->GetPhysicsBody()) : nullptr;
        return body != nullptr ? body->GetInternalBodyZel() : nullptr;
    }

    CZelVTestEngine* videoEngine = nullptr;
    CZelVContext* context = nullptr;
    CTxZelVideoModule* video = nullptr;
    std::unique_ptr<CZelEngineContainer> container;
    CZelPhysicsEngine* engine = nullptr;
    std::unique_ptr<CTxZelPhysicsModule> module;
    // Made and dropped while the video module lives: its templates' models are the engine's.
    std::unique_ptr<CTxMachineTemplateSet> set;
    CTxBasicDominoSet* level = nullptr;
    Slab* slab = nullptr;
};

// The ball rolls down the ramp by its own weight and the three dominoes at the foot fall.
TEST_F(StdMachinesTest, RampAndBallKnocksOverTheDominoesAtTheFoot)
{
    Place("Ramp and Ball", VTriple{0, 0.2f, 0});
    CTxWorldObject* ball = Named("Ball");
    Start();
    ASSERT_NE(EngineBody(ball), nullptr) << "the ball is a moving body";
    Run(4.0f);
    EXPECT_GT(At(ball).z, 6.0f) << "the ball has rolled past the foot of the ramp";
    // Each has toppled: the last lies flat, the others lean on the next (a standing one's up is 1).
    int fallen = 0;
    CTxWorldObjectIterator walk;
    for (CTxWorldObject* d = level->GetFirstObject(TX_HINT_DOMINO, walk); d != nullptr; d = level->GetNextObject(walk))
        fallen += UpOf(d) < 0.7f ? 1 : 0;
    EXPECT_EQ(fallen, 3);
}

// A heavy ball dropped on one end turns the lever until an end meets the table; the pivot holds its
// middle throughout.
TEST_F(StdMachinesTest, SeesawTurnsOnItsPivotWhenAWeightLandsOnOneEnd)
{
    Place("Seesaw", VTriple{0, 0, 0});
    CTxWorldObject* lever = Named("Lever");
    auto* weight = new CTxSphere();
    weight->SetName("Weight");
    weight->SetPhysicsBodyType(TX_BODY_INTERACTIVE, 0);
    level->AddWorldObject(weight, 0);
    weight->Release();
    weight->LoadEmptyModel();
    float m[16];
    MatIdentity(m);
    m[13] = 8.0f;
    m[14] = -6.0f;
    weight->SetMatrix(m, 0);
    weight->SetProperty("Mass", CTxVariant(0.1f));
    weight->SetProperty("Iterations", CTxVariant(10L));
    weight->SetProperty("Radius", CTxVariant(0.8f));
    Start();
    ASSERT_NE(EngineBody(lever), nullptr) << "the lever is a moving body";
    // The lever's middle (a box stands about its middle: its origin) stays on the pivot, and it
    // turns about x alone.
    auto middle = [&] { return At(lever); };
    float steepest = 0.0f;
    for (int i = 0; i < 15; ++i)
    {
        Run(0.1f);
        // The lever's lengthwise axis (its z) leaves the level by its y part.
        steepest = std::fmax(steepest, std::fabs(lever->GetMatrix()[9]));
        const VTriple c = middle();
        EXPECT_LT(std::fabs(c.x) + std::fabs(c.y - 2.2f) + std::fabs(c.z), 0.15f) << "held on the pivot";
        EXPECT_NEAR(lever->GetMatrix()[0], 1.0f, 1e-3f) << "the lever turns about x only";
    }
    EXPECT_GT(steepest, 0.25f) << "the struck lever turned until an end met the table";
}

// Held at a steady pace (a motor's), the 12-tooth drive gear turns the 16-tooth gear back at 12/16
// of its pace, a full turn and more, both kept on their axles.
TEST_F(StdMachinesTest, GearPairTurnsBackInTheRatioOfItsTeeth)
{
    Place("Gear Pair", VTriple{0, 0, 0});
    CTxWorldObject* drive = Named("Drive Gear");
    CTxWorldObject* driven = Named("Driven Gear");
    const VTriple driveAxle = At(drive), drivenAxle = At(driven);
    Start();
    ASSERT_NE(EngineBody(drive), nullptr);
    ASSERT_NE(EngineBody(driven), nullptr);
    auto heading = [](CTxWorldObject* gear) { return std::atan2(gear->GetMatrix()[1], gear->GetMatrix()[0]); };
    float turned[2] = {}, settled[2] = {};
    float last[2] = {heading(drive), heading(driven)};
    for (int frame = 0; frame < 480; ++frame)
    {
        EngineBody(drive)->Unfreeze();
        EngineBody(drive)->SetOmega(VTriple{0, 0, 2.0f});
        module->Advance(kFrame);
        CTxWorldObject* gears[2] = {drive, driven};
        for (int i = 0; i < 2; ++i)
        {
            turned[i] += std::remainder(heading(gears[i]) - last[i], 2 * kPi);
            last[i] = heading(gears[i]);
        }
        // The first second takes up the play between the teeth.
        if (frame == 119)
        {
            settled[0] = turned[0];
            settled[1] = turned[1];
        }
    }
    const float first = turned[0] - settled[0];
    EXPECT_GT(std::fabs(first), 5.0f);
    EXPECT_NEAR((turned[1] - settled[1]) / first, -12.0f / 16.0f, 0.05f * 0.75f);
    for (auto [gear, axle] : {std::pair{drive, driveAxle}, std::pair{driven, drivenAxle}})
    {
        const VTriple c = At(gear);
        EXPECT_NEAR(c.x, axle.x, 0.1f) << gear->GetName();
        EXPECT_NEAR(c.y, axle.y, 0.1f) << gear->GetName();
        EXPECT_NEAR(c.z, axle.z, 0.1f) << gear->GetName();
    }
}

// The marble rolls out of the start piece's bowl and along its channel, held in the groove (the
// track collides with every face of its mesh, as placed from the template), neither sinking through
// the piece nor drifting across it, and leaves its far end for the next piece of a run.
TEST_F(StdMachinesTest, MarbleRunStartRollsItsMarbleAlongTheTrack)
{
    Place("Marble Run Start", VTriple{0, 0, 0});
    CTxWorldObject* marble = Named("Marble");
    Start();
    ASSERT_NE(EngineBody(marble), nullptr) << "the marble is a moving body";
    float farthest = 0.0f;
    for (int i = 0; i < 30; ++i)
    {
        Run(0.05f);
        const VTriple p = At(marble);
        farthest = std::fmax(farthest, p.x);
        // Until it leaves the piece's far end (x = 10) and drops off it.
        if (p.x < 9.5f)
        {
            EXPECT_GT(p.y, 7.0f) << "on the piece, whose top is 7.4";
            EXPECT_NEAR(p.z, 0.0f, 0.05f) << "in the middle of the channel";
        }
    }
    EXPECT_GT(farthest, 10.0f) << "the marble rolled out of the bowl and off the piece's far end";
}

// Empty, the bucket waits high and the counterweight on the ground. A ball heavier than the two
// together dropped into the bucket takes it down to the ground and lifts the counterweight by as
// much: the rope over the wheel keeps its length.
TEST_F(StdMachinesTest, PulleyWithBucketLiftsItsCounterweightWhenTheBucketIsFilled)
{
    Place("Pulley with Bucket", VTriple{0, 0, 0});
    CTxWorldObject* bucket = Named("Bucket");
    CTxWorldObject* counterweight = Named("Counterweight");
    Start();
    ASSERT_NE(EngineBody(bucket), nullptr) << "the bucket is a moving body";
    ASSERT_NE(EngineBody(counterweight), nullptr) << "the counterweight is a moving body";
    const float bucketStart = At(bucket).y, weightStart = At(counterweight).y;
    Run(1.0f);
    EXPECT_NEAR(At(bucket).y, bucketStart, 0.1f) << "the empty bucket waits where it hangs";
    EXPECT_NEAR(At(counterweight).y, weightStart, 0.1f) << "the counterweight rests on the ground";

    auto* ball = new CTxSphere();
    ball->SetName("Load");
    ball->SetPhysicsBodyType(TX_BODY_INTERACTIVE, 0);
    level->AddWorldObject(ball, 0);
    ball->Release();
    ball->LoadEmptyModel();
    float m[16];
    MatIdentity(m);
    m[12] = -2.0f;
    m[13] = bucketStart + 2.0f;
    ball->SetMatrix(m, 0);
    ball->SetProperty("Mass", CTxVariant(0.1f));
    ball->SetProperty("Iterations", CTxVariant(10L));
    ball->SetProperty("Radius", CTxVariant(0.8f));
    module->End();
    Start();
    const float bucketHigh = At(bucket).y, weightLow = At(counterweight).y;
    Run(3.0f);
    const float down = bucketHigh - At(bucket).y, up = At(counterweight).y - weightLow;
    EXPECT_GT(down, 2.0f) << "the filled bucket goes down";
    EXPECT_NEAR(up, down, 0.1f * down) << "the counterweight rises as far as the bucket falls";
}

} // namespace
