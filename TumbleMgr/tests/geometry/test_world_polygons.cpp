// Polygons added to a world object's part: refusals, the index delta, shadow groups, the record's
// matrices, recentring, the video bridge's state from a record, and generated boxes and cylinders.
#include <cmath>
#include <vector>

#include "TxGeneratedMeshes.h"
#include "TxSubdivision.h"
#include "world/world_fixture.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// Vertex i sits at (i, i % 2, 0) with u equal to i, so x tells the vertices apart and three in a
// row never lie on one line. Strip(3) gives (0,0,0), (1,1,0) and (2,0,0).
std::vector<TXVtx3> Strip(int count)
{
    std::vector<TXVtx3> v;
    for (int i = 0; i < count; ++i)
        v.push_back(TXVtx3{{float(i), float(i % 2), 0}, {0, 0, 1}, float(i), 0, {1, 1, 1, 1}});
    return v;
}

// The part's first partition's list.
CZelVVtx3List_Partition* FirstPartition(CZelVModel* model, const char* name)
{
    // Null stands for a missing model, a missing part or a part without partitions, so a test can
    // read it as nothing added.
    CZelVSubdivisionInfo* part = model != nullptr ? model->GetSubdivision(name) : nullptr;
    return part != nullptr && part->GetPartitionCount() > 0 ? part->GetPartition(0) : nullptr;
}

} // namespace

class WorldPolygons : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The fixture holds the reference that comes with new and gives it back in TearDown. The
        // name matters: the tests find the added geometry in the model under "Part".
        object = new CTxWorldObject();
        object->SetName("Part");
    }
    void TearDown() override
    {
        // The object goes before the base fixture is torn down, the reverse of SetUp, so it is
        // released while the world around it still stands.
        object->Release();
        WorldTest::TearDown();
    }
    CTxWorldObject* object = nullptr;
};

TEST_F(WorldPolygons, BadInputIsRefusedAndAddsNothing)
{
    std::vector<TXVtx3> v = Strip(3);
    // Three vertices allow indices 0 to 2, so 3 is the smallest index that is out of range.
    unsigned short past[3] = {0, 1, 3};
    unsigned short good[3] = {0, 1, 2};
    // 0xFFFFFFFF is the refusal and 0 the success. The four calls each break one thing: no
    // vertices, a null vertex array, three indices promised with a null index array, and an index
    // past the end.
    EXPECT_EQ(0xFFFFFFFFu, object->AddPolygon(0, v.data(), 3, good, nullptr));
    EXPECT_EQ(0xFFFFFFFFu, object->AddPolygon(3, nullptr, 3, good, nullptr));
    EXPECT_EQ(0xFFFFFFFFu, object->AddPolygon(3, v.data(), 3, nullptr, nullptr));
    EXPECT_EQ(0xFFFFFFFFu, object->AddPolygon(3, v.data(), 3, past, nullptr));
    EXPECT_EQ(nullptr, FirstPartition(object->GetModel(), "Part"));
    // A plain list needs no indices; without an info the default template's state is used.
    EXPECT_EQ(0u, object->AddPolygon(3, v.data(), 0, nullptr, nullptr));
    CZelVVtx3List_Partition* added = FirstPartition(object->GetModel(), "Part");
    ASSERT_NE(nullptr, added);
    // Green tells the states apart: the default diffuse has green 1, while the red record in the
    // next test has green 0.
    EXPECT_FLOAT_EQ(1.0f, added->GetVtx3List()->GetStateNode()->GetDiffuse().g);
}

