// The one domino shape every domino is drawn with: a box 2.51 wide, 5.01 high and 1 thick,
// standing on y = 0, textured from a 4 x 2 atlas of faces plus a strip for the sides, and the
// domino picture built from a grid of such dominoes. The fill functions allocate nothing and keep
// no state; any thread may call them.
#pragma once

#include "TxVideoModule.h"
#include "zelArray.h"
#include "zelString.h"

class CZelVMaterial;
class CZelVModel;

constexpr ZELDWORD kTxDominoVertexCount = 16;
constexpr ZELDWORD kTxDominoIndexCount = 36;

// Writes the 16 vertices (position, unit corner normal, texture coordinates of the layout; the
// colour is left as it was) and the 36 indices (front, back, top, side +x, bottom, side -x; two
// triangles each). The caller provides room for both.
TX_EXPORT_C void TumbleMgr_FillDominoVertices(TXVtx3* vertices, ZELWORD* indices, int layout);
// Writes only the texture coordinates of the 16 vertices. The layout picks the atlas cell of
// the front and back faces: column layout % 4, row (layout / 4) % 2, both truncating (negative
// layouts give negative cells); the side band always uses the strip u 0.88 to 0.97.
TX_EXPORT_C void TumbleMgr_FillDominoUVs(TXVtx3* vertices, int layout);
// Adds a picture of columns x rows dominoes lying on their backs to the model, one subdivision
// per column (names from "DominoPicture", each appended to names as a new string the list owns
// when names is not null). Every domino's front face shows its share of the picture material;
// its other faces use the stock domino material with a varied atlas cell. Nothing for a null
// model or a count below 1 (with rows below 1 the column names are still taken and listed).
TX_EXPORT_C void TumbleMgr_AddDominoPictureMesh(CZelVModel* model, int columns, int rows, CZelVMaterial* picture,
                                                T_ZELArray<CZelString*>* names);
