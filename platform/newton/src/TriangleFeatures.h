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
//
// Where the surface bends gently into a valley (two triangles' shared edge seen
// from the side their surface bends towards, as inside a bore or a gutter) the edge
// is no edge a body can touch on its own either: a ball pressed into the valley
// touches the faces on both sides, and the contacts of the edge and of its
// corners, once it sinks in, push along lines that are no normals of the
// surface: at each corner along the valley's floor, back against its motion.
// Such edges, and the corners all of whose edges are flat or
// valleys seen from one side, are marked for that side of the triangle: its
// front, where its winding normal (v1 - v0) x (v2 - v0) points, or its back.
#pragma once

#include <BulletCollision/CollisionShapes/btCollisionShape.h>

namespace newton::triangle_features {

// Edge i runs from corner i to corner (i + 1) % 3, as btTriangleShape::getEdge gives it.
inline constexpr int kInternalEdge0 = 1;
inline constexpr int kInternalCorner0 = 1 << 3;
inline constexpr int kSliver = 1 << 6;
inline constexpr int kValleyEdgeFront0 = 1 << 7;
inline constexpr int kValleyEdgeBack0 = 1 << 10;
inline constexpr int kValleyCornerFront0 = 1 << 13;
inline constexpr int kValleyCornerBack0 = 1 << 16;
inline constexpr int kAll = (1 << 19) - 1;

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

// Whether the edge is no edge of the surface seen from the triangle's front or back.
inline bool hiddenEdge(int features, int edge, bool front)
{
    return internalEdge(features, edge) || (features & ((front ? kValleyEdgeFront0 : kValleyEdgeBack0) << edge)) != 0;
}

inline bool hiddenCorner(int features, int corner, bool front)
{
    return internalCorner(features, corner) ||
           (features & ((front ? kValleyCornerFront0 : kValleyCornerBack0) << corner)) != 0;
}

inline bool sliver(int features)
{
    return (features & kSliver) != 0;
}

}  // namespace newton::triangle_features
