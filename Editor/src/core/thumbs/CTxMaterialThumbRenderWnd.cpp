/*
 * Lists the materials of a content pack as thumbnails, draws them, and carries out drops, file
 * imports and menu commands on them. AddCategoryItems gathers and sorts a category's materials and
 * hands them to AddItemThumbnail, which filters them and files each under the category the
 * material itself names. Each thumbnail later draws itself, borrowing the one preview sphere the
 * window owns. Commands start from the selected thumbnail's material; replacing and deleting stop
 * when IsEditable refuses, while editing goes on read-only. Which categories are open is kept by
 * the host, not here.
 */
#include "CTxMaterialThumbRenderWnd.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "EditorShared.h"
#include "ThumbKindSupport.h"
#include "TxBasicDominoSet.h"
#include "TxContentPack.h"
#include "TxVolume.h"
#include "zelVContext.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVModel.h"

namespace editor
{
namespace
{

constexpr std::uint32_t kPreviewSphereDetail = 24;
// The unit sphere has radius 0.5, so scaled it has 0.5 × 1.4 = 0.7. The identity projection shows
// -1 to 1, so the sphere fills 70% of the picture's width and height.
constexpr float kSphereScale = 1.4f;
constexpr ZELDWORD kLockAllStates = 0xFFFFFFFFu;

// A null material and a null name both give "", so callers can compare, sort and filter the result
// without a test, and no std::string is built from a null pointer.
std::string MaterialName(const CZelVMaterial* material)
{
    const char* name = material != nullptr ? material->GetName() : nullptr;
    return name != nullptr ? name : "";
}

// The picture's own light: it changes the window's light 0 for good, as every shader picture does.
void ResetPreviewLight(CZelVContext& context)
{
    CZelVLight* light = context.GetLight(0);
    if (light == nullptr)
        return;
    // The direction (1, 1, -1) has length √3, about 1.732. Dividing by it gives components of
    // about 0.577 and a vector of length 1.
    const float length = std::sqrt(3.0f);
    light->SetDirection(VTriple{1.0f / length, 1.0f / length, -1.0f / length});
    light->SetAmbientColor(Color4{0.5f, 0.5f, 0.5f, 1.0f});
    light->SetDiffuseColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
    light->SetSpecularColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
}

// Draws the sphere wearing the material into the picture's own viewport. Viewport, render state
// and both matrices are saved first and put back at the end, so the window's remaining drawing
// continues as before; an early return added in between would leave them changed.
void RenderShaderPicture(CZelVContext& context, CZelVMaterial* material, CTxSphereVolume* sphere,
                         const ThumbRect& picture, int scroll)
{
    const SavedViewport saved = SetPictureViewport(context, picture, scroll);
    ResetPreviewLight(context);
    context.PushState();
    context.EnableLighting(1);
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    context.PushMatrix();
    // With no projection of its own the picture is orthographic: the sphere's size depends on
    // kSphereScale alone, not on its distance from the eye.
    context.IdentityTransform();
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context.PushMatrix();
    context.IdentityTransform();
    context.LookAt(0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    context.Scale(kSphereScale, kSphereScale, kSphereScale);
    // The material is set before the states are locked, and the lock is held until after the
    // flush, so the sphere is both queued and drawn under it.
    context.SetMaterial(material);
    context.LockRenderState(kLockAllStates);
    // Without a sphere or a model nothing is drawn, but the steps below still run, since they undo
    // the pushes above.
    if (sphere != nullptr && sphere->GetModel() != nullptr)
        context.CallMesh(sphere->GetModel());
    context.Flush(nullptr);
    context.UnlockRenderState();
    // PopMatrix works on the stack of the current mode, so the mode is chosen before each pop. The
    // last switch leaves the modelview mode current for whoever draws next.
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context.PopMatrix();
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    context.PopMatrix();
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context.PopState();
    context.SetViewport(saved.x, saved.y, saved.width, saved.height);
}

void PostItemChanged(CTxThumbRenderWnd& window)
{
    ThumbNotice changed;
    changed.message = EThumbNotice::ItemChanged;
    window.GetParent().PostNotice(changed);
    window.GetParent().InvalidateParent();
}

} // namespace

// --- the thumbnail ---

CTxMaterialRenderThumbnail::CTxMaterialRenderThumbnail(CTxThumbRenderWnd& owner, CZelVMaterial* material)
    : CTxRenderThumbnail(owner, EThumbKind::Material), m_pMaterial(material)
{
}

std::string CTxMaterialRenderThumbnail::GetName() const
{
    return MaterialName(m_pMaterial);
}

zelGUID CTxMaterialRenderThumbnail::GetGUID() const
{
    return m_pMaterial != nullptr ? m_pMaterial->GetGUID() : zelGUID{};
}

long CTxMaterialRenderThumbnail::GetRefCount() const
{
    return m_pMaterial != nullptr ? m_pMaterial->GetRefCount() : 0;
}

// The marker is drawn last so that it lies over the picture, whichever of the two pictures was
// chosen.
void CTxMaterialRenderThumbnail::Render(CZelVContext& context)
{
    if (m_pMaterial == nullptr)
        return;
    // The cast holds because AddItemThumbnail passes its own window as the owner. A material
    // thumbnail made for a window of another kind would break it.
    auto& window = static_cast<CTxMaterialThumbRenderWnd&>(GetOwner());
    if (m_pMaterial->GetShader() != nullptr)
        RenderShaderPicture(context, m_pMaterial, window.GetPreviewSphere(), rect, window.GetScrollPosition());
    else
        RenderFlatPicture(context, m_pMaterial);
    RenderOwnContentMarker(context, window.IsOwnContent(GetName()));
}

void CTxMaterialRenderThumbnail::DropOnView(IThumbDropView& view, ThumbPoint point)
{
    if (m_pMaterial == nullptr)
        return;
    // The drop carries the material's name rather than its pointer, so the receiver has to look
    // the material up.
    view.PostItemDrop(ItemDrop{kMaterialDropTag + GetName(), point.x, point.y});
}

// --- the window ---

CTxMaterialThumbRenderWnd::CTxMaterialThumbRenderWnd(IThumbParent& parent, IThumbHost& host, bool hasScrollBar)
    : CTxThumbRenderWnd(parent, host, EThumbKind::Material, hasScrollBar),
      m_pSphere(new CTxSphereVolume(kPreviewSphereDetail))
{
    m_pSphere->BuildUnitSphere(kPreviewSphereDetail);
}

CTxMaterialThumbRenderWnd::~CTxMaterialThumbRenderWnd()
{
    // The built sphere is deleted while the window's reference still keeps the object alive; after
    // Release the pointer must not be used.
    m_pSphere->DeleteUnitSphere();
    m_pSphere->Release();
}

std::unique_ptr<CTxRenderCategory> CTxMaterialThumbRenderWnd::CreateCategory()
{
    return std::make_unique<CTxMaterialRenderCategory>(*this);
}

// No pack gives nullopt, which a caller can tell from a pack that has no material categories.
std::optional<std::vector<std::string>> CTxMaterialThumbRenderWnd::GetCategories(CTxContentPack* pack)
{
    if (pack == nullptr)
        return std::nullopt;
    return thumbs::CategoryNames(pack->GetMaterialCategoryMap());
}

int CTxMaterialThumbRenderWnd::IsCategoryExpanded(const std::string& name)
{
    // Uses find rather than the index operator, so asking about an unknown category reports it
    // closed without adding it to the shared map.
    const OpenCategoryMap& open = GetExpandedCategories();
    const auto found = open.find(name);
    return found == open.end() ? 0 : found->second;
}

void CTxMaterialThumbRenderWnd::SetCategoryExpanded(const std::string& name, int open)
{
    GetExpandedCategories()[name] = open;
}

OpenCategoryMap& CTxMaterialThumbRenderWnd::GetExpandedCategories()
{
    // The map is the host's entry for the material kind, so a change made here is seen by whatever
    // else reads that entry.
    return GetHost().OpenCategories(EThumbKind::Material);
}

// Counts by the names the pack holds for its guids, so no material has to be fetched. The pack
// must not be null.
int CTxMaterialThumbRenderWnd::CountCategoryItems(CTxContentPack* pack, const std::string& category)
{
    T_ZELArray<zelGUID> guids;
    pack->GetMaterialsByCategory(CZelString(category.c_str()), guids);
    int count = 0;
    for (ZELDWORD i = 0; i < guids.GetSize(); ++i)
        count += thumbs::PassesCountFilter(pack->GetMaterialName(guids[i]).GetString(), GetFilterText()) ? 1 : 0;
    return count;
}

void CTxMaterialThumbRenderWnd::AddCategoryItems(CTxContentPack* pack, const std::string& category)
{
    T_ZELArray<zelGUID> guids;
    pack->GetMaterialsByCategory(CZelString(category.c_str()), guids);
    // Only an open category has its materials brought into memory. For a closed one that work
    // would be wasted, as AddItemThumbnail turns its materials away. Guids for which the pack
    // gives no material are skipped below.
    if (IsCategoryExpanded(category) != 0)
        pack->EnsureMaterialsInMemory(guids, nullptr);
    std::vector<CZelVMaterial*> materials;
    for (ZELDWORD i = 0; i < guids.GetSize(); ++i)
        if (CZelVMaterial* material = pack->GetMaterial(guids[i]))
            materials.push_back(material);
    // Names are compared in lower case, so "apple", "Brick", "cement" stay in that order, where a
    // plain comparison would put "Brick" first. Names differing only in case, such as "Oak" and
    // "oak", count as equal and keep the pack's order.
    std::stable_sort(materials.begin(), materials.end(), [](const CZelVMaterial* a, const CZelVMaterial* b) {
        return thumbs::ToLower(MaterialName(a)) < thumbs::ToLower(MaterialName(b));
    });
    for (CZelVMaterial* material : materials)
        AddItemThumbnail(material);
}

void CTxMaterialThumbRenderWnd::AddItemThumbnail(CZelVMaterial* material)
{
    if (material == nullptr)
        return;
    // The category is read from the material, not passed in by the caller, so the thumbnail always
    // lands where the material says it belongs.
    const std::string category = material->GetCategory().GetString();
    if (IsCategoryExpanded(category) == 0)
        return;
    if (!thumbs::PassesItemFilter(MaterialName(material), GetFilterText()))
        return;
    // A category no pack lists (or one the case-sensitive count left out) is made on the spot.
    CTxRenderCategory* shown = AddCategory(category);
    PlaceThumbnail(*shown, std::make_unique<CTxMaterialRenderThumbnail>(*this, material));
}

bool CTxMaterialThumbRenderWnd::IsOwnContent(const std::string& name) const
{
    // Ownership is decided by name in the active domino set. With no active set nothing counts as
    // own content.
    CTxBasicDominoSet* level = GetHost().GetActiveDominoSet();
    return level != nullptr && level->GetMaterial(name.c_str()) != nullptr;
}

// --- drops ---

void CTxMaterialThumbRenderWnd::DropPayload(CTxRenderThumbnail* dragged, CTxRenderCategory* category, ThumbPoint)
{
    // The dragged thumbnail must be a material thumbnail and not null, as neither is tested here.
    CZelVMaterial* material = static_cast<CTxMaterialRenderThumbnail*>(dragged)->GetMaterial();
    // A drop onto the material's present category ends here, so it does not mark the material as
    // modified.
    if (material == nullptr || category == nullptr || category->GetName() == material->GetCategory().GetString())
        return;
    material->SetCategory(CZelString(category->GetName().c_str()));
    GetHost().SetTemplateMaterialModified(material->GetGUID(), 1);
    // Thumbnails are filed by their material's category, so the arrangement made before the change
    // no longer fits.
    InvalidateLayout();
    PostItemChanged(*this);
}

void CTxMaterialThumbRenderWnd::DropFiles(const std::vector<std::string>& files, CTxRenderCategory* category)
{
    // An import may reload this window (the frame reloads the materials tab), so the category is
    // kept by name, never by pointer.
    const std::optional<std::string> name =
        category != nullptr ? std::optional<std::string>(category->GetName()) : std::nullopt;
    for (const std::string& file : files)
        ImportDroppedFile(file, name ? &*name : nullptr);
}

void CTxMaterialThumbRenderWnd::ImportDroppedFile(const std::string& path, const std::string* category)
{
    const thumbs::CWorkingDirectoryScope folder(std::filesystem::path(path).parent_path());
    CZelVMaterial* material = GetHost().ImportMaterialFile(path);
    // A failed import changes nothing here, and DropFiles goes on with the next file.
    if (material == nullptr)
        return;
    // Without a target category the material keeps the one it has after the import.
    if (category != nullptr)
        material->SetCategory(CZelString(category->c_str()));
    GetHost().SetTemplateMaterialModified(material->GetGUID(), 1);
}

// --- commands ---

std::vector<ThumbMenuEntry> CTxMaterialThumbRenderWnd::GetContextMenu()
{
    if (!CanOpenMenu())
        return {};
    return {{kCmdEditMaterial, "&Edit Material..."},
            {kCmdCopyMaterial, "&Copy Material..."},
            {kCmdReplaceMaterial, "&Replace Material..."},
            {0, ""},
            {kCmdDeleteMaterial, "&Delete Material..."}};
}

void CTxMaterialThumbRenderWnd::OnCommand(int command)
{
    switch (command)
    {
    case kCmdEditMaterial: OnEditMaterial(); break;
    case kCmdCopyMaterial: OnCopyMaterial(); break;
    case kCmdReplaceMaterial: OnReplaceMaterial(); break;
    case kCmdDeleteMaterial: OnDeleteMaterial(); break;
    default: break;
    }
}

CZelVMaterial* CTxMaterialThumbRenderWnd::SelectedMaterial() const
{
    // Gives null when nothing is selected; each command tests for that before it does anything.
    return GetSelected() != nullptr ? static_cast<CTxMaterialRenderThumbnail*>(GetSelected())->GetMaterial() : nullptr;
}

// Anything may be edited while library editing is enabled or in content pack mode. Otherwise the
// edited level must hold a material of that name: "Oak" is editable in a level that has an "Oak",
// and read-only in one that has not or when no level is edited.
bool CTxMaterialThumbRenderWnd::IsEditable(const std::string& name)
{
    if (IsLibraryEditingEnabled() || GetHost().GetEditorMode() == kEditorModeContentPack)
        return true;
    CTxBasicDominoSet* level = GetHost().GetEditedDominoSet();
    return level != nullptr && level->GetMaterial(name.c_str()) != nullptr;
}

void CTxMaterialThumbRenderWnd::OnEditMaterial()
{
    CZelVMaterial* material = SelectedMaterial();
    if (material == nullptr)
        return;
    const bool readOnly = !IsEditable(MaterialName(material));
    if (readOnly)
        GetEditorUi().MessageBox("This material belongs to the standard material library, and cannot be "
                                 "modified.\n\nThe material editor window will now open in read-only mode.",
                                 thumbs::kMessageCaption, MessageStyle{EMsgButtons::Ok, EMsgIcon::Information});
    // The notice goes out only when the editor reports a change.
    if (GetHost().EditMaterial(material, readOnly))
        PostItemChanged(*this);
}

void CTxMaterialThumbRenderWnd::OnCopyMaterial()
{
    CZelVMaterial* source = SelectedMaterial();
    if (source == nullptr)
        return;
    // Asks again until the name is free or the user cancels. If "Oak" is taken, the message
    // appears and the prompt returns empty; the copy is made only once FindMaterial finds nothing.
    for (;;)
    {
        const std::optional<std::string> name =
            GetEditorUi().Prompt(thumbs::kPromptCaption, "Please choose a name for the material", "", false);
        if (!name)
            return;
        if (GetHost().FindMaterial(*name) != nullptr)
        {
            GetEditorUi().MessageBox("This name is in use. Please try another name.", thumbs::kMessageCaption,
                                     MessageStyle{});
            continue;
        }
        GetHost().CopyMaterial(source, *name);
        InvalidateLayout();
        return;
    }
}

void CTxMaterialThumbRenderWnd::OnReplaceMaterial()
{
    CZelVMaterial* material = SelectedMaterial();
    if (material == nullptr)
        return;
    const std::string name = MaterialName(material);
    if (!IsEditable(name))
    {
        thumbs::ShowError("This material belongs to the standard material library, and cannot be replaced.\n\n");
        return;
    }
    FileRequest request;
    request.filters = GetHost().GetMaterialFileFilters();
    const std::optional<std::string> path = GetEditorUi().ChooseFile(request);
    // A cancelled file choice or a failed reload ends here, before the material is marked as
    // modified. The path is read only after it is known to exist.
    if (!path || !GetHost().ReloadMaterialFromFile(name, *path))
        return;
    GetHost().SetTemplateMaterialModified(material->GetGUID(), 1);
    PostItemChanged(*this);
}

void CTxMaterialThumbRenderWnd::OnDeleteMaterial()
{
    CZelVMaterial* material = SelectedMaterial();
    if (material == nullptr)
        return;
    const std::string name = MaterialName(material);
    if (!IsEditable(name))
    {
        thumbs::ShowError("This material belongs to the standard material library, and cannot be deleted.");
        return;
    }
    if (!thumbs::AskYesNo("Are you sure you want to delete the material '" + name + "'?"))
        return;
    const bool packMode = GetHost().GetEditorMode() == kEditorModeContentPack;
    CTxBasicDominoSet* level = GetHost().GetEditedDominoSet();
    // No object of the level may keep drawing with a material that is going away.
    if (!packMode && level != nullptr && level->GetModel() != nullptr)
        level->GetModel()->ReplaceMaterial(material, nullptr);
    // Read now because the removal below goes by guid, so the material's pointer is not needed
    // once the selection has been forgotten.
    const zelGUID guid = material->GetGUID();
    // The parent hears of the deletion while the thumbnail's material still exists.
    ForgetDeletedSelection();
    // In content pack mode the document's pack loses the material; otherwise the edited level
    // does, being a content pack itself.
    CTxContentPack* pack = packMode ? GetHost().GetDocumentContentPack() : level;
    if (pack != nullptr)
        pack->RemoveMaterial(guid);
    GetHost().RefreshViews();
}

} // namespace editor
