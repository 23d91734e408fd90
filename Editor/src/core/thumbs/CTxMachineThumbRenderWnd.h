// The machine kind of the thumbnail window: the machine templates of the content packs, grouped by
// template category, each drawn as a small rendered picture of the whole machine. A machine
// thumbnail dragged onto the 3D view places the machine there, onto the toy box page's window it
// becomes a toy-box item, onto another category of the window the template changes category. The
// right-button menu deletes a template. Open categories live in the frame's map (the host's), so
// the sidebar tab and the machine manager share them. Interface thread only.
#pragma once

#include "CTxThumbRenderWnd.h"

class CTxMachineTemplate;

namespace editor
{

// Commands of the kinds' popup menus.
constexpr int kCmdDeleteMachine = 296;

class CTxMachineRenderCategory : public CTxRenderCategory
{
public:
    using CTxRenderCategory::CTxRenderCategory;
};

class CTxMachineRenderThumbnail : public CTxRenderThumbnail
{
public:
    // The template is not owned (null-safe).
    CTxMachineRenderThumbnail(CTxThumbRenderWnd& owner, CTxMachineTemplate* machineTemplate);

    CTxMachineTemplate* GetTemplate() const { return m_pTemplate; }

    std::string GetName() const override;
    zelGUID GetGUID() const override;
    long GetRefCount() const override;
    void Render(CZelVContext& context) override;
    // Posts the view's item drop "TXMACHINETEMPLATE <name>".
    void DropOnView(IThumbDropView& view, ThumbPoint point) override;
    // Makes a toy-box item of the template's objects in the target's list and selects it.
    void DropOnToyBoxList(CTxThumbRenderWnd& target, ThumbPoint point) override;

private:
    CTxMachineTemplate* m_pTemplate;
};

// The eye of a template's picture: bounds min and max, framing distance d = 1.3 × |max − min|, eye
// (0.6·d, 1.5·max y, 0.6·d) looking at the middle of the bounds.
struct TemplateFraming
{
    float centre[3];
    float eye[3];
    float distance;
};
TemplateFraming FrameTemplateBounds(const float minimum[3], const float maximum[3]);
// Draws a template into a picture area: grey background and frame, then the lit template.
void RenderTemplatePicture(CZelVContext& context, CTxMachineTemplate& machineTemplate, const ThumbRect& picture,
                           int scroll);

class CTxMachineThumbRenderWnd : public CTxThumbRenderWnd
{
public:
    CTxMachineThumbRenderWnd(IThumbParent& parent, IThumbHost& host, bool hasScrollBar);

    std::unique_ptr<CTxRenderCategory> CreateCategory() override;
    std::optional<std::vector<std::string>> GetCategories(CTxContentPack* pack) override;
    int IsCategoryExpanded(const std::string& name) override;
    void SetCategoryExpanded(const std::string& name, int open) override;
    OpenCategoryMap& GetExpandedCategories() override;
    int CountCategoryItems(CTxContentPack* pack, const std::string& category) override;
    void AddCategoryItems(CTxContentPack* pack, const std::string& category) override;
    virtual void AddItemThumbnail(CTxMachineTemplate* machineTemplate);
    bool IsOwnContent(const std::string& name) const override;

    // Dropping back into the window must not leave the add-machine tool armed.
    EThumbDropEffect OnDragEnter(int x, int y) override;
    std::vector<ThumbMenuEntry> GetContextMenu() override;
    void OnCommand(int command) override;
    void OnDeleteMachine();

protected:
    void DropPayload(CTxRenderThumbnail* dragged, CTxRenderCategory* category, ThumbPoint point) override;
};

} // namespace editor
