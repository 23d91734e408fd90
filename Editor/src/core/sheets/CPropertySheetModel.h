// The tabbed settings window's rules, apart from its widgets: the pages in the order added with
// their template, icon and title, which page is current, the creation of a page's window on its
// first show, and OK (validate every created page in order, stop at the first refusal, else
// apply every created page in the same order). The dialog (CGeneralPropertiesDlg) draws the icon
// column and the title band and forwards the icon column's selection here.
//
// Pages are borrowed (the derived sheet holds them as members) and must outlive the model's use
// of them; Clear (the sheet window's destruction) destroys their windows and forgets them, and
// the next sheet window adds them again. Interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CSheetPage.h"

namespace editor
{

struct SheetPageEntry
{
    CSheetPage* page = nullptr; // borrowed
    std::uint32_t templateId = 0;
    std::uint32_t bitmapId = 0;
    std::string title;
};

class CPropertySheetModel
{
public:
    // What the widgets are told: the icon row to select (-1: none), set while the model's own
    // selecting flag is up so that the list's echo is ignored; and that the title band must be
    // painted again.
    void SetSelectRow(std::function<void(int row)> selectRow) { m_SelectRow = std::move(selectRow); }
    void SetTitleChanged(std::function<void()> changed) { m_TitleChanged = std::move(changed); }

    // Appends a page (null is ignored); the first page added is shown at once.
    void AddPage(CSheetPage* page, std::uint32_t templateId, std::uint32_t bitmapId, const std::string& title);
    // Hides the current page, creates the page's window on its first show (a page never added is
    // not created; a failed creation leaves it uncreated) and refreshes it once then, shows it,
    // and makes it current (also when null or not created); its icon row is selected.
    void ShowPage(CSheetPage* page);
    // The icon column's notice that a row became selected; ignored while the model selects.
    void OnRowSelected(int row);

    // OK's first half: the first created page, in the order added, whose ValidatePage refuses;
    // null when every created page accepts.
    CSheetPage* ValidatePages();
    // OK's second half: ApplyPage on every created page in the order added.
    void ApplyPages();
    // Both halves: true when the pages were applied (the sheet may close), false on a refusal
    // (the sheet stays open on the page the user was looking at).
    bool ValidateAndApply();
    // RefreshPage on every created page (the level sheet's Cancel and show).
    void RefreshCreatedPages();

    // The sheet window's end: every page window destroyed, the lists emptied, no current page.
    void Clear();

    CSheetPage* GetCurrentPage() const { return m_pCurrent; }
    // The current page's title as its window shows it: empty when there is no current page or
    // its window was not made.
    std::string GetCurrentTitle() const;
    const std::vector<SheetPageEntry>& GetPages() const { return m_Pages; }
    int FindRow(const CSheetPage* page) const;
    bool IsSelecting() const { return m_bSelecting; }

private:
    void CreateIfNeeded(CSheetPage* page);
    void SelectRowOf(const CSheetPage* page);

    std::vector<SheetPageEntry> m_Pages;
    CSheetPage* m_pCurrent = nullptr;
    bool m_bSelecting = false;
    std::function<void(int)> m_SelectRow;
    std::function<void()> m_TitleChanged;
};

} // namespace editor