TEST_F(WorldPolygons, TheDeltaMovesACopyAndShadowGroupsFollow)
{
    std::vector<TXVtx3> v = Strip(5);
    unsigned short indices[3] = {0, 1, 2};
    CTxModelSubdivisionInfo info;
    // The delta is added to each index, so 0, 1, 2 become 2, 3, 4. Five vertices are needed for
    // that, since 4 is then the last valid index.
    info.SetIndexDelta(2);
    info.SetDiffuseColor(Color4{1, 0, 0, 1});
    info.GetCastShadowGroups().Add(3);
    info.GetCaptureShadowGroups().Add(4);
    info.GetCaptureShadowGroups().Add(5);
    ASSERT_EQ(0u, object->AddPolygon(5, v.data(), 3, indices, &info));
    // The caller's array must still hold the unshifted values. Were the delta written back into
    // it, a second call with the same array would shift it twice.
    EXPECT_EQ((std::vector<unsigned short>{0, 1, 2}), std::vector<unsigned short>(indices, indices + 3));
    CZelVVtx3List_Partition* added = FirstPartition(object->GetModel(), "Part");
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(1u, added->GetCastShadowGroups().GetSize());
    EXPECT_EQ(2u, added->GetCaptureShadowGroups().GetSize());
    // The ids keep the order in which they were added, so 5 comes second.
    EXPECT_EQ(5u, added->GetCaptureShadowGroups()[1]);
    EXPECT_FLOAT_EQ(0.0f, added->GetVtx3List()->GetStateNode()->GetDiffuse().g);
    // A second record, opened by model and part name, reads back what was really stored. The index
    // pointer is used between the lock and the unlock, and the values are copied into a vector for
    // the comparison.
    CTxModelSubdivisionInfo stored(object->GetModel(), "Part", 1);
    ASSERT_NE(0, stored.LockIndexBuffer(1));
    const ZELWORD* moved = stored.GetIndicesDirect();
    ASSERT_NE(nullptr, moved);
    EXPECT_EQ((std::vector<ZELWORD>{2, 3, 4}), std::vector<ZELWORD>(moved, moved + 3));
    stored.UnlockIndexBuffer();
}

