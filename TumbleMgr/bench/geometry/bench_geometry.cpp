// Benchmark of the mesh ray query and the generated sphere, against baselines in the same run:
//   closest face  FindClosestFace of a 5,000-triangle height field for 10,000 downward rays,
//                 against a plain loop over an array of the same planes doing the same facing,
//                 distance and nearest tests; ns per ray.
//   box volume    CTxBoxVolume::FindIntersectionPoint of a turned, scaled box for 10,000 world rays,
//                 against RayIntersectsBox on the same rays already in the box's frame; the
//                 general inverse (determinant test and MatInvert, which a volume's affine matrix
//                 does without) is timed alone too; ns per ray.
//   sphere        BuildUVSphere of detail 12 (169 vertices, 864 indices), 1,000 builds per window,
//                 against filling the same arrays with a copy of a built sphere; ns per build.
// Each is timed in 10 windows; the mean and the slowest window are printed, and beside them the
// mean in processor time, which a busy machine does not inflate.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_geometry
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../TxBenchWindows.h"
#include "TxGeneratedMeshes.h"
#include "TxMatrix.h"
#include "TxMesh.h"
#include "TxVolume.h"
#include "zelMath.h"

namespace
{

using txbench::kWindows;
using txbench::Print;
using txbench::Summary;
using txbench::Windows;

// A grid of 50 x 50 cells, two triangles each.
constexpr int kCells = 50;
constexpr int kRays = 10000;
constexpr int kSphereDetail = 12;
constexpr int kSphereBuilds = 1000;

// The same tests as the mesh's query, over planes in one array.
int PlainClosest(const std::vector<Plane4>& planes, const VTriple& origin, const VTriple& direction, VTriple& hit)
{
    int best = -1;
    float bestDistance = -1;
    for (std::size_t i = 0; i < planes.size(); ++i)
    {
        const Plane4& p = planes[i];
        const float facing = p.a * direction.x + p.b * direction.y + p.c * direction.z;
        if (facing >= 0)
            continue;
        const float t = -(p.a * origin.x + p.b * origin.y + p.c * origin.z + p.d) / facing;
        if (!(t > 0) || (best >= 0 && !(t < bestDistance)))
            continue;
        best = int(i);
        bestDistance = t;
        hit = VTriple{origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z};
    }
    return best;
}

} // namespace

