// The windows of the editor's commands: the test settings, the update check's progress, the bug
// report form with its progress window, and the first-run dialog. Their rules are the toolkit-free
// ones of src/core/commands; every message box goes through IEditorUi. Interface thread.
#pragma once

#include <functional>

#include "StartupWindows.h"
#include "TestPlayInGame.h"

class wxWindow;

namespace editor
{

// "Tumblix Test Settings": true with the check boxes on "Begin Testing".
bool RunTestSettingsDialog(wxWindow* parent, TestSettings& settings);
// "Checking for Updates..." while the worker fetches; then the answer. accepted runs when the
// designer accepted an update with no unsaved changes.
void RunUpdateCheckerDialog(wxWindow* parent, bool documentModified, const std::function<void()>& accepted);
// "Submit Bug Report / Feature Request" and its progress window.
void RunBugReportDialog(wxWindow* parent);
// The first-run dialog's choice.
EFirstRunChoice RunFirstTimeDialog(wxWindow* parent);

} // namespace editor
