// Which edges and corners of a mesh triangle lie inside a flat stretch of its
// mesh. A tree collision splits its faces into many triangles (see
// TreeCollision); the edges it makes between two triangles of one flat stretch,
// and the corners all of whose edges are such, are no edges of the surface: a
// body touching one touches the flat surface there. The tree marks them in each
// triangle shape's user index when it is built; a triangle from anywhere else
// keeps Bullet's -1 and counts as having none. The cuts also leave slivers two
// of whose corners coincide within rounding: such a triangle lies along its
// neighbours' edges, and its normal is whatever the rounding makes it; it is
// marked as a sliver.
#pragma once

#include <BulletCollision/CollisionShapes/btCollisionShape.h>

namespace newton::triangle_features {

// Edge i runs from corner i to corner (i + 1) % 3, as btTriangleShape::getEdge gives it.
inline constexpr int kInternalEdge0 = 1;
inline constexpr int kInternalCorner0 = 1 << 3;
inline constexpr int kSliver = 1 << 6;
inline constexpr int kAll = (1 << 7) - 1;

inline int of(const btCollisionShape& triangle)
{
    const int index = triangle.getUserIndex();
    return index >= 0 && index <= kAll ? index : 0;
}

inline bool internalEdge(int features, int edge)
{
    return (features & (kInternalEdge0 << edge)) != 0;
}

inline bool internalCorner(int features, int corner)
{
    return (features & (kInternalCorner0 << corner)) != 0;
}

inline bool sliver(int features)
{
    return (features & kSliver) != 0;
}

}  // namespace newton::triangle_features
