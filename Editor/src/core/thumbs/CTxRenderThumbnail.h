// The thumbnail kit's two base classes. A CTxRenderCategory is one group of a thumbnail window
// with its header bar; a CTxRenderThumbnail is the abstract picture of one item (a machine
// template, material, sound clip or toy-box item). Each kind derives both.
//
// Ownership: the window owns its categories, a category owns its thumbnails; both die at the next
// layout of the window, so a pointer to either is valid only until then. A thumbnail never owns
// its item: the item belongs to a content pack or a level, and the thumbnail is rebuilt whenever
// the content changes. Every thumbnail is registered in the drag registry (ThumbDrag.h) for its
// life. Interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ThumbDrag.h"
#include "zelGUID.h"

class CZelVContext;
class CZelVMaterial;
struct PolyVert;

namespace editor
{

class CTxRenderThumbnail;
class CTxThumbRenderWnd;
class IThumbDropView;

// Content coordinates: pixels from the window's left edge and from the top of the whole content.
struct ThumbRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool Contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
};

struct ThumbPoint
{
    int x = 0;
    int y = 0;
};

// The header bar's gradient and button geometry.
constexpr float kHeaderGreyLeft = 0.5f;
constexpr float kHeaderGreyRight = 0.1f;
constexpr int kHeaderButtonLeft = 10;
constexpr int kHeaderButtonRight = 40;
constexpr int kHeaderButtonHalfHeight = 15;
constexpr int kHeaderTextX = 50;
constexpr int kHeaderTextDown = 20;
// The header text of the category with the empty name.
constexpr const char* kUncategorizedName = "(Uncategorized)";
// The grey of the frame around a flat picture.
constexpr float kPictureFrameGrey = 0.4f;

class CTxRenderCategory
{
public:
    explicit CTxRenderCategory(CTxThumbRenderWnd& owner) : m_owner(owner) {}
    virtual ~CTxRenderCategory();
    CTxRenderCategory(const CTxRenderCategory&) = delete;
    CTxRenderCategory& operator=(const CTxRenderCategory&) = delete;

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    CTxThumbRenderWnd& GetOwner() const { return m_owner; }

    // Appends the thumbnail (taken over) and makes this its category.
    virtual void AddThumbnail(std::unique_ptr<CTxRenderThumbnail> thumbnail);
    // The header bar (the toy-box kind draws none).
    virtual void Render(CZelVContext& context);

    const std::vector<std::unique_ptr<CTxRenderThumbnail>>& GetThumbnails() const { return m_thumbnails; }

    // Layout (rewritten by every layout of the window).
    int left = 0;
    int right = 0;
    int top = 0;
    int headerBottom = 0;
    int bottom = 0;
    // Placement of the next thumbnail (relative to the area under the header).
    int nextX = 0;
    int nextY = 0;
    int pendingStepX = 0;
    int pendingStepY = 0;

private:
    std::string m_name;
    CTxThumbRenderWnd& m_owner;
    std::vector<std::unique_ptr<CTxRenderThumbnail>> m_thumbnails;
};

class CTxRenderThumbnail
{
public:
    CTxRenderThumbnail(CTxThumbRenderWnd& owner, EThumbKind kind);
    virtual ~CTxRenderThumbnail();
    CTxRenderThumbnail(const CTxRenderThumbnail&) = delete;
    CTxRenderThumbnail& operator=(const CTxRenderThumbnail&) = delete;

    EThumbKind GetKind() const { return m_kind; }
    ThumbId GetId() const { return m_id; }
    CTxThumbRenderWnd& GetOwner() const { return m_owner; }
    CTxRenderCategory* GetCategory() const { return m_category; }
    void SetCategory(CTxRenderCategory* category) { m_category = category; }
    std::intptr_t GetOwnerTag() const { return m_ownerTag; }
    void SetOwnerTag(std::intptr_t tag) { m_ownerTag = tag; }

    ThumbRect rect;

    // Empty, the zero GUID and 0 without an item.
    virtual std::string GetName() const = 0;
    virtual zelGUID GetGUID() const = 0;
    virtual long GetRefCount() const = 0;
    // Draws the item inside the rectangle (whose bottom the window has raised above the label).
    virtual void Render(CZelVContext& context) = 0;
    // Dropped on the 3D view at a point of its client area.
    virtual void DropOnView(IThumbDropView& view, ThumbPoint point) = 0;
    // Dropped on the toy box page's thumbnail window.
    virtual void DropOnToyBoxList(CTxThumbRenderWnd& target, ThumbPoint point) = 0;

protected:
    // The picture area in client coordinates (y less the window's scroll position).
    void GetClientRect(float& left, float& top, float& right, float& bottom) const;
    // The own-content marker in the lower right corner when owned is true.
    void RenderOwnContentMarker(CZelVContext& context, bool owned) const;
    // A white textured quad of the material over the picture area, then the grey frame.
    void RenderFlatPicture(CZelVContext& context, CZelVMaterial* material) const;

private:
    CTxThumbRenderWnd& m_owner;
    EThumbKind m_kind;
    ThumbId m_id;
    CTxRenderCategory* m_category = nullptr;
    std::intptr_t m_ownerTag = 0;
};

// Drawing helpers the kinds share: a fan or strip of four corners, a closed five-point frame.
void FillQuad(CZelVContext& context, float left, float top, float right, float bottom, float r, float g, float b,
              float a);
void FrameQuad(CZelVContext& context, float left, float top, float right, float bottom, float grey);
// A picture-area viewport in the context's bottom-up window coordinates; the saved one returned.
struct SavedViewport
{
    long x = 0;
    long y = 0;
    long width = 0;
    long height = 0;
};
SavedViewport SetPictureViewport(CZelVContext& context, const ThumbRect& picture, int scroll);

} // namespace editor
