// The context's 2D primitives, billboards and text: the vertices they queue, the text record a
// print attaches, and the measuring of text records.
#include <cmath>
#include <cstring>
#include <string>

#include "render_test_support.h"
#include "zelChunkSet.h"
#include "zelVFixedVtx3List.h"
#include "zelVFont.h"
#include "zelVRasterTextParams.h"

using namespace zelVideoNamespace;

namespace
{

using Context2DTest = RenderTest;

struct Expected
{
    float x, y, u, v;
};

// The vertices of the first queued list, with their count checked.
const CZelVFixedVtx3List* OnlyList(const std::vector<CZelVTestContext::Draw>& draws, ZELDWORD vertices)
{
    EXPECT_EQ(draws.size(), 1u);
    if (draws.size() != 1)
        return nullptr;
    EXPECT_EQ(draws[0].list->GetVtxCount(), vertices);
    return static_cast<const CZelVFixedVtx3List*>(draws[0].list);
}

void ExpectVertices(const CZelVFixedVtx3List* list, const std::vector<Expected>& want, float z)
{
    ASSERT_NE(list, nullptr);
    for (std::size_t i = 0; i < want.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(list->GetVtxAry()[i].x, want[i].x);
        EXPECT_FLOAT_EQ(list->GetVtxAry()[i].y, want[i].y);
        EXPECT_FLOAT_EQ(list->GetVtxAry()[i].z, z);
        EXPECT_FLOAT_EQ(list->GetTexCoordAry()[i].x, want[i].u);
        EXPECT_FLOAT_EQ(list->GetTexCoordAry()[i].y, want[i].v);
        EXPECT_EQ(list->GetNormalAry()[i].z, 1.0f);
    }
}

// ---- Rectangles, frames, arcs -----------------------------------------------------------------

TEST_F(Context2DTest, RectangleIsTwoTrianglesInTheCurrentAmbientColour)
{
    context->SetMaterialColor(ZEL_MATCLR_AMBIENT, 0.25f, 0.5f, 0.75f, 0.5f);
    context->DrawRectangle(VRectangle{10, 20, 110, 70}, 0.5f);
    const auto* list = OnlyList(DrawQueued(), 6);
    ExpectVertices(list,
                   {{10, 20, 0, 0}, {110, 70, 1, 1}, {10, 70, 0, 1}, {10, 20, 0, 0}, {110, 20, 1, 0}, {110, 70, 1, 1}},
                   0.5f);
    EXPECT_EQ(list->GetMeshType(), ZEL_MESH_TRIANGLES);
    EXPECT_EQ(list->GetColorAry()[3].b, 0.75f);
    EXPECT_EQ(list->GetColorAry()[3].a, 0.5f);
}

TEST_F(Context2DTest, FrameIsAClosedLineStrip)
{
    context->DrawFrame(VDouble{1, 2}, VDouble{3, 4}, 0);
    const auto* list = OnlyList(DrawQueued(), 5);
    ExpectVertices(list, {{1, 2, 0, 0}, {1, 4, 0, 1}, {3, 4, 1, 1}, {3, 2, 1, 0}, {1, 2, 0, 0}}, 0);
    EXPECT_EQ(list->GetMeshType(), ZEL_MESH_LINE_STRIP);
}

TEST_F(Context2DTest, ArcIsAFanOfTrianglesInItsQuadrant)
{
    context->DrawArc90(VDouble{5, 5}, 0, 2, 1, 1, 1, 0, VDouble{0, 0}, VDouble{1, 1});
    EXPECT_TRUE(DrawQueued().empty());

    context->DrawArc90(VDouble{5, 5}, 0, 2, 1, -1, 1, 3, VDouble{0.5f, 0.5f}, VDouble{0, 1});
    const auto* list = OnlyList(DrawQueued(), 9);
    ASSERT_NE(list, nullptr);
    const float step = 1.5707964f / 3;
    for (int segment = 0; segment < 3; ++segment)
    {
        SCOPED_TRACE(segment);
        const VTriple* p = list->GetVtxAry() + 3 * segment;
        const VDouble* t = list->GetTexCoordAry() + 3 * segment;
        EXPECT_FLOAT_EQ(p[0].x, 5);
        EXPECT_FLOAT_EQ(p[0].y, 5);
        EXPECT_FLOAT_EQ(t[0].x, 0.5f);
        for (int k = 1; k <= 2; ++k)
        {
            const float angle = float(segment + k - 1) * step;
            EXPECT_NEAR(p[k].x, 5 - 2 * std::cos(angle), 1e-5);
            EXPECT_NEAR(p[k].y, 5 + std::sin(angle), 1e-5);
            EXPECT_NEAR(t[k].x, 0.5f - 0.5f * std::cos(angle), 1e-5);
            EXPECT_NEAR(t[k].y, 0.5f + 0.5f * std::sin(angle), 1e-5);
        }
    }
    // The last rim point closes the quarter at the top of the ellipse.
    EXPECT_NEAR(list->GetVtxAry()[8].x, 5, 1e-5);
    EXPECT_NEAR(list->GetVtxAry()[8].y, 6, 1e-5);
}

TEST_F(Context2DTest, ChamferedRectangleDrawsBothWindingsAndRestoresTheState)
{
    context->CullFace(ZEL_CULL_BACK);
    // A radius of half the height leaves no straight edge: nothing is drawn.
    context->DrawChamferedRectangle(VDouble{0, 10}, VDouble{20, 0}, 0, 2, 5);
    EXPECT_TRUE(DrawQueued().empty());

    context->DrawChamferedRectangle(VDouble{0, 10}, VDouble{20, 0}, 0, 2, 1);
    const auto& draws = DrawQueued();
    // Three strips (18 vertices) and four corners of five triangles, all with one state.
    const auto* list = OnlyList(draws, 18 + 4 * 5 * 3);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(draws[0].cull, ZEL_CULL_NONE);
    EXPECT_EQ(context->GetCurrentState().GetCull(), ZEL_CULL_BACK);
    for (ZELDWORD i = 0; i < list->GetVtxCount(); ++i)
    {
        SCOPED_TRACE(i);
        const VTriple p = list->GetVtxAry()[i];
        const VDouble t = list->GetTexCoordAry()[i];
        EXPECT_NEAR(t.x, p.x / 20, 1e-5) << "u maps the whole width";
        EXPECT_NEAR(t.y, p.y / 10, 1e-5) << "v is 1 at the top edge";
    }
    // The centre column (the second strip) spans the full height.
    EXPECT_FLOAT_EQ(list->GetVtxAry()[6].y, 10);
    EXPECT_FLOAT_EQ(list->GetVtxAry()[7].y, 0);
}

// ---- Billboards -------------------------------------------------------------------------------

TEST_F(Context2DTest, BillboardFacesTheViewAsTwoIndexedTriangles)
{
    context->DrawBillboard(VTriple{1, 2, 3}, 0.5f, 1, 100);
    const auto& draws = DrawQueued();
    const auto* list = OnlyList(draws, 4);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetIdxCount(), 6u);
    const ZELWORD indices[6] = {0, 1, 2, 2, 1, 3};
    EXPECT_EQ(std::memcmp(list->GetIndices(), indices, sizeof indices), 0);
    // Identity view: up is +y, the view looks down -z, so right (up x view) is -x.
    const struct
    {
        float x, y, u, v;
    } corners[4] = {{1.5f, 2.5f, 1, 1}, {0.5f, 2.5f, 0, 1}, {1.5f, 1.5f, 1, 0}, {0.5f, 1.5f, 0, 0}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(list->GetVtxAry()[i].x, corners[i].x);
        EXPECT_FLOAT_EQ(list->GetVtxAry()[i].y, corners[i].y);
        EXPECT_FLOAT_EQ(list->GetVtxAry()[i].z, 3);
        EXPECT_FLOAT_EQ(list->GetTexCoordAry()[i].x, corners[i].u);
        EXPECT_FLOAT_EQ(list->GetTexCoordAry()[i].y, corners[i].v);
        EXPECT_FLOAT_EQ(list->GetNormalAry()[i].z, 1); // the reversed view direction
        EXPECT_EQ(list->GetColorAry()[i].g, 1.0f);
    }
}

