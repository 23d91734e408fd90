// Model subdivision records over models of the headless video engine: the default template,
// binding and walking, loading a partition (heap lists, indexed and plain lists), the buffer locks,
// saving settings back, adding and clearing geometry, and the part's face list.
#include <gtest/gtest.h>

#include <vector>

#include "TxSubdivision.h"
#include "zelMemory.h"
#include "zelVFace.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVTestDriver.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVideoInit.h"

namespace
{

// Gives the lists arrays from the library's allocator, which the tests hand over and do not free
// themselves. An empty vector gives null, and AddPlainList uses that for a list without indices.
// Elements are assigned into raw memory, so T must be a plain type that needs no constructor.
template <class T> T* PlainCopy(const std::vector<T>& values)
{
    if (values.empty())
        return nullptr;
    auto* copy = static_cast<T*>(zelAllocateBuffer(sizeof(T) * values.size(), "test", __LINE__));
    for (std::size_t i = 0; i < values.size(); ++i)
        copy[i] = values[i];
    return copy;
}

} // namespace

// Each test has its own engine and an empty model. Materials made through NewMaterial are
// remembered here, so a test can put them into the model's states without releasing them itself.
class SubdivisionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
        model = engine->CreateModel();
        // A fatal failure in SetUp keeps the test body from running with a null model.
        ASSERT_NE(model, nullptr);
    }

    void TearDown() override
    {
        // The model goes first because its state nodes may still refer to the materials, and both
        // go before the engine that made them.
        engine->FreeModel(model);
        for (CZelVMaterial* material : materials)
            material->Release();
        engine->Destroy();
        engine->Release();
        zelVideoDestroy();
    }

    // A unit square at height z as two triangles on the model's heap, in the named part, drawn in
    // a state like state (a fresh one by default).
    CZelVVtx3List_Partition* AddSquare(const char* part, float z = 0, const CZelVStateNode* state = nullptr)
    {
        const float positions[12] = {0, 0, z, 1, 0, z, 1, 1, z, 0, 1, z};
        const float normals[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        // Both triangles run counter-clockwise seen from +z, in agreement with the normals above.
        const ZELWORD indices[6] = {0, 1, 2, 0, 2, 3};
        // A local state, so its address is good for the length of the call and no longer.
        CZelVStateNode fallback;
        return model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 4, positions, normals, nullptr, nullptr, indices, 6, part,
                                        0, state != nullptr ? state : &fallback);
    }

    // A state that differs from the default by its ambient red.
    struct Tinted : CZelVStateNode
    {
        // Different reds make states that differ from each other in nothing else, which lets a
        // test put squares of one part into separate partitions.
        explicit Tinted(float red) { SetAmbient(Color4{red, 0, 0, 1}); }
    };

    // A list of plain arrays in a state node of the model: 40 vertices and 90 indices (vertex i at
    // x = i), or unindexed.
    CZelVVtx3List* AddPlainList(bool indexed)
    {
        std::vector<VTriple> positions(40);
        std::vector<VTriple> normals(40, VTriple{0, 0, 1});
        std::vector<VDouble> texCoords(40);
        // With x = i, the x of a loaded vertex tells its place in the list, which is how the tests
        // see where a range starts.
        for (ZELDWORD i = 0; i < 40; ++i)
        {
            positions[i] = VTriple{float(i), float(i % 3), 0};
            texCoords[i] = VDouble{float(i), 0};
        }
        std::vector<ZELWORD> indices;
        // 7 and 40 have no common factor, so the first 40 indices name each vertex once, and the
        // remainder keeps all of them below 40. Index 30, for example, is 210 % 40 = 10.
        if (indexed)
            for (ZELDWORD i = 0; i < 90; ++i)
                indices.push_back(ZELWORD((i * 7) % 40));
        auto* list = new CZelVVtx3List(nullptr);
        list->SetVtxAry(PlainCopy(positions));
        list->SetNormalAry(PlainCopy(normals));
        list->SetTexCoordAry(PlainCopy(texCoords));
        list->SetVtxCount(40);
        // For an unindexed list this passes null, and the count below becomes 0.
        list->SetIndices(PlainCopy(indices));
        list->SetIdxCount(ZELDWORD(indices.size()));
        auto* node = new CZelVStateNode();
        // None of these values is the template's white, so a test can tell whether colours were
        // read from the node.
        node->SetDiffuse(Color4{0.25f, 0.5f, 0.75f, 1});
        node->AddVertexList(list);
        model->AddState(node);
        // The list now hangs in the model through its state node; the pointer is returned so that
        // tests can compare array addresses with it.
        return list;
    }

    CZelVMaterial* NewMaterial(const char* name)
    {
        materials.push_back(engine->CreateMaterial(name, nullptr, nullptr));
        return materials.back();
    }

    CZelVTestEngine* engine = nullptr;
    CZelVModel* model = nullptr;
    std::vector<CZelVMaterial*> materials;
};

