// A world object's orientation track, its rollback of the model part, and the animator.
#include <cmath>
#include <cstring>

#include "MemMgrPwr.h"
#include "TxOrientationStamps.h"
#include "TxWorldHistory.h"
#include "world_fixture.h"

// Follows a world object through time: the stamps its track takes while it moves, the rollback
// that shows an earlier stamp on the model part, and the animator that steps its frame. The
// fixture places a "Block" outside a run and then starts one, and the tests set the clock
// themselves through physics->elapsed. MoveTo feeds the track through SetMatrix, and PartX reads
// what is drawn, which after a rollback differs from the object's own matrix.
class WorldObjectHistory : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        object = PlacedObject("Block");
        physics->running = 1;
    }
    void TearDown() override
    {
        object->Release();
        WorldTest::TearDown();
    }
    void MoveTo(float x, float time)
    {
        // The clock is set before the matrix, because the stamp taken inside SetMatrix carries
        // this time.
        physics->elapsed = time;
        float m[16];
        Translation(x, 0, 0, m);
        object->SetMatrix(m, 0);
    }
    float PartX() { return object->GetModel()->GetMatrix("Block")[12]; }

    CTxWorldObject* object = nullptr;
};

TEST_F(WorldObjectHistory, StampsAreTakenAtMostEveryTwoHundredthsInOneBlock)
{
    EXPECT_EQ(0, object->GetSimOrientationStampCount());
    EXPECT_EQ(nullptr, object->GetSimOrientations());
    object->BeginSimOrientationTracking(); // the first stamp at once
    // Of these four moves, 0.01 and 0.03 come only 0.01 s after a stamp and are skipped. The
    // stamps are 0, 0.02 and 0.045.
    MoveTo(1, 0.01f);
    MoveTo(2, 0.02f);
    MoveTo(3, 0.03f);
    MoveTo(4, 0.045f);
    ASSERT_EQ(3, object->GetSimOrientationStampCount());
    CPwrBlock* block = object->GetSimOrientations();
    ASSERT_NE(nullptr, block);
    // Room for one stamp more than the count.
    EXPECT_GE(block->GetHeap()->GetSlotSize(), 4u * sizeof(TxOrientationStamp));
    const auto* stamps = static_cast<const TxOrientationStamp*>(block->Lock());
    ASSERT_NE(nullptr, stamps);
    EXPECT_EQ(0.0f, stamps[0].time);
    EXPECT_EQ(0.0f, stamps[0].matrix[12]);
    EXPECT_EQ(0.02f, stamps[1].time);
    EXPECT_EQ(2.0f, stamps[1].matrix[12]);
    EXPECT_EQ(0.045f, stamps[2].time);
    block->Unlock();
    // Loaded replays append directly.
    object->AddSimOrientationBlock(0.05f, kIdentity);
    EXPECT_EQ(4, object->GetSimOrientationStampCount());
    // A damaged replay's stamps never reach the track.
    float bad[16];
    MatIdentity(bad);
    bad[13] = std::nanf("");
    object->AddSimOrientationBlock(0.07f, bad);
    object->AddSimOrientationBlock(INFINITY, kIdentity);
    object->AddSimOrientationBlock(0.08f, nullptr);
    EXPECT_EQ(4, object->GetSimOrientationStampCount());
    object->EndSimOrientationTracking();
    EXPECT_EQ(0, object->GetSimOrientationStampCount());
}

TEST_F(WorldObjectHistory, RollbackMovesOnlyTheModelPart)
{
    // With no track the answer is -1. With one it is the time asked for, even when that lies
    // outside the track.
    EXPECT_EQ(-1.0f, object->RollbackTo(0.0f)); // never tracked
    EXPECT_EQ(0.0f, PartX());
    object->BeginSimOrientationTracking();
    MoveTo(1, 0.02f);
    MoveTo(2, 0.045f);
    MoveTo(3, 0.05f); // within 0.02 s of the last stamp: not stamped
    MoveTo(5, 0.07f);
    // The clock moves on without a move, so that the present differs from the last stamp at 0.07.
    physics->elapsed = 0.08f;
    struct Case
    {
        float time;
        float partX;
    };
    // The first rollback overwrites the last stamp with the present (0.08 s, x = 5).
    const Case cases[] = {{0.03f, 1}, {-0.5f, 0}, {0.02f, 1}, {9.0f, 5}, {0.05f, 2}, {0.075f, 2}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.time, object->RollbackTo(c.time));
        EXPECT_EQ(c.partX, PartX()) << c.time;
        // The object's matrix and bounds stay in the present while the part shows the past.
        EXPECT_EQ(5.0f, object->GetMatrix()[12]);
        VTriple lo, hi;
        object->GetBounds(lo, hi);
        EXPECT_EQ(5.0f, lo.x);
    }
    EXPECT_EQ(4, object->GetSimOrientationStampCount());
    object->UndoRollback();
    EXPECT_EQ(5.0f, PartX());
}

TEST_F(WorldObjectHistory, RollbackOfAGroupedObjectShowsItsWorldMatrix)
{
    auto* group = new CTxWorldObjectGroup(1);
    float lift[16];
    Translation(0, 10, 0, lift);
    group->SetMatrix(lift);
    object->SetGroup(group, 1);
    object->BeginSimOrientationTracking();
    MoveTo(3, 0.02f);
    // The stamp at 0 holds the object's own matrix, the identity. The group's lift is added when
    // it is shown, hence y 10.
    object->RollbackTo(0.0f);
    const float* part = object->GetModel()->GetMatrix("Block");
    EXPECT_EQ(0.0f, part[12]);
    EXPECT_EQ(10.0f, part[13]);
    object->SetGroup(nullptr, 1);
    group->Release();
}

TEST_F(WorldObjectHistory, AnimatorLoopsAndComesBackAtTheEnd)
{
    // Ten frames in 2 s make 5 frames a second. One second gives 5, the next reaches the end and
    // wraps to 0, and half a second more gives 2.5.
    object->SetAnimationEndFrame(10.0f);
    object->SetAnimationPeriod(2.0f);
    CTxWorldAnimator* animator = object->GetWorldAnimator();
    ASSERT_NE(nullptr, animator);
    animator->OnSimulationBegin();
    animator->Action(1.0f);
    EXPECT_FLOAT_EQ(5.0f, object->GetAnimationFrame());
    animator->Action(1.0f);
    EXPECT_FLOAT_EQ(0.0f, object->GetAnimationFrame());
    animator->Action(0.5f);
    EXPECT_FLOAT_EQ(2.5f, object->GetAnimationFrame());
    animator->OnSimulationEnd();
    EXPECT_FLOAT_EQ(0.0f, object->GetAnimationFrame());

    // Begun at frame 6: the loop wraps past the end once.
    object->SetAnimationFrame(6.0f);
    animator->OnSimulationBegin();
    animator->Action(1.0f);
    // 6 + 5 = 11, one past the end at 10, so the frame is 1. Ending the run brings back the 6 it
    // began with.
    EXPECT_FLOAT_EQ(1.0f, object->GetAnimationFrame());
    animator->OnSimulationEnd();
    EXPECT_FLOAT_EQ(6.0f, object->GetAnimationFrame());

    // Start equal to end: the frame never moves.
    object->SetAnimationStartFrame(10.0f);
    animator->OnSimulationBegin();
    const float frame = object->GetAnimationFrame();
    animator->Action(0.7f);
    EXPECT_EQ(frame, object->GetAnimationFrame());
    // Without an animator the frame reads as 0.
    object->EnsureNotWorldAnimator();
    EXPECT_EQ(0.0f, object->GetAnimationFrame());
}
