/*
 * Builds the editor's main window, joins its parts and carries commands between them. A menu pick,
 * toolbar click or accelerator reaches OnMenu, which turns it into an editor command; RunCommand
 * offers that to the frame model first and then to the m_Handlers table, where edit operations
 * receive a freshly taken EditContext. Enabled and checked states are worked out separately, from
 * OnUpdateUi through GetCommandUpdate. The constructor makes the helpers and fills the table,
 * CreateFrame then builds the windows and can fail, and ShutDown takes everything apart in a fixed
 * order. The document, the model and the edit state are shared by nearly all of these steps.
 */
#include "EditorMainFrame.h"

#include <wx/button.h>
#include <wx/cursor.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "MainViewportFrame.h"
#include "CEditorSidebar.h"
#include "CFrameSidebarLink.h"
#include "CEditorConsoleWnd.h"
#include "CChildDlg.h"
#include "CScriptWindows.h"
#include "CEditorToolTipWnd.h"
#include "CEditorBrowsers.h"
#include "CFrameSheets.h"
#include "CTxEditorToolBarCtrl.h"
#include "EditorFileDialog.h"
#include "EditorFolders.h"
#include "EditorSelection.h"
#include "EditorSettings.h"
#include "EditorShared.h"
#include "EditorTools.h"
#include "TxBasicDominoSet.h"
#include "TxMachine.h"
#include "edit/EditContent.h"
#include "edit/EditMesh.h"
#include "IEditorUi.h"
#include "TumbleMgr.h"
#include "TxButton.h"
#include "ViewportToolButtons.h"
#include "CWxWorkerDialogs.h"
#include "TxResourcePicture.h"
#include "zelModule.h"
#include "zelPlugIn.h"
#include "zelPlugInMgr.h"
#if __has_include("CTxChronoBarCtrl.h")
#include "CTxChronoBarCtrl.h"
// Defined only when the time bar's header is found at compile time. Without it LoadEditorPlugIns
// has no code to build the bar, so a toolbar that asks for one leads to that function's final
// error and the frame is not created.
#define EDITOR_HAS_TIME_BAR 1
#endif

namespace editor
{
namespace
{
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;
constexpr int kPaneWidth = 200;
constexpr int kCapsWidth = 40;
constexpr int kEditBoxWidth = 40;
constexpr int kSidebarWidth = 260;
constexpr int kTimeBarWidth = 300;
constexpr int kTimeBarHeight = 36;
constexpr int kEditingStrip = 321;
// Passed for all three of SplitStrip's colour arguments, which makes the mask colour (192, 192,
// 192).
constexpr unsigned char kMaskGrey = 192;
// Size of the blank bitmap a button gets when the strip holds fewer pictures than the toolbar asks
// for.
constexpr int kStripBoxSide = 16;
constexpr int kStripBoxHeight = 15;
constexpr int kViewportTabsWidth = 320;
constexpr int kTabsHeight = 24;

// The editing toolbar's commands and the picture of each in strip 321.
constexpr std::uint32_t kCmdSnapping = 32937;
constexpr std::uint32_t kCmdTextureMapping = 32993;
constexpr std::uint32_t kCmdOthersPickable = 33003;
constexpr std::uint32_t kCmdDominoesPickable = 33004;
constexpr std::uint32_t kCmdConsole = 32933;
// The "+" button sends 181, which does not add a viewport itself: it opens a popup offering 180
// and 179, and the chosen entry comes back through OnMenu as a command of its own.
constexpr std::uint32_t kCmdNewViewport = 181;
constexpr std::uint32_t kCmdViewportAtOrigin = 180;
constexpr std::uint32_t kCmdViewportHere = 179;
constexpr std::uint32_t kCmdRenameViewport = 298;
constexpr std::uint32_t kCmdDeleteViewport = 299;
constexpr std::uint32_t kCmdShowToolbar = 59392;
constexpr std::uint32_t kCmdShowStatusBar = 59393;
// The base display flags the frame starts with (picking and selection reach these kinds).
constexpr std::uint32_t kStartDisplayFlags = 0x7F923AF;
// The Edit, Groups and Tools menus' commands that run the edit operations.
constexpr std::uint32_t kCmdSelectAll = 33066;
constexpr std::uint32_t kCmdSelectInvert = 33060;
constexpr std::uint32_t kCmdIgnoreGrouping = 32930;
constexpr std::uint32_t kCmdMoveDominoesWithPlatforms = 32931;
constexpr std::uint32_t kCmdMoveWirePointsWithPlatforms = 33104;
constexpr std::uint32_t kCmdMergeObjects = 217;
constexpr std::uint32_t kCmdSplitPartitions = 33095;
constexpr std::uint32_t kCmdMergeLikePartitions = 287;
constexpr std::uint32_t kCmdReindexMeshIds = 33081;
constexpr std::uint32_t kCmdBuildLightMap = 33073;
constexpr std::uint32_t kCmdClearLightMap = 33098;
constexpr std::uint32_t kCmdBuildOctree = 33075;
constexpr std::uint32_t kCmdClearOctree = 33143;
constexpr std::uint32_t kCmdUngroup = 32928;
constexpr std::uint32_t kCmdAddSky = 33123;
constexpr std::uint32_t kCmdSetProperties = 32857;
constexpr std::uint32_t kCmdSetScript = 33077;
constexpr std::uint32_t kCmdPreferences = 32860;
constexpr std::uint32_t kCmdGroupSelected = 32927;
constexpr std::uint32_t kCmdDeleteAllTriggers = 33172;
constexpr std::uint32_t kCmdDeleteAllParrotHops = 33174;
constexpr std::uint32_t kCmdDeleteImmobileFaces = 33097;
constexpr std::uint32_t kCmdDeleteSmartSnapping = 33084;
constexpr const char* kSmartSnappingQuestion = "Are you sure you wish to make ALL dominoes non-smart-snappable?";
constexpr std::uint32_t kCmdRemoveUnusedMaterials = 33129;
constexpr std::uint32_t kCmdRemoveAllMachines = 33128;
constexpr std::uint32_t kCmdExportSelection = 33122;
constexpr std::uint32_t kCmdSplitByHelperPlane = 223;
constexpr const char* kSetExtension = ".set";
constexpr const char* kRemoveAllMachinesQuestion =
    "Are you sure you wish to delete ALL the machines from the ENTIRE content pack?";
constexpr const char* kRemoveMaterialsQuestion =
    "This will remove all materials not used within the content pack or within any domino set in a chosen "
    "folder.\n\nAre you ABSOLUTELY SURE  you wish to do this?";
constexpr const char* kLevelFolderPrompt = "Please enter the full path where the domino sets are";
constexpr const char* kInputCaption = "Input";
// The kinds searched for an existing "Sky" before another is added.
constexpr std::uint32_t kSkySearchKinds = 0x7BA22AE;

// "Select Specific Objects": the command and the kind it selects (triggers and parrot hops by the
// trigger-box bit alone).
struct SelectKindCommand
{
    std::uint32_t command;
    std::uint32_t kinds;
};
// AddEditHandlers gives each row a handler of its own that captures the mask by value, so a new
// row is handled without further code. Command 33168, for instance, selects kind 0x100, the bit
// the delete table below calls "cameras".
constexpr SelectKindCommand kSelectKindCommands[] = {
    {33163, 0x1}, {33164, 0x80}, {33168, 0x100}, {33169, 0x2000000}, {33170, 0x4000000}, {33171, 0x200},
};

// "Delete Specific Objects": the command, the kinds it deletes and what the question calls them.
struct DeleteKindCommand
{
    std::uint32_t command;
    std::uint32_t kinds;
    const char* what;
};
// The text is put into ConfirmDeleteAll's sentence, so it has to be a plural noun in lower case.
// Triggers and parrot hops are not in this table because they are deleted by operations of their
// own rather than by a kind mask.
constexpr DeleteKindCommand kDeleteKindCommands[] = {
    {33039, 0x1, "dominoes"},
    {33056, 0x100, "cameras"},
    {33124, 0x2000000, "intro fly-by points"},
    {33136, 0x4000000, "chase fly-by points"},
};

// Any answer other than Yes counts as a refusal, and the callers then leave the document alone.
// With "cameras" the question reads "Are you sure you wish to delete ALL cameras?".
bool ConfirmDeleteAll(const std::string& what)
{
    return GetEditorUi().MessageBox("Are you sure you wish to delete ALL " + what + "?", kEditorTitle,
                                    {EMsgButtons::YesNo, EMsgIcon::Question}) == EMsgAnswer::Yes;
}

struct MeshToolCommand
{
    std::uint32_t command;
    EMeshTool tool;
};
// All rows run through ApplyMeshTool and differ only in the tool value. Turning face optimization
// on and off is two commands (33152 and 33153) rather than one switch, so the frame has no check
// state to keep for it.
constexpr MeshToolCommand kMeshToolCommands[] = {
    {256, EMeshTool::ExpandVertexLists},    {262, EMeshTool::CollapseVertexLists},
    {261, EMeshTool::SmoothNormalsAverage}, {267, EMeshTool::SmoothNormalsFromCentre},
    {266, EMeshTool::FlattenNormals},       {33152, EMeshTool::OptimizeFacesOn},
    {33153, EMeshTool::OptimizeFacesOff},
};

// Kept as text because the edit boxes are where these values live: GetSnapValue and
// GetTextureBoxText read the boxes again on every call instead of keeping a parsed number.
constexpr const char* kInitialSnapStep = "0.1";
constexpr const char* kInitialTextureScale = "0.05";
constexpr const char* kCapsText = "CAP";
constexpr const char* kPaneSwitcher = "switcher";
constexpr const char* kPaneEditing = "editing";

// The signature shared by a plug-in's LoadToolbars and UnloadToolbars exports. The address is cast
// to it without any check by the compiler, so a plug-in has to export exactly this form.
typedef void (*PFNTOOLBARS)(CTxEditorModule* module);

// Set by the first step of CreateFrame and cleared by ShutDown, so GetMainFrame returns null
// before and after. The pointer does not own the frame.
CEditorMainFrame* g_pMainFrame = nullptr;

// Succeeds only when the plug-in exports both functions. One that has just a load function is
// treated as having no toolbars, so nothing is loaded that could not be unloaded later. The two
// outputs may be written even when the result is false, so callers go by the result.
bool FindToolbarExports(CZelPlugIn* plugIn, PFNTOOLBARS& load, PFNTOOLBARS& unload)
{
    if (plugIn == nullptr || !plugIn->IsValid())
        return false;
    load = reinterpret_cast<PFNTOOLBARS>(zelGetProcAddr(plugIn->GetModule(), "LoadToolbars"));
    unload = reinterpret_cast<PFNTOOLBARS>(zelGetProcAddr(plugIn->GetModule(), "UnloadToolbars"));
    return load != nullptr && unload != nullptr;
}

// Marks the commands whose enabled state GetCommandUpdate takes from the model's tools instead of
// from the frame's rules. The listed commands count, and so does the whole range from
// kFirstToolCommand to kLastRoutedToolCommand, both ends included.
bool IsToolCommand(std::uint32_t command)
{
    switch (command)
    {
    case kCmdSelectCursor:
    case kCmdSelectModeToggle:
    case kCmdMoveObjects:
    case kCmdRotateObjects:
    case kCmdScaleObjects:
    case kCmdSmartSnapping:
    case kCmdHelpManual: return true;
    default: return command >= kFirstToolCommand && command <= kLastRoutedToolCommand;
    }
}

} // namespace

CEditorMainFrame* GetMainFrame()
{
    return g_pMainFrame;
}

// Every modal dialog of the program passes through the toolkit's hook on its way in and out.
class CModalDialogCount : public wxModalDialogHook
{
public:
    // The hook is registered for exactly the lifetime of this object. The toolkit keeps its
    // address, which is why copying is ruled out.
    CModalDialogCount() { Register(); }
    ~CModalDialogCount() override { Unregister(); }
    CModalDialogCount(const CModalDialogCount&) = delete;
    CModalDialogCount& operator=(const CModalDialogCount&) = delete;

