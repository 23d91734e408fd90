/*
 * Serves the sidebar's sheets from the main frame, mostly by direct forwarding; the selection
 * context and a new property are put together here from several calls. The sidebar pointer serves
 * the way back, when a posted click reaches the sheets.
 */
#include "CFrameSidebarLink.h"

#include "CNewPropertyDlg.h"

#include "EditorFolders.h"
#include "CScriptWindows.h"
#include "TxMachine.h"
#include "EditorMainFrame.h"

namespace editor
{

EditContext CFrameSidebarLink::GetEditContext()
{
    return m_Frame.GetEditContext();
}

SelectionContext CFrameSidebarLink::GetSelectionContext()
{
    // Without an edit state, ignoreGrouping is false.
    const EditContext edit = m_Frame.GetEditContext();
    SelectionContext context;
    context.editorMode = m_Frame.GetEditorMode();
    context.documentSet = m_Frame.GetDocumentSet();
    context.selectedTemplate = m_Frame.GetSelectedMachineTemplate();
    context.ignoreGrouping = edit.state != nullptr && edit.state->IsIgnoreGrouping();
    return context;
}

bool CFrameSidebarLink::IsPlaying()
{
    return m_Frame.IsPlaying();
}

void CFrameSidebarLink::RefreshViews()
{
    m_Frame.RefreshViews();
}

void CFrameSidebarLink::PostSidebarSelectionClicked()
{
    // Posted, as the outline's message was: the click finishes before the sheets change.
    m_Frame.CallAfter([this] {
        // Tested when the posted call runs, not when it is queued, so a sidebar unset in between
        // is skipped.
        if (m_pSidebar != nullptr)
            m_pSidebar->OnSelectionClicked();
    });
}

void CFrameSidebarLink::EditObjectScript(CTxWorldObject* object)
{
    m_Frame.GetScriptWindows().EditObjectsScript({object});
}

void CFrameSidebarLink::PivotOnFocusAndRefresh()
{
    m_Frame.RefreshViews();
}

std::optional<CTxProperty> CFrameSidebarLink::RunNewPropertyDialog(std::uint32_t hints, int kind)
{
    CNewPropertyDlg dialog;
    dialog.SetKindBits(hints);
    dialog.SetTarget(kind);
    // The order matters: the dialog is shown only once created, and its property is read only
    // after OK.
    if (!dialog.CreateDialog(&m_Frame) || dialog.ShowModal() != wxID_OK || dialog.GetProperty() == nullptr)
        return std::nullopt;
    // Copied out because the dialog is a local and ends with this call.
    return CTxProperty(*dialog.GetProperty());
}

std::string CFrameSidebarLink::GetHelpFolder()
{
    return GetHelpPath();
}

} // namespace editor
