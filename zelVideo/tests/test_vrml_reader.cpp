// VRML reader: tokens and comments, what each level opens, transforms, fans, material colours,
// normals, the bounds on nesting and on coordIndex values, and the writer's text read back.
#include <cstring>
#include <string>

#include "model_file_test_support.h"
#include "zelVMath.h"
#include "zelVVRML.h"

using namespace zelVideoNamespace;

namespace
{

// Each test feeds VRML text from memory to a fresh reader, then checks what it left in the model:
// state nodes, and subdivisions with their partitions and vertex lists.
class VrmlReaderTest : public ModelFileTest
{
protected:
    // Nothing is cleared here, so a second call works on the model as the first one left it; loops
    // over cases call model->Clear() before each load.
    void Load(const std::string& text, CZelVModel* target = nullptr)
    {
        CZelMemoryStream* stream = new CZelMemoryStream(text.data(), ZELDWORD(text.size()), 1);
        CZelVRML reader;
        reader.Load(engine, stream, 0, target != nullptr ? target : model);
        stream->Release();
    }

    // The lists of the named subdivision, in partition order.
    std::vector<CZelVVtx3List*> Lists(const char* subdivision) const
    {
        // A missing subdivision gives an empty vector, the same as one without partitions; tests
        // use this to show that a shape left no list.
        std::vector<CZelVVtx3List*> out;
        const CZelVSubdivisionInfo* s = model->GetSubdivision(subdivision);
        for (ZELDWORD i = 0; s != nullptr && i < s->GetPartitionCount(); ++i)
            out.push_back(s->GetPartition(i)->GetVtx3List());
        return out;
    }

    static std::vector<VTriple> Normals(CZelVVtx3List* list)
    {
        // The pointer leads into the vertex buffer, so the lock must be held during the copy. The
        // returned vector is built before the lock goes out of scope.
        CZelVVtxBufferLock lock(list->GetVertexHeap(), 1);
        const VTriple* n = list->GetBufferNormals();
        return std::vector<VTriple>(n, n + list->GetVtxCount());
    }

