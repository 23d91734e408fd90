/*
 * Builds the command windows from sizers and runs each one modally from the stack, so a function
 * returns only once its window has closed. Choices come back through a return value, a settings
 * reference or a callback run after the modal loop. The update check and the bug report get their
 * results from workers, whose notices pass through PostToApp before they touch a control. The bug
 * report alone uses two windows: the form stays in its modal loop, disabled, while a
 * heap-allocated progress window runs the submission and finally ends both.
 */
#include "CommandDialogs.h"

#include <memory>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "BugReport.h"
#include "EditorTools.h"
#include "UpdateCheck.h"

namespace editor
{
namespace
{
constexpr int kBorder = 7;
constexpr int kLargeEditHeight = 120;
constexpr int kFieldWidth = 360;
constexpr int kButtonFirstRun = 64;

// Hands a task to the interface thread through the application object, which outlives every
// dialog; the task's own token decides whether it still has a window to reach.
void PostToApp(std::function<void()> task)
{
    // Without an application object the task is dropped, not run on the calling thread.
    if (wxTheApp != nullptr)
        wxTheApp->CallAfter(std::move(task));
}

// Stacks a label and an edit field in the sizer and returns the field for the caller to read
// later. The parent window owns both controls. A height of -1 leaves a single-line field at the
// toolkit's own height.
wxTextCtrl* AddField(wxWindow* parent, wxSizer* sizer, const char* label, std::size_t limit, bool large)
{
    sizer->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxLEFT | wxRIGHT | wxTOP, kBorder);
    auto* edit = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition,
                                wxSize(kFieldWidth, large ? kLargeEditHeight : -1), large ? wxTE_MULTILINE : 0);
    edit->SetMaxLength(static_cast<unsigned long>(limit));
    sizer->Add(edit, 0, wxEXPAND | wxALL, kBorder);
    return edit;
}

// Gives UTF-8, so the result can have more bytes than the field has characters: "é" is one
// character but two bytes.
std::string Text(wxTextCtrl* edit)
{
    return std::string(edit->GetValue().utf8_str());
}

// The progress window of one submission: it owns the sender; its button closes the form too.
class CBugReportProgressDlg : public wxDialog
{
public:
    // The form must be in its modal loop while this window lives, because Finish ends that loop
    // through the pointer kept here.
    CBugReportProgressDlg(wxDialog* form, const BugReportForm& report)
        : wxDialog(form, wxID_ANY, kBugReportProgressCaption), m_pForm(form)
    {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Progress");
        m_pStatus = new wxStaticText(box->GetStaticBox(), 1002, "");
        // The gauge's range is kReportProgressEnded, so the progress values that Apply sets must
        // use the same scale.
        m_pGauge = new wxGauge(box->GetStaticBox(), 1196, kReportProgressEnded);
        box->Add(m_pStatus, 0, wxEXPAND | wxALL, kBorder);
        box->Add(m_pGauge, 0, wxEXPAND | wxALL, kBorder);
        m_pButton = new wxButton(this, wxID_OK, "Cancel");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(box, 1, wxEXPAND | wxALL, kBorder);
        sizer->Add(m_pButton, 0, wxALIGN_CENTER | wxALL, kBorder);
        SetSizerAndFit(sizer);
        m_pButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(); });
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(); });
        std::weak_ptr<int> token = m_pAlive;
        // The callback only posts a task and touches no control itself. The token is captured as a
        // weak pointer, so a waiting task does not keep it alive, and the task checks it on the
        // interface thread, where the window is also destroyed. The check and Apply therefore
        // cannot be split by the destructor.
        m_pSender = std::make_unique<CBugReportSender>(report, [token, this] {
            PostToApp([token, this] {
                if (token.lock() != nullptr)
                    Apply();
            });
        });
        // Started last, when the controls and m_pSender that Apply uses are in place.
        m_pSender->Start();
    }
    ~CBugReportProgressDlg() override
    {
        // The token goes first: tasks already queued in the application then find it expired and
        // leave the dead window alone.
        m_pAlive.reset();
        m_pSender.reset(); // ends the worker; never waits on the network
    }

