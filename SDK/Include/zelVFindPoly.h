// The query and the answer of a polygon pick: which face a ray hits first. Partitions,
// subdivisions, the model and its octree all answer with the same records.
#pragma once

#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelTypes.h"

class CZelVFace;
class CZelVOctreeNode;
class CZelVSubdivisionInfo;
class CZelVVtx3List_Partition;

// Query flags.
constexpr ZELDWORD ZEL_FINDPOLY_OPAQUE_ONLY = 0x1u;   // skip faces of translucent states (octree)
constexpr ZELDWORD ZEL_FINDPOLY_OCTREE_ONLY = 0x2u;   // the model searches its octree only
constexpr ZELDWORD ZEL_FINDPOLY_NO_LOCK = 0x4u;       // read vertex heaps without locking
constexpr ZELDWORD ZEL_FINDPOLY_LIGHTMAP_CAST = 0x8u; // skip subdivisions hidden from light-map rays
constexpr ZELDWORD ZEL_FINDPOLY_BACK_FACES = 0x10u;   // faces turned away can be hit
constexpr ZELDWORD ZEL_FINDPOLY_COLLECT = 0x20u;      // list every hit subdivision
constexpr ZELDWORD ZEL_FINDPOLY_ALL = 0x80000000u;    // back faces and collecting together

struct ZelFindPolyIn
{
    VTriple origin;
    // Need not be of unit length: distances are in multiples of it.
    VTriple direction;
    // When set, faces are tested as transformed by these 16 floats and bounds are not tested.
    const float* matrix = nullptr;
    // The leaf the octree walk starts in (the light-map bake passes the light's leaf).
    CZelVOctreeNode* octreeNode = nullptr;
    // Limits the model's search to the subdivision of that name.
    const char* subdivisionName = nullptr;
    ZELDWORD flags = 0;
    // When not negative, a face met farther along the ray (in multiples of direction) is no
    // answer: a search that already holds a hit asks the rest for nearer ones only.
    float farthest = -1.0f;
};

struct ZEL_API ZelFindPolyResult
{
    ZelFindPolyResult() = default;
    ZelFindPolyResult(const ZelFindPolyResult& other) { CopyFrom(other); }
    ZelFindPolyResult& operator=(const ZelFindPolyResult& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }
    // Every field, the hit lists replaced by copies of the other's.
    void CopyFrom(const ZelFindPolyResult& other);

    const char* subdivisionName = nullptr;
    // The array the hit face's indices refer to.
    const VTriple* vertices = nullptr;
    const ZELWORD* indices = nullptr;
    const Plane4* plane = nullptr;
    float hitPoint[3] = {0.0f, 0.0f, 0.0f};
    ZELWORD value16 = 0;
    ZELDWORD value32 = 0;
    CZelVVtx3List_Partition* partition = nullptr;
    CZelVFace* face = nullptr;
    // Ray parameter of the hit: hit point = origin + distance × direction.
    float distance = -1.0f;
    // Filled when collecting: each hit subdivision once, with its distance alongside.
    T_ZELArray<CZelVSubdivisionInfo*> hitSubdivisions;
    T_ZELArray<float> hitDistances;
};
