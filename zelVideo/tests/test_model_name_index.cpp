// Finding subdivisions by name while the chain changes: every lookup must answer what a walk of
// the chain from its head answers (the first subdivision of exactly that name), and the
// operations by name must reach every subdivision of that name, whatever added, renamed,
// removed, merged or loaded subdivisions since the last lookup.
#include <cstring>
#include <string>
#include <vector>

#include "model_file_test_support.h"
#include "zelVMath.h"

namespace
{

// The answer of the chain itself.
CZelVSubdivisionInfo* WalkFind(const CZelVModel* m, const char* name)
{
    for (CZelVSubdivisionInfo* s = m->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
        if (std::strcmp(s->GetName(), name) == 0)
            return s;
    return nullptr;
}

class NameIndex : public ModelFileTest
{
protected:
    // Every name in the chain and each extra name (gone or never there) is found as the walk
    // finds it.
    static void ExpectLookupsMatchChain(const CZelVModel* m, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> names = extra;
        for (const CZelVSubdivisionInfo* s = m->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
            names.push_back(s->GetName());
        for (const std::string& name : names)
        {
            EXPECT_EQ(m->GetSubdivision(name.c_str()), WalkFind(m, name.c_str())) << name;
            const float* matrix = m->GetMatrix(name.c_str());
            CZelVSubdivisionInfo* first = WalkFind(m, name.c_str());
            EXPECT_EQ(matrix, first != nullptr ? first->GetMatrix() : nullptr) << name;
        }
    }

    // A translation by x along x.
    static std::vector<float> Shift(float x)
    {
        std::vector<float> m(16);
        MatrixIdentity(m.data());
        m[12] = x;
        return m;
    }

    // The x translation of each subdivision's matrix, in chain order.
    static std::vector<float> ShiftsInChain(const CZelVModel* m)
    {
        std::vector<float> out;
        for (const CZelVSubdivisionInfo* s = m->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
            out.push_back(s->GetMatrix()[12]);
        return out;
    }
};

TEST_F(NameIndex, AddedAtFrontAndReadAtEndEqualNamesFirstInChainWins)
{
    ASSERT_NE(AddCube("a"), nullptr);
    ASSERT_NE(AddCube("b"), nullptr);
    ExpectLookupsMatchChain(model, {"c", "", "A"});
    // Read records go to the end without a uniqueness check: the earlier "a" stays the one found.
    CZelVSubdivisionInfo* lateA = model->ReadSubdivisionRecord("a");
    CZelVSubdivisionInfo* firstA = model->GetSubdivision("a");
    ASSERT_NE(firstA, lateA);
    ExpectLookupsMatchChain(model, {"c"});
    // A new "c" goes in front, a polygon set for "a" joins the first "a".
    ASSERT_NE(AddCube("c"), nullptr);
    EXPECT_EQ(model->GetFirstSubdivision(), model->GetSubdivision("c"));
    ASSERT_NE(AddCube("a"), nullptr);
    EXPECT_EQ(model->GetSubdivision("a"), firstA);
    EXPECT_EQ(lateA->GetPartitionCount(), 0u);
    ExpectLookupsMatchChain(model, {"d"});
    // Names are matched byte for byte: no case folding, no prefixes.
    EXPECT_EQ(model->GetSubdivision("C"), nullptr);
    EXPECT_EQ(model->GetSubdivision("a "), nullptr);
    EXPECT_EQ(model->GetSubdivision(nullptr), nullptr);
}

TEST_F(NameIndex, OperationsByNameReachEverySubdivisionOfThatName)
{
    ASSERT_NE(AddCube("x"), nullptr);
    ASSERT_NE(AddCube("y"), nullptr);
    CZelVSubdivisionInfo* lateX = model->ReadSubdivisionRecord("x");
    CZelVStateNode state;
    const CubeMesh cube;
    ASSERT_NE(model->AddPolygonToSubdivision(ZEL_MESH_TRIANGLES, 8, cube.positions.data(), cube.normals.data(),
                                             cube.texCoords.data(), cube.indices.data(), ZELDWORD(cube.indices.size()),
                                             lateX, 0, &state),
              nullptr);
    // Chain: y, x, x (late).
    const std::vector<float> shift = Shift(5.0f);
    model->SetMatrix("x", shift.data(), 0);
    EXPECT_EQ(ShiftsInChain(model), (std::vector<float>{0.0f, 5.0f, 5.0f}));
    const std::vector<float> other = Shift(2.0f);
    model->SetMatrix("y", other.data(), 0);
    EXPECT_EQ(ShiftsInChain(model), (std::vector<float>{2.0f, 5.0f, 5.0f}));
    // Unknown names change nothing; a null name reaches every one.
    model->SetMatrix("z", shift.data(), 0);
    EXPECT_EQ(ShiftsInChain(model), (std::vector<float>{2.0f, 5.0f, 5.0f}));
    const std::vector<float> all = Shift(-1.0f);
    model->SetMatrix(nullptr, all.data(), 0);
    EXPECT_EQ(ShiftsInChain(model), (std::vector<float>{-1.0f, -1.0f, -1.0f}));
}

TEST_F(NameIndex, RenamedSubdivisionsAreFoundUnderTheirNewNamesOnly)
{
    ASSERT_NE(AddCube("c"), nullptr);
    ASSERT_NE(AddCube("b"), nullptr);
    ASSERT_NE(AddCube("a"), nullptr);
    // Chain: a, b, c.
    CZelVSubdivisionInfo* a = model->GetSubdivision("a");
    CZelVSubdivisionInfo* b = model->GetSubdivision("b");
    CZelVSubdivisionInfo* c = model->GetSubdivision("c");
    b->SetName("renamed");
    EXPECT_EQ(model->GetSubdivision("b"), nullptr);
    EXPECT_EQ(model->GetSubdivision("renamed"), b);
    // The last one renamed to the first one's name: the first still answers.
    c->SetName("a");
    EXPECT_EQ(model->GetSubdivision("a"), a);
    EXPECT_EQ(model->GetSubdivision("c"), nullptr);
    // The first one renamed away: the next "a" answers.
    a->SetName("first");
    EXPECT_EQ(model->GetSubdivision("a"), c);
    // Back again, in front of the other "a".
    a->SetName("a");
    EXPECT_EQ(model->GetSubdivision("a"), a);
    ExpectLookupsMatchChain(model, {"b", "c", "first"});
}

TEST_F(NameIndex, RemovedSubdivisionsAreNotFoundAndTheNextEqualNameIs)
{
    ASSERT_NE(AddCube("keep"), nullptr);
    ASSERT_NE(AddCube("gone"), nullptr);
    CZelVSubdivisionInfo* lateGone = model->ReadSubdivisionRecord("gone");
    ASSERT_NE(AddCube("target"), nullptr);
    ASSERT_NE(AddCube("source"), nullptr);
    ExpectLookupsMatchChain(model);
    model->Delete("gone");
    EXPECT_EQ(model->GetSubdivision("gone"), lateGone);
    model->Delete("gone");
    EXPECT_EQ(model->GetSubdivision("gone"), nullptr);
    model->Merge("target", "source");
    EXPECT_EQ(model->GetSubdivision("source"), nullptr);
    ASSERT_NE(model->GetSubdivision("target"), nullptr);
    EXPECT_EQ(model->GetSubdivision("target")->GetPartitionCount(), 2u);
    CZelVModel* cut = model->Cut("keep");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(model->GetSubdivision("keep"), nullptr);
    EXPECT_NE(cut->GetSubdivision("keep"), nullptr);
    engine->FreeModel(cut);
    ExpectLookupsMatchChain(model, {"gone", "source", "keep"});
    model->Clear();
    EXPECT_EQ(model->GetSubdivision("target"), nullptr);
    ASSERT_NE(AddCube("target"), nullptr);
    ExpectLookupsMatchChain(model);
}

TEST_F(NameIndex, MergedModelsBringTheirSubdivisionsUnderUniqueNames)
{
    ASSERT_NE(AddCube("shared"), nullptr);
    ASSERT_NE(AddCube("mine"), nullptr);
    CZelVModel* other = engine->CreateModel();
    ASSERT_NE(other, nullptr);
    CZelVStateNode state;
    const CubeMesh cube;
    for (const char* name : {"shared", "theirs"})
        ASSERT_NE(other->AddPolygonToModel(ZEL_MESH_TRIANGLES, 8, cube.positions.data(), cube.normals.data(),
                                           cube.texCoords.data(), nullptr, cube.indices.data(),
                                           ZELDWORD(cube.indices.size()), name, 0, &state),
                  nullptr);
    CZelVSubdivisionInfo* theirShared = other->GetSubdivision("shared");
    CZelVSubdivisionInfo* mineShared = model->GetSubdivision("shared");
    other->AddRef(); // kept past the merge's release to check what it still finds
    model->Merge(other, nullptr, false);
    EXPECT_EQ(other->GetSubdivision("shared"), nullptr);
    EXPECT_EQ(other->GetSubdivision("theirs"), nullptr);
    engine->FreeModel(other);
    EXPECT_EQ(model->GetSubdivision("shared"), mineShared);
    EXPECT_EQ(model->GetSubdivision(theirShared->GetName()), theirShared);
    EXPECT_STRNE(theirShared->GetName(), "shared");
    EXPECT_NE(model->GetSubdivision("theirs"), nullptr);
    // Moved subdivisions renamed later tell their new model.
    theirShared->SetName("moved");
    EXPECT_EQ(model->GetSubdivision("moved"), theirShared);
    ExpectLookupsMatchChain(model, {"shared_1"});
}

TEST_F(NameIndex, LoadedSubdivisionsJoinTheEndBehindTheOnesLookedUpBefore)
{
    CZelVModel* source = engine->CreateModel();
    ASSERT_NE(source, nullptr);
    CZelVStateNode state;
    const CubeMesh cube;
    for (const char* name : {"loaded", "both"})
        ASSERT_NE(source->AddPolygonToModel(ZEL_MESH_TRIANGLES, 8, cube.positions.data(), cube.normals.data(),
                                            cube.texCoords.data(), nullptr, cube.indices.data(),
                                            ZELDWORD(cube.indices.size()), name, 0, &state),
                  nullptr);
    const std::vector<std::uint8_t> bytes = SavedBytes(source);
    engine->FreeModel(source);

    ASSERT_NE(AddCube("both"), nullptr);
    CZelVSubdivisionInfo* mine = model->GetSubdivision("both");
    EXPECT_EQ(model->GetSubdivision("loaded"), nullptr);
    CZelMemoryStream* stream = Stream(bytes);
    model->Load(zelVideoNamespace::ZEL_MODEL_ZEL, stream, bytes.size());
    stream->Release();
    EXPECT_EQ(SubdivisionNames(model), (std::vector<std::string>{"both", "both", "loaded"}));
    EXPECT_EQ(model->GetSubdivision("both"), mine);
    ASSERT_NE(model->GetSubdivision("loaded"), nullptr);
    ExpectLookupsMatchChain(model);
    // A fresh model read from the same bytes finds its parts too.
    const CZelVModel* read = Read(bytes);
    ExpectLookupsMatchChain(read, {"missing"});
    EXPECT_NE(read->GetSubdivision("loaded"), nullptr);
}

} // namespace
