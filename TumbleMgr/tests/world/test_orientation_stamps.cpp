// The orientation track's stamps: appended into one growing block with room for one more, and
// found by the rollback search (latest stamp not later than the time, clamped to both ends).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "TxOrientationStamps.h"

namespace
{
// Stamps at the given times, each matrix filled with its index.
std::vector<TxOrientationStamp> Stamps(const std::vector<float>& times)
{
    std::vector<TxOrientationStamp> out(times.size());
    for (std::size_t i = 0; i < times.size(); ++i)
    {
        out[i].time = times[i];
        for (float& value : out[i].matrix)
            value = static_cast<float>(i);
    }
    return out;
}

// What the search must answer, by a plain walk.
std::int32_t Expected(const std::vector<TxOrientationStamp>& stamps, float time)
{
    // Starting at 0 clamps a time before the first stamp to index 0. An empty list also gives 0
    // here, where TxFindStamp gives -1, so the comparison needs at least one stamp.
    std::int32_t found = 0;
    for (std::size_t i = 0; i < stamps.size(); ++i)
        if (stamps[i].time <= time)
            found = static_cast<std::int32_t>(i);
    return found;
}
} // namespace

TEST(TxOrientationStamps, AppendGrowsOneBlockWithRoomForOneMore)
{
    CMemMgr_Pwr manager;
    // The block starts with room for exactly one stamp, so the appends below cannot succeed
    // without growing it.
    CPwrBlock* block = manager.Allocate(sizeof(TxOrientationStamp));
    ASSERT_NE(nullptr, block);
    std::int32_t count = 0;
    for (int i = 0; i < 40; ++i)
    {
        float matrix[16];
        // Stamp i holds i * 100 to i * 100 + 15, so no two stamps share a value: stamp 7 runs from
        // 700 to 715, and a copy to the wrong slot would show.
        for (int j = 0; j < 16; ++j)
            matrix[j] = static_cast<float>(i * 100 + j);
        ASSERT_EQ(1, TxAppendStamp(manager, block, count, i * TX_STAMP_INTERVAL, matrix));
        EXPECT_EQ(i + 1, count);
        // Resize with size 0 serves as a query of the block's size in bytes. After the first
        // append count is 1, so two stamps must fit already.
        EXPECT_GE(manager.Resize(block, 0), (count + 1) * sizeof(TxOrientationStamp));
    }
    // The pointer is taken only after the last append, since an append may grow the block and is
    // refused while the block is locked.
    const auto* stamps = static_cast<const TxOrientationStamp*>(block->Lock());
    ASSERT_NE(nullptr, stamps);
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ(i * TX_STAMP_INTERVAL, stamps[i].time);
        EXPECT_EQ(static_cast<float>(i * 100), stamps[i].matrix[0]);
        EXPECT_EQ(static_cast<float>(i * 100 + 15), stamps[i].matrix[15]);
    }
    block->Unlock();
    manager.Free(block);
}

TEST(TxOrientationStamps, AppendRefusesWhatItCannotHold)
{
    CMemMgr_Pwr manager;
    const float matrix[16] = {};
    std::int32_t count = 0;
    EXPECT_EQ(0, TxAppendStamp(manager, nullptr, count, 0.0f, matrix));
    CPwrBlock* block = manager.Allocate(sizeof(TxOrientationStamp));
    EXPECT_EQ(0, TxAppendStamp(manager, block, count, 0.0f, nullptr));
    EXPECT_EQ(0, count);

    // A count whose block would pass the largest slot (or wrap 32 bits) changes nothing.
    for (std::int32_t huge : {std::numeric_limits<std::int32_t>::max(), std::int32_t(63161283), std::int32_t(-1)})
    {
        // The count is passed by reference, so a copy shows whether a refusal altered it. A float
        // time and sixteen floats make 68 bytes: 63161284 stamps need 4294967312 bytes, 16 more
        // than 2^32, which a 32-bit size would take for 16.
        std::int32_t at = huge;
        EXPECT_EQ(0, TxAppendStamp(manager, block, at, 0.0f, matrix)) << huge;
        EXPECT_EQ(huge, at);
    }

    // While the block's class is locked the stamp cannot be written.
    ASSERT_NE(nullptr, block->Lock());
    EXPECT_EQ(0, TxAppendStamp(manager, block, count, 0.0f, matrix));
    EXPECT_EQ(0, count);
    block->Unlock();
    manager.Free(block);
}

