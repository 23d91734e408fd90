// Shared fixture of the octree and picking tests: models of scattered, unconnected triangles (so
// no two faces merge) and a plain search over the subdivisions to compare the octree with.
#pragma once

#include <random>

#include "model_test_support.h"
#include "zelVFace.h"
#include "zelVFindPoly.h"
#include "zelVOctree.h"

class OctreeTest : public ModelTest
{
protected:
    // count triangles of random size (up to maxSize) and orientation inside [0, extent]^3, in
    // one new subdivision of that name.
    CZelVVtx3List_Partition* AddScatter(const char* name, int count, float extent, float maxSize, unsigned seed,
                                        const CZelVStateNode* state = nullptr)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> where(maxSize, extent - maxSize);
        std::uniform_real_distribution<float> offset(-maxSize, maxSize);
        std::vector<float> positions;
        std::vector<ZELWORD> indices;
        for (int t = 0; t < count; ++t)
        {
            const float c[3] = {where(rng), where(rng), where(rng)};
            float v[3][3];
            do
            {
                for (auto& corner : v)
                    for (int k = 0; k < 3; ++k)
                        corner[k] = c[k] + offset(rng);
            } while (!CZelVFace::IsValidFace(VTriple{v[0][0], v[0][1], v[0][2]}, VTriple{v[1][0], v[1][1], v[1][2]},
                                             VTriple{v[2][0], v[2][1], v[2][2]}));
            for (auto& corner : v)
            {
                positions.insert(positions.end(), {corner[0], corner[1], corner[2]});
                indices.push_back(ZELWORD(indices.size()));
            }
        }
        return AddTriangles(name, positions, indices, state);
    }

    CZelVVtx3List_Partition* AddTriangles(const char* name, const std::vector<float>& positions,
                                          const std::vector<ZELWORD>& indices, const CZelVStateNode* state = nullptr)
    {
        CZelVStateNode fallback;
        return model->AddPolygonToModel(ZEL_MESH_TRIANGLES, ZELDWORD(positions.size() / 3), positions.data(), nullptr,
                                        nullptr, nullptr, indices.data(), ZELDWORD(indices.size()), name, 0,
                                        state != nullptr ? state : &fallback);
    }

    // One triangle of the z = height plane, wound counter-clockwise seen from +z.
    CZelVVtx3List_Partition* AddFloorTriangle(const char* name, float x, float y, float size, float height,
                                              const CZelVStateNode* state = nullptr)
    {
        return AddTriangles(name, {x, y, height, x + size, y, height, x, y + size, height}, {0, 1, 2}, state);
    }

    // The search over every subdivision that the model runs without an octree.
    int SearchSubdivisions(const ZelFindPolyIn& query, ZelFindPolyResult& result)
    {
        float best = -1.0f;
        for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
        {
            ZelFindPolyResult fresh;
            if (s->FindClosestPolygon(query, fresh) && (best < 0 || fresh.distance < best))
            {
                best = fresh.distance;
                result = fresh;
            }
        }
        return best >= 0 ? 1 : 0;
    }

    static ZelFindPolyIn Ray(VTriple origin, VTriple direction, ZELDWORD flags = 0)
    {
        ZelFindPolyIn q;
        q.origin = origin;
        q.direction = direction;
        q.flags = flags;
        return q;
    }

    static std::vector<const CZelVOctreeNode*> Leaves(const CZelVOctreeNode* root)
    {
        T_ZELArray<const CZelVOctreeNode*> nodes;
        root->GetConstNodeArrayRecursive(nodes, 1, 1, -1);
        return std::vector<const CZelVOctreeNode*>(nodes.GetData(), nodes.GetData() + nodes.GetSize());
    }
};
