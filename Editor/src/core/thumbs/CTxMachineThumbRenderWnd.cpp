/*
 * Shows machine templates as rendered thumbnails grouped by category, and carries out drops,
 * category changes and deletion. The window takes names from a content pack, passes them through
 * the open-category and text filters, and makes a thumbnail for each template that remains. A
 * thumbnail borrows its template and draws it through RenderTemplatePicture, which frames the
 * bounds and restores the viewport it changed. Templates are identified by name throughout.
 */
#include "CTxMachineThumbRenderWnd.h"

#include <cmath>

#include "CTxToyBoxThumbRenderWnd.h"
#include "EditorShared.h"
#include "EditorUtil.h"
#include "ThumbKindSupport.h"
#include "TxBasicDominoSet.h"
#include "TxMachine.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "zelVContext.h"

namespace editor
{
namespace
{

// The template's drawing flags for previews.
constexpr int kPreviewRenderFlags = 0x133;
constexpr float kBackgroundGrey = 0.4f;
constexpr float kBackgroundFrameGrey = 0.7f;
constexpr float kBackgroundEdge = 0.99f;
constexpr float kPreviewFieldOfView = 45.0f;
constexpr float kPreviewNear = 0.1f;
constexpr float kPreviewFar = 10000.0f;
constexpr float kEyeAcross = 0.6f;
constexpr float kEyeAbove = 1.5f;

PolyVert Corner(float x, float y, float grey)
{
    return PolyVert{{x, y, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, {grey, grey, grey, 1.0f}};
}

void RenderPreviewBackground(CZelVContext& context)
{
    // Lighting is not switched on again here; RenderTemplatePicture enables it before drawing the
    // template.
    context.EnableLighting(0);
    context.AllIdentityTransforms(1);
    context.PushState();
    context.DepthFunc(ZEL_DEPTH_OFF);
    const float e = kBackgroundEdge;
    const PolyVert fill[4] = {Corner(-e, -e, kBackgroundGrey), Corner(e, -e, kBackgroundGrey),
                              Corner(e, e, kBackgroundGrey), Corner(-e, e, kBackgroundGrey)};
    // The fan and its frame share one flush: both are unlit and untested, so the pixels are the
    // same as with a flush between them.
    context.DrawPolygon(ZEL_MESH_TRIANGLE_FAN, 4, fill, 0, nullptr);
    // A line strip does not close itself, so the first corner is repeated as the fifth vertex.
    const PolyVert frame[5] = {Corner(-e, -e, kBackgroundFrameGrey), Corner(e, -e, kBackgroundFrameGrey),
                               Corner(e, e, kBackgroundFrameGrey), Corner(-e, e, kBackgroundFrameGrey),
                               Corner(-e, -e, kBackgroundFrameGrey)};
    context.DrawPolygon(ZEL_MESH_LINE_STRIP, 5, frame, 0, nullptr);
    // The polygons have to be flushed before the state and transforms go back, or they would be
    // drawn under the wrong ones.
    context.Flush(nullptr);
    context.PopState();
    context.AllIdentityTransforms(0);
}

std::string TemplateName(const CTxMachineTemplate* machineTemplate)
{
    // Both a missing template and a missing name become an empty string, since a std::string must
    // not be built from a null pointer.
    const char* name = machineTemplate != nullptr ? machineTemplate->GetName() : nullptr;
    return name != nullptr ? name : "";
}

} // namespace

// --- framing and picture ---

TemplateFraming FrameTemplateBounds(const float minimum[3], const float maximum[3])
{
    TemplateFraming framing{};
    for (int i = 0; i < 3; ++i)
        framing.centre[i] = (minimum[i] + maximum[i]) / 2.0f;
    framing.distance = GetFramingDistance(minimum, maximum);
    // The eye stands diagonally off the origin in x and z, and its height depends on the top of
    // the bounds instead of the distance. For bounds from -2, 0, -2 to 2, 4, 2 the centre is 0, 2,
    // 0 and the eye's height 6; a distance of 10 would put x and z at 6.
    framing.eye[0] = kEyeAcross * framing.distance;
    framing.eye[1] = kEyeAbove * maximum[1];
    framing.eye[2] = kEyeAcross * framing.distance;
    return framing;
}

void RenderTemplatePicture(CZelVContext& context, CTxMachineTemplate& machineTemplate, const ThumbRect& picture,
                           int scroll)
{
    // The old viewport is kept for the last line, so that later drawing is not confined to this
    // picture.
    const SavedViewport saved = SetPictureViewport(context, picture, scroll);
    VTriple low{};
    VTriple high{};
    machineTemplate.GetBounds(low, high);
    const float minimum[3] = {low.x, low.y, low.z};
    const float maximum[3] = {high.x, high.y, high.z};
    const TemplateFraming framing = FrameTemplateBounds(minimum, maximum);

    // Drawn before the template because it ignores depth and would otherwise cover it.
    RenderPreviewBackground(context);

    context.PushState();
    context.EnableLighting(1);
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    context.PushMatrix();
    context.IdentityTransform();
    // The aspect is that of the picture's viewport, so SetPictureViewport must already have run.
    context.Perspective(kPreviewFieldOfView, context.GetViewportAspect(), kPreviewNear, kPreviewFar);
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context.PushMatrix();
    context.IdentityTransform();
    context.LookAt(framing.eye[0], framing.eye[1], framing.eye[2], framing.centre[0], framing.centre[1],
                   framing.centre[2], 0.0f, 1.0f, 0.0f);
    machineTemplate.Render(kPreviewRenderFlags);
    context.PopState();
    // Each matrix stack was pushed once and is popped once with its own mode selected. The mode is
    // then left at modelview for whatever draws next.
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context.PopMatrix();
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    context.PopMatrix();
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context.SetViewport(saved.x, saved.y, saved.width, saved.height);
}

// --- the thumbnail ---

CTxMachineRenderThumbnail::CTxMachineRenderThumbnail(CTxThumbRenderWnd& owner, CTxMachineTemplate* machineTemplate)
    : CTxRenderThumbnail(owner, EThumbKind::Machine), m_pTemplate(machineTemplate)
{
}

std::string CTxMachineRenderThumbnail::GetName() const
{
    return TemplateName(m_pTemplate);
}

zelGUID CTxMachineRenderThumbnail::GetGUID() const
{
    // Machines have no identifier to give here; drops, own-content tests and deletion use the
    // name.
    return zelGUID{};
}

long CTxMachineRenderThumbnail::GetRefCount() const
{
    return m_pTemplate != nullptr ? m_pTemplate->GetRefCount() : 0;
}

void CTxMachineRenderThumbnail::Render(CZelVContext& context)
{
    if (m_pTemplate == nullptr)
        return;
    RenderTemplatePicture(context, *m_pTemplate, rect, GetOwner().GetScrollPosition());
    // The marker follows the picture so that it lies on top of it.
    RenderOwnContentMarker(context, GetOwner().IsOwnContent(GetName()));
}

void CTxMachineRenderThumbnail::DropOnView(IThumbDropView& view, ThumbPoint point)
{
    if (m_pTemplate == nullptr)
        return;
    // The drop carries the template's name behind the machine tag, not a pointer to the template.
    view.PostItemDrop(ItemDrop{kMachineDropTag + GetName(), point.x, point.y});
}

void CTxMachineRenderThumbnail::DropOnToyBoxList(CTxThumbRenderWnd& target, ThumbPoint)
{
    // Any thumbnail window may be the target, so the cast is checked and anything but a toy box is
    // ignored.
    auto* toyBox = dynamic_cast<CTxToyBoxThumbRenderWnd*>(&target);
    if (m_pTemplate == nullptr || toyBox == nullptr)
        return;
    // The group only gathers the template's objects for the item; it is released afterwards.
    auto* group = new CTxWorldObjectGroup();
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = m_pTemplate->GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
         object = m_pTemplate->GetNextObject(iterator))
        group->AddElement(object, 0);
    IToyBoxList& list = toyBox->GetToyBoxList();
    CTxToyBoxItem* item = list.AddToyBoxItem(group);
    toyBox->RebuildLayout();
    // Read after the layout is rebuilt but before the new item is selected, so the notice can give
    // both the previous and the new selection.
    CTxRenderThumbnail* before = toyBox->GetSelected();
    list.SelectToyBoxItem(item);
    ThumbNotice notice;
    notice.message = EThumbNotice::SelectionChanged;
    notice.first = before;
    notice.second = toyBox->GetSelected();
    toyBox->GetParent().SendNotice(notice);
    group->Release();
}

// --- the window ---

CTxMachineThumbRenderWnd::CTxMachineThumbRenderWnd(IThumbParent& parent, IThumbHost& host, bool hasScrollBar)
    : CTxThumbRenderWnd(parent, host, EThumbKind::Machine, hasScrollBar)
{
}

std::unique_ptr<CTxRenderCategory> CTxMachineThumbRenderWnd::CreateCategory()
{
    return std::make_unique<CTxMachineRenderCategory>(*this);
}

std::optional<std::vector<std::string>> CTxMachineThumbRenderWnd::GetCategories(CTxContentPack* pack)
{
    // No pack gives no value at all, which a caller can tell from a pack whose category list is
    // empty.
    if (pack == nullptr)
        return std::nullopt;
    return thumbs::CategoryNames(pack->GetMachineCategoryMap());
}

int CTxMachineThumbRenderWnd::IsCategoryExpanded(const std::string& name)
{
    // A category never opened or closed counts as closed. Using find keeps the question from
    // adding an entry to the map, which SetCategoryExpanded does on purpose.
    const OpenCategoryMap& open = GetExpandedCategories();
    const auto found = open.find(name);
    return found == open.end() ? 0 : found->second;
}

void CTxMachineThumbRenderWnd::SetCategoryExpanded(const std::string& name, int open)
{
    GetExpandedCategories()[name] = open;
}

OpenCategoryMap& CTxMachineThumbRenderWnd::GetExpandedCategories()
{
    // The map belongs to the host, filed under the machine kind, so the open categories do not
    // depend on this window's lifetime.
    return GetHost().OpenCategories(EThumbKind::Machine);
}

int CTxMachineThumbRenderWnd::CountCategoryItems(CTxContentPack* pack, const std::string& category)
{
    T_ZELArray<CZelString*> names;
    pack->GetMachineTemplatesByCategory(CZelString(category.c_str()), names);
    int count = 0;
    // The count covers closed categories too, as it tests the names against the filter and not
    // whether the category is open.
    for (const std::string& name : thumbs::TakeNames(names))
        count += thumbs::PassesCountFilter(name, GetFilterText()) ? 1 : 0;
    return count;
}

void CTxMachineThumbRenderWnd::AddCategoryItems(CTxContentPack* pack, const std::string& category)
{
    T_ZELArray<CZelString*> names;
    pack->GetMachineTemplatesByCategory(CZelString(category.c_str()), names);
    // Templates are brought into memory only for an open category, since AddItemThumbnail drops
    // those of a closed one anyway.
    if (IsCategoryExpanded(category) != 0)
        pack->EnsureMachineTemplatesInMemory(names);
    for (const std::string& name : thumbs::TakeNames(names))
        AddItemThumbnail(pack->GetMachineTemplate(name.c_str()));
}

void CTxMachineThumbRenderWnd::AddItemThumbnail(CTxMachineTemplate* machineTemplate)
{
    if (machineTemplate == nullptr)
        return;
    // The category comes from the template itself, so a caller need not know it, and the open test
    // and the lookup below both use it.
    const std::string category = machineTemplate->GetCategory().GetString();
    if (IsCategoryExpanded(category) == 0)
        return;
    if (!thumbs::PassesItemFilter(TemplateName(machineTemplate), GetFilterText()))
        return;
    CTxRenderCategory* shown = FindCategory(category);
    if (shown == nullptr)
        return; // a category no pack lists is not shown
    PlaceThumbnail(*shown, std::make_unique<CTxMachineRenderThumbnail>(*this, machineTemplate));
}

bool CTxMachineThumbRenderWnd::IsOwnContent(const std::string& name) const
{
    CTxBasicDominoSet* level = GetHost().GetActiveDominoSet();
    // A level owns the machine when it has a template of the same name; without an active level
    // nothing is its own.
    return level != nullptr && level->GetMachineTemplate(name.c_str()) != nullptr;
}

EThumbDropEffect CTxMachineThumbRenderWnd::OnDragEnter(int x, int y)
{
    if (GetHost().IsAddMachineToolCurrent())
        GetHost().DeselectTool();
    return CTxThumbRenderWnd::OnDragEnter(x, y);
}

void CTxMachineThumbRenderWnd::DropPayload(CTxRenderThumbnail* dragged, CTxRenderCategory* category, ThumbPoint)
{
    // The cast is unchecked, so the dragged thumbnail must be a machine's and not null.
    CTxMachineTemplate* machineTemplate = static_cast<CTxMachineRenderThumbnail*>(dragged)->GetTemplate();
    if (machineTemplate == nullptr || category == nullptr)
        return;
    // A drop on the template's present category changes nothing and sends no notice.
    if (category->GetName() == machineTemplate->GetCategory().GetString())
        return;
    machineTemplate->SetCategory(CZelString(category->GetName().c_str()));
    // The thumbnail still sits under its old category, so the layout has to be made anew.
    InvalidateLayout();
    ThumbNotice changed;
    changed.message = EThumbNotice::ItemChanged;
    GetParent().PostNotice(changed);
    GetParent().InvalidateParent();
}

std::vector<ThumbMenuEntry> CTxMachineThumbRenderWnd::GetContextMenu()
{
    if (!CanOpenMenu())
        return {};
    return {{kCmdDeleteMachine, "&Delete Machine..."}};
}

void CTxMachineThumbRenderWnd::OnCommand(int command)
{
    if (command == kCmdDeleteMachine)
        OnDeleteMachine();
}

void CTxMachineThumbRenderWnd::OnDeleteMachine()
{
    CTxRenderThumbnail* selected = GetSelected();
    if (selected == nullptr)
        return;
    // Deletion is allowed either with library editing enabled or in content pack mode; otherwise
    // the user gets the message and nothing is asked.
    const bool packMode = GetHost().GetEditorMode() == kEditorModeContentPack;
    if (!IsLibraryEditingEnabled() && !packMode)
    {
        thumbs::ShowError("This machine belongs to the standard machine library, and cannot be deleted.");
        return;
    }
    // The name is copied now because it is needed for the removal, after the selection has been
    // forgotten.
    const std::string name = selected->GetName();
    if (!thumbs::AskYesNo("Are you sure you want to delete the machine '" + name + "'?"))
        return;
    // The parent hears of the deletion while the thumbnail's template still exists.
    ForgetDeletedSelection();
    // The mode also decides where the template is removed from: the document's content pack, or
    // the domino set being edited.
    CTxContentPack* pack = packMode ? GetHost().GetDocumentContentPack() : GetHost().GetEditedDominoSet();
    if (pack != nullptr)
        pack->RemoveMachineTemplate(name.c_str());
    GetHost().RefreshViews();
}

} // namespace editor
