// The preferences sheet and its four pages (see the header).
#include "CPreferencesDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "EditorWxShared.h"
#include "zelVariant.h"
#include "zelVideoEngine.h"

namespace editor
{
namespace
{
constexpr int kMargin = 10;
constexpr int kRow = 26;
constexpr int kGroupWidth = 520;
constexpr int kNumberWidth = 60;
constexpr int kSwatchWidth = 60;
constexpr int kSwatchHeight = 24;
constexpr int kResetWidth = 70;

// Swatch frames: pressed dark and mid grey; raised white and mid grey outside, light and dim grey
// inside; the colour inset by three more pixels.
const wxColour kPressedOuter(64, 64, 64);
const wxColour kMidGrey(128, 128, 128);
const wxColour kRaisedInnerLight(220, 220, 220);
const wxColour kRaisedInnerDark(164, 164, 164);
constexpr int kColourInset = 3;

// The low byte is red, then green, then blue: 0x00FF8040 gives red 64, green 128, blue 255. The
// top byte is ignored.
wxColour FromColorRef(std::uint32_t color)
{
    return wxColour(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Draws a one-pixel frame just inside the rectangle. DrawLine leaves out its end point, so the
// four lines chain without gaps and the last one runs to one pixel left of the edge to include the
// bottom left corner. That corner and the top right one take the bottomRight colour.
void DrawFrame(wxDC& dc, const wxRect& rect, const wxColour& topLeft, const wxColour& bottomRight)
{
    dc.SetPen(wxPen(topLeft));
    dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetLeft(), rect.GetTop());
    dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetTop());
    dc.SetPen(wxPen(bottomRight));
    dc.DrawLine(rect.GetRight(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
    dc.DrawLine(rect.GetRight(), rect.GetBottom(), rect.GetLeft() - 1, rect.GetBottom());
}

struct CheckRow
{
    std::uint32_t id;
    const char* caption;
    int indent;
};
} // namespace

// Without an engine the switch reads as off; the mirror switch does the same, and SetSwitch then
// does nothing, so the video page needs no engine to work.
bool VideoEngineSwitches::GetShadersEnabled()
{
    return m_pEngine != nullptr && m_pEngine->GetShadersEnabled() != 0;
}

bool VideoEngineSwitches::GetUpdateMirrorsEnabled()
{
    return m_pEngine != nullptr && m_pEngine->GetUpdateMirrorsEnabled() != 0;
}

void VideoEngineSwitches::SetSwitch(const char* property, long value)
{
    if (m_pEngine != nullptr)
        m_pEngine->SetProperty(CZelString(property), CZelVariant(value));
}

// ---- General Settings ----

bool CUserInterfaceDlg::InitPage()
{
    wxPanel* page = GetWindow();
    int top = kMargin;
    // Draws a group box at the current top and moves top to its first row only; the rows advance
    // it further. The row count must match the checks that follow: 5 rows give a height of 5 * 26
    // + 20 + 6 = 156, so the first box spans 10 to 166 and the next starts at 170.
    auto group = [&](const char* caption, int rows) {
        new wxStaticBox(page, wxID_ANY, caption, wxPoint(kMargin, top),
                        wxSize(kGroupWidth, rows * kRow + 2 * kMargin + 6));
        top += 2 * kMargin;
    };
    // Besides placing the box, this files it in m_Controls under its id, where ShowValues,
    // TransferFromControls and ApplyEnables look it up.
    auto check = [&](std::uint32_t id, const char* caption, int indent) {
        auto* box = new wxCheckBox(page, static_cast<int>(id), caption, wxPoint(2 * kMargin + indent, top));
        m_Controls[id] = box;
        top += kRow;
        return box;
    };
    // Puts a number field and its trailing text on the row of the check made just before. That
    // call has already moved top down, hence the step back by kRow; call it directly after its
    // check.
    auto number = [&](std::uint32_t id, const char* after, int left) {
        m_Controls[id] =
            new wxTextCtrl(page, static_cast<int>(id), "", wxPoint(left, top - kRow - 2), wxSize(kNumberWidth, -1));
        return new wxStaticText(page, wxID_ANY, after, wxPoint(left + kNumberWidth + 6, top - kRow + 2));
    };
    group("Appearance", 5);
    check(kIdDisplayNumbers, "Display numbers for dominoes", 0)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        OnRuleBoxClicked();
    });
    check(kIdSkipNumbers, "Skip every", 20)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnRuleBoxClicked(); });
    number(kIdSkipInterval, "dominoes", 130);
    check(kIdHideDistant, "Hide if the domino is more than", 20)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        OnRuleBoxClicked();
    });
    m_pCmAway = number(kIdHideDistance, "cm away", 270);
    // The label was made with wxID_ANY, so its real id is set here. It is not in m_Controls, so
    // GetControl cannot find it and it is enabled through m_pCmAway.
    m_pCmAway->SetId(static_cast<int>(kIdCmAwayLabel));
    check(1006, "Display numbers for pulley and wire control points", 0);
    check(1140, "Show alignment when moving objects", 0);
    top += kMargin;
    group("Startup", 2);
    check(1005, "Start maximized", 0);
    check(1002, "Show Load Menu On Startup", 0);
    top += kMargin;
    group("Playback", 1);
    check(1007, "Show Cameras During Playback", 0);
    // The five dependent controls start disabled.
    for (std::uint32_t id : {kIdSkipNumbers, kIdSkipInterval, kIdHideDistant, kIdHideDistance})
        m_Controls[id]->Disable();
    m_pCmAway->Disable();
    return true;
}

