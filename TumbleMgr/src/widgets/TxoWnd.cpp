/*
 * Forms the base of the widgets: coordinates, the drawing frame, borders, text fitting and posting
 * of commands. Each window draws in its own coordinates, from -1 to 1 on both axes with y upwards,
 * and BeginRender sets the matrices that map these to the screen. Drawing goes between BeginRender
 * and EndRender, which also give the window its own slice of the depth range and put the old one
 * back. Lengths that should look the same in windows of different size go through ScreenUnitsX and
 * ScreenUnitsY, and the text fitting works in pixels.
 */
#include "TxoWnd.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelVContext.h"
#include "zelVRasterTextParams.h"

namespace
{
// The border's thickness and its corners' outer radius, in screen units.
constexpr float kBorderThickness = 0.005f;
// Twice the thickness on purpose of the corner rings: they run from the thickness to this radius,
// so their width equals the bars' only while this ratio holds.
constexpr float kBorderRadius = 0.01f;
// Segments of each quarter ring of the border's corners.
constexpr int kRingSegments = 8;
constexpr float kPi = 3.14159265358979f;

// The border's grey at a point of the window: 0.5 at the bottom-left corner, 1.0 at the top right.
float BorderGrey(float x, float y)
{
    // Each axis runs from 0.5 to 1.0 and the two are averaged, so the window's middle gets 0.75,
    // as do the other two corners.
    return (((x + 1.0f) / 4.0f + 0.5f) + ((y + 1.0f) / 4.0f + 0.5f)) / 2.0f;
}

PolyVert FrameVertex(float x, float y, float depth, float u, float v, float alpha)
{
    const float g = BorderGrey(x, y);
    return PolyVert{{x, y, depth}, {0.0f, 0.0f, 1.0f}, u, v, {g, g, g, alpha}};
}

// A text laid out never comes closer than this to its window's edges, in pixels: the shadow
// print sits a little right of and below the text.
constexpr float kTextMarginPixels = 2.0f;

// A wrapped text gives up shrinking at this share of its font's size.
constexpr float kSmallestWrappedScale = 0.3f;
constexpr float kWrappedScaleStep = 0.9f;

// The size in pixels of the text on its own lines with the font at the scales given, also
// wrapped at the width given in pixels when that is above 0.
VDouble MeasuredText(CZelVContext* context, CZelVFont* font, const char* text, float xScale, float yScale,
                     float wrapWidth = 0.0f)
{
    const std::size_t length = std::strlen(text);
    // The parameter block ends in the text itself, so the buffer is sized from the offset of
    // szText plus the text and its terminator. The vector starts zeroed, which leaves the fields
    // not set below at 0.
    std::vector<char> bytes(offsetof(zelVideoNamespace::_RASTER_TEXT_PARAMS, szText) + length + 1);
    auto* params = reinterpret_cast<zelVideoNamespace::_RASTER_TEXT_PARAMS*>(bytes.data());
    params->dwFlags = zelVideoNamespace::ZEL_TEXT_DEFAULT_HORIZONTAL | zelVideoNamespace::ZEL_TEXT_DEFAULT_VERTICAL;
    if (wrapWidth > 0.0f)
    {
        params->dwFlags |= zelVideoNamespace::ZEL_TEXT_WRAP;
        params->x2 = wrapWidth;
    }
    params->xScale = xScale;
    params->yScale = yScale;
    std::memcpy(params->szText, text, length + 1);
    VDouble size{0.0f, 0.0f};
    context->CalculateTextSize(font, params, size, nullptr);
    return size;
}

// Two triangles over the quad a-b-c-d (counter-clockwise), texture (0,0) to (1,1) across it.
void QuadTriangles(PolyVert out[6], const VDouble q[4], float depth, float alpha)
{
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Both triangles share the diagonal from corner 0 to corner 2 and keep the quad's winding.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
    {
        const int k = order[i];
        out[i] = FrameVertex(q[k].x, q[k].y, depth, uv[k][0], uv[k][1], alpha);
    }
}
} // namespace

