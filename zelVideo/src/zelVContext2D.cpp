// The render context's 2D primitives, text and billboards. Each only builds vertices and queues
// them with DrawPolygon under the context's current state.
#include <cmath>
#include <cstring>

#include "zelCheck.h"
#include "zelContigMemMgr.h"
#include "zelVContext.h"
#include "zelVFont.h"
#include "zelVPass1Node.h"
#include "zelVPass3Node.h"

using namespace zelVideoNamespace;

namespace
{
constexpr float kQuarterTurn = 1.5707964f;
// Texts of this many characters or more are not queued.
constexpr std::size_t kMaxPrintLength = 2048;
// Five triangles per rounded corner, each covering 18 degrees.
constexpr int kChamferSegments = 5;

PolyVert Vertex(float x, float y, float z, float u, float v, const Color4& colour)
{
    // Value initialisation zeroes whatever fields are not set below. The normal faces +z, as suits
    // shapes that lie in a plane of constant z.
    PolyVert out{};
    out.pos = VTriple{x, y, z};
    out.normal = VTriple{0.0f, 0.0f, 1.0f};
    out.u = u;
    out.v = v;
    out.color = colour;
    return out;
}

// Completes the placement groups that the caller left empty.
ZELDWORD CompleteTextFlags(int flags)
{
    // The two groups are completed independently: a caller who gives only a horizontal placement
    // keeps it and receives the default vertical one.
    ZELDWORD out = ZELDWORD(flags);
    if ((out & ZEL_TEXT_HORIZONTAL_MASK) == 0)
        out |= ZEL_TEXT_DEFAULT_HORIZONTAL;
    if ((out & ZEL_TEXT_VERTICAL_MASK) == 0)
        out |= ZEL_TEXT_DEFAULT_VERTICAL;
    return out;
}
} // namespace

// Writes six vertices, two triangles sharing the diagonal from a to b. With a at the upper left
// and y pointing up, both run clockwise; exchanging just one coordinate of the corners reverses
// that, which matters while culling is on. Texture v is 0 at a.y and 1 at b.y.
void CZelVContext::PopulateBox(PolyVert* out, const VDouble& a, const VDouble& b, float z, const Color4& colour)
{
    if (out == nullptr)
        return;
    out[0] = Vertex(a.x, a.y, z, 0, 0, colour);
    out[1] = Vertex(b.x, b.y, z, 1, 1, colour);
    out[2] = Vertex(a.x, b.y, z, 0, 1, colour);
    out[3] = Vertex(a.x, a.y, z, 0, 0, colour);
    out[4] = Vertex(b.x, a.y, z, 1, 0, colour);
    out[5] = Vertex(b.x, b.y, z, 1, 1, colour);
}

void CZelVContext::DrawRectangle(float x1, float y1, float x2, float y2, float z)
{
    DrawRectangle(VDouble{x1, y1}, VDouble{x2, y2}, z);
}

void CZelVContext::DrawRectangle(const VRectangle& rectangle, float z)
{
    DrawRectangle(VDouble{rectangle.x1, rectangle.y1}, VDouble{rectangle.x2, rectangle.y2}, z);
}

void CZelVContext::DrawRectangle(const VDouble& a, const VDouble& b, float z)
{
    PolyVert box[6];
    // The current ambient colour serves as the vertex colour, here and in the other flat shapes.
    PopulateBox(box, a, b, z, m_CurrentState.GetAmbient());
    DrawPolygon(ZEL_MESH_TRIANGLES, 6, box, 0, nullptr);
}

void CZelVContext::DrawFrame(const VDouble& a, const VDouble& b, float z)
{
    const Color4 colour = m_CurrentState.GetAmbient();
    // A line strip does not close itself, so the first corner is repeated as the fifth point.
    const PolyVert outline[5] = {
        Vertex(a.x, a.y, z, 0, 0, colour), Vertex(a.x, b.y, z, 0, 1, colour), Vertex(b.x, b.y, z, 1, 1, colour),
        Vertex(b.x, a.y, z, 1, 0, colour), Vertex(a.x, a.y, z, 0, 0, colour),
    };
    DrawPolygon(ZEL_MESH_LINE_STRIP, 5, outline, 0, nullptr);
}

