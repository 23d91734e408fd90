/*
 * Shows one report being sent: the constructor builds the controls and then starts the worker,
 * which reports back through the private progress interface. Those calls come from other threads,
 * so each is queued with CallAfter and touches a control only on the window's thread. The worker
 * must stop before the controls go, so the destructor calls StopWorker too.
 */
#include "ProgressDialog.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

ProgressDialog::ProgressDialog(const errrp::ReportRequest& request)
    : wxDialog(nullptr, wxID_ANY, "Ostrane Crash Reporting Tool")
{
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Progress");
    m_status = new wxStaticText(group->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(360, -1),
                                wxST_NO_AUTORESIZE);
    group->Add(m_status, 0, wxEXPAND | wxALL, 6);
    m_gauge = new wxGauge(group->GetStaticBox(), wxID_ANY, errrp::kLastProgressStep);
    group->Add(m_gauge, 0, wxEXPAND | wxALL, 6);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(group, 1, wxEXPAND | wxALL, 8);
    m_button = new wxButton(this, wxID_OK, "Cancel");
    main->Add(m_button, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(main);
    CentreOnScreen();
    m_button->Bind(wxEVT_BUTTON, &ProgressDialog::OnButton, this);

    errrp::IReportProgress& view = *this;
    // Started last, because the worker may report at once and the setters use the controls made
    // above.
    m_worker = std::make_unique<errrp::ReportWorker>(request, view);
    m_worker->Start();
}

ProgressDialog::~ProgressDialog()
{
    StopWorker();
}

void ProgressDialog::StopWorker()
{
    // Updates already queued are dropped with the window.
    if (m_worker)
        m_worker->Stop();
    // An empty pointer makes a second call, such as the destructor's, do nothing.
    m_worker.reset();
}

wxString ProgressDialog::GetStatusText() const
{
    return m_status->GetLabel();
}

wxString ProgressDialog::GetButtonCaption() const
{
    return m_button->GetLabel();
}

int ProgressDialog::GetProgress() const
{
    return m_gauge->GetValue();
}

void ProgressDialog::SetStatus(const std::string& text)
{
    // Converted here because the queued call runs later, when the caller's string may be gone; the
    // lambda holds its own copy.
    wxString label = wxString::FromUTF8(text.c_str());
    CallAfter([this, label] { m_status->SetLabel(label); });
}

void ProgressDialog::SetProgress(int step)
{
    CallAfter([this, step] { m_gauge->SetValue(step); });
}

void ProgressDialog::SetButtonCaption(const std::string& caption)
{
    wxString label = wxString::FromUTF8(caption.c_str());
    CallAfter([this, label] { m_button->SetLabel(label); });
}

void ProgressDialog::OnButton(wxCommandEvent&)
{
    // The result is wxID_OK whichever caption the button shows.
    EndModal(wxID_OK);
}