int main()
{
    // A height field: vertex (i, j) at height sin-like bumps, so every triangle has its own plane.
    std::vector<VTriple> vertices;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i)
            vertices.push_back(VTriple{float(i), float((i * 7 + j * 13) % 5) * 0.1f, float(j)});
    std::vector<ZELWORD> indices;
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i)
        {
            const auto a = ZELWORD(j * (kCells + 1) + i);
            const auto b = ZELWORD(a + kCells + 1);
            indices.insert(indices.end(), {a, b, ZELWORD(a + 1), ZELWORD(a + 1), b, ZELWORD(b + 1)});
        }
    CTxMesh mesh;
    mesh.SetVertices(vertices.data(), ZELDWORD(vertices.size()));
    mesh.SetVertexCount(ZELDWORD(vertices.size()));
    mesh.SetIndices(indices.data(), ZELDWORD(indices.size()));
    mesh.SetIndexCount(ZELDWORD(indices.size()));
    mesh.CalculateFaceList();
    std::vector<Plane4> planes;
    for (ZELDWORD f = 0; f < mesh.GetFaceCount(); ++f)
    {
        const TxFace* face = mesh.GetFace(f);
        planes.push_back(Plane4{face->a, face->b, face->c, face->d});
    }
    std::vector<VTriple> origins;
    for (int r = 0; r < kRays; ++r)
        origins.push_back(VTriple{float(r % 97) * 0.5f, 10, float(r % 89) * 0.55f});
    const VTriple down{-0.01f, -1, 0.02f};

    long checksum = 0;
    const Summary plain = Windows(kRays,
                                  [&]
                                  {
                                      VTriple hit{};
                                      for (const VTriple& origin : origins)
                                          checksum += PlainClosest(planes, origin, down, hit);
                                  });
    const Summary closest = Windows(kRays,
                                    [&]
                                    {
                                        VTriple hit{};
                                        for (const VTriple& origin : origins)
                                            checksum += mesh.FindClosestFace(origin, down, &hit) != nullptr ? 1 : 0;
                                    });

    std::vector<TXVtx3> sphereVertices(GetSphereVertexCount(kSphereDetail));
    std::vector<ZELWORD> sphereIndices(GetSphereIndexCount(kSphereDetail));
    BuildUVSphere(kSphereDetail, 0.5f, sphereVertices.data(), sphereIndices.data(), 0);
    const std::vector<TXVtx3> builtVertices = sphereVertices;
    const std::vector<ZELWORD> builtIndices = sphereIndices;
    const Summary copy =
        Windows(kSphereBuilds,
                [&]
                {
                    for (int b = 0; b < kSphereBuilds; ++b)
                    {
                        std::memcpy(sphereVertices.data(), builtVertices.data(), builtVertices.size() * sizeof(TXVtx3));
                        std::memcpy(sphereIndices.data(), builtIndices.data(), builtIndices.size() * sizeof(ZELWORD));
                        checksum += sphereIndices[b % 864];
                    }
                });
    const Summary sphere =
        Windows(kSphereBuilds,
                [&]
                {
                    for (int b = 0; b < kSphereBuilds; ++b)
                    {
                        BuildUVSphere(kSphereDetail, 0.5f, sphereVertices.data(), sphereIndices.data(), 0);
                        checksum += sphereIndices[b % 864];
                    }
                });

    // A box turned about y and scaled, hit by rays from all around it; the baseline gets the same
    // rays in the box's own frame.
    float world[16];
    MatBuildAxisRotation(VTriple{0, 1, 0}, 0.7f, world);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            world[4 * i + k] *= float(i + 2);
    world[12] = 5;
    world[13] = -2;
    world[14] = 1;
    CTxBoxVolume* box = new CTxBoxVolume();
    box->SetMatrix(world, 1);
    float inverse[16];
    MatInvert(world, inverse);
    std::vector<VTriple> worldOrigins, worldDirections, localOrigins, localDirections;
    for (int r = 0; r < kRays; ++r)
    {
        const VTriple localOrigin{float(r % 13) - 6.0f, float(r % 7) - 3.0f, float(r % 11) - 5.0f};
        VTriple localDirection{-localOrigin.x + 0.1f * float(r % 3), -localOrigin.y, -localOrigin.z + 0.2f};
        VecNormalize(localDirection);
        localOrigins.push_back(localOrigin);
        localDirections.push_back(localDirection);
        VTriple o, p;
        const VTriple tip = VecAdd(localOrigin, localDirection);
        MatTransformVertices(&localOrigin, &o, world, 1);
        MatTransformVertices(&tip, &p, world, 1);
        worldOrigins.push_back(o);
        worldDirections.push_back(VecSubtract(p, o));
    }
    const VBox unit{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    const Summary boxPlain = Windows(kRays,
                                     [&]
                                     {
                                         VTriple hit{};
                                         for (int r = 0; r < kRays; ++r)
                                             checksum +=
                                                 RayIntersectsBox(localOrigins[r], localDirections[r], unit, &hit);
                                     });
    const Summary boxInverse = Windows(kRays,
                                       [&]
                                       {
                                           float out[16];
                                           for (int r = 0; r < kRays; ++r)
                                           {
                                               checksum += MatDeterminant(world) != 0.0f ? 1 : 0;
                                               MatInvert(world, out);
                                               checksum += out[r & 15] > 0 ? 1 : 0;
                                           }
                                       });
    const Summary boxVolume = Windows(kRays,
                                      [&]
                                      {
                                          VTriple hit{};
                                          for (int r = 0; r < kRays; ++r)
                                              checksum +=
                                                  box->FindIntersectionPoint(worldOrigins[r], worldDirections[r], hit);
                                      });
    box->Release();

    std::printf("closest face of %u triangles for %d rays, against a plain loop over their planes\n",
                mesh.GetFaceCount(), kRays);
    Print("plain loop", "ray", plain);
    Print("closest face", "ray", closest);
    std::printf("ratio %.2fx (processor %.2fx)\n", closest.mean / plain.mean, closest.cpuMean / plain.cpuMean);
    std::printf("box volume for %d world rays, against RayIntersectsBox on the rays in the box's frame\n", kRays);
    Print("box in frame", "ray", boxPlain);
    Print("general inverse", "ray", boxInverse);
    Print("box volume", "ray", boxVolume);
    std::printf("ratio %.2fx (processor %.2fx)\n", boxVolume.mean / boxPlain.mean,
                boxVolume.cpuMean / boxPlain.cpuMean);
    std::printf("sphere of detail %d (%zu vertices, %zu indices), against copying a built one\n", kSphereDetail,
                sphereVertices.size(), sphereIndices.size());
    Print("copy", "build", copy);
    Print("sphere", "build", sphere);
    std::printf("[checksum %ld]\n", checksum);
    return 0;
}