// Fills a quarter ellipse with triangles that meet at the centre. The direction signs, +1 or -1,
// choose the quadrant, and the texture coordinates run from the centre's pair towards the corner's
// pair along the same curve.
void CZelVContext::DrawArc90(const VDouble& centre, float z, float radiusX, float radiusY, float directionX,
                             float directionY, int segments, const VDouble& centreTexCoords,
                             const VDouble& cornerTexCoords)
{
    // Also keeps the step below from dividing by zero.
    if (segments < 1)
        return;
    const Color4 colour = m_CurrentState.GetAmbient();
    // With 5 segments the step is about 0.314 radians, or 18 degrees, and the last rim point falls
    // on the quarter turn.
    const float step = kQuarterTurn / float(segments);
    auto rim = [&](float angle) {
        // At angle 0 the point is offset along x alone and only u reaches the corner's value; at
        // the quarter turn the same holds for y and v.
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        return Vertex(centre.x + c * radiusX * directionX, centre.y + s * radiusY * directionY, z,
                      centreTexCoords.x + c * (cornerTexCoords.x - centreTexCoords.x),
                      centreTexCoords.y + s * (cornerTexCoords.y - centreTexCoords.y), colour);
    };
    for (int i = 0; i < segments; ++i)
    {
        const float angle = float(i) * step;
        const PolyVert triangle[3] = {
            Vertex(centre.x, centre.y, z, centreTexCoords.x, centreTexCoords.y, colour),
            rim(angle),
            rim(angle + step),
        };
        DrawPolygon(ZEL_MESH_TRIANGLES, 3, triangle, 0, nullptr);
    }
}

// Builds the shape from three rectangles and four quarter ellipses. Expects a at the upper left
// and b at the lower right with y pointing up, since the height is taken as a.y - b.y.
void CZelVContext::DrawChamferedRectangle(const VDouble& a, const VDouble& b, float z, float radiusX, float radiusY)
{
    const float w = b.x - a.x;
    const float h = a.y - b.y;
    // Both radii must be below half of both sides, otherwise nothing is drawn: for 100 by 40 they
    // must be under 20. The negated test also turns away NaN. It stands before PushState, so that
    // leaving here needs no pop.
    if (!(radiusX < w / 2 && radiusX < h / 2 && radiusY < w / 2 && radiusY < h / 2))
        return;

    PushState();
    CullFace(ZEL_CULL_NONE); // both windings show

    const Color4 colour = m_CurrentState.GetAmbient();
    // Texture coordinates map the whole rectangle: v is 1 at the top edge, 0 at the bottom.
    auto strip = [&](float x1, float y1, float x2, float y2) {
        PolyVert box[6];
        PopulateBox(box, VDouble{x1, y1}, VDouble{x2, y2}, z, colour);
        for (PolyVert& v : box)
        {
            // Replaces the coordinates from PopulateBox, which would repeat the texture on every
            // strip. With a = (0, 40) and b = (100, 0), the vertex (10, 30) gets u = 0.1 and v = 1
            // - 10/40 = 0.75.
            v.u = (v.pos.x - a.x) / w;
            v.v = 1.0f - (a.y - v.pos.y) / h;
        }
        DrawPolygon(ZEL_MESH_TRIANGLES, 6, box, 0, nullptr);
    };
    // The left and right strips stop a radius short of the top and bottom, and the middle one has
    // full height. With radii of 10 on that rectangle they span x 0 to 10, 10 to 90 and 90 to 100,
    // leaving the four corner squares to the arcs.
    strip(a.x, a.y - radiusY, a.x + radiusX, b.y + radiusY);
    strip(a.x + radiusX, a.y, b.x - radiusX, b.y);
    strip(b.x - radiusX, a.y - radiusY, b.x, b.y + radiusY);

    // The radii as fractions of the texture, 0.1 and 0.25 in the same example. They give the arc
    // centres the coordinates that the strips have at those points, so the texture joins without a
    // seam.
    const float u = radiusX / w;
    const float v = radiusY / h;
    // The signs mirror the arc into each corner, and mirroring in one axis reverses the winding.
    // The arcs therefore do not all turn the same way, so culling either side would lose some of
    // them.
    DrawArc90(VDouble{a.x + radiusX, a.y - radiusY}, z, radiusX, radiusY, -1, +1, kChamferSegments, VDouble{u, 1 - v},
              VDouble{0, 1});
    DrawArc90(VDouble{b.x - radiusX, a.y - radiusY}, z, radiusX, radiusY, +1, +1, kChamferSegments,
              VDouble{1 - u, 1 - v}, VDouble{1, 1});
    DrawArc90(VDouble{a.x + radiusX, b.y + radiusY}, z, radiusX, radiusY, -1, -1, kChamferSegments, VDouble{u, v},
              VDouble{0, 0});
    DrawArc90(VDouble{b.x - radiusX, b.y + radiusY}, z, radiusX, radiusY, +1, -1, kChamferSegments, VDouble{1 - u, v},
              VDouble{1, 0});

    // Brings back the culling mode that was set before the call.
    PopState();
}