void CUserInterfaceDlg::OnPageDestroy()
{
    // An empty map is this page's sign that it has no window: the refresh, apply and click
    // handlers test it before they touch a control.
    m_Controls.clear();
    m_pCmAway = nullptr;
}

wxWindow* CUserInterfaceDlg::GetControl(std::uint32_t id) const
{
    const auto found = m_Controls.find(id);
    return found != m_Controls.end() ? found->second : nullptr;
}

// Each entry of kGeneralSettings needs a control from InitPage of the kind its numberField flag
// tells. The casts are unchecked, so a setting added to the table without its control would be
// used through a null pointer.
void CUserInterfaceDlg::ShowValues()
{
    for (const GeneralSetting& setting : kGeneralSettings)
    {
        wxWindow* control = GetControl(setting.controlId);
        if (setting.numberField)
            static_cast<wxTextCtrl*>(control)->ChangeValue(std::to_string(m_Model.Get(setting.controlId)));
        else
            static_cast<wxCheckBox*>(control)->SetValue(m_Model.Get(setting.controlId) != 0);
    }
}

bool CUserInterfaceDlg::TransferFromControls()
{
    // The model asks for each control's content as text, so a check box answers "1" or "0" and a
    // number field its raw string. A control that is not a check box is taken to be a text field.
    return m_Model.TransferFromControls([this](std::uint32_t id) -> std::string {
        wxWindow* control = GetControl(id);
        if (auto* box = dynamic_cast<wxCheckBox*>(control))
            return box->GetValue() ? "1" : "0";
        return static_cast<wxTextCtrl*>(control)->GetValue().utf8_string();
    });
}

void CUserInterfaceDlg::ApplyEnables()
{
    const GeneralEnables enables = m_Model.GetEnables();
    GetControl(kIdSkipNumbers)->Enable(enables.skipCheck);
    GetControl(kIdHideDistant)->Enable(enables.hideCheck);
    m_pCmAway->Enable(enables.cmAwayLabel);
    GetControl(kIdSkipInterval)->Enable(enables.skipField);
    GetControl(kIdHideDistance)->Enable(enables.distanceField);
}

void CUserInterfaceDlg::OnRuleBoxClicked()
{
    if (m_Controls.empty())
        return;
    // The boxes are read even when a number field before them refuses; the rules follow what
    // the boxes show.
    TransferFromControls();
    // These three boxes decide which dependent controls are enabled, so the model must hold their
    // present state before GetEnables is asked.
    for (std::uint32_t id : {kIdDisplayNumbers, kIdSkipNumbers, kIdHideDistant})
        m_Model.Set(id, static_cast<wxCheckBox*>(GetControl(id))->GetValue() ? 1 : 0);
    ApplyEnables();
}

void CUserInterfaceDlg::RefreshPage()
{
    // The model is refreshed before the test for controls, so it holds current values even when
    // the page has no window.
    m_Model.Refresh();
    if (m_Controls.empty())
        return;
    ShowValues();
    ApplyEnables();
}

