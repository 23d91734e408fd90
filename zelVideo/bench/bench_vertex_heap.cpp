// The vertex heap against std::vector, in the same run: 10,000 blocks of 64 vertices (positions,
// normals, texture coordinates) loaded into a heap and then Clear, against the same data
// appended to three std::vectors and then cleared: once keeping their capacity (clear) and once
// releasing it, as the heap's Clear releases its arrays. Prints the mean and worst run and the
// ratio of the mean times. Run it from the optimised build without sanitizers that scripts/build makes:
//   bash scripts/build && build/release/bench/zelvideo_bench_vertex_heap [runs]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_timing.h"
#include "zelVVertexBuffer.h"
#include "zelBenchReport.h"

namespace
{

constexpr int kBlocks = 10000;
constexpr ZELDWORD kBlockVertices = 64;

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
    std::vector<VTriple> positions(kBlockVertices), normals(kBlockVertices);
    std::vector<VDouble> texCoords(kBlockVertices);
    for (ZELDWORD i = 0; i < kBlockVertices; ++i)
    {
        positions[i] = VTriple{float(i), float(i) * 0.5f, 1.0f};
        normals[i] = VTriple{0.0f, 1.0f, 0.0f};
        texCoords[i] = VDouble{float(i) / 64.0f, 0.5f};
    }

    CZelVVertexBuffer* heap = new CZelVVertexBuffer();
    std::size_t checksum = 0;
    const Timing heapTime = TimeRuns(runs, [&] {
        for (int b = 0; b < kBlocks; ++b)
        {
            void* handle = nullptr;
            if (!heap->LoadVertices(positions.data(), normals.data(), texCoords.data(), kBlockVertices, &handle))
                std::abort();
            checksum += reinterpret_cast<std::size_t>(handle);
        }
        heap->Clear();
    });

    std::vector<VTriple> p, n;
    std::vector<VDouble> t;
    const Timing vectorTime = TimeRuns(runs, [&] {
        for (int b = 0; b < kBlocks; ++b)
        {
            p.insert(p.end(), positions.begin(), positions.end());
            n.insert(n.end(), normals.begin(), normals.end());
            t.insert(t.end(), texCoords.begin(), texCoords.end());
        }
        checksum += p.size();
        p.clear();
        n.clear();
        t.clear();
    });
    const Timing releasedTime = TimeRuns(runs, [&] {
        std::vector<VTriple> fp, fn;
        std::vector<VDouble> ft;
        for (int b = 0; b < kBlocks; ++b)
        {
            fp.insert(fp.end(), positions.begin(), positions.end());
            fn.insert(fn.end(), normals.begin(), normals.end());
            ft.insert(ft.end(), texCoords.begin(), texCoords.end());
        }
        checksum += fp.size();
    });
    heap->Release();

    const double vertices = double(kBlocks) * kBlockVertices;
    zelBenchPrintf("%d blocks of %u vertices, load then clear (%zu):\n", kBlocks, kBlockVertices, checksum % 10);
    zelBenchPrintf("  std::vector   %7.3f ms mean %7.3f ms worst  %6.1f M vertices/s\n", vectorTime.mean * 1e3,
                   vectorTime.worst * 1e3, vertices / vectorTime.mean / 1e6);
    zelBenchPrintf("  std::vector, memory released at clear   %7.3f ms mean %7.3f ms worst  %6.1f M vertices/s\n",
                   releasedTime.mean * 1e3, releasedTime.worst * 1e3, vertices / releasedTime.mean / 1e6);
    zelBenchPrintf(
        "  vertex heap   %7.3f ms mean %7.3f ms worst  %6.1f M vertices/s   %.2fx std::vector, %.2fx released\n",
        heapTime.mean * 1e3, heapTime.worst * 1e3, vertices / heapTime.mean / 1e6, heapTime.mean / vectorTime.mean,
        heapTime.mean / releasedTime.mean);
    return 0;
}
