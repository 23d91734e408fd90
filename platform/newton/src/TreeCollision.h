// A static triangle mesh built face by face. Faces are convex polygons; they are
// fanned into triangles, and those are cut into compact pieces by a grid.
//
// The triangles become compound children rather than a Bullet triangle mesh: a
// mesh shares one four-point contact manifold among all the triangles a body
// touches, and on a floor split into triangles that manifold keeps swapping
// points between neighbours, so tall boxes rock and creep. As compound children
// every touched triangle keeps its own manifold. The triangles are grouped by
// region into chunks, themselves the children of the top compound, because
// Bullet sizes per-pair bookkeeping by the number of children it meets.
//
// The edges and corners the builder makes inside a flat stretch (by fanning,
// cutting and splitting) are marked as such, so that a ball touching one is
// pushed off the flat surface rather than off the edge (see SphereTriangleCollision);
// so are the edges and corners along a valley of the surface, for the side
// the valley opens towards.
//
// The built triangles are read-only once built, and every tree built from the
// same faces (the same corners bit for bit, in the same order) shares them, in
// whatever world: a level that is loaded again builds none of its meshes anew.
// The meshes of the last trees released are kept for a while (see
// tuning::kTreeMeshesKept) for that reason. A kept mesh holds everything the
// build made (the triangles with their marked edges, the regions and their
// bounding trees, the top compound), so a tree of the same faces built again
// only compares its faces with those of the kept meshes.
//
// Trees are built by whichever thread makes its world's bodies: the list of
// kept meshes has its own lock, and a mesh, shared by reference count, lives
// while a tree (held by every body made from it) or the list holds it.
#pragma once

#include <memory>
#include <vector>

#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include "Collision.h"

namespace newton {

// What a tree is built into; shared read-only by the trees of the same faces.
struct TreeMesh;

class TreeCollision : public Collision {
public:
    explicit TreeCollision(World& world);
    ~TreeCollision() override;

    void beginBuild();
    // Corners are read with the given stride; degenerate triangles are skipped.
    void addFace(int vertexCount, const float* vertices, int strideInBytes);
    void endBuild();

    int triangleCount() const;
    std::unique_ptr<BodyShape> makeBodyShape() override;
    TreeCollision* asTree() override { return this; }

private:
    // The faces as given: each face's corner count, and all corners in order.
    std::vector<int> m_faceCounts;
    std::vector<float> m_faceCorners;
    std::shared_ptr<const TreeMesh> m_mesh;
    bool m_building = false;
};

}  // namespace newton
