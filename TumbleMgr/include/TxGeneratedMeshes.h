// Geometry the game core generates for its shapes and volumes: the UV sphere and the capped
// cylinder, as arrays of 48-byte vertices and 16-bit indices that the caller provides. The angle
// of a full turn is kTxFullTurn (not the exact 2 pi), so that generated meshes are the same
// everywhere they are built. The functions allocate nothing and keep no state.
#pragma once

#include "TxVideoModule.h"

constexpr float kTxFullTurn = 6.28318f;

// (n + 1) squared vertices and 6 n squared indices for a sphere of detail n.
TX_API ZELDWORD GetSphereVertexCount(ZELDWORD n);
TX_API ZELDWORD GetSphereIndexCount(ZELDWORD n);
// Fills the arrays (of the sizes above) with a sphere of the radius about the origin: rows from
// the top pole (+y) to the bottom one, columns around y, normals outwards (inwards, with the
// triangles turned, when inward is set), colour white. The indices address the vertices only
// while (n + 1) squared stays within 16 bits (n up to 255).
TX_API void BuildUVSphere(ZELDWORD n, float radius, TXVtx3* vertices, ZELWORD* indices, int inward);

// 6 n vertices and 12 n - 12 indices for a cylinder of n sides (n from 3 to 1000).
TX_API ZELDWORD GetCylinderVertexCount(ZELDWORD n);
TX_API ZELDWORD GetCylinderIndexCount(ZELDWORD n);
// Fills the arrays with a cylinder of n ring vertices (the last one repeats the first), the
// radius, and the length along the axis: bottom cap, top cap, then four vertices per side quad;
// caps face along -axis and +axis (their fans interleaved: a bottom triangle, then a top one),
// colour white. Positions are moved by minus half the length
// along x and z, then mapped by the matrix as points (null: identity); normals are not mapped.
TX_API void BuildCylinderMesh(ZELDWORD n, float radius, float length, const VTriple& axis, const float* matrix,
                              TXVtx3* vertices, ZELWORD* indices);

// The display meshes of the unit collision volumes, in the volume's own frame.
constexpr ZELDWORD kTxUnitBoxVertexCount = 8;
constexpr ZELDWORD kTxUnitBoxIndexCount = 36;
constexpr ZELDWORD kTxUnitCylinderVertexCount = 72;
constexpr ZELDWORD kTxUnitCylinderIndexCount = 132;
// The cube from -0.5 to 0.5: corner k has x = +0.5 with bit 0 of k, z with bit 1, y with bit 2;
// its normal is its position, texture coordinates and colour zero; 12 triangles.
TX_API void BuildUnitBox(TXVtx3* vertices, ZELWORD* indices);
// The cylinder of radius 0.5 about y from y = -0.5 to 0.5: a ring of 11 sides (its twelfth vertex
// repeats the first), bottom cap, top cap, then four vertices per side; white.
TX_API void BuildUnitCylinder(TXVtx3* vertices, ZELWORD* indices);

class CTxWorldObject;
class CTxModelSubdivisionInfo;

// Adds a box to the object's part through its AddPolygon in the info's render state: edges
// width·p1, length·p2 and height·up from the origin, centred on the middle of its axis-aligned
// bounds, mapped by the matrix as points (null: identity); 36 vertices (12 flat-shaded triangles,
// no index list), colour zero.
TX_API void AddBoxPolygons(CTxWorldObject* object, CTxModelSubdivisionInfo* info, const float* matrix, float width,
                           float length, float height, const VTriple& p1, const VTriple& p2, const VTriple& up);
// Adds the cylinder of BuildCylinderMesh (n from 3 to 1000; nothing otherwise) through the
// object's AddPolygon.
TX_API void AddCylinderPolygons(CTxWorldObject* object, CTxModelSubdivisionInfo* info, const float* matrix, ZELDWORD n,
                                float radius, float length, const VTriple& axis);

class CZelVVtx3List_Partition;

// The pick faces of the level's shared domino model: BuildDominoFaceList, TxDomino.h.
