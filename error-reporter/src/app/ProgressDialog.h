// The "Ostrane Crash Reporting Tool" window: the worker's status text and progress bar and one
// button (id OK) whose caption reads "Cancel" until the report has a final outcome. The
// worker starts when the window is made and is stopped (and waited for) before it goes.
#pragma once

#include <memory>
#include <wx/dialog.h>

#include "IReportProgress.h"
#include "ReportWorker.h"

class wxButton;
class wxGauge;
class wxStaticText;

class ProgressDialog : public wxDialog, private errrp::IReportProgress
{
public:
    explicit ProgressDialog(const errrp::ReportRequest& request);
    ~ProgressDialog() override;

    // Ends the worker; no update arrives afterwards.
    void StopWorker();

    wxString GetStatusText() const;
    wxString GetButtonCaption() const;
    int GetProgress() const;

private:
    // Called from the worker's and the client's threads: handed to the window's thread.
    void SetStatus(const std::string& text) override;
    void SetProgress(int step) override;
    void SetButtonCaption(const std::string& caption) override;
    void OnButton(wxCommandEvent& event);

    wxStaticText* m_status = nullptr;
    wxGauge* m_gauge = nullptr;
    wxButton* m_button = nullptr;
    std::unique_ptr<errrp::ReportWorker> m_worker;
};
