// The editor program: installs the interface service, runs the start-up, pumps the console lines
// to the interface thread, and runs the exit.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "CEditorApp.h"
#include "CScriptedEditorUi.h"
#include "CWxEditorUi.h"
#include "CFrameSheets.h"
#include "CContentManagerDlg.h"
#include "ThumbDrag.h"
#include "TxWorldObject.h"
#include "CEditorBrowsers.h"
#include "CMaterialChooserDlg.h"
#include "CMaterialEditorDlg.h"
#include "CPreviewDlgs.h"
#include "CWxPhysicsDlg.h"
#include "EditorMainFrame.h"
#include "EditorShared.h"
#include "EditorTools.h"
#include "StartupWindows.h"
#include "UpdateCheck.h"
#include "BugReport.h"
#include "IEditorUi.h"
#include "TxConsole.h"
#include "zelConfig.h"

namespace editor
{
// The frame's camera and soft-shadow preview windows: made on the first show, closed on request
// or by the user (the toolkit owns them; a weak reference notices a window the user closed).
class CProgramPreviewWindows : public IFramePreviewWindows
{
public:
    CProgramPreviewWindows(wxWindow* parent, CZelVideoEngine* video) : m_pParent(parent), m_pVideo(video) {}
    void Show(EPreviewWindow kind, CTxWorldObject* focus) override
    {
        wxWeakRef<CPreviewToolWindow>& window = Slot(kind);
        if (!window)
            window = new CPreviewToolWindow(m_pParent, m_pVideo,
                                            kind == EPreviewWindow::Camera ? CPreviewToolWindow::EKind::Checkpoint
                                                                           : CPreviewToolWindow::EKind::SoftShadow);
        window->ShowFor(focus);
    }
    void Close(EPreviewWindow kind) override
    {
        if (wxWeakRef<CPreviewToolWindow>& window = Slot(kind))
            window->Close();
    }

private:
    wxWeakRef<CPreviewToolWindow>& Slot(EPreviewWindow kind)
    {
        return kind == EPreviewWindow::Camera ? m_Camera : m_Shadow;
    }
    wxWindow* m_pParent;
    CZelVideoEngine* m_pVideo;
    wxWeakRef<CPreviewToolWindow> m_Camera;
    wxWeakRef<CPreviewToolWindow> m_Shadow;
};
} // namespace editor

namespace editor
{
namespace
{
constexpr const char* kLogFile = "editor.log";

// One line of the editor's log: standard error and "editor.log" in the user folder.
void WriteLog(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    const CZelString folder = zelGetUserPath();
    if (folder.IsEmpty())
        return;
    std::ofstream log(std::string(folder.GetString()) + kLogFile, std::ios::app);
    log << line << '\n';
}

std::unique_ptr<IEditorUi> MakeUi()
{
    const char* answers = std::getenv(kScriptedUiVariable);
    if (answers == nullptr || answers[0] == '\0')
        return std::make_unique<CWxEditorUi>();
    auto scripted = std::make_unique<CScriptedEditorUi>();
    if (!scripted->LoadAnswers(answers))
        WriteLog(std::string("The scripted answers file could not be read: ") + answers);
    scripted->SetLogSink(&WriteLog);
    return scripted;
}
} // namespace

class CEditorProgram : public wxApp, public IEditorAppHost
{
public:
    bool OnInit() override
    {
        SetEditorUi(MakeUi());
        m_pApp = std::make_unique<CEditorApp>(*this, DefaultStartOptions());
        m_pApp->GetConsoleQueue().SetWaker([] { wxWakeUpIdle(); });
        Bind(wxEVT_IDLE, &CEditorProgram::OnIdle, this);
        const std::string file = argc > 1 ? std::string(argv[1].utf8_str()) : std::string();
        if (m_pApp->InitInstance(file))
            return true;
        m_pApp->ExitInstance();
        return false;
    }

    int OnExit() override
    {
        DrainConsoleLines();
        // Workers of closed update checks and bug reports end at their network time-outs.
        JoinAbandonedUpdateChecks();
        WaitForAbandonedBugReports(-1);
        const int result = m_pApp->ExitInstance();
        return result;
    }

    void OpenStartupConsole() override
    {
        m_pStartup =
            new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(GetStartupConsoleTitle(GetEditorFileVersion()).c_str()));
        m_pStartupText =
            new wxTextCtrl(m_pStartup, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);
        m_pStartup->Show();
    }

    void CloseStartupConsole() override
    {
        DrainConsoleLines();
        if (m_pStartup != nullptr)
            m_pStartup->Destroy();
        m_pStartup = nullptr;
        m_pStartupText = nullptr;
    }

