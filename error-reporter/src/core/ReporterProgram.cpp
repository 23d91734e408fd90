/*
 * Carries one reporter run from the command line to its exit status. An incomplete command line or
 * a missing display ends it early with the dump untouched. Otherwise the user's answer decides
 * whether the dump is completed and sent or deleted, and the update program is started last after
 * either answer. A failed start is shown in a box but leaves the result as it was.
 */
#include "ReporterProgram.h"

#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "CrashDumpText.h"
#include "ReporterOptions.h"

extern char** environ;

namespace errrp
{

int StartUpdateProgram(const std::string& program)
{
    // posix_spawn returns the error number itself, which the caller passes to strerror; it takes
    // the program as a path and does not search PATH.
    pid_t child = 0;
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    return posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
}

void ShowMessageBox(IReporterUi& ui, const std::string& caption, const std::string& text, MessageIcon icon)
{
    fprintf(stderr, "%s\n", text.c_str());
    fflush(stderr);
    ui.ShowMessage(caption, text, icon);
}

int RunReporter(const std::string& commandLine, const ReportLogin& login, IReporterUi& ui)
{
    ReporterOptions options = ReadReporterOptions(commandLine);
    if (!options.IsComplete())
    {
        ShowMessageBox(ui, "Ostrane Error Reporter", UsageText(commandLine), MessageIcon::Information);
        return 0;
    }
    if (!ui.CanShowDialogs())
    {
        fprintf(stderr, "No display to show the error report on; the report stays in '%s'.\n",
                options.dumpPath.c_str());
        return 1;
    }

    ErrorDialogChoice choice;
    const bool offerUpdates = !options.updateApp.empty();
    choice.checkForUpdates = offerUpdates;
    int result = ui.RunErrorDialog(BuildSummary(options.dumpPath), offerUpdates, choice);
    if (result == kResultOk)
    {
        // The notes go into the file first because the request carries only the dump's path, not
        // the text.
        WriteUserNotes(options.dumpPath, choice.notes, choice.email);
        ReportRequest request;
        request.dumpPath = options.dumpPath;
        request.method = options.method;
        request.zone = options.zone;
        request.address = options.address;
        request.port = options.port;
        request.login = login;
        result = ui.RunProgressDialog(request);
    }
    else
        unlink(options.dumpPath.c_str());

    // The tick alone is not enough: a dialog may hand it back set although no program was named.
    if (offerUpdates && choice.checkForUpdates)
    {
        int error = StartUpdateProgram(options.updateApp);
        if (error != 0)
        {
            char text[512];
            const char* details = strerror(error);
            if (details && details[0])
                snprintf(text, sizeof(text),
                         "Failed to launch the update reporting tool with error code %d.\n\nDetails: %s", error,
                         details);
            else
                snprintf(text, sizeof(text), "Failed to launch the update reporting tool with error code %d.", error);
            ShowMessageBox(ui, "Error", text, MessageIcon::Error);
        }
    }
    return result;
}

} // namespace errrp
