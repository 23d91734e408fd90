// A static triangle mesh made of video-engine faces, placed by the volume's matrix.
//
// Each face becomes one polygon of a tree collision. A mesh whose faces all lie in one plane gets
// one more polygon far below the level, so that the tree never collapses to a flat slab.
#pragma once

#include "CZelPNewtonVolume.h"
#include "zelArray.h"

class CZelVFace;

class CZelPNewtonPolyVolume : public CZelPNewtonVolume
{
public:
    // One corner list: count points of three floats each, valid during the call.
    typedef void (*PFNPOLYGONSINK)(void* context, int count, const float* corners);

    // Holds a reference to each face (null entries are left out).
    CZelPNewtonPolyVolume(const NewtonWorld* world, T_ZELArray<CZelVFace*>& faces, const float* matrix);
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
    T_ZELArray<CZelVFace*> m_aFaces;
};
