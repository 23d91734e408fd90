/*
 * Holds the drawing shared by the thumbnail kinds: quads and frames, category headers, flat
 * pictures and the own-content marker. Layout rectangles ignore scrolling, so the scroll position
 * is subtracted on the way to the screen. The drawing methods work between PushState and PopState
 * and flush before switching material, so queued shapes are drawn with the settings they were
 * queued under. A category owns its thumbnails, and a thumbnail is registered under an id for
 * exactly as long as it lives.
 */
#include "CTxRenderThumbnail.h"

#include "CTxThumbRenderWnd.h"
#include "zelVContext.h"

namespace editor
{
namespace
{

// Text flags of the video engine's Print: left-aligned and vertically centred on y.
constexpr int kTextLeftMiddle = 1;
// The own-content marker's corners, from the picture area's lower right corner.
constexpr float kMarkerLeft = 8.0f;
// For a picture whose lower right corner is at (200, 100), the marker spans x 192 to 198 and y 86
// to 98: 6 wide, 12 high.
constexpr float kMarkerRight = 2.0f;
constexpr float kMarkerTop = 14.0f;
constexpr float kMarkerBottom = 2.0f;

PolyVert Vertex(float x, float y, float u, float v, float r, float g, float b, float a)
{
    return PolyVert{{x, y, 0.0f}, {0.0f, 0.0f, 1.0f}, u, v, {r, g, b, a}};
}

} // namespace

// The texture's v is 1 along the top edge and 0 along the bottom. The colour is the same at all
// four corners.
void FillQuad(CZelVContext& context, float left, float top, float right, float bottom, float r, float g, float b,
              float a)
{
    // Counter-clockwise as the y-down projection shows it, so no culling removes it.
    const PolyVert quad[4] = {Vertex(left, top, 0, 1, r, g, b, a), Vertex(left, bottom, 0, 0, r, g, b, a),
                              Vertex(right, bottom, 1, 0, r, g, b, a), Vertex(right, top, 1, 1, r, g, b, a)};
    context.DrawPolygon(ZEL_MESH_TRIANGLE_FAN, 4, quad, 0, nullptr);
}

// A line strip does not close itself, so the fifth point repeats the first to draw the left edge.
void FrameQuad(CZelVContext& context, float left, float top, float right, float bottom, float grey)
{
    const PolyVert frame[5] = {
        Vertex(left, top, 0, 0, grey, grey, grey, 1), Vertex(right, top, 0, 0, grey, grey, grey, 1),
        Vertex(right, bottom, 0, 0, grey, grey, grey, 1), Vertex(left, bottom, 0, 0, grey, grey, grey, 1),
        Vertex(left, top, 0, 0, grey, grey, grey, 1)};
    context.DrawPolygon(ZEL_MESH_LINE_STRIP, 5, frame, 0, nullptr);
}

// The caller must put the returned viewport back when its picture is done.
SavedViewport SetPictureViewport(CZelVContext& context, const ThumbRect& picture, int scroll)
{
    SavedViewport saved;
    context.GetViewport(saved.x, saved.y, saved.width, saved.height);
    const long height = picture.bottom - picture.top;
    // Viewports count y from the bottom, the layout from the top. With a window 600 high at y 0, a
    // picture from 250 to 350 and a scroll of 50, y = 600 - 100 - 200 = 300.
    const long y = (saved.height - saved.y) - height - (picture.top - scroll);
    context.SetViewport(picture.left, y, picture.right - picture.left, height);
    return saved;
}

// --- categories ---

CTxRenderCategory::~CTxRenderCategory() = default;

void CTxRenderCategory::AddThumbnail(std::unique_ptr<CTxRenderThumbnail> thumbnail)
{
    // Must come before the move below, which leaves this pointer empty. The thumbnail must not be
    // null.
    thumbnail->SetCategory(this);
    m_thumbnails.push_back(std::move(thumbnail));
}

void CTxRenderCategory::Render(CZelVContext& context)
{
    const float scroll = float(m_owner.GetScrollPosition());
    const float y0 = float(top) - scroll;
    const float y1 = float(headerBottom) - scroll;
    context.PushState();
    context.SetMaterial(nullptr);
    context.DepthFunc(ZEL_DEPTH_OFF);
    const float l = kHeaderGreyLeft;
    const float r = kHeaderGreyRight;
    // Corners alternate top and bottom from left to right, as a triangle strip needs. The grey
    // differs between left and right, so it blends across the header.
    const PolyVert strip[4] = {Vertex(float(left), y0, 0, 0, l, l, l, 1), Vertex(float(left), y1, 0, 0, l, l, l, 1),
                               Vertex(float(right), y0, 0, 0, r, r, r, 1), Vertex(float(right), y1, 0, 0, r, r, r, 1)};
    context.DrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, strip, 0, nullptr);
    context.Flush(nullptr);

