// Contacts of a box against a mesh triangle (the triangle first in the pair), the
// common case of a body standing, rocking or toppling on a level floor.
#pragma once

#include "OwnManifoldAlgorithm.h"

namespace newton {

// The two are apart or pressed together along one of thirteen axes: the
// triangle's normal, the box's three face normals and the nine crosses of a
// triangle edge with a box edge. The axis of least overlap (the triangle's face
// first, then the box's faces, then the edges; a later one wins only when it
// overlaps clearly less) says how they touch. Across the triangle's face, the
// box's face turned most towards it is cut to the triangle and the corners left
// become contacts: a box standing on a triangle gets its whole foot in one step.
// Across a box face, the triangle is cut to that face; across two edges, their
// closest points make one contact. As with Bullet's closest-point search and its
// turned repeats, contacts are found up to the manifold's breaking distance, and
// only within that distance of the deepest one. The box is its core (inside it by
// its margin) rounded by the margin, as the searches saw it: a box toppling over
// an edge rolls on the rounding, and a row of dominoes runs as fast as it did
// with the searches (2.5 % slower over sharp edges). A triangle too thin to have
// a normal (the tree drops those) or a placement that is not finite meets nothing.
class BoxTriangleCollision : public OwnManifoldAlgorithm {
public:
    BoxTriangleCollision(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                         const btCollisionObjectWrapper* body1);

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;

    using CreateFunc = CreateFuncOf<BoxTriangleCollision>;

private:
    void collide(const btCollisionObjectWrapper* triangle, const btCollisionObjectWrapper* box,
                 btManifoldResult* result) const;
};

}  // namespace newton
