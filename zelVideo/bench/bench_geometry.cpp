// Geometry storage against plain std::vector work, in the same run:
// - list build: 10,000 heap lists of 24 vertices and 36 indices (a domino each) loaded onto one
//   heap, then released and the heap cleared, against the same data appended to std::vectors;
// - per frame: SetMatrix on 4,096 domino partitions of 24 vertices, against a plain loop applying
//   the same matrices (positions through the matrix with the division by w, normals through the
//   normal matrix and normalised) to std::vector data;
// - optimised faces (BuildFaceArray) of a flat floor of 2 x 50 x 50 triangles.
// Prints the mean and worst run and the ratio of the means. Run it from the optimised build
// without sanitizers that scripts/build makes:
//   bash scripts/build && build/release/bench/zelvideo_bench_geometry [runs] [build|frame|faces]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "zelMath.h"
#include "zelVFace.h"
#include "zelVMath.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVideoInit.h"
#include "zelBenchReport.h"

namespace
{

constexpr int kLists = 10000;
constexpr int kDominoes = 4096;
constexpr ZELDWORD kVertices = 24;
constexpr ZELDWORD kIndices = 36;
constexpr int kFloorCells = 50;

// A box of 24 vertices (4 per side) and 36 indices: the shape of a domino.
struct Domino
{
    std::vector<VTriple> positions;
    std::vector<VTriple> normals;
    std::vector<VDouble> texCoords;
    std::vector<ZELWORD> indices;
};

Domino MakeDomino()
{
    Domino d;
    const VTriple axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f})
        {
            const VTriple n{axes[axis].x * sign, axes[axis].y * sign, axes[axis].z * sign};
            const VTriple u = axes[(axis + 1) % 3];
            const VTriple v = axes[(axis + 2) % 3];
            const ZELWORD first = static_cast<ZELWORD>(d.positions.size());
            for (int corner = 0; corner < 4; ++corner)
            {
                const float a = (corner & 1) ? 1.0f : -1.0f;
                const float b = (corner & 2) ? 1.0f : -1.0f;
                d.positions.push_back(VTriple{(n.x + a * u.x + b * v.x) * 0.5f, (n.y + a * u.y + b * v.y) * 1.0f,
                                              (n.z + a * u.z + b * v.z) * 0.1f});
                d.normals.push_back(n);
                d.texCoords.push_back(VDouble{a * 0.5f + 0.5f, b * 0.5f + 0.5f});
            }
            for (ZELWORD k : {0, 1, 3, 0, 3, 2})
                d.indices.push_back(static_cast<ZELWORD>(first + k));
        }
    return d;
}

// One operation and its baseline, timed in turns so that both see the same load on the machine;
// each run may be followed by an untimed step that undoes what it built.
struct PairTiming
{
    Timing measured;
    Timing baseline;
};

inline Timing Summarise(const std::vector<double>& times)
{
    Timing t;
    for (double s : times)
        t.mean += s;
    t.mean /= double(times.size());
    t.worst = *std::max_element(times.begin(), times.end());
    return t;
}

template <class F>
double Seconds(F&& operation)
{
    const auto start = std::chrono::steady_clock::now();
    operation();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Measured, class Baseline, class Undo, class UndoBaseline>
PairTiming TimeInTurns(int runs, Measured&& measured, Undo&& undo, Baseline&& baseline, UndoBaseline&& undoBaseline)
{
    measured(); // warm-up: first-touch allocations and caches
    undo();
    baseline();
    undoBaseline();
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i)
    {
        a.push_back(Seconds(measured));
        undo();
        b.push_back(Seconds(baseline));
        undoBaseline();
    }
    return PairTiming{Summarise(a), Summarise(b)};
}

void Report(const char* name, const Timing& t, const char* unit, double scale)
{
    zelBenchPrintf("%-44s mean %9.3f %s  worst %9.3f %s\n", name, t.mean * scale, unit, t.worst * scale, unit);
}

