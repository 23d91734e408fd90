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
#pragma once

#include <memory>
#include <vector>

#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include "Collision.h"

namespace newton {

class TreeCollision : public Collision {
public:
    explicit TreeCollision(World& world);
    ~TreeCollision() override;

    void beginBuild();
    // Corners are read with the given stride; degenerate triangles are skipped.
    void addFace(int vertexCount, const float* vertices, int strideInBytes);
    void endBuild();

    int triangleCount() const { return int(m_triangleShapes.size()); }
    std::unique_ptr<BodyShape> makeBodyShape() override;
    TreeCollision* asTree() override { return this; }

private:
    void addCutTriangle(const btVector3& a, const btVector3& b, const btVector3& c);
    void addTriangle(const btVector3& a, const btVector3& b, const btVector3& c);
    // Marks the edges two triangles of one flat stretch or of a valley share, and
    // the corners all of whose edges are such, in the triangles' user indices
    // (TriangleFeatures.h).
    void markInternalFeatures();

    std::vector<std::unique_ptr<btTriangleShape>> m_triangleShapes;
    std::vector<std::unique_ptr<btCompoundShape>> m_chunks;
    std::unique_ptr<btCompoundShape> m_shape;
    bool m_building = false;
};

}  // namespace newton
