// The main frame as the sidebar sees it (ISidebarFrame), through the frame's public side only.
// Framing an object and the pivot need the 3D view and do nothing until it exists; a new property
// comes from the modal new-property dialog.
// Interface thread only; the frame outlives the link.
#pragma once

#include "CEditorSidebar.h"

namespace editor
{
class CEditorMainFrame;

class CFrameSidebarLink : public ISidebarFrame
{
public:
    explicit CFrameSidebarLink(CEditorMainFrame& frame) : m_Frame(frame) {}
    void SetSidebar(CEditorSidebar* sidebar) { m_pSidebar = sidebar; }

    EditContext GetEditContext() override;
    SelectionContext GetSelectionContext() override;
    bool IsPlaying() override;
    void RefreshViews() override;
    void PostSidebarSelectionClicked() override;
    void FrameObject(CTxObject*) override {}
    void EditObjectScript(CTxWorldObject* object) override;
    std::optional<CTxProperty> RunNewPropertyDialog(std::uint32_t hints, int kind) override;
    void PivotOnFocusAndRefresh() override;
    std::string GetHelpFolder() override;

private:
    CEditorMainFrame& m_Frame;
    CEditorSidebar* m_pSidebar = nullptr; // the frame's
};

} // namespace editor
