// The editor's main window: the menus of the editor mode with their accelerators, the five-pane
// status bar, the editing toolbar (snapping, texture mapping, pickable switches, viewport tabs)
// at the bottom, the toolbar switcher and the plug-ins' editor toolbars at the top (one shown at
// a time), the two sidebar panes and the console window, all placed by AUI. It owns the editor
// module, the document with its File flow, the standard content pack and the frame's model,
// whose rules it maps onto the toolkit: commands go to the fixed buttons and plug-in tools first
// (CEditorFrameModel::OnCommand), then to the frame's table; update events take the frame's rules.
//
// Creation is two-step: the constructor makes the window, CreateFrame runs the creation sequence
// and answers the cause when it fails (fewer than four plug-in toolbars, a "Test" toolbar without
// its time bar); the caller then says so and destroys the window. ShutDown (run by the close, or
// by the destructor) unloads the pack and the plug-ins' toolbars in that order and clears the
// process-wide frame pointer. Interface thread only.
//
// The frame is also the editor module's edit host (IEditorModuleEditHost), registered with
// SetEditHost from the start of the creation to the shutdown: the module's edit operations work
// on the frame's document with the document's edit state, the view while the 3D view is not there
// (CMissingEditView) and the scripted dialogs until the real ones exist; its snapping reads the
// editing toolbar's switch and box and snaps through the one snap function (SnapToStep). In-editor
// play, test play and the commands of validation, updates, bug reports, help and the View menu's
// kinds and styles are CFrameCommands' (src/app/commands), which the frame owns and asks first.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/font.h>
#include <wx/frame.h>

#include "CDocChangeDispatcher.h"
#include "CEditorView.h"
#include "CEditorDoc.h"
#include "CEditorFrameModel.h"
#include "CFrameCommands.h"
#include "CStandardContentPack.h"
#include "CTxMainEditorModule.h"
#include "CXPMenu.h"
#include "EditorDocManager.h"
#include "EditorFrameRules.h"
#include "EditorMenus.h"
#include "EditorShared.h"
#include "IEditorFrameHost.h"
#include "edit/EditHosts.h"
#include "edit/EditModuleHost.h"

class CZelConsole;
class CTxContentPack;
class wxNotebook;
class wxRadioButton;
class wxTextCtrl;
class wxToolBar;
class CTxChronoBarCtrl;

