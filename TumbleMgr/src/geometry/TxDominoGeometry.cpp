// The domino box, its atlas coordinates and the domino picture.
#include "TxDominoGeometry.h"

#include <cmath>
#include <cstring>
#include <random>

#include "TxMatrix.h"
#include "TxResources.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"

namespace
{

constexpr float kHalfWidth = 1.255f;
constexpr float kHeight = 5.01f;
constexpr float kHalfThickness = 0.5f;

// Sign of x, top (1) or bottom (0), sign of z of each vertex: front, back, then the side band.
struct Corner
{
    signed char x;
    signed char top;
    signed char z;
};
constexpr Corner kCorners[kTxDominoVertexCount] = {
    {-1, 1, 1}, {1, 1, 1},   {-1, 0, 1}, {1, 0, 1},  {1, 1, -1}, {-1, 1, -1}, {1, 0, -1}, {-1, 0, -1},
    {-1, 1, 1}, {-1, 1, -1}, {1, 1, 1},  {1, 1, -1}, {1, 0, 1},  {1, 0, -1},  {-1, 0, 1}, {-1, 0, -1},
};

constexpr ZELWORD kIndices[kTxDominoIndexCount] = {
    0,  2,  3,  1,  0,  3,  // front (z 0.5)
    5,  4,  7,  6,  7,  4,  // back (z -0.5)
    8,  10, 11, 9,  8,  11, // top
    10, 12, 13, 11, 10, 13, // side x 1.255
    12, 14, 15, 13, 12, 15, // bottom
    14, 8,  9,  15, 14, 9,  // side x -1.255
};

// The corner normal's components: (2.51, 5.01, 1) over its length, rounded once to single.
const double kNormalLength = std::sqrt(2.51 * 2.51 + 5.01 * 5.01 + 1.0);
const float kNormalX = float(2.51 / kNormalLength);
const float kNormalY = float(5.01 / kNormalLength);
const float kNormalZ = float(1.0 / kNormalLength);

constexpr float kCellWidth = 0.23f;
constexpr float kCellLeft = -0.01f;
constexpr float kCellHeight = 0.5f;
constexpr float kBandLeft = 0.88f;
constexpr float kBandRight = 0.97f;

// The picture grid: pitches along x (columns) and z (rows).
constexpr float kColumnPitch = 4.2585f;
constexpr float kRowPitch = 2.6104f;
constexpr float kQuarterTurn = 1.5707964f;

// The positions and corner normals of the 16 vertices, worked out once.
struct BoxTable
{
    VTriple positions[kTxDominoVertexCount];
    VTriple normals[kTxDominoVertexCount];
};

const BoxTable& Box()
{
    static const BoxTable table = []
    {
        BoxTable made{};
        for (ZELDWORD i = 0; i < kTxDominoVertexCount; ++i)
        {
            const Corner& corner = kCorners[i];
            const float sy = corner.top != 0 ? 1.0f : -1.0f;
            made.positions[i] = VTriple{float(corner.x) * kHalfWidth, corner.top != 0 ? kHeight : 0.0f,
                                        float(corner.z) * kHalfThickness};
            made.normals[i] = VTriple{float(corner.x) * kNormalX, sy * kNormalY, float(corner.z) * kNormalZ};
        }
        return made;
    }();
    return table;
}

// Sums and products of single-precision constants, rounded to single once at the end.
float Single(long double value)
{
    return float(value);
}

} // namespace

void TumbleMgr_FillDominoUVs(TXVtx3* vertices, int layout)
{
    if (vertices == nullptr)
        return;
    const int column = layout % 4;
    const int row = (layout / 4) % 2;
    const float u0 = Single((long double)column * kCellWidth + kCellLeft);
    const float u1 = Single((long double)u0 + kCellWidth);
    const float v0 = float(row) * kCellHeight;
    const float v1 = Single((long double)v0 - kCellHeight);
    const float faceU[4] = {u0, u1, u0, u1};
    const float faceV[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i)
    {
        vertices[i].u = vertices[i + 4].u = faceU[i];
        vertices[i].v = vertices[i + 4].v = faceV[i];
    }
    for (int i = 0; i < 8; ++i)
    {
        TXVtx3& vertex = vertices[8 + i];
        vertex.u = (i % 2) == 0 ? kBandLeft : kBandRight;
        vertex.v = float(i / 2) * 0.25f;
    }
}