TEST_F(WorldPolygons, TheRecordFormMapsByItsMatrices)
{
    const VTriple positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The normals lie in the triangle's plane on purpose: along x, a turn about z visibly moves
    // them, where a true face normal along z would stay put.
    const VTriple normals[3] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    const VDouble uv[3] = {{0, 0}, {1, 0}, {0, 1}};
    const ZELWORD indices[3] = {0, 1, 2};
    CTxModelSubdivisionInfo info;
    info.SetDeleteVertices(1);
    info.SetVertices(positions, 3);
    info.SetNormals(normals, 3);
    info.SetTexVerts(uv, 3);
    info.SetIndices(indices, 3);
    info.SetVertexCount(3);
    info.SetIndexCount(3);
    float move[16];
    Translation(1, 2, 3, move);
    info.SetModelMatrix(move);
    float turn[16];
    // A quarter turn about z takes the x normals onto the y axis. The check below takes the
    // absolute value, so it does not depend on the direction of the turn.
    MatBuildAxisRotation(VTriple{0, 0, 1}, 1.5707964f, turn);
    info.SetNormalMatrix(turn);
    // u is scaled by 2 and v by 3. The factors differ so that swapped axes would show.
    float scale[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    info.SetTextureMatrix(scale, 0);
    // A null record returns 0 like a success, not the refusal value, yet adds nothing: the part
    // holds just three vertices after the next call.
    EXPECT_EQ(0u, object->AddPolygon(nullptr));
    ASSERT_EQ(0u, object->AddPolygon(&info));
    CTxModelSubdivisionInfo stored(object->GetModel(), "Part", 1);
    ASSERT_EQ(3u, stored.GetVertexCount());
    ASSERT_NE(0, stored.LockVertexBuffer(1));
    const VTriple* p = stored.GetVerticesDirect();
    const VTriple* n = stored.GetNormalVertsDirect();
    const VDouble* t = stored.GetTexVertsDirect();
    ASSERT_TRUE(p != nullptr && n != nullptr && t != nullptr);
    // The translation (1, 2, 3) takes (1,0,0) to (2,2,3), (0,1,0) to (1,3,3) and the origin to
    // (1,2,3). One coordinate is checked for each axis.
    EXPECT_FLOAT_EQ(2.0f, p[1].x);
    EXPECT_FLOAT_EQ(3.0f, p[2].y);
    EXPECT_FLOAT_EQ(3.0f, p[0].z);
    EXPECT_NEAR(0.0f, n[0].x, 1e-5f);
    EXPECT_NEAR(1.0f, std::fabs(n[0].y), 1e-5f);
    EXPECT_FLOAT_EQ(2.0f, t[1].x);
    EXPECT_FLOAT_EQ(3.0f, t[2].y);
    stored.UnlockVertexBuffer();
}

TEST_F(WorldPolygons, RecentringKeepsEveryWorldPosition)
{
    // The bounds run from 2 to 4 in x and from 0 to 2 in y and z, so the centre is (3, 1, 1),
    // which differs from the object's origin on all three axes.
    std::vector<TXVtx3> v = {{{2, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                             {{4, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                             {{2, 2, 2}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}}};
    ASSERT_EQ(0u, object->AddPolygon(3, v.data(), 0, nullptr, nullptr));
    float placed[16];
    Translation(10, 0, 0, placed);
    object->SetMatrix(placed, 1);
    VTriple low, high;
    object->GetBounds(low, high);
    object->RecenterModelAndMatrix();
    const float* m = object->GetMatrix();
    // The matrix takes up the centre that the vertices lose: 10 + 3 = 13 in x, and 0 + 1 = 1 in y
    // and z.
    EXPECT_FLOAT_EQ(13.0f, m[12]);
    EXPECT_FLOAT_EQ(1.0f, m[13]);
    EXPECT_FLOAT_EQ(1.0f, m[14]);
    VTriple newLow, newHigh;
    object->GetBounds(newLow, newHigh);
    EXPECT_NEAR(low.x, newLow.x, 1e-4f);
    EXPECT_NEAR(high.x, newHigh.x, 1e-4f);
    EXPECT_NEAR(high.z, newHigh.z, 1e-4f);
    // The untransformed part now lies about the origin.
    VTriple idLow{9, 9, 9}, idHigh{9, 9, 9};
    // The corners start at 9 so that a call that leaves them unset fails. Less the centre, x
    // starts at 2 - 3 = -1 and z ends at 2 - 1 = 1.
    object->GetIdentityBounds(idLow, idHigh);
    EXPECT_NEAR(-1.0f, idLow.x, 1e-4f);
    EXPECT_NEAR(1.0f, idHigh.z, 1e-4f);
}

TEST_F(WorldPolygons, TheBridgeAttachesInTheRecordsState)
{
    void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    std::vector<TXVtx3> v = Strip(3);
    CTxModelSubdivisionInfo info;
    info.SetAmbientColor(Color4{0, 0, 1, 1});
    info.SetCullState(TXCULL_NONE);
    // No world object takes part here, so the part name is passed along with the polygons, and the
    // test frees the model itself at the end.
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 3, v.data(), 0, nullptr, "Tinted", &info);
    CZelVVtx3List_Partition* added = FirstPartition(static_cast<CZelVModel*>(model), "Tinted");
    ASSERT_NE(nullptr, added);
    EXPECT_FLOAT_EQ(1.0f, added->GetVtx3List()->GetStateNode()->GetAmbient().b);
    EXPECT_FLOAT_EQ(0.0f, added->GetVtx3List()->GetStateNode()->GetAmbient().r);
    video->gfxFreeModel(model);
}

TEST_F(WorldPolygons, GeneratedBoxesAndCylindersJoinThePart)
{
    // The third size runs along the third axis, here y. The box is centred on the origin, so 8 by
    // 8 by 1 reaches 4 in x and z and 0.5 in y.
    AddBoxPolygons(object, nullptr, nullptr, 8.0f, 8.0f, 1.0f, VTriple{1, 0, 0}, VTriple{0, 0, 1}, VTriple{0, 1, 0});
    CTxModelSubdivisionInfo box(object->GetModel(), "Part", 1);
    // Six faces of two triangles make 6 * 2 * 3 = 36 vertices, stored as a plain list without
    // indices.
    EXPECT_EQ(36u, box.GetVertexCount());
    EXPECT_EQ(0u, box.GetIndexCount());
    VTriple low, high;
    ASSERT_EQ(1, video->gfxGetModelIdentityBounds(object->GetModel(), "Part", low, high));
    EXPECT_FLOAT_EQ(-4.0f, low.x);
    EXPECT_FLOAT_EQ(0.5f, high.y);
    EXPECT_FLOAT_EQ(4.0f, high.z);
    ASSERT_NE(0, box.LockVertexBuffer(1));
    const VTriple* normals = box.GetNormalVertsDirect();
    ASSERT_NE(nullptr, normals);
    EXPECT_NEAR(1.0f, std::fabs(normals[0].y), 1e-5f); // the bottom faces along y
    box.UnlockVertexBuffer();

    CTxWorldObject* pole = new CTxWorldObject();
    pole->SetName("Pole");
    AddCylinderPolygons(pole, nullptr, nullptr, 12, 1.0f, 5.0f, VTriple{0, 1, 0});
    // This goes to the same part as the call before, so anything it added would raise the counts
    // below.
    AddCylinderPolygons(pole, nullptr, nullptr, 2, 1.0f, 5.0f, VTriple{0, 1, 0}); // too few sides
    CTxModelSubdivisionInfo cylinder(pole->GetModel(), "Pole", 1);
    // The numbers fit twelve walls with four corners of their own plus two caps of twelve: 48 + 24
    // = 72 vertices. For the indices, 12 * 6 = 72 for the walls and 2 * 10 * 3 = 60 for the caps
    // make 132.
    EXPECT_EQ(72u, cylinder.GetVertexCount());
    EXPECT_EQ(132u, cylinder.GetIndexCount());
    ASSERT_EQ(1, video->gfxGetModelIdentityBounds(pole->GetModel(), "Pole", low, high));
    // Unlike the box, the cylinder is not centred: it starts at the origin and rises its full
    // height along the axis.
    EXPECT_NEAR(0.0f, low.y, 1e-5f);
    EXPECT_NEAR(5.0f, high.y, 1e-5f);
    pole->Release();
}

namespace
{

// The overridden id lets a test choose which slot a domino takes, and the hint marks it as a
// domino, which a record built from an object treats differently.
class NumberedDomino : public CTxWorldObject
{
public:
    explicit NumberedDomino(std::int32_t id) : m_nID(id) { SetHint(TX_HINT_DOMINO); }
    std::int32_t GetID() const override { return m_nID; }

private:
    std::int32_t m_nID;
};

} // namespace

TEST_F(WorldPolygons, ARecordOfAnObjectTakesItsPartOrItsDominoSlice)
{
    // The level's shared domino model: two slots, 32 vertices and 72 indices.
    ASSERT_EQ(0, set->LoadEmptyDominoSet());
    ASSERT_EQ(1, set->EnsureDominoModelCapacity(2));
    CZelVVtx3List* list = set->GetDominoVertexList();
    std::vector<TXVtx3> v = Strip(32);
    for (int i = 0; i < 32; ++i)
        list->GetVtxAry()[i] = v[std::size_t(i)].pos;
    // Each slot's 36 indices stay within its own 16 vertices. Index 35 gives 0 + 3 = 3, and index
    // 36, the first of the second slot, gives 16 + 4 = 20.
    for (int i = 0; i < 72; ++i)
        list->GetIndices()[i] = static_cast<ZELWORD>(16 * (i / 36) + i % 16);
    // The counts bound what a slice may cover, so they must match the data filled in above.
    list->SetVtxCount(32);
    list->SetIdxCount(72);
    CZelVModel* shared = set->GetDominoModel();
    // The level's own model is not the dominoes'.
    set->SetModel(static_cast<CZelVModel*>(video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr)), 1);

    NumberedDomino* second = new NumberedDomino(2);
    second->SetWorld(set);
    CTxModelSubdivisionInfo slice(second);
    EXPECT_STREQ("DOMINO", slice.GetName());
    EXPECT_EQ(nullptr, slice.GetModel());
    EXPECT_EQ(shared->GetFirstSubdivision(), slice.GetSubdivision());
    // The slot is the id less one, so id 2 starts at index 36. The pointer leads into the shared
    // list itself, not to a copy, and must not outlive it.
    EXPECT_EQ(list->GetIndices() + 36, slice.GetIndices());
    EXPECT_EQ(8u, slice.GetVertexCount());
    EXPECT_EQ(36u, slice.GetIndexCount());

    // A domino whose slice lies past the shared list gets no geometry.
    NumberedDomino* third = new NumberedDomino(3);
    // Id 3 would start at index 72, which is already the list's index count.
    third->SetWorld(set);
    CTxModelSubdivisionInfo outside(third);
    EXPECT_EQ(0u, outside.GetVertexCount());
    EXPECT_EQ(0u, outside.GetIndexCount());

    // Any other object: its own part, loaded.
    std::vector<TXVtx3> own = Strip(3);
    ASSERT_EQ(0u, object->AddPolygon(3, own.data(), 0, nullptr, nullptr));
    CTxModelSubdivisionInfo part(object);
    EXPECT_STREQ("Part", part.GetName());
    EXPECT_EQ(object->GetModel(), part.GetModel());
    EXPECT_EQ(3u, part.GetVertexCount());
    third->Release();
    second->Release();
}
