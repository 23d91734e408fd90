// A static triangle mesh made of video-engine faces, placed by the volume's matrix.
//
// Each face becomes one polygon of a tree collision. A mesh whose faces all lie in one plane gets
// one more polygon far below the level, so that the tree never collapses to a flat slab.
//
// The faces are either face objects or records of faces over partitions (ZelPMeshFace), which
// make the same mesh as faces made from them without a face object each: a record's plane is
// computed, through a face made for the moment, only where the deep polygon depends on it.
#pragma once

#include <vector>

#include "CZelPNewtonVolume.h"
#include "zelArray.h"
#include "zelPhysicsEngine.h"

class CZelVFace;

class CZelPNewtonPolyVolume : public CZelPNewtonVolume
{
public:
    // One corner list: count points of three floats each, valid during the call.
    typedef void (*PFNPOLYGONSINK)(void* context, int count, const float* corners);

    // Holds a reference to each face (null entries are left out).
    CZelPNewtonPolyVolume(const NewtonWorld* world, T_ZELArray<CZelVFace*>& faces, const float* matrix);
    // Copies the records' indices (entries without partition, without indices or of fewer than
    // three corners are left out). The partitions are not held: like a face's, each must outlive
    // the volume.
    CZelPNewtonPolyVolume(const NewtonWorld* world, const ZelPMeshFace* faces, ZELDWORD count, const float* matrix);
    ~CZelPNewtonPolyVolume() override;

    // The tree of the faces; null without faces.
    NewtonCollision* CreateCollision() override;

    // Hands every polygon the tree is built from, in order, to the sink: each face's corners
    // placed by the matrix, then the deep polygon when the faces are coplanar. A face whose
    // corners cannot all be read (no vertex array, an index past its end) is left out. Faces
    // over heap lists are read under a read lock of their heap, held from one such face to the
    // next of the same heap while the walk lasts (the sink must not write-lock that heap).
    // Planes are read (a stale one computed) only until two faces are found in different planes.
    void ForEachPolygon(PFNPOLYGONSINK sink, void* context);

private:
    // A face given as a record: its corners are m_Indices[first] onwards.
    struct Record
    {
        CZelVVtx3List_Partition* partition;
        std::size_t first;
        ZELDWORD count;
    };

    ZELDWORD FaceCount() const;
    Plane4 PlaneOf(ZELDWORD i) const;
    template <class Reader>
    bool PlaceCornersOf(ZELDWORD i, Reader& reader, std::vector<float>& corners) const;

    T_ZELArray<CZelVFace*> m_aFaces;
    std::vector<Record> m_Records;
    std::vector<ZELWORD> m_Indices;
};