VTriple Direction(const float* m, const VTriple& v)
{
    return VTriple{v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
                   v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

double ListBuild(int runs, const Domino& d)
{
    CZelVVertexBuffer* heap = new CZelVVertexBuffer();
    std::vector<CZelVVtx3List*> lists(kLists);
    std::vector<ZELWORD> stored(kIndices);
    std::vector<VTriple> p, n;
    std::vector<VDouble> t;
    std::vector<ZELWORD> x;
    std::size_t sink = 0;
    // Building is timed; releasing the lists and clearing the heap (the vectors) is not.
    const PairTiming times = TimeInTurns(
        runs,
        [&] {
            for (int i = 0; i < kLists; ++i)
            {
                CZelVVtx3List* list = new CZelVVtx3List(heap);
                if (!list->LoadVertices(d.positions.data(), d.normals.data(), d.texCoords.data(), kVertices))
                    std::abort();
                const ZELWORD base = list->GetIndexValueBase();
                for (ZELDWORD k = 0; k < kIndices; ++k)
                    stored[k] = static_cast<ZELWORD>(d.indices[k] + base);
                if (!list->LoadIndices(stored.data(), kIndices))
                    std::abort();
                lists[i] = list;
            }
        },
        [&] {
            for (CZelVVtx3List* list : lists)
                list->Release();
            heap->Clear();
        },
        [&] {
            for (int i = 0; i < kLists; ++i)
            {
                const ZELWORD base = static_cast<ZELWORD>(p.size());
                p.insert(p.end(), d.positions.begin(), d.positions.end());
                n.insert(n.end(), d.normals.begin(), d.normals.end());
                t.insert(t.end(), d.texCoords.begin(), d.texCoords.end());
                for (ZELWORD k : d.indices)
                    x.push_back(static_cast<ZELWORD>(k + base));
            }
        },
        [&] {
            sink += p.size() + x.size();
            p.clear();
            n.clear();
            t.clear();
            x.clear();
        });
    heap->Release();
    if (sink == 1)
        std::puts("");
    Report("list build, 10,000 heap lists", times.measured, "ms", 1e3);
    Report("list build, std::vector appends", times.baseline, "ms", 1e3);
    return times.measured.mean / times.baseline.mean;
}

double SetMatrixFrame(int runs, const Domino& d)
{
    CZelVVertexBuffer* heap = new CZelVVertexBuffer();
    std::vector<CZelVVtx3List*> lists;
    std::vector<CZelVVtx3List_Partition*> partitions;
    std::vector<ZELWORD> stored(kIndices);
    for (int i = 0; i < kDominoes; ++i)
    {
        CZelVVtx3List* list = new CZelVVtx3List(heap);
        list->LoadVertices(d.positions.data(), d.normals.data(), d.texCoords.data(), kVertices);
        const ZELWORD base = list->GetIndexValueBase();
        for (ZELDWORD k = 0; k < kIndices; ++k)
            stored[k] = static_cast<ZELWORD>(d.indices[k] + base);
        list->LoadIndices(stored.data(), kIndices);
        lists.push_back(list);
        CZelVVtx3List_Partition* p = new CZelVVtx3List_Partition(nullptr, list, 0, 0, 0, nullptr, nullptr);
        p->EnsureOriginalLists();
        partitions.push_back(p);
    }
    // One matrix per domino, turned and placed a little differently each frame.
    std::vector<float> matrices(16 * kDominoes);
    int frame = 0;
    auto prepare = [&] {
        ++frame;
        for (int i = 0; i < kDominoes; ++i)
        {
            float* m = &matrices[16 * i];
            MatrixRotationAxis(VTriple{0, 1, 0}, 0.001f * float(i + frame), m);
            m[12] = float(i % 64);
            m[14] = float(i / 64);
        }
    };
    std::vector<VTriple> originals(kVertices * kDominoes), originalNormals(kVertices * kDominoes);
    std::vector<VTriple> positions(kVertices * kDominoes), normals(kVertices * kDominoes);
    for (int i = 0; i < kDominoes; ++i)
        for (ZELDWORD v = 0; v < kVertices; ++v)
        {
            originals[i * kVertices + v] = d.positions[v];
            originalNormals[i * kVertices + v] = d.normals[v];
        }
    float identity[16];
    MatrixIdentity(identity);
    // The loop, like the partitions, learns the vertex count from the data, not the compiler.
    const ZELDWORD vertices = static_cast<ZELDWORD>(d.positions.size());
    // The matrices of a frame are made untimed, before each timed run.
    const PairTiming times = TimeInTurns(
        runs,
        [&] {
            for (int i = 0; i < kDominoes; ++i)
                partitions[i]->SetMatrix(&matrices[16 * i], &matrices[16 * i], 1);
        },
        prepare,
        [&] {
            for (int i = 0; i < kDominoes; ++i)
            {
                const float* m = &matrices[16 * i];
                float world[16];
                MatrixMultiply(identity, m, world);
                TransformPoints(&originals[i * vertices], &positions[i * vertices], world, vertices);
                for (ZELDWORD v = 0; v < vertices; ++v)
                {
                    VTriple n = Direction(m, originalNormals[i * vertices + v]);
                    const float scale = 1.0f / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                    normals[i * vertices + v] = VTriple{n.x * scale, n.y * scale, n.z * scale};
                }
            }
        },
        prepare);
    for (CZelVVtx3List_Partition* p : partitions)
        p->Release();
    for (CZelVVtx3List* list : lists)
        list->Release();
    heap->Release();
    if (positions[5].x == 12345.0f)
        std::puts("");
    Report("SetMatrix, 4,096 domino partitions", times.measured, "ms", 1e3);
    Report("plain loop, same matrices on std::vector", times.baseline, "ms", 1e3);
    return times.measured.mean / times.baseline.mean;
}

void FloorFaces(int runs)
{
    CZelVVertexBuffer* heap = new CZelVVertexBuffer();
    std::vector<VTriple> positions;
    for (int z = 0; z <= kFloorCells; ++z)
        for (int x = 0; x <= kFloorCells; ++x)
            positions.push_back(VTriple{float(x), 0.0f, float(z)});
    std::vector<ZELWORD> indices;
    const int row = kFloorCells + 1;
    for (int z = 0; z < kFloorCells; ++z)
        for (int x = 0; x < kFloorCells; ++x)
        {
            const ZELWORD a = static_cast<ZELWORD>(z * row + x), b = static_cast<ZELWORD>(a + 1);
            const ZELWORD c = static_cast<ZELWORD>(a + row), e = static_cast<ZELWORD>(c + 1);
            // Wound so that the floor faces up.
            for (ZELWORD k : {a, c, e, a, e, b})
                indices.push_back(k);
        }
    CZelVVtx3List* list = new CZelVVtx3List(heap);
    list->LoadVertices(positions.data(), nullptr, nullptr, ZELDWORD(positions.size()));
    list->LoadIndices(indices.data(), ZELDWORD(indices.size()));
    CZelVVtx3List_Partition* p = new CZelVVtx3List_Partition(nullptr, list, 0, 0, 0, nullptr, nullptr);
    ZELDWORD faces = 0;
    const Timing t = TimeRuns(runs, [&] {
        T_ZELArray<CZelVFace*> built;
        CZelVFace::BuildFaceArray(p, built, 0, ZELDWORD(indices.size()));
        faces = built.GetSize();
        for (ZELDWORD i = 0; i < built.GetSize(); ++i)
            built[i]->Release();
    });
    Report("BuildFaceArray, floor of 5,000 triangles", t, "ms", 1e3);
    zelBenchPrintf("  faces built: %u\n", faces);
    p->Release();
    list->Release();
    heap->Release();
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
    // A second argument picks one part: build, frame or faces.
    const std::string only = argc > 2 ? argv[2] : "";
    zelVideoInit();
    const Domino domino = MakeDomino();
    if (only.empty() || only == "build")
        zelBenchPrintf("  ratio heap / vector: %.2f (target within 1.5)\n", ListBuild(runs, domino));
    if (only.empty() || only == "frame")
        zelBenchPrintf("  ratio partitions / loop: %.2f (target within 1.5)\n", SetMatrixFrame(runs, domino));
    if (only.empty() || only == "faces")
        FloorFaces(runs < 5 ? runs : 5);
    zelVideoDestroy();
    return 0;
}