// ---- Print ------------------------------------------------------------------------------------

const _RASTER_TEXT_PARAMS* TextRecord(const std::vector<CZelVTestContext::Draw>& draws)
{
    EXPECT_EQ(draws.size(), 1u);
    if (draws.size() != 1)
        return nullptr;
    EXPECT_EQ(draws[0].meshType, ZEL_MESH_TEXT);
    return static_cast<const _RASTER_TEXT_PARAMS*>(draws[0].data);
}

TEST_F(Context2DTest, PrintCompletesThePlacementFlags)
{
    const struct
    {
        int given;
        ZELDWORD stored;
    } cases[] = {{0, 0x0A}, {0x40, 0x4A}, {0x01, 0x09}, {0x04, 0x06}, {0x80, 0x8A}, {0x21, 0x21}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        context->Print(0, 0, 0, "flags", c.given);
        const _RASTER_TEXT_PARAMS* record = TextRecord(DrawQueued());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->dwFlags, c.stored);
        context->ClearRenderData();
    }
}

TEST_F(Context2DTest, PrintRecordCarriesTheBoxScalesAndTextWithTheTextState)
{
    context->SetFontXScale(2);
    context->SetFontYScale(3);
    context->Print(VBox{VTriple{1, 2, 3}, VTriple{4, 5, 6}}, "hello", 0x80);
    context->SetFontXScale(7); // the record keeps the scales of its queue time
    const auto& draws = DrawQueued();
    const _RASTER_TEXT_PARAMS* record = TextRecord(draws);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->x1, 1);
    EXPECT_EQ(record->z1, 3);
    EXPECT_EQ(record->x2, 4);
    EXPECT_EQ(record->z2, 6);
    EXPECT_EQ(record->xScale, 2);
    EXPECT_EQ(record->yScale, 3);
    EXPECT_STREQ(record->szText, "hello");
    // Text is alpha blended; its one vertex sits at the middle of the box.
    EXPECT_EQ(draws[0].srcBlend, ZEL_BLEND_SRC_ALPHA);
    EXPECT_EQ(draws[0].dstBlend, ZEL_BLEND_INV_SRC_ALPHA);
    ASSERT_EQ(draws[0].list->GetVtxCount(), 1u);
    EXPECT_FLOAT_EQ(draws[0].list->GetVtxAry()[0].x, 2.5f);
    EXPECT_FLOAT_EQ(draws[0].list->GetVtxAry()[0].z, 4.5f);

    // Without 0x80 the box is stored in window coordinates (identity matrices, 640 x 480).
    context->ClearRenderData();
    context->Print(VBox{VTriple{-1, -1, 0}, VTriple{1, 1, 0}}, "w", 0);
    record = TextRecord(DrawQueued());
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(record->x1, 0);
    EXPECT_FLOAT_EQ(record->x2, 640);
    EXPECT_FLOAT_EQ(record->y2, 480);
    EXPECT_FLOAT_EQ(record->z1, 0.5f);
}