void CUserInterfaceDlg::ApplyPage()
{
    if (!m_Controls.empty())
        TransferFromControls();
    // Runs with or without a window. When there are no controls to read, the model writes the
    // values it already holds.
    m_Model.Write();
}

// ---- Input Options ----

bool CInputCfgDlg::InitPage()
{
    m_pInvert = new wxCheckBox(GetWindow(), 1002, "Invert Mouse Y Axis", wxPoint(kMargin, kMargin));
    return true;
}

void CInputCfgDlg::RefreshPage()
{
    const bool inverted = m_Model.Refresh();
    if (m_pInvert != nullptr)
        m_pInvert->SetValue(inverted);
}

void CInputCfgDlg::ApplyPage()
{
    m_Model.Apply(m_pInvert != nullptr && m_pInvert->GetValue());
}

// ---- Color Settings ----

bool CColorCfgDlg::InitPage()
{
    wxPanel* page = GetWindow();
    // One row per colour. The immobile flag is what the shared handlers use to pick the model's
    // colour, so both rows can run through the same paint, pick and reset code.
    const struct
    {
        const char* caption;
        int swatchId;
        int resetId;
        bool immobile;
    } rows[] = {{"Immobile Faces", kImmobileSwatchId, kImmobileResetId, true},
                {"Interactive Volumes", kInteractiveSwatchId, kInteractiveResetId, false}};
    int top = kMargin;
    for (const auto& row : rows)
    {
        new wxStaticText(page, wxID_ANY, row.caption, wxPoint(kMargin, top + 4));
        auto* swatch = new wxWindow(page, row.swatchId, wxPoint(160, top), wxSize(kSwatchWidth, kSwatchHeight));
        // Tells the toolkit not to erase the background first. PaintSwatch fills the whole client
        // area itself, which avoids flicker.
        swatch->SetBackgroundStyle(wxBG_STYLE_PAINT);
        // Copied to a local that the handlers capture by value: they run long after the table and
        // its row have gone out of scope.
        const bool immobile = row.immobile;
        swatch->Bind(wxEVT_PAINT, [this, swatch, immobile](wxPaintEvent&) {
            // The colour is read from the model at paint time, so a changed colour needs only a
            // repaint, and no copy is kept in the swatch.
            PaintSwatch(swatch, immobile ? m_Model.GetImmobile() : m_Model.GetInteractive());
        });
        swatch->Bind(wxEVT_LEFT_UP, [this, immobile](wxMouseEvent&) { OnPickColor(immobile); });
        m_Swatches.push_back(swatch);
        auto* reset = new wxButton(page, row.resetId, "Reset", wxPoint(160 + kSwatchWidth + kMargin, top),
                                   wxSize(kResetWidth, kSwatchHeight));
        reset->Bind(wxEVT_BUTTON, [this, immobile](wxCommandEvent&) { OnReset(immobile); });
        top += kRow + kMargin;
    }
    return true;
}

// Must be called from a paint event, as wxPaintDC requires. It works inwards: button face over
// everything, two frames one pixel apart, then the colour. A client area of 60 by 24 leaves 58 by
// 22 for the inner frame and 52 by 16 for the colour.
void CColorCfgDlg::PaintSwatch(wxWindow* swatch, std::uint32_t color)
{
    wxPaintDC dc(swatch);
    wxRect rect(swatch->GetClientSize());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(rect);
    DrawFrame(dc, rect, *wxWHITE, kMidGrey);
    rect.Deflate(1);
    DrawFrame(dc, rect, kRaisedInnerLight, kRaisedInnerDark);
    rect.Deflate(kColourInset);
    // The pen is still the dim grey that DrawFrame set last, so the colour gets a one-pixel
    // outline within its rectangle.
    dc.SetBrush(wxBrush(FromColorRef(color)));
    dc.DrawRectangle(rect);
}

void CColorCfgDlg::OnPickColor(bool immobile)
{
    const std::uint32_t current = immobile ? m_Model.GetImmobile() : m_Model.GetInteractive();
    const std::uint32_t chosen = PickColor(GetWindow(), current);
    // Getting the current colour back counts as no change, so the model is left alone and nothing
    // is repainted.
    if (chosen == current)
        return;
    if (immobile)
        m_Model.SetImmobile(chosen);
    else
        m_Model.SetInteractive(chosen);
    // Refreshing the page also repaints its child windows, the swatches among them.
    GetWindow()->Refresh();
}