TEST_F(SubdivisionTest, TheDefaultTemplateIsWhiteCulledAndUnbound)
{
    // Constructed without a model, so all values below are the template's own.
    CTxModelSubdivisionInfo record;
    EXPECT_EQ(record.GetModel(), nullptr);
    EXPECT_STREQ(record.GetName(), "");
    EXPECT_EQ(record.GetCullState(), TXCULL_BACK);
    EXPECT_EQ(record.GetLightingState(), 0);
    EXPECT_EQ(record.GetSrcBlendState(), TXBLEND_OFF);
    EXPECT_EQ(record.GetMaterial(), nullptr);
    EXPECT_EQ(record.GetDeleteVertices(), 0);
    for (const Color4& c : {record.GetAmbientColor(), record.GetDiffuseColor(), record.GetSpecularColor()})
        EXPECT_TRUE(c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1);
    // There are four texture matrices, 0 to 3. The last one has the 1 of an identity matrix in its
    // corner, and asking for a fifth gives null.
    EXPECT_FLOAT_EQ(record.GetTextureMatrix(3)[15], 1.0f);
    EXPECT_EQ(record.GetTextureMatrix(4), nullptr);
    EXPECT_EQ(record.IsValid(), 0);
    // Without a model each of these calls has to refuse instead of following a null pointer.
    EXPECT_EQ(record.LoadNextPartition(1), kTxMeshRefused);
    EXPECT_EQ(record.SaveSubdivision(), kTxMeshRefused);
    EXPECT_EQ(record.LoadSubdivision(), kTxMeshRefused) << "no model";
}

TEST_F(SubdivisionTest, WalkingThreePartitionsEndsUnboundOnTheFourthCall)
{
    const Tinted red(1), green(0.5f), blue(0.25f);
    AddSquare("Wheel", 0, &red);
    AddSquare("Wheel", 1, &green);
    AddSquare("Wheel", 2, &blue);
    ASSERT_EQ(model->GetSubdivision("Wheel")->GetPartitionCount(), 3u);

    // The constructor alone binds the record to the part's first partition, so the visit starts
    // before any step is taken.
    CTxModelSubdivisionInfo record(model, "Wheel", 1);
    EXPECT_EQ(record.IsValid(), 1);
    std::vector<CZelVVtx3List_Partition*> visited = {record.GetPartition()};
    // The argument 0 keeps the walk inside this part; the next test passes 1 to go on into other
    // parts.
    EXPECT_EQ(record.LoadNextPartition(0), kTxMeshOk);
    visited.push_back(record.GetPartition());
    EXPECT_EQ(record.LoadNextPartition(0), kTxMeshOk);
    visited.push_back(record.GetPartition());
    // Partition 2 was the last. A failed step unbinds the record instead of leaving it there, so
    // whatever is needed from a partition has to be fetched before stepping on, as visited does.
    EXPECT_EQ(record.LoadNextPartition(0), kTxMeshRefused);
    EXPECT_EQ(record.GetSubdivision(), nullptr);
    EXPECT_EQ(record.GetPartitionIndex(), 0u);
    EXPECT_EQ(record.GetPartition(), nullptr);
    EXPECT_EQ(record.GetPartitionID(), 0u);
    EXPECT_EQ(record.IsValid(), 0);
    for (ZELDWORD i = 0; i < 3; ++i)
        EXPECT_EQ(visited[i], model->GetSubdivision("Wheel")->GetPartition(i));
}