TEST_F(Context2DTest, PrintQueuesOnlyReadableTextsInFrontOfTheFarPlane)
{
    const struct
    {
        const char* name;
        std::string text;
        bool isNull;
        float z;
        bool queued;
    } cases[] = {
        {"2047 characters", std::string(2047, 'x'), false, 0, true},
        {"2048 characters", std::string(2048, 'x'), false, 0, false},
        {"null text", "", true, 0, false},
        {"beyond the far plane", "far", false, 3, false},
        {"empty text", "", false, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        context->Print(0, 0, c.z, c.isNull ? nullptr : c.text.c_str(), 0);
        const auto& draws = DrawQueued();
        ASSERT_EQ(draws.size(), c.queued ? 1u : 0u);
        if (c.queued)
        {
            EXPECT_EQ(std::strlen(static_cast<const _RASTER_TEXT_PARAMS*>(draws[0].data)->szText), c.text.size());
        }
        context->ClearRenderData();
    }
}

// Prints following each other keep their own records, and the polygon after a print computes
// its state again rather than joining the text's list.
TEST_F(Context2DTest, EachPrintKeepsItsOwnRecord)
{
    context->Print(0, 0, 0, "one", 0x80);
    context->Print(0, 0, 0, "two", 0x80);
    DrawTriangle(0);
    const auto& draws = DrawQueued();
    // The opaque pass (the triangle) is drawn before the blended one (the texts).
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].meshType, ZEL_MESH_TRIANGLES);
    EXPECT_EQ(draws[0].data, nullptr);
    ASSERT_NE(draws[1].data, nullptr);
    ASSERT_NE(draws[2].data, nullptr);
    EXPECT_STREQ(static_cast<const _RASTER_TEXT_PARAMS*>(draws[1].data)->szText, "one");
    EXPECT_STREQ(static_cast<const _RASTER_TEXT_PARAMS*>(draws[2].data)->szText, "two");
}

// With the transparent depth mask set, text goes to the opaque pass and takes its record from
// that pass's pool; the record reaches the driver all the same.
TEST_F(Context2DTest, PrintInTheOpaquePassKeepsItsRecord)
{
    context->SetTransparentDepthMask(1);
    context->Print(0, 0, 0, "opaque", 0x80);
    ASSERT_NE(context->GetPolygonOpaqueNode(), nullptr);
    const _RASTER_TEXT_PARAMS* record = TextRecord(DrawQueued());
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->szText, "opaque");
}

// ---- Measuring text ---------------------------------------------------------------------------

class TextSizeTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // Glyph k: width 1 + k % 5, height 1 + k % 3; blanks 2 by 4; 'W' 15 wide; the letters of
        // the wrapping example 2 wide.
        std::vector<float> table(256 * 8, 0.0f);
        for (int k = 0; k < 256; ++k)
        {
            table[k * 8 + 2] = float(1 + k % 5);
            table[k * 8 + 3] = float(1 + k % 3);
        }
        auto set = [&](unsigned char code, float w, float h) {
            table[code * 8 + 2] = w;
            table[code * 8 + 3] = h;
        };
        set(' ', 2, 4);
        set('W', 15, 1);
        for (unsigned char c : std::string("abcdefgh"))
            set(c, 2, 1);
        set('p', 3, 7);
        set('q', 5, 2);
        CZelChunkSet root("Font", ZEL_CHUNK_FONT);
        root.Append(ZELDWORD(table.size() * 4), ZEL_CHUNK_FONT_GLYPHS, "", ZELVAR_BINARY, table.data());
        const std::vector<std::uint8_t> bytes = Bytes(&root);
        font = engine->CreateFontA();
        CZelMemoryStream* stream = Stream(bytes);
        font->Load(ZEL_FONT_DEFAULT, stream, long(bytes.size()), 0);
        stream->Release();
    }

    void TearDown() override
    {
        font->Release();
        RenderTest::TearDown();
    }

    struct Measure
    {
        VDouble size;
        std::vector<long> starts;
    };

    Measure Run(const char* text, ZELDWORD flags, float boxWidth)
    {
        std::vector<unsigned char> storage(sizeof(_RASTER_TEXT_PARAMS) + std::strlen(text) + 1, 0);
        auto* record = reinterpret_cast<_RASTER_TEXT_PARAMS*>(storage.data());
        record->dwFlags = flags;
        record->x1 = 0;
        record->x2 = boxWidth;
        record->xScale = 1;
        record->yScale = 1;
        std::memcpy(record->szText, text, std::strlen(text) + 1);
        Measure out{{-1, -1}, {}};
        T_ZELArray<long> starts;
        starts.Add(99); // emptied first
        context->CalculateTextSize(font, record, out.size, &starts);
        for (ZELDWORD i = 0; i < starts.GetSize(); ++i)
            out.starts.push_back(starts[i]);
        return out;
    }

    CZelVFont* font = nullptr;
};

TEST_F(TextSizeTest, MeasuresLinesBlanksAndWrapping)
{
    const struct
    {
        const char* name;
        const char* text;
        ZELDWORD flags;
        float boxWidth;
        float width, height;
        std::vector<long> starts;
    } cases[] = {
        {"empty", "", 0, 0, 0, 0, {}},
        // A line ending at a newline counts as one blank; the last line as its glyphs.
        {"two lines", "ab\npq", 0, 0, 8, 4 + 7, {0, 3}},
        {"blank wider than the last line", "pq\nab", 0, 0, 4, 4 + 1, {0, 3}},
        {"a line of a newline only", "\nab", 0, 0, 4, 4 + 1, {0, 1}},
        // Flag 0x40, a box 10 wide: the fifth character still fits, the sixth does not, so the
        // line breaks after the blank.
        {"wrapped after the blank", "abc def", 0x40, 10, 8, 4 + 1, {0, 4}},
        {"no wrap without the flag", "abc def", 0, 10, 14, 4, {0}},
        {"no wrap in an empty box", "abc def", 0x40, 0, 14, 4, {0}},
        // A glyph wider than the box takes a line of its own.
        {"glyph wider than the box", "WW", 0x40, 10, 15, 2, {0, 1}},
        {"wide glyph after a word", "ab WW", 0x40, 10, 15, 4 + 1 + 1, {0, 3, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Measure m = Run(c.text, c.flags, c.boxWidth);
        EXPECT_FLOAT_EQ(m.size.x, c.width);
        EXPECT_FLOAT_EQ(m.size.y, c.height);
        EXPECT_EQ(m.starts, c.starts);
    }
}

TEST_F(TextSizeTest, NothingToMeasureWithoutAFont)
{
    const char text[] = "ab";
    std::vector<unsigned char> storage(sizeof(_RASTER_TEXT_PARAMS) + sizeof text, 0);
    auto* record = reinterpret_cast<_RASTER_TEXT_PARAMS*>(storage.data());
    std::memcpy(record->szText, text, sizeof text);
    VDouble size{5, 5};
    context->CalculateTextSize(nullptr, record, size, nullptr);
    EXPECT_EQ(size.x, 0);
    EXPECT_EQ(size.y, 0);
}

} // namespace
