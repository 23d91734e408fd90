// The domino box (positions, unit corner normals, indices), its atlas cells by layout with the
// single-precision rule, and the domino picture built into a model of the headless engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxDominoGeometry.h"
#include "TxSubdivision.h"
#include "TxZelVideoModule.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVTestDriver.h"
#include "zelVVertexBuffer.h"
#include "zelVideoInit.h"

namespace
{

// Holds one filled domino: vertices 0 to 3 are the face at z = 0.5, 4 to 7 the face at z = -0.5,
// and 8 to 15 repeat the corners for the band around the edge, so that the band can have texture
// coordinates of its own.
struct Box
{
    TXVtx3 vertices[kTxDominoVertexCount];
    ZELWORD indices[kTxDominoIndexCount];
};

Box MakeBox(int layout)
{
    Box box;
    // The fill pattern marks every byte before the builder runs, so a test can tell a field the
    // builder wrote from one it left alone. Without it the colour check below would read
    // indeterminate memory.
    std::memset(&box, 0xA5, sizeof(box));
    TumbleMgr_FillDominoVertices(box.vertices, box.indices, layout);
    return box;
}

} // namespace

TEST(DominoGeometry, PositionsNormalsAndIndicesDescribeTheClosedBox)
{
    const Box box = MakeBox(0);
    // The box stands on y = 0 and is centred in x and z: 2.51 wide, 5.01 high and 1 thick. The z =
    // -0.5 face starts at +x, so seen from behind its vertices also run left to right, top row
    // first.
    const float expected[kTxDominoVertexCount][3] = {
        {-1.255f, 5.01f, 0.5f}, {1.255f, 5.01f, 0.5f},   {-1.255f, 0, 0.5f},    {1.255f, 0, 0.5f},
        {1.255f, 5.01f, -0.5f}, {-1.255f, 5.01f, -0.5f}, {1.255f, 0, -0.5f},    {-1.255f, 0, -0.5f},
        {-1.255f, 5.01f, 0.5f}, {-1.255f, 5.01f, -0.5f}, {1.255f, 5.01f, 0.5f}, {1.255f, 5.01f, -0.5f},
        {1.255f, 0, 0.5f},      {1.255f, 0, -0.5f},      {-1.255f, 0, 0.5f},    {-1.255f, 0, -0.5f},
    };
    for (ZELDWORD i = 0; i < kTxDominoVertexCount; ++i)
    {
        SCOPED_TRACE(i);
        const TXVtx3& v = box.vertices[i];
        EXPECT_EQ(v.pos.x, expected[i][0]);
        EXPECT_EQ(v.pos.y, expected[i][1]);
        EXPECT_EQ(v.pos.z, expected[i][2]);
        // Corner normals: the signs of the corner, unit length, (0.4410, 0.8802, 0.1757) in size.
        const float length = std::sqrt(v.normal.x * v.normal.x + v.normal.y * v.normal.y + v.normal.z * v.normal.z);
        EXPECT_NEAR(length, 1.0f, 1e-6f);
        // These sizes are the direction from the box centre (0, 2.505, 0) to a corner: (1.255,
        // 2.505, 0.5) has length 2.846, and 1.255 / 2.846 = 0.4410, 2.505 / 2.846 = 0.8802, 0.5 /
        // 2.846 = 0.1757.
        EXPECT_NEAR(std::fabs(v.normal.x), 0.4410f, 1e-4f);
        EXPECT_NEAR(std::fabs(v.normal.y), 0.8802f, 1e-4f);
        EXPECT_NEAR(std::fabs(v.normal.z), 0.1757f, 1e-4f);
        EXPECT_EQ(std::signbit(v.normal.x), std::signbit(v.pos.x));
        // The bottom corners lie at y = 0 with a normal that points down, so comparing sign bits
        // as for x and z would fail there; "above zero" splits top from bottom correctly.
        EXPECT_EQ(v.normal.y > 0, v.pos.y > 0);
        EXPECT_EQ(std::signbit(v.normal.z), std::signbit(v.pos.z));
    }
    // Twelve triangles: two for each large face, then eight for the band, which goes over the top
    // (8 to 11), down the +x side (10 to 13), along the bottom (12 to 15) and up the -x side,
    // closing on vertices 8 and 9 again. The order within a triangle sets its winding, so the
    // comparison is exact.
    const ZELWORD indices[kTxDominoIndexCount] = {0,  2,  3,  1,  0,  3,  5,  4,  7,  6,  7,  4,
                                                  8,  10, 11, 9,  8,  11, 10, 12, 13, 11, 10, 13,
                                                  12, 14, 15, 13, 12, 15, 14, 8,  9,  15, 14, 9};
    EXPECT_EQ(std::memcmp(box.indices, indices, sizeof(indices)), 0);
    // The colour bytes are left as the caller had them.
    for (const TXVtx3& v : box.vertices)
    {
        // Copies the first four bytes of the colour as raw bits, whatever the member's type. All
        // pattern bytes are equal, so byte order does not affect the expected number.
        std::uint32_t colour = 0;
        std::memcpy(&colour, &v.color, sizeof(colour));
        EXPECT_EQ(colour, 0xA5A5A5A5u);
    }
}