namespace editor
{
class CAddMachineTool;
class CEditorBrowsers;
class CEditorConsoleWnd;
class CEditorSidebar;
class CEditorToolTipWnd;
class CFrameSidebarLink;
class CWxWorkerDialogs;
class CFrameSheets;
class CScriptWindows;
class CTxEditorToolBarCtrl;

// The camera and soft-shadow preview tool windows, provided by the content managers' windows.
enum class EPreviewWindow
{
    Camera,
    SoftShadow,
};
class IFramePreviewWindows
{
public:
    virtual ~IFramePreviewWindows() = default;
    // Makes the window with the frame as parent when it does not exist, gives it the object and
    // shows it.
    virtual void Show(EPreviewWindow kind, CTxWorldObject* focus) = 0;
    // Closes the window when it exists.
    virtual void Close(EPreviewWindow kind) = 0;
};

// The sides a sidebar docks on (GetDockedBarCount's mask).
constexpr std::uint32_t kDockSideLeft = 1;
constexpr std::uint32_t kDockSideTop = 2;
constexpr std::uint32_t kDockSideRight = 4;
constexpr std::uint32_t kDockSideBottom = 8;

// The modal windows behind the File and content commands; tests put their own answers in place.
struct FrameDialogRunners
{
    // "&New...": the chosen template's path ("" for a blank set), nothing on Cancel.
    std::function<std::optional<std::string>()> chooseNewDocument;
    // "Import Materials...": the import browser over the pack, run to its end.
    std::function<void(CTxContentPack* pack)> importMaterials;
    // "Domino Set Summary...": the summary window over the written page.
    std::function<void(const std::string& path)> showSummary;
};

// The status panes' command ids.
constexpr std::uint32_t kPaneStatus = 61210;
constexpr std::uint32_t kPaneCoordinates = 61204;
constexpr std::uint32_t kPaneObject = 61205;
constexpr int kStatusFieldCount = 5;

class CEditorMainFrame : public wxFrame,
                         public IEditorFrameHost,
                         public IEditorFrameActions,
                         public IEditorDocumentHost,
                         public IEditorModuleEditHost,
                         public IEditorViewFrame,
                         public IViewportHost
{
public:
    // consoles: the application's consoles' inner consoles, in list order (the console window
    // takes a reference on each).
    CEditorMainFrame(CZelVideoEngine* video, std::vector<CZelConsole*> consoles);
    ~CEditorMainFrame() override;

    // The creation sequence; false with the cause when the editor cannot start.
    bool CreateFrame(std::string& cause);
    // Unloads the standard pack and the plug-ins' toolbars; once.
    void ShutDown();
    // Told once when the window really closes (after the document let it).
    void SetClosedCallback(std::function<void()> closed) { m_Closed = std::move(closed); }

    // A command by its id, as a menu item, accelerator or button raises it.
    void RunCommand(std::uint32_t command);
    // The state of a command as its update event would set it: enabled, and the label where the
    // rules relabel it.
    CommandUpdate GetCommandUpdate(std::uint32_t command);
    bool HasTableHandler(std::uint32_t command) const { return m_Handlers.count(command) != 0; }
    int GetWxId(std::uint32_t command) { return m_Ids.ToWx(command); }
    std::uint32_t GetCommandOf(int wxId) const { return m_Ids.FromWx(wxId); }
    // The menu resource shown (128, 303 or 304).
    int GetShownMenu() const { return m_nShownMenu; }

    // A console line drained on the interface thread.
    void OnConsoleLine(CZelConsole* console, int type, const std::string& text);

    CTxMainEditorModule& GetModule() { return *m_pModule; }
    CEditorDoc& GetDocument() { return *m_pDoc; }
    CEditorDocManager& GetDocManager() { return *m_pDocManager; }
    CEditorFrameModel& GetFrameModel() { return m_Model; }
    CEditorConsoleWnd* GetConsoleWnd() const { return m_pConsole; }
    CDocChangeDispatcher& GetDocChanges() { return m_DocChanges; }
    const std::vector<CTxEditorToolBarCtrl*>& GetToolbarCtrls() const { return m_ToolbarCtrls; }
    CTxChronoBarCtrl* GetTimeBar() const { return m_pTimeBar; }
    wxNotebook* GetSwitcherTabs() const { return m_pSwitcherTabs; }
    wxNotebook* GetViewportTabs() const { return m_pViewportTabs; }
    wxAuiManager& GetAui() { return m_Aui; }
    // The sidebar's first dock and sheets; null before the creation made them and after shutdown.
    CEditorSidebar* GetSidebar() const { return m_pSidebar.get(); }
    // The second dock's content browsers with the thumbnail windows' host; null as the sidebar.
    CEditorBrowsers* GetBrowsers() const { return m_pBrowsers.get(); }
    // The document's level, null without one.
    CTxBasicDominoSet* GetDocumentSet() const;
    // The document's content pack, null without one.
    CTxMachineTemplateSet* GetDocumentTemplateSet() const;

    // The editing toolbar's values.
    double GetSnapValue();
    void SnapStepText(const std::string& text);
    const TextureScales& GetTextureScales() const { return m_Texture; }
    std::string GetTextureBoxText() const;
    bool IsToolChecked(std::uint32_t command) const;
    void SetStatusPaneText(std::uint32_t pane, const std::string& text);
    void RebuildViewportTabs();

    // IEditorFrameHost
    IEditorViewHost* GetActiveView() override { return m_pView; }
    int AddEditorToolbar(CTxToolbar* toolbar) override;
    CTxToolbar* RemoveEditorToolbar(int index) override;
    void ClearToolbarChecks() override;
    void SelectTool(CTxButton* button) override;
    CTxButton* GetCurrentTool() override { return m_Model.GetCurrentTool(); }
    void SetAxisLockMode(int) override {}
    void SetFrameCursor(int type) override;
    void SetViewportArrowCursor() override {}
    void RefreshViews() override;
    ZELHWND GetWindowHandle() override { return GetHandle(); }
    // The material chooser, as the program installs it (none chosen without one).
    void SetMaterialPicker(std::function<CZelVMaterial*(CZelVMaterial*)> pick) { m_PickMaterial = std::move(pick); }
    CZelVMaterial* PickMaterial(CZelVMaterial* initial) override
    {
        return m_PickMaterial ? m_PickMaterial(initial) : nullptr;
    }

    // IEditorFrameActions
    CTxEditorToolBarModel* MakeEditorToolbar(CTxToolbar* core,
                                             const CTxEditorToolBarModel::CommandSource& nextId) override;
    void ShowToolbar(CTxEditorToolBarModel* toolbar) override;
    void SetSwitcherTabs(const std::vector<std::string>& names, int selected) override;
    void RunFrameCommand(std::uint32_t command) override { RunCommand(command); }
    void Log(int type, const std::string& text) override;
    void WriteSmartSnapping(int enabled) override;
    CTxEditorModule* GetModuleForTools() override { return nullptr; }
    void FocusView() override {}
    void SetModuleCursor(int cursor) override;
    void ResetToolDisplayMasks() override;

    // IEditorDocumentHost
    CTxMachineTemplateSet* LoadStandardContentPack() override;
    void ReleaseStandardContentPack() override { m_Pack.Unload(); }
    int GetEditorMode() override { return m_Model.GetEditorMode(); }
    void SetEditorMode(int mode) override;
    bool IsPlaying() override { return m_pCommands->GetPlay().IsRunning(); }
    void StopPlay() override { m_pCommands->GetPlay().Stop(); }
    void OnDocumentReset() override;
    void OnDocumentChanged(std::uint32_t flags, const std::vector<CTxWorldObject*>& objects) override;
    void OnViewportsChanged() override { RebuildViewportTabs(); }

    // IEditorModuleEditHost
    EditContext GetEditContext() override;
    FrameControls ReadControls() override;
    IEditorPlayController& GetPlayController() override { return m_pCommands->GetPlay(); }
    CTxMachineTemplate* GetSelectedMachineTemplate() override;
    CTxMachineTemplateSet* GetStandardContentPack() override { return m_Pack.Get(); }
    void OnMachineTemplateAdded(CTxMachineTemplate* machineTemplate) override;

    // The script search and the script editor windows with the commands that open them.
    CScriptWindows& GetScriptWindows() { return *m_pScripts; }
    // IEditorViewFrame
    CEditorViewport* GetViewActiveViewport() override;
    CZelVideoEngine* GetViewVideoEngine() override { return m_pVideo; }
    bool IsViewPlaying() override { return IsPlaying(); }
    CTxButton* GetViewCurrentTool() override { return m_Model.GetCurrentTool(); }
    void RunViewCommand(std::uint32_t command) override { RunCommand(command); }
    void SetViewStatusPane(int pane, const std::string& text) override;
    float GetViewSnapStep() override { return m_bCreated ? static_cast<float>(GetSnapValue()) : 0.0f; }
    bool IsViewItemChecked(std::uint32_t command) override;

    // IViewportHost (IsPlaying is the document host's)
    int GetTransformMode() override { return m_Model.GetTransformMode(); }
    bool HasCurrentTool() override { return m_Model.GetCurrentTool() != nullptr; }
    bool IsPickUpMode() override { return m_Model.IsPickUpMode(); }
    // "Pick Material": the view's next primary click takes the material under it.
    bool IsPickMaterialMode() override { return m_bPickMaterial; }
    void SetPickMaterialMode(bool on) { m_bPickMaterial = on; }
    float GetSnapStep() override { return GetViewSnapStep(); }
    void FocusOn(CTxWorldObject* object) override { StoreFocusObject(object); }

    // The 3D view, null before the creation made it.
    CEditorView* GetView() const { return m_pView; }
    // The machine placement, the frame's for its whole life.
    CAddMachineTool& GetMachinePlacement() { return *m_pMachinePlacement; }
    // A click in the machine browser: in domino-set editing with a template chosen there, the
    // machine placement becomes the current tool (the views are not refreshed for it).
    void OnMachineBrowserClick();
    CFrameCommands& GetCommands() { return *m_pCommands; }
    // The toolbars' widgets take their buttons' states from the model again.
    void SyncToolbarStates() { SyncToolbars(); }

    // The dialogs the edit operations open (scripted answers until the editor's dialogs exist).
    CScriptedDialogOpener& GetEditDialogs() { return m_EditDialogs; }
    // The program's own dialogs in their place (null: the scripted ones again); borrowed.
    // The dialogs the edit operations open: the worker dialogs (import, model preview, light map)
    // first, then these (null: the scripted ones).
    void SetEditDialogs(IEditorDialogOpener* dialogs);
    // The level's properties sheet and the preferences (null after the shutdown).
    CFrameSheets* GetSheets() const { return m_pSheets.get(); }

    // ---- frame messages and the File and content commands (EditorFrameMessages.cpp) ----
    // A file dropped on the view opens as the document (after the save question); ignored
    // outside the frame's life.
    void OpenDroppedFile(const std::string& path);
    // The preview windows' provider (borrowed, null: none; the commands then do nothing).
    void SetPreviewWindows(IFramePreviewWindows* windows) { m_pPreviews = windows; }
    // "Show Camera Preview" and the soft-shadow preview for the focus object, and their closes.
    void ShowPreviewWindow(EPreviewWindow kind);
    void ClosePreviewWindow(EPreviewWindow kind);
    // The new document: a blank level for an empty path, else the template opened untitled.
    void NewDocument(const std::string& templatePath);
    // "Import Materials...": the browser over the document's pack, then the history emptied and
    // the document marked modified, whatever the browser did.
    void ImportMaterials();
    // "Export as VRML...": the template's model to the file the user names; nothing without a
    // template or outside the content-pack document.
    void ExportTemplateAsVrml(CTxMachineTemplate* machine);
    FrameDialogRunners& GetDialogRunners() { return m_Runners; }
    // The sidebar's "Properties" sheet takes input or not (off while in-editor play runs).
    void EnablePropertySheet(bool enable);
    // How many of the two sidebars are docked (shown, not floating) on a side of the mask.
    int GetDockedBarCount(std::uint32_t sideMask);

private:
    void AddFileHandlers();
    void AcceptDroppedFiles();
    // The status bar's prompts for the menus' items and the shared status functions' target.
    void ConnectStatusPanes(bool connect);

    bool CreateEditingToolbar();
    // The small, medium and tab fonts by the screen's resolution.
    void CreateFonts();
    void CreateSwitcher();
    bool LoadEditorPlugIns(std::string& cause);
    void PlaceBodyTypeButtons(CTxEditorToolBarCtrl& toolbar);
    void CreateSidebar();
    // The sidebar's windows go before the models behind them.
    void DestroySidebar();
    void AddHandlers();
    // A command running an edit operation on the frame's edit context: nothing without a
    // document, the views refreshed after.
    void AddEditHandler(std::uint32_t command, std::function<void(const EditContext&)> operation);
    void AddEditHandlers();
    // The check marks of the grouping and platform switches.
    std::optional<CommandUpdate> GetEditCheck(std::uint32_t command);
    void SyncToolbars();
    FrameUpdateState ReadUpdateState();
    bool SaveDocument(bool askName);
    void AddViewport(bool fromActive);
    void RenameViewport();
    void DeleteViewport();
    void PopUp(const std::vector<std::pair<std::uint32_t, const char*>>& items);

    void OnMenu(wxCommandEvent& event);
    void OnUpdateUi(wxUpdateUIEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnIdle(wxIdleEvent& event);

    std::unique_ptr<CTxMainEditorModule> m_pModule;
    CEditorFrameModel m_Model;
    std::unique_ptr<CEditorDoc> m_pDoc;
    std::unique_ptr<CEditorDocManager> m_pDocManager;
    CStandardContentPack m_Pack;
    CDocChangeDispatcher m_DocChanges;
    CWxCommandIds m_Ids;
    std::map<std::uint32_t, std::function<void()>> m_Handlers;
    std::vector<CZelConsole*> m_ConsoleList; // handed to the console window at creation
    std::function<void()> m_Closed;
    wxAuiManager m_Aui;
    int m_nShownMenu = 0;
    bool m_bCreated = false;
    bool m_bShutDown = false;
    bool m_bRebuildingTabs = false; // page events of the rebuild itself are not the designer's
    TextureScales m_Texture;
    // What the module's edit operations work with beside the document.
    CEditorEditState m_EditState;
    CMissingEditView m_MissingView;
    CScriptedDialogOpener m_EditDialogs;
    IEditorDialogOpener* m_pDialogs = &m_EditDialogs;
    std::unique_ptr<CFrameSheets> m_pSheets;
    // The import, model preview and light-map windows; the other dialogs are m_EditDialogs'.
    std::unique_ptr<CWxWorkerDialogs> m_pWorkerDialogs;
    std::unique_ptr<CFrameCommands> m_pCommands; // play, test play and the commands around them
    // Counts the modal dialogs open in the program: the frame is not closed under one.
    std::unique_ptr<class CModalDialogCount> m_pModalDialogs;
    std::set<std::uint32_t> m_EditCommands; // the commands AddEditHandler routes
    bool m_bMoveDominoesWithPlatforms = true;
    bool m_bMoveWirePointsWithPlatforms = true;
    // Windows, owned by the toolkit as the frame's children.
    std::vector<CTxEditorToolBarCtrl*> m_ToolbarCtrls; // in the order the plug-ins added them
    wxToolBar* m_pEditing = nullptr;
    wxTextCtrl* m_pSnapBox = nullptr;
    wxTextCtrl* m_pTextureBox = nullptr;
    wxNotebook* m_pViewportTabs = nullptr;
    wxNotebook* m_pSwitcherTabs = nullptr;
    CTxChronoBarCtrl* m_pTimeBar = nullptr;
    CEditorConsoleWnd* m_pConsole = nullptr;
    CEditorToolTipWnd* m_pToolTip = nullptr;
    std::vector<wxRadioButton*> m_BodyTypeButtons;
    CXPMenu m_MenuStyle; // does nothing under GTK (see CXPMenu.h)
    std::function<CZelVMaterial*(CZelVMaterial*)> m_PickMaterial;
    bool m_bPickMaterial = false;
    wxFont m_SmallFont;  // controls on toolbars
    wxFont m_MediumFont; // the toolbar switcher's tabs
    wxFont m_TabFont;    // the viewport tabs
    std::unique_ptr<CFrameSidebarLink> m_pSidebarLink;
    std::unique_ptr<CEditorSidebar> m_pSidebar;
    std::unique_ptr<CEditorBrowsers> m_pBrowsers;
    std::unique_ptr<CScriptWindows> m_pScripts;
    // A tool button goes with its last reference.
    struct ReleaseTool
    {
        void operator()(CAddMachineTool* tool) const;
    };
    std::unique_ptr<CAddMachineTool, ReleaseTool> m_pMachinePlacement;
    CEditorView* m_pView = nullptr; // owned by the toolkit as the frame's child
    IFramePreviewWindows* m_pPreviews = nullptr;
    FrameDialogRunners m_Runners;
    CZelVideoEngine* m_pVideo = nullptr; // the application's, outlives the frame
};

// The frame while it exists (from the start of its creation to its shutdown), else null.
CEditorMainFrame* GetMainFrame();

} // namespace editor
