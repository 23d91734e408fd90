/*
 * Lays out, paints and handles input for a scrolling window of thumbnails grouped under category
 * headers; derived kinds supply the categories and items. Changes only mark the layout invalid,
 * and RebuildLayout, run before painting and by most lookups, deletes all categories and
 * thumbnails and builds them anew. Thumbnails are first placed relative to their category, then
 * shifted to content coordinates, where the y axis ignores scrolling; painting subtracts the
 * scroll position and hit testing adds it. Selection and hover are raw pointers into the layout,
 * so they are cleared with it, the selection being found again by name and the hover from the last
 * pointer position.
 */
#include "CTxThumbRenderWnd.h"

#include <algorithm>
#include <cmath>
#include <cctype>

#include "TxBasicDominoSet.h"
#include "TxContentPack.h"
#include "zelCheck.h"
#include "zelVContext.h"
#include "zelVFont.h"
#include "zelVLight.h"
#include "zelVMaterial.h"

namespace editor
{
namespace
{

// Every buffer of the context (colour, depth, stencil).
constexpr unsigned long kClearAllBuffers = 7;
// Text flags of the video engine's Print: horizontally centred, bottom edge on y.
constexpr int kTextCentreBottom = 4;
constexpr float kLabelGrey = 0.7f;
// The selection's tint and the hot (or drag target) thumbnail's white veil.
constexpr float kSelectionTint[4] = {0.4f, 0.7f, 1.0f, 0.6f};
constexpr float kHotVeilAlpha = 0.3f;
constexpr float kHeaderHighlightAlpha = 0.2f;

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// matter too: tolower is undefined for the negative values a plain char can hold.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void SetUpWindowLight(CZelVLight& light)
{
    light.SetEnabled(1);
    light.SetType(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL);
    // The length of (0, 0.5, 0.5) is about 0.707, so the direction becomes (0, 0.707, 0.707), a
    // unit vector.
    const float length = std::sqrt(0.5f * 0.5f * 2.0f);
    light.SetDirection(VTriple{0.0f, 0.5f / length, 0.5f / length});
    light.SetAmbientColor(Color4{0.2f, 0.2f, 0.2f, 1.0f});
    light.SetDiffuseColor(Color4{0.8f, 0.8f, 0.8f, 1.0f});
    light.SetSpecularColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
}

} // namespace

CTxThumbRenderWnd::CTxThumbRenderWnd(IThumbParent& parent, IThumbHost& host, EThumbKind kind, bool hasScrollBar)
    : m_parent(parent), m_host(host), m_kind(kind), m_bScrollBar(hasScrollBar)
{
}

CTxThumbRenderWnd::~CTxThumbRenderWnd()
{
    // Virtual calls in a destructor stop at this class, so only the base objects are released
    // here; a kind with device objects of its own must release them in its own destructor. The
    // layout is cleared while the window's members still exist, as thumbnails and categories hold
    // references to the window.
    ReleaseDeviceObjects();
    ClearLayout();
}

// --- the kind's operations (base versions) ---

std::unique_ptr<CTxRenderCategory> CTxThumbRenderWnd::CreateCategory()
{
    return std::make_unique<CTxRenderCategory>(*this);
}

std::optional<std::vector<std::string>> CTxThumbRenderWnd::GetCategories(CTxContentPack*)
{
    return std::nullopt;
}

CTxRenderCategory* CTxThumbRenderWnd::FindCategory(const std::string& name) const
{
    const auto found = m_categories.find(name);
    return found == m_categories.end() ? nullptr : found->second.get();
}

int CTxThumbRenderWnd::IsCategoryExpanded(const std::string&)
{
    return 0;
}

void CTxThumbRenderWnd::SetCategoryExpanded(const std::string&, int) {}

OpenCategoryMap& CTxThumbRenderWnd::GetExpandedCategories()
{
    return m_ownOpen;
}

int CTxThumbRenderWnd::CountCategoryItems(CTxContentPack*, const std::string&)
{
    return 0;
}

void CTxThumbRenderWnd::AddCategoryItems(CTxContentPack*, const std::string&) {}

void CTxThumbRenderWnd::Populate()
{
    if (m_host.GetEditorMode() == kEditorModeContentPack)
    {
        CTxContentPack* pack = m_host.GetDocumentContentPack();
        if (const auto names = GetCategories(pack))
            for (const std::string& name : *names)
                AddCategoryItems(pack, name);
        return;
    }
    // The level goes last, so within a shared category its items follow those of the template
    // sets.
    std::vector<CTxContentPack*> packs = m_host.GetTemplateSetPacks();
    if (CTxBasicDominoSet* level = m_host.GetActiveDominoSet())
        packs.push_back(level);
    for (CTxContentPack* pack : packs)
    {
        const auto names = GetCategories(pack);
        if (!names)
            continue;
        // Uncategorized items are requested explicitly, because a pack's name list need not
        // contain the empty name. The loop then skips that name, or its items would appear twice.
        AddCategoryItems(pack, "");
        for (const std::string& name : *names)
            if (!name.empty())
                AddCategoryItems(pack, name);
    }
}

void CTxThumbRenderWnd::CreateDeviceObjects(CZelVContext& context)
{
    m_pFont = m_host.LoadLabelFont();
    m_pMarker = m_host.LoadBitmapMaterial(kMarkerBitmapId);
    m_pButton = m_host.LoadBitmapMaterial(kCategoryButtonBitmapId);
    context.SetClearColor(0, 0, 0, 0);
    if (CZelVLight* light = context.AddLight(nullptr))
        SetUpWindowLight(*light);
    // Until this is set, RenderThumbnails draws nothing.
    m_bDeviceObjects = true;
}

void CTxThumbRenderWnd::ReleaseDeviceObjects()
{
    // Taking the pointer by reference lets the lambda null the member itself. A repeated call then
    // does nothing, which matters because a kind's destructor and the base destructor both come
    // through here.
    const auto release = [](auto*& object) {
        if (object != nullptr)
            object->Release();
        object = nullptr;
    };
    release(m_pMarker);
    release(m_pButton);
    release(m_pFont);
    m_bDeviceObjects = false;
}

// --- the host's operations ---

void CTxThumbRenderWnd::SetThumbnailScale(int scale)
{
    m_nScale = std::clamp(scale, kThumbMinScale, kThumbMaxScale);
    InvalidateLayout();
}

void CTxThumbRenderWnd::SetFilterText(const std::string& text)
{
    m_filter = text;
    InvalidateLayout();
    m_parent.InvalidateParent();
}

void CTxThumbRenderWnd::HandleVScroll(EThumbScroll code, int position)
{
    if (!m_bScrollBar)
        return;
    // The new position is computed freely and limited afterwards. With a content height of 1000
    // and a page of 300 the largest position is 700: a page down from 500 gives 800 and is cut to
    // 700, and Bottom, which starts from 1000, ends there too.
    int next = m_nScroll;
    switch (code)
    {
    case EThumbScroll::LineUp: next -= 1; break;
    case EThumbScroll::LineDown: next += 1; break;
    case EThumbScroll::PageUp: next -= m_nScrollPage; break;
    case EThumbScroll::PageDown: next += m_nScrollPage; break;
    case EThumbScroll::ThumbPosition:
    case EThumbScroll::ThumbTrack: next = position; break;
    case EThumbScroll::Top: next = 0; break;
    case EThumbScroll::Bottom: next = m_nScrollMax; break;
    default: return; // codes the window does not know are ignored
    }
    if (next < 0)
        next = 0;
    if (next > m_nScrollMax - m_nScrollPage)
        next = m_nScrollMax - m_nScrollPage;
    m_nScroll = next;
    m_parent.InvalidateParent();
}

void CTxThumbRenderWnd::Reload()
{
    // Without the invalidation RebuildLayout would return at once for a layout still marked valid.
    InvalidateLayout();
    RebuildLayout();
}

void CTxThumbRenderWnd::RebuildLayout()
{
    if (m_bLayoutValid)
        return;
    // A rebuild deletes what the one in progress is walking.
    ZEL_CHECK_RET(!m_bRebuilding, ,
                  "CTxThumbRenderWnd::RebuildLayout: a handler of a thumbnail-created notice may not look "
                  "thumbnails up; answer the notice and act after the layout");
    m_bRebuilding = true;
    // The name must be copied before ClearLayout destroys the selected thumbnail. PlaceCategories
    // uses it to select the new thumbnail of that name; an empty name restores nothing.
    const std::string keepName = m_pSelected != nullptr ? m_pSelected->GetName() : std::string();
    ClearLayout();
    AddAllCategories();
    Populate();
    PlaceCategories(keepName);
    UpdateScrollRange();
    m_bRebuilding = false;
    m_bLayoutValid = true;
    // The pair -1, -1 means that no pointer position is known. Otherwise the hover is worked out
    // again, since ClearLayout dropped it and different content may now lie under a pointer that
    // has not moved.
    if (m_nPointerX != -1 || m_nPointerY != -1)
        UpdateHover(m_nPointerX, m_nPointerY);
}

CTxRenderThumbnail* CTxThumbRenderWnd::SelectThumbnailByName(const std::string& name)
{
    RebuildLayout();
    // The old selection is dropped even if the name is not found, in which case null is returned.
    // The comparison ignores case, and the first match in category order wins.
    m_pSelected = nullptr;
    for (CTxRenderCategory* category : m_categoryOrder)
    {
        for (const auto& thumbnail : category->GetThumbnails())
            if (EqualNoCase(thumbnail->GetName(), name))
            {
                m_pSelected = thumbnail.get();
                break;
            }
        // The inner break leaves only the thumbnail loop, so the outer loop needs its own exit to
        // keep the first match.
        if (m_pSelected != nullptr)
            break;
    }
    m_parent.InvalidateParent();
    return m_pSelected;
}

// Searches the layout as it stands and does not rebuild it, so callers do that first. Kinds that
// report the zero GUID for their thumbnails cannot be told apart this way.
CTxRenderThumbnail* CTxThumbRenderWnd::FindThumbnailByGUID(const zelGUID& guid) const
{
    for (CTxRenderCategory* category : m_categoryOrder)
        for (const auto& thumbnail : category->GetThumbnails())
            if (zelCompareGUID(thumbnail->GetGUID(), guid) == 0)
                return thumbnail.get();
    return nullptr;
}

void CTxThumbRenderWnd::EnsureMaterialVisible(const zelGUID& guid)
{
    if (!m_bScrollBar)
        return;
    RebuildLayout();
    CTxRenderThumbnail* thumbnail = FindThumbnailByGUID(guid);
    // No thumbnail may just mean that the material's category is closed. The material is then
    // looked up in the packs, its category opened and the layout rebuilt for a second try, which
    // can still fail, for instance because of the filter.
    if (thumbnail == nullptr)
    {
        std::vector<CTxContentPack*> packs;
        if (m_host.GetEditorMode() == kEditorModeContentPack)
            packs.push_back(m_host.GetDocumentContentPack());
        else
            packs = m_host.GetTemplateSetPacks();
        CZelVMaterial* material = nullptr;
        for (CTxContentPack* pack : packs)
            if (pack != nullptr && (material = pack->GetMaterial(guid)) != nullptr)
                break;
        if (material == nullptr)
            return;
        SetCategoryExpanded(material->GetCategory().GetString(), 1);
        InvalidateLayout();
        RebuildLayout();
        thumbnail = FindThumbnailByGUID(guid);
        if (thumbnail == nullptr)
            return;
    }
    // Centres the thumbnail in the page. One from 900 to 1000 with a page of 300 gives 950 - 150 =
    // 800, then limited to the scroll range.
    const int position = (thumbnail->rect.top + thumbnail->rect.bottom) / 2 - m_nScrollPage / 2;
    m_nScroll = std::clamp(position, 0, std::max(0, m_nScrollMax - m_nScrollPage));
}

bool CTxThumbRenderWnd::IsEmpty() const
{
    // Looks at the current layout without rebuilding it. Groups that show only a header do not
    // count as content.
    return std::none_of(m_categoryOrder.begin(), m_categoryOrder.end(),
                        [](const CTxRenderCategory* category) { return !category->GetThumbnails().empty(); });
}

CTxRenderThumbnail* CTxThumbRenderWnd::GetFirstThumbnail()
{
    RebuildLayout();
    // PlaceCategories stacks the groups in the order of this same container, so the result belongs
    // to the topmost group that has thumbnails.
    for (const auto& entry : m_categories)
        if (!entry.second->GetThumbnails().empty())
            return entry.second->GetThumbnails().front().get();
    return nullptr;
}

// --- layout ---

void CTxThumbRenderWnd::ClearLayout()
{
    // All raw pointers into the layout are dropped before the categories, which own the
    // thumbnails, are destroyed. A new member that points into the layout has to be reset here as
    // well.
    m_pSelected = nullptr;
    m_pHot = nullptr;
    m_pHoverCategory = nullptr;
    m_pHoverHeader = nullptr;
    m_categoryOrder.clear();
    m_categories.clear();
}

CTxRenderCategory* CTxThumbRenderWnd::AddCategory(const std::string& name)
{
    // Packs may share category names; returning the existing group merges their items under one
    // header.
    if (CTxRenderCategory* existing = FindCategory(name))
        return existing;
    std::unique_ptr<CTxRenderCategory> category = CreateCategory();
    category->SetName(name);
    category->nextX = GetGapX();
    // The raw pointer is taken before the move, after which the local owner is empty. The map owns
    // the category, and the order list only refers to it.
    CTxRenderCategory* added = category.get();
    m_categories.emplace(name, std::move(category));
    m_categoryOrder.push_back(added);
    return added;
}

void CTxThumbRenderWnd::AddAllCategories()
{
    // The group for items without a category exists in each layout, even when it stays empty.
    AddCategory("");
    if (m_host.GetEditorMode() == kEditorModeContentPack)
    {
        AddPackCategories(m_host.GetDocumentContentPack());
        return;
    }
    for (CTxContentPack* pack : m_host.GetTemplateSetPacks())
        AddPackCategories(pack);
}

void CTxThumbRenderWnd::AddPackCategories(CTxContentPack* pack)
{
    const auto names = GetCategories(pack);
    if (!names)
        return;
    // With a filter, categories without a matching item are left out. Without one, empty
    // categories are kept, so they remain visible and can take drops.
    for (const std::string& name : *names)
        if (m_filter.empty() || CountCategoryItems(pack, name) > 0)
            AddCategory(name);
}

void CTxThumbRenderWnd::PlaceThumbnail(CTxRenderCategory& category, std::unique_ptr<CTxRenderThumbnail> thumbnail,
                                       bool notifyParent)
{
    // The step left by the previous thumbnail is applied only now, when another one really
    // follows. After the last thumbnail nextY is therefore still the top of the last occupied row,
    // which PlaceCategories relies on.
    category.nextX += category.pendingStepX;
    category.nextY += category.pendingStepY;
    thumbnail->rect =
        ThumbRect{category.nextX, category.nextY, category.nextX + GetThumbWidth(), category.nextY + GetThumbHeight()};
    // Tests whether one more thumbnail and a gap fit to the right. With a client width of 340,
    // thumbnails 100 wide and gaps of 10, they stand at 10, 120 and 230; at 230 the test is 340 <
    // 440, so the fourth starts a new row at 10. Each row gets at least one thumbnail, however
    // narrow the window.
    if (m_nClientWidth < category.nextX + 2 * GetThumbWidth() + GetGapX())
    {
        category.nextX = GetGapX();
        category.pendingStepX = 0;
        category.pendingStepY = GetGapY() + GetThumbHeight();
    }
    else
    {
        category.pendingStepX = GetGapX() + GetThumbWidth();
        category.pendingStepY = 0;
    }
    if (notifyParent)
    {
        // The parent's answer becomes the thumbnail's owner tag. The notice goes out before the
        // thumbnail joins its category and while the rebuild is running, so the handler must not
        // trigger another layout.
        ThumbNotice notice;
        notice.message = EThumbNotice::ThumbnailCreated;
        notice.first = thumbnail.get();
        thumbnail->SetOwnerTag(m_parent.SendNotice(notice));
    }
    category.AddThumbnail(std::move(thumbnail));
}

void CTxThumbRenderWnd::PlaceCategories(const std::string& keepName)
{
    int y = kThumbTopMargin;
    int lowest = 0;
    CTxRenderThumbnail* match = nullptr;
    for (const auto& entry : m_categories)
    {
        CTxRenderCategory& category = *entry.second;
        category.left = 0;
        category.right = m_nClientWidth;
        category.top = y;
        category.headerBottom = y + m_nHeaderHeight;
        category.bottom = category.headerBottom;
        // The rectangles so far count from the area under the header; adding the shift turns them
        // into content coordinates. This may happen only once per layout, as a second pass would
        // shift them again.
        const int shift = category.headerBottom + kThumbGapBelowHeader;
        for (const auto& thumbnail : category.GetThumbnails())
        {
            thumbnail->rect.top += shift;
            thumbnail->rect.bottom += shift;
            category.bottom = std::max(category.bottom, thumbnail->rect.bottom);
            // The match is exact, and if several thumbnails bear the name the last one is
            // selected.
            if (!keepName.empty() && thumbnail->GetName() == keepName)
                match = thumbnail.get();
        }
        // nextY is the top of the last row, so that row's height is added unless the group is
        // empty. Four thumbnails in rows of three, 100 high with gaps of 10, have nextY 110, and
        // the next group starts 110 + 10 + 100 = 220 below the shift.
        y = shift + category.nextY + GetGapY() + (category.GetThumbnails().empty() ? 0 : GetThumbHeight());
        lowest = std::max(lowest, category.bottom);
    }
    m_nContentHeight = lowest + kThumbGapBelowHeader;
    m_pSelected = match;
}

void CTxThumbRenderWnd::UpdateScrollRange()
{
    if (!m_bScrollBar)
        return;
    m_nScrollMax = m_nContentHeight;
    // The page never exceeds the content height, which keeps the upper limit below from going
    // negative, as std::clamp requires. Content of 300 in a window of 500 gives a page of 300 and
    // a scroll position of 0.
    m_nScrollPage = std::min(m_nClientHeight, m_nContentHeight);
    m_nScroll = std::clamp(m_nScroll, 0, m_nScrollMax - m_nScrollPage);
}

// --- input ---

void CTxThumbRenderWnd::OnSize(int width, int height)
{
    m_nClientWidth = width;
    m_nClientHeight = height;
    // The number of thumbnails per row follows from the width, and the scroll page from the
    // height, so either change calls for a new layout.
    InvalidateLayout();
}

void CTxThumbRenderWnd::UpdateHover(int x, int y)
{
    m_nPointerX = x;
    m_nPointerY = y;
    const int contentY = y + m_nScroll;
    CTxRenderThumbnail* const oldHot = m_pHot;
    CTxRenderCategory* const oldCategory = m_pHoverCategory;
    m_pHot = nullptr;
    m_pHoverCategory = nullptr;
    m_pHoverHeader = nullptr;
    for (CTxRenderCategory* category : m_categoryOrder)
    {
        // Ranges include their top and exclude their bottom, so a point belongs to one category at
        // most. In the space between two groups there is no hover category.
        if (category->top <= contentY && contentY < category->bottom)
        {
            m_pHoverCategory = category;
            if (contentY < category->headerBottom)
                m_pHoverHeader = category;
            for (const auto& thumbnail : category->GetThumbnails())
                if (thumbnail->rect.Contains(x, contentY))
                {
                    m_pHot = thumbnail.get();
                    break;
                }
            break;
        }
    }
    // A repaint is requested only when the hot thumbnail or the category changed, which keeps
    // plain pointer movement from redrawing the window.
    if (m_pHot != oldHot || m_pHoverCategory != oldCategory)
        m_parent.InvalidateParent();
}

void CTxThumbRenderWnd::OnLeftDown()
{
    if (m_host.IsPlaying())
        return;
    if (m_pHot != nullptr && m_pHot != m_pSelected)
    {
        ThumbNotice notice;
        notice.message = EThumbNotice::SelectionChanged;
        notice.first = m_pSelected;
        notice.second = m_pHot;
        // The selection is updated before the notice is sent, so a handler that asks the window
        // sees the new one; the old one travels in the notice.
        m_pSelected = m_pHot;
        m_parent.SendNotice(notice);
    }
    else if (m_pHot == nullptr && m_pHoverHeader != nullptr)
    {
        ToggleCategory(*m_pHoverHeader);
    }
    ThumbNotice click;
    click.message = EThumbNotice::LeftClick;
    m_parent.SendNotice(click);
    m_parent.InvalidateParent();
    // The drag starts last, after the parent has heard of the selection and the click.
    BeginDrag();
}

void CTxThumbRenderWnd::ToggleCategory(CTxRenderCategory& category)
{
    // Copied because the notices below may lead to a rebuild that deletes the category this
    // reference names.
    const std::string name = category.GetName();
    if (IsCategoryExpanded(name) != 0)
    {
        SetCategoryExpanded(name, 0);
        // Closing a group removes its thumbnails from the next layout, so a selection inside it is
        // given up first. The notice carries the old thumbnail and no new one.
        if (m_pSelected != nullptr && m_pSelected->GetCategory() != nullptr &&
            m_pSelected->GetCategory()->GetName() == name)
        {
            ThumbNotice notice;
            notice.message = EThumbNotice::SelectionChanged;
            notice.first = m_pSelected;
            m_pSelected = nullptr;
            m_parent.SendNotice(notice);
        }
    }
    else
    {
        SetCategoryExpanded(name, 1);
    }
    // Invalidated before the parent is told, so a handler that looks up thumbnails gets the layout
    // with the new open state.
    InvalidateLayout();
    ThumbNotice toggled;
    toggled.message = EThumbNotice::CategoryToggled;
    toggled.category = name;
    m_parent.SendNotice(toggled);
}

void CTxThumbRenderWnd::BeginDrag()
{
    if (m_host.IsPlaying() || m_pSelected == nullptr)
        return;
    m_parent.RunDrag(EncodeThumbDrag(*m_pSelected));
}

void CTxThumbRenderWnd::OnRightDown()
{
    // A right click on the thumbnail already selected changes nothing and sends no notice from
    // here.
    if (m_host.IsPlaying() || m_pHot == nullptr || m_pHot == m_pSelected)
        return;
    ThumbNotice notice;
    notice.message = EThumbNotice::SelectionChanged;
    notice.first = m_pSelected;
    notice.second = m_pHot;
    m_pSelected = m_pHot;
    m_parent.SendNotice(notice);
    ThumbNotice right;
    right.message = EThumbNotice::RightSelection;
    m_parent.SendNotice(right);
    m_parent.InvalidateParent();
}

bool CTxThumbRenderWnd::CanOpenMenu() const
{
    return !m_host.IsPlaying() && m_pHot != nullptr;
}

void CTxThumbRenderWnd::ForgetDeletedSelection()
{
    // Must run before the item is removed, because the parent receives the selected thumbnail
    // itself. Clearing the pointers afterwards means the next layout has no name to select again.
    ThumbNotice notice;
    notice.message = EThumbNotice::ItemDeleted;
    notice.first = m_pSelected;
    m_parent.SendNotice(notice);
    if (m_pHot == m_pSelected)
        m_pHot = nullptr;
    m_pSelected = nullptr;
    InvalidateLayout();
}

// --- drops ---

EThumbDropEffect CTxThumbRenderWnd::OnDragEnter(int, int)
{
    // While this is set, PaintThumbnail puts the white veil on the selected thumbnail instead of
    // the one under the pointer.
    m_bDragOver = true;
    return EThumbDropEffect::Move;
}

EThumbDropEffect CTxThumbRenderWnd::OnDragOver(int x, int y)
{
    UpdateHover(x, y);
    return m_pHoverCategory != nullptr ? EThumbDropEffect::Move : EThumbDropEffect::None;
}

bool CTxThumbRenderWnd::OnDrop(const ThumbDropData& data, int x, int y)
{
    // The hover is recomputed for the drop point, so the category passed on is the one under the
    // pointer now.
    UpdateHover(x, y);
    if (data.payload)
    {
        // A payload that does not resolve to a thumbnail of an accepted kind is ignored, yet the
        // drop still counts as handled.
        if (CTxRenderThumbnail* dragged = ResolveThumbDrag(*data.payload, AcceptedDropKinds()))
            DropPayload(dragged, m_pHoverCategory, ThumbPoint{x, y});
    }
    if (!data.files.empty())
        DropFiles(data.files, m_pHoverCategory);
    m_bDragOver = false;
    return true;
}

// --- painting ---

void CTxThumbRenderWnd::RenderThumbnails(CZelVContext& context, void* device)
{
    if (!m_bDeviceObjects)
        return;
    // The layout is brought up to date before any drawing, as the loops below walk its categories
    // and thumbnails.
    RebuildLayout();
    context.BeginRender();
    context.SetViewport(0, 0, m_nClientWidth, m_nClientHeight);
    context.Clear(kClearAllBuffers);
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    context.IdentityTransform();
    // Top is 0 and bottom the client height, so y grows downwards and drawing uses the same pixel
    // coordinates as the mouse.
    context.Ortho(0.0f, float(m_nClientWidth), float(m_nClientHeight), 0.0f, -1.0f, 1.0f);
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context.IdentityTransform();
    context.EnableLighting(0);
    if (m_pFont != nullptr)
        context.SetFont(m_pFont);
    m_labels.clear();
    for (CTxRenderCategory* category : m_categoryOrder)
        PaintCategory(context, *category);
    PaintLabels(context);
    context.EndRender(device);
}

void CTxThumbRenderWnd::PaintCategory(CZelVContext& context, CTxRenderCategory& category)
{
    const int viewTop = m_nScroll;
    const int viewBottom = m_nScroll + m_nClientHeight;
    const auto inView = [&](int y) { return viewTop <= y && y <= viewBottom; };
    // The header needs its own test before the early return below, and is drawn when its upper or
    // lower edge lies in the visible range.
    if (m_bShowHeaders && (inView(category.top) || inView(category.headerBottom)))
    {
        category.Render(context);
        if (&category == m_pHoverCategory && m_bHoverHighlight)
        {
            context.PushState();
            context.DepthFunc(ZEL_DEPTH_OFF);
            context.SetMaterial(nullptr);
            context.SrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
            context.DstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
            FillQuad(context, float(category.left), float(category.top - m_nScroll), float(category.right),
                     float(category.headerBottom - m_nScroll), 1, 1, 1, kHeaderHighlightAlpha);
            // The quad is flushed before the saved state returns, so that it is drawn with the
            // blending set here.
            context.Flush(nullptr);
            context.PopState();
        }
    }
    if (category.top >= viewBottom || category.bottom < viewTop)
        return;
    for (const auto& thumbnail : category.GetThumbnails())
    {
        const int top = thumbnail->rect.top - m_nScroll;
        const int bottom = thumbnail->rect.bottom - m_nScroll;
        const auto visible = [&](int y) { return 0 <= y && y <= m_nClientHeight; };
        if (visible(top) || visible(bottom))
            PaintThumbnail(context, *thumbnail);
    }
}

void CTxThumbRenderWnd::PaintThumbnail(CZelVContext& context, CTxRenderThumbnail& thumbnail)
{
    const int band = GetLabelBand();
    // The kind's Render draws into rect, so the bottom is raised for the call to keep the label
    // band free. It must be restored at once: hit testing, the label position and the highlights
    // expect the full rectangle.
    thumbnail.rect.bottom -= band;
    thumbnail.Render(context);
    thumbnail.rect.bottom += band;
    // Labels are only collected here, centred on the thumbnail with their lower edge on its
    // bottom, and printed by PaintLabels. Below the scale limit none are kept.
    if (m_nScale >= kThumbLabelScale)
        m_labels.push_back(Label{thumbnail.GetName(), float(thumbnail.rect.left + thumbnail.rect.right) / 2.0f,
                                 float(thumbnail.rect.bottom - m_nScroll), &thumbnail == m_pSelected});
    if (&thumbnail == m_pSelected)
        HighlightRect(context, thumbnail, kSelectionTint[0], kSelectionTint[1], kSelectionTint[2], kSelectionTint[3]);
    // The veil is drawn after the tint, so a thumbnail that is both selected and hot shows both.
    CTxRenderThumbnail* const veiled = m_bDragOver ? m_pSelected : m_pHot;
    if (&thumbnail == veiled)
        HighlightRect(context, thumbnail, 1, 1, 1, kHotVeilAlpha);
}

void CTxThumbRenderWnd::PaintLabels(CZelVContext& context)
{
    // Labels lie in the bands below the pictures, where nothing else draws: they are printed after
    // all pictures, the grey ones in one flush and the selection's in white in another.
    for (const bool selected : {false, true})
    {
        const float grey = selected ? 1.0f : kLabelGrey;
        context.PushState();
        context.SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, grey, grey, grey, 1.0f);
        for (const Label& label : m_labels)
            if (label.selected == selected)
                context.Print(label.x, label.y, 0.0f, label.text.c_str(), kTextCentreBottom);
        context.PopState();
        context.Flush(nullptr);
    }
}