Color4 TxoLighten(const Color4& colour, float amount)
{
    // Channels stop at 1.0, so 0.9 lightened by 0.2 gives 1.0; alpha is kept.
    return Color4{std::min(colour.r + amount, 1.0f), std::min(colour.g + amount, 1.0f),
                  std::min(colour.b + amount, 1.0f), colour.a};
}

// A parent's module takes precedence over the argument, so a child can be created with a null
// module. The video engine is set only when that module has a game engine.
CTxoWnd::CTxoWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module)
    : CZelGameWnd(parent), m_pModule(parent != nullptr ? parent->GetModule() : module)
{
    if (m_pModule != nullptr && m_pModule->GetGameEngine() != nullptr)
        SetVideoEngine(m_pModule->GetGameEngine()->GetVideoEngine());
    SetRect(rect);
}

CTxoWnd::~CTxoWnd()
{
    // The module keeps plain pointers to its tracking windows: a window destroyed while
    // registered must not be called by the next mouse event.
    if (m_bNonClientTracking)
        SetNonClientMouseTracking(0);
}

void CTxoWnd::SetNonClientMouseTracking(int on)
{
    // Recorded even without a module, because the destructor reads it to decide whether to
    // unregister.
    m_bNonClientTracking = on;
    if (m_pModule == nullptr)
        return;
    if (on)
        m_pModule->AddNonClientMouseTrackingWnd(this);
    else
        m_pModule->RemoveNonClientMouseTrackingWnd(this);
}