    // The button's arrows point the other way while the category is open.
    const float middle = (y0 + y1) / 2.0f;
    const bool open = m_owner.IsCategoryExpanded(m_name) != 0;
    // Closed, the button's top edge takes v = 1 and its bottom v = 0; open, the two are swapped,
    // which turns the same image upside down.
    const float vLow = open ? 1.0f : 0.0f;
    const float vHigh = open ? 0.0f : 1.0f;
    context.SetMaterial(m_owner.GetButtonMaterial());
    context.SrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    context.DstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    const float bx0 = float(kHeaderButtonLeft);
    const float bx1 = float(kHeaderButtonRight);
    const float by0 = middle - float(kHeaderButtonHalfHeight);
    const float by1 = middle + float(kHeaderButtonHalfHeight);
    const PolyVert button[4] = {Vertex(bx0, by0, 0, vHigh, 1, 1, 1, 1), Vertex(bx0, by1, 0, vLow, 1, 1, 1, 1),
                                Vertex(bx1, by0, 1, vHigh, 1, 1, 1, 1), Vertex(bx1, by1, 1, vLow, 1, 1, 1, 1)};
    context.DrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, button, 0, nullptr);
    context.Flush(nullptr);
    // Blending is switched off again only after the button has been flushed.
    context.SrcBlendFunc(ZEL_BLEND_OFF);
    context.DstBlendFunc(ZEL_BLEND_OFF);

    context.SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1, 1, 1, 1);
    // The substitute is for display only; the category's name stays empty for lookups.
    const char* text = m_name.empty() ? kUncategorizedName : m_name.c_str();
    context.Print(float(kHeaderTextX), y0 + float(kHeaderTextDown), -1.0f, text, kTextLeftMiddle);
    context.Flush(nullptr);
    context.PopState();
}

// --- thumbnails ---

CTxRenderThumbnail::CTxRenderThumbnail(CTxThumbRenderWnd& owner, EThumbKind kind)
    : m_owner(owner), m_kind(kind), m_id(RegisterThumbnail(this))
{
}

CTxRenderThumbnail::~CTxRenderThumbnail()
{
    // The constructor registered this object's address, so the entry has to go before the address
    // becomes invalid.
    UnregisterThumbnail(m_id);
}

// With a scroll of 120, a top of 500 becomes 380. A thumbnail scrolled above the window gets
// negative values; nothing is clipped here.
void CTxRenderThumbnail::GetClientRect(float& left, float& top, float& right, float& bottom) const
{
    const float scroll = float(m_owner.GetScrollPosition());
    left = float(rect.left);
    right = float(rect.right);
    top = float(rect.top) - scroll;
    bottom = float(rect.bottom) - scroll;
}

void CTxRenderThumbnail::RenderOwnContentMarker(CZelVContext& context, bool owned) const
{
    if (!owned)
        return;
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    GetClientRect(left, top, right, bottom);
    // Draws whatever the picture still has queued before the depth test and material change for
    // the marker.
    context.Flush(nullptr);
    context.PushState();
    context.DepthFunc(ZEL_DEPTH_OFF);
    context.SetMaterial(m_owner.GetMarkerMaterial());
    FillQuad(context, right - kMarkerLeft, bottom - kMarkerTop, right - kMarkerRight, bottom - kMarkerBottom, 1, 1, 1,
             1);
    context.Flush(nullptr);
    context.PopState();
}

void CTxRenderThumbnail::RenderFlatPicture(CZelVContext& context, CZelVMaterial* material) const
{
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    GetClientRect(left, top, right, bottom);
    context.PushState();
    context.DepthFunc(ZEL_DEPTH_OFF);
    context.SetMaterial(material);
    FillQuad(context, left, top, right, bottom, 1, 1, 1, 1);
    context.Flush(nullptr);
    // The frame is drawn after the picture and without its material, so the edge shows in plain
    // grey on top.
    context.SetMaterial(nullptr);
    FrameQuad(context, left, top, right, bottom, kPictureFrameGrey);
    context.Flush(nullptr);
    context.PopState();
}

} // namespace editor