TEST(DominoGeometry, LayoutsPickTheAtlasCellWithTruncatingDivision)
{
    // One layout with its expected cell: u0 and u1 are the left and right edges, v0 belongs to the
    // first two vertices of a face and v1 to the last two.
    struct Case
    {
        int layout;
        float u0, u1, v0, v1;
    };
    // u0 = column x 0.23 - 0.01 and u0 + 0.23 rounded to single from extended precision.
    const auto single = [](long double value) { return float(value); };
    const float u0Layout5 = single((long double)1 * 0.23f + -0.01f);
    const float u0Minus1 = single((long double)-1 * 0.23f + -0.01f);
    // The values fit a division by 4, with the remainder as column and the parity of the quotient
    // as row. Layout 5 gives column 1 and row 1 (v from 0.5 to 0); layout 9 gives column 1 and
    // quotient 2, so row 0 again (v from 0 to -0.5). Layout -1 truncates to quotient 0 and
    // remainder -1, so u0 = -0.24; a floored division would give column 3 and u0 = 0.68.
    const Case cases[] = {
        {0, -0.01f, single((long double)-0.01f + 0.23f), 0.0f, -0.5f},
        {5, u0Layout5, single((long double)u0Layout5 + 0.23f), 0.5f, 0.0f},
        {9, u0Layout5, single((long double)u0Layout5 + 0.23f), 0.0f, -0.5f},
        {-1, u0Minus1, single((long double)u0Minus1 + 0.23f), 0.0f, -0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout);
        const Box box = MakeBox(c.layout);
        const TXVtx3* v = box.vertices;
        // Both large faces show the same cell, so the second group of four vertices must repeat
        // the coordinates of the first.
        for (int face = 0; face < 2; ++face)
        {
            const TXVtx3* f = v + 4 * face;
            EXPECT_EQ(f[0].u, c.u0);
            EXPECT_EQ(f[0].v, c.v0);
            EXPECT_EQ(f[1].u, c.u1);
            EXPECT_EQ(f[1].v, c.v0);
            EXPECT_EQ(f[2].u, c.u0);
            EXPECT_EQ(f[2].v, c.v1);
            EXPECT_EQ(f[3].u, c.u1);
            EXPECT_EQ(f[3].v, c.v1);
        }
        for (int i = 0; i < 8; ++i)
        {
            // The band has a fixed strip of the texture whatever the layout: u alternates across
            // the thickness and v rises by 0.25 with each pair. Vertex 13 has i = 5, so u = 0.97
            // and v = 2 x 0.25 = 0.5.
            EXPECT_EQ(v[8 + i].u, i % 2 == 0 ? 0.88f : 0.97f);
            EXPECT_EQ(v[8 + i].v, float(i / 2) * 0.25f);
        }
    }
    // The readable values, for the record.
    EXPECT_NEAR(MakeBox(5).vertices[1].u, 0.45f, 1e-6f);
    EXPECT_NEAR(MakeBox(-1).vertices[0].u, -0.24f, 1e-6f);
    EXPECT_NEAR(MakeBox(-1).vertices[1].u, -0.01f, 1e-6f);
}