    // Dialogs can be nested: a file dialog opened over another dialog makes this 2, and closing it
    // brings the count back to 1. OnClose refuses an ordinary close while the count is above 0.
    int GetOpenCount() const { return m_Open; }

protected:
    // Called before a dialog is shown. Any result other than wxID_NONE would be taken as the
    // dialog's answer and the dialog would not appear.
    int Enter(wxDialog*) override
    {
        ++m_Open;
        return wxID_NONE; // show it
    }
    void Exit(wxDialog*) override { --m_Open; }

private:
    int m_Open = 0;
};

// m_pDocManager is built from *m_pDoc, so the class has to declare the document first: members are
// initialised in the order of declaration, whatever the order here. No toolbar, sidebar or view
// exists yet when this ends; those wait for CreateFrame, which can report a failure where a
// constructor has no result to return.
CEditorMainFrame::CEditorMainFrame(CZelVideoEngine* video, std::vector<CZelConsole*> consoles)
    : wxFrame(nullptr, wxID_ANY, kEditorTitle, wxDefaultPosition, wxSize(kDefaultWidth, kDefaultHeight)),
      m_pModule(std::make_unique<CTxMainEditorModule>(this, video)), m_Model(*this),
      m_pDoc(std::make_unique<CEditorDoc>(this)), m_pDocManager(std::make_unique<CEditorDocManager>(*m_pDoc)),
      m_DocChanges(nullptr, [this] { RefreshViews(); }), m_ConsoleList(std::move(consoles)),
      m_pSheets(std::make_unique<CFrameSheets>(*this, video)), m_pVideo(video)
{
    // Receives a function rather than a context because GetEditContext returns a snapshot, which
    // would go stale as soon as the document, the mode or the selected template changes.
    // m_EditDialogs serves as the fallback until SetEditDialogs names another.
    m_pWorkerDialogs = std::make_unique<CWxWorkerDialogs>(
        this, [this] { return GetEditContext(); }, video, nullptr, &m_EditDialogs);
    m_pDialogs = m_pWorkerDialogs.get();
    Bind(wxEVT_MENU, &CEditorMainFrame::OnMenu, this);
    Bind(wxEVT_UPDATE_UI, &CEditorMainFrame::OnUpdateUi, this);
    Bind(wxEVT_CLOSE_WINDOW, &CEditorMainFrame::OnClose, this);
    Bind(wxEVT_IDLE, &CEditorMainFrame::OnIdle, this);
    m_pScripts = std::make_unique<CScriptWindows>([this] { return GetEditContext(); },
                                                  [this](std::uint32_t command) { RunCommand(command); });
    // The level sheet's "Script" page edits the sheet's level through the script windows' services.
    m_pSheets->SetScriptPageFactory([this](ILevelSheetHost& sheet) { return m_pScripts->MakeSetScriptPage(sheet); });
    m_pCommands = std::make_unique<CFrameCommands>(*this);
    m_pModalDialogs = std::make_unique<CModalDialogCount>();
    // The machine placement takes the browser's template away when it places or is cancelled.
    m_pMachinePlacement.reset(new CAddMachineTool([this] {
        if (m_pBrowsers)
            m_pBrowsers->SelectMachineTemplate(nullptr);
    }));
    // Has to come after m_pScripts and m_pCommands have been made, since both add their own
    // entries to the table.
    AddHandlers();
    InstallHandleModelLoader(video);
}

// The deleter for the machine placement tool. It gives the tool up through Release and not with
// delete.
void CEditorMainFrame::ReleaseTool::operator()(CAddMachineTool* tool) const
{
    if (tool != nullptr)
        tool->Release();
}

CEditorMainFrame::~CEditorMainFrame()
{
    // Both calls do nothing after an ordinary close, because OnClose has already run ShutDown:
    // m_bShutDown stops the first and the emptied m_pSidebar the second. They matter when the
    // frame is destroyed by another path.
    ShutDown();
    DestroySidebar();
}

// Builds the frame step by step and stops at the first failure with the reason in cause. Only the
// editing toolbar and the plug-ins' toolbars can fail. The caller must run ShutDown after a
// failure too, because the process-wide pointers have been set by then.
bool CEditorMainFrame::CreateFrame(std::string& cause)
{
    // 1. The process-wide frame and module, and the core's editor handle.
    g_pMainFrame = this;
    SetEditorModule(m_pModule.get());
    TumbleMgr_SetEditorHandle(static_cast<CTxEditorModule*>(m_pModule.get()));
    m_pModule->SetEditHost(this);
    SetViewportHost(this);
    // From here on ShutDown does its full work instead of only marking the frame. It is set before
    // the first step that can fail, so that a half-built frame is still taken apart.
    m_bCreated = true;

    // 2. The status bar: message, status, coordinates, object, Caps Lock.
    CreateStatusBar(kStatusFieldCount);
    // A negative width is a share of the space left over: the message field gets what the fixed
    // fields (200 + 200 + 200 + 40 = 640 pixels) do not use, and it grows with the window.
    const int widths[kStatusFieldCount] = {-1, kPaneWidth, kPaneWidth, kPaneWidth, kCapsWidth};
    GetStatusBar()->SetStatusWidths(kStatusFieldCount, widths);
    ConnectStatusPanes(true);

    // 4. The tooltip window; 5. docking everywhere.
    m_pToolTip = new CEditorToolTipWnd(this);
    m_Aui.SetManagedWindow(this);

    // 6. The editing toolbar and the switcher; 7. the plug-ins' toolbars.
    if (!CreateEditingToolbar())
    {
        cause = "The editing toolbar could not be created.";
        return false;
    }
    CreateSwitcher();
    m_Model.AddFrameBar();
    if (!LoadEditorPlugIns(cause))
        return false;

    // 8. The sidebar, the hidden script search and the console window.
    CreateSidebar();
    // Needs the view that CreateSidebar has just made; called any earlier it would find m_pView
    // null and install nothing.
    AcceptDroppedFiles();
    m_pScripts->Create();
    // The level is looked up each time a console command runs, not now, so commands act on
    // whatever document is open at that moment.
    m_pConsole = new CEditorConsoleWnd(
        this, [this](const std::string& text) { return RunEditorConsoleCommand(text, m_pDoc->GetLevel()); },
        [this] { RefreshViews(); });
    for (CZelConsole* console : m_ConsoleList)
        m_pConsole->AddConsole(console);

    // 11. The editing toolbar's first states; 12. the empty panes.
    m_pEditing->ToggleTool(m_Ids.ToWx(kCmdTextureMapping), true);
    m_pEditing->ToggleTool(m_Ids.ToWx(kCmdOthersPickable), true);
    m_pEditing->ToggleTool(m_Ids.ToWx(kCmdDominoesPickable), true);
    SetViewDisplayFlags(kStartDisplayFlags); // both pickable switches on: every editor kind
    m_pEditing->ToggleTool(m_Ids.ToWx(kCmdSnapping), true);
    // ChangeValue, unlike SetValue, sends no text event, so filling the boxes is not mistaken for
    // typing by the user.
    m_pSnapBox->ChangeValue(kInitialSnapStep);
    m_pTextureBox->ChangeValue(kInitialTextureScale);
    SetStatusPaneText(kPaneCoordinates, "");
    SetStatusPaneText(kPaneObject, "");

    // Built from the same id map as the menus and toolbars, so a key press arrives in OnMenu with
    // an id that FromWx can turn back into the editor's command.
    SetAcceleratorTable(BuildAccelerators(m_Ids));
    // Left until the sidebar, browsers and toolbars exist, because setting the mode updates all of
    // them and brings the menu bar into line with the mode.
    SetEditorMode(kEditorModeNone);
    m_Aui.Update();
    return true;
}

void CEditorMainFrame::CreateFonts()
{
    const FrameFonts fonts = ChooseFrameFonts(wxGetDisplayPPI().GetWidth());
    const auto make = [](const FrameFont& font) {
        // Sizes come in tenths of a point and the division by 10.0 keeps the fraction: 85 becomes
        // 8.5 points. An empty face name leaves the toolkit's default face in place.
        wxFontInfo info(font.tenthsOfPoint / 10.0);
        if (!font.face.empty())
            info.FaceName(font.face);
        return wxFont(info);
    };
    m_SmallFont = make(fonts.small);
    m_MediumFont = make(fonts.medium);
    m_TabFont = make(fonts.tabs);
}

// Also creates the three frame fonts, which the switcher and the body-type buttons use later, so
// it has to run before either of them. Returns false only when the toolkit cannot realize the
// toolbar.
bool CEditorMainFrame::CreateEditingToolbar()
{
    CreateFonts();
    m_pEditing = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_FLAT | wxTB_HORIZONTAL);
    std::vector<wxBitmap> pictures = SplitStrip(LoadResourcePicture(kEditingStrip), kMaskGrey, kMaskGrey, kMaskGrey);
    // A missing or short strip does not stop the toolbar: an index past the end gives a blank 16
    // by 15 bitmap. The buttons take pictures 0, 4, 8 and 9.
    const auto picture = [&pictures](std::size_t index) {
        return index < pictures.size() ? pictures[index] : wxBitmap(kStripBoxSide, kStripBoxHeight);
    };
    m_pEditing->AddCheckTool(m_Ids.ToWx(kCmdSnapping), "", picture(0), wxNullBitmap,
                             "Toggle snapping world transformations");
    m_pSnapBox = new wxTextCtrl(m_pEditing, 168, "", wxDefaultPosition, wxSize(kEditBoxWidth, -1));
    m_pSnapBox->SetFont(m_SmallFont);
    m_pEditing->AddControl(m_pSnapBox);
    m_pEditing->AddSeparator();
    m_pEditing->AddCheckTool(m_Ids.ToWx(kCmdTextureMapping), "", picture(4), wxNullBitmap);
    m_pTextureBox = new wxTextCtrl(m_pEditing, 200, "", wxDefaultPosition, wxSize(kEditBoxWidth, -1));
    m_pTextureBox->SetFont(m_SmallFont);
    m_pEditing->AddControl(m_pTextureBox);
    m_pEditing->AddSeparator();
    m_pEditing->AddCheckTool(m_Ids.ToWx(kCmdOthersPickable), "", picture(8), wxNullBitmap);
    m_pEditing->AddCheckTool(m_Ids.ToWx(kCmdDominoesPickable), "", picture(9), wxNullBitmap);
    m_pEditing->AddSeparator();
    m_pViewportTabs =
        new wxNotebook(m_pEditing, 129, wxDefaultPosition, wxSize(kViewportTabsWidth, kTabsHeight), wxNB_BOTTOM);
    m_pViewportTabs->SetFont(m_TabFont);
    m_pViewportTabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        // Page events can also come while RebuildViewportTabs removes and adds pages. The flag
        // keeps those from switching the document's viewport, and the range test drops a page that
        // has no viewport behind it.
        if (!m_bRebuildingTabs && event.GetSelection() >= 0 && event.GetSelection() < m_pDoc->GetViewportCount())
            m_pDoc->SelectViewport(event.GetSelection());
    });
    m_pViewportTabs->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) {
        const int hit = m_pViewportTabs->HitTest(event.GetPosition());
        if (hit == wxNOT_FOUND)
            return;
        // Rename and Delete act on the notebook's selected tab, so the tab under the pointer has
        // to be selected before the menu opens. ChangeSelection raises no page event, so the
        // document's active viewport stays as it was.
        m_pViewportTabs->ChangeSelection(static_cast<std::size_t>(hit));
        PopUp({{kCmdRenameViewport, "&Rename Viewport"}, {kCmdDeleteViewport, "&Delete Viewport"}});
    });
    m_pEditing->AddControl(m_pViewportTabs);
    auto* newViewport =
        new wxButton(m_pEditing, m_Ids.ToWx(kCmdNewViewport), "+", wxDefaultPosition, wxSize(kTabsHeight, kTabsHeight));
    // A real button inside a toolbar sends a button event and not a menu event, so it would not
    // reach OnMenu; it is passed to RunCommand directly.
    newViewport->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunCommand(kCmdNewViewport); });
    m_pEditing->AddControl(newViewport);
    if (!m_pEditing->Realize())
        return false;
    m_Aui.AddPane(m_pEditing, wxAuiPaneInfo().Name(kPaneEditing).ToolbarPane().Bottom().Gripper());
    return true;
}

