// The simulation's inner choices, sized for the game's units: lengths in model
// units (a domino is 2.51 x 5.01 x 1), gravity about 980 units/s^2 (applied by
// the game), a fixed step of 0.0125 s.
#pragma once

#include <LinearMath/btScalar.h>

namespace newton::tuning {

// Collision margin of convex shapes; smaller shapes use a fifth of their smallest
// half extent. Box and cylinder margins lie inside the shape, so sizes are exact.
inline constexpr btScalar kConvexMargin = 0.04f;

// Solver iterations of the fast and the exact model. Tall thin boxes standing
// side by side need more than Bullet's default of 10 to rest without creeping.
inline constexpr int kFastIterations = 20;
inline constexpr int kExactIterations = 40;

// A body sleeps once it has stayed below both speeds for kSleepTime seconds
// (5 units/s is 5 cm/s in the game's units). Lower limits keep a row of
// toppled dominoes leaning on each other awake for good: their contacts jitter
// by a few units per second.
inline constexpr btScalar kSleepLinearSpeed = 5.0f;   // units/s
inline constexpr btScalar kSleepAngularSpeed = 1.0f;  // rad/s
inline constexpr btScalar kSleepTime = 0.5f;
// A body that has settled (waiting to sleep) moves again only past this many
// times both speeds (see DynamicsWorld::updateActivationState).
inline constexpr btScalar kSettledWakeFactor = 2.0f;

// Contact manifolds and pair algorithms a world keeps ready (see World). A toppling
// row keeps a few hundred of each around its front (at most about 270 manifolds and
// 370 algorithms at the end of a step in a 4096-domino row or serpentine); a step
// that needs more takes them from the heap. Each pooled manifold costs about 900 bytes.
inline constexpr int kManifoldPool = 512;
inline constexpr int kAlgorithmPool = 512;

// Longest edge of a tree collision's triangles; longer ones are split, because
// GJK loses precision against triangles far larger than the shape it meets.
inline constexpr btScalar kMaxTriangleEdge = 25.0f;

// Tree faces are cut by a grid of squares of this size in the plane they face
// most; the two triangles of a square have edges up to kMaxTriangleEdge.
inline constexpr btScalar kTreeCellSize = kMaxTriangleEdge * btScalar(0.70710678);

// Triangles of the tree meshes kept after their trees are released, for trees of the
// same faces made later (a level loaded again); about 250 bytes each.
inline constexpr int kTreeMeshesKept = 200000;

// Box shapes (with their face data) kept after their last body is gone, for bodies
// of the same sizes made later (a level loaded again); a level uses a few dozen sizes.
inline constexpr int kBoxShapesKept = 128;

// Edge of the cubic regions whose triangles form one chunk of a tree collision.
inline constexpr btScalar kTreeChunkSize = 100.0f;

// A tree collision's corners closer than this are one corner of its surface: the
// corners its cuts make for two neighbouring triangles differ by rounding only.
inline constexpr btScalar kTreeCornerWeld = 0.001f;
// Two of a tree's triangles that share an edge and whose normals differ by less
// than about one degree (cosine above this) make one flat stretch of surface:
// their edge is no edge of the surface (see TriangleFeatures.h).
inline constexpr btScalar kFlatEdgeCosine = 0.99985f;

// Two of a tree's triangles whose shared edge bends the surface by less than
// about 45 degrees (cosine above this) make a valley seen from the side they
// bend towards, where the edge is no edge a ball can touch on its own (see
// TriangleFeatures.h); a steeper bend stays an edge.
inline constexpr btScalar kValleyBendCosine = 0.7f;
// A mesh corner lies along a valley only where every triangle around it faces
// within about 60 degrees of the side it is seen from (cosine above this): a
// wall standing on a floor keeps its foot's corners.
inline constexpr btScalar kValleyFacingCosine = 0.5f;

// Padding of a mesh triangle's bounds, so resting contacts are not lost to rounding.
inline constexpr btScalar kTriangleBoundsPad = 0.1f;

// Continuous collision: a body moving more than this fraction of its smallest
// half extent in one step is swept with a sphere of the second fraction.
inline constexpr btScalar kCcdThresholdFraction = 0.5f;
inline constexpr btScalar kCcdSphereFraction = 0.5f;

// Relative sliding speed below which a contact uses the static friction. Below
// the sleeping speed, so that contact jitter in a resting pile does not switch
// it to kinetic friction and let the pile creep.
inline constexpr btScalar kStaticFrictionSpeed = 5.0f;

// Approach speeds below this get no bounce, so resting contacts stay quiet.
inline constexpr btScalar kRestitutionThreshold = 5.0f;

// Penetration recovery (fraction per step, velocity level: split impulses are
// off, see World) of a contact with softness 0; softness s scales it by (1 - s).
inline constexpr btScalar kContactErp = 0.2f;

// Library defaults of a material pair.
inline constexpr btScalar kDefaultSoftness = 0.1f;
inline constexpr btScalar kDefaultElasticity = 0.4f;
inline constexpr btScalar kDefaultStaticFriction = 0.9f;
inline constexpr btScalar kDefaultKineticFriction = 0.5f;

}  // namespace newton::tuning