TEST(DominoGeometry, FillingUVsWritesOnlyTextureCoordinates)
{
    Box box = MakeBox(0);
    // The copy is taken before the second call, so positions and normals can be compared byte for
    // byte with what the full fill wrote.
    const Box before = box;
    TumbleMgr_FillDominoUVs(box.vertices, 6);
    for (ZELDWORD i = 0; i < kTxDominoVertexCount; ++i)
    {
        EXPECT_EQ(std::memcmp(&box.vertices[i].pos, &before.vertices[i].pos, sizeof(VTriple)), 0);
        EXPECT_EQ(std::memcmp(&box.vertices[i].normal, &before.vertices[i].normal, sizeof(VTriple)), 0);
    }
    // Layout 6 is in the second row, where v starts at 0.5; layout 0 had left 0 here. This proves
    // that the call did write, which the unchanged positions alone would not.
    EXPECT_EQ(box.vertices[0].v, 0.5f);
}

// Builds domino pictures into a model of the headless engine. The video module is made on the
// engine and installed globally, so set-up and tear-down must mirror each other in order.
class DominoPictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
        video = new CTxZelVideoModule(engine);
        TumbleMgr_SetVideoModule(video);
        // Gives up the creator's reference at once. The tests go on using the pointer, so they
        // rely on the installed module staying alive until TearDown installs null.
        video->Release();
        model = engine->CreateModel();
        picture = engine->CreateMaterial("Picture", zelVideoNamespace::ZEL_MATERIAL_NONE, nullptr, 0, 0, nullptr);
    }

    void TearDown() override
    {
        // The mesh builder appends heap strings to the list and leaves them to the caller; the
        // array holds plain pointers, so each string is deleted here.
        for (ZELDWORD i = 0; i < names.GetSize(); ++i)
            delete names[i];
        engine->FreeModel(model);
        picture->Release();
        // Uninstalls the module while its engine still exists; the engine is destroyed and
        // released after that, and the video library is shut down last.
        TumbleMgr_SetVideoModule(nullptr);
        engine->Destroy();
        engine->Release();
        zelVideoDestroy();
    }

    int SubdivisionCount() const
    {
        int count = 0;
        for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
            ++count;
        return count;
    }

    CZelVTestEngine* engine = nullptr;
    CTxZelVideoModule* video = nullptr;
    CZelVModel* model = nullptr;
    CZelVMaterial* picture = nullptr;
    T_ZELArray<CZelString*> names;
};