private:
    // Reads the sender's progress when the task runs, not when it was posted, so several queued
    // tasks may show the same newest state.
    void Apply()
    {
        const BugReportProgress progress = m_pSender->GetProgress();
        m_pStatus->SetLabel(wxString::FromUTF8(progress.status.c_str()));
        m_pGauge->SetValue(progress.progress);
        m_pButton->SetLabel(wxString::FromUTF8(progress.button.c_str()));
    }
    // Reached from both the button and the window's close box, whatever the button's label says at
    // that moment. Ending the form's modal loop lets RunBugReportDialog return; Destroy then
    // disposes of this window, which was made with new and has no other owner to delete it
    // earlier.
    void Finish()
    {
        m_pForm->EndModal(wxID_CANCEL);
        Destroy();
    }

    wxDialog* m_pForm;
    wxStaticText* m_pStatus = nullptr;
    wxGauge* m_pGauge = nullptr;
    wxButton* m_pButton = nullptr;
    std::unique_ptr<CBugReportSender> m_pSender;
    // Carries no data; only its lifetime matters, as the sign that the window still exists.
    std::shared_ptr<int> m_pAlive = std::make_shared<int>(0);
};
} // namespace

// The settings fill the check boxes at the start and are written back only after OK. Cancel,
// Escape or the close box returns false and leaves them as they were.
bool RunTestSettingsDialog(wxWindow* parent, TestSettings& settings)
{
    wxDialog dialog(parent, wxID_ANY, kTestSettingsCaption);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, &dialog, "Startup Parameters");
    auto* music = new wxCheckBox(box->GetStaticBox(), 1065, "Play Music");
    auto* skip = new wxCheckBox(box->GetStaticBox(), 1067, "Skip Introduction Fly-by");
    auto* animate = new wxCheckBox(box->GetStaticBox(), 1002, "Animate Camera During Toppling");
    for (wxCheckBox* check : {music, skip, animate})
        box->Add(check, 0, wxALL, kBorder);
    music->SetValue(settings.playMusic);
    skip->SetValue(settings.skipFlyBy);
    animate->SetValue(settings.animateCamera);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // "Begin Testing" is the dialog's default button: Return starts the game.
    auto* begin = new wxButton(&dialog, wxID_OK, "Begin Testing");
    begin->SetDefault();
    buttons->Add(begin, 0, wxALL, kBorder);
    buttons->Add(new wxButton(&dialog, wxID_CANCEL, "Cancel"), 0, wxALL, kBorder);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, 1, wxEXPAND | wxALL, kBorder);
    sizer->Add(buttons, 0, wxALIGN_RIGHT);
    dialog.SetSizerAndFit(sizer);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    settings.playMusic = music->GetValue();
    settings.skipFlyBy = skip->GetValue();
    settings.animateCamera = animate->GetValue();
    return true;
}

// Shows the waiting window while the worker fetches. The answer is handled inside the modal loop,
// but accepted runs only after that loop has ended and the worker is cancelled, so it may itself
// close windows or start an update without this dialog in the way.
void RunUpdateCheckerDialog(wxWindow* parent, bool documentModified, const std::function<void()>& accepted)
{
    wxDialog dialog(parent, wxID_ANY, "");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&dialog, wxID_ANY, kCheckingForUpdatesText), 0, wxALL, kBorder);
    sizer->Add(new wxButton(&dialog, wxID_CANCEL, "Cancel"), 0, wxALIGN_CENTER | wxALL, kBorder);
    dialog.SetSizerAndFit(sizer);
    bool accept = false;
    // The handler captures locals by reference, which holds because it is delivered through
    // PostToApp while the modal loop runs and the worker is cancelled before those locals go.
    CUpdateCheckWorker worker(&PostToApp, [&](const UpdateCheckResult& result) {
        accept = AnswerUpdateResult(result, documentModified);
        dialog.EndModal(wxID_OK);
    });
    worker.Start(GetUpdateHost(), GetEditorFileVersion());
    dialog.ShowModal();
    worker.Cancel(); // a late answer finds no dialog
    // After Cancel the handler has not run, so accept is still false; an empty callback is allowed
    // too.
    if (accept && accepted)
        accepted();
}