    static int StateCount(const CZelVModel* m)
    {
        int count = 0;
        for (const CZelVStateNode* s = m->GetFirstStateNode(); s != nullptr; s = s->GetNextState())
            ++count;
        return count;
    }
};

// One shape with one face set, inside a Transform named T with the given fields.
std::string ShapeIn(const std::string& transformFields, const std::string& points, const std::string& coordIndex,
                    const std::string& extra = "")
{
    // The extra text stands between the Coordinate and the coordIndex and must end its own line. A
    // node there that ends the face set leaves the points read and the indices unread.
    return "DEF T Transform {\n  " + transformFields +
           "\n  children [\n    Shape {\n      geometry IndexedFaceSet {\n        coord Coordinate { point [ " +
           points + " ] }\n" + extra + "        coordIndex [ " + coordIndex + " ]\n      }\n    }\n  ]\n}\n";
}

TEST_F(VrmlReaderTest, CommentsAloneLeaveTheModelUnchanged)
{
    // The first of these comments holds a whole Transform with a Shape, which would leave a state
    // node if the reader looked past the number sign.
    Load("#VRML V2.0 utf8\n# DEF T Transform { children [ Shape { } ] }\n   # indented\r\n\n");
    EXPECT_EQ(model->GetFirstStateNode(), nullptr);
    EXPECT_EQ(model->GetFirstSubdivision(), nullptr);
    EXPECT_FALSE(model->IsValid());
}

TEST_F(VrmlReaderTest, TheTopLevelOpensOnlyTransformsAndSpotlights)
{
    // A Shape at the top level opens nothing; a SpotLight's fields are read past.
    Load("Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] } coordIndex [ 0 1 2 ] } }\n"
         "DEF L SpotLight { location 1 2 3 direction 0 -1 0 }\n");
    EXPECT_EQ(StateCount(model), 0);
    EXPECT_EQ(model->GetFirstSubdivision(), nullptr);

    // The light stands before the Transform, so T is found only if reading resumes at the right
    // place after the light's closing brace.
    Load("DEF L SpotLight { location 1 2 3 }\n" + ShapeIn("", "0 0 0 1 0 0 0 1 0", "0 1 2 -1"));
    EXPECT_EQ(StateCount(model), 1);
    EXPECT_EQ(Lists("T").size(), 1u);
}

TEST_F(VrmlReaderTest, TransformsComposeAsVrmlDefinesWithCounterClockwiseRotations)
{
    struct Case
    {
        const char* fields;
        VTriple in;
        VTriple out;
    };
    // With center 1 0 0, the point 2 0 0 becomes 1 0 0 relative to the centre, turns to 0 1 0 and
    // moves back to 1 1 0. With a scaleOrientation of 45 degrees, 1 0 0 turns back to about 0.707
    // -0.707 0, doubles in x to 1.414 -0.707 0 and turns forward to 1.5 0.5 0.
    const Case cases[] = {
        {"rotation 0 0 1 1.570796", {1, 0, 0}, {0, 1, 0}},
        {"rotation 1 0 0 1.570796", {0, 1, 0}, {0, 0, 1}},
        {"rotation 0 1 0 1.570796", {0, 0, 1}, {1, 0, 0}},
        {"translation 1 2 3", {1, 1, 1}, {2, 3, 4}},
        {"scale 2 3 4", {1, 1, 1}, {2, 3, 4}},
        {"center 1 0 0 rotation 0 0 1 1.570796", {2, 0, 0}, {1, 1, 0}},
        {"scaleOrientation 0 0 1 1.570796 scale 2 1 1", {0, 1, 0}, {0, 2, 0}},
        // Turned back before the scale and forward after it (the reverse order gives y -0.5).
        {"scaleOrientation 0 0 1 0.785398 scale 2 1 1", {1, 0, 0}, {1.5f, 0.5f, 0}},
        // Scale first, then rotation, then translation.
        {"translation 10 0 0 rotation 0 0 1 1.570796 scale 2 2 2", {1, 0, 0}, {10, 2, 0}},
        {"translation 1 2 3 center 1 1 1 scale 2 2 2", {1, 1, 1}, {2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fields);
        model->Clear();
        const std::string point = std::to_string(c.in.x) + " " + std::to_string(c.in.y) + " " + std::to_string(c.in.z);
        // Repeating index 0 makes a triangle out of a single point, so the list holds just the
        // vertex under test.
        Load(ShapeIn(c.fields, point, "0 0 0 -1"));
        const std::vector<CZelVVtx3List*> lists = Lists("T");
        ASSERT_EQ(lists.size(), 1u);
        const std::vector<VTriple> positions = HeapPositions(lists[0]);
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_TRUE(Near(positions[0], c.out)) << positions[0].x << " " << positions[0].y << " " << positions[0].z;
    }
}

TEST_F(VrmlReaderTest, OnlyTheNearestTransformPlacesThePoints)
{
    // The inner scale turns 1 1 1 into 2 2 2; adding the outer translation would give 7 2 2. The
    // list has no final -1, as its closing bracket also ends a polygon.
    Load("Transform { translation 5 0 0 children [\n" + ShapeIn("scale 2 2 2", "1 1 1", "0 0 0") + "] }\n");
    const std::vector<CZelVVtx3List*> lists = Lists("T");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_TRUE(Near(HeapPositions(lists[0])[0], VTriple{2, 2, 2}));
}

TEST_F(VrmlReaderTest, PolygonsBecomeFansAroundTheirFirstCorner)
{
    struct Case
    {
        const char* coordIndex;
        std::vector<ZELWORD> triangles;
    };
    // A polygon of n corners, n at least 3, gives n - 2 triangles: 0 1 2 3 4 becomes 0 1 2, 0 2 3
    // and 0 3 4. In the fourth case the runs 0 1 and 4 are too short, which leaves 1 2 3.
    const Case cases[] = {
        {"0 1 2 3 -1", {0, 1, 2, 0, 2, 3}},
        {"0, 1, 2, 3, 4", {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"0 1 2 -1 2 1 3 -1", {0, 1, 2, 2, 1, 3}},
        // Fewer than three corners make no triangle (they would shift every later one).
        {"0 1 -1 1 2 3 -1 4 -1", {1, 2, 3}},
        // Brackets written against the values.
        {"[0 1 2 3]", {0, 1, 2, 0, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.coordIndex);
        model->Clear();
        std::string text = ShapeIn("", "0 0 0 1 0 0 1 1 0 0 1 0 0 2 0", "");
        // Put the case's values in place of the empty coordIndex list.
        const std::size_t at = text.find("coordIndex [  ]");
        // Replacing at npos would throw, so a change to the layout that ShapeIn writes is caught
        // here first.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen("coordIndex [  ]"),
                     std::string("coordIndex ") + (c.coordIndex[0] == '[' ? "" : "[ ") + c.coordIndex +
                         (c.coordIndex[0] == '[' ? "" : " ]"));
        Load(text);
        const std::vector<CZelVVtx3List*> lists = Lists("T");
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(HeapIndices(lists[0]), c.triangles);
        EXPECT_EQ(model->GetSubdivision("T")->GetPartition(0)->GetEnd(), c.triangles.size());
    }
}

TEST_F(VrmlReaderTest, CoordIndexValuesPastThePointsDropThatFaceSetOnly)
{
    // Three points allow the indices 0 to 2. In the second case the good triangle 0 1 2 goes too,
    // because one bad value drops the whole face set. In the third, -2 is an error: the value that
    // closes a polygon is -1.
    const char* bad[] = {"0 1 3 -1", "0 1 2 -1 0 2 70000 -1", "0 -2 1 -1"};
    for (const char* values : bad)
    {
        SCOPED_TRACE(values);
        model->Clear();
        Load(ShapeIn("", "0 0 0 1 0 0 0 1 0", values) +
             "DEF U Transform { children [ Shape { geometry IndexedFaceSet {\n"
             "  coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] } coordIndex [ 0 1 2 -1 ] } } ] }\n");
        EXPECT_EQ(StateCount(model), 2) << "both shapes keep their state nodes";
        EXPECT_TRUE(Lists("T").empty());
        EXPECT_EQ(Lists("U").size(), 1u);
    }
}

TEST_F(VrmlReaderTest, AnUnknownNodeEndsTheNodeThatHoldsIt)
{
    // The TextureCoordinate ends the face set: its coordIndex is not read into it.
    Load(ShapeIn("", "0 0 0 1 0 0 0 1 0", "0 1 2 -1",
                 "        texCoord TextureCoordinate { point [ 0 0, 1 0, 0 1 ] }\n"));
    const std::vector<CZelVVtx3List*> lists = Lists("T");
    ASSERT_EQ(lists.size(), 1u);
    // The points came before the unknown node and are kept as a list without indices. The
    // partition then counts vertices, so its end is 3.
    EXPECT_EQ(lists[0]->GetIdxCount(), 0u);
    EXPECT_EQ(lists[0]->GetVtxCount(), 3u);
    EXPECT_EQ(model->GetSubdivision("T")->GetPartition(0)->GetEnd(), 3u);
}

TEST_F(VrmlReaderTest, ShapesOfATransformShareItsSubdivisionAndLoseTheirNames)
{
    const std::string faces = "geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] } "
                              "coordIndex [ 0 1 2 -1 ] }";
    Load("DEF box Transform { children [\n Shape { " + faces + " }\n Shape { " + faces + " }\n] }\n" +
         "DEF \"quoted\" Transform { children [ Shape { " + faces + " } ] }\n" + "Transform { children [ Shape { " +
         faces + " } ] }\n");
    EXPECT_EQ(StateCount(model), 4);
    EXPECT_EQ(StateNames(model), (std::vector<std::string>{"", "", "", ""}));
    const std::vector<CZelVVtx3List*> box = Lists("box");
    ASSERT_EQ(box.size(), 2u);
    EXPECT_NE(box[0], box[1]);
    EXPECT_NE(box[0]->GetStateNode(), box[1]->GetStateNode());
    EXPECT_EQ(Lists("\"quoted\"").size(), 1u) << "a DEF name keeps its quotation marks";
    EXPECT_EQ(Lists("").size(), 1u) << "a Transform without a name gives an unnamed subdivision";
}

TEST_F(VrmlReaderTest, MaterialFieldsSetTheShapesColoursInFileOrder)
{
    Load("DEF T Transform { children [ Shape { appearance Appearance {\n"
         "  material Material { ambientIntensity 0.2 diffuseColor 0.1 0.2 0.3 specularColor 0.4 0.5 0.6\n"
         "    shininess 0.7 transparency 0.25 diffuseColor 0.9 0.8 0.7 }\n"
         "  texture ImageTexture { url \"wood.png\" }\n"
         "} } ] }\n");
    // Each field takes effect as it is read. Transparency 0.25 gives alpha 1 - 0.25 = 0.75 to the
    // colours set so far; the second diffuseColor then replaces the first one together with its
    // alpha. The single ambientIntensity fills red, green and blue alike.
    const CZelVStateNode* state = model->GetFirstStateNode();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetAmbient(), (Color4{0.2f, 0.2f, 0.2f, 0.75f}));
    EXPECT_EQ(state->GetSpecular(), (Color4{0.4f, 0.5f, 0.6f, 0.75f}));
    EXPECT_EQ(state->GetDiffuse(), (Color4{0.9f, 0.8f, 0.7f, 1.0f})) << "a colour after transparency is opaque";
    EXPECT_EQ(state->GetMaterial(), nullptr) << "textures are not loaded";
}

TEST_F(VrmlReaderTest, ANormalNodeGivesEachVertexItsDirectionFromTheOrigin)
{
    // The file's vectors do not reach the result; each normal is the vertex position divided by
    // its length. The point 3 0 4 has length 5 and gives 0.6 0 0.8. The point at the origin has
    // length 0 and must stay 0 0 0.
    Load(ShapeIn("", "3 0 4 0 0 0 0 2 0", "0 1 2 -1", "        normal Normal { vector [ 0 0 1, 0 0 1, 0 0 1 ] }\n"));
    std::vector<CZelVVtx3List*> lists = Lists("T");
    ASSERT_EQ(lists.size(), 1u);
    std::vector<VTriple> normals = Normals(lists[0]);
    ASSERT_EQ(normals.size(), 3u);
    EXPECT_TRUE(Near(normals[0], VTriple{0.6f, 0.0f, 0.8f}));
    EXPECT_TRUE(Near(normals[1], VTriple{0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(Near(normals[2], VTriple{0.0f, 1.0f, 0.0f}));

    model->Clear();
    Load(ShapeIn("", "3 0 4 0 0 0 0 2 0", "0 1 2 -1"));
    lists = Lists("T");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_TRUE(Near(Normals(lists[0])[0], VTriple{0.0f, 0.0f, 0.0f})) << "no Normal node, no normals";
}

TEST_F(VrmlReaderTest, NodesBelowTheNestingLimitAreSkippedWithTheirContents)
{
    // The face set's Coordinate lies four levels below the outermost Transform of the shape.
    struct Case
    {
        int wrappers;
        bool read;
    };
    // With w wrappers, T is level w + 1, its Shape w + 2, the face set w + 3 and the Coordinate w
    // + 4. At kMaxNesting - 4 wrappers the Coordinate sits exactly on the limit and is read; one
    // wrapper more puts it past the limit, and T gets no list.
    const Case cases[] = {{CZelVRML::kMaxNesting - 4, true}, {CZelVRML::kMaxNesting - 3, false}, {20000, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wrappers);
        model->Clear();
        std::string text;
        for (int i = 0; i < c.wrappers; ++i)
            text += "Transform { children [\n";
        text += ShapeIn("", "0 0 0 1 0 0 0 1 0", "0 1 2 -1");
        for (int i = 0; i < c.wrappers; ++i)
            text += "] }\n";
        // Reading goes on after the deep block.
        text += "DEF after Transform { children [ Shape { geometry IndexedFaceSet {\n"
                "  coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] } coordIndex [ 0 1 2 -1 ] } } ] }\n";
        Load(text);
        EXPECT_EQ(Lists("T").size(), c.read ? 1u : 0u);
        // Skipping has to match braces up to the end of the deep block, or this Transform would be
        // lost with it.
        EXPECT_EQ(Lists("after").size(), 1u);
    }
}

TEST_F(VrmlReaderTest, TokensSplitOnCommasTabsAndLineEndsAndTheLastLineNeedsNoLineFeed)
{
    // The comment inside the point list contains a closing bracket, which must not end the list,
    // or the third point would be lost. The text stops right after its last brace.
    Load("DEF\tT\r\nTransform {\r\n children [ Shape { geometry IndexedFaceSet { coord Coordinate { point [\r\n"
         "0,0,0,\t1,0,0, # a comment, with \"quotes\" ]\n"
         "0,1,0] } coordIndex [0,1,2,-1] } } ] }");
    const std::vector<CZelVVtx3List*> lists = Lists("T");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(HeapPositions(lists[0]).size(), 3u);
    EXPECT_EQ(HeapIndices(lists[0]), (std::vector<ZELWORD>{0, 1, 2}));
}

TEST_F(VrmlReaderTest, TheWritersTextReadsBackToTheSamePositions)
{
    CZelVStateNode state;
    const std::vector<float> positions = {0, 0, 0, 2, 0, 0, 0, 2, 0};
    const std::vector<float> normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    const std::vector<float> texCoords = {0, 0, 1, 0, 0, 1};
    const std::vector<ZELWORD> indices = {0, 1, 2};
    CZelVVtx3List_Partition* partition =
        model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 3, positions.data(), normals.data(), texCoords.data(), nullptr,
                                 indices.data(), 3, "box", 0, &state);
    ASSERT_NE(partition, nullptr);
    // The writer builds the name "box-0" from the subdivision and this number and puts it in
    // quotation marks. The reader keeps the marks, so the lookup below includes them.
    partition->SetID(0);
    CZelMemoryStream* out = new CZelMemoryStream();
    engine->SaveModel(ZEL_MODEL_VRML, out, model, 0, nullptr);
    const std::string text(static_cast<const char*>(out->GetBasePointer()), out->GetTotalStreamSize());
    out->Release();

    CZelVModel* copy = engine->CreateModel();
    loadedModels.push_back(copy);
    Load(text, copy);
    const CZelVSubdivisionInfo* read = copy->GetSubdivision("\"box-0\"");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetPartitionCount(), 1u);
    // The comparison stops at positions because the written TextureCoordinate stands before the
    // coordIndex and ends the face set on reading, so the indices do not come back.
    const std::vector<VTriple> back = HeapPositions(read->GetPartition(0)->GetVtx3List());
    ASSERT_EQ(back.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(Near(back[i], VTriple{positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]}));
}

} // namespace
