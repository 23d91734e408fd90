// The reporter from start to end: reads the options, shows the Error dialog with the crash
// summary, completes and sends the dump or deletes it, and starts the update program when the
// user asked for updates.
#pragma once

#include <string>

#include "IReporterUi.h"
#include "ReportLogin.h"

namespace errrp
{

// Starts the update program without a shell or arguments; 0, or the errno of the failure.
int StartUpdateProgram(const std::string& program);

// Writes the text to standard error, then shows it in a box.
void ShowMessageBox(IReporterUi& ui, const std::string& caption, const std::string& text, MessageIcon icon);

// The program's exit status: the progress dialog's result, the Error dialog's result when the
// user declined, 0 for an incomplete command line and 1 when there is no display (the dump is
// then left alone).
int RunReporter(const std::string& commandLine, const ReportLogin& login, IReporterUi& ui);

} // namespace errrp