TEST_F(DominoPictureTest, OneByOnePictureIsOneCentredDominoShowingTheWholePicture)
{
    TumbleMgr_AddDominoPictureMesh(model, 1, 1, picture, &names);
    ASSERT_EQ(names.GetSize(), 1u);
    EXPECT_EQ(SubdivisionCount(), 1);
    ASSERT_NE(model->GetSubdivision(*names[0]), nullptr);

    VTriple low{}, high{};
    ASSERT_EQ(video->gfxGetModelBounds(model, *names[0], low, high), 1);
    EXPECT_NEAR((low.x + high.x) / 2, -2.12925f, 1e-4f);
    EXPECT_NEAR((low.z + high.z) / 2, -1.3052f, 1e-4f);
    // Turned a quarter about y: 1 thick along x, 2.51 wide along z.
    EXPECT_NEAR(high.x - low.x, 1.0f, 1e-4f);
    EXPECT_NEAR(high.z - low.z, 2.51f, 1e-4f);
    EXPECT_NEAR(high.y - low.y, 5.01f, 1e-4f);

    // The front face: four vertices in the picture's material, towards -x.
    CTxModelSubdivisionInfo record(model, *names[0], 0);
    bool found = false;
    // Loads the partitions one after another into the same record, until a load returns something
    // other than kTxMeshOk. The picture's partition is recognised by its material pointer, not by
    // its position in the sequence.
    for (ZELDWORD step = record.LoadFirstPartition(); step == kTxMeshOk; step = record.LoadNextPartition(0))
    {
        if (record.GetMaterial() != picture)
            continue;
        found = true;
        ASSERT_EQ(record.GetVertexCount(), 4u);
        ASSERT_NE(record.LockVertexBuffer(CZelVVertexBuffer::kLockRead), 0);
        // The direct pointers are fetched after the lock and used before the unlock, since they
        // point into the locked buffer.
        const VTriple* positions = record.GetVerticesDirect();
        const VDouble* uv = record.GetTexVertsDirect();
        ASSERT_NE(positions, nullptr);
        ASSERT_NE(uv, nullptr);
        const float expected[4][2] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(uv[i].x, expected[i][0]) << i;
            EXPECT_FLOAT_EQ(uv[i].y, expected[i][1]) << i;
            // The front face lies half the thickness from the centre: -2.12925 - 0.5 = -2.62925.
            EXPECT_NEAR(positions[i].x, -2.12925f - 0.5f, 1e-4f) << i;
        }
        record.UnlockVertexBuffer();
    }
    // Without this flag the test would pass when no partition used the picture's material, as the
    // checks in the loop would be skipped.
    EXPECT_TRUE(found);
}

TEST_F(DominoPictureTest, ColumnsTakeOneNamedSubdivisionEachAndEmptyCountsAddNothing)
{
    TumbleMgr_AddDominoPictureMesh(model, 3, 2, picture, &names);
    ASSERT_EQ(names.GetSize(), 3u);
    // Three columns of two rows give three subdivisions, not six: the dominoes of a column share
    // one.
    EXPECT_EQ(SubdivisionCount(), 3);
    for (ZELDWORD i = 0; i < names.GetSize(); ++i)
    {
        // rfind from position 0 can match at the start alone, so this is a prefix test; the rest
        // of the name is left open.
        EXPECT_EQ(std::string(names[i]->GetString()).rfind("DominoPicture", 0), 0u) << names[i]->GetString();
        EXPECT_NE(model->GetSubdivision(*names[i]), nullptr);
        for (ZELDWORD j = 0; j < i; ++j)
            EXPECT_STRNE(*names[i], *names[j]);
    }

    // Columns 0: no name taken, nothing added.
    TumbleMgr_AddDominoPictureMesh(model, 0, 4, picture, &names);
    EXPECT_EQ(names.GetSize(), 3u);
    // Rows 0: a name per column is still listed, but nothing is added.
    TumbleMgr_AddDominoPictureMesh(model, 2, 0, picture, &names);
    // The two columns add two names to the three already listed, although no subdivision of those
    // names exists.
    EXPECT_EQ(names.GetSize(), 5u);
    EXPECT_EQ(SubdivisionCount(), 3);
    // No list and no model are fine.
    TumbleMgr_AddDominoPictureMesh(model, 1, 1, picture, nullptr);
    // The subdivision is added, 3 + 1 = 4, even though its name is reported nowhere.
    EXPECT_EQ(SubdivisionCount(), 4);
    TumbleMgr_AddDominoPictureMesh(nullptr, 1, 1, picture, &names);
    // A null model ends the call before a name is listed, unlike zero rows with a model.
    EXPECT_EQ(names.GetSize(), 5u);
}
