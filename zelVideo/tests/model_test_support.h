// Shared fixture of the model, subdivision and state-node tests: a model of the headless engine
// and the small meshes they build in it.
#pragma once

#include <cmath>
#include <vector>

#include "video_test_support.h"
#include "zelMemory.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtxBufferLock.h"

// A unit cube [0, 1]^3: 8 shared corners, 12 triangles.
struct CubeMesh
{
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> texCoords;
    std::vector<ZELWORD> indices;

    CubeMesh()
    {
        for (int i = 0; i < 8; ++i)
        {
            const float x = float(i & 1), y = float((i >> 1) & 1), z = float((i >> 2) & 1);
            positions.insert(positions.end(), {x, y, z});
            const float k = 1.0f / std::sqrt(3.0f);
            normals.insert(normals.end(), {(2 * x - 1) * k, (2 * y - 1) * k, (2 * z - 1) * k});
            texCoords.insert(texCoords.end(), {x, y});
        }
        // Two triangles per face, wound outwards.
        const ZELWORD faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces)
            indices.insert(indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    }
};

class ModelTest : public VideoTest
{
protected:
    void SetUp() override
    {
        VideoTest::SetUp();
        model = engine->CreateModel();
        ASSERT_NE(model, nullptr);
    }

    void TearDown() override
    {
        engine->FreeModel(model);
        VideoTest::TearDown();
    }

    // The cube as a new list of the model in a state like state (default: a fresh node), in the
    // named subdivision.
    CZelVVtx3List_Partition* AddCube(const char* subdivision, const CZelVStateNode* state = nullptr)
    {
        CZelVStateNode fallback;
        const CubeMesh cube;
        return model->AddPolygonToModel(
            ZEL_MESH_TRIANGLES, 8, cube.positions.data(), cube.normals.data(), cube.texCoords.data(), nullptr,
            cube.indices.data(), ZELDWORD(cube.indices.size()), subdivision, 0, state != nullptr ? state : &fallback);
    }

    // The positions of a heap list's vertex block, read under a read lock.
    static std::vector<VTriple> HeapPositions(CZelVVtx3List* list)
    {
        CZelVVtxBufferLock lock(list->GetVertexHeap(), 1);
        const VTriple* p = list->GetBufferVertices();
        return std::vector<VTriple>(p, p + list->GetVtxCount());
    }

    // A heap list's local indices (stored value minus the index value base).
    static std::vector<ZELWORD> HeapIndices(CZelVVtx3List* list)
    {
        CZelVVtxBufferLock lock(list->GetVertexHeap(), 1);
        std::vector<ZELWORD> out;
        const ZELWORD* stored = list->GetBufferIndices();
        const ZELWORD base = list->GetIndexValueBase();
        for (ZELDWORD i = 0; stored != nullptr && i < list->GetIdxCount(); ++i)
            out.push_back(ZELWORD(stored[i] - base));
        return out;
    }

    CZelVModel* model = nullptr;
};

// A self-owned list of plain arrays: the positions given, and indices when given.
inline CZelVVtx3List* PlainList(const std::vector<VTriple>& positions, const std::vector<ZELWORD>& indices)
{
    CZelVVtx3List* list = new CZelVVtx3List();
    list->AllocateVtxAry(ZELDWORD(positions.size()), positions.data());
    if (!indices.empty())
    {
        auto* copy = static_cast<ZELWORD*>(zelAllocateBuffer(indices.size() * sizeof(ZELWORD), __FILE__, __LINE__));
        std::copy(indices.begin(), indices.end(), copy);
        list->SetIndices(copy);
        list->SetIdxCount(ZELDWORD(indices.size()));
    }
    return list;
}

inline bool Near(const VTriple& a, const VTriple& b, float tolerance = 1e-4f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}
