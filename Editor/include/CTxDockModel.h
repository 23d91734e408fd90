// The sidebar's dock container and the base of its sheets, apart from their widgets: which sheets
// a container holds, which is active, which tab shows the help picture, and where the tabs and
// sheets sit. A container borrows its sheets (the frame owns them for its whole life); a sheet's
// window is made by the widget layer (CreateSheetWindow). Interface thread only.
#pragma once

#include <string>
#include <vector>

class CTxWorldObject;

namespace editor
{
class CTxDockSheet
{
public:
    virtual ~CTxDockSheet() = default;

    void SetTitle(const std::string& title) { m_Title = title; }
    const std::string& GetTitle() const { return m_Title; }
    int GetControlId() const { return m_nControlId; }
    void SetControlId(int id) { m_nControlId = id; }
    bool HasWindow() const { return m_bHasWindow; }

    // Makes the sheet's window; false when it cannot be made. The base only marks it made.
    virtual bool CreateSheetWindow();
    // The document's notifications: a sheet overrides those it needs; the base ignores them.
    virtual void OnObjectAdded(CTxWorldObject* object);
    virtual void UpdateFromDocument();
    virtual void ClearContents();
    virtual void InitContents();

protected:
    void SetHasWindow(bool has) { m_bHasWindow = has; }

private:
    std::string m_Title;
    int m_nControlId = 0;
    bool m_bHasWindow = false;
};

struct TxDockRect
{
    int x, y, width, height;
};

class CTxDockSheets
{
public:
    // The tab that shows the tab picture: exactly this title, case included.
    static constexpr const char* kHelpTitle = "Help";
    // Each row of tabs takes this much height from the sheets.
    static constexpr int kTabRowHeight = 20;

    // -1 for null or a sheet whose window cannot be made. A sheet without a window gets the id and
    // its window; one that has a window keeps its own id. The first sheet becomes active.
    int AddSheet(CTxDockSheet* sheet, int controlId);
    void RemoveAllSheets();
    // The index must be one of the sheets'.
    void SetActiveSheet(int index);
    int GetActiveSheet() const { return m_nActive; }
    int GetSheetCount() const { return static_cast<int>(m_Sheets.size()); }
    CTxDockSheet* GetSheet(int index) const;
    bool TabShowsPicture(int index) const;
    // Every sheet hears that the document changed.
    void UpdateAllSheets();

    // The tab control and each sheet inside a container's client area.
    static TxDockRect TabArea(int clientWidth, int clientHeight);
    static TxDockRect SheetArea(int clientWidth, int clientHeight, int tabRows);

private:
    std::vector<CTxDockSheet*> m_Sheets; // borrowed
    int m_nActive = -1;
};

} // namespace editor