void CEditorMainFrame::CreateSwitcher()
{
    auto* bar = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(-1, kTabsHeight));
    m_pSwitcherTabs = new wxNotebook(bar, 118, wxPoint(0, 0), wxSize(kDefaultWidth, kTabsHeight));
    m_pSwitcherTabs->SetFont(m_MediumFont);
    m_pSwitcherTabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        m_Model.SelectSwitcherTab(event.GetSelection());
        m_Aui.Update();
    });
    // The notebook is placed by hand without a sizer, so it must be widened here whenever the
    // panel changes size. Its height stays at 24, enough for the tabs, as the pages behind them
    // are empty. Skip lets the default size handling run as well.
    bar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        m_pSwitcherTabs->SetSize(event.GetSize().GetWidth(), kTabsHeight);
        event.Skip();
    });
    m_Aui.AddPane(bar, wxAuiPaneInfo()
                           .Name(kPaneSwitcher)
                           .Top()
                           .Row(0)
                           .CaptionVisible(false)
                           .Dockable(false)
                           .MinSize(-1, kTabsHeight)
                           .PaneBorder(false));
}

// Lets each valid plug-in with both toolbar exports add its toolbars, then has the model check the
// result; an empty text means the check passed. A plug-in without the exports is logged and
// otherwise left alone. With no plug-in manager the loop does not run and the model's check
// decides.
bool CEditorMainFrame::LoadEditorPlugIns(std::string& cause)
{
    CZelPlugInMgr* manager = zelGetPlugInMgr();
    for (ZELDWORD i = 0; manager != nullptr && i < manager->GetPlugInCount(); ++i)
    {
        CZelPlugIn* plugIn = manager->GetPlugIn(i);
        if (plugIn == nullptr || !plugIn->IsValid())
            continue;
        LogEditorMessage(kLogNotice, "Loaded plug-in file %s", plugIn->GetFilePath().GetString());
        PFNTOOLBARS load = nullptr, unload = nullptr;
        if (FindToolbarExports(plugIn, load, unload))
            load(m_pModule.get());
    }
    cause = m_Model.CheckPlugInToolbars();
    if (!cause.empty())
        return false;
    // Comes after the check has passed because the toolbar is found by its fixed position in
    // m_ToolbarCtrls, which makes the order in which toolbars are added part of the arrangement.
    PlaceBodyTypeButtons(*m_ToolbarCtrls[kBodyTypeToolbarIndex]);
    // A negative index means that no toolbar has a place for the time bar, which counts as
    // success.
    const int test = m_Model.FindTimeBarToolbar();
    if (test < 0)
        return true;
#ifdef EDITOR_HAS_TIME_BAR
    CTxEditorToolBarCtrl* host = m_ToolbarCtrls[static_cast<std::size_t>(test)];
    // The bar sits in the toolbar's empty space, its first separator wider than the fixed one,
    // which it takes over; without one it goes at the end (the pane is then made wider).
    int gapPosition = -1;
    // Used only when no wide gap is found. Otherwise the bar takes the width of the gap, so the
    // rest of the toolbar keeps its layout.
    int width = kTimeBarWidth;
    for (std::size_t i = 0; i < host->GetToolsCount() && gapPosition < 0; ++i)
    {
        const wxToolBarToolBase* tool = host->GetToolByPos(static_cast<int>(i));
        if (tool != nullptr && tool->IsControl() && tool->GetControl()->GetSize().x > kFixedSeparatorWidth)
        {
            gapPosition = static_cast<int>(i);
            width = tool->GetControl()->GetSize().x;
        }
    }
    m_pTimeBar = new CTxChronoBarCtrl(host, wxID_ANY, wxDefaultPosition, wxSize(width, kTimeBarHeight));
    // The gap is removed before the bar goes in at the same position, so the tools after it keep
    // their places: with the gap at position 3, tool 3 is deleted and the bar becomes the new tool
    // 3.
    if (gapPosition >= 0)
        host->DeleteToolByPos(static_cast<std::size_t>(gapPosition));
    const bool placed = gapPosition >= 0
                            ? host->InsertControl(static_cast<std::size_t>(gapPosition), m_pTimeBar) != nullptr
                            : host->AddControl(m_pTimeBar) != nullptr;
    if (m_pTimeBar->GetHandle() != nullptr && placed && host->Realize())
    {
        // The docking manager holds the size it was given when the pane was added, so it has to be
        // told again now that the toolbar contains the bar.
        m_Aui.GetPane(host).BestSize(host->GetBestSize());
        m_pCommands->OnTimeBarCreated(m_pTimeBar);
        return true;
    }
#endif
    cause = "The time bar could not be created on the \"Test\" toolbar.";
    return false;
}