TEST(TxOrientationStamps, SearchFindsTheLatestStampNotLaterThanTheTime)
{
    const std::vector<TxOrientationStamp> three = Stamps({0.0f, 0.02f, 0.04f});
    struct Case
    {
        float time;
        std::int32_t index;
    };
    // A time equal to a stamp's belongs to that stamp: 0.02 gives 1, while 0.019 still gives 0.
    // The times -1 and 10 lie outside the track and clamp to 0 and 2.
    const Case cases[] = {
        {0.03f, 1}, {-1.0f, 0}, {10.0f, 2}, {0.0f, 0}, {0.02f, 1}, {0.04f, 2}, {0.019f, 0},
    };
    for (const Case& row : cases)
        EXPECT_EQ(row.index, TxFindStamp(three.data(), 3, row.time)) << row.time;

    // No stamps, or no array, answers -1, which keeps "nothing to show" apart from the clamped
    // index 0.
    EXPECT_EQ(-1, TxFindStamp(three.data(), 0, 0.0f));
    EXPECT_EQ(-1, TxFindStamp(nullptr, 3, 0.0f));
    const std::vector<TxOrientationStamp> one = Stamps({5.0f});
    EXPECT_EQ(0, TxFindStamp(one.data(), 1, 1.0f));
    EXPECT_EQ(0, TxFindStamp(one.data(), 1, 9.0f));
}

TEST(TxOrientationStamps, SearchAgreesWithAPlainWalkOnLongTracks)
{
    for (int count : {2, 5, 64, 1000, 3001})
    {
        std::vector<float> times;
        // Every third stamp comes 0.005 late, so an index cannot be had by dividing the time by
        // the interval: at exactly 3 intervals stamp 3 is not reached yet and the answer is 2.
        for (int i = 0; i < count; ++i)
            times.push_back(static_cast<float>(i) * TX_STAMP_INTERVAL + (i % 3 == 0 ? 0.005f : 0.0f));
        const std::vector<TxOrientationStamp> stamps = Stamps(times);
        // The times run from two intervals before the track to beyond its last stamp, so both
        // clamps are compared too.
        for (int i = -2; i < count + 2; ++i)
            for (float offset : {0.0f, 0.007f, 0.013f})
            {
                const float t = static_cast<float>(i) * TX_STAMP_INTERVAL + offset;
                ASSERT_EQ(Expected(stamps, t), TxFindStamp(stamps.data(), count, t)) << count << " at " << t;
            }
    }
}

namespace
{
// A matrix whose translation x is the given value.
struct Placement
{
    explicit Placement(float x)
    {
        // Indices 0, 5, 10 and 15 are the diagonal, giving an identity matrix. The tests read
        // element 12 back to tell which placement was stored.
        for (int i = 0; i < 16; ++i)
            m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        m[12] = x;
    }
    float m[16];
};
} // namespace

TEST(TxStampTrack, StampsAtMostEveryFiftiethOfASecond)
{
    CMemMgr_Pwr manager;
    CTxStampTrack track(manager);
    // The first call stamps at once. The temporary Placement dies with the statement, so the track
    // has to keep a copy of the matrix.
    track.Track(0.0f, Placement(0).m);
    track.Track(0.01f, Placement(1).m); // within 0.02 s: no stamp
    EXPECT_EQ(1, track.GetCount());
    track.Track(0.02f, Placement(2).m);
    // Only 0.015 s after the stamp at 0.02, so this adds nothing; the stamps are 0, 0.02 and 0.04,
    // and the next is due at 0.06.
    track.Track(0.035f, Placement(3).m);
    track.Track(0.04f, Placement(4).m);
    EXPECT_EQ(3, track.GetCount());
    EXPECT_NEAR(0.06f, track.GetNextStampTime(), 1e-6f);

    // Loaded replays add stamps whatever the time.
    track.AddBlock(0.041f, Placement(5).m);
    EXPECT_EQ(4, track.GetCount());
}