TEST_F(SubdivisionTest, WalkingOnIntoTheNextPartsTakesTheirNames)
{
    // The tint gives the second Door square a state of its own, so Door has two partitions and
    // Hinge one.
    const Tinted red(1);
    AddSquare("Door", 0);
    AddSquare("Door", 1, &red);
    AddSquare("Hinge", 2);

    std::vector<std::string> names;
    CTxModelSubdivisionInfo record(model);
    ASSERT_EQ(record.LoadFirstPartition(), kTxMeshOk);
    // LoadFirstPartition has already bound the record, so the body must run once before the first
    // step. When a part is used up, the step moves to the next one, the index starts again at 0
    // and the record's name follows.
    do
        names.push_back(std::string(record.GetName()) + ":" + std::to_string(record.GetPartitionIndex()));
    while (record.LoadNextPartition(1) == kTxMeshOk);
    // New parts go to the front of the model's chain.
    EXPECT_EQ(names, (std::vector<std::string>{"Hinge:0", "Door:0", "Door:1"}));

    std::vector<std::string> parts;
    // The two calls report differently: the first returns a plain yes or no, the second a status
    // that has to be compared with kTxMeshOk. Using the status directly as the loop condition
    // would mix them up.
    for (int valid = record.LoadFirstSubdivision(); valid; valid = record.LoadNextSubdivision() == kTxMeshOk)
        parts.push_back(record.GetName());
    EXPECT_EQ(parts, (std::vector<std::string>{"Hinge", "Door"}));
    EXPECT_EQ(record.GetSubdivision(), nullptr);

    // A model with no parts. The record holds the one pointer to it, so the model is freed through
    // the record below.
    CTxModelSubdivisionInfo empty(engine->CreateModel());
    EXPECT_EQ(empty.LoadFirstPartition(), kTxMeshRefused);
    EXPECT_EQ(empty.LoadFirstSubdivision(), 0);
    engine->FreeModel(empty.GetModel());
}

TEST_F(SubdivisionTest, SetNameUnbinds)
{
    AddSquare("Lid");
    CTxModelSubdivisionInfo record(model, "Lid", 1);
    ASSERT_NE(record.GetSubdivision(), nullptr);
    // The buffer is locked on purpose, to show that changing the name ends the lock along with the
    // binding.
    ASSERT_EQ(record.LockVertexBuffer(CZelVVertexBuffer::kLockRead), 1);
    record.SetName("Other");
    EXPECT_EQ(record.GetSubdivision(), nullptr);
    EXPECT_EQ(record.IsVertexBufferLocked(), 0);
    EXPECT_STREQ(record.GetName(), "Other");
    // The name is case-sensitive.
    CTxModelSubdivisionInfo wrongCase(model, "lid", 1);
    EXPECT_EQ(wrongCase.GetSubdivision(), nullptr);
}

TEST_F(SubdivisionTest, LoadingAnIndexedRangeTakesItsIndicesFromTheStart)
{
    CZelVVtx3List* list = AddPlainList(true);
    // The end is exclusive: 30 to 66 covers 66 - 30 = 36 indices, or 12 triangles.
    CZelVSubdivisionInfo* part = model->AddSubdivision("Plain", list, 30, 66);
    ASSERT_NE(part, nullptr);
    CZelVVtx3List_Partition* partition = part->GetPartition(0);
    partition->GetCastShadowGroups().Add(7);
    // Elements 12 to 14 are the translation, here 5 along x; it is set for layer 2 and looked for
    // there after loading.
    float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    partition->SetTextureMatrix(moved, 2);

    CTxModelSubdivisionInfo record(model, "Plain", 1);
    // An index may name any vertex of the list, so all 40 vertices are loaded while the indices
    // are cut to the range.
    EXPECT_EQ(record.GetVertexCount(), 40u);
    EXPECT_EQ(record.GetIndexCount(), 36u);
    // The record points into the list's own array instead of copying it, so the pointer is good
    // only as long as the list keeps that array. The delta is minus the start of the range.
    EXPECT_EQ(record.GetIndices(), list->GetIndices() + 30);
    EXPECT_EQ(record.GetIndexDelta(), -30);
    EXPECT_EQ(record.GetTexVerts(), list->GetTexCoordAry());
    ASSERT_NE(record.GetVertices(), nullptr);
    EXPECT_FLOAT_EQ(record.GetVertices()[39].x, 39.0f);
    EXPECT_FLOAT_EQ(record.GetDiffuseColor().b, 0.75f) << "colours come from the state node";
    ASSERT_EQ(record.GetCastShadowGroups().GetSize(), 1u);
    EXPECT_EQ(record.GetCastShadowGroups()[0], 7u);
    EXPECT_FLOAT_EQ(record.GetTextureMatrix(2)[12], 5.0f);
    // Every index the record reaches names one of its vertices.
    for (ZELDWORD i = 0; i < record.GetIndexCount(); ++i)
        EXPECT_LT(record.GetIndices()[i], record.GetVertexCount());
}