void CEditorMainFrame::PlaceBodyTypeButtons(CTxEditorToolBarCtrl& toolbar)
{
    // One group of three, so that a designer can always come back from "Scenic".
    struct Button
    {
        const char* text;
        std::uint32_t command;
    };
    const Button buttons[] = {
        {"Immobile", kCmdBodyImmobile}, {"Interactive", kCmdBodyInteractive}, {"Scenic", kCmdBodyScenic}};
    for (const Button& button : buttons)
    {
        // Only the first button carries wxRB_GROUP. That starts a radio group which the next two
        // join, so choosing one clears the others.
        auto* radio = new wxRadioButton(&toolbar, static_cast<int>(button.command), button.text, wxDefaultPosition,
                                        wxDefaultSize, button.command == kCmdBodyImmobile ? wxRB_GROUP : 0);
        radio->SetFont(m_SmallFont);
        radio->SetValue(m_Model.IsBodyTypeChecked(button.command));
        // The handler outlives the local array that the loop runs over, so it captures this copy
        // of the number and not a reference to the row.
        const std::uint32_t command = button.command;
        radio->Bind(wxEVT_RADIOBUTTON, [this, command](wxCommandEvent&) { RunCommand(command); });
        toolbar.AddControl(radio);
        m_BodyTypeButtons.push_back(radio);
    }
    toolbar.Realize();
}

// Builds the content browsers and the main view as well as the sidebar. The link is made first
// because the sidebar keeps a reference to it, and the link is then told of the sidebar so that
// each can reach the other.
void CEditorMainFrame::CreateSidebar()
{
    // The first dock holds the outline, the property grid, the transform and help sheets; the
    // content browsers join the second when they exist.
    m_pSidebarLink = std::make_unique<CFrameSidebarLink>(*this);
    m_pSidebar = std::make_unique<CEditorSidebar>(this, *m_pSidebarLink);
    m_pSidebarLink->SetSidebar(m_pSidebar.get());
    m_DocChanges.SetSheets(m_pSidebar.get());
    m_Aui.AddPane(m_pSidebar->GetFirstDock(),
                  wxAuiPaneInfo().Name("General").Caption("General").Right().BestSize(kSidebarWidth, -1));
    m_pBrowsers = std::make_unique<CEditorBrowsers>(this, *this, m_pVideo);
    m_Aui.AddPane(m_pBrowsers->GetSecondDock(),
                  wxAuiPaneInfo().Name("Machines").Caption("Machines").Right().Position(1).BestSize(kSidebarWidth, -1));
    // A child window owned by the frame, hence the plain pointer. The module and the play control
    // receive it too, and ShutDown has to take it back from both before the view is detached.
    m_pView = new CEditorView(this, *this);
    m_pView->EnableEditing(MakeMainViewportHost(*this));
    m_pModule->SetMainView(m_pView);
    m_pCommands->GetPlay().SetView(m_pView);
    m_Aui.AddPane(m_pView, wxAuiPaneInfo().Name("view").CenterPane());
}

CEditorViewport* CEditorMainFrame::GetViewActiveViewport()
{
    // Both tests are needed: while the frame closes, the document goes before m_bShutDown is set,
    // and a frame that was never created can be marked as shut down with its document still there.
    return m_bShutDown || m_pDoc == nullptr ? nullptr : m_pDoc->GetActiveViewport();
}

void CEditorMainFrame::SetViewStatusPane(int pane, const std::string& text)
{
    // Translates the view's own numbering into the frame's panes: 0 is the status, 1 the
    // coordinates and 2 the object. Any other number is ignored.
    constexpr std::uint32_t kPanes[] = {kPaneStatus, kPaneCoordinates, kPaneObject};
    if (pane >= 0 && pane < 3)
        SetStatusPaneText(kPanes[pane], text);
}

bool CEditorMainFrame::IsViewItemChecked(std::uint32_t command)
{
    wxMenuBar* bar = GetMenuBar();
    const int id = m_Ids.ToWx(command);
    // Looks in the menu bar of the current mode, which SetEditorMode may have replaced. A command
    // missing from that menu counts as unchecked.
    wxMenuItem* item = bar != nullptr ? bar->FindItem(id) : nullptr;
    return item != nullptr && item->IsCheckable() && item->IsChecked();
}

void CEditorMainFrame::RefreshViews()
{
    Refresh();
    // The false argument asks for a repaint without erasing the background first, which avoids
    // flicker.
    if (m_pView != nullptr)
        m_pView->Refresh(false);
}

// Takes things down in the reverse order of use: document changes stop reaching the sidebar, the
// docking manager lets go of both docks, and only then are the windows destroyed. The link goes
// last because the sidebar refers to it. A second call finds no sidebar and returns.
void CEditorMainFrame::DestroySidebar()
{
    if (!m_pSidebar)
        return;
    m_DocChanges.SetSheets(nullptr);
    m_Aui.DetachPane(m_pSidebar->GetFirstDock());
    if (m_pBrowsers)
        m_Aui.DetachPane(m_pBrowsers->GetSecondDock());
    m_pBrowsers.reset();
    m_pSidebar.reset();
    m_pSidebarLink.reset();
}

void CEditorMainFrame::SetEditDialogs(IEditorDialogOpener* dialogs)
{
    // Null puts the frame's own m_EditDialogs back as the fallback. The opener is not owned here,
    // so it has to live as long as the frame may use it.
    m_pWorkerDialogs->SetFallback(dialogs != nullptr ? *dialogs : m_EditDialogs);
    m_pDialogs = m_pWorkerDialogs.get();
}

CTxBasicDominoSet* CEditorMainFrame::GetDocumentSet() const
{
    return m_pDoc != nullptr ? m_pDoc->GetLevel() : nullptr;
}

CTxMachineTemplateSet* CEditorMainFrame::GetDocumentTemplateSet() const
{
    return m_pDoc != nullptr ? m_pDoc->GetTemplateSet() : nullptr;
}

void CEditorMainFrame::OnDocumentReset()
{
    m_Model.ResetCategories();
    // Assigned over in place because each EditContext carries the address of m_EditState. Choices
    // such as "ignore grouping" go back to their defaults with the document.
    m_EditState = CEditorEditState{};
    // The outline lets go of the objects before they go; a script window must not write to the
    // objects of the level that goes.
    if (m_pSidebar)
        m_pSidebar->ClearForClose();
    if (m_pBrowsers)
        m_pBrowsers->OnDocumentClosed();
    if (m_pScripts)
        m_pScripts->HideAll();
}

