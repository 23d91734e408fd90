/*
 * Runs each dialog modally and translates its result into the reporter's own codes, with anything
 * but wxID_OK counting as a cancel. Only ShowMessage tests for a display itself; the two dialog
 * calls expect one to exist.
 */
#include "WxReporterUi.h"

#include <wx/msgdlg.h>

#include "ErrorDialog.h"
#include "ProgressDialog.h"

int WxReporterUi::RunErrorDialog(const std::string& summary, bool offerUpdates, errrp::ErrorDialogChoice& choice)
{
    ErrorDialog dialog(summary, offerUpdates);
    int result = dialog.ShowModal() == wxID_OK ? errrp::kResultOk : errrp::kResultCancel;
    // Filled in after a cancel too, so the caller gets the notes in both cases.
    choice = dialog.GetChoice();
    return result;
}

int WxReporterUi::RunProgressDialog(const errrp::ReportRequest& request)
{
    ProgressDialog dialog(request);
    int result = dialog.ShowModal() == wxID_OK ? errrp::kResultOk : errrp::kResultCancel;
    dialog.StopWorker();
    return result;
}

void WxReporterUi::ShowMessage(const std::string& caption, const std::string& text, errrp::MessageIcon icon)
{
    if (!m_haveDisplay)
        return;
    long style = wxOK | (icon == errrp::MessageIcon::Error ? wxICON_ERROR : wxICON_INFORMATION);
    wxMessageBox(wxString::FromUTF8(text.c_str()), wxString::FromUTF8(caption.c_str()), style);
}
