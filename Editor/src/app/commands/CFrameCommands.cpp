#include "CFrameCommands.h"

#include <filesystem>
#include <vector>

#include <wx/app.h>
#include <wx/html/helpctrl.h>
#include <wx/utils.h>

#include "CEditorDoc.h"
#include "CEditorView.h"
#include "CEditorViewport.h"
#include "CTxEditorToolBarCtrl.h"
#include "CommandDialogs.h"
#include "EditorFolders.h"
#include "EditorSelection.h"
#include "EditorMainFrame.h"
#include "EditorShared.h"
#include "EditorTools.h"
#include "IEditorUi.h"
#include "LevelValidation.h"
#include "StartupWindows.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCamera.h"
#include "TxMaterial.h"
#include "TxPhysicsModule.h"
#include "TxWorldObjectGroup.h"
#include "UpdateCheck.h"
#include "edit/EditOperations.h"
#include "zelVMaterial.h"
#include "zelVideoEngine.h"
#if __has_include("CTxChronoBarCtrl.h")
#include "CTxChronoBarCtrl.h"
#define EDITOR_HAS_TIME_BAR 1
#endif

namespace editor
{
namespace
{
constexpr std::uint32_t kCmdValidate = 33090;
constexpr std::uint32_t kCmdCheckForUpdates = 32816;
constexpr std::uint32_t kCmdBugReport = 33088;
constexpr std::uint32_t kCmdEditorManual = 57670;
constexpr std::uint32_t kCmdScriptingManual = 33089;
constexpr std::uint32_t kCmdWiki = 33179;
constexpr std::uint32_t kCmdTutorialSet = 33091;
constexpr std::uint32_t kCmdImportDominoSet = 33085;
constexpr std::uint32_t kCmdResetCamera = 33127;
constexpr std::uint32_t kCmdHighlight = 33161;
constexpr std::uint32_t kCmdPaste = 57637;
constexpr std::uint32_t kCmdPhysicsViewer = 33087;
// The editor's online wiki page.
constexpr const char* kWikiAddress = "https://wiki.tumblix.example/editor";
constexpr const char* kSetFilter = "Domino Sets (.set)|*.set|All Files (*.*)|*.*";
// The editor mode of a level (1), as against a content pack (2).
constexpr int kEditModeLevel = 1;

// The View menu's visible kinds: "General Objects", "Dominoes", "Cameras" (checkpoints, their
// and the hints' centres, objectives, hints, intro and chase fly-by points), "Light Sources",
// "Show Laser Beams".
struct VisibleKindCommand
{
    std::uint32_t command;
    std::uint32_t kinds;
};
constexpr VisibleKindCommand kVisibleKindCommands[] = {
    {33082, 0x2}, {33027, 0x1}, {33026, 0x6890100}, {33029, 0x20}, {33173, 0x4},
};

// The camera's solids styles of the View menu's "Textured", "Plain", "Wireframe", "Physics
// Objects" and "Faces".
struct SolidsCommand
{
    std::uint32_t command;
    int style;
};
constexpr SolidsCommand kSolidsCommands[] = {{33001, 2}, {33125, 1}, {33002, 0}, {33078, 3}, {33074, 4}};

void ShowOk(const std::string& text, EMsgIcon icon = EMsgIcon::None)
{
    GetEditorUi().MessageBox(text, kEditorTitle, {EMsgButtons::Ok, icon});
}
} // namespace

CFrameCommands::CFrameCommands(CEditorMainFrame& frame)
    : m_Frame(frame), m_Play(*this),
      m_TestPlay(*this, [&frame](TestSettings& settings) { return RunTestSettingsDialog(&frame, settings); })
{
    m_Play.SetView(this);
    m_Play.SetTestPlayHandler([this] { m_TestPlay.TestPlayInGame(); });
}

CFrameCommands::~CFrameCommands()
{
    ShutDown();
    delete m_pHelp;
}

void CFrameCommands::ShutDown()
{
    if (m_Play.IsRunning())
        m_Play.Stop();
    m_Play.SetTimeBar(nullptr);
    m_pTimeBar.reset();
    // Tasks posted before the shutdown and not yet run (the first-run check among them) are
    // dropped: they would open windows over a frame on its way out.
    m_pAlive.reset();
}

// ---- the time bar ------------------------------------------------------------------------------

#if EDITOR_HAS_TIME_BAR
namespace
{
class CTimeBarAdapter : public IPlayTimeBar
{
public:
    explicit CTimeBarAdapter(CTxChronoBarCtrl& bar) : m_Bar(bar) {}
    void SetMin(float value) override { m_Bar.SetMin(value); }
    float GetMax() override { return m_Bar.GetMax(); }
    void SetMax(float value) override { m_Bar.SetMax(value); }
    void SetUnit(const std::string& unit) override { m_Bar.SetUnit(unit); }
    void SetShowEnds(bool show) override
    {
        m_Bar.SetShowMinText(show);
        m_Bar.SetShowMaxText(show);
        m_Bar.SetShowUnits(show);
    }
    void SetActiveProgressBar(int index) override { m_Bar.SetActiveProgressBar(index); }
    void SetPos(float value) override { m_Bar.SetPos(value); }
    void SetProgressColor(std::uint32_t rgb) override { m_Bar.SetProgressColor(rgb); }
    void SetEnableTimewarp(bool enable) override { m_Bar.SetEnableTimewarp(enable); }
    void SetTimewarpMin(float value) override { m_Bar.SetTimewarpMin(value); }
    void SetTimewarpMax(float value) override { m_Bar.SetTimewarpMax(value); }

private:
    CTxChronoBarCtrl& m_Bar;
};
} // namespace
#endif

void CFrameCommands::OnTimeBarCreated(CTxChronoBarCtrl* bar)
{
#if EDITOR_HAS_TIME_BAR
    if (bar == nullptr)
        return;
    m_pTimeBar = std::make_unique<CTimeBarAdapter>(*bar);
    m_Play.SetTimeBar(m_pTimeBar.get());
    // A drag of the time is a seek, taken in turn with the frame's other messages.
    bar->Bind(TXEVT_TIMEWARP_CHANGING, [this](CTxTimewarpEvent& event) {
        const float time = event.GetTime();
        PostToInterface([this, time] { m_Play.OnSeek(time); });
    });
#else
    (void)bar;
#endif
}

// ---- IPlayFrame and ITestPlayHost --------------------------------------------------------------

void CFrameCommands::PostToInterface(std::function<void()> task)
{
    // The application outlives the frame; the token drops tasks that arrive after it.
    std::weak_ptr<int> token = m_pAlive;
    if (wxTheApp != nullptr)
        wxTheApp->CallAfter([token, task = std::move(task)] {
            if (token.lock() != nullptr)
                task();
        });
}

CTxBasicDominoSet* CFrameCommands::GetPlaySet()
{
    const EditContext context = m_Frame.GetEditContext();
    return context.doc != nullptr && context.editorMode == kEditModeLevel ? context.set : nullptr;
}

void CFrameCommands::CapturePreviewThumbnail()
{
    // The level's preview picture: square, 24 bits a pixel.
    constexpr int kPreviewSide = 128;
    constexpr ZELDWORD kPreviewBits = 24;
    constexpr std::size_t kPreviewBytesPerPixel = 3;
    CTxBasicDominoSet* set = GetPlaySet();
    CEditorView* view = m_Frame.GetView();
    CZelVideoEngine* engine = m_Frame.GetViewVideoEngine();
    if (set == nullptr || view == nullptr || engine == nullptr)
        return;
    const wxBusyCursor busy;
    std::vector<unsigned char> pixels(std::size_t(kPreviewSide) * kPreviewSide * kPreviewBytesPerPixel);
    const CEditorDoc& doc = m_Frame.GetDocument();
    if (!view->RenderToBuffer(kPreviewSide, kPreviewSide, pixels.data(),
                              doc.HasThumbnailCamera() ? doc.GetThumbnailCamera() : nullptr))
        return;
    CZelVMaterial* material =
        engine->CreateMaterial(nullptr, zelVideoNamespace::ZEL_MATERIAL_NONE, nullptr, 0, 0, nullptr);
    if (material == nullptr)
        return;
    material->Load(kPreviewSide, kPreviewSide, kPreviewBits, pixels.data(), 0, 0);
    auto* preview = new CTxMaterial(material);
    set->SetPreviewThumbnail(preview);
    preview->Release();
    material->Release();
}

void CFrameCommands::DeselectTool()
{
    m_Frame.GetFrameModel().SetCurrentTool(0, nullptr, false);
}

void CFrameCommands::EnableAllToolbarButtons(bool enable)
{
    m_Frame.GetFrameModel().EnableAllToolbarButtons(enable);
    m_Frame.SyncToolbarStates();
}

void CFrameCommands::EnableToolbarButton(const std::string& toolbar, int position)
{
    m_Frame.GetFrameModel().EnableToolbarButton(toolbar, position, true);
    m_Frame.SyncToolbarStates();
}

void CFrameCommands::EnablePropertySheet(bool enable)
{
    m_bPropertySheetEnabled = enable;
    m_Frame.EnablePropertySheet(enable);
}

void CFrameCommands::ClearFocusObject()
{
    SelectionContext context;
    context.editorMode = m_Frame.GetFrameModel().GetEditorMode();
    context.documentSet = m_Frame.GetDocument().GetLevel();
    SetFocusObject(nullptr, context, true, [](const VTriple&, int) {});
}

void CFrameCommands::RefreshViews()
{
    m_Frame.RefreshViews();
}

CTxMachineTemplateSet* CFrameCommands::GetStandardContentPack()
{
    return m_Frame.GetStandardContentPack();
}

// ---- the view's stand-in -----------------------------------------------------------------------

CTxCamera* CFrameCommands::GetActiveCamera()
{
    CEditorViewport* viewport = m_Frame.GetDocument().GetActiveViewport();
    return viewport != nullptr ? viewport->GetActiveCamera() : nullptr;
}

CTxWorldObject* CFrameCommands::GetContextObject()
{
    CEditorView* view = m_Frame.GetView();
    return view != nullptr && view->GetEditing() != nullptr ? view->GetEditing()->GetContextObject() : nullptr;
}

VTriple CFrameCommands::GetContextPoint()
{
    CEditorView* view = m_Frame.GetView();
    return view != nullptr && view->GetEditing() != nullptr ? view->GetEditing()->GetContextPoint() : VTriple{0, 0, 0};
}

void CFrameCommands::GetClientSize(int& width, int& height)
{
    m_Frame.GetClientSize(&width, &height);
}

void CFrameCommands::RedrawNow()
{
    // Each step repaints the 3D view alone, at once; the rest of the window has not changed.
    if (CEditorView* view = m_Frame.GetView())
        return view->RedrawNow();
    m_Frame.Refresh();
    m_Frame.Update();
}

// ---- commands ----------------------------------------------------------------------------------

void CFrameCommands::AddHandlers(std::map<std::uint32_t, std::function<void()>>& handlers)
{
    handlers[kCmdValidate] = [this] { ValidateDominoSet(GetPlaySet(), true); };
    handlers[kCmdCheckForUpdates] = [this] { CheckForUpdates(); };
    handlers[kCmdBugReport] = [this] { RunBugReportDialog(&m_Frame); };
    handlers[kCmdEditorManual] = [this] {
        const wxBusyCursor busy;
        OpenHelp(kEditorHelpBook, "Welcome_to_the_Tumblix_Editor.htm");
    };
    handlers[kCmdScriptingManual] = [this] {
        const wxBusyCursor busy;
        OpenHelp("scripting", "Scripting.htm");
    };
    handlers[kCmdWiki] = [] {
        const wxBusyCursor busy;
        wxLaunchDefaultBrowser(kWikiAddress);
    };
    handlers[kCmdTutorialSet] = [this] { OpenTutorialSet(); };
    handlers[kCmdImportDominoSet] = [this] {
        const EditContext context = m_Frame.GetEditContext();
        if (context.doc == nullptr)
            return;
        FileRequest request;
        request.filters = kSetFilter;
        request.folder = GetEditorUserPath();
        const std::optional<std::string> path = GetEditorUi().ChooseFile(request);
        if (!path)
            return;
        const wxBusyCursor busy;
        ImportDominoSet(context, *path, GetStandardContentPack());
        RefreshViews();
    };
    for (const VisibleKindCommand& entry : kVisibleKindCommands)
        handlers[entry.command] = [this, entry] { ToggleVisibleKinds(entry.command, entry.kinds); };
    for (const SolidsCommand& entry : kSolidsCommands)
        handlers[entry.command] = [this, style = entry.style] { SetViewSolidsStyle(style); };
    handlers[kCmdResetCamera] = [this] {
        // Not during play, which gives the view camera back at the stop.
        if (m_Play.IsRunning())
            return;
        if (CEditorViewport* viewport = m_Frame.GetDocument().GetActiveViewport())
            viewport->CreateDefaultCameras();
    };
    handlers[kCmdHighlight] = [this] { m_bHighlight = !m_bHighlight; };
    handlers[kCmdPaste] = [this] {
        // The clipboard at the document's paste point (where the last carry anchored), with a view.
        const EditContext context = m_Frame.GetEditContext();
        if (context.doc == nullptr || context.state == nullptr || GetActiveCamera() == nullptr)
            return;
        context.doc->PasteAt(context.state->GetDragAnchor());
        RefreshViews();
    };
    handlers[kCmdPhysicsViewer] = [this] { PostToPhysicsViewer(); };
}

std::optional<CommandUpdate> CFrameCommands::GetCommandUpdate(std::uint32_t command)
{
    CommandUpdate update;
    if (command == kCmdHighlight)
    {
        update.checked = m_bHighlight;
        return update;
    }
    for (const VisibleKindCommand& entry : kVisibleKindCommands)
        if (entry.command == command)
        {
            const auto unchecked = m_VisibleChecks.find(command);
            update.checked = unchecked == m_VisibleChecks.end() || unchecked->second;
            return update;
        }
    return std::nullopt;
}

void CFrameCommands::ToggleVisibleKinds(std::uint32_t command, std::uint32_t kinds)
{
    const auto found = m_VisibleChecks.find(command);
    const bool checked = found == m_VisibleChecks.end() || found->second;
    m_VisibleChecks[command] = !checked;
    const std::uint32_t mask = GetVisibleObjectKinds();
    SetVisibleObjectKinds(checked ? mask & ~kinds : mask | kinds);
    RefreshViews();
}

void CFrameCommands::SetViewSolidsStyle(int style)
{
    if (CTxCamera* camera = GetActiveCamera())
    {
        camera->SetViewSolidsStyle(style);
        RefreshViews();
    }
}

void CFrameCommands::PostToPhysicsViewer()
{
    CTxBasicDominoSet* set = GetPlaySet();
    CTxPhysicsModule* physics = set != nullptr ? set->GetPhysicsModule() : nullptr;
    if (!m_Play.IsRunning() || physics == nullptr)
    {
        ShowOk("You must have a simulation in progress to invoke the physics viewer.", EMsgIcon::Error);
        return;
    }
    StartGraphViewer();
    physics->RenderScopewellWorld();
}

void CFrameCommands::OpenTutorialSet()
{
    FileRequest request;
    request.filters = kSetFilter;
    request.folder = GetExtrasPath();
    const std::optional<std::string> path = GetEditorUi().ChooseFile(request);
    if (!path || !m_Frame.GetDocManager().OpenDocumentFile(*path))
        return;
    m_Frame.GetDocument().SetPathName(kUntitledName);
}

void CFrameCommands::CheckForUpdates()
{
    RunUpdateCheckerDialog(&m_Frame, m_Frame.GetDocument().IsModified(), [this] {
        if (m_UpdateAccepted)
            m_UpdateAccepted();
        m_Frame.Close();
    });
}

void CFrameCommands::OpenHelp(const std::string& book, const std::string& page)
{
    if (m_Help)
        return m_Help(book, page);
    // The books are the toolkit's help books of the installation's Help folder.
    if (m_pHelp == nullptr)
        m_pHelp = new wxHtmlHelpController(wxHF_DEFAULT_STYLE, &m_Frame);
    wxHtmlHelpController* help = m_pHelp;
    for (const char* extension : {".htb", ".zip", ".hhp"})
    {
        const std::string file = GetHelpPath() + "/" + book + extension;
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error) && help->AddBook(wxString::FromUTF8(file.c_str())))
            break;
    }
    help->Display(wxString::FromUTF8(page.c_str()));
}

void CFrameCommands::PostFirstRunCheck()
{
    PostToInterface([this] {
        FirstRunActions actions;
        actions.ask = [this] { return RunFirstTimeDialog(&m_Frame); };
        actions.showHelp = [this](const std::string& book, const std::string& page) { OpenHelp(book, page); };
        actions.openUntitled = [this](const std::string& path) {
            if (m_Frame.GetDocManager().OpenDocumentFile(path))
                m_Frame.GetDocument().SetPathName(kUntitledName);
        };
        RunFirstRunCheck(actions);
    });
}

} // namespace editor
