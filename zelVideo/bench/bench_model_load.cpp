// Model loading from memory: a 100,000-triangle model in 1,000 subdivisions with its octree, saved
// once, then read back from a memory stream again and again, against memcpy of the same bytes in
// the same run. The load is split into reading the records (LoadZelModel, which rebuilds the
// octree from its node table), the octree's part of that (the node table rebuilt alone over the
// loaded model), and rebuilding the heap vertices from the partitions' originals
// (EnsureActiveVertexLists). Reports MB/s, the mean and the worst run of each, and the ratio to
// memcpy.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "zelChunkSet.h"
#include "zelMemoryStream.h"
#include "zelVModel.h"
#include "zelVOctree.h"
#include "zelMap.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVFace.h"
#include "zelVVtx3List_Partition.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"
#include "zelBenchReport.h"

namespace
{

// The run check in main looks up "part999", the last name BuildFile gives out, so a change here
// must change that name too.
constexpr int kSubdivisions = 1000;
// Used for the printed triangle total alone. BuildFile takes its grid from its own columns and
// rows, and 10 * 5 * 2 = 100 must stay equal to this.
constexpr int kTrianglesEach = 100; // a 10 × 5 grid of quads
constexpr int kRuns = 20;

using Clock = std::chrono::steady_clock;

// The samples of one timed step, in seconds. Mean, Worst and Best need at least one sample: they
// divide by the count or dereference the extreme element without a check for empty.
struct Phase
{
    std::vector<double> seconds;
    void Add(Clock::time_point a, Clock::time_point b)
    {
        seconds.push_back(std::chrono::duration<double>(b - a).count());
    }
    double Mean() const
    {
        double sum = 0;
        for (double s : seconds)
            sum += s;
        return sum / double(seconds.size());
    }
    double Worst() const { return *std::max_element(seconds.begin(), seconds.end()); }
    // The fastest run: what the code costs when nothing else on the machine gets in the way.
    double Best() const { return *std::min_element(seconds.begin(), seconds.end()); }
};

// Builds the model through the engine, saves it and returns the bytes as an independent copy, so
// the model and the chunk set can go before any timing starts.
std::vector<std::uint8_t> BuildFile(CZelVideoEngine* engine)
{
    std::vector<float> positions, normals, texCoords;
    std::vector<ZELWORD> indices;
    const int columns = 10, rows = 5;
    // The bounds are inclusive because a grid of 10 by 5 quads has 11 by 6 corners, which makes 66
    // vertices shared by its 100 triangles.
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x)
        {
            positions.insert(positions.end(), {float(x), float(y), 0});
            normals.insert(normals.end(), {0, 0, 1});
            texCoords.insert(texCoords.end(), {x / float(columns), y / float(rows)});
        }
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            // A row holds columns + 1 vertices. For x = 0, y = 1 the corners are a = 11, b = 12, c
            // = 22, d = 23, giving triangles (11, 12, 23) and (11, 23, 22), both wound
            // counter-clockwise about the +z normal.
            const ZELWORD a = ZELWORD(y * (columns + 1) + x), b = ZELWORD(a + 1), c = ZELWORD(a + columns + 1),
                          d = ZELWORD(c + 1);
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    CZelVModel* model = engine->CreateModel();
    CZelVStateNode state;
    char name[32];
    for (int s = 0; s < kSubdivisions; ++s)
    {
        std::snprintf(name, sizeof name, "part%d", s);
        model->AddPolygonToModel(ZEL_MESH_TRIANGLES, ZELDWORD(positions.size() / 3), positions.data(), normals.data(),
                                 texCoords.data(), nullptr, indices.data(), ZELDWORD(indices.size()), name, 0, &state);
        // The translation sits in the last four elements. Parts lie 40 to a row, 12 apart in x and
        // 7 in y, so the 10 by 5 grids keep a gap of 2. Part 41 goes to (12, 7), part 999 to (468,
        // 168).
        const float place[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(s % 40) * 12, float(s / 40) * 7, 0, 1};
        model->SetMatrix(name, place, 1);
        model->GetSubdivision(name)->BuildCollisionInfo();
    }
    // Comes after every part has its matrix, and before Save, because FindNodeTable later looks
    // for the node table in the saved bytes.
    model->BuildOctree();
    CZelChunkSet* set = model->Save(1);
    const auto* raw = static_cast<const std::uint8_t*>(set->GetRawChunk());
    std::vector<std::uint8_t> bytes(raw, raw + set->GetTotalSize());
    delete set;
    model->Release();
    return bytes;
}

// The octree's node table inside the saved file.
bool FindNodeTable(const std::vector<std::uint8_t>& bytes, const std::uint8_t*& data, ZELDWORD& size)
{
    ZelChunkHeader root;
    if (zelParseChunkHeader(bytes.data(), bytes.size(), root) != ZEL_CHUNK_OK)
        return false;
    // Walks the chunks inside the root. An octree chunk is entered by stepping over its header
    // alone, so its children come next; other chunks are skipped whole. On success data points
    // into bytes, which must therefore outlive it.
    for (std::size_t at = root.headerSize; at < bytes.size();)
    {
        ZelChunkHeader h;
        if (zelParseChunkHeader(bytes.data() + at, bytes.size() - at, h) != ZEL_CHUNK_OK)
            return false;
        if (h.tag == ZEL_CHUNK_OCTREE_NODES)
        {
            data = bytes.data() + at + h.headerSize;
            size = h.dataSize;
            return true;
        }
        at += h.tag == ZEL_CHUNK_OCTREE ? h.headerSize : h.size;
    }
    return false;
}