// Computes four corners of a square that faces the viewer; out must have room for all four. The
// matrices passed in feed the view ray, while the up axis is read from the context's current
// modelview matrix.
void CZelVContext::GetBillboardCoordinates(const VTriple& centre, float halfSize, const float* projection,
                                           const float* modelView, float p, float q, PolyVert* out)
{
    if (out == nullptr)
        return;
    const float* current = GetMatrix(ZEL_MATRIX_MODELVIEW);
    // In a column-major matrix these three elements form the second row, which is the viewer's up
    // axis expressed in model space.
    const VTriple up{current[1], current[5], current[9]};
    VTriple view{0, 0, 0};
    GetRayFromViewport(0, 0, &view, projection, modelView, p, q);
    // The result keeps its length only if up and view are perpendicular unit vectors. For up (0,
    // 1, 0) and view (0, 0, -1) it is (-1, 0, 0), so the corners with r = -1 lie on the +x side,
    // which is why they take u = 1.
    const VTriple right = VTripleCross(up, view);
    const VTriple normal{-view.x, -view.y, -view.z};
    const Color4 white{1, 1, 1, 1};
    auto corner = [&](float r, float u, float s, float t) {
        PolyVert v{};
        v.pos = VTriple{centre.x + (right.x * r + up.x * u) * halfSize, centre.y + (right.y * r + up.y * u) * halfSize,
                        centre.z + (right.z * r + up.z * u) * halfSize};
        v.normal = normal;
        v.u = s;
        v.v = t;
        v.color = white;
        return v;
    };
    out[0] = corner(-1, +1, 1, 1);
    out[1] = corner(+1, +1, 0, 1);
    out[2] = corner(-1, -1, 1, 0);
    out[3] = corner(+1, -1, 0, 0);
}

void CZelVContext::DrawBillboard(const VTriple& centre, float halfSize, const float* projection, const float* modelView,
                                 float p, float q)
{
    ZEL_CHECK(AssertInValidThread(), "CZelVContext::DrawBillboard: draw only on the thread that created the context");
    // Two triangles share the edge between corners 1 and 2, so this list depends on the corner
    // order that GetBillboardCoordinates writes.
    static const ZELWORD kIndices[6] = {0, 1, 2, 2, 1, 3};
    PolyVert corners[4];
    GetBillboardCoordinates(centre, halfSize, projection, modelView, p, q, corners);
    DrawPolygon(ZEL_MESH_TRIANGLES, 4, corners, 6, kIndices);
}

void CZelVContext::DrawBillboard(const VTriple& centre, float halfSize, float p, float q)
{
    DrawBillboard(centre, halfSize, GetCurrentProjMatrix(), GetCurrentModelMatrix(), p, q);
}

void CZelVContext::Print(float x, float y, float z, const char* text, int flags)
{
    const VTriple point{x, y, z};
    // A point is passed as a box without extent. Its x1 equals x2, so CalculateTextSize does not
    // wrap such a text even if the wrap flag is set.
    Print(VBox{point, point}, text, flags);
}