// Opens the window's drawing and must be matched by EndRender. The old depth range is kept in
// members, so a second BeginRender on the same window before EndRender would overwrite it.
void CTxoWnd::BeginRender()
{
    CZelVContext* context = gfxGetContext();
    const float depth = static_cast<float>(GetDepth());
    const float slices = static_cast<float>(GetMaxDepth()) + 1.0f;
    context->GetDepthRange(m_fSavedNear, m_fSavedFar);
    const float slice = (m_fSavedFar - m_fSavedNear) / slices;
    // Higher depths get nearer slices. With a range of 0 to 1 and a maximum depth of 3 there are
    // four slices: depth 0 draws in 0.75 to 1.0 and depth 3 in 0 to 0.25.
    context->SetDepthRange(m_fSavedFar - slice * (depth + 1.0f), m_fSavedFar - slice * depth);

    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    gfxLoadIdentity();
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    gfxLoadIdentity();
    VDouble a{-1.0f, -1.0f};
    VDouble b{1.0f, 1.0f};
    ClientToScreen(a);
    ClientToScreen(b);
    // Maps the window's -1 to 1 onto its place on the screen: corners at 0 and 0.5 give a shift of
    // 0.25 and a scale of 0.25.
    gfxTranslate((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, 0.0f);
    gfxScale((b.x - a.x) * 0.5f, (b.y - a.y) * 0.5f, 1.0f);

    gfxPushState();
    gfxDepthFunc(ZEL_DEPTH_TEST_WRITE);
    gfxEnableLighting(0);
    gfxMaterial(nullptr);
    gfxSrcBlendFunc(ZEL_BLEND_OFF);
    gfxDstBlendFunc(ZEL_BLEND_OFF);
}

void CTxoWnd::EndRender()
{
    gfxPopState();
    gfxGetContext()->SetDepthRange(m_fSavedNear, m_fSavedFar);
}

void CTxoWnd::Render()
{
    if (!GetVisible())
        return;
    BeginRender();
    gfxEnableLighting(0);
    gfxMaterial(nullptr);
    SetColour(m_BackColor);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    DrawRoundedRect(-1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 0.01f, 0.03f);
    if (m_bBorder)
        DrawBorder();
    EndRender();
    // Children draw after EndRender, when the full depth range is back; inside the pair they would
    // cut their slices out of this window's slice.
    T_ZELArray<CZelGameWnd*> children;
    GetChildren(children);
    for (ZELDWORD i = 0; i < children.GetSize(); ++i)
        children[i]->Render();
}

// Converts the module's cursor pixels to this window's coordinates. Without a module or a render
// size it yields 0, 0, the window's middle.
void CTxoWnd::GetCursorPos(float& x, float& y) const
{
    x = 0.0f;
    y = 0.0f;
    if (m_pModule == nullptr)
        return;
    const float width = static_cast<float>(m_pModule->GetRenderWidth());
    const float height = static_cast<float>(m_pModule->GetRenderHeight());
    if (width <= 0.0f || height <= 0.0f)
        return;
    VDouble p;
    p.x = static_cast<float>(m_pModule->GetCursorX()) / width * 2.0f - 1.0f;
    // Pixel rows count from the top while y points up, hence the flip: in a height of 600, row 150
    // gives 0.5.
    p.y = (height - static_cast<float>(m_pModule->GetCursorY())) / height * 2.0f - 1.0f;
    ScreenToClient(p);
    x = p.x;
    y = p.y;
}

// Converts a screen length to this window's x units by dividing by half the window's width on
// screen. In a window half as wide as the screen, 0.01 becomes 0.02. A window of no width gives 0.
float CTxoWnd::ScreenUnitsX(float length) const
{
    VDouble a{-1.0f, -1.0f};
    VDouble b{1.0f, 1.0f};
    ClientToScreen(a);
    ClientToScreen(b);
    const float half = (b.x - a.x) * 0.5f;
    return half != 0.0f ? length / half : 0.0f;
}

float CTxoWnd::ScreenUnitsY(float length) const
{
    VDouble a{-1.0f, -1.0f};
    VDouble b{1.0f, 1.0f};
    ClientToScreen(a);
    ClientToScreen(b);
    const float half = (b.y - a.y) * 0.5f;
    return half != 0.0f ? length / half : 0.0f;
}

void CTxoWnd::DrawBorder()
{
    DrawRoundedFrame(VDouble{-1.0f, 1.0f}, VDouble{1.0f, -1.0f}, -1.0f);
}

// Draws four straight bars and four quarter rings between them. Thickness and radius are converted
// per axis, so the corners keep their screen size in a stretched window.
void CTxoWnd::DrawRoundedFrame(const VDouble& topLeft, const VDouble& bottomRight, float depth)
{
    const float tx = ScreenUnitsX(kBorderThickness);
    const float ty = ScreenUnitsY(kBorderThickness);
    const float rx = ScreenUnitsX(kBorderRadius);
    const float ry = ScreenUnitsY(kBorderRadius);
    const float left = topLeft.x;
    const float top = topLeft.y;
    const float right = bottomRight.x;
    const float bottom = bottomRight.y;
    const float alpha = m_ForeColor.a;

    gfxPushState();
    gfxCullFace(ZEL_CULL_NONE);
    if (alpha < 1.0f)
    {
        gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
        gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    }
    PolyVert quad[6];
    // The bars stop one radius short of each corner, where the rings take over.
    const VDouble bars[4][4] = {
        {{left + rx, top - ty}, {right - rx, top - ty}, {right - rx, top}, {left + rx, top}},
        {{left + rx, bottom}, {right - rx, bottom}, {right - rx, bottom + ty}, {left + rx, bottom + ty}},
        {{left, bottom + ry}, {left + tx, bottom + ry}, {left + tx, top - ry}, {left, top - ry}},
        {{right - tx, bottom + ry}, {right, bottom + ry}, {right, top - ry}, {right - tx, top - ry}},
    };
    for (const auto& bar : bars)
    {
        QuadTriangles(quad, bar, depth, alpha);
        gfxDrawPolygon(ZEL_MESH_TRIANGLES, 6, quad);
    }
    // Corner centres r inside both edges; each ring a quarter turn starting at its angle.
    const VDouble centres[4] = {
        {right - rx, top - ry}, {left + rx, top - ry}, {left + rx, bottom + ry}, {right - rx, bottom + ry}};
    // Corners go counter-clockwise from the top right, matching angles that start at 0, 90, 180
    // and 270 degrees; reordering the centres would turn the rings the wrong way.
    for (int corner = 0; corner < 4; ++corner)
    {
        const float start = kPi * 0.5f * static_cast<float>(corner);
        for (int s = 0; s < kRingSegments; ++s)
        {
            const float a0 = start + kPi * 0.5f * static_cast<float>(s) / kRingSegments;
            const float a1 = start + kPi * 0.5f * static_cast<float>(s + 1) / kRingSegments;
            const VDouble& c = centres[corner];
            const VDouble q[4] = {{c.x + tx * std::cos(a0), c.y + ty * std::sin(a0)},
                                  {c.x + rx * std::cos(a0), c.y + ry * std::sin(a0)},
                                  {c.x + rx * std::cos(a1), c.y + ry * std::sin(a1)},
                                  {c.x + tx * std::cos(a1), c.y + ty * std::sin(a1)}};
            QuadTriangles(quad, q, depth, alpha);
            gfxDrawPolygon(ZEL_MESH_TRIANGLES, 6, quad);
        }
    }
    gfxPopState();
}

// The window's rectangle in pixels from the top left, so y1 is the top and smaller than y2. An
// empty rectangle stands for no module or no render size, and the text methods test for that.
VRectangle CTxoWnd::GetPixelRect() const
{
    const float width = m_pModule != nullptr ? static_cast<float>(m_pModule->GetRenderWidth()) : 0.0f;
    const float height = m_pModule != nullptr ? static_cast<float>(m_pModule->GetRenderHeight()) : 0.0f;
    if (width <= 0.0f || height <= 0.0f)
        return VRectangle{0.0f, 0.0f, 0.0f, 0.0f};
    VDouble topLeft{-1.0f, 1.0f};
    VDouble bottomRight{1.0f, -1.0f};
    ClientToScreen(topLeft);
    ClientToScreen(bottomRight);
    return VRectangle{(topLeft.x + 1.0f) * 0.5f * width, (1.0f - topLeft.y) * 0.5f * height,
                      (bottomRight.x + 1.0f) * 0.5f * width, (1.0f - bottomRight.y) * 0.5f * height};
}

// Works out how far a text must shrink to stay in the window, and the pixels it then covers. It
// draws nothing and changes no font scale. Without a text, font or window area it returns the
// layout as default constructed.
TxoTextLayout CTxoWnd::LayOutText(const char* text, float x, float y, int flags, float right, float bottom)
{
    TxoTextLayout layout;
    CZelVContext* context = GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    CZelVFont* font = context != nullptr ? context->GetFont() : nullptr;
    const VRectangle box = GetPixelRect();
    if (text == nullptr || font == nullptr || box.x2 <= box.x1 || box.y2 <= box.y1)
        return layout;
    const VDouble size = MeasuredText(context, font, text, GetFontXScale(), GetFontYScale());
    if (size.x <= 0.0f || size.y <= 0.0f)
        return layout;
    // Window coordinates in pixels, and the room the text has about its point.
    const auto pixelX = [&](float wx) { return box.x1 + (wx + 1.0f) * 0.5f * (box.x2 - box.x1); };
    const auto pixelY = [&](float wy) { return box.y1 + (1.0f - wy) * 0.5f * (box.y2 - box.y1); };
    const float px = pixelX(x);
    const float py = pixelY(y);
    const bool left = (flags & TXO_TEXT_LEFT) != 0;
    const bool top = (flags & TXO_TEXT_TOP) != 0;
    // A left-placed text has the room up to its right limit; a centred one grows both ways, so the
    // nearer edge counts twice. At pixel 50 of a box 200 wide that is 100 less 4 of margin, so a
    // text 120 wide gets scale 0.8.
    const float roomX = left ? std::min(pixelX(right), box.x2) - kTextMarginPixels - px
                             : 2.0f * std::min(px - box.x1, box.x2 - px) - 2.0f * kTextMarginPixels;
    const float roomY = top ? std::min(pixelY(bottom), box.y2) - kTextMarginPixels - py
                            : 2.0f * std::min(py - box.y1, box.y2 - py) - 2.0f * kTextMarginPixels;
    // Never enlarges a text, and no room at all gives 0 rather than a negative scale.
    layout.scale = std::max(0.0f, std::min({1.0f, roomX / size.x, roomY / size.y}));
    const float w = size.x * layout.scale;
    const float h = size.y * layout.scale;
    const float x1 = left ? px : px - w * 0.5f;
    const float y1 = top ? py : py - h * 0.5f;
    layout.pixels = VRectangle{x1, y1, x1 + w, y1 + h};
    return layout;
}

// Finds a scale at which the wrapped text fits a width and height given in window units. It has to
// measure again at each size, because the line breaks move as the font shrinks. When nothing can
// be measured it returns 1.
float CTxoWnd::FitWrappedText(const char* text, float width, float height)
{
    CZelVContext* context = GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    CZelVFont* font = context != nullptr ? context->GetFont() : nullptr;
    const VRectangle box = GetPixelRect();
    if (text == nullptr || font == nullptr || box.x2 <= box.x1 || box.y2 <= box.y1)
        return 1.0f;
    const float widthPixels = width * 0.5f * (box.x2 - box.x1);
    const float heightPixels = height * 0.5f * (box.y2 - box.y1);
    float scale = 1.0f;
    // The scales tried are 1, 0.9, 0.81 and so on. If none fits, the loop ends after twelve steps
    // with about 0.28, a size that was not measured.
    while (scale > kSmallestWrappedScale)
    {
        const VDouble size =
            MeasuredText(context, font, text, GetFontXScale() * scale, GetFontYScale() * scale, widthPixels);
        if (size.y <= heightPixels && size.x <= widthPixels)
            break;
        scale *= kWrappedScaleStep;
    }
    return scale;
}

int CTxoWnd::IsHovered() const
{
    return m_pModule != nullptr && m_pModule->GetWindowUnderCursor() == static_cast<const CZelGameWnd*>(this);
}

// Posts the command without a payload; a window without a module drops it.
void CTxoWnd::PostCommand(int command) const
{
    if (m_pModule != nullptr)
        m_pModule->PostGameCmd(command, nullptr, 0, -1.0f);
}

void CTxoWnd::SetColour(const Color4& colour)
{
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, colour.r, colour.g, colour.b, colour.a);
}

void CTxoWnd::SetColour(float r, float g, float b, float a)
{
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, r, g, b, a);
}

void CTxoWnd::DrawRoundedRect(float x1, float y1, float x2, float y2, float depth, float cornerX, float cornerY)
{
    gfxGetContext()->DrawChamferedRectangle(VDouble{x1, y1}, VDouble{x2, y2}, depth, cornerX, cornerY);
}

void CTxoWnd::PrintAt(float x, float y, float z, const char* text, int flags)
{
    gfxPrint(x, y, z, text, flags);
}

// Prints at the scale LayOutText finds. That scale is relative to the current font scales, so it
// is multiplied into them and the old ones are put back, or each call would shrink the next text
// further.
void CTxoWnd::PrintFitted(float x, float y, float z, const char* text, int flags, float right, float bottom)
{
    const float scaleX = GetFontXScale();
    const float scaleY = GetFontYScale();
    const float fit = LayOutText(text, x, y, flags, right, bottom).scale;
    SetFontXScale(scaleX * fit);
    SetFontYScale(scaleY * fit);
    PrintAt(x, y, z, text, flags);
    SetFontXScale(scaleX);
    SetFontYScale(scaleY);
}
