// Contacts of a sphere against a mesh triangle, in either order.
#pragma once

#include "OwnManifoldAlgorithm.h"

namespace newton {

// Bullet's sphere against a triangle: the closest point of the triangle to the
// sphere's centre, pushing along the line from it to the centre. Where that
// point lies on an edge or corner the tree made inside a flat stretch of its
// surface (TriangleFeatures.h), the contact is the one with the triangle's plane
// instead: the push is along the face normal, through the centre. Otherwise a
// ball sunk into a floor beside such an edge (a fast ball is swept to a stop up
// to half its radius deep) is pushed sideways off the neighbouring triangle's
// edge, and rolls away spinning from where it landed. So too along a gentle
// valley seen from its inside: a marble rolling round a bore would otherwise meet
// the corners along its creases as bumps. Real edges, where the surface bends
// away or steeply, stay edges: a ball rolls over a step's rim. A sliver the tree's
// cuts left (its normal only rounding) meets no sphere: its neighbours do.
class SphereTriangleCollision : public OwnManifoldAlgorithm {
public:
    SphereTriangleCollision(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                            const btCollisionObjectWrapper* body1);

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;

    using CreateFunc = CreateFuncOf<SphereTriangleCollision>;
};

}  // namespace newton