// Called from OnClose, from the destructor and after a failed CreateFrame, but it does its full
// work once at most. A frame that was never created is only marked, since none of the process-wide
// pointers were set for it.
void CEditorMainFrame::ShutDown()
{
    if (m_bShutDown || !m_bCreated)
    {
        m_bShutDown = true;
        return;
    }
    // Play and a test game end before anything they use goes.
    m_pCommands->ShutDown();
    // The module loses its edit host before the document the host hands out goes; the settings
    // windows holding the level's items go before it too; the view its render context and
    // viewports their host.
    m_pModule->SetEditHost(nullptr);
    m_pModule->SetMainView(nullptr);
    // Later contexts name the frame's own opener, a plain member that stays until the frame itself
    // is destroyed.
    m_pDialogs = &m_EditDialogs;
    m_pSheets.reset();
    // The script windows edit the document's objects: they go before it (after the level sheet,
    // whose script page uses their wizard).
    if (m_pScripts)
        m_pScripts->Destroy();
    if (m_pView != nullptr)
    {
        // The play control is given the commands object in place of the view, so it does not go on
        // referring to a view that is about to be detached.
        m_pCommands->GetPlay().SetView(m_pCommands.get());
        m_pView->DetachFromFrame();
    }
    SetViewportHost(nullptr);
    InstallHandleModelLoader(nullptr);
    // The document goes first, while the toolbars it resets still exist.
    m_pDocManager.reset();
    m_pDoc.reset();
    // Set after the document has gone and not at the top: SetEditorMode, RunCommand and
    // GetEditContext stop at this flag, and they should still answer while the document is taken
    // down.
    m_bShutDown = true;
    // The current tool can be a button on a plug-in's toolbar, so it is dropped before the
    // plug-ins are asked to unload their toolbars.
    m_Model.SetCurrentTool(0, nullptr, false);
    m_Pack.Unload();
    CZelPlugInMgr* manager = zelGetPlugInMgr();
    for (ZELDWORD i = 0; manager != nullptr && i < manager->GetPlugInCount(); ++i)
    {
        PFNTOOLBARS load = nullptr, unload = nullptr;
        // Uses the same test as the loading loop, so a plug-in gets the unload call only if it
        // qualified for the load call.
        if (FindToolbarExports(manager->GetPlugIn(i), load, unload))
            unload(m_pModule.get());
    }
    m_Model.ForgetToolbars();
    // The docking manager must let go of the frame before the frame is destroyed, or it would keep
    // handlers on a window that no longer exists.
    m_Aui.UnInit();
    DestroySidebar();
    ConnectStatusPanes(false);
    TumbleMgr_SetEditorHandle(nullptr);
    SetEditorModule(nullptr);
    if (g_pMainFrame == this)
        g_pMainFrame = nullptr;
}

// ---- toolbars ------------------------------------------------------------------------------------

CTxEditorToolBarModel* CEditorMainFrame::MakeEditorToolbar(CTxToolbar* core,
                                                           const CTxEditorToolBarModel::CommandSource& nextId)
{
    // The returned model lives inside this control, so the pointer is valid only as long as the
    // control. Both the control and its pane start hidden; ShowToolbar brings up the one the
    // switcher asks for.
    auto* ctrl = new CTxEditorToolBarCtrl(this, wxID_ANY);
    ctrl->GetModel().SetName(core->GetName() != nullptr ? core->GetName() : "");
    ctrl->CreateFromToolbar(core, nextId, m_pModule.get()); // as built: the result is not looked at
    ctrl->SetToolTipWindow(m_pToolTip);
    ctrl->Hide();
    // The docking manager tells panes apart by name, and the growing list gives each one its own:
    // "toolbar0", "toolbar1" and so on.
    const std::string name = "toolbar" + std::to_string(m_ToolbarCtrls.size());
    m_Aui.AddPane(ctrl, wxAuiPaneInfo().Name(name).ToolbarPane().Top().Row(1).Hide());
    m_ToolbarCtrls.push_back(ctrl);
    return &ctrl->GetModel();
}

int CEditorMainFrame::AddEditorToolbar(CTxToolbar* toolbar)
{
    return m_Model.AddEditorToolbar(toolbar);
}

CTxToolbar* CEditorMainFrame::RemoveEditorToolbar(int index)
{
    return m_Model.RemoveEditorToolbar(index);
}

void CEditorMainFrame::ShowToolbar(CTxEditorToolBarModel* toolbar)
{
    // Toolbars are compared by the address of their model, so at most one pane ends up shown and a
    // null argument hides them all. The layout is brought up to date once, after the loop.
    for (std::size_t i = 0; i < m_ToolbarCtrls.size(); ++i)
        m_Aui.GetPane(m_ToolbarCtrls[i]).Show(&m_ToolbarCtrls[i]->GetModel() == toolbar);
    m_Aui.Update();
}

void CEditorMainFrame::SetSwitcherTabs(const std::vector<std::string>& names, int selected)
{
    m_pSwitcherTabs->DeleteAllPages();
    for (const std::string& name : names)
        m_pSwitcherTabs->AddPage(new wxPanel(m_pSwitcherTabs), wxString::FromUTF8(name.c_str()));
    // ChangeSelection raises no page event, so the model is not called back for a choice it has
    // just made itself. An index outside the list, such as -1, leaves the selection to the
    // toolkit.
    if (selected >= 0 && selected < static_cast<int>(names.size()))
        m_pSwitcherTabs->ChangeSelection(static_cast<std::size_t>(selected));
}

// Makes the controls show what their models say. Callers change m_Model first and then call this;
// in the other order the buttons would show the state before the change.
void CEditorMainFrame::SyncToolbars()
{
    for (CTxEditorToolBarCtrl* ctrl : m_ToolbarCtrls)
        ctrl->RefreshStates();
}

void CEditorMainFrame::ClearToolbarChecks()
{
    m_Model.UncheckAllToolbarButtons();
    SyncToolbars();
}

void CEditorMainFrame::SelectTool(CTxButton* button)
{
    m_Model.SetCurrentTool(0, button, true);
    SyncToolbars();
}

void CEditorMainFrame::OnMachineBrowserClick()
{
    // Read without a layout: the click is still inside the browser's own handling.
    if (GetEditorMode() != kEditorModeDominoSet || GetSelectedMachineTemplate() == nullptr)
        return;
    m_pMachinePlacement->SetEditorModule(m_pModule.get());
    // The same tool object is used for every placement and stays with the frame. When it places a
    // machine or is cancelled, its callback clears the template chosen in the browser.
    m_Model.SetCurrentTool(0, m_pMachinePlacement.get(), false);
    SyncToolbars();
}

void CEditorMainFrame::SetFrameCursor(int type)
{
    // The editor's own cursor images come with the view; until then they show the arrow.
    SetCursor(type == kCursorNone ? wxNullCursor : wxCursor(wxCURSOR_ARROW));
}

void CEditorMainFrame::Log(int type, const std::string& text)
{
    // The text goes in as an argument and not as the format, so a percent sign in it is printed as
    // it stands.
    LogEditorMessage(type, "%s", text.c_str());
}

void CEditorMainFrame::WriteSmartSnapping(int enabled)
{
    WriteEditorDWord("SmartSnapping", static_cast<std::uint32_t>(enabled));
}

void CEditorMainFrame::SetModuleCursor(int cursor)
{
    m_pModule->SetCursor(cursor);
}

void CEditorMainFrame::ResetToolDisplayMasks()
{
    m_pModule->SetHiddenDisplayFlags(0);
    m_pModule->SetForcedDisplayFlags(0);
}

// ---- modes and the document ----------------------------------------------------------------------

void CEditorMainFrame::SetEditorMode(int mode)
{
    if (m_bShutDown)
        return;
    SetFocusObject(nullptr, SelectionContext{}, false, {});
    m_Model.SetEditorMode(mode);
    if (m_pSidebar && (mode == kModeDominoSet || mode == kModeContentPack))
    {
        m_pSidebar->SetOutlineTitle(mode == kModeContentPack);
        m_pSidebar->RebuildOutline();
    }
    if (m_pBrowsers)
        m_pBrowsers->LoadDocument();
    const int menu = MenuForEditorMode(mode);
    if (menu != m_nShownMenu)
    {
        // SetMenuBar detaches the previous bar without deleting it, so it is deleted here, and
        // only after the new bar has taken its place. All this is skipped when the new mode uses
        // the menu already shown.
        wxMenuBar* old = GetMenuBar();
        SetMenuBar(BuildMenuBar(menu, m_Ids));
        delete old;
        m_nShownMenu = menu;
    }
    SyncToolbars();
}

CTxMachineTemplateSet* CEditorMainFrame::LoadStandardContentPack()
{
    // The pack stays with m_Pack, from which the sky and export commands fetch it later, until
    // ShutDown unloads it.
    return m_Pack.Load(GetEditorDataPath(),
                       [](const std::string& line) { LogEditorMessage(kLogNotice, "%s", line.c_str()); });
}

void CEditorMainFrame::OnDocumentChanged(std::uint32_t flags, const std::vector<CTxWorldObject*>& objects)
{
    m_DocChanges.Notify({flags, objects});
}

void CEditorMainFrame::OnConsoleLine(CZelConsole* console, int type, const std::string& text)
{
    if (m_pConsole != nullptr)
        m_pConsole->OnConsoleLine(console, type, text);
    // Errors and notices also show for a while in the view's top strip.
    constexpr int kStripTypes[] = {3, kMessageTypeNotice};
    if (m_pView != nullptr && (type == kStripTypes[0] || type == kStripTypes[1]))
        m_pView->ShowViewMessage(type, text);
}

// ---- commands -----------------------------------------------------------------------------------

