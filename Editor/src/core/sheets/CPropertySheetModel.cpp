// The tabbed settings window's page bookkeeping (see the header).
#include "CPropertySheetModel.h"

namespace editor
{

// Keeps a tabbed sheet's pages in order and tracks the current one. Adding the first page, direct
// calls and icon column notices all lead to ShowPage, which swaps the visible windows, creates a
// missing one and reports through the two callbacks. The validate, apply and refresh passes walk
// the same list and skip pages without a window, so a page nobody opened never touches its data.
void CPropertySheetModel::AddPage(CSheetPage* page, std::uint32_t templateId, std::uint32_t bitmapId,
                                  const std::string& title)
{
    if (page == nullptr)
        return;
    m_Pages.push_back({page, templateId, bitmapId, title});
    if (m_Pages.size() == 1)
        ShowPage(page);
}

void CPropertySheetModel::ShowPage(CSheetPage* page)
{
    if (m_pCurrent != nullptr && m_pCurrent->HasPageWindow())
        m_pCurrent->ShowPageWindow(false);
    // Creation can fail, so the window is tested again afterwards; the page still becomes current,
    // with nothing visible.
    CreateIfNeeded(page);
    if (page != nullptr && page->HasPageWindow())
        page->ShowPageWindow(true);
    // Set before both callbacks, so a title painter that calls GetCurrentTitle already gets the
    // new page.
    m_pCurrent = page;
    SelectRowOf(page);
    if (m_TitleChanged)
        m_TitleChanged();
}

void CPropertySheetModel::CreateIfNeeded(CSheetPage* page)
{
    if (page == nullptr || page->HasPageWindow() || FindRow(page) < 0)
        return;
    if (page->CreatePageWindow())
        page->RefreshPage();
}

void CPropertySheetModel::SelectRowOf(const CSheetPage* page)
{
    // The widget may answer m_SelectRow by calling OnRowSelected at once; with the flag up that
    // call returns instead of entering ShowPage again.
    m_bSelecting = true;
    if (m_SelectRow)
        m_SelectRow(FindRow(page));
    m_bSelecting = false;
}

void CPropertySheetModel::OnRowSelected(int row)
{
    if (m_bSelecting)
        return;
    const bool named = row >= 0 && row < static_cast<int>(m_Pages.size());
    // A row outside the list becomes null, which hides the current page and leaves none.
    ShowPage(named ? m_Pages[static_cast<std::size_t>(row)].page : nullptr);
}

CSheetPage* CPropertySheetModel::ValidatePages()
{
    for (const SheetPageEntry& entry : m_Pages)
        if (entry.page->HasPageWindow() && !entry.page->ValidatePage())
            return entry.page;
    return nullptr;
}

void CPropertySheetModel::ApplyPages()
{
    for (const SheetPageEntry& entry : m_Pages)
        if (entry.page->HasPageWindow())
            entry.page->ApplyPage();
}

bool CPropertySheetModel::ValidateAndApply()
{
    if (ValidatePages() != nullptr)
        return false;
    ApplyPages();
    return true;
}

void CPropertySheetModel::RefreshCreatedPages()
{
    for (const SheetPageEntry& entry : m_Pages)
        if (entry.page->HasPageWindow())
            entry.page->RefreshPage();
}

void CPropertySheetModel::Clear()
{
    for (const SheetPageEntry& entry : m_Pages)
        if (entry.page->HasPageWindow())
            entry.page->DestroyPageWindow();
    // The entries go last because the loop above needs them to reach the windows.
    m_Pages.clear();
    m_pCurrent = nullptr;
}

std::string CPropertySheetModel::GetCurrentTitle() const
{
    if (m_pCurrent == nullptr || !m_pCurrent->HasPageWindow())
        return {};
    const int row = FindRow(m_pCurrent);
    return row < 0 ? std::string() : m_Pages[static_cast<std::size_t>(row)].title;
}

int CPropertySheetModel::FindRow(const CSheetPage* page) const
{
    for (std::size_t i = 0; i < m_Pages.size(); ++i)
        if (m_Pages[i].page == page)
            return static_cast<int>(i);
    return -1;
}

} // namespace editor
