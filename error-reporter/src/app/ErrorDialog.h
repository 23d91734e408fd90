// The "Error" dialog: what went wrong, the user's notes and e-mail address, the crash details
// and the choice to check for updates.
#pragma once

#include <wx/dialog.h>

#include "IReporterUi.h"

class wxCheckBox;
class wxTextCtrl;

class ErrorDialog : public wxDialog
{
public:
    ErrorDialog(const std::string& summary, bool offerUpdates);

    // The notes (at most 1998 characters), the e-mail address (at most 253) and the update
    // choice, as the user left them.
    errrp::ErrorDialogChoice GetChoice() const;

private:
    void OnShow(wxShowEvent& event);
    void OnNotesChanged(wxCommandEvent& event);

    wxTextCtrl* m_notes = nullptr;
    wxTextCtrl* m_email = nullptr;
    wxCheckBox* m_checkForUpdates = nullptr;
};