void CEditorMainFrame::AddHandlers()
{
    // The table holds one function per command and an assignment replaces an earlier one, so the
    // order of these calls would matter if two parts used the same number. The handlers look at
    // the frame's members when they run, which is why they may name windows that CreateFrame makes
    // later.
    AddFileHandlers();
    AddMainViewportCommands(*this, m_Handlers);
    m_Handlers[57601] = [this] { m_pDocManager->OnFileOpen(); };
    m_Handlers[57602] = [this] { m_pDocManager->OnFileClose(); };
    m_Handlers[57603] = [this] { SaveDocument(false); };
    m_Handlers[57604] = [this] { SaveDocument(true); };
    // Goes through the close event and so through OnClose, which asks about unsaved changes first.
    m_Handlers[57665] = [this] { Close(); };
    m_Handlers[57643] = [this] { m_pDoc->Undo(); };
    m_Handlers[kCmdSetProperties] = [this] {
        if (m_pSheets)
            m_pSheets->OpenLevelSheet(false);
    };
    m_Handlers[kCmdSetScript] = [this] {
        if (m_pSheets)
            m_pSheets->OpenLevelSheet(true);
    };
    m_Handlers[kCmdPreferences] = [this] {
        if (m_pSheets)
            m_pSheets->RunPreferences();
    };
    m_Handlers[57644] = [this] { m_pDoc->Redo(); };
    m_Handlers[57635] = [this] { m_pDoc->CutSelection(); };
    m_Handlers[57634] = [this] { m_pDoc->CopySelection(); };
    m_Handlers[205] = [this] { m_pDoc->DeleteSelection(); };
    m_Handlers[kCmdConsole] = [this] {
        if (m_pConsole != nullptr)
            m_pConsole->ToggleShown();
    };
    // Empty, but the entry still counts as a handler when GetCommandUpdate asks whether the
    // command has one. The tool's own check is the state: GetSnapValue and ReadControls read it
    // from there.
    m_Handlers[kCmdSnapping] = [this] {
        // The toolkit toggled the check already when the click came from the toolbar.
    };
    m_Handlers[kCmdTextureMapping] = [this] {
        // m_Texture holds the real state and the scale that the box is not showing. The button is
        // then set from it, so it agrees whether the command came from a click, which had already
        // toggled it, or from elsewhere.
        const std::string shown = ToggleTextureMapping(m_Texture, GetTextureBoxText());
        m_pEditing->ToggleTool(m_Ids.ToWx(kCmdTextureMapping), m_Texture.sizeRelative);
        m_pTextureBox->ChangeValue(shown);
    };
    m_Handlers[kCmdDominoesPickable] = [this] {
        // After a click on the toolbar the toolkit has already changed the tool, so IsToolChecked
        // gives the new state and the negated value is the state before the click.
        bool checked = !IsToolChecked(kCmdDominoesPickable);
        SetViewDisplayFlags(ToggleDominoesPickable(checked, GetDisplayFlags()));
    };
    m_Handlers[kCmdOthersPickable] = [this] {
        bool checked = !IsToolChecked(kCmdOthersPickable);
        SetViewDisplayFlags(ToggleOthersPickable(checked, GetDisplayFlags()));
    };
    for (std::uint32_t body : {kCmdBodyImmobile, kCmdBodyInteractive, kCmdBodyScenic})
        m_Handlers[body] = [this, body] { m_Model.PressBodyType(body); };
    m_Handlers[kCmdNewViewport] = [this] {
        PopUp({{kCmdViewportAtOrigin, "Start at Origin"}, {kCmdViewportHere, "Start Here"}});
    };
    m_Handlers[kCmdViewportAtOrigin] = [this] { AddViewport(false); };
    m_Handlers[kCmdViewportHere] = [this] { AddViewport(true); };
    m_Handlers[kCmdRenameViewport] = [this] { RenameViewport(); };
    m_Handlers[kCmdDeleteViewport] = [this] { DeleteViewport(); };
    m_Handlers[kCmdShowToolbar] = [this] {
        wxAuiPaneInfo& pane = m_Aui.GetPane(kPaneEditing);
        pane.Show(!pane.IsShown());
        m_Aui.Update();
    };
    m_Handlers[kCmdShowStatusBar] = [this] {
        GetStatusBar()->Show(!GetStatusBar()->IsShown());
        // Hiding or showing the status bar does not lay the frame out again; the size event makes
        // the docked panes take up or give back the space.
        SendSizeEvent();
    };
    AddEditHandlers();
    m_pScripts->AddHandlers(m_Handlers);
    m_pCommands->AddHandlers(m_Handlers);
}

// Registers an operation that needs a document. The command is also noted in m_EditCommands, which
// GetCommandUpdate uses to disable its item when none is open. The context is taken when the
// command runs, and the views are refreshed afterwards even if the user cancelled the operation.
void CEditorMainFrame::AddEditHandler(std::uint32_t command, std::function<void(const EditContext&)> operation)
{
    m_EditCommands.insert(command);
    m_Handlers[command] = [this, operation = std::move(operation)] {
        const EditContext context = GetEditContext();
        if (context.doc == nullptr)
            return;
        operation(context);
        RefreshViews();
    };
}

void CEditorMainFrame::AddEditHandlers()
{
    AddEditHandler(kCmdSelectAll, [](const EditContext& context) { editor::SelectAll(context); });
    AddEditHandler(kCmdSelectNone, [](const EditContext& context) { editor::UnselectAll(context); });
    AddEditHandler(kCmdSelectInvert, [](const EditContext& context) { editor::InvertSelection(context); });
    for (const SelectKindCommand& entry : kSelectKindCommands)
        AddEditHandler(entry.command,
                       [kinds = entry.kinds](const EditContext& context) { editor::SelectKind(context, kinds); });
    AddEditHandler(kCmdIgnoreGrouping, [this](const EditContext& context) {
        editor::SetIgnoreGrouping(context, !m_EditState.IsIgnoreGrouping());
    });
    // The two platform switches are the frame's own flags; they need no document.
    m_Handlers[kCmdMoveDominoesWithPlatforms] = [this] {
        // Changes nothing but the flag, which GetEditContext copies into each later context. That
        // is why it goes straight into the table, with no refresh of the views.
        m_bMoveDominoesWithPlatforms = !m_bMoveDominoesWithPlatforms;
    };
    m_Handlers[kCmdMoveWirePointsWithPlatforms] = [this] {
        m_bMoveWirePointsWithPlatforms = !m_bMoveWirePointsWithPlatforms;
    };
    // A document can be open while no set is active, for instance with a content pack and no
    // template selected, so the set is tested separately from the document. A null group means "no
    // group".
    AddEditHandler(kCmdUngroup, [](const EditContext& context) {
        if (context.set != nullptr)
            editor::AssignSelectionToGroup(context, nullptr);
    });
    AddEditHandler(kCmdAddSky, [this](const EditContext& context) {
        // The search is by the name "Sky" within the listed kinds, so only an object with that
        // name blocks the command.
        if (context.set != nullptr && context.set->GetObject("Sky", nullptr, kSkySearchKinds) != nullptr)
        {
            GetEditorUi().MessageBox("This puzzle already has a sky object. Please delete it before adding a new one.",
                                     kEditorTitle, {EMsgButtons::Ok, EMsgIcon::None});
            return;
        }
        editor::AddSky(context, m_Pack.Get());
    });
    for (const DeleteKindCommand& entry : kDeleteKindCommands)
        AddEditHandler(entry.command, [entry](const EditContext& context) {
            if (ConfirmDeleteAll(entry.what))
                editor::DeleteAllOfKind(context, entry.kinds);
        });
    AddEditHandler(kCmdDeleteAllTriggers, [](const EditContext& context) {
        if (ConfirmDeleteAll("triggers"))
            editor::DeleteAllTriggers(context);
    });
    AddEditHandler(kCmdDeleteAllParrotHops, [](const EditContext& context) {
        if (ConfirmDeleteAll("parrot hops"))
            editor::DeleteAllParrotHops(context);
    });
    AddEditHandler(kCmdDeleteSmartSnapping, [](const EditContext& context) {
        if (GetEditorUi().MessageBox(kSmartSnappingQuestion, kEditorTitle, {EMsgButtons::YesNo, EMsgIcon::Question}) ==
            EMsgAnswer::Yes)
            editor::DeleteAllSmartSnappingPoints(context);
    });
    AddEditHandler(kCmdGroupSelected, [](const EditContext& context) { editor::GroupSelectedObjects(context); });
    AddEditHandler(kCmdDeleteImmobileFaces, [](const EditContext& context) {
        // The cursor changes back when this object goes out of scope, so it has to be a named
        // local that lives through the call.
        const wxBusyCursor busy;
        editor::DeleteImmobileFaces(context);
    });
    AddEditHandler(kCmdRemoveAllMachines, [](const EditContext& context) {
        if (GetEditorUi().MessageBox(kRemoveAllMachinesQuestion, kEditorTitle,
                                     {EMsgButtons::YesNo, EMsgIcon::Question}) == EMsgAnswer::Yes)
            editor::RemoveAllMachines(context, context.doc->GetTemplateSet());
    });
    AddEditHandler(kCmdRemoveUnusedMaterials, [](const EditContext& context) {
        // Nothing is touched until two questions have been answered: a Yes to the warning and then
        // a folder. Another answer, or a cancelled prompt, ends the command with the materials
        // unchanged.
        if (GetEditorUi().MessageBox(kRemoveMaterialsQuestion, kEditorTitle, {EMsgButtons::YesNo, EMsgIcon::Warning}) !=
            EMsgAnswer::Yes)
            return;
        const std::optional<std::string> folder =
            GetEditorUi().Prompt(kInputCaption, kLevelFolderPrompt, GetEditorDataPath() + "/", false);
        if (folder)
            editor::RemoveUnusedMaterials(context, context.doc->GetTemplateSet(), *folder);
    });
    AddEditHandler(kCmdExportSelection, [this](const EditContext& context) {
        FileRequest request;
        request.open = false;
        request.filters = kLevelSaveFilter;
        request.folder = GetEditorUserPath();
        request.extension = kSetExtension;
        const std::optional<std::string> path = GetEditorUi().ChooseFile(request);
        if (!path)
            return;
        const wxBusyCursor busy;
        editor::ExportSelectionAsDominoSet(context, *path, m_Pack.Get());
    });
    AddEditHandler(kCmdSplitByHelperPlane,
                   [](const EditContext& context) { editor::SplitObjectByHelperPlane(context); });
    AddEditHandler(kCmdMergeObjects, [](const EditContext& context) { editor::MergeSelectedObjects(context); });
    AddEditHandler(kCmdSplitPartitions, [](const EditContext& context) { editor::SplitMeshPartitions(context); });
    AddEditHandler(kCmdMergeLikePartitions, [](const EditContext& context) { editor::MergeLikePartitions(context); });
    for (const MeshToolCommand& entry : kMeshToolCommands)
        AddEditHandler(entry.command,
                       [tool = entry.tool](const EditContext& context) { editor::ApplyMeshTool(context, tool); });
    AddEditHandler(kCmdReindexMeshIds, [](const EditContext& context) { editor::ReindexMeshIDs(context); });
    AddEditHandler(kCmdBuildLightMap, [](const EditContext& context) { editor::BuildLightMap(context); });
    AddEditHandler(kCmdClearLightMap, [](const EditContext& context) { editor::ClearLightMap(context); });
    AddEditHandler(kCmdBuildOctree, [](const EditContext& context) { editor::BuildOctree(context); });
    AddEditHandler(kCmdClearOctree, [](const EditContext& context) { editor::ClearOctree(context); });
}