TEST(TxStampTrack, RollbackShowsTheLatestStampAndFirstEndsTheTrackAtThePresent)
{
    CMemMgr_Pwr manager;
    CTxStampTrack track(manager);
    float out[16];
    // The arguments are the present time, the time wanted, the present matrix and the output.
    // Success returns the time wanted; here -1 reports failure, and the track does not count as
    // rolled back.
    EXPECT_EQ(-1.0f, track.Rollback(0.05f, 0.0f, Placement(9).m, out)) << "no stamps yet";
    EXPECT_EQ(0, track.IsRolledBack());

    track.Track(0.0f, Placement(0).m);
    track.Track(0.02f, Placement(2).m);
    track.Track(0.04f, Placement(4).m);
    ASSERT_EQ(3, track.GetCount());

    // The present (0.05, within 0.02 s of the last stamp) overwrites the last stamp.
    EXPECT_EQ(0.03f, track.Rollback(0.05f, 0.03f, Placement(5).m, out));
    // The stamps are now 0, 0.02 and 0.05 with x of 0, 2 and 5, so 0.03 shows the one at 0.02.
    EXPECT_EQ(2.0f, out[12]);
    EXPECT_EQ(3, track.GetCount());
    EXPECT_EQ(1, track.IsRolledBack());
    // This -1 is the wanted time handed back, not a failure: the output is still filled, from the
    // first stamp.
    EXPECT_EQ(-1.0f, track.Rollback(0.05f, -1.0f, Placement(6).m, out));
    EXPECT_EQ(0.0f, out[12]) << "before every stamp: the first";
    EXPECT_EQ(9.0f, track.Rollback(0.05f, 9.0f, Placement(6).m, out));
    EXPECT_EQ(5.0f, out[12]) << "after every stamp: the present of the first rollback, not of the second";
    EXPECT_EQ(0.05f, track.Rollback(0.05f, 0.05f, Placement(6).m, out));
    EXPECT_EQ(5.0f, out[12]);
    EXPECT_EQ(0.045f, track.Rollback(0.05f, 0.045f, Placement(6).m, out));
    EXPECT_EQ(2.0f, out[12]) << "the 0.04 stamp now holds the present's time 0.05";

    // After a reset the next rollback stamps the present again: a new stamp when one is due.
    track.ResetRollback();
    EXPECT_EQ(0.2f, track.Rollback(0.2f, 0.2f, Placement(20).m, out));
    // The last stamp is at 0.05, so a present of 0.2 is well past the interval and is appended
    // instead of overwriting.
    EXPECT_EQ(4, track.GetCount());
    EXPECT_EQ(20.0f, out[12]);
}

TEST(TxStampTrack, ALockedBlockMakesRollbackFail)
{
    CMemMgr_Pwr manager;
    CTxStampTrack track(manager);
    track.Track(0.0f, Placement(1).m);
    float out[16] = {};
    ASSERT_NE(nullptr, track.GetBlock()->Lock());
    EXPECT_EQ(-1.0f, track.Rollback(0.01f, 0.0f, Placement(2).m, out));
    EXPECT_EQ(0, track.IsRolledBack());
    track.GetBlock()->Unlock();
    EXPECT_EQ(0.0f, track.Rollback(0.01f, 0.0f, Placement(2).m, out));
    // The failed call left the track not rolled back, so this one still stamps the present: it
    // overwrites the only stamp with time 0.01 and x 2. The wanted 0.0 is earlier than that and
    // clamps to it.
    EXPECT_EQ(2.0f, out[12]);
}