// Returns when the form's modal loop ends: either by the form's own Cancel button or, after a
// submission, by the progress window's Finish.
void RunBugReportDialog(wxWindow* parent)
{
    wxDialog form(parent, wxID_ANY, kBugReportCaption);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    wxTextCtrl* name = AddField(&form, sizer, "Your Name", kReportFieldLimit, false);
    wxTextCtrl* email = AddField(&form, sizer, "E-Mail Address", kReportFieldLimit, false);
    wxTextCtrl* description = AddField(
        &form, sizer, "Please describe the problem / suggestion in detail (2000 letters max)", kReportTextLimit, true);
    wxTextCtrl* steps =
        AddField(&form, sizer,
                 "If this is a bug, please describe, step by step, how to make the problem happen (2000 letters max)",
                 kReportTextLimit, true);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* submit = new wxButton(&form, wxID_OK, "Submit");
    auto* cancel = new wxButton(&form, wxID_CANCEL, "Cancel");
    buttons->Add(submit, 0, wxALL, kBorder);
    buttons->Add(cancel, 0, wxALL, kBorder);
    sizer->Add(buttons, 0, wxALIGN_RIGHT);
    form.SetSizerAndFit(sizer);
    // The handler does not skip the event, so the dialog's usual closing on wxID_OK does not
    // happen and the form stays open behind the progress window.
    submit->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        const BugReportForm report{Text(name), Text(email), Text(description), Text(steps)};
        if (const std::optional<EReportField> missing = CheckBugReportForm(report))
        {
            // The focus goes to the field the check named; anything other than name or e-mail
            // leads to the description. The form stays enabled, so the user can fill the field and
            // submit again.
            wxTextCtrl* focus = *missing == EReportField::Name    ? name
                                : *missing == EReportField::Email ? email
                                                                  : description;
            focus->SetFocus();
            return;
        }
        // Disabling the buttons as well prevents a second submission and leaves the progress
        // window to end the form.
        for (wxWindow* window : std::initializer_list<wxWindow*>{name, email, description, steps, submit, cancel})
            window->Disable();
        (new CBugReportProgressDlg(&form, report))->Show();
    });
    form.ShowModal();
}

// Returns the clicked row's choice; Escape and the close box count as Nothing.
EFirstRunChoice RunFirstTimeDialog(wxWindow* parent)
{
    wxDialog dialog(parent, wxID_ANY, kFirstRunCaption);
    dialog.SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&dialog, 1247, kFirstRunWelcome), 0, wxALIGN_CENTER | wxALL, kBorder);
    sizer->Add(new wxStaticText(&dialog, wxID_ANY, kFirstRunPrompt), 0, wxALIGN_CENTER | wxALL, kBorder);
    EFirstRunChoice choice = EFirstRunChoice::Nothing;
    // Adds one row, a square button with its text beside it, and returns the button so that the
    // caller can make it the default. The row's choice is copied into the click handler, since the
    // parameter is gone by the time of the click; dialog and choice outlive the handler and are
    // captured by reference.
    const auto addRow = [&](int id, const char* text, EFirstRunChoice rowChoice) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* button = new wxButton(&dialog, id, "", wxDefaultPosition, wxSize(kButtonFirstRun, kButtonFirstRun));
        row->Add(button, 0, wxALL, kBorder);
        row->Add(new wxStaticText(&dialog, wxID_ANY, text), 1, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
        sizer->Add(row, 0, wxEXPAND);
        button->Bind(wxEVT_BUTTON, [&dialog, &choice, rowChoice](wxCommandEvent&) {
            choice = rowChoice;
            dialog.EndModal(rowChoice == EFirstRunChoice::Nothing ? wxID_CANCEL : wxID_OK);
        });
        return button;
    };
    // As the default button, the tutorial row is what Return picks.
    addRow(1185, kFirstRunTutorialText, EFirstRunChoice::Tutorial)->SetDefault();
    addRow(1098, kFirstRunSampleText, EFirstRunChoice::SampleSet);
    // The id wxID_CANCEL ties this row to Escape as well as to its button.
    addRow(wxID_CANCEL, kFirstRunNothingText, EFirstRunChoice::Nothing);
    dialog.SetSizerAndFit(sizer);
    return dialog.ShowModal() == wxID_OK ? choice : EFirstRunChoice::Nothing;
}

} // namespace editor
