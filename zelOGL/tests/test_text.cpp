// Text records: glyph layout of screen and 3D text, and drawing through the frame.
#include "test_draw_support.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "zelOGLTextLayout.h"
#include "zelVFont.h"

namespace
{

using TextTest = DrawTest;
using zelVideoNamespace::_RASTER_TEXT_PARAMS;

// A text record with its text inline, as the base queues it.
struct Record
{
    std::vector<unsigned char> bytes;
    explicit Record(const std::string& text, ZELDWORD flags, float left, float top, float right, float bottom,
                    float xScale = 1, float yScale = 1)
        : bytes(offsetof(_RASTER_TEXT_PARAMS, szText) + text.size() + 1 + 8)
    {
        auto* p = reinterpret_cast<_RASTER_TEXT_PARAMS*>(bytes.data());
        p->dwFlags = flags;
        p->x1 = left;
        p->y1 = top;
        p->z1 = 0.25f;
        p->x2 = right;
        p->y2 = bottom;
        p->z2 = 0;
        p->xScale = xScale;
        p->yScale = yScale;
        std::memcpy(p->szText, text.c_str(), text.size() + 1);
    }
    const _RASTER_TEXT_PARAMS* get() const { return reinterpret_cast<const _RASTER_TEXT_PARAMS*>(bytes.data()); }
};

struct Quad
{
    float left, top, right, bottom, z;
};

// The quads Build lays out (each from its six vertices' extremes and its first vertex's z).
std::vector<Quad> Layout(CZelVOpenGLContext* context, const Record& record, float textHeight, float depth = 0.5f)
{
    CZelVFont* font = context->GetDefaultFont();
    T_ZELArray<long> lines;
    VDouble size{0, 0};
    context->CalculateTextSize(font, record.get(), size, &lines);
    const long glyphs = CZelVOpenGLTextLayout::CountGlyphs(record.get()->szText);
    std::vector<float> positions(std::size_t(glyphs) * 18);
    std::vector<float> texCoords(std::size_t(glyphs) * 12);
    const long quads =
        CZelVOpenGLTextLayout::Build(font, record.get(), textHeight, lines, depth, positions.data(), texCoords.data());
    std::vector<Quad> out;
    for (long q = 0; q < quads; ++q)
    {
        const float* v = &positions[std::size_t(q) * 18];
        Quad quad{v[0], v[1], v[0], v[1], v[2]};
        for (int i = 0; i < 6; ++i)
        {
            quad.left = std::min(quad.left, v[i * 3]);
            quad.right = std::max(quad.right, v[i * 3]);
            quad.top = std::min(quad.top, v[i * 3 + 1]);
            quad.bottom = std::max(quad.bottom, v[i * 3 + 1]);
        }
        out.push_back(quad);
    }
    return out;
}

float Width(CZelVFont* font, const std::string& text, float scale)
{
    float width = 0;
    for (unsigned char c : text)
        width += font->GetFontDims(c)->x * scale;
    return width;
}

TEST_F(TextTest, ScreenLinesStartWhereTheirAlignmentPutsThem)
{
    CZelVFont* font = context->GetDefaultFont();
    ASSERT_NE(font, nullptr);
    const std::string text = "Wig";
    const float scale = 1.3f;
    const float width = Width(font, text, scale);
    // Box: x from 0 to 100, y from 10 (top) to 90 (bottom); the text height given is 30.
    struct Case
    {
        ZELDWORD flags;
        float left, top;
    };
    const Case cases[] = {
        {0x01 | 0x20, 0, 10},              // left, top
        {0x02 | 0x04, 50 - width / 2, 60}, // centred, bottom
        {0x00 | 0x08, 100 - width, 35},    // right, centred vertically
    };
    for (const Case& c : cases)
    {
        const std::vector<Quad> quads = Layout(context, Record(text, c.flags, 0, 10, 100, 90, scale, scale), 30);
        ASSERT_EQ(quads.size(), text.size());
        EXPECT_EQ(quads[0].left, std::trunc(c.left)) << c.flags;
        EXPECT_EQ(quads[0].top, std::trunc(c.top)) << c.flags;
        EXPECT_EQ(quads[0].z, 0.5f);
        // A box in window coordinates arrives bottom corner first (projected from y up to rows
        // down): the text still goes to the same place inside it.
        const std::vector<Quad> flipped = Layout(context, Record(text, c.flags, 0, 90, 100, 10, scale, scale), 30);
        ASSERT_EQ(flipped.size(), text.size());
        EXPECT_EQ(flipped[0].top, std::trunc(c.top)) << c.flags << " bottom corner first";
    }
}

TEST_F(TextTest, ScreenQuadsAreTruncatedButThePenIsNot)
{
    CZelVFont* font = context->GetDefaultFont();
    const float scale = 1.37f;
    const std::string text = "iiii";
    const float advance = font->GetFontDims('i')->x * scale;
    ASSERT_NE(advance, std::trunc(advance)) << "the test needs a fractional advance";
    const std::vector<Quad> quads = Layout(context, Record(text, 0x01 | 0x20, 0.6f, 0.6f, 200, 90, scale, scale), 0);
    ASSERT_EQ(quads.size(), 4u);
    for (std::size_t i = 0; i < quads.size(); ++i)
    {
        const float pen = 0.6f + advance * float(i);
        EXPECT_EQ(quads[i].left, std::trunc(pen)) << i;
        EXPECT_EQ(quads[i].right, std::trunc(std::trunc(pen) + advance)) << i;
        EXPECT_EQ(quads[i].top, 0.0f);
        EXPECT_EQ(quads[i].bottom, std::trunc(font->GetFontDims('i')->y * scale));
    }
}

TEST_F(TextTest, EachScreenLineIsHalfTheFontHeightLower)
{
    CZelVFont* font = context->GetDefaultFont();
    const std::vector<Quad> quads = Layout(context, Record("ab\ncd\nef", 0x01 | 0x20, 0, 0, 100, 100, 2, 2), 0);
    ASSERT_EQ(quads.size(), 6u) << "line feeds get no quad";
    const float step = font->GetHeight() * 2 * 0.5f;
    EXPECT_EQ(quads[2].top, std::trunc(step));
    EXPECT_EQ(quads[4].top, std::trunc(2 * step));
    EXPECT_EQ(quads[2].left, 0.0f) << "every line starts at the box left";
}

TEST_F(TextTest, ThreeDTextIsNotTruncated)
{
    CZelVFont* font = context->GetDefaultFont();
    const float scale = 0.013f;
    const std::vector<Quad> quads = Layout(context, Record("ab\nc", 0x80, 0.25f, 1.5f, 0, 0, scale, scale), 0);
    ASSERT_EQ(quads.size(), 3u);
    const VDouble* a = font->GetFontDims('a');
    EXPECT_FLOAT_EQ(quads[0].left, 0.25f);
    EXPECT_FLOAT_EQ(quads[0].top, 1.5f) << "y grows upward in model space: the glyph spans y to y + height";
    EXPECT_FLOAT_EQ(quads[0].bottom, 1.5f + a->y * scale);
    EXPECT_FLOAT_EQ(quads[1].left, 0.25f + a->x * scale);
    EXPECT_FLOAT_EQ(quads[0].z, 0.25f) << "the box depth";
    // After the line feed: back to the left, lower by half the line feed's height.
    EXPECT_FLOAT_EQ(quads[2].left, 0.25f);
    EXPECT_FLOAT_EQ(quads[2].top, 1.5f - font->GetFontDims('\n')->y * scale * 0.5f);
}

TEST_F(TextTest, PrintedTextDrawsAndEmptyTextDrawsNothing)
{
    context->SetViewport(0, 0, kWidth, kHeight);
    struct Case
    {
        const char* text;
        bool drawn;
    };
    for (const Case& c : {Case{"MM", true}, Case{"", false}})
    {
        glClear(GL_COLOR_BUFFER_BIT);
        context->BeginRender();
        context->SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, 1);
        context->EnableLighting(0);
        // A box over the whole window (identity matrices: device coordinates).
        context->Print(VBox{VTriple{-1, 1, 0}, VTriple{1, -1, 0}}, c.text, 0x01 | 0x20);
        context->EndRender();
        int lit = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                lit += Lit(Pixel(x, y)) ? 1 : 0;
        EXPECT_EQ(lit > 0, c.drawn) << '"' << c.text << '"';
    }
}

