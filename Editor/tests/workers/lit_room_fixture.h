// A small lit room in a level's model for the bake tests: a floor, a block standing on it and a
// directional light from above, over the headless video driver. The level's quality property
// makes the bake longer (more lumels) when a test must catch it midway.
#pragma once

#include <string>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxVariant.h"
#include "zelVLight.h"
#include "zelVModel.h"
#include "zelVStateNode.h"

namespace editortest
{

constexpr int kRoomTiles = 4;
constexpr float kTileSide = 5.0f;

// False when the level's model could not be made.
inline bool BuildLitRoom(CTxBasicDominoSet& level, float quality)
{
    if (level.GetModel() == nullptr && level.LoadEmptyModel() == 0)
        return false;
    CZelVModel* model = level.GetModel();
    if (model == nullptr)
        return false;
    CZelVStateNode state;
    // The floor in tiles of their own, so the bake's progress comes in steps of about a tile.
    const float up[] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
    const ZELWORD floorIndices[] = {0, 1, 2, 0, 2, 3};
    for (int tile = 0; tile < kRoomTiles * kRoomTiles; ++tile)
    {
        const float x = kTileSide * static_cast<float>(tile % kRoomTiles);
        const float z = kTileSide * static_cast<float>(tile / kRoomTiles);
        const float floor[] = {x, 0, z, x, 0, z + kTileSide, x + kTileSide, 0, z + kTileSide, x + kTileSide, 0, z};
        const std::string name = "Floor" + std::to_string(tile);
        model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 4, floor, up, nullptr, nullptr, floorIndices, 6, name.c_str(), 0,
                                 &state);
    }
    // The block's top and one side, enough to cast a shadow on the floor.
    const float top[] = {8, 4, 8, 8, 4, 12, 12, 4, 12, 12, 4, 8};
    model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 4, top, up, nullptr, nullptr, floorIndices, 6, "Block", 0, &state);
    const float side[] = {8, 0, 8, 8, 4, 8, 12, 4, 8, 12, 0, 8};
    const float out[] = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
    const ZELWORD sideIndices[] = {0, 2, 1, 0, 3, 2};
    model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 4, side, out, nullptr, nullptr, sideIndices, 6, "Block", 0, &state);
    CZelVLight* sun = model->AddLight(nullptr);
    if (sun == nullptr)
        return false;
    sun->SetType(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL);
    sun->SetAmbientColor({0.1f, 0.1f, 0.1f, 1});
    sun->SetDiffuseColor({0.6f, 0.6f, 0.6f, 1});
    sun->SetDirection({0.3f, 1, 0.2f});
    level.SetProperty("LightMap_Quality", CTxVariant(quality));
    return true;
}

inline std::size_t LightMapCount(CTxBasicDominoSet& level)
{
    T_ZELArray<CZelVTexture*> maps;
    if (level.GetModel() != nullptr)
        level.GetModel()->GetLightMapTextures(maps);
    return maps.GetSize();
}

} // namespace editortest
