/*
 * Keeps the ordered sheets of a dock container, tracks the active one and computes the areas for
 * the tab control and the sheets. AddSheet gives a sheet its window when it has none yet, and the
 * first sheet added becomes active. The list holds plain pointers and deletes no sheet.
 */
#include "CTxDockModel.h"

#include "zelCheck.h"

namespace editor
{
namespace
{
// The tab control sits this far in from the container's top left; sheets lose the border on
// both sides and below, and the tab control's own frame.
constexpr int kInset = 3;
constexpr int kSheetWidthLoss = 12;
constexpr int kSheetHeightLoss = 11;
} // namespace

bool CTxDockSheet::CreateSheetWindow()
{
    m_bHasWindow = true;
    return true;
}

void CTxDockSheet::OnObjectAdded(CTxWorldObject*) {}
void CTxDockSheet::UpdateFromDocument() {}
void CTxDockSheet::ClearContents() {}
void CTxDockSheet::InitContents() {}

int CTxDockSheets::AddSheet(CTxDockSheet* sheet, int controlId)
{
    if (sheet == nullptr)
        return -1;
    if (!sheet->HasWindow())
    {
        // The id is in place before the window is created; a sheet that already has a window keeps
        // the id it had.
        sheet->SetControlId(controlId);
        if (!sheet->CreateSheetWindow() || !sheet->HasWindow())
            return -1;
    }
    m_Sheets.push_back(sheet);
    // Sheets added later leave the active index alone.
    if (m_Sheets.size() == 1)
        m_nActive = 0;
    return 0;
}

void CTxDockSheets::RemoveAllSheets()
{
    m_Sheets.clear();
    m_nActive = -1;
}

void CTxDockSheets::SetActiveSheet(int index)
{
    ZEL_CHECK(index >= 0 && index < GetSheetCount(), "SetActiveSheet takes the index of one of the sheets");
    m_nActive = index;
}

CTxDockSheet* CTxDockSheets::GetSheet(int index) const
{
    return (index >= 0 && index < GetSheetCount()) ? m_Sheets[static_cast<std::size_t>(index)] : nullptr;
}

bool CTxDockSheets::TabShowsPicture(int index) const
{
    const CTxDockSheet* sheet = GetSheet(index);
    return sheet != nullptr && sheet->GetTitle() == kHelpTitle;
}

void CTxDockSheets::UpdateAllSheets()
{
    for (CTxDockSheet* sheet : m_Sheets)
        sheet->UpdateFromDocument();
}

TxDockRect CTxDockSheets::TabArea(int clientWidth, int clientHeight)
{
    return {kInset, kInset, clientWidth - kInset, clientHeight - kInset};
}

TxDockRect CTxDockSheets::SheetArea(int clientWidth, int clientHeight, int tabRows)
{
    // With a client area of 200 by 100 the third value is 188, and the fourth is 89 less
    // kTabRowHeight for each tab row.
    return {kInset, kInset, clientWidth - kSheetWidthLoss, clientHeight - tabRows * kTabRowHeight - kSheetHeightLoss};
}

} // namespace editor
