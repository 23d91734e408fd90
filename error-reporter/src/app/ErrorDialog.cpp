/*
 * Builds the modal crash dialog and turns what the user leaves in it into UTF-8 text for the
 * report. The constructor creates the controls, fills the details box from the dump summary and
 * binds the event handlers; the caller then runs the dialog and reads GetChoice while the object
 * still exists. Text lengths are held twice: by the boxes while the user types, and in whole
 * characters when the choice is read.
 */
#include "ErrorDialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "CrashDumpText.h"

namespace
{

constexpr long kNotesBoxLimit = 2000;

wxString FromDumpText(const std::string& text)
{
    // Dump texts are normally UTF-8; anything else is shown byte for byte.
    wxString converted = wxString::FromUTF8(text.c_str(), text.size());
    // FromUTF8 gives an empty string for malformed input, so empty output from non-empty text
    // marks the failure. ISO 8859-1 maps every byte to a character, so the fallback keeps the full
    // length.
    if (converted.empty() && !text.empty())
        converted = wxString(text.c_str(), wxConvISO8859_1, text.size());
    return converted;
}

// The limit counts characters, not bytes: three accented letters of two bytes each, cut at 2,
// leave 4 bytes and no split sequence.
std::string ToUtf8(const wxString& text, size_t limit)
{
    wxScopedCharBuffer utf8 = text.ToUTF8();
    return errrp::CutCharacters(std::string(utf8.data(), utf8.length()), limit);
}

} // namespace

ErrorDialog::ErrorDialog(const std::string& summary, bool offerUpdates)
    : wxDialog(nullptr, wxID_ANY, "Error", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_ERROR, wxART_MESSAGE_BOX)), 0, wxALL, 8);
    auto* intro = new wxBoxSizer(wxVERTICAL);
    for (const char* line :
         {"A fatal error has occured and the application will terminate.",
          "If you are connected to the Internet, you may optionally send system and",
          "error information to Ostrane, Inc. to assist the development team in", "resolving this issue."})
        intro->Add(new wxStaticText(this, wxID_ANY, line));
    top->Add(intro, 1, wxALL, 8);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(top, 0, wxEXPAND);
    main->Add(new wxStaticText(this, wxID_ANY, "Please describe what you were doing just before the error happened."),
              0, wxLEFT | wxRIGHT, 8);
    m_notes = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(460, 100), wxTE_MULTILINE);
    main->Add(m_notes, 1, wxEXPAND | wxALL, 8);
    main->Add(new wxStaticText(this, wxID_ANY, "E-Mail Address (Optional - for error reporting purposes ONLY)"), 0,
              wxLEFT | wxRIGHT, 8);
    m_email = new wxTextCtrl(this, wxID_ANY);
    m_email->SetMaxLength(static_cast<unsigned long>(errrp::kMaxEmailCharacters));
    main->Add(m_email, 0, wxEXPAND | wxALL, 8);
    main->Add(new wxStaticText(this, wxID_ANY, "Details"), 0, wxLEFT | wxRIGHT, 8);
    auto* details = new wxTextCtrl(this, wxID_ANY, FromDumpText(summary), wxDefaultPosition, wxSize(460, 90),
                                   wxTE_MULTILINE | wxTE_READONLY);
    main->Add(details, 1, wxEXPAND | wxALL, 8);
    m_checkForUpdates = new wxCheckBox(this, wxID_ANY, "Check for Updates");
    m_checkForUpdates->SetValue(offerUpdates);
    // The box exists even when updates are not offered, so GetChoice can use the pointer without a
    // null test.
    m_checkForUpdates->Show(offerUpdates);
    main->Add(m_checkForUpdates, 0, wxLEFT | wxRIGHT, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "Submit Error Report"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Do Not Submit Error Report"));
    main->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(main);
    CentreOnScreen();

    SetIcon(wxArtProvider::GetIcon(wxART_ERROR, wxART_FRAME_ICON));
    m_notes->Bind(wxEVT_TEXT, &ErrorDialog::OnNotesChanged, this);
    Bind(wxEVT_SHOW, &ErrorDialog::OnShow, this);
}

errrp::ErrorDialogChoice ErrorDialog::GetChoice() const
{
    errrp::ErrorDialogChoice choice;
    choice.notes = ToUtf8(m_notes->GetValue(), errrp::kMaxNotesCharacters);
    choice.email = ToUtf8(m_email->GetValue(), errrp::kMaxEmailCharacters);
    // IsShown reports the box's own flag, not its parent's, so it still holds after the dialog has
    // closed. A hidden box counts as no.
    choice.checkForUpdates = m_checkForUpdates->IsShown() && m_checkForUpdates->GetValue();
    return choice;
}

void ErrorDialog::OnShow(wxShowEvent& event)
{
    // The event also comes when the dialog is hidden, and that must stay silent.
    if (event.IsShown())
        wxBell();
    event.Skip();
}

void ErrorDialog::OnNotesChanged(wxCommandEvent& event)
{
    // A multi-line box has no length limit of its own on every toolkit.
    wxString text = m_notes->GetValue();
    if (static_cast<long>(text.length()) > kNotesBoxLimit)
    {
        // ChangeValue sends no wxEVT_TEXT, unlike SetValue, so this handler does not call itself.
        // The caret is then put at the end, where the cut was made.
        m_notes->ChangeValue(text.Left(kNotesBoxLimit));
        m_notes->SetInsertionPointEnd();
    }
    event.Skip();
}