void CColorCfgDlg::OnReset(bool immobile)
{
    if (immobile)
        m_Model.ResetImmobile();
    else
        m_Model.ResetInteractive();
    // The model can be reset without a window, so the repaint depends on one being there.
    if (GetWindow() != nullptr)
        GetWindow()->Refresh();
}

void CColorCfgDlg::RefreshPage()
{
    m_Model.Refresh();
}

void CColorCfgDlg::ApplyPage()
{
    m_Model.Write();
}

// ---- Video Settings ----

bool CVideoSettingsDlg::InitPage()
{
    wxPanel* page = GetWindow();
    new wxStaticText(page, wxID_ANY, "Antialias Level", wxPoint(kMargin, kMargin + 4));
    wxArrayString entries;
    // Entries keep the order of kAntiAliasEntries, because the choice's selection index is passed
    // on as the entry number in both directions.
    for (const char* entry : kAntiAliasEntries)
        entries.Add(entry);
    m_pLevel = new wxChoice(page, 1261, wxPoint(140, kMargin), wxSize(120, -1), entries);
    new wxStaticBox(page, wxID_ANY, "Advanced Options (Apply to the current session only)",
                    wxPoint(kMargin, kMargin + 2 * kRow), wxSize(kGroupWidth, 3 * kRow));
    m_pShaders = new wxCheckBox(page, 1002, "Enable Vertex Shaders", wxPoint(2 * kMargin, kMargin + 3 * kRow));
    m_pMirrors = new wxCheckBox(page, 1003, "Update Mirrors", wxPoint(2 * kMargin, kMargin + 4 * kRow));
    return true;
}

void CVideoSettingsDlg::OnPageDestroy()
{
    // All three pointers are set in InitPage and cleared here together, so testing m_pLevel alone
    // tells whether the controls exist.
    m_pLevel = nullptr;
    m_pShaders = m_pMirrors = nullptr;
}

void CVideoSettingsDlg::RefreshPage()
{
    const VideoPageState state = RefreshVideoPage(m_pEngine);
    if (m_pLevel == nullptr)
        return;
    // Any negative entry becomes wxNOT_FOUND, which leaves the choice without a selection instead
    // of showing a level that is not in the list.
    m_pLevel->SetSelection(state.entry >= 0 ? state.entry : wxNOT_FOUND);
    m_pShaders->SetValue(state.shaders);
    m_pMirrors->SetValue(state.mirrors);
}

void CVideoSettingsDlg::ApplyPage()
{
    // Without controls nothing is applied: the state is built from them alone, and a default one
    // would replace settings the user never saw.
    if (m_pLevel == nullptr)
        return;
    VideoPageState state;
    state.entry = m_pLevel->GetSelection(); // wxNOT_FOUND (-1) without a selection
    state.shaders = m_pShaders->GetValue();
    state.mirrors = m_pMirrors->GetValue();
    ApplyVideoPage(state, m_pEngine);
}

// ---- the sheet ----

CPreferencesDlg::~CPreferencesDlg() = default;

// CreateSheet calls this once the window exists, so SetTitle here replaces the general
// "Properties" caption. The pages are passed by address and must live as long as the sheet uses
// them.
void CPreferencesDlg::InitSheet()
{
    AddPage(&m_General, m_General.GetTemplateId(), 313, "General Settings");
    AddPage(&m_Input, m_Input.GetTemplateId(), 311, "Input Options");
    AddPage(&m_Color, m_Color.GetTemplateId(), 427, "Color Settings");
    AddPage(&m_Video, m_Video.GetTemplateId(), 315, "Video Settings");
    SetTitle("Tumblix Editor User Interface Configuration");
}

void RunPreferences(wxWindow* parent, CZelVideoEngine* engine)
{
    // Declared before the sheet and so destroyed after it, because the sheet is given its address.
    // The engine may be null.
    VideoEngineSwitches switches(engine);
    CPreferencesDlg sheet(&switches);
    if (!sheet.CreateSheet(parent))
        return;
    sheet.CentreOnParent();
    // The result is not needed: on OK the sheet has already applied its pages by the time this
    // returns.
    sheet.ShowModal();
}

} // namespace editor
