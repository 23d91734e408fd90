// One page of the editor's tabbed settings windows (the level's properties, the preferences), as
// the sheet sees it. A page is an object that lives as long as its sheet; its window is made only
// when the sheet first shows it, so a page the user never opened is never refreshed, validated
// or applied. The sheet calls, in this order of life: CreatePageWindow (once per sheet window,
// on first show), RefreshPage right after a successful creation (and whenever the sheet asks the
// page to reload), ShowPageWindow as the page comes and goes, then at OK ValidatePage on every
// page whose window exists and, when none refused, ApplyPage on each. DestroyPageWindow goes with
// the sheet's window; the page object stays and is created again on demand.
//
// A refused ValidatePage has already told the user why (through IEditorUi). Pages never close
// their sheet: Enter and Escape inside a page do nothing.
//
// The toolkit layer implements the four window operations (CChildDlg); the page's own logic is
// the three page operations. Interface thread only.
#pragma once

namespace editor
{

class CSheetPage
{
public:
    virtual ~CSheetPage() = default;

    // Fills the page's controls from the data it edits. Default: nothing.
    virtual void RefreshPage() {}
    // Writes the page's controls back to the data. Default: nothing.
    virtual void ApplyPage() {}
    // True when the page's values may be applied; on false the page has told the user why.
    virtual bool ValidatePage() { return true; }

    // The page's window: made inside the sheet's page area (false when it cannot be made: the page
    // then stays uncreated), whether it exists, shown or hidden, and destroyed with the sheet's
    // window.
    virtual bool CreatePageWindow() = 0;
    virtual bool HasPageWindow() const = 0;
    virtual void ShowPageWindow(bool show) = 0;
    virtual void DestroyPageWindow() = 0;
};

} // namespace editor
