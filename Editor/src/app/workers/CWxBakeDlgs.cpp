/*
 * Lays out and runs two windows: one edits the bake settings, the other follows a running bake.
 * The settings window fills its fields from the context's set and hands what was typed to
 * ApplyBakeSettings, whose answer decides whether the window may end. In the bake window the
 * mailbox's wake leads to Pump, which advances the model and then copies its log, bar position and
 * button text into the controls. The controls hold no state of their own there, and closing goes
 * through the model first.
 */
#include "CWxBakeDlgs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace editor
{
namespace
{
constexpr int kSpacing = 8;
constexpr int kLogWidth = 420;
constexpr int kLogHeight = 220;
// Counted from wxID_HIGHEST to stay clear of the toolkit's stock ids, since the dialog tells its
// buttons apart by id.
constexpr int kResetId = wxID_HIGHEST + 1099;

// The label takes the spare width, which lines the fields up at the right edge. The border is 8 /
// 2 = 4 on all sides, so two rows in a box stand 4 + 4 = 8 apart.
wxTextCtrl* AddNumberRow(wxWindow* parent, wxSizer* box, const char* label)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, label), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, kSpacing);
    auto* field = new wxTextCtrl(parent, wxID_ANY);
    row->Add(field, 0, wxALIGN_CENTER_VERTICAL);
    box->Add(row, 0, wxEXPAND | wxALL, kSpacing / 2);
    return field;
}
} // namespace

CWxBakeSettingsDlg::CWxBakeSettingsDlg(wxWindow* parent, const EditContext& context)
    : wxDialog(parent, wxID_ANY, "Light Map Settings"), m_Context(context)
{
    auto* general = new wxStaticBoxSizer(wxVERTICAL, this, "General");
    m_pQuality = AddNumberRow(this, general, "Quality");
    m_pEnergy = AddNumberRow(this, general, "Energy Multiplier");
    auto* shadows = new wxStaticBoxSizer(wxVERTICAL, this, "Shadows");
    m_pShadows = new wxCheckBox(this, wxID_ANY, "Cast Shadows");
    shadows->Add(m_pShadows, 0, wxALL, kSpacing / 2);
    m_pLightness = AddNumberRow(this, shadows, "Lightness");
    m_pBlackShadows = new wxCheckBox(this, wxID_ANY, "Black Shadows");
    shadows->Add(m_pBlackShadows, 0, wxALL, kSpacing / 2);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* go = new wxButton(this, wxID_OK, "Go");
    go->SetDefault();
    buttons->Add(go, 0, wxRIGHT, kSpacing);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, kSpacing);
    buttons->Add(new wxButton(this, kResetId, "Reset"), 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(general, 0, wxEXPAND | wxALL, kSpacing);
    column->Add(shadows, 0, wxEXPAND | wxLEFT | wxRIGHT, kSpacing);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, kSpacing);
    SetSizerAndFit(column);
    // The handler does not skip the event, so wxDialog's own OK handling, which would end the
    // window at once, does not run.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnGo(); }, wxID_OK);
    // Refills the controls only; the set keeps its values until "Go".
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Show(DefaultBakeSettings()); }, kResetId);
    Show(ReadBakeSettings(m_Context.set));
    CentreOnParent();
}

void CWxBakeSettingsDlg::Show(const BakeSettingsValues& values)
{
    // ChangeValue, unlike SetValue, sends no text event, so filling the fields does not look like
    // typing.
    m_pQuality->ChangeValue(wxString::FromUTF8(values.quality));
    m_pEnergy->ChangeValue(wxString::FromUTF8(values.energy));
    m_pLightness->ChangeValue(wxString::FromUTF8(values.lightness));
    m_pShadows->SetValue(values.shadows);
    m_pBlackShadows->SetValue(values.blackShadows);
}

// The numbers stay text here, unparsed and unchecked; ApplyBakeSettings judges them. UTF-8 matches
// what Show reads.
BakeSettingsValues CWxBakeSettingsDlg::Typed() const
{
    BakeSettingsValues values;
    values.quality = m_pQuality->GetValue().utf8_string();
    values.energy = m_pEnergy->GetValue().utf8_string();
    values.lightness = m_pLightness->GetValue().utf8_string();
    values.shadows = m_pShadows->GetValue();
    values.blackShadows = m_pBlackShadows->GetValue();
    return values;
}

void CWxBakeSettingsDlg::OnGo()
{
    // A refused value keeps the window open with what was typed.
    if (ApplyBakeSettings(m_Context, Typed()) && IsModal())
        EndModal(wxID_OK);
}

CWxBakeLightMapDlg::CWxBakeLightMapDlg(wxWindow* parent, CZelVideoEngine* video, CTxBasicDominoSet* set)
    : wxDialog(parent, wxID_ANY, "Create Light Map"), m_Mailbox(std::make_shared<CWorkerMailbox>()),
      m_Model(m_Mailbox, video, set), m_Wake([this] { Pump(); })
{
    m_pLog = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(kLogWidth, kLogHeight),
                            wxTE_MULTILINE | wxTE_READONLY);
    // Black on white, whatever the theme does with read-only fields.
    m_pLog->SetForegroundColour(*wxBLACK);
    m_pLog->SetBackgroundColour(*wxWHITE);
    // The range is fixed, so the model's bar position has to be on the scale of kProgressBarRange.
    m_pBar = new wxGauge(this, wxID_ANY, kProgressBarRange);
    m_pButton = new wxButton(this, wxID_CANCEL, kBakeCancelText);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_pLog, 1, wxEXPAND | wxALL, kSpacing);
    column->Add(m_pBar, 0, wxEXPAND | wxLEFT | wxRIGHT, kSpacing);
    column->Add(m_pButton, 0, wxALIGN_RIGHT | wxALL, kSpacing);
    SetSizerAndFit(column);
    m_pButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnButton(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnButton(); });
    // Set after the controls exist, because Pump writes to the log, the bar and the button.
    m_Mailbox->SetWake(m_Wake.GetWake());
    CentreOnParent();
}

// After OnButton this is a second Close, so the model's Close must bear being repeated. It also
// covers a window destroyed without the button.
CWxBakeLightMapDlg::~CWxBakeLightMapDlg()
{
    m_Model.Close();
}

void CWxBakeLightMapDlg::OnButton()
{
    m_Model.Close();
    if (IsModal())
        EndModal(wxID_CANCEL);
}

void CWxBakeLightMapDlg::Pump()
{
    m_Model.Pump();
    const std::vector<std::string>& log = m_Model.GetLog();
    // Adds just the lines not shown yet: with 3 shown and 5 in the log, entries 3 and 4 are
    // appended and the count becomes 5. This relies on the log growing at its end.
    for (; m_nShownLines < log.size(); ++m_nShownLines)
        m_pLog->AppendText(wxString::FromUTF8(log[m_nShownLines]) + "\n");
    m_pBar->SetValue(m_Model.GetBarPosition());
    m_pButton->SetLabel(m_Model.GetButtonText());
}

} // namespace editor
