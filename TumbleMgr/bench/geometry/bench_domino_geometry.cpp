// Benchmark of the domino geometry a level load builds for every domino, against a baseline in
// the same run:
//   fill     TumbleMgr_FillDominoVertices for 4,096 dominoes (16 vertices and 36 indices each,
//            layouts cycling through the 8 atlas cells) into one pair of arrays;
//   baseline a plain loop writing the same arrays from a ready-made domino of each layout
//            (positions, normals, texture coordinates and indices copied field by field).
// Each is timed in 10 windows of 20 passes; the mean and the slowest window are printed per
// domino, with the mean in processor time and the ratio fill / baseline (target: at most 1.5).
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_domino_geometry
#include <cstdio>
#include <cstring>
#include <vector>

#include "../TxBenchWindows.h"
#include "TxDominoGeometry.h"
#include "zelBenchReport.h"

namespace
{

using txbench::Print;
using txbench::Summary;
using txbench::Windows;

constexpr int kDominoes = 4096;
constexpr int kPasses = 20;
constexpr int kLayouts = 8;

struct Template
{
    TXVtx3 vertices[kTxDominoVertexCount];
    ZELWORD indices[kTxDominoIndexCount];
};

// A checksum the optimiser cannot drop.
float Sum(const std::vector<TXVtx3>& vertices, const std::vector<ZELWORD>& indices)
{
    float sum = 0;
    for (std::size_t i = 0; i < vertices.size(); i += 97)
        sum += vertices[i].pos.x + vertices[i].normal.y + vertices[i].u + vertices[i].v;
    for (std::size_t i = 0; i < indices.size(); i += 89)
        sum += float(indices[i]);
    return sum;
}

} // namespace

int main()
{
    std::vector<TXVtx3> vertices(std::size_t(kDominoes) * kTxDominoVertexCount);
    std::vector<ZELWORD> indices(std::size_t(kDominoes) * kTxDominoIndexCount);
    Template templates[kLayouts];
    for (int layout = 0; layout < kLayouts; ++layout)
        TumbleMgr_FillDominoVertices(templates[layout].vertices, templates[layout].indices, layout);

    const double units = double(kDominoes) * kPasses;
    const Summary fill =
        Windows(units,
                [&]
                {
                    for (int pass = 0; pass < kPasses; ++pass)
                        for (int d = 0; d < kDominoes; ++d)
                            TumbleMgr_FillDominoVertices(&vertices[std::size_t(d) * kTxDominoVertexCount],
                                                         &indices[std::size_t(d) * kTxDominoIndexCount], d % kLayouts);
                });
    const float fillSum = Sum(vertices, indices);

    std::vector<TXVtx3> plainVertices(vertices.size());
    std::vector<ZELWORD> plainIndices(indices.size());
    const Summary plain = Windows(units,
                                  [&]
                                  {
                                      for (int pass = 0; pass < kPasses; ++pass)
                                          for (int d = 0; d < kDominoes; ++d)
                                          {
                                              const Template& t = templates[d % kLayouts];
                                              TXVtx3* v = &plainVertices[std::size_t(d) * kTxDominoVertexCount];
                                              for (ZELDWORD i = 0; i < kTxDominoVertexCount; ++i)
                                              {
                                                  v[i].pos = t.vertices[i].pos;
                                                  v[i].normal = t.vertices[i].normal;
                                                  v[i].u = t.vertices[i].u;
                                                  v[i].v = t.vertices[i].v;
                                              }
                                              ZELWORD* x = &plainIndices[std::size_t(d) * kTxDominoIndexCount];
                                              for (ZELDWORD i = 0; i < kTxDominoIndexCount; ++i)
                                                  x[i] = t.indices[i];
                                          }
                                  });
    const float plainSum = Sum(plainVertices, plainIndices);

    zelBenchPrintf("domino geometry: %d dominoes x %d passes per window (checksums %.3f %.3f)\n", kDominoes, kPasses,
                   double(fillSum), double(plainSum));
    Print("fill", "domino", fill);
    Print("baseline", "domino", plain);
    zelBenchPrintf("ratio fill / baseline: mean %.2f, worst window %.2f, processor %.2f (target 1.5)\n",
                   fill.mean / plain.mean, fill.worst / plain.worst, fill.cpuMean / plain.cpuMean);
    return 0;
}