void TumbleMgr_FillDominoVertices(TXVtx3* vertices, ZELWORD* indices, int layout)
{
    if (vertices != nullptr)
    {
        const BoxTable& box = Box();
        for (ZELDWORD i = 0; i < kTxDominoVertexCount; ++i)
        {
            vertices[i].pos = box.positions[i];
            vertices[i].normal = box.normals[i];
        }
        TumbleMgr_FillDominoUVs(vertices, layout);
    }
    if (indices != nullptr)
        std::memcpy(indices, kIndices, sizeof(kIndices));
}

void TumbleMgr_AddDominoPictureMesh(CZelVModel* model, int columns, int rows, CZelVMaterial* picture,
                                    T_ZELArray<CZelString*>* names)
{
    if (model == nullptr || columns <= 0)
        return;
    // The stock domino material: the registered one, else loaded for this picture (the model's
    // states keep their own references to it).
    CZelVMaterial* dominoMaterial = LoadResourceMaterial(103, "SURFACE", "DOMINO", TXMATERIAL_DETECT, 4);

    CZelVStateNode state;
    state.SetCull(ZEL_CULL_BACK);
    state.SetAmbient(Color4{0.5f, 0.5f, 0.5f, 1.0f});
    state.SetDiffuse(Color4{1.0f, 1.0f, 1.0f, 1.0f});
    state.SetSpecular(Color4{0.0f, 0.0f, 0.0f, 0.0f});

    // One domino with layout 0, turned a quarter about y: 1 thick along x, 2.51 wide along z,
    // its front face towards -x.
    TXVtx3 turned[kTxDominoVertexCount] = {};
    ZELWORD indices[kTxDominoIndexCount];
    TumbleMgr_FillDominoVertices(turned, indices, 0);
    float rotation[16];
    MatBuildAxisRotation(VTriple{0.0f, 1.0f, 0.0f}, kQuarterTurn, rotation);
    for (TXVtx3& vertex : turned)
    {
        MatTransformVertices(&vertex.pos, &vertex.pos, rotation, 1);
        MatTransformVertices(&vertex.normal, &vertex.normal, rotation, 1);
    }

    // The back faces only need to look varied: a fixed seed keeps pictures alike from run to run.
    std::minstd_rand faces(0x7D0u);
    float x = -(float(columns) * kColumnPitch) / 2.0f;
    for (int c = 0; c < columns; ++c, x += kColumnPitch)
    {
        const CZelString name = model->GetUniqueSubdivisionName("DominoPicture");
        if (names != nullptr)
            names->Add(new CZelString(name));
        float z = -(float(rows) * kRowPitch) / 2.0f;
        for (int r = 0; r < rows; ++r, z += kRowPitch)
        {
            TXVtx3 domino[kTxDominoVertexCount];
            for (ZELDWORD i = 0; i < kTxDominoVertexCount; ++i)
            {
                domino[i] = turned[i];
                domino[i].pos.x += x;
                domino[i].pos.z += z;
            }
            TumbleMgr_FillDominoUVs(domino, int(faces() % 32u));
            state.SetMaterial(dominoMaterial);
            model->AddPolygonToModel(ZEL_MESH_TRIANGLES, kTxDominoVertexCount, &domino[0].pos.x, &domino[0].normal.x,
                                     &domino[0].u, nullptr, indices + 6, kTxDominoIndexCount - 6, name,
                                     long(sizeof(TXVtx3)), &state);

            const float u0 = float(c) / float(columns);
            const float u1 = float(c + 1) / float(columns);
            const float v0 = 1.0f - float(r) / float(rows);
            const float v1 = 1.0f - float(r + 1) / float(rows);
            const float frontU[4] = {u1, u1, u0, u0};
            const float frontV[4] = {v0, v1, v0, v1};
            for (int i = 0; i < 4; ++i)
            {
                domino[i].u = frontU[i];
                domino[i].v = frontV[i];
            }
            state.SetMaterial(picture);
            model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 4, &domino[0].pos.x, &domino[0].normal.x, &domino[0].u,
                                     nullptr, indices, 6, name, long(sizeof(TXVtx3)), &state);
        }
        if (CZelVSubdivisionInfo* subdivision = model->GetSubdivision(name))
            subdivision->MergeLikePartitions();
    }
    state.SetMaterial(nullptr);
    if (dominoMaterial != nullptr)
        dominoMaterial->Release();
}