    // The content managers behind the browsers' manager buttons, the material editor and chooser
    // behind the thumbnails and the editor module, and the camera and soft-shadow previews.
    void InstallContentWindows()
    {
        CEditorBrowsers* browsers = m_pFrame->GetBrowsers();
        CZelVideoEngine* video = m_pApp->GetVideoEngine();
        if (browsers != nullptr)
        {
            CFrameThumbHost& host = browsers->GetHost();
            browsers->SetManagerOpener([this, video, &host](EThumbKind kind) {
                const EManagerKind manager = kind == EThumbKind::Machine    ? EManagerKind::Machine
                                             : kind == EThumbKind::Material ? EManagerKind::Material
                                                                            : EManagerKind::SoundClip;
                RunContentManager(m_pFrame, video, host, manager, m_pFrame->GetDocumentTemplateSet());
            });
            host.SetMaterialEditor([this, video](CZelVMaterial* material, bool readOnly) {
                return RunMaterialEditor(m_pFrame, video, material, readOnly, m_pFrame->GetDocumentTemplateSet());
            });
            m_pFrame->SetMaterialPicker([this, video, &host](CZelVMaterial* initial) {
                return RunMaterialChooser(m_pFrame, video, host, initial);
            });
        }
        m_pPreviews = std::make_unique<CProgramPreviewWindows>(m_pFrame, video);
        m_pFrame->SetPreviewWindows(m_pPreviews.get());
    }

    bool OpenMainWindow(const std::string& path, bool maximize) override
    {
        DrainConsoleLines();
        std::vector<CZelConsole*> consoles;
        for (std::size_t i = 0; i < m_pApp->GetConsoleCount(); ++i)
            if (CTxConsole* console = m_pApp->GetConsole(i))
                consoles.push_back(console->GetInternalData());
        auto* frame = new CEditorMainFrame(m_pApp->GetVideoEngine(), consoles);
        // The creation's own lines (the plug-ins loaded) go to the frame's console.
        m_pFrame = frame;
        m_pApp->GetConsoleQueue().SetFrameOpen(true);
        std::string cause;
        if (!frame->CreateFrame(cause))
        {
            m_pApp->GetConsoleQueue().SetFrameOpen(false);
            m_pFrame = nullptr;
            WriteLog("The editor's window could not be created: " + cause);
            GetEditorUi().MessageBox(cause, kEditorTitle, {EMsgButtons::Ok, EMsgIcon::Error});
            frame->ShutDown();
            frame->Destroy();
            return false;
        }
        m_pFrame->SetClosedCallback([this] { OnFrameClosed(); });
        // The edit operations open the editor's own dialogs from now on.
        m_pPhysics = std::make_unique<CPhysicsDialogOpener>(m_pFrame, m_pApp->GetVideoEngine(),
                                                            m_pFrame->GetSheets()->GetEditDialogs());
        // The physics view starts from the main view's active camera.
        m_pPhysics->SetInitialCameraSource([this]() -> const CTxCamera* {
            CEditorViewport* viewport = m_pFrame != nullptr ? m_pFrame->GetViewActiveViewport() : nullptr;
            return viewport != nullptr ? viewport->GetActiveCamera() : nullptr;
        });
        m_pFrame->SetEditDialogs(m_pPhysics.get());
        m_pFrame->GetCommands().SetUpdateAcceptedHandler([this] { m_pApp->SetUpdateAccepted(true); });
        // The sound browser previews clips through the application's audio engine.
        if (m_pFrame->GetBrowsers() != nullptr)
            m_pFrame->GetBrowsers()->SetAudioEngine(m_pApp->GetAudioEngine());
        InstallContentWindows();
        if (maximize)
            m_pFrame->Maximize();
        else
            m_pFrame->Centre();
        m_pFrame->Show();
        SetTopWindow(m_pFrame);
        SetAppMainWnd(m_pFrame);
        m_pFrame->Raise();
        const bool opened =
            path.empty() ? m_pFrame->GetDocManager().OnFileNew() : m_pFrame->GetDocManager().OpenDocumentFile(path);
        // The first-run check runs once the main window shows.
        m_pFrame->GetCommands().PostFirstRunCheck();
        return opened;
    }

private:
    void OnIdle(wxIdleEvent& event)
    {
        DrainConsoleLines();
        event.Skip();
    }

    // The frame closed for good (the document let it).
    void OnFrameClosed()
    {
        DrainConsoleLines();
        m_pApp->GetConsoleQueue().SetFrameOpen(false);
        SetAppMainWnd(nullptr);
        m_pFrame = nullptr;
    }

    void DrainConsoleLines()
    {
        if (!m_pApp)
            return;
        for (const ConsoleLine& line : m_pApp->GetConsoleQueue().Drain())
        {
            if (line.toStartup && m_pStartupText != nullptr)
            {
                // The newest line stays in view.
                m_pStartupText->AppendText(wxString::FromUTF8(line.text.c_str()) + "\n");
                m_pStartupText->ShowPosition(m_pStartupText->GetLastPosition());
            }
            if (line.toFrame && m_pFrame != nullptr)
                m_pFrame->OnConsoleLine(line.console, line.type, line.text);
            // The view's error line comes with the view.
            if (line.toFrame || line.toView)
                WriteLog(line.text);
            m_pApp->HandLineToVideoEngine(line);
        }
    }

    std::unique_ptr<CEditorApp> m_pApp;
    wxFrame* m_pStartup = nullptr;
    wxTextCtrl* m_pStartupText = nullptr;
    CEditorMainFrame* m_pFrame = nullptr;
    // The edit operations' dialogs with the physics configuration, before the frame's own.
    std::unique_ptr<CPhysicsDialogOpener> m_pPhysics;
    std::unique_ptr<CProgramPreviewWindows> m_pPreviews;
};

} // namespace editor

wxIMPLEMENT_APP(editor::CEditorProgram);
