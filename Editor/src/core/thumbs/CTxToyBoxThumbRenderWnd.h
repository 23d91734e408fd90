// The toy-box kind of the thumbnail window: the active level's toy-box items as one flat grid of
// small 3D previews (no headers, header height 0, one category with the empty name), inside the
// toy box page's list, which is its parent and carries out additions and deletions. A machine
// thumbnail dropped on it becomes a toy-box item; a toy dropped on the 3D view places its
// template. Interface thread only.
#pragma once

#include "CTxThumbRenderWnd.h"
#include "zelObject.h"

class CTxToyBoxItem;
class CTxWorldObjectGroup;

namespace editor
{

constexpr int kCmdDeleteToy = 265;

// The toy box page's list, as its thumbnail window and dropped machines see it. The toy box page
// implements it.
class IToyBoxList
{
public:
    virtual ~IToyBoxList() = default;
    // Makes a toy-box item of the group in the active level, rebuilds the thumbnails; the item.
    virtual CTxToyBoxItem* AddToyBoxItem(CTxWorldObjectGroup* group) = 0;
    // Selects the thumbnail of the item's name.
    virtual void SelectToyBoxItem(CTxToyBoxItem* item) = 0;
    // Removes the item from the active level without confirmation or undo; null does nothing.
    virtual void DeleteToyBoxItem(CTxToyBoxItem* item) = 0;
};

class CTxToyBoxItemRenderCategory : public CTxRenderCategory
{
public:
    using CTxRenderCategory::CTxRenderCategory;
    // No header bar.
    void Render(CZelVContext&) override {}
};

class CTxToyBoxItemRenderThumbnail : public CTxRenderThumbnail
{
public:
    CTxToyBoxItemRenderThumbnail(CTxThumbRenderWnd& owner, CTxToyBoxItem* item);
    ~CTxToyBoxItemRenderThumbnail() override;

    CTxToyBoxItem* GetItem() const { return m_pItem.Get(); }

    std::string GetName() const override;
    zelGUID GetGUID() const override;
    long GetRefCount() const override { return 1; }
    void Render(CZelVContext& context) override;
    // Places the item's template at the picked point, lifted by half its height, times the item's
    // placement matrix.
    void DropOnView(IThumbDropView& view, ThumbPoint point) override;
    void DropOnToyBoxList(CTxThumbRenderWnd&, ThumbPoint) override {}

private:
    // A reference of its own: a grid laid out from a level that went (another level opened under
    // the open level sheet) still reads a live item until its next layout.
    T_ZELRef<CTxToyBoxItem> m_pItem;
};

class CTxToyBoxThumbRenderWnd : public CTxThumbRenderWnd
{
public:
    CTxToyBoxThumbRenderWnd(IThumbParent& parent, IToyBoxList& list, IThumbHost& host, bool hasScrollBar);

    IToyBoxList& GetToyBoxList() const { return m_list; }

    std::unique_ptr<CTxRenderCategory> CreateCategory() override;
    void Populate() override;
    void AddItemThumbnail(CTxToyBoxItem* item);

    EThumbDropEffect OnDragOver(int x, int y) override;
    std::vector<ThumbMenuEntry> GetContextMenu() override;
    void OnCommand(int command) override;

protected:
    void DropPayload(CTxRenderThumbnail* dragged, CTxRenderCategory* category, ThumbPoint point) override;
    std::uint32_t AcceptedDropKinds() const override { return ThumbKindBit(EThumbKind::Machine); }

private:
    IToyBoxList& m_list;
};

} // namespace editor