void CEditorMainFrame::RunCommand(std::uint32_t command)
{
    if (m_bShutDown)
        return;
    // The model has the first say, since tools and toolbar buttons are its own; only the Table
    // route goes on to m_Handlers. The toolbars are redrawn when the model took the command,
    // because that may have changed the current tool. A command known to neither is silently
    // ignored.
    const ECommandRoute route = m_Model.OnCommand(command);
    if (route != ECommandRoute::Table)
    {
        SyncToolbars();
        return;
    }
    const auto handler = m_Handlers.find(command);
    if (handler != m_Handlers.end())
        handler->second();
}

void CEditorMainFrame::OnMenu(wxCommandEvent& event)
{
    std::uint32_t command = 0;
    // The editor's toolbars carry the command itself in the event's integer, so it needs no
    // translation. Menus, accelerators and the editing toolbar send toolkit ids, which the map
    // turns back. A result of 0 means the id is not one of the editor's, and the event is passed
    // on to the toolkit.
    if (dynamic_cast<CTxEditorToolBarCtrl*>(event.GetEventObject()) != nullptr)
        command = static_cast<std::uint32_t>(event.GetInt());
    else
        command = m_Ids.FromWx(event.GetId());
    if (command == 0)
        return event.Skip();
    RunCommand(command);
}

FrameUpdateState CEditorMainFrame::ReadUpdateState()
{
    FrameUpdateState state;
    state.playExists = IsPlaying();
    // A template set counts as a document too, so a content pack opened without a level still
    // enables the commands that need one.
    state.hasDocument = m_pDoc->GetLevel() != nullptr || m_pDoc->GetTemplateSet() != nullptr;
    SelectionContext context;
    context.editorMode = m_Model.GetEditorMode();
    context.documentSet = m_pDoc->GetLevel();
    state.selectedCount = GetSelectedObjectCount(context);
    state.singleObjectSelected = IsSingleObjectSelected(context) != 0;
    state.hasFocusObject = GetFocusObject() != nullptr;
    state.clipboardEmpty = m_pDoc->IsClipboardEmpty();
    // The name is asked for only when the history has an entry; otherwise the field keeps its
    // initial value, which tells the rules that there is nothing to undo.
    if (m_pDoc->GetUndoCount() > 0)
        state.undoName = m_pDoc->GetUndoName();
    if (m_pDoc->GetRedoCount() > 0)
        state.redoName = m_pDoc->GetRedoName();
    state.consoleVisible = m_pConsole != nullptr && m_pConsole->IsShown();
    return state;
}

CommandUpdate CEditorMainFrame::GetCommandUpdate(std::uint32_t command)
{
    // The sources are asked in a fixed order and the first that has an answer wins: the model for
    // tools, the frame's rules, the edit switches, the play and frame commands, and last the test
    // for a handler. A tool command about which the model has nothing to say is disabled.
    if (IsToolCommand(command) || m_Model.IsHandedOutToolCommand(command))
    {
        CommandUpdate update;
        update.enabled = m_Model.GetToolCommandEnabled(command).value_or(false);
        return update;
    }
    if (const auto rule = EvaluateFrameCommandUpdate(command, ReadUpdateState()))
    {
        // The edit operations act on a document: without one their items are shown disabled.
        CommandUpdate update = *rule;
        if (m_EditCommands.count(command) != 0 && GetEditContext().doc == nullptr)
            update.enabled = false;
        return update;
    }
    if (const auto checked = GetEditCheck(command))
        return *checked;
    if (const auto checked = m_pCommands->GetCommandUpdate(command))
        return *checked;
    // Without an update rule a command is enabled when something handles it.
    CommandUpdate update;
    // An edit command that reaches this point is enabled with a document open and disabled without
    // one, while any other command needs only an entry in the table.
    update.enabled =
        HasTableHandler(command) && (m_EditCommands.count(command) == 0 || GetEditContext().doc != nullptr);
    return update;
}

void CEditorMainFrame::OnUpdateUi(wxUpdateUIEvent& event)
{
    const std::uint32_t command = m_Ids.FromWx(event.GetId());
    // The editing toolbar is left out because its check marks are themselves the state that the
    // frame reads, and an update rule could overwrite them.
    if (command == 0 || m_bShutDown || event.GetEventObject() == m_pEditing)
        return event.Skip();
    const CommandUpdate update = GetCommandUpdate(command);
    event.Enable(update.enabled);
    // The check mark and the text are sent only when the rule supplies them, so an item without a
    // check state is not given one.
    if (update.checked)
        event.Check(*update.checked);
    if (update.text)
        event.SetText(wxString::FromUTF8(update.text->c_str()));
}

void CEditorMainFrame::OnIdle(wxIdleEvent& event)
{
    // Caps Lock is read again at each idle moment, so the pane follows the key even when it was
    // pressed while another window had the focus. The last field is reserved for it.
    if (GetStatusBar() != nullptr)
        GetStatusBar()->SetStatusText(wxGetKeyState(WXK_CAPITAL) ? kCapsText : "", kStatusFieldCount - 1);
    event.Skip();
}

void CEditorMainFrame::OnClose(wxCloseEvent& event)
{
    // A modal dialog runs its own loop on the stack and may be the frame's child: closing the
    // frame under it would destroy the dialog while it is still being shown. The window manager
    // can still ask the disabled frame to close meanwhile.
    if (m_pModalDialogs != nullptr && m_pModalDialogs->GetOpenCount() > 0 && event.CanVeto())
    {
        event.Veto();
        return;
    }
    if (event.CanVeto() && !m_pDocManager->SaveAllModified())
    {
        event.Veto();
        return;
    }
    // The owner is told after everything has been taken down but before the window goes, so that
    // it can drop its pointer. Destroy only schedules the deletion of a top-level window, so the
    // frame still exists while this handler finishes.
    ShutDown();
    if (m_Closed)
        m_Closed();
    Destroy();
}

bool CEditorMainFrame::SaveDocument(bool askName)
{
    std::string path = m_pDoc->GetPathName();
    // A document that has no path yet, or only the untitled name, is asked for a name even on a
    // plain Save. Cancelling returns false and writes nothing.
    if (askName || path.empty() || path == kUntitledName)
    {
        if (!PromptFileName(path, false, m_Model.GetEditorMode()))
            return false;
    }
    return m_pDoc->OnSaveDocument(path);
}

