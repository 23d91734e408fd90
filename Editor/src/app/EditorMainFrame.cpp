#include "EditorMainFrame.h"

#include <wx/cursor.h>

#include "EditorShared.h"
#include "TumbleMgr.h"
#include "zelModule.h"
#include "zelPlugIn.h"
#include "zelPlugInMgr.h"

namespace editor
{
namespace
{
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;

typedef void (*PFNTOOLBARS)(CTxEditorModule* module);

// Both exports of a toolbar plug-in, or nothing.
bool FindToolbarExports(CZelPlugIn* plugIn, PFNTOOLBARS& load, PFNTOOLBARS& unload)
{
    if (plugIn == nullptr || !plugIn->IsValid())
        return false;
    load = reinterpret_cast<PFNTOOLBARS>(zelGetProcAddr(plugIn->GetModule(), "LoadToolbars"));
    unload = reinterpret_cast<PFNTOOLBARS>(zelGetProcAddr(plugIn->GetModule(), "UnloadToolbars"));
    return load != nullptr && unload != nullptr;
}
} // namespace

CEditorMainFrame::CEditorMainFrame(CZelVideoEngine* video)
    : wxFrame(nullptr, wxID_ANY, kEditorTitle, wxDefaultPosition, wxSize(kDefaultWidth, kDefaultHeight)),
      m_pModule(std::make_unique<CTxMainEditorModule>(this, video)), m_Tools(m_pModule.get())
{
    // The frame's own toolbar counts against the editor toolbars' limit.
    m_Toolbars.TakeBuiltIn();
    SetEditorModule(m_pModule.get());
    TumbleMgr_SetEditorHandle(static_cast<CTxEditorModule*>(m_pModule.get()));
    LoadPlugInToolbars();
}

CEditorMainFrame::~CEditorMainFrame()
{
    UnloadPlugInToolbars();
    TumbleMgr_SetEditorHandle(nullptr);
    SetEditorModule(nullptr);
}

void CEditorMainFrame::LoadPlugInToolbars()
{
    CZelPlugInMgr* manager = zelGetPlugInMgr();
    for (ZELDWORD i = 0; manager != nullptr && i < manager->GetPlugInCount(); ++i)
    {
        PFNTOOLBARS load = nullptr, unload = nullptr;
        if (FindToolbarExports(manager->GetPlugIn(i), load, unload))
            load(m_pModule.get());
    }
}

void CEditorMainFrame::UnloadPlugInToolbars()
{
    CZelPlugInMgr* manager = zelGetPlugInMgr();
    for (ZELDWORD i = 0; manager != nullptr && i < manager->GetPlugInCount(); ++i)
    {
        PFNTOOLBARS load = nullptr, unload = nullptr;
        if (FindToolbarExports(manager->GetPlugIn(i), load, unload))
            unload(m_pModule.get());
    }
}

int CEditorMainFrame::AddEditorToolbar(CTxToolbar* toolbar)
{
    if (!m_Toolbars.CanAdd(toolbar))
        return -1;
    // The toolbar's window comes with the frame's docking panes.
    m_Toolbars.Add(toolbar, nullptr);
    return 0;
}

CTxToolbar* CEditorMainFrame::RemoveEditorToolbar(int index)
{
    CEditorToolbarList<wxWindow*>::Entry removed{};
    if (!m_Toolbars.Remove(index, removed))
        return nullptr;
    return removed.toolbar;
}

void CEditorMainFrame::SelectTool(CTxButton* button)
{
    m_Tools.Select(button);
    Refresh();
}

void CEditorMainFrame::SetFrameCursor(int type)
{
    // The editor's own cursor images come with the frame's resources; until then they show the arrow.
    SetCursor(type == kCursorNone ? wxNullCursor : wxCursor(wxCURSOR_ARROW));
}

} // namespace editor