// The rate divides the whole file's size by the mean time, for the octree row as well. The ratios
// compare times, so larger is slower: 2 MB in 4 ms is 500 MB/s, and against a 0.5 ms memcpy it
// shows 8.0x.
void Report(const char* what, const Phase& phase, double megabytes, const Phase& baseline)
{
    zelBenchPrintf(
        "%-22s mean %8.3f ms  worst %8.3f ms  %9.1f MB/s  %6.1fx memcpy  (best %7.3f ms, %5.1fx best memcpy)\n", what,
        phase.Mean() * 1e3, phase.Worst() * 1e3, megabytes / phase.Mean(), phase.Mean() / baseline.Mean(),
        phase.Best() * 1e3, phase.Best() / baseline.Best());
}

} // namespace

int main()
{
    zelVideoInit();
    CZelVTestEngine* engine = new CZelVTestEngine();
    const std::vector<std::uint8_t> bytes = BuildFile(engine);
    const double megabytes = double(bytes.size()) / (1024.0 * 1024.0);
    const std::uint8_t* table = nullptr;
    ZELDWORD tableSize = 0;
    if (!FindNodeTable(bytes, table, tableSize))
        return 1;
    zelBenchPrintf("model: %d subdivisions, %d triangles, %.2f MB, octree node table %.2f MB\n", kSubdivisions,
                   kSubdivisions * kTrianglesEach, megabytes, tableSize / (1024.0 * 1024.0));
    {
        CZelMemoryStream* stream = new CZelMemoryStream(bytes.data(), ZELDWORD(bytes.size()), 0);
        CZelVModel* model = engine->CreateModel();
        model->LoadZelModel(stream, static_cast<unsigned long>(bytes.size()));
        stream->Release();
        // An untimed load of its own, so that walking the faces for these totals cannot affect the
        // measured runs.
        unsigned long faces = 0, corners = 0;
        for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
            for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
                for (ZELDWORD f = 0; f < s->GetPartition(p)->GetFaceCount(); ++f, ++faces)
                    corners += s->GetPartition(p)->GetFace(f)->GetIndexCount();
        zelBenchPrintf("stored faces: %lu with %lu corners\n", faces, corners);
        model->Release();
    }

    Phase copy, reading, octree, rebuild, whole;
    // Allocated and zero-filled once before the loop, so the timed memcpy does not include the
    // cost of allocating its target.
    std::vector<std::uint8_t> target(bytes.size());
    // Inclusive bound: 21 passes, of which the first is discarded and kRuns are recorded.
    for (int run = 0; run <= kRuns; ++run)
    {
        const auto t0 = Clock::now();
        std::memcpy(target.data(), bytes.data(), bytes.size());
        const auto t1 = Clock::now();
        // Reading a byte back makes the copy's result used, so the optimiser has no ground to drop
        // the memcpy.
        if (target[bytes.size() / 2] != bytes[bytes.size() / 2])
            return 1;

        // Each run gets a new stream and a new model, both created before t2 so their construction
        // stays out of the load time.
        CZelMemoryStream* stream = new CZelMemoryStream(bytes.data(), ZELDWORD(bytes.size()), 0);
        CZelVModel* model = engine->CreateModel();
        const auto t2 = Clock::now();
        model->LoadZelModel(stream, static_cast<unsigned long>(bytes.size()));
        const auto t3 = Clock::now();
        // t3 ends the reading and starts this step, so each run's whole load is exactly the sum of
        // the two.
        model->EnsureActiveVertexLists();
        const auto t4 = Clock::now();
        stream->Release();
        if (model->GetSubdivision("part999") == nullptr || !model->HasOctree())
            return 1;
        // Build takes the subdivisions by ID. The map is filled before t5, so the octree figure
        // covers the rebuild from the table alone.
        ZelOctreeSubdivisionMap map;
        for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
            map.SetAt(s->GetID(), s);
        CZelVOctree* tree = new CZelVOctree();
        const auto t5 = Clock::now();
        const int built = tree->Build(tableSize, table, map, 0);
        const auto t6 = Clock::now();
        // The tree was built over this model's subdivisions, so it goes before the model is
        // released.
        delete tree;
        if (!built)
            return 1;
        model->Release();
        // Skipped only after the cleanup above, so the warm-up run does the same work as the
        // others and leaves nothing behind.
        if (run == 0)
            continue; // warm-up
        copy.Add(t0, t1);
        reading.Add(t2, t3);
        // A separate repeat of work that LoadZelModel has already done within t2 to t3. It is a
        // share of the reading time, not an addition to it.
        octree.Add(t5, t6);
        rebuild.Add(t3, t4);
        whole.Add(t2, t4);
    }
    const Phase& baseline = copy;
    Report("memcpy (baseline)", copy, megabytes, baseline);
    Report("reading records", reading, megabytes, baseline);
    Report("  of which octree", octree, megabytes, baseline);
    Report("heap rebuild", rebuild, megabytes, baseline);
    Report("whole load", whole, megabytes, baseline);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    return 0;
}
