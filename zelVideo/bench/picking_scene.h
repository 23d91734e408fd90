// The picking benchmark's scenes, shared with the octree tests so that the rays timed there are
// the rays whose answers are checked: count subdivisions of scattered triangles in a cube of
// 1,000 units (one subdivision spans the whole cube, several sit each around its own centre) and
// rays from random points inside towards other random points. The same seed gives the same
// model and rays.
#pragma once

#include <cstdio>
#include <random>
#include <vector>

#include "zelVFindPoly.h"
#include "zelVModel.h"
#include "zelVStateNode.h"

namespace picking_scene
{
constexpr float kExtent = 1000;
constexpr unsigned kSeed = 17;

// count triangles around centre within radius (the whole cube when radius is 0).
inline void AddScatter(CZelVModel* model, const char* name, int count, std::mt19937& rng, VTriple centre, float radius)
{
    std::uniform_real_distribution<float> whole(10, kExtent - 10), near(-radius, radius), offset(-6, 6);
    auto where = [&](int axis) {
        const float c = axis == 0 ? centre.x : (axis == 1 ? centre.y : centre.z);
        return radius > 0 ? c + near(rng) : whole(rng);
    };
    std::vector<float> positions;
    std::vector<ZELWORD> indices;
    CZelVStateNode state;
    for (int t = 0; t < count; ++t)
    {
        const float c[3] = {where(0), where(1), where(2)};
        for (int k = 0; k < 3; ++k)
        {
            positions.insert(positions.end(), {c[0] + offset(rng), c[1] + offset(rng), c[2] + offset(rng)});
            indices.push_back(ZELWORD(indices.size()));
        }
        // One list holds at most 0xFFFF vertices.
        if (indices.size() + 3 > 0xFFF0 || t + 1 == count)
        {
            model->AddPolygonToModel(ZEL_MESH_TRIANGLES, ZELDWORD(positions.size() / 3), positions.data(), nullptr,
                                     nullptr, nullptr, indices.data(), ZELDWORD(indices.size()), name, 0, &state);
            positions.clear();
            indices.clear();
        }
    }
}

// Fills the model and answers the rays, rayCount of them.
inline std::vector<ZelFindPolyIn> Build(CZelVModel* model, int subdivisions, int trianglesEach, int rayCount)
{
    std::mt19937 rng(kSeed);
    char name[32];
    std::uniform_real_distribution<float> place(40, kExtent - 40);
    for (int s = 0; s < subdivisions; ++s)
    {
        std::snprintf(name, sizeof name, "part%d", s);
        // Objects of many parts sit in their own places; a single part spans the model.
        const VTriple centre{place(rng), place(rng), place(rng)};
        AddScatter(model, name, trianglesEach, rng, centre, subdivisions > 1 ? 25.0f : 0.0f);
    }
    // Rays from inside the model towards random points, as a shadow ray or a pick would run.
    std::uniform_real_distribution<float> inside(0, kExtent);
    std::vector<ZelFindPolyIn> rays(static_cast<size_t>(rayCount));
    for (ZelFindPolyIn& q : rays)
    {
        q.origin = VTriple{inside(rng), inside(rng), inside(rng)};
        const VTriple to{inside(rng), inside(rng), inside(rng)};
        q.direction = VTriple{to.x - q.origin.x, to.y - q.origin.y, to.z - q.origin.z};
    }
    return rays;
}
} // namespace picking_scene
