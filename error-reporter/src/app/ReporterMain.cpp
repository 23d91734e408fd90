// vrtErrRp: started by the crash handler with the dump and the report server on its command
// line and the report login on its standard input.
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

#include "ReporterOptions.h"
#include "ReporterProgram.h"
#include "WxReporterUi.h"

namespace
{

// The options are the reporter's own: wxWidgets must not parse them.
class ReporterApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    const std::string commandLine = errrp::BuildCommandLine(argc, argv);
    const errrp::ReportLogin login = errrp::ReadReportLogin(STDIN_FILENO);

    wxApp::SetInstance(new ReporterApp());
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};
    const bool display = wxEntryStart(toolkitArgc, toolkitArgv) && wxTheApp->CallOnInit();

    WxReporterUi ui(display);
    const int result = errrp::RunReporter(commandLine, login, ui);
    if (display)
    {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    return result;
}
