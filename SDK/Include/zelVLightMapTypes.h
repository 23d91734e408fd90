// Plain records of the light-map bake, shared by the processor, its packing trees and the faces.
#pragma once

#include <cmath>

#include "zelMathTypes.h"
#include "zelTypes.h"

class CLightRectNode;
class CZelVFace;
class CZelVLight;
class CZelVOctreeNode;
class CZelVSubdivisionInfo;
class CZelVVtx3List_Partition;

// A light of the bake and the octree leaf holding its position (point and spot lights), looked
// up once per bake before any lumel thread starts.
struct LightMapLightInfo
{
    CZelVLight* light = nullptr;
    int leafKnown = 0;
    CZelVOctreeNode* leaf = nullptr;
};

// A subdivision that takes part in the bake.
struct SubdivisionLightMapData
{
    CZelVSubdivisionInfo* subdivision = nullptr;
    void* reserved0 = nullptr;
    void* reserved1 = nullptr;
};

// One light-mapped face: where it lies in its plane and where it is placed in a light map.
struct FaceArrayElement
{
    CZelVVtx3List_Partition* partition = nullptr; // null for an unused element
    CLightRectNode* rectangle = nullptr;          // null until placed
    CZelVFace* face = nullptr;
    float width = 0.0f;  // extent along the first planar axis, world units
    float height = 0.0f; // extent along the second planar axis
    // Dominant axis of the face normal: 0 x (planar axes z, y), 1 y (x, z), 2 z (x, y).
    int axis = 0;
    float uOrigin = 0.0f;
    float vOrigin = 0.0f;
    // Lumels per world unit; -1 for a face that can never be placed.
    float uScale = 0.0f;
    float vScale = 0.0f;
    const Plane4* plane = nullptr;

    // The face's lumels with a border of two on every side. A face that cannot be placed
    // (a scale that is not positive) answers a size no texture takes.
    float LumelWidth() const { return LumelSide(uScale, width); }
    float LumelHeight() const { return LumelSide(vScale, height); }
    float Area() const { return LumelWidth() * LumelHeight(); }

    static float LumelSide(float scale, float extent)
    {
        if (!(scale > 0.0f))
            return kNeverFits;
        const float side = std::ceil(scale * extent) + 4.0f;
        return side < kNeverFits ? side : kNeverFits;
    }
    // Larger than any light-map texture; finite, so areas stay comparable.
    static constexpr float kNeverFits = 1.0e9f;
};