void CTxThumbRenderWnd::HighlightRect(CZelVContext& context, const CTxRenderThumbnail& thumbnail, float r, float g,
                                      float b, float a)
{
    context.PushState();
    context.DepthFunc(ZEL_DEPTH_OFF);
    context.SetMaterial(nullptr);
    context.SrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    context.DstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    const ThumbRect& rect = thumbnail.rect;
    // The rectangle is the full one again at this point, so the label band is subtracted to cover
    // just the picture.
    FillQuad(context, float(rect.left), float(rect.top - m_nScroll), float(rect.right),
             float(rect.bottom - GetLabelBand() - m_nScroll), r, g, b, a);
    context.Flush(nullptr);
    context.PopState();
}

// --- item drop texts ---

EItemDropKind ParseItemDrop(const std::string& text, std::string& name)
{
    // The length is tested first, so a text shorter than the tag is rejected. Case is ignored in
    // the tag only; the rest keeps its spelling, so a tag followed by "Ramp" gives "Ramp".
    const auto hasTag = [&](const char* tag) {
        const std::string prefix(tag);
        return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
    };
    // The name is cleared up front, so a text without a known tag never leaves an old name behind.
    // A text that is just the tag returns its kind with an empty name.
    name.clear();
    if (hasTag(kMachineDropTag))
    {
        name = text.substr(std::string(kMachineDropTag).size());
        return EItemDropKind::Machine;
    }
    if (hasTag(kMaterialDropTag))
    {
        name = text.substr(std::string(kMaterialDropTag).size());
        return EItemDropKind::Material;
    }
    return EItemDropKind::None;
}

} // namespace editor
