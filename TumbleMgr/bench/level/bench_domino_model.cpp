// Benchmark of the level's shared domino model, each against a baseline in the same run:
//   add          4,096 dominoes added one at a time: room for one more (the growth step), the
//                slot's 16 positions, normals and texture coordinates and 36 indices copied in,
//                a domino over the slot filed with AddDomino; against appending the same bytes to
//                four std::vectors; ns per domino. Past 2048 dominoes the model grows by one slot
//                at a time, so each add copies the four arrays whole: quadratic by design (the
//                first 2,048 alone are timed too).
//   repartition  RepartitionDominoModel over 4,096 dominoes (64 rows of 64, one apart in a row,
//                rows 30 apart: two partitions a row, 128 in all, with their pick faces); ms per
//                run.
// Each is timed in 10 windows; the mean and the slowest window are printed, and beside them the
// mean in processor time, which a busy machine does not inflate.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_domino_model
#include <cstring>
#include <vector>

#include "../TxBenchWindows.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxZelVideoModule.h"
#include "zelVTestDriver.h"
#include "zelVVtx3List.h"
#include "zelVideoInit.h"

namespace
{

using txbench::Print;
using txbench::Summary;
using txbench::Windows;

constexpr int kDominoes = 4096;

struct Slot
{
    VTriple positions[16];
    VTriple normals[16];
    VDouble texCoords[16];
    ZELWORD indices[36];
};

Slot BoxAt(float x, float z)
{
    static const VTriple box[16] = {{-0.5f, 1, 0.2f},  {-0.5f, -1, 0.2f},  {0.5f, 1, 0.2f},   {0.5f, -1, 0.2f},
                                    {-0.5f, 1, -0.2f}, {-0.5f, -1, -0.2f}, {0.5f, 1, -0.2f},  {0.5f, -1, -0.2f},
                                    {-0.5f, 1, 0.2f},  {-0.5f, 1, -0.2f},  {0.5f, 1, 0.2f},   {0.5f, 1, -0.2f},
                                    {0.5f, -1, 0.2f},  {0.5f, -1, -0.2f},  {-0.5f, -1, 0.2f}, {-0.5f, -1, -0.2f}};
    static const ZELWORD indices[36] = {0,  2,  3,  1,  0,  3,  5,  4,  7,  6,  7,  4,  8,  10, 11, 9,  8,  11,
                                        10, 12, 13, 11, 10, 13, 12, 14, 15, 13, 12, 15, 14, 8,  9,  15, 14, 9};
    Slot slot{};
    for (int k = 0; k < 16; ++k)
    {
        slot.positions[k] = VTriple{box[k].x + x, box[k].y, box[k].z + z};
        slot.normals[k] = box[k];
        slot.texCoords[k] = VDouble{0.25f, 0.5f};
    }
    std::memcpy(slot.indices, indices, sizeof(indices));
    return slot;
}

// The growth step, the slot fill and AddDomino for one domino.
bool AddDomino(CTxBasicDominoSet& level, const Slot& slot)
{
    if (level.EnsureDominoModelCapacity(1) == 0)
        return false;
    CZelVVtx3List* list = level.GetDominoVertexList();
    const ZELDWORD v = list->GetVtxCount();
    const ZELDWORD i = list->GetIdxCount();
    std::memcpy(list->GetVtxAry() + v, slot.positions, sizeof(slot.positions));
    std::memcpy(list->GetNormalAry() + v, slot.normals, sizeof(slot.normals));
    std::memcpy(list->GetTexCoordAry() + v, slot.texCoords, sizeof(slot.texCoords));
    for (int k = 0; k < 36; ++k)
        list->GetIndices()[i + k] = static_cast<ZELWORD>(slot.indices[k] + v);
    list->SetVtxCount(v + 16);
    list->SetIdxCount(i + 36);
    auto* domino = new CTxDomino(nullptr, &level, 16, list->GetVtxAry(), list->GetVtxAry() + v, 36,
                                 list->GetIndices() + i, list->GetNormalAry() + v);
    domino->CalculateBounds();
    const int added = level.AddDomino(domino);
    domino->Release();
    return added != 0;
}

struct Vectors
{
    std::vector<VTriple> positions;
    std::vector<VTriple> normals;
    std::vector<VDouble> texCoords;
    std::vector<ZELWORD> indices;
};

void Append(Vectors& out, const Slot& slot)
{
    const auto v = static_cast<ZELWORD>(out.positions.size());
    out.positions.insert(out.positions.end(), slot.positions, slot.positions + 16);
    out.normals.insert(out.normals.end(), slot.normals, slot.normals + 16);
    out.texCoords.insert(out.texCoords.end(), slot.texCoords, slot.texCoords + 16);
    for (ZELWORD index : slot.indices)
        out.indices.push_back(static_cast<ZELWORD>(index + v));
}

} // namespace

int main()
{
    zelVideoInit();
    auto* engine = new CZelVTestEngine();
    auto* video = new CTxZelVideoModule(engine);
    TumbleMgr_SetVideoModule(video);

    std::vector<Slot> slots;
    for (int n = 0; n < kDominoes; ++n)
        slots.push_back(BoxAt(static_cast<float>(n % 64), 30.0f * static_cast<float>(n / 64)));

    int refused = 0;
    const Summary add = Windows(kDominoes,
                                [&]
                                {
                                    CTxBasicDominoSet level;
                                    level.LoadEmptyDominoSet();
                                    for (const Slot& slot : slots)
                                        refused += AddDomino(level, slot) ? 0 : 1;
                                });
    // The doubling part alone: the first 2,048.
    const Summary doubling = Windows(kDominoes / 2,
                                     [&]
                                     {
                                         CTxBasicDominoSet level;
                                         level.LoadEmptyDominoSet();
                                         for (int n = 0; n < kDominoes / 2; ++n)
                                             refused += AddDomino(level, slots[std::size_t(n)]) ? 0 : 1;
                                     });
    std::size_t kept = 0;
    const Summary vectors = Windows(kDominoes,
                                    [&]
                                    {
                                        Vectors out;
                                        for (const Slot& slot : slots)
                                            Append(out, slot);
                                        kept += out.indices.size();
                                    });
    Print("add", "domino", add);
    Print("add first 2048", "domino", doubling);
    Print("vectors", "domino", vectors);
    zelBenchPrintf("add / vectors: %.1fx (%d refused, %zu indices kept)\n", add.mean / vectors.mean, refused, kept);

    CTxBasicDominoSet level;
    level.LoadEmptyDominoSet();
    for (const Slot& slot : slots)
        AddDomino(level, slot);
    level.SetCanRepartitionDominoModel(1);
    const Summary repartition = Windows(1, [&] { level.RepartitionDominoModel(); });
    zelBenchPrintf("repartition      mean %10.3f ms/run     worst window %10.3f  (processor %10.3f)  %u dominoes\n",
                   repartition.mean * 1e-6, repartition.worst * 1e-6, repartition.cpuMean * 1e-6,
                   level.GetDominoCount());
    level.Unload();

    TumbleMgr_SetVideoModule(nullptr);
    video->Release();
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    return 0;
}