// Every record's quads are appended to the context's vertex buffer, whose storage is renewed
// when it is full: strings drawn after many others (more than the buffer's first storage) land
// exactly where they land alone.
TEST_F(TextTest, TextAfterTheStreamBufferRenewsDrawsAsItDoesAlone)
{
    context->SetViewport(0, 0, kWidth, kHeight);
    // 1200 records of 40 glyphs at 120 bytes a glyph: several renewals of the first storage.
    constexpr int kFillers = 1200;
    const std::string filler(40, 'M');
    const auto frame = [&](int fillers) {
        glClear(GL_COLOR_BUFFER_BIT);
        context->BeginRender();
        context->SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, 1);
        context->EnableLighting(0);
        // Far left of the window: drawn, clipped away.
        for (int i = 0; i < fillers; ++i)
            context->Print(VBox{VTriple{-99, 1, 0}, VTriple{-98, -1, 0}}, filler.c_str(), 0x01 | 0x20);
        context->Print(VBox{VTriple{-1, 1, 0}, VTriple{1, -1, 0}}, "MW", 0x01 | 0x20);
        context->EndRender();
        std::vector<Rgb> image;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                image.push_back(Pixel(x, y));
        return image;
    };
    const std::vector<Rgb> alone = frame(0);
    int lit = 0;
    for (const Rgb& colour : alone)
        lit += Lit(colour) ? 1 : 0;
    ASSERT_GT(lit, 0);
    EXPECT_TRUE(frame(kFillers) == alone);
    // And again, now that the storage has grown and been renewed.
    EXPECT_TRUE(frame(kFillers) == alone);
    EXPECT_TRUE(frame(0) == alone);
}

} // namespace
