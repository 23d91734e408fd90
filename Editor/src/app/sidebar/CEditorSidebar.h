// The sidebar's first dock container and its sheets: "World" (the outline), "Properties" (the
// grid), "Transform" and "Help", each a thin window over its plain class in src/core/sidebar.
// The sidebar is the frame's IEditorSidebarSheets: the document-change dispatcher updates it.
//
// Ownership: the frame owns the sidebar; the sidebar owns its sheets and their models; the sheets'
// windows belong to the dock container's notebook (wx parent-child). Everything here runs on the
// interface thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <wx/textctrl.h>
#include <wx/window.h>

#include "CTxDockDlg.h"
#include "CTxTreeListCtrl.h"

#include "CDocChangeDispatcher.h"
#include "EditorSelection.h"
#include "TxProperty.h"
#include "edit/EditOperations.h"

class CTxObject;
class CTxWorldObject;

namespace editor
{

// What the sheets ask of the frame.
class ISidebarFrame
{
public:
    virtual ~ISidebarFrame() = default;
    virtual EditContext GetEditContext() = 0;
    virtual SelectionContext GetSelectionContext() = 0;
    virtual bool IsPlaying() = 0;
    virtual void RefreshViews() = 0;
    // The outline's check box was clicked (message 0x83EB, posted): repaint the views and
    // refresh the property grid and the transform sheet.
    virtual void PostSidebarSelectionClicked() = 0;
    virtual void FrameObject(CTxObject* object) = 0;
    virtual void EditObjectScript(CTxWorldObject* object) = 0;
    virtual std::optional<CTxProperty> RunNewPropertyDialog(std::uint32_t hints, int kind) = 0;
    virtual void PivotOnFocusAndRefresh() = 0;
    virtual std::string GetHelpFolder() = 0;
};

class CEditorSidebar : public IEditorSidebarSheets
{
public:
    // Control ids of the four sheets' windows.
    static constexpr int kWorldSheetId = 1301;
    static constexpr int kPropertiesSheetId = 1302;
    static constexpr int kTransformSheetId = 1303;
    static constexpr int kHelpSheetId = 1304;

    CEditorSidebar(wxWindow* parent, ISidebarFrame& frame);
    ~CEditorSidebar() override;
    CEditorSidebar(const CEditorSidebar&) = delete;
    CEditorSidebar& operator=(const CEditorSidebar&) = delete;

    // The first dock container, for the frame's pane.
    CTxDockDlg* GetFirstDock() const { return m_pFirstDock; }

    // A document was opened or made (or another machine template chosen): the outline again.
    void RebuildOutline();
    // The document closes: every sheet empties and the outline forgets its expansion.
    void ClearForClose();
    // The outline's check box (message 0x83EB): the grid and transform sheet again.
    void OnSelectionClicked();
    // Shows a help location (the marker "<DEFAULTHELPPATH>" replaced by the help folder).
    void NavigateHelp(const std::string& location);
    std::string GetHelpLocation() const;
    void SetOutlineTitle(bool contentPack);

    // IEditorSidebarSheets
    bool HasSheets() override { return m_pFirstDock != nullptr; }
    void UpdateAllSheets() override;
    void UpdateOutlineMarks() override;
    void UpdateProperties() override;
    void UpdateTransform() override;
    void AddOutlineRow(CTxWorldObject* object) override;
    void RemoveOutlineRow(CTxWorldObject* object) override;
    void RedrawSidebar() override;

    // The sheets' parts, as the frame's tests drive them.
    CTxTreeModel& GetOutlineRows();
    CTxTreeModel& GetPropertyRows();
    CTxTreeListCtrl* GetPropertyList();
    // The open in-place editor of the property grid, null when none.
    wxWindow* GetPropertyEditor();
    wxTextCtrl* GetTransformField(int index);

    struct Sheets; // the four sheets, defined with them

private:
    ISidebarFrame& m_Frame;
    CTxDockDlg* m_pFirstDock = nullptr; // a child of the parent
    std::unique_ptr<Sheets> m_pSheets;
};

} // namespace editor
