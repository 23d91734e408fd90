/*
 * Fills the thumbnail window with the sound clips of the packs, one flat icon per clip, and
 * carries out the edits made on them. The base window's layout asks for category names and items;
 * each clip that passes the open-state and filter tests gets a thumbnail in the group of its own
 * category. Drops change a clip's category or import files, while menu commands act on the
 * selection or on the name stored when the menu was built. Edits go through the host or through
 * the pack chosen by LevelPack, after IsEditable has agreed.
 */
#include "CTxSoundClipThumbRenderWnd.h"

#include <filesystem>
#include <optional>

#include "EditorShared.h"
#include "ThumbKindSupport.h"
#include "TxBasicDominoSet.h"
#include "TxContentPack.h"
#include "zelASoundClip.h"
#include "zelVContext.h"
#include "zelVMaterial.h"

namespace editor
{
namespace
{

// A missing clip and a clip without a name both give the empty string, since a std::string must
// not be built from a null pointer.
std::string ClipName(const CZelASoundClip* clip)
{
    const char* name = clip != nullptr ? clip->GetName() : nullptr;
    return name != nullptr ? name : "";
}

} // namespace

CTxSoundClipRenderThumbnail::CTxSoundClipRenderThumbnail(CTxThumbRenderWnd& owner, CZelASoundClip* clip)
    : CTxRenderThumbnail(owner, EThumbKind::SoundClip), m_pClip(clip)
{
}

std::string CTxSoundClipRenderThumbnail::GetName() const
{
    return ClipName(m_pClip);
}

long CTxSoundClipRenderThumbnail::GetRefCount() const
{
    return m_pClip != nullptr ? m_pClip->GetRefCount() : 0;
}

void CTxSoundClipRenderThumbnail::Render(CZelVContext& context)
{
    if (m_pClip == nullptr)
        return;
    // The downcast relies on the owner being a sound clip window. AddItemThumbnail keeps this by
    // passing its own window to each thumbnail it makes.
    auto& window = static_cast<CTxSoundClipThumbRenderWnd&>(GetOwner());
    RenderFlatPicture(context, window.GetIconMaterial());
    RenderOwnContentMarker(context, window.IsOwnContent(GetName()));
}

CTxSoundClipThumbRenderWnd::CTxSoundClipThumbRenderWnd(IThumbParent& parent, IThumbHost& host, bool hasScrollBar)
    : CTxThumbRenderWnd(parent, host, EThumbKind::SoundClip, hasScrollBar)
{
}

CTxSoundClipThumbRenderWnd::~CTxSoundClipThumbRenderWnd()
{
    // The icon has to go here, because the base destructor can no longer reach this class's
    // override. This call also runs the base release, and the base destructor's second one then
    // finds only null pointers.
    CTxSoundClipThumbRenderWnd::ReleaseDeviceObjects();
}

std::unique_ptr<CTxRenderCategory> CTxSoundClipThumbRenderWnd::CreateCategory()
{
    return std::make_unique<CTxSoundClipRenderCategory>(*this);
}

std::optional<std::vector<std::string>> CTxSoundClipThumbRenderWnd::GetCategories(CTxContentPack* pack)
{
    // No value tells the layout to skip the pack altogether. It also shields CountCategoryItems
    // and AddCategoryItems, which use the pack without a null test and are reached only after this
    // method has returned names.
    if (pack == nullptr)
        return std::nullopt;
    return thumbs::CategoryNames(pack->GetSoundClipCategoryMap());
}

int CTxSoundClipThumbRenderWnd::IsCategoryExpanded(const std::string& name)
{
    const OpenCategoryMap& open = GetExpandedCategories();
    const auto found = open.find(name);
    // A category that was never toggled has no entry and counts as closed.
    return found == open.end() ? 0 : found->second;
}

void CTxSoundClipThumbRenderWnd::SetCategoryExpanded(const std::string& name, int open)
{
    GetExpandedCategories()[name] = open;
}

OpenCategoryMap& CTxSoundClipThumbRenderWnd::GetExpandedCategories()
{
    // The open states are kept by the host under this kind, not in the window, so they do not
    // depend on this window's life.
    return GetHost().OpenCategories(EThumbKind::SoundClip);
}

int CTxSoundClipThumbRenderWnd::CountCategoryItems(CTxContentPack* pack, const std::string& category)
{
    T_ZELArray<CZelString*> names;
    pack->GetSoundClipsByCategory(CZelString(category.c_str()), names);
    int count = 0;
    for (const std::string& name : thumbs::TakeNames(names))
        count += thumbs::PassesCountFilter(name, GetFilterText()) ? 1 : 0;
    return count;
}

void CTxSoundClipThumbRenderWnd::AddCategoryItems(CTxContentPack* pack, const std::string& category)
{
    T_ZELArray<CZelString*> names;
    pack->GetSoundClipsByCategory(CZelString(category.c_str()), names);
    // Only an open category has its clips brought into memory. For a closed one AddItemThumbnail
    // would turn the clips away, so loading them would be wasted work.
    if (IsCategoryExpanded(category) != 0)
        pack->EnsureSoundClipsInMemory(names);
    for (const std::string& name : thumbs::TakeNames(names))
        AddItemThumbnail(pack->GetSoundClip(name.c_str()));
}

void CTxSoundClipThumbRenderWnd::AddItemThumbnail(CZelASoundClip* clip)
{
    if (clip == nullptr)
        return;
    // The group is chosen by the clip's own category rather than by the list it came from, and the
    // open state is tested for that same name.
    const std::string category = clip->GetCategory().GetString();
    if (IsCategoryExpanded(category) == 0 || !thumbs::PassesItemFilter(ClipName(clip), GetFilterText()))
        return;
    // AddCategory returns the existing group or makes a new one. That is how a category found only
    // in the level gets its group, as the layout's first pass lists no level categories.
    CTxRenderCategory* shown = AddCategory(category);
    PlaceThumbnail(*shown, std::make_unique<CTxSoundClipRenderThumbnail>(*this, clip));
}

bool CTxSoundClipThumbRenderWnd::IsOwnContent(const std::string& name) const
{
    // Ownership is decided by name: the clip counts as own content when the active level has a
    // clip of that name. Without a level nothing does.
    CTxBasicDominoSet* level = GetHost().GetActiveDominoSet();
    return level != nullptr && level->GetSoundClip(name.c_str()) != nullptr;
}

void CTxSoundClipThumbRenderWnd::CreateDeviceObjects(CZelVContext& context)
{
    CTxThumbRenderWnd::CreateDeviceObjects(context);
    m_pIcon = GetHost().LoadBitmapMaterial(kSoundClipIconBitmapId);
    // No mipmaps, so the small icon stays sharp (this engine keeps the switch on the material;
    // its textures' flag bit 0 marks normal maps).
    if (m_pIcon != nullptr)
        m_pIcon->SetAllowMipmapping(0);
}

void CTxSoundClipThumbRenderWnd::ReleaseDeviceObjects()
{
    if (m_pIcon != nullptr)
        m_pIcon->Release();
    m_pIcon = nullptr;
    CTxThumbRenderWnd::ReleaseDeviceObjects();
}

// --- drops ---

void CTxSoundClipThumbRenderWnd::DropPayload(CTxRenderThumbnail* dragged, CTxRenderCategory* category, ThumbPoint)
{
    // The cast holds only while AcceptedDropKinds lets nothing but sound clips through to this
    // window.
    CZelASoundClip* clip = static_cast<CTxSoundClipRenderThumbnail*>(dragged)->GetClip();
    // Dropping a clip back into its own category changes nothing and sends no notice. Dropping it
    // on the group with the empty name is a real change and clears its category.
    if (clip == nullptr || category == nullptr || category->GetName() == clip->GetCategory().GetString())
        return;
    clip->SetCategory(CZelString(category->GetName().c_str()));
    InvalidateLayout();
    ThumbNotice changed;
    changed.message = EThumbNotice::ItemChanged;
    GetParent().PostNotice(changed);
    GetParent().InvalidateParent();
}

void CTxSoundClipThumbRenderWnd::DropFiles(const std::vector<std::string>& files, CTxRenderCategory* category)
{
    // The name is copied before the first import, because a layout rebuild during an import would
    // delete the category object. No category stays distinct from the empty name: the former
    // leaves the imported clip's category untouched, the latter sets it to empty.
    const std::optional<std::string> name =
        category != nullptr ? std::optional<std::string>(category->GetName()) : std::nullopt;
    for (const std::string& file : files)
        ImportDroppedFile(file, name ? &*name : nullptr);
}

void CTxSoundClipThumbRenderWnd::ImportDroppedFile(const std::string& path, const std::string* category)
{
    // The scope object lives until the function returns, so the whole import runs within it.
    const thumbs::CWorkingDirectoryScope folder(std::filesystem::path(path).parent_path());
    CZelASoundClip* clip = GetHost().ImportSoundClipFile(path);
    if (clip != nullptr && category != nullptr)
        clip->SetCategory(CZelString(category->c_str()));
}

// --- commands ---

std::vector<ThumbMenuEntry> CTxSoundClipThumbRenderWnd::GetContextMenu()
{
    if (!CanOpenMenu())
        return {};
    // The name is stored because the pointer may be over another thumbnail, or none, by the time
    // the command arrives. GetHot() is not null here, as CanOpenMenu has just tested it.
    m_menuName = GetHot()->GetName();
    return {{kCmdReplaceSoundClip, "Replace '" + m_menuName + "'"},
            {kCmdRenameSoundClip, "Rename '" + m_menuName + "'"},
            {0, ""},
            {kCmdDeleteSoundClip, "Delete '" + m_menuName + "'"}};
}

void CTxSoundClipThumbRenderWnd::OnCommand(int command)
{
    switch (command)
    {
    case kCmdReplaceSoundClip: OnReplaceSoundClip(); break;
    case kCmdRenameSoundClip: OnRenameSoundClip(m_menuName); break;
    case kCmdDeleteSoundClip: OnDeleteSoundClip(); break;
    default: break;
    }
}

bool CTxSoundClipThumbRenderWnd::IsEditable(const std::string& name)
{
    // With library editing on, or in content pack mode, each clip may be edited. Otherwise only a
    // clip that the edited level itself holds may be.
    if (IsLibraryEditingEnabled() || GetHost().GetEditorMode() == kEditorModeContentPack)
        return true;
    CTxBasicDominoSet* level = GetHost().GetEditedDominoSet();
    return level != nullptr && level->GetSoundClip(name.c_str()) != nullptr;
}

// Names the pack that renames and deletions apply to. It may be null when no document is open, so
// callers test the result.
CTxContentPack* CTxSoundClipThumbRenderWnd::LevelPack()
{
    if (GetHost().GetEditorMode() == kEditorModeContentPack)
        return GetHost().GetDocumentContentPack();
    return GetHost().GetEditedDominoSet();
}

void CTxSoundClipThumbRenderWnd::OnReplaceSoundClip()
{
    if (GetSelected() == nullptr)
        return;
    // The name is copied out because the thumbnail may die with a layout rebuild while a dialog is
    // open.
    const std::string name = GetSelected()->GetName();
    if (!IsEditable(name))
    {
        thumbs::ShowError("This sound clip belongs to the standard audio library, and cannot be replaced.\n\n");
        return;
    }
    FileRequest request;
    request.filters = GetHost().GetAudioFileFilters();
    if (const std::optional<std::string> path = GetEditorUi().ChooseFile(request))
        GetHost().ReloadSoundClipFromFile(name, *path);
}

void CTxSoundClipThumbRenderWnd::OnRenameSoundClip(const std::string& name)
{
    CZelASoundClip* clip = GetHost().FindSoundClip(name);
    if (clip == nullptr || !IsEditable(name))
        return;
    // Asks until the answer is usable. Cancelling or keeping the old name ends without a change; a
    // name already taken is reported and offered again for correction. For example, renaming
    // "Bell" to an existing "Drum" shows the message and then a prompt holding "Drum".
    std::string offered = name;
    for (;;)
    {
        const std::optional<std::string> answer =
            GetEditorUi().Prompt(thumbs::kPromptCaption, "Please enter a new name for the sound clip", offered, false);
        if (!answer || *answer == name)
            return;
        if (GetHost().FindSoundClip(*answer) != nullptr)
        {
            GetEditorUi().MessageBox("This name already exists for another sound clip. Please try again.",
                                     thumbs::kMessageCaption, MessageStyle{});
            offered = *answer;
            continue;
        }
        if (CTxContentPack* pack = LevelPack())
            pack->RenameSoundClip(clip, answer->c_str());
        return;
    }
}

void CTxSoundClipThumbRenderWnd::OnDeleteSoundClip()
{
    if (GetSelected() == nullptr)
        return;
    // A copy is needed, since the selection is cleared before the pack is asked to remove the clip
    // by this name.
    const std::string name = GetSelected()->GetName();
    if (!IsEditable(name))
    {
        thumbs::ShowError("This sound clip belongs to the standard audio library, and cannot be deleted.");
        return;
    }
    if (!thumbs::AskYesNo("Are you sure you want to delete the sound clip '" + name + "'?"))
        return;
    // The parent hears of the deletion while the thumbnail's clip still exists.
    ForgetDeletedSelection();
    if (CTxContentPack* pack = LevelPack())
        pack->RemoveSoundClip(name.c_str());
}

} // namespace editor
