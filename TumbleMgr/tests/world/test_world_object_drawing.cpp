// Drawing a world object: its model part, the highlight, the bounds box and its faces in colours.
#include <cstdint>

#include "TxVariant.h"
#include "world_fixture.h"
#include "zelVFace.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

// Checks what a world object sends to the video layer when it is drawn, and that deleting it in
// the editor clears its selection. Each drawing test calls a draw method on one placed "Block",
// then compares the strings in video->calls or the polygons in video->polygons with an exact list.
// The fixture empties the call list after placing the object, so an expected list starts at the
// first call that the test itself causes.
class WorldObjectDrawing : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        object = PlacedObject("Block");
        video->calls.clear();
    }
    void TearDown() override
    {
        // The object goes before the base fixture is taken down, the reverse of the order in
        // SetUp.
        object->Release();
        WorldTest::TearDown();
    }
    CTxWorldObject* object = nullptr;
};

TEST_F(WorldObjectDrawing, RenderDrawsTheVisiblePartOnly)
{
    // Five draws are asked for and two recorded: the hidden object and the one with no model must
    // draw nothing.
    object->Render();
    object->RenderInToolTip();
    object->SetProperty("Visible", CTxVariant(0));
    object->Render();
    auto* bare = new CTxWorldObject();
    bare->Render();
    bare->Release();
    EXPECT_EQ((std::vector<std::string>{"render Block", "render Block"}), video->calls);
}

TEST_F(WorldObjectDrawing, HighlightBlendsOverALockedState)
{
    object->DrawHighlight(Color4{1.0f, 0.5f, 0.0f, 0.25f});
    // The whole list is compared, so order counts: the push comes before the first state change
    // and the pop after the last, with the part drawn between lock and unlock.
    const std::vector<std::string> expected = {"push",    "lighting 0",   "src 1",    "dst 2",
                                               "depth 3", "colour 0",     "colour 1", "colour 2",
                                               "lock -1", "render Block", "unlock",   "pop"};
    EXPECT_EQ(expected, video->calls);
    float r, g, b, a;
    context->GetMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, &r, &g, &b, &a);
    // The state was pushed and popped around the highlight.
    EXPECT_FALSE(r == 1.0f && g == 0.5f && b == 0.0f && a == 0.25f);
    // A domino keeps its lighting.
    video->calls.clear();
    object->SetHint(TX_HINT_DOMINO);
    object->DrawHighlight(Color4{1, 1, 1, 1});
    // Entry 0 is the push. With no "lighting 0" after it, "src 1" moves up from entry 2 to entry
    // 1.
    EXPECT_EQ("src 1", video->calls.at(1));
}

TEST_F(WorldObjectDrawing, BoundsBoxIsWidenedByHalfAUnit)
{
    // With no size of its own, the box shows only the widening: x 2 gives 1.5 and 2.5.
    object->SetBounds(2, 3, 4, 2, 3, 4); // a point
    object->DrawBounds(0.25f, 0.5f, 0.75f);
    EXPECT_EQ((std::vector<std::string>{"push", "lighting 0", "polygon 1", "pop"}), video->calls);
    ASSERT_EQ(1u, video->polygons.size());
    const RecordingVideo::Polygon& box = video->polygons[0];
    EXPECT_EQ(TXPOLY_LINES, box.type);
    // The corners go round the low z side and then the high z side in the same order, so corner i
    // + 4 lies opposite corner i. Halves are exact in a float, which allows comparison without a
    // tolerance.
    const float expected[8][3] = {{1.5f, 2.5f, 3.5f}, {1.5f, 3.5f, 3.5f}, {2.5f, 3.5f, 3.5f}, {2.5f, 2.5f, 3.5f},
                                  {1.5f, 2.5f, 4.5f}, {1.5f, 3.5f, 4.5f}, {2.5f, 3.5f, 4.5f}, {2.5f, 2.5f, 4.5f}};
    ASSERT_EQ(8u, box.vertices.size());
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(expected[i][0], box.vertices[i].pos.x) << i;
        EXPECT_EQ(expected[i][1], box.vertices[i].pos.y) << i;
        EXPECT_EQ(expected[i][2], box.vertices[i].pos.z) << i;
        EXPECT_EQ(-1.0f, box.vertices[i].normal.z);
        EXPECT_EQ(0.5f, box.vertices[i].color.g);
        EXPECT_EQ(1.0f, box.vertices[i].color.a);
    }
    // Index pairs: four edges close each z side and the last four join i to i + 4, so 12 edges
    // take 24 indices.
    const std::vector<unsigned short> edges = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    EXPECT_EQ(edges, box.indices);
}

TEST_F(WorldObjectDrawing, AllFacesGetColoursFromTheObjectsAddress)
{
    object->DrawAllFaces();
    CZelVVtx3List_Partition* partition = object->GetOwnSubdivision()->GetPartition(0);
    const ZELDWORD faces = partition->GetFaceCount();
    ASSERT_GT(faces, 0u);
    const std::int32_t seed = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(object));
    std::size_t drawn = 0;
    for (ZELDWORD j = 0; j < faces; ++j)
    {
        // The product is taken in 64 bits so that it cannot overflow. Face 0 gives 0 and so the
        // colour (0.5, 0.5, 0.5), whatever the address.
        const std::int64_t c = static_cast<std::int64_t>(seed) * j;
        // A byte of 0 to 255 becomes 0.5 to about 0.998, so no face is dark.
        const float r = static_cast<float>(c & 0xFF) / 512.0f + 0.5f;
        const float g = static_cast<float>((c >> 8) & 0xFF) / 512.0f + 0.5f;
        const float b = static_cast<float>((c >> 16) & 0xFF) / 512.0f + 0.5f;
        // A face with n indices is drawn as n - 2 triangles, for example 4 indices as 2.
        const ZELDWORD triangles = partition->GetFace(j)->GetIndexCount() - 2;
        // The drawn counter runs on across faces, which ties the order of the polygons to the
        // order of the faces.
        for (ZELDWORD t = 0; t < triangles; ++t, ++drawn)
        {
            ASSERT_LT(drawn, video->polygons.size());
            const RecordingVideo::Polygon& triangle = video->polygons[drawn];
            EXPECT_EQ(TXPOLY_TRIANGLES, triangle.type);
            ASSERT_EQ(3u, triangle.vertices.size());
            for (const TXVtx3& v : triangle.vertices)
            {
                EXPECT_EQ(r, v.color.r);
                EXPECT_EQ(g, v.color.g);
                EXPECT_EQ(b, v.color.b);
                EXPECT_EQ(0.0f, v.normal.x + v.normal.y + v.normal.z + v.u + v.v);
                // Every corner is a corner of the unit box part.
                EXPECT_TRUE((v.pos.x == 0.0f || v.pos.x == 1.0f) && (v.pos.y == 0.0f || v.pos.y == 1.0f));
            }
        }
    }
    EXPECT_EQ(drawn, video->polygons.size());
}

TEST_F(WorldObjectDrawing, DeletingInTheEditorDeselects)
{
    object->Select(1);
    object->Editor_OnDelete();
    EXPECT_EQ(0, object->IsSelected());
    // Selected again, or the check after the undelete would pass on the state that the delete
    // left.
    object->Select(1);
    object->Editor_OnUndelete();
    EXPECT_EQ(0, object->IsSelected());
}