void CZelVContext::Print(const VBox& box, const char* text, int flags)
{
    ZEL_CHECK(AssertInValidThread(), "CZelVContext::Print: draw only on the thread that created the context");
    if (text == nullptr)
        return;
    // The scan stops at the limit, so an overlong text is not read to its end. The longest text
    // queued has 2047 characters.
    const std::size_t length = strnlen(text, kMaxPrintLength);
    if (length >= kMaxPrintLength)
        return;

    const ZELDWORD completed = CompleteTextFlags(flags);
    VTriple first = box.min;
    VTriple second = box.max;
    if ((completed & ZEL_TEXT_MODEL_SPACE) == 0)
    {
        // Unless the text stays in model space, both corners become window coordinates now, using
        // the matrices current at this call; later matrix changes do not move it.
        ProjectToWindow(box.min, GetCurrentProjMatrix(), GetCurrentModelMatrix(), first);
        ProjectToWindow(box.max, GetCurrentProjMatrix(), GetCurrentModelMatrix(), second);
    }
    PolyVert anchor{};
    // One vertex in the middle of the box stands for the whole text in the queue; the text itself
    // follows in the record.
    anchor.pos = VTriple{(first.x + second.x) / 2, (first.y + second.y) / 2, (first.z + second.z) / 2};
    if ((completed & ZEL_TEXT_MODEL_SPACE) == 0 && anchor.pos.z > 1.0f)
        return; // beyond the far plane

    // Must come before the node lookup: it computes the state for text and selects the pass node
    // that the record is attached to.
    DrawPolygon(ZEL_MESH_TEXT, 1, &anchor, 0, nullptr);

    // DrawPolygon sets at most one of the two nodes. Text is given alpha blending, so it lands in
    // the blended one unless the transparent depth mask sends every state to the opaque tree.
    CZelVPass1Node* node = GetPolygonOpaqueNode();
    if (node == nullptr)
        node = GetPolygonBlendedNode();
    if (node == nullptr)
        return;
    CZelContigMemMgr* pool = GetVertexPool(0, node->GetPassIndex(), ZEL_MESH_TEXT);
    if (pool == nullptr)
        return;
    // The record lives in the pass's text position pool until the frame's end.
    const std::size_t bytes = length + 40;
    // Rounds up to whole blocks. An 11-character text needs 51 bytes, which takes 5 blocks of 12.
    // The 40 added bytes have to cover the fields before szText and the closing zero.
    const std::size_t blocks = (bytes + pool->GetBlockSize() - 1) / pool->GetBlockSize();
    auto* record = static_cast<_RASTER_TEXT_PARAMS*>(pool->AllocateMultiple(int(blocks)));
    if (record == nullptr)
        return;
    record->dwFlags = completed;
    record->x1 = first.x;
    record->y1 = first.y;
    record->z1 = first.z;
    record->x2 = second.x;
    record->y2 = second.y;
    record->z2 = second.z;
    record->xScale = GetFontXScale();
    record->yScale = GetFontYScale();
    // The length was below the limit, so text[length] is the terminator, and the extra byte copies
    // it.
    std::memcpy(record->szText, text, length + 1);
    node->SetDataEx(ZEL_MESH_TEXT, record);
}

// Splits the text into lines and adds up their heights. If lineStarts is given, it is emptied and
// then receives the offset of each line's first character. A null font or record gives a size of
// zero and no lines.
void CZelVContext::CalculateTextSize(CZelVFont* font, const _RASTER_TEXT_PARAMS* params, VDouble& size,
                                     T_ZELArray<long>* lineStarts)
{
    size = VDouble{0, 0};
    if (lineStarts != nullptr)
        lineStarts->Clear();
    if (font == nullptr || params == nullptr)
        return;

    // Read as unsigned so that characters above 127 do not become negative.
    const unsigned char* text = reinterpret_cast<const unsigned char*>(params->szText);
    const float boxWidth = params->x2 - params->x1;
    // Wrapping needs the flag and a box with positive width.
    const bool wrap = (params->dwFlags & ZEL_TEXT_WRAP) != 0 && params->x1 < params->x2;
    // The font must return dimensions for each character of the text, and for the blank, because
    // the result is used without a test.
    auto glyphWidth = [&](unsigned char c) { return params->xScale * font->GetFontDims(c)->x; };
    auto glyphHeight = [&](unsigned char c) { return params->yScale * font->GetFontDims(c)->y; };

    std::size_t pos = 0;
    while (text[pos] != 0)
    {
        const std::size_t start = pos;
        std::size_t end = pos;
        if (text[pos] != '\n')
        {
            float running = 0;
            while (text[end] != 0 && text[end] != '\n')
            {
                const float advance = glyphWidth(text[end]);
                // With glyphs 10 wide and a box of 60, "hello world" overflows at the w. The blank
                // before it is the last one on the line, so the first line is "hello " and the
                // second starts at offset 6.
                if (wrap && running + advance > boxWidth)
                {
                    // Break after the last blank of the line; a glyph wider than the box still
                    // takes a line of its own, so every line holds at least one character.
                    std::size_t blank = end;
                    while (blank > start + 1 && text[blank - 1] != ' ')
                        --blank;
                    if (blank > start + 1 && text[blank - 1] == ' ')
                        end = blank;
                    else if (end == start)
                        end = start + 1;
                    break;
                }
                running += advance;
                ++end;
            }
        }

        if (lineStarts != nullptr)
            lineStarts->Add(long(start));
        float width = 0;
        float height = 0;
        // Measured afresh because the break may have moved the end back behind the characters
        // already counted in running.
        for (std::size_t i = start; i < end; ++i)
        {
            width += glyphWidth(text[i]);
            if (glyphHeight(text[i]) > height)
                height = glyphHeight(text[i]);
        }
        // The scan is sure to advance: a line that does not start with a newline holds at least
        // one character, and a newline is stepped over below.
        pos = end;
        if (text[end] == '\n')
        {
            ++pos;
            width = glyphWidth(' ');
            height = glyphHeight(' ');
        }
        if (width > size.x)
            size.x = width;
        size.y += height;
    }
}
