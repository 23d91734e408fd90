// The sound clip kind of the thumbnail window: the sound clips of the content packs, grouped by
// clip category, each the same music-note icon with the clip's name below it. Clips move between
// categories by drag and drop, sound files dropped from the desktop are imported, and the
// right-button menu replaces, renames and deletes clips. Clips cannot be dropped on the 3D view.
// Interface thread only.
#pragma once

#include "CTxThumbRenderWnd.h"

class CZelASoundClip;

namespace editor
{

constexpr int kCmdReplaceSoundClip = 286;
constexpr int kCmdRenameSoundClip = 291;
constexpr int kCmdDeleteSoundClip = 272;

class CTxSoundClipRenderCategory : public CTxRenderCategory
{
public:
    using CTxRenderCategory::CTxRenderCategory;
};

class CTxSoundClipRenderThumbnail : public CTxRenderThumbnail
{
public:
    CTxSoundClipRenderThumbnail(CTxThumbRenderWnd& owner, CZelASoundClip* clip);

    CZelASoundClip* GetClip() const { return m_pClip; }

    std::string GetName() const override;
    zelGUID GetGUID() const override { return zelGUID{}; }
    long GetRefCount() const override;
    void Render(CZelVContext& context) override;
    void DropOnView(IThumbDropView&, ThumbPoint) override {}
    void DropOnToyBoxList(CTxThumbRenderWnd&, ThumbPoint) override {}

private:
    CZelASoundClip* m_pClip; // not owned
};

class CTxSoundClipThumbRenderWnd : public CTxThumbRenderWnd
{
public:
    CTxSoundClipThumbRenderWnd(IThumbParent& parent, IThumbHost& host, bool hasScrollBar);
    ~CTxSoundClipThumbRenderWnd() override;

    std::unique_ptr<CTxRenderCategory> CreateCategory() override;
    std::optional<std::vector<std::string>> GetCategories(CTxContentPack* pack) override;
    int IsCategoryExpanded(const std::string& name) override;
    void SetCategoryExpanded(const std::string& name, int open) override;
    OpenCategoryMap& GetExpandedCategories() override;
    int CountCategoryItems(CTxContentPack* pack, const std::string& category) override;
    void AddCategoryItems(CTxContentPack* pack, const std::string& category) override;
    void AddItemThumbnail(CZelASoundClip* clip);
    bool IsOwnContent(const std::string& name) const override;
    void CreateDeviceObjects(CZelVContext& context) override;
    void ReleaseDeviceObjects() override;
    CZelVMaterial* GetIconMaterial() const { return m_pIcon; }

    std::vector<ThumbMenuEntry> GetContextMenu() override;
    void OnCommand(int command) override;
    void OnReplaceSoundClip();
    // Renames the clip of that name (the thumbnail the menu was opened on).
    void OnRenameSoundClip(const std::string& name);
    void OnDeleteSoundClip();
    void ImportDroppedFile(const std::string& path, const std::string* category);

protected:
    void DropPayload(CTxRenderThumbnail* dragged, CTxRenderCategory* category, ThumbPoint point) override;
    void DropFiles(const std::vector<std::string>& files, CTxRenderCategory* category) override;

private:
    bool IsEditable(const std::string& name);
    CTxContentPack* LevelPack();

    CZelVMaterial* m_pIcon = nullptr; // one reference
    std::string m_menuName;           // the thumbnail the last menu was opened on
};

} // namespace editor
