// The reporter's two dialogs and its message boxes, behind one interface: the program uses
// wxWidgets, the tests a scripted stand-in.
#pragma once

#include <string>

#include "ReportWorker.h"

namespace errrp
{

// Dialog results, with the values programs get as the reporter's exit status.
enum DialogResult : int
{
    kResultOk = 1,
    kResultCancel = 2,
};

enum class MessageIcon
{
    Information,
    Error,
};

// What the user chose in the Error dialog.
struct ErrorDialogChoice
{
    std::string notes; // UTF-8, at most 1998 characters
    std::string email; // UTF-8, at most 253 characters
    bool checkForUpdates = false;
};

class IReporterUi
{
public:
    virtual ~IReporterUi() = default;
    // False when there is no display to show dialogs on.
    virtual bool CanShowDialogs() = 0;
    // The Error dialog, modal: the details text, and whether "Check for Updates" is shown
    // (ticked) at all. The choice is filled on OK and on Cancel.
    virtual int RunErrorDialog(const std::string& summary, bool offerUpdates, ErrorDialogChoice& choice) = 0;
    // The progress dialog, modal: starts a ReportWorker for the request when it opens and
    // stops it when it goes. Its result is the id of the button that closed it.
    virtual int RunProgressDialog(const ReportRequest& request) = 0;
    virtual void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) = 0;
};

} // namespace errrp