TEST_F(SubdivisionTest, LoadingAnUnindexedRangeTakesItsVerticesFromTheStart)
{
    CZelVVtx3List* list = AddPlainList(false);
    // Without indices the range counts vertices: 15 - 6 = 9, with x from 6 for the first to 6 + 8
    // = 14 for the last.
    ASSERT_NE(model->AddSubdivision("Strip", list, 6, 15), nullptr);
    CTxModelSubdivisionInfo record(model, "Strip", 1);
    EXPECT_EQ(record.GetVertexCount(), 9u);
    EXPECT_EQ(record.GetIndexCount(), 0u);
    EXPECT_EQ(record.GetIndices(), nullptr);
    EXPECT_EQ(record.GetIndexDelta(), -6);
    ASSERT_NE(record.GetVertices(), nullptr);
    EXPECT_FLOAT_EQ(record.GetVertices()[0].x, 6.0f);
    EXPECT_FLOAT_EQ(record.GetTexVerts()[8].x, 14.0f);

    // A range that runs past its list is not loaded.
    model->GetSubdivision("Strip")->GetPartition(0)->SetEnd(41);
    EXPECT_EQ(record.LoadSubdivision(), kTxMeshRefused);
}

TEST_F(SubdivisionTest, LoadingAHeapPartitionGivesCountsButNoArrays)
{
    AddSquare("Lid");
    CTxModelSubdivisionInfo record(model, "Lid", 1);
    EXPECT_EQ(record.GetVertexCount(), 4u);
    EXPECT_EQ(record.GetIndexCount(), 6u);
    // The square's data is in a device buffer, so the counts are set while the arrays are null.
    // Code that loops up to the counts must test the pointers first; the arrays are reached
    // through the buffer locks.
    EXPECT_EQ(record.GetVertices(), nullptr);
    EXPECT_EQ(record.GetIndices(), nullptr);
    EXPECT_EQ(record.GetIndexDelta(), 0);
}

TEST_F(SubdivisionTest, UnboundRecordsLoadTheFirstStateNodesListWhole)
{
    CZelVVtx3List* list = AddPlainList(true);
    CTxModelSubdivisionInfo record(model);
    // A colour that is neither the template's white nor the node's 0.25. White after loading shows
    // that the colours were reset to the template and not taken from the state node, unlike the
    // load of a named part.
    record.SetDiffuseColor(Color4{0, 0, 0, 0});
    ASSERT_EQ(record.LoadSubdivision(), kTxMeshOk);
    EXPECT_EQ(record.GetVertexCount(), 40u);
    // No range applies here, so all 90 indices are loaded.
    EXPECT_EQ(record.GetIndexCount(), 90u);
    EXPECT_EQ(record.GetVertices(), list->GetVtxAry());
    EXPECT_EQ(record.GetIndices(), list->GetIndices());
    EXPECT_FLOAT_EQ(record.GetDiffuseColor().r, 1.0f);
}

