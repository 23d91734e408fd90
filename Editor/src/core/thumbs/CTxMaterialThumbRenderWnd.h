// The material kind of the thumbnail window: the materials of the content packs, grouped by
// material category and listed by name ignoring case; a lit sphere wearing the material for
// materials with a shader, the material's picture for the others. A material thumbnail dragged
// onto the 3D view applies the material there, onto another category it changes category;
// material files dropped from the desktop are imported into the category under the pointer. The
// right-button menu edits, copies, replaces and deletes materials. Interface thread only.
#pragma once

#include "CTxThumbRenderWnd.h"

class CTxSphereVolume;
class CZelVMaterial;

namespace editor
{

constexpr int kCmdEditMaterial = 163;
constexpr int kCmdCopyMaterial = 285;
constexpr int kCmdReplaceMaterial = 277;
constexpr int kCmdDeleteMaterial = 292;

class CTxMaterialRenderCategory : public CTxRenderCategory
{
public:
    using CTxRenderCategory::CTxRenderCategory;
};

class CTxMaterialRenderThumbnail : public CTxRenderThumbnail
{
public:
    CTxMaterialRenderThumbnail(CTxThumbRenderWnd& owner, CZelVMaterial* material);

    CZelVMaterial* GetMaterial() const { return m_pMaterial; }

    std::string GetName() const override;
    zelGUID GetGUID() const override;
    long GetRefCount() const override;
    void Render(CZelVContext& context) override;
    // Posts the view's item drop "ZELVMATERIAL <name>".
    void DropOnView(IThumbDropView& view, ThumbPoint point) override;
    void DropOnToyBoxList(CTxThumbRenderWnd&, ThumbPoint) override {}

private:
    CZelVMaterial* m_pMaterial; // not owned
};

class CTxMaterialThumbRenderWnd : public CTxThumbRenderWnd
{
public:
    CTxMaterialThumbRenderWnd(IThumbParent& parent, IThumbHost& host, bool hasScrollBar);
    ~CTxMaterialThumbRenderWnd() override;

    std::unique_ptr<CTxRenderCategory> CreateCategory() override;
    std::optional<std::vector<std::string>> GetCategories(CTxContentPack* pack) override;
    int IsCategoryExpanded(const std::string& name) override;
    void SetCategoryExpanded(const std::string& name, int open) override;
    OpenCategoryMap& GetExpandedCategories() override;
    int CountCategoryItems(CTxContentPack* pack, const std::string& category) override;
    void AddCategoryItems(CTxContentPack* pack, const std::string& category) override;
    void AddItemThumbnail(CZelVMaterial* material);
    bool IsOwnContent(const std::string& name) const override;
    // The sphere every shader material's picture draws (radius 0.5).
    CTxSphereVolume* GetPreviewSphere() const { return m_pSphere; }

    std::vector<ThumbMenuEntry> GetContextMenu() override;
    void OnCommand(int command) override;
    void OnEditMaterial();
    void OnCopyMaterial();
    void OnReplaceMaterial();
    void OnDeleteMaterial();
    // Imports one file with its folder as the working directory (restored on every path), filed in
    // the category of that name when one is given.
    void ImportDroppedFile(const std::string& path, const std::string* category);

protected:
    void DropPayload(CTxRenderThumbnail* dragged, CTxRenderCategory* category, ThumbPoint point) override;
    void DropFiles(const std::vector<std::string>& files, CTxRenderCategory* category) override;

private:
    bool IsEditable(const std::string& name);
    CZelVMaterial* SelectedMaterial() const;

    CTxSphereVolume* m_pSphere = nullptr; // owned (one reference)
};

} // namespace editor