std::optional<CommandUpdate> CEditorMainFrame::GetEditCheck(std::uint32_t command)
{
    CommandUpdate update;
    switch (command)
    {
    case kCmdIgnoreGrouping:
        update.enabled = GetEditContext().doc != nullptr;
        update.checked = m_EditState.IsIgnoreGrouping();
        return update;
    case kCmdMoveDominoesWithPlatforms: update.checked = m_bMoveDominoesWithPlatforms; return update;
    case kCmdMoveWirePointsWithPlatforms: update.checked = m_bMoveWirePointsWithPlatforms; return update;
    // No value means "not one of these switches" and sends GetCommandUpdate on to its next source.
    default: return std::nullopt;
    }
}

// ---- the module's edit host ------------------------------------------------------------------------

EditContext CEditorMainFrame::GetEditContext()
{
    // Collects what an edit operation needs into a snapshot. A context whose doc is null is the
    // sign that there is no document, and callers test for it. Take a new one for each operation,
    // because its pointers and flags describe only the present moment.
    EditContext context;
    if (m_bShutDown || m_pDoc == nullptr || (m_pDoc->GetLevel() == nullptr && m_pDoc->GetTemplateSet() == nullptr))
        return context;
    SelectionContext selection;
    selection.editorMode = m_Model.GetEditorMode();
    selection.documentSet = m_pDoc->GetLevel();
    selection.selectedTemplate = GetSelectedMachineTemplate();
    context.doc = m_pDoc.get();
    context.set = GetActiveDominoSet(selection);
    context.state = &m_EditState;
    // m_MissingView stands in before the view exists, so operations can use the view of a filled
    // context without a null test. The cast gives both branches the same type.
    context.view = m_pView != nullptr ? &m_pView->GetEditView() : static_cast<IEditorEditView*>(&m_MissingView);
    context.dialogs = m_pDialogs;
    context.editorMode = m_Model.GetEditorMode();
    context.displayFlags = GetDisplayFlags();
    context.moveDominoesWithPlatforms = m_bMoveDominoesWithPlatforms;
    context.moveWirePointsWithPlatforms = m_bMoveWirePointsWithPlatforms;
    return context;
}

void CEditorMainFrame::OnMachineTemplateAdded(CTxMachineTemplate* machineTemplate)
{
    if (m_pBrowsers)
        m_pBrowsers->OnMachineTemplateAdded(machineTemplate);
}

CTxMachineTemplate* CEditorMainFrame::GetSelectedMachineTemplate()
{
    return m_pBrowsers ? m_pBrowsers->PeekSelectedMachineTemplate() : nullptr;
}

FrameControls CEditorMainFrame::ReadControls()
{
    FrameControls controls;
    // Default values are returned before the toolbar exists, as the boxes read below would be
    // missing. Both kept scales are handed out along with the text because the box shows only one
    // of them at a time. The body types come from the model and not from the radio buttons.
    if (m_pEditing == nullptr)
        return controls;
    controls.snapping = IsToolChecked(kCmdSnapping);
    controls.snapText = std::string(m_pSnapBox->GetValue().utf8_str());
    controls.textureSizeRelative = m_Texture.sizeRelative;
    controls.textureScaleText = GetTextureBoxText();
    controls.keptFixedScale = m_Texture.fixedScale;
    controls.keptSizeScale = m_Texture.sizeScale;
    controls.scenic = m_Model.IsBodyTypeChecked(kCmdBodyScenic);
    controls.immobile = m_Model.IsBodyTypeChecked(kCmdBodyImmobile);
    controls.interactive = m_Model.IsBodyTypeChecked(kCmdBodyInteractive);
    return controls;
}

// ---- the editing toolbar --------------------------------------------------------------------------

bool CEditorMainFrame::IsToolChecked(std::uint32_t command) const
{
    // The cast is needed because ToWx is not a const method. Before the toolbar exists every tool
    // counts as unchecked.
    return m_pEditing != nullptr && m_pEditing->GetToolState(const_cast<CWxCommandIds&>(m_Ids).ToWx(command));
}

double CEditorMainFrame::GetSnapValue()
{
    // The step is worked out afresh from the text, the snapping switch and whether play is
    // running, so a newly typed value counts at once without a handler on the box.
    return ReadSnapStep(std::string(m_pSnapBox->GetValue().utf8_str()), IsToolChecked(kCmdSnapping), IsPlaying());
}

void CEditorMainFrame::SnapStepText(const std::string& text)
{
    m_pSnapBox->ChangeValue(wxString::FromUTF8(text.c_str()));
}

std::string CEditorMainFrame::GetTextureBoxText() const
{
    return std::string(m_pTextureBox->GetValue().utf8_str());
}

void CEditorMainFrame::SetStatusPaneText(std::uint32_t pane, const std::string& text)
{
    if (GetStatusBar() == nullptr)
        return;
    // Field 0 is left for the toolkit's messages and the last one for Caps Lock, so the panes map
    // to fields 1 to 3. The coordinates, for example, go to field 2, and an unknown pane is
    // dropped.
    const int field = pane == kPaneStatus ? 1 : pane == kPaneCoordinates ? 2 : pane == kPaneObject ? 3 : -1;
    if (field >= 0)
        GetStatusBar()->SetStatusText(wxString::FromUTF8(text.c_str()), field);
}

void CEditorMainFrame::RebuildViewportTabs()
{
    if (m_pViewportTabs == nullptr || m_bRebuildingTabs || !m_pDoc)
        return;
    // While this is set, page events caused by the rebuilding do not select viewports, and a
    // nested call returns at once. Code added before the flag is cleared must not return early, or
    // the tabs would stop responding to clicks.
    m_bRebuildingTabs = true;
    m_pViewportTabs->DeleteAllPages();
    for (int i = 0; i < m_pDoc->GetViewportCount(); ++i)
        m_pViewportTabs->AddPage(new wxPanel(m_pViewportTabs),
                                 wxString::FromUTF8(m_pDoc->GetViewport(i)->GetName().c_str()));
    const int active = m_pDoc->GetActiveViewportIndex();
    if (active >= 0 && active < static_cast<int>(m_pViewportTabs->GetPageCount()))
        m_pViewportTabs->ChangeSelection(static_cast<std::size_t>(active));
    m_bRebuildingTabs = false;
}

void CEditorMainFrame::PopUp(const std::vector<std::pair<std::uint32_t, const char*>>& items)
{
    wxMenu menu;
    for (const auto& item : items)
        menu.Append(m_Ids.ToWx(item.first), item.second);
    // Returns once the menu has closed, so a menu on the stack lives long enough. The chosen entry
    // arrives in OnMenu in the same way as one from the menu bar.
    PopupMenu(&menu);
}

void CEditorMainFrame::AddViewport(bool fromActive)
{
    if (m_pDoc->GetLevel() == nullptr && m_pDoc->GetTemplateSet() == nullptr)
        return;
    // Null starts the new viewport at the origin, while the active viewport serves as the pattern
    // for "Start Here". The new one goes at the end of the list, hence the count minus 1 below:
    // with three viewports before, it is selected as index 3.
    m_pDoc->AddViewport(fromActive ? m_pDoc->GetActiveViewport() : nullptr);
    m_pDoc->SelectViewport(m_pDoc->GetViewportCount() - 1);
    RebuildViewportTabs();
}

void CEditorMainFrame::RenameViewport()
{
    const int selected = m_pViewportTabs->GetSelection();
    CEditorViewport* viewport = m_pDoc->GetViewport(selected);
    if (viewport == nullptr)
        return;
    const std::optional<std::string> name =
        GetEditorUi().Prompt(kEditorTitle, "Please enter a new name for the viewport", viewport->GetName(), false);
    if (!name)
        return;
    viewport->SetName(*name);
    // The tab is renamed in place, since neither the number nor the order of the viewports has
    // changed and a full rebuild is not needed.
    m_pViewportTabs->SetPageText(static_cast<std::size_t>(selected), wxString::FromUTF8(name->c_str()));
}

void CEditorMainFrame::DeleteViewport()
{
    // Play keeps the view camera it found and gives it back at the stop: its viewport stays.
    if ((m_pDoc->GetLevel() == nullptr && m_pDoc->GetTemplateSet() == nullptr) || IsPlaying())
        return;
    const int count = static_cast<int>(m_pViewportTabs->GetPageCount());
    if (count <= 1)
    {
        GetEditorUi().MessageBox("You must have at least one viewport.", kEditorTitle,
                                 {EMsgButtons::Ok, EMsgIcon::Error});
        return;
    }
    if (GetEditorUi().MessageBox("Are you sure you wish to delete this viewport?", kEditorTitle,
                                 {EMsgButtons::YesNo, EMsgIcon::Question}) != EMsgAnswer::Yes)
        return;
    const int selected = m_pViewportTabs->GetSelection();
    if (selected < 0 || selected >= count)
        return;
    m_pDoc->RemoveViewport(selected);
    // The count passed here is the one from before the removal, so TabAfterDelete sees the list as
    // it was when the tab was chosen. The tabs are rebuilt last, when the document already has its
    // new active viewport.
    m_pDoc->SelectViewport(TabAfterDelete(selected, count));
    RebuildViewportTabs();
}

} // namespace editor
