/*
 * An axis-aligned box added to a model as one subdivision of its own, faces wound outwards:
 * the scene piece of the shadow and mirror tests and of the shadow benchmark.
 */
#pragma once

#include <array>
#include <vector>

#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVVtx3List_Partition.h"

inline CZelVVtx3List_Partition* zelAddBoxToModel(CZelVModel* model, const char* name, const VTriple& low,
                                                 const VTriple& high, const CZelVStateNode& state)
{
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> texCoords;
    std::vector<ZELWORD> indices;
    // Each face: normal, then four corners counter-clockwise seen from outside.
    const float x0 = low.x, y0 = low.y, z0 = low.z, x1 = high.x, y1 = high.y, z1 = high.z;
    const std::array<std::array<float, 15>, 6> faces = {{
        {0, 1, 0, x0, y1, z1, x1, y1, z1, x1, y1, z0, x0, y1, z0},
        {0, -1, 0, x0, y0, z0, x1, y0, z0, x1, y0, z1, x0, y0, z1},
        {0, 0, 1, x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1},
        {0, 0, -1, x1, y0, z0, x0, y0, z0, x0, y1, z0, x1, y1, z0},
        {1, 0, 0, x1, y0, z1, x1, y0, z0, x1, y1, z0, x1, y1, z1},
        {-1, 0, 0, x0, y0, z0, x0, y0, z1, x0, y1, z1, x0, y1, z0},
    }};
    for (const auto& face : faces)
    {
        const ZELWORD base = ZELWORD(positions.size() / 3);
        for (int corner = 0; corner < 4; ++corner)
        {
            positions.insert(positions.end(), {face[3 + corner * 3], face[4 + corner * 3], face[5 + corner * 3]});
            normals.insert(normals.end(), {face[0], face[1], face[2]});
            texCoords.insert(texCoords.end(), {corner == 1 || corner == 2 ? 1.0f : 0.0f, corner >= 2 ? 1.0f : 0.0f});
        }
        indices.insert(indices.end(),
                       {base, ZELWORD(base + 1), ZELWORD(base + 2), base, ZELWORD(base + 2), ZELWORD(base + 3)});
    }
    return model->AddPolygonToModel(ZEL_MESH_TRIANGLES, ZELDWORD(positions.size() / 3), positions.data(),
                                    normals.data(), texCoords.data(), nullptr, indices.data(), ZELDWORD(indices.size()),
                                    name, 0, &state);
}
