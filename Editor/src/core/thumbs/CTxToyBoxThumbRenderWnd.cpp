/*
 * Shows the edited level's toy-box items as thumbnails and turns drops and the delete command into
 * calls on the host, the dragged thumbnail or the toy-box list. Populate walks the level, and
 * AddItemThumbnail filters each item and files its thumbnail under the category with the empty
 * name. A toy dropped on the 3D view works out a placement matrix and has the host add the
 * machine, while a thumbnail dropped on this window is asked to handle the drop itself.
 */
#include "CTxToyBoxThumbRenderWnd.h"

#include "CTxMachineThumbRenderWnd.h"
#include "ThumbKindSupport.h"
#include "TxBasicDominoSet.h"
#include "TxContentPack.h"
#include "TxMachine.h"

namespace editor
{
namespace
{

// out = a · b for column-major 4 × 4 matrices (b applied first).
void MultiplyMatrices(const float a[16], const float b[16], float out[16])
{
    // Element (row, column) sits at column * 4 + row. out must not be a or b, because entries are
    // written while later sums still read both inputs.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            out[column * 4 + row] = sum;
        }
}

} // namespace

CTxToyBoxItemRenderThumbnail::CTxToyBoxItemRenderThumbnail(CTxThumbRenderWnd& owner, CTxToyBoxItem* item)
    : CTxRenderThumbnail(owner, EThumbKind::ToyBoxItem), m_pItem(item)
{
}

CTxToyBoxItemRenderThumbnail::~CTxToyBoxItemRenderThumbnail() = default;

std::string CTxToyBoxItemRenderThumbnail::GetName() const
{
    const char* name = m_pItem ? m_pItem->GetName() : nullptr;
    return name != nullptr ? name : "";
}

zelGUID CTxToyBoxItemRenderThumbnail::GetGUID() const
{
    return m_pItem ? m_pItem->GetGUID() : zelGUID{};
}

void CTxToyBoxItemRenderThumbnail::Render(CZelVContext& context)
{
    if (!m_pItem || m_pItem->GetTemplate() == nullptr)
        return;
    RenderTemplatePicture(context, *m_pItem->GetTemplate(), rect, GetOwner().GetScrollPosition());
}

void CTxToyBoxItemRenderThumbnail::DropOnView(IThumbDropView& view, ThumbPoint point)
{
    CTxMachineTemplate* machineTemplate = m_pItem ? m_pItem->GetTemplate() : nullptr;
    if (machineTemplate == nullptr)
        return;
    IThumbHost& host = GetOwner().GetHost();
    // The context point is only the fallback: PickWorldPoint overwrites it, except when the view
    // has no camera and leaves the passed point alone.
    float world[3] = {0, 0, 0};
    host.GetContextPoint(world);
    view.PickWorldPoint(point.x, point.y, world);
    // The bounds are recalculated first so that GetBounds does not depend on an earlier caller
    // having done it.
    machineTemplate->CalculateBounds();
    VTriple low{};
    VTriple high{};
    machineTemplate->GetBounds(low, high);
    float lift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    lift[12] = world[0];
    // Raises by half the height: bounds from y = -1 to 3 and a picked y of 10 give 12.
    lift[13] = world[1] + (high.y - low.y) / 2.0f;
    lift[14] = world[2];
    float placement[16];
    MultiplyMatrices(lift, m_pItem->GetMatrix(), placement);
    host.AddMachine(machineTemplate, placement);
    host.RefreshViews();
}

CTxToyBoxThumbRenderWnd::CTxToyBoxThumbRenderWnd(IThumbParent& parent, IToyBoxList& list, IThumbHost& host,
                                                 bool hasScrollBar)
    : CTxThumbRenderWnd(parent, host, EThumbKind::ToyBoxItem, hasScrollBar), m_list(list)
{
    SetShowHeaders(false);
    SetHeaderHeight(0);
}

std::unique_ptr<CTxRenderCategory> CTxToyBoxThumbRenderWnd::CreateCategory()
{
    return std::make_unique<CTxToyBoxItemRenderCategory>(*this);
}

void CTxToyBoxThumbRenderWnd::Populate()
{
    CTxBasicDominoSet* level = GetHost().GetEditedDominoSet();
    if (level == nullptr)
        return;
    // Items are added in the level's own order; null ones are skipped by AddItemThumbnail.
    for (ZELDWORD i = 0; i < level->GetToyBoxItemCount(); ++i)
        AddItemThumbnail(level->GetToyBoxItem(i));
}

void CTxToyBoxThumbRenderWnd::AddItemThumbnail(CTxToyBoxItem* item)
{
    if (item == nullptr)
        return;
    const char* name = item->GetName();
    // An unnamed item counts as "", so it shows only while the filter is empty.
    if (!thumbs::PassesItemFilter(name != nullptr ? name : "", GetFilterText()))
        return;
    CTxRenderCategory* category = FindCategory("");
    if (category == nullptr)
        return;
    // No owner tag: the toy-box list keeps none.
    PlaceThumbnail(*category, std::make_unique<CTxToyBoxItemRenderThumbnail>(*this, item), false);
}

EThumbDropEffect CTxToyBoxThumbRenderWnd::OnDragOver(int x, int y)
{
    UpdateHover(x, y);
    return EThumbDropEffect::Move;
}

void CTxToyBoxThumbRenderWnd::DropPayload(CTxRenderThumbnail* dragged, CTxRenderCategory*, ThumbPoint point)
{
    // The dragged thumbnail's own type decides what the drop does; a toy-box thumbnail's override
    // does nothing. dragged must not be null.
    dragged->DropOnToyBoxList(*this, point);
}

std::vector<ThumbMenuEntry> CTxToyBoxThumbRenderWnd::GetContextMenu()
{
    if (!CanOpenMenu())
        return {};
    return {{kCmdDeleteToy, "&Delete Toy"}};
}

void CTxToyBoxThumbRenderWnd::OnCommand(int command)
{
    if (command != kCmdDeleteToy || GetHot() == nullptr || GetSelected() == nullptr)
        return;
    // The list rebuilds the thumbnails: the item is taken before the selection goes.
    CTxToyBoxItem* item = static_cast<CTxToyBoxItemRenderThumbnail*>(GetSelected())->GetItem();
    m_list.DeleteToyBoxItem(item);
}

} // namespace editor
