// VRML export and import of a rolling height field (one partition of about 58,800 corners on
// 10,000 distinct vertices).
//
// The writer merges corners into vertex records: a corner reuses the first record within 0.001
// in all eight numbers. Baseline, in the same run: that search done the plain way, comparing each
// corner with every record made before it, over the same corners (no text is formatted, so the
// writer's figure includes work the baseline leaves out). Then the reader over the written text.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "zelMemoryStream.h"
#include "zelVFace.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVTestDriver.h"
#include "zelVVRML.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtxBufferLock.h"
#include "zelVideoInit.h"
#include "zelBenchReport.h"

namespace
{

// Sets both sizes that 16-bit indices limit: 100 × 100 gives 10,000 vertices, and 99 × 99 cells of
// 6 indices give 58,806 corners. A side of 106 would already need 66,150 indices, more than
// 65,535.
constexpr int kSide = 100;

CZelVVtx3List_Partition* AddHeightField(CZelVModel* model)
{
    std::vector<float> positions, normals, texCoords;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const float h = std::sin(float(x) * 0.7f) * std::cos(float(y) * 0.9f);
            positions.insert(positions.end(), {float(x), h, float(y)});
            normals.insert(normals.end(), {0.0f, 1.0f, 0.0f});
            // Neighbouring vertices differ by 1 in x or z and by 0.01 here, well over the 0.001
            // tolerance, so distinct grid vertices don't merge and only repeated corners do.
            texCoords.insert(texCoords.end(), {float(x) / kSide, float(y) / kSide});
        }
    std::vector<ZELWORD> indices;
    for (int y = 0; y + 1 < kSide; ++y)
        for (int x = 0; x + 1 < kSide; ++x)
        {
            // Vertices are numbered row by row. The cell at x = 0, y = 0 has a = 0, b = 1, c =
            // 100, d = 101 and yields triangles 0, 100, 1 and 1, 100, 101. Both wind so that their
            // face normal points to +y, like the stored normals.
            const ZELWORD a = ZELWORD(y * kSide + x), b = ZELWORD(a + 1), c = ZELWORD(a + kSide), d = ZELWORD(c + 1);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    CZelVStateNode state;
    return model->AddPolygonToModel(ZEL_MESH_TRIANGLES, kSide * kSide, positions.data(), normals.data(),
                                    texCoords.data(), nullptr, indices.data(), ZELDWORD(indices.size()), "field", 0,
                                    &state);
}

struct Corner
{
    // Position x, y, z, then normal x, y, z, then the two texture coordinates.
    float v[8];
};

// The corners the writer visits: every face's corners in order, read from the heap.
std::vector<Corner> Corners(CZelVVtx3List_Partition* partition)
{
    partition->EnsureFaceList(1);
    CZelVVtx3List* list = partition->GetVtx3List();
    // Held until the function returns, because p, n and t point into the heap's buffers; the
    // corners are copied out by value and outlive it.
    CZelVVtxBufferLock lock(list->GetVertexHeap(), 1);
    const VTriple* p = list->GetBufferVertices();
    const VTriple* n = list->GetBufferNormals();
    const VDouble* t = list->GetBufferTexCoords();
    std::vector<Corner> out;
    for (ZELDWORD f = 0; f < partition->GetFaceCount(); ++f)
    {
        const CZelVFace* face = partition->GetFace(f);
        for (ZELDWORD i = 0; i < face->GetIndexCount(); ++i)
        {
            const ZELWORD k = face->GetIndices()[i];
            out.push_back(Corner{{p[k].x, p[k].y, p[k].z, n[k].x, n[k].y, n[k].z, t[k].x, t[k].y}});
        }
    }
    return out;
}

// Quadratic on purpose: each corner scans the records from the start and stops at the first match,
// so late corners may pass thousands of records.
std::size_t PlainSearch(const std::vector<Corner>& corners)
{
    std::vector<Corner> records;
    for (const Corner& c : corners)
    {
        std::size_t r = 0;
        for (; r < records.size(); ++r)
        {
            bool same = true;
            // Stops at the first number that differs, so most mismatches cost only a comparison or
            // two.
            for (int i = 0; i < 8 && same; ++i)
                same = std::fabs(records[r].v[i] - c.v[i]) <= 0.001f;
            if (same)
                break;
        }
        // The scan ended without a match, so this corner becomes a new record.
        if (r == records.size())
            records.push_back(c);
    }
    return records.size();
}

} // namespace

int main()
{
    zelVideoInit();
    CZelVTestEngine* engine = new CZelVTestEngine();
    CZelVModel* model = engine->CreateModel();
    CZelVVtx3List_Partition* partition = AddHeightField(model);
    if (partition == nullptr)
    {
        zelBenchPrintf("the height field could not be built\n");
        return 1;
    }
    // Gathered before any timing, so the baseline measures the search alone.
    const std::vector<Corner> corners = Corners(partition);

    std::size_t records = 0;
    const Timing plain = TimeRuns(3, [&] { records = PlainSearch(corners); });
    std::string text;
    // Each run writes into a fresh stream. The text is copied out before Release, and the last
    // run's copy is what the reader parses.
    const Timing writer = TimeRuns(5, [&] {
        CZelMemoryStream* out = new CZelMemoryStream();
        engine->SaveModel(zelVideoNamespace::ZEL_MODEL_VRML, out, model, 0, nullptr);
        text.assign(static_cast<const char*>(out->GetBasePointer()), out->GetTotalStreamSize());
        out->Release();
    });
    // Needs the writer's text, so it must come second. Creating and freeing the model count
    // towards the time.
    const Timing reader = TimeRuns(5, [&] {
        CZelMemoryStream* in = new CZelMemoryStream(text.data(), ZELDWORD(text.size()), 0);
        CZelVModel* read = engine->CreateModel();
        CZelVRML loader;
        loader.Load(engine, in, ZELDWORD(text.size()), read);
        in->Release();
        engine->FreeModel(read);
    });

    zelBenchPrintf("corners %zu, vertex records %zu, text %zu bytes\n", corners.size(), records, text.size());
    zelBenchPrintf("baseline plain record search : mean %8.2f ms, worst %8.2f ms\n", plain.mean * 1e3,
                   plain.worst * 1e3);
    zelBenchPrintf(
        "writer, whole text           : mean %8.2f ms, worst %8.2f ms (%.1fx faster than the search alone)\n",
        writer.mean * 1e3, writer.worst * 1e3, plain.mean / writer.mean);
    // Bytes over mean seconds, in millions: 5,000,000 bytes in 0.05 s prints 100.0 MB/s.
    zelBenchPrintf("reader, whole text           : mean %8.2f ms, worst %8.2f ms (%.1f MB/s)\n", reader.mean * 1e3,
                   reader.worst * 1e3, double(text.size()) / reader.mean / 1e6);

    // The model goes back to its engine while that still exists; the library shuts down last.
    engine->FreeModel(model);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    return 0;
}