TEST_F(SubdivisionTest, DirectArraysOnlyWhileLocked)
{
    CZelVVtx3List* plain = AddPlainList(true);
    model->AddSubdivision("Plain", plain, 0, 90);
    CTxModelSubdivisionInfo record(model, "Plain", 1);
    VTriple other[40] = {};
    EXPECT_EQ(record.GetVerticesDirect(), nullptr);
    record.SetVerticesDirect(other);
    EXPECT_EQ(record.GetVertices(), plain->GetVtxAry()) << "unlocked: the setter does nothing";
    ASSERT_EQ(record.LockVertexBuffer(CZelVVertexBuffer::kLockRead), 1);
    // For a plain list the lock gives the list's own array, with no copy in between.
    EXPECT_EQ(record.GetVerticesDirect(), plain->GetVtxAry());
    EXPECT_EQ(record.GetIndicesDirect(), nullptr) << "the index buffer has its own lock";
    // While the lock is held, the setter does redirect the direct accessor, as the next check
    // shows; unlocking hides the array again.
    record.SetVerticesDirect(other);
    EXPECT_EQ(record.GetVerticesDirect(), other);
    record.UnlockVertexBuffer();
    EXPECT_EQ(record.GetVerticesDirect(), nullptr);
    ASSERT_EQ(record.LockIndexBuffer(CZelVVertexBuffer::kLockRead), 1);
    EXPECT_EQ(record.GetIndicesDirect(), plain->GetIndices());
    record.UnlockIndexBuffer();

    // On a device heap the locked accessors give the heap's block.
    CZelVVtx3List_Partition* square = AddSquare("Lid", 3);
    CTxModelSubdivisionInfo lid(model, "Lid", 1);
    ASSERT_NE(lid.LockVertexBuffer(CZelVVertexBuffer::kLockRead), 0);
    CZelVVtx3List* heapList = square->GetVtx3List();
    ASSERT_NE(lid.GetVerticesDirect(), nullptr);
    // The heap's block is compared during the lock, since that is when the accessor gives it. The
    // z of 3 confirms that it is this square's data.
    EXPECT_EQ(lid.GetVerticesDirect(), heapList->GetBufferVertices());
    EXPECT_FLOAT_EQ(lid.GetVerticesDirect()[2].z, 3.0f);
    // On a device heap the setter has no effect even under a lock, in contrast to the plain list
    // above.
    lid.SetVerticesDirect(other);
    EXPECT_NE(lid.GetVerticesDirect(), other);
    lid.UnlockVertexBuffer();
    // The original vertices can be read without a lock: the buffer has just been unlocked.
    EXPECT_EQ(lid.GetOriginalVerticesDirect(), square->GetOriginalVertices());

    CTxModelSubdivisionInfo unbound;
    EXPECT_EQ(unbound.LockVertexBuffer(CZelVVertexBuffer::kLockRead), 0);
}

TEST_F(SubdivisionTest, SavingAMaterialMovesThePartitionToAMatchingOrNewState)
{
    AddSquare("Left", 0);
    AddSquare("Right", 1);
    CZelVMaterial* wood = NewMaterial("wood");
    // Remembered to show that the save changes which state node the partition belongs to.
    CZelVStateNode* before = model->GetSubdivision("Left")->GetPartition(0)->GetVtx3List()->GetStateNode();

    CTxModelSubdivisionInfo left(model, "Left", 1);
    left.SetMaterial(wood);
    ASSERT_EQ(left.SaveSubdivision(), kTxMeshOk);
    // Fetched anew through the record, because a save can move the partition to another list and
    // state node; pointers taken before it may be out of date.
    CZelVStateNode* after = left.GetPartition()->GetVtx3List()->GetStateNode();
    EXPECT_NE(after, before);
    EXPECT_EQ(after->GetMaterial(), wood);
    EXPECT_EQ(after->GetCull(), before->GetCull()) << "culling stays the partition's";

    CTxModelSubdivisionInfo right(model, "Right", 1);
    right.SetMaterial(wood);
    ASSERT_EQ(right.SaveSubdivision(), kTxMeshOk);
    // The same node, not one that merely looks equal: the second save finds the state made by the
    // first instead of adding another.
    EXPECT_EQ(right.GetPartition()->GetVtx3List()->GetStateNode(), after) << "the same settings share the state";

    // Nothing changed: the partition stays where it is.
    ASSERT_EQ(right.SaveSubdivision(), kTxMeshOk);
    EXPECT_EQ(right.GetPartition()->GetVtx3List()->GetStateNode(), after);
}

TEST_F(SubdivisionTest, SavingWritesBlendStatesAndShadowGroupsAsSet)
{
    CZelVStateNode blended;
    blended.SetSrcBlend(ZEL_BLEND_SRC_ALPHA);
    blended.SetDstBlend(ZEL_BLEND_INV_SRC_ALPHA);
    AddSquare("Glass", 0, &blended);
    CTxModelSubdivisionInfo record(model, "Glass", 1);
    EXPECT_EQ(record.GetSrcBlendState(), TXBLEND_OFF) << "blend states are not read";
    record.GetCaptureShadowGroups().Add(3);
    // Since loading left the record's blend states off, saving puts off into the state and the
    // part's alpha blending is gone. A caller who wants to keep it has to set both blend states on
    // the record before saving.
    ASSERT_EQ(record.SaveSubdivision(), kTxMeshOk);
    CZelVVtx3List_Partition* partition = record.GetPartition();
    ASSERT_NE(partition, nullptr);
    EXPECT_EQ(partition->GetVtx3List()->GetStateNode()->GetSrcBlend(), ZEL_BLEND_OFF);
    EXPECT_EQ(partition->GetVtx3List()->GetStateNode()->GetDstBlend(), ZEL_BLEND_OFF);
    ASSERT_EQ(partition->GetCaptureShadowGroups().GetSize(), 1u);
    EXPECT_EQ(partition->GetCaptureShadowGroups()[0], 3u);
}

