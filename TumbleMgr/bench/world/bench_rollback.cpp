// Benchmark of the orientation tracks' rollback, against a baseline in the same run:
//   rollback  a scrub of 4,096 tracks of 3,000 stamps each (one Rollback per track to a time
//             that moves through the run), against copying the same 4,096 matrices; ns per
//             object.
// Each is timed in 10 windows of 20 scrubs; the mean and the slowest window are printed, and
// beside them the mean in processor time, which a busy machine does not inflate. The tracks take
// about 1 GB (each block is the power-of-two slot above 3,001 stamps).
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_world
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "../TxBenchWindows.h"
#include "TxOrientationStamps.h"

namespace
{

using txbench::kWindows;
using txbench::Print;
using txbench::Summary;
using txbench::Windows;

constexpr int kScrubsPerWindow = 20;
constexpr int kObjects = 4096;
constexpr int kStamps = 3000;

} // namespace

int main()
{
    CMemMgr_Pwr manager;
    std::vector<std::unique_ptr<CTxStampTrack>> tracks;
    std::vector<float> present(kObjects * 16);
    float matrix[16];
    for (int o = 0; o < kObjects; ++o)
    {
        tracks.push_back(std::make_unique<CTxStampTrack>(manager));
        for (int s = 0; s < kStamps; ++s)
        {
            for (int i = 0; i < 16; ++i)
                matrix[i] = static_cast<float>(o + s + i);
            tracks.back()->AddBlock(static_cast<float>(s) * TX_STAMP_INTERVAL, matrix);
        }
        std::memcpy(&present[o * 16], matrix, sizeof(matrix));
        if (tracks.back()->GetCount() != kStamps)
        {
            zelBenchPrintf("track %d holds %d stamps, not %d\n", o, tracks.back()->GetCount(), kStamps);
            return 1;
        }
    }
    const float end = static_cast<float>(kStamps) * TX_STAMP_INTERVAL;
    std::vector<float> shown(kObjects * 16);
    const double units = double(kObjects) * kScrubsPerWindow;

    const Summary copy =
        Windows(units,
                [&](int window)
                {
                    for (int scrub = 0; scrub < kScrubsPerWindow; ++scrub)
                    {
                        const int offset = (window * kScrubsPerWindow + scrub) % 7;
                        for (int o = 0; o < kObjects; ++o)
                            std::memcpy(&shown[o * 16], &present[((o + offset) % kObjects) * 16], 16 * sizeof(float));
                    }
                });
    float checksum = 0;
    const Summary rollback = Windows(units,
                                     [&](int window)
                                     {
                                         for (int scrub = 0; scrub < kScrubsPerWindow; ++scrub)
                                         {
                                             const float t = end *
                                                             static_cast<float>(window * kScrubsPerWindow + scrub) /
                                                             static_cast<float>(kWindows * kScrubsPerWindow);
                                             for (int o = 0; o < kObjects; ++o)
                                                 tracks[o]->Rollback(end, t, &present[o * 16], &shown[o * 16]);
                                         }
                                         checksum += shown[0];
                                     });

    zelBenchPrintf("rollback of %d tracks of %d stamps per scrub, against copying their matrices\n", kObjects, kStamps);
    Print("copy", "object", copy);
    Print("rollback", "object", rollback);
    zelBenchPrintf("ratio %.2fx (processor %.2fx)  [checksum %g]\n", rollback.mean / copy.mean,
                   rollback.cpuMean / copy.cpuMean, static_cast<double>(checksum + shown[1]));
    return 0;
}
