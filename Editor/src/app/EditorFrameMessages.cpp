// The main frame's handlers of the messages other parts of the editor send it (a file dropped on
// the view, the preview windows), the File and content commands that open the worker dialogs,
// the status panes and the docked sidebars' count. Interface thread only.
#include "EditorMainFrame.h"

#include <wx/aui/framemanager.h>
#include <wx/dnd.h>
#include <wx/utils.h>

#include "CEditorSidebar.h"
#include "CEditorView.h"
#include "CTxTreeListCtrl.h"
#include "CWxImportBrowserDlg.h"
#include "CWxNewDocumentDlg.h"
#include "CWxProgressDlg.h"
#include "EditorFolders.h"
#include "EditorFrameRules.h"
#include "EditorShared.h"
#include "MainViewDrops.h"
#include "MainViewportFrame.h"
#include "TxMachine.h"
#include "edit/EditMesh.h"
#include "TxResources.h"

namespace editor
{
namespace
{
constexpr std::uint32_t kCmdNew = 57600;
constexpr std::uint32_t kCmdImportMaterials = 33165;
constexpr std::uint32_t kCmdExportVrml = 33133;
constexpr std::uint32_t kCmdSummary = 33180;
constexpr const char* kVrmlFilter = "VRML Files (*.wrl)|*.wrl||";
constexpr const char* kVrmlExtension = ".wrl";
constexpr const char* kSidebarPanes[] = {"General", "Machines"};

// A level or machine-template set dropped on the view opens as the document, after the drop has
// ended (the save question is a modal window); other files are not taken.
bool OpenIfDocument(CEditorMainFrame& frame, const std::string& path)
{
    const EDominosetType kind = TumbleMgr_GetFileType(path.c_str());
    if (kind != TX_DOMINOSET_LEVEL && kind != TX_DOMINOSET_MACHINE_TEMPLATE)
        return false;
    frame.CallAfter([&frame, path] { frame.OpenDroppedFile(path); });
    return true;
}

// The dock side of an AUI pane as a side mask bit.
std::uint32_t SideOf(const wxAuiPaneInfo& pane)
{
    switch (pane.dock_direction)
    {
    case wxAUI_DOCK_LEFT: return kDockSideLeft;
    case wxAUI_DOCK_TOP: return kDockSideTop;
    case wxAUI_DOCK_RIGHT: return kDockSideRight;
    case wxAUI_DOCK_BOTTOM: return kDockSideBottom;
    default: return 0;
    }
}
} // namespace

void CEditorMainFrame::AddFileHandlers()
{
    m_Runners.chooseNewDocument = [this] { return RunNewDocumentDialog(this, GetTemplatesPath()); };
    m_Runners.importMaterials = [this](CTxContentPack* pack) {
        ImportRequest base;
        base.video = m_pVideo;
        base.templateSet = m_pDoc->GetTemplateSet();
        CWxImportBrowserDlg dialog(this, base, {pack},
                                   [pack](CZelVMaterial* material) { FileImportedMaterial(pack, material); });
        dialog.ShowModal();
    };
    m_Handlers[kCmdNew] = [this] {
        if (const std::optional<std::string> path = m_Runners.chooseNewDocument())
            NewDocument(*path);
    };
    m_Handlers[kCmdImportMaterials] = [this] { ImportMaterials(); };
    m_Handlers[kCmdExportVrml] = [this] { ExportTemplateAsVrml(GetSelectedMachineTemplate()); };
    m_Runners.showSummary = [this](const std::string& path) {
        CWxSummaryDlg summary(this, path);
        summary.ShowModal();
    };
    // The page is written from the level while the progress window is modal, so nothing edits it.
    m_Handlers[kCmdSummary] = [this] {
        if (CTxBasicDominoSet* level = m_pDoc->GetLevel())
            RunSummaryDialogs(this, level, m_Runners.showSummary);
    };
}

void CEditorMainFrame::ExportTemplateAsVrml(CTxMachineTemplate* machine)
{
    if (machine == nullptr || m_pDoc->GetTemplateSet() == nullptr)
        return;
    FileRequest request;
    request.open = false;
    request.filters = kVrmlFilter;
    request.extension = kVrmlExtension;
    const std::optional<std::string> path = GetEditorUi().ChooseFile(request);
    if (!path)
        return;
    const wxBusyCursor busy;
    EditContext context = GetEditContext();
    context.set = machine; // the template's own model is what is written
    ExportLevelModelVrml(context, m_pVideo, *path);
}

void CEditorMainFrame::NewDocument(const std::string& templatePath)
{
    m_pDocManager->OnFileNewFrom(templatePath);
}

void CEditorMainFrame::ImportMaterials()
{
    CTxContentPack* pack = m_pDoc->GetTemplateSet();
    if (pack == nullptr)
        return;
    m_Runners.importMaterials(pack);
    // The imports bypassed the history, so its entries may name what changed under them.
    m_pDoc->ClearUndoRedo();
    m_pDoc->SetModified();
}

void CEditorMainFrame::AcceptDroppedFiles()
{
    if (m_pView != nullptr && m_pView->GetDropTarget() == nullptr)
        m_pView->SetDropTarget(
            new CMainViewDropTarget(*m_pView, MakeMainViewDropHost(*this),
                                    [this](const std::string& path) { return OpenIfDocument(*this, path); }));
}

void CEditorMainFrame::OpenDroppedFile(const std::string& path)
{
    if (!m_bCreated || m_bShutDown)
        return;
    m_pDocManager->OpenDocumentFile(path);
}

void CEditorMainFrame::ShowPreviewWindow(EPreviewWindow kind)
{
    if (m_pPreviews != nullptr && !m_bShutDown)
        m_pPreviews->Show(kind, GetFocusObject());
}

void CEditorMainFrame::ClosePreviewWindow(EPreviewWindow kind)
{
    if (m_pPreviews != nullptr)
        m_pPreviews->Close(kind);
}

void CEditorMainFrame::EnablePropertySheet(bool enable)
{
    wxWindow* grid = m_pSidebar ? m_pSidebar->GetPropertyList() : nullptr;
    if (grid != nullptr && grid->GetParent() != nullptr)
        grid->GetParent()->Enable(enable);
}

int CEditorMainFrame::GetDockedBarCount(std::uint32_t sideMask)
{
    int count = 0;
    for (const char* name : kSidebarPanes)
    {
        const wxAuiPaneInfo& pane = m_Aui.GetPane(name);
        if (pane.IsOk() && pane.IsShown() && pane.IsDocked() && (SideOf(pane) & sideMask) != 0)
            ++count;
    }
    return count;
}

void CEditorMainFrame::ConnectStatusPanes(bool connect)
{
    if (!connect)
    {
        SetStatusPaneSink({});
        return;
    }
    SetStatusPaneSink([this](std::uint32_t pane, const std::string& text) { SetStatusPaneText(pane, text); });
}

} // namespace editor