TEST_F(SubdivisionTest, AddVerticesAppendsToThePartAndClearVerticesRemovesIt)
{
    // No part has this name yet. The record serves as a template here: it supplies the model, the
    // name and the settings for the geometry to come.
    CTxModelSubdivisionInfo record(model, "Added", 0);
    record.SetDiffuseColor(Color4{0.5f, 0.5f, 0.5f, 1});
    const VTriple positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Normals, texture coordinates and indices may all be missing; the three positions are then
    // taken in order as one triangle.
    ASSERT_EQ(record.AddVertices(TXPOLY_TRIANGLES, 3, positions, nullptr, nullptr, nullptr, nullptr, 0, 0), kTxMeshOk);
    ASSERT_NE(model->GetSubdivision("Added"), nullptr);
    // The call also binds the record to the new part, so the counts and the partition can be read
    // without loading first.
    EXPECT_EQ(record.GetSubdivision(), model->GetSubdivision("Added"));
    EXPECT_EQ(record.GetVertexCount(), 3u);
    CZelVStateNode* state = record.GetPartition()->GetVtx3List()->GetStateNode();
    // The template's TXCULL_BACK arrives as the video engine's own constant, and the diffuse
    // colour set on the record arrives with it.
    EXPECT_EQ(state->GetCull(), ZEL_CULL_BACK);
    EXPECT_FLOAT_EQ(state->GetDiffuse().r, 0.5f);

    // A second call appends a partition to the same part.
    ASSERT_EQ(record.AddVertices(TXPOLY_TRIANGLES, 3, positions, nullptr, nullptr, nullptr, nullptr, 0, 0), kTxMeshOk);
    EXPECT_EQ(model->GetSubdivision("Added")->GetPartitionCount(), 2u);

    // Both lists are filled first, so the zero counts below show that ClearVertices emptied them.
    record.CalculateFaceList();
    record.CalculateEdges();
    record.ClearVertices();
    // The part is gone from the model itself, not just from this record, so its name finds nothing
    // any more.
    EXPECT_EQ(model->GetSubdivision("Added"), nullptr);
    EXPECT_EQ(record.GetSubdivision(), nullptr);
    EXPECT_EQ(record.GetVertexCount(), 0u);
    EXPECT_EQ(record.GetFaceCount(), 0u);
    EXPECT_EQ(record.GetEdgeCount(), 0u);

    CTxModelSubdivisionInfo noModel(nullptr, "Added", 0);
    EXPECT_EQ(noModel.AddVertices(TXPOLY_TRIANGLES, 3, positions, nullptr, nullptr, nullptr, nullptr, 0, 0),
              kTxMeshRefused);
}

TEST_F(SubdivisionTest, TheFaceListHoldsThePartsVideoFacesAndAnswersRays)
{
    const Tinted red(1);
    AddSquare("Shelf", 0);
    AddSquare("Shelf", 2, &red);
    CTxModelSubdivisionInfo record(model, "Shelf", 1);
    VTriple hit{};
    // No list has been built yet, so the query builds it. The record is bound to the first
    // partition, yet the hit is in the second: the list covers the whole part. From z = 5 the
    // shelf at 2 is 3 away, the one at 0 is 5 away.
    TxFace* face = record.FindClosestFace(VTriple{0.25f, 0.75f, 5}, VTriple{0, 0, -1}, &hit);
    ASSERT_NE(face, nullptr);
    ASSERT_GT(record.GetFaceCount(), 0u);
    EXPECT_NE(face->videoFace, nullptr);
    EXPECT_FLOAT_EQ(hit.z, 2.0f) << "the upper shelf";
    EXPECT_EQ(face->videoFace->GetPartition(), model->GetSubdivision("Shelf")->GetPartition(1));
    // Outside every outline nothing is hit, although the planes reach there.
    EXPECT_EQ(record.FindClosestFace(VTriple{3, 3, 5}, VTriple{0, 0, -1}, nullptr), nullptr);

    // The faces hold references: they outlive the partitions' own lists.
    CZelVFace* held = face->videoFace;
    // Compared as a difference, so the references held elsewhere do not matter: clearing the list
    // has to give back exactly one.
    const int references = held->GetRefCount();
    record.ClearFaceList();
    EXPECT_EQ(held->GetRefCount(), references - 1);
}
