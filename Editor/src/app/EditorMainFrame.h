// The editor's main window as far as the foundation goes: it owns the editor module, registers
// it with the shared functions and the core when it is created, hands it to the toolbar plug-ins
// and keeps the editor toolbars and the current tool. The document, the views and the toolbars'
// windows join it in later steps. Interface thread.
#pragma once

#include <memory>

#include <wx/frame.h>

#include "CTxMainEditorModule.h"
#include "CXPMenu.h"
#include "IEditorFrameHost.h"

class wxWindow;

namespace editor
{

class CEditorMainFrame : public wxFrame, public IEditorFrameHost
{
public:
    CEditorMainFrame(CZelVideoEngine* video);
    ~CEditorMainFrame() override;

    CTxMainEditorModule& GetModule() { return *m_pModule; }

    IEditorViewHost* GetActiveView() override { return nullptr; }
    int AddEditorToolbar(CTxToolbar* toolbar) override;
    CTxToolbar* RemoveEditorToolbar(int index) override;
    void ClearToolbarChecks() override {}
    void SelectTool(CTxButton* button) override;
    CTxButton* GetCurrentTool() override { return m_Tools.GetCurrent(); }
    void SetAxisLockMode(int) override {}
    void SetFrameCursor(int type) override;
    void SetViewportArrowCursor() override {}
    void RefreshViews() override { Refresh(); }
    ZELHWND GetWindowHandle() override { return GetHandle(); }
    CZelVMaterial* PickMaterial(CZelVMaterial*) override { return nullptr; }

private:
    void LoadPlugInToolbars();
    void UnloadPlugInToolbars();

    std::unique_ptr<CTxMainEditorModule> m_pModule;
    CEditorToolbarList<wxWindow*> m_Toolbars;
    CEditorToolSelection m_Tools;
    CXPMenu m_MenuStyle; // does nothing under GTK (see CXPMenu.h)
};

} // namespace editor
