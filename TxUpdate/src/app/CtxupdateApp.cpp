// The updater program: shows the window until the worker or the user closes it, then deletes
// the old files parked in the temporary folder.
#include <unistd.h>
#include <wx/app.h>

#include "CtxupdateDlg.h"
#include "UpdateFiles.h"
#include "UpdaterSettings.h"

class CtxupdateApp : public wxApp
{
public:
    bool OnInit() override { return true; }
    int OnRun() override;
};

int CtxupdateApp::OnRun()
{
    auto* dialog = new CtxupdateDlg();
    SetTopWindow(dialog);
    dialog->ShowModal();
    const bool ended = dialog->StopWorker();
    dialog->Destroy();

    const std::string installFolder = UpdaterSettings::GetInstallPath();
    if (!installFolder.empty())
        CleanParkedFiles(GetUpdateTempFolder(installFolder));
    if (!ended)
    {
        // The worker is still waiting on the network; it holds nothing that must be finished,
        // and it must not outlive the objects it uses.
        fflush(nullptr);
        _exit(0);
    }
    return 0;
}

wxIMPLEMENT_APP(CtxupdateApp);
