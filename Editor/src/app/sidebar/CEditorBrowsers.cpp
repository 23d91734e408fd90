/*
 * Fills the sidebar's dock with three thumbnail browsers and links them to the main frame. Each
 * browser is a Sheet that joins a grid, a filter field, a size spinner and a manager button to a
 * CBrowserSheetModel, which holds the rules for cue text, colours, scale and sound buttons. Grid
 * notices and widget events come in through handlers bound in the constructor. Work that could
 * upset a running event is posted with CallAfter and guarded by m_pAlive. A grid's layout can go
 * stale when content changes, so selections are read after a rebuild or only from a valid layout.
 */
#include "CEditorBrowsers.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "CBrowserSheetModel.h"
#include "CSoundPreview.h"
#include "CTxMachineThumbRenderWnd.h"
#include "CTxMaterialThumbRenderWnd.h"
#include "CTxSoundClipThumbRenderWnd.h"
#include "CEditorSidebar.h"
#include "CTxEditorToolBarCtrl.h"
#include "CTxSpinButtonCtrl.h"
#include "CWxThumbWindow.h"
#include "EditorMainFrame.h"
#include "ThumbEvents.h"
#include "EditorSelection.h"
#include "TxButton.h"
#include "TxMachine.h"
#include "zelASoundClip.h"
#include "zelVMaterial.h"

namespace editor
{

namespace
{

constexpr int kFontPoints = 8;
constexpr const char* kAllTemplatesTitle = "All Templates";
// The supported-interface bit of the toolbars that edit a machine template.
constexpr std::uint32_t kTemplateToolbarBit = 2;
constexpr const char* kPlayGlyph = "\u25B6";
constexpr const char* kStopGlyph = "\u25A0";

struct BrowserKind
{
    const char* title;
    int sheetId;
    EThumbKind kind;
    bool sound;
};

// The order matters: an entry's index is the EBrowser value cast to int, the index into m_Sheets
// and, in LoadDocument, the notebook page of "Machines".
constexpr BrowserKind kKinds[CEditorBrowsers::kBrowserCount] = {
    {"Machines", CEditorBrowsers::kMachinesSheetId, EThumbKind::Machine, false},
    {"Materials", CEditorBrowsers::kMaterialsSheetId, EThumbKind::Material, false},
    {"Sounds", CEditorBrowsers::kSoundsSheetId, EThumbKind::SoundClip, true},
};

// Any kind other than Machine and Material gets the sound clip grid.
std::unique_ptr<CTxThumbRenderWnd> MakeKind(EThumbKind kind, IThumbParent& parent, IThumbHost& host)
{
    switch (kind)
    {
    case EThumbKind::Machine: return std::make_unique<CTxMachineThumbRenderWnd>(parent, host, true);
    case EThumbKind::Material: return std::make_unique<CTxMaterialThumbRenderWnd>(parent, host, true);
    default: return std::make_unique<CTxSoundClipThumbRenderWnd>(parent, host, true);
    }
}

// A null thumbnail, or one of another kind, gives null, so both ends of a selection notice can be
// passed in unchecked.
CTxMachineTemplate* TemplateOf(CTxRenderThumbnail* thumbnail)
{
    auto* machine = dynamic_cast<CTxMachineRenderThumbnail*>(thumbnail);
    return machine != nullptr ? machine->GetTemplate() : nullptr;
}

wxRect ToWx(const BrowserRect& rect)
{
    return wxRect(rect.x, rect.y, rect.width, rect.height);
}

} // namespace

// One browser: its dock sheet, its widgets and the rules behind them.
struct CEditorBrowsers::Sheet : public CTxDockSheet
{
    // Needs kind to be set already, as it picks the grid type and decides whether the sound
    // buttons are made.
    void Build(CTxDockSheetPanel* window, CZelVideoEngine* video, IThumbHost& host);
    void Layout();
    // The field's text without its change being taken for typing.
    void ShowFieldText(const std::string& text);
    void OnFilterText();
    void UpdateFieldColours();
    void UpdateSoundButtons();
    CTxThumbRenderWnd& Thumbs() { return thumbs->GetThumbs(); }

    // For a sheet the dock refused, Build never runs and the widget pointers below stay null. That
    // is why the methods of CEditorBrowsers test thumbs or filter first.
    BrowserKind kind{};
    CBrowserSheetModel model;
    CTxDockSheetPanel* panel = nullptr; // the toolkit's, as are the widgets below
    CWxThumbWindow* thumbs = nullptr;
    wxButton* manager = nullptr;
    wxTextCtrl* filter = nullptr;
    CTxSpinButtonCtrl* spin = nullptr;
    wxButton* play = nullptr;
    wxButton* stop = nullptr;
    wxFont normalFont;
    wxFont cueFont;
    // True while ShowFieldText writes to the field, which makes OnFilterText return at once.
    bool settingText = false;
    // Works on model, so it is declared after it: members are destroyed in reverse order and the
    // preview goes first.
    std::unique_ptr<CSoundPreview> preview;
};

void CEditorBrowsers::Sheet::Build(CTxDockSheetPanel* window, CZelVideoEngine* video, IThumbHost& host)
{
    panel = window;
    // Copied so that the factory below needs no pointer to the sheet. The host is captured by
    // reference and has to outlive the grid.
    const EThumbKind thumbKind = kind.kind;
    thumbs = new CWxThumbWindow(
        panel, video, [thumbKind, &host](IThumbParent& parent) { return MakeKind(thumbKind, parent, host); },
        wxPoint(0, 0), wxSize(2, 2));
    Thumbs().SetThumbnailScale(model.GetScale());
    // The 1 by 1 sizes here and below are placeholders; Layout gives the widgets their real places
    // when the panel gets a size event.
    manager = new wxButton(panel, CBrowserSheetModel::kCmdManager, "M", wxPoint(0, 0), wxSize(1, 1));
    filter = new wxTextCtrl(panel, kFilterId, "", wxPoint(0, 0), wxSize(1, 1), wxBORDER_SIMPLE);
    spin = new CTxSpinButtonCtrl(panel, kSpinId, wxPoint(0, 0), wxSize(1, 1));
    normalFont = wxFont(kFontPoints, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    cueFont = normalFont.Italic();
    if (kind.sound)
    {
        play = new wxButton(panel, CBrowserSheetModel::kCmdPlay, wxString::FromUTF8(kPlayGlyph), wxPoint(0, 0),
                            wxSize(1, 1));
        stop = new wxButton(panel, CBrowserSheetModel::kCmdStop, wxString::FromUTF8(kStopGlyph), wxPoint(0, 0),
                            wxSize(1, 1));
    }
    // The field starts with the cue text in the cue font. The text handler is bound only at the
    // end of Build, so this first text cannot reach the filter.
    ShowFieldText(CBrowserSheetModel::kCueText);
    filter->SetFont(cueFont);
    UpdateFieldColours();
    // Skip lets the toolkit go on with its own handling of the size event.
    panel->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Layout();
        event.Skip();
    });
    filter->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnFilterText(); });
}

void CEditorBrowsers::Sheet::Layout()
{
    const wxSize size = panel->GetClientSize();
    const BrowserLayout layout = CBrowserSheetModel::Layout(size.GetWidth(), size.GetHeight(), kind.sound);
    // The thumbnail panel holds the grid and its own scroll bar: the grid's place and the scroll
    // column above the spinner.
    thumbs->SetSize(0, 0, layout.thumbnails.width + layout.scrollBar.width, layout.scrollBar.height);
    manager->SetSize(ToWx(layout.managerButton));
    filter->SetSize(ToWx(layout.filter));
    spin->SetSize(ToWx(layout.spin));
    if (kind.sound)
    {
        play->SetSize(ToWx(layout.playButton));
        stop->SetSize(ToWx(layout.stopButton));
    }
}

// ChangeValue raises no wxEVT_TEXT of its own; the flag covers any text event that still arrives
// during the call.
void CEditorBrowsers::Sheet::ShowFieldText(const std::string& text)
{
    settingText = true;
    filter->ChangeValue(wxString::FromUTF8(text.c_str()));
    settingText = false;
}

void CEditorBrowsers::Sheet::OnFilterText()
{
    if (settingText)
        return;
    // The model decides whether the new field text changes the filter and returns the filter to
    // use in text. On false the grid and the colours stay as they are.
    std::string text;
    if (!model.FilterTextChanged(std::string(filter->GetValue().utf8_str()), text))
        return;
    // The filter is set before the colours are updated, because UpdateFieldColours lays the grid
    // out with it and then asks whether anything is left.
    Thumbs().SetFilterText(text);
    UpdateFieldColours();
    thumbs->Refresh(true);
}

// Besides colouring the field this brings the grid's layout up to date, and ReloadThumbnails
// counts on that side effect.
void CEditorBrowsers::Sheet::UpdateFieldColours()
{
    // IsEmpty below must answer for the current filter and content, not for a stale layout.
    Thumbs().RebuildLayout();
    // Red means the typed filter matched nothing: an empty filter over an empty grid is not one.
    const bool filtering = !model.IsCueShown() && !Thumbs().GetFilterText().empty();
    const CBrowserSheetModel::FieldColours colours = model.GetFieldColours(filtering, Thumbs().IsEmpty());
    // wxColour takes a packed number with red in the lowest byte: 0x0000FF is red and 0xFF0000 is
    // blue. Without a colour from the model the system's own is used, so the field follows the
    // desktop theme.
    const wxColour text = colours.custom ? wxColour(static_cast<unsigned long>(colours.text))
                                         : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    const wxColour back = colours.background ? wxColour(static_cast<unsigned long>(colours.back))
                                             : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    filter->SetForegroundColour(text);
    filter->SetBackgroundColour(back);
    filter->Refresh();
}

void CEditorBrowsers::Sheet::UpdateSoundButtons()
{
    if (!kind.sound)
        return;
    // A stale grid may point at a clip that is gone: no clip counts as selected then.
    auto* selected =
        Thumbs().IsLayoutValid() ? dynamic_cast<CTxSoundClipRenderThumbnail*>(Thumbs().GetSelected()) : nullptr;
    // Both buttons depend on the model's state, so this has to be called again after each play or
    // stop and not only when the selection changes.
    play->Enable(model.CanPlay(selected != nullptr));
    stop->Enable(model.CanStop());
}

CEditorBrowsers::CEditorBrowsers(wxWindow* parent, CEditorMainFrame& frame, CZelVideoEngine* video)
    : m_Frame(frame), m_Host(frame)
{
    // The host answers the kinds while a grid is being laid out: it reads the selection without a
    // layout of its own, and only from a current layout (a stale one may point at a removed item).
    m_Host.SetSelectedTemplateSource([this] { return PeekSelectedMachineTemplate(); });
    // An import may run inside a drop on the browser's own grid: its browser follows afterwards
    // (the frame's messages for an imported material or sound clip were posted too).
    m_Host.SetImported([this](EThumbKind kind, const std::string& name) {
        // A posted call can run after this object is gone. The weak pointer has expired by then,
        // so the call does nothing. The name is captured by value because the reference ends with
        // the callback.
        std::weak_ptr<bool> alive = m_pAlive;
        m_Frame.CallAfter([this, alive, kind, name] {
            if (!alive.expired())
                ShowNewItem(kind == EThumbKind::Material ? EBrowser::Materials : EBrowser::Sounds, name);
        });
    });
    m_pDock = new CTxDockDlg(parent, wxID_ANY);
    for (int i = 0; i < kBrowserCount; ++i)
    {
        // Stored before Build runs: Build lays out the grid, and the host may then call
        // PeekSelectedMachineTemplate, which dereferences the machines' entry.
        m_Sheets[i] = std::make_unique<Sheet>();
        Sheet& sheet = *m_Sheets[i];
        sheet.kind = kKinds[i];
        sheet.SetTitle(sheet.kind.title);
        CTxDockSheetPanel* window = nullptr;
        // A sheet that could not be added keeps its place in m_Sheets, so the indices of the
        // others hold, but it gets no widgets and no handlers.
        if (m_pDock->AddSheet(&sheet, window, sheet.kind.sheetId) < 0 || window == nullptr)
            continue;
        sheet.Build(window, video, m_Host);
        const EBrowser browser = static_cast<EBrowser>(i);
        // Both focus handlers call Skip, since the native text field needs these events for its
        // own focus handling.
        sheet.filter->Bind(wxEVT_SET_FOCUS, [this, browser](wxFocusEvent& event) {
            FilterFocus(browser, true);
            event.Skip();
        });
        sheet.filter->Bind(wxEVT_KILL_FOCUS, [this, browser](wxFocusEvent& event) {
            FilterFocus(browser, false);
            event.Skip();
        });
        // The up arrow passes -1 and the down arrow +1; the model turns the step into a scale.
        sheet.spin->Bind(wxEVT_SPIN_UP, [this, browser](wxSpinEvent&) { Spin(browser, -1); });
        sheet.spin->Bind(wxEVT_SPIN_DOWN, [this, browser](wxSpinEvent&) { Spin(browser, 1); });
        // The grid is reloaded after the manager callback returns, so that changes made there show
        // up; it is reloaded even when no callback is set.
        sheet.manager->Bind(wxEVT_BUTTON, [this, browser](wxCommandEvent&) {
            if (m_OpenManager)
                m_OpenManager(kKinds[static_cast<int>(browser)].kind);
            ReloadThumbnails(browser);
        });
        // A changed machine selection clears the old template's state at once, while the
        // thumbnails in the notice are at hand, and posts the rest through OnTemplateNotice. A
        // plain click posts the same follow-up and also tells the frame. For sounds only the
        // buttons need to follow.
        window->Bind(EVT_THUMB_NOTICE, [this, browser](CThumbNoticeEvent& event) {
            const EThumbNotice notice = event.notice.message;
            if (browser == EBrowser::Machines && notice == EThumbNotice::SelectionChanged)
            {
                LeaveTemplate(TemplateOf(event.notice.first), TemplateOf(event.notice.second));
                OnTemplateNotice(false);
            }
            else if (browser == EBrowser::Machines && notice == EThumbNotice::LeftClick)
            {
                OnTemplateNotice(true);
                m_Frame.OnMachineBrowserClick();
            }
            else if (browser == EBrowser::Sounds && notice == EThumbNotice::SelectionChanged)
                m_Sheets[static_cast<int>(browser)]->UpdateSoundButtons();
        });
        if (sheet.kind.sound)
        {
            sheet.play->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressPlay(); });
            sheet.stop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressStop(); });
            // Starts without an audio engine; SetAudioEngine replaces it once there is one.
            sheet.preview = std::make_unique<CSoundPreview>(nullptr, sheet.model);
            sheet.UpdateSoundButtons();
        }
    }
}

CEditorBrowsers::~CEditorBrowsers()
{
    // The widgets read the sheets' models: they go first, with the dock.
    if (m_pDock != nullptr)
        m_pDock->Destroy();
}

void CEditorBrowsers::SetAudioEngine(CZelAudioEngine* audio)
{
    m_Host.SetAudioEngine(audio);
    Sheet& sheet = *m_Sheets[static_cast<int>(EBrowser::Sounds)];
    // Reset first so that the old preview is gone before the new one is built on the same model. A
    // plain assignment would construct the new one while the old still existed.
    sheet.preview.reset();
    sheet.preview = std::make_unique<CSoundPreview>(audio, sheet.model);
}

// The order counts: the layout is invalidated, UpdateFieldColours rebuilds it, and only then can
// UpdateSoundButtons see the selection, because it treats a stale layout as having none.
void CEditorBrowsers::ReloadThumbnails(EBrowser browser)
{
    Sheet& sheet = *m_Sheets[static_cast<int>(browser)];
    if (sheet.thumbs == nullptr)
        return;
    sheet.Thumbs().InvalidateLayout();
    sheet.UpdateFieldColours();
    sheet.UpdateSoundButtons();
    sheet.panel->Refresh(true);
}

void CEditorBrowsers::ShowNewItem(EBrowser browser, const std::string& name)
{
    Sheet& sheet = *m_Sheets[static_cast<int>(browser)];
    if (sheet.thumbs == nullptr)
        return;
    // The grid has to be rebuilt before the name is looked up, or the new item would not be in it
    // yet.
    ReloadThumbnails(browser);
    sheet.Thumbs().SelectThumbnailByName(name);
    sheet.UpdateSoundButtons();
}

// The reload comes first, as SelectMachineTemplate finds the thumbnail by the template's name.
void CEditorBrowsers::OnMachineTemplateAdded(CTxMachineTemplate* machineTemplate)
{
    ReloadThumbnails(EBrowser::Machines);
    SelectMachineTemplate(machineTemplate);
}

void CEditorBrowsers::LoadDocument()
{
    // "Machines" lists every template of the pack while a content pack is edited.
    const bool contentPack = m_Frame.GetEditorMode() == kEditorModeContentPack;
    const int machinesPage = static_cast<int>(EBrowser::Machines);
    // The page count is tested because the dock may have refused the sheet. In content-pack mode
    // the page reads "All Templates", otherwise "Machines" again.
    if (m_pDock->GetNotebook()->GetPageCount() > static_cast<std::size_t>(machinesPage))
        m_pDock->GetNotebook()->SetPageText(machinesPage,
                                            contentPack ? kAllTemplatesTitle : kKinds[machinesPage].title);
    // The Sounds browser is not reloaded here.
    for (EBrowser browser : {EBrowser::Machines, EBrowser::Materials})
        if (m_Sheets[static_cast<int>(browser)]->thumbs != nullptr)
        {
            m_Sheets[static_cast<int>(browser)]->Thumbs().Reload();
            ReloadThumbnails(browser);
        }
}

// Rebuilds the layout before reading, so the answer reflects the current content. Code that runs
// during a layout must use PeekSelectedMachineTemplate instead.
CTxMachineTemplate* CEditorBrowsers::GetSelectedMachineTemplate()
{
    Sheet& sheet = *m_Sheets[static_cast<int>(EBrowser::Machines)];
    if (sheet.thumbs == nullptr)
        return nullptr;
    sheet.Thumbs().RebuildLayout();
    auto* selected = dynamic_cast<CTxMachineRenderThumbnail*>(sheet.Thumbs().GetSelected());
    return selected != nullptr ? selected->GetTemplate() : nullptr;
}

// Null can also mean that the layout is stale, not just that nothing is selected.
CTxMachineTemplate* CEditorBrowsers::PeekSelectedMachineTemplate()
{
    Sheet& sheet = *m_Sheets[static_cast<int>(EBrowser::Machines)];
    if (sheet.thumbs == nullptr || !sheet.Thumbs().IsLayoutValid())
        return nullptr;
    return TemplateOf(sheet.Thumbs().GetSelected());
}

// Selecting from code takes the same two steps as the grid's notice handler: LeaveTemplate at
// once, then the posted OnTemplateNotice.
void CEditorBrowsers::SelectMachineTemplate(CTxMachineTemplate* machineTemplate)
{
    Sheet& sheet = *m_Sheets[static_cast<int>(EBrowser::Machines)];
    if (sheet.thumbs == nullptr)
        return;
    // Read before the selection moves, since LeaveTemplate needs the template being left.
    CTxMachineTemplate* previous = GetSelectedMachineTemplate();
    sheet.Thumbs().SelectThumbnailByName(machineTemplate != nullptr ? machineTemplate->GetName() : "");
    LeaveTemplate(previous, machineTemplate);
    sheet.panel->Refresh(true);
    OnTemplateNotice(false);
}

void CEditorBrowsers::LeaveTemplate(CTxMachineTemplate* previous, CTxMachineTemplate* next)
{
    // In content-pack mode the chosen template is the set being edited: what was selected and
    // recorded belongs to the one left and goes before the outline switches.
    if (m_Frame.GetEditorMode() != kEditorModeContentPack)
        return;
    // Either one may be null. The next template is cleared too, so that editing it starts with
    // nothing selected.
    for (CTxMachineTemplate* machineTemplate : {previous, next})
        if (machineTemplate != nullptr)
            machineTemplate->UnselectAll();
    // Undo steps recorded for the template left must not be replayed on the next one, so they go
    // even when both templates are null.
    m_Frame.GetDocument().ClearUndoRedo();
}

CZelVMaterial* CEditorBrowsers::GetSelectedMaterial()
{
    Sheet& sheet = *m_Sheets[static_cast<int>(EBrowser::Materials)];
    if (sheet.thumbs == nullptr)
        return nullptr;
    sheet.Thumbs().RebuildLayout();
    auto* selected = dynamic_cast<CTxMaterialRenderThumbnail*>(sheet.Thumbs().GetSelected());
    return selected != nullptr ? selected->GetMaterial() : nullptr;
}

void CEditorBrowsers::SelectMaterial(CZelVMaterial* material)
{
    Sheet& sheet = *m_Sheets[static_cast<int>(EBrowser::Materials)];
    if (sheet.thumbs == nullptr)
        return;
    // Asked for before the lookup by name, so that a material the grid currently hides can be
    // found and selected.
    if (material != nullptr)
        sheet.Thumbs().EnsureMaterialVisible(material->GetGUID());
    sheet.Thumbs().SelectThumbnailByName(material != nullptr ? material->GetName() : "");
    sheet.panel->Refresh(true);
}

CZelASoundClip* CEditorBrowsers::GetSelectedSoundClip()
{
    Sheet& sheet = *m_Sheets[static_cast<int>(EBrowser::Sounds)];
    if (sheet.thumbs == nullptr)
        return nullptr;
    sheet.Thumbs().RebuildLayout();
    auto* selected = dynamic_cast<CTxSoundClipRenderThumbnail*>(sheet.Thumbs().GetSelected());
    return selected != nullptr ? selected->GetClip() : nullptr;
}

// Play depends on there being a selected clip, so the buttons are updated together with the
// selection.
void CEditorBrowsers::SelectSoundClip(CZelASoundClip* clip)
{
    Sheet& sheet = *m_Sheets[static_cast<int>(EBrowser::Sounds)];
    if (sheet.thumbs == nullptr)
        return;
    sheet.Thumbs().SelectThumbnailByName(clip != nullptr ? clip->GetName() : "");
    sheet.UpdateSoundButtons();
}

CWxThumbWindow* CEditorBrowsers::GetThumbWindow(EBrowser browser)
{
    return m_Sheets[static_cast<int>(browser)]->thumbs;
}

wxTextCtrl* CEditorBrowsers::GetFilterField(EBrowser browser)
{
    return m_Sheets[static_cast<int>(browser)]->filter;
}

CBrowserSheetModel& CEditorBrowsers::GetModel(EBrowser browser)
{
    return m_Sheets[static_cast<int>(browser)]->model;
}

void CEditorBrowsers::Spin(EBrowser browser, int delta)
{
    Sheet& sheet = *m_Sheets[static_cast<int>(browser)];
    if (sheet.thumbs == nullptr)
        return;
    // The model keeps the scale and the grid is only told the result. Build reads the same value
    // for a new grid.
    sheet.Thumbs().SetThumbnailScale(sheet.model.Spin(delta));
    sheet.panel->Refresh(true);
}

wxButton* CEditorBrowsers::GetPlayButton()
{
    return m_Sheets[static_cast<int>(EBrowser::Sounds)]->play;
}

wxButton* CEditorBrowsers::GetStopButton()
{
    return m_Sheets[static_cast<int>(EBrowser::Sounds)]->stop;
}

// Checks the clip and the model again rather than trusting the button's enabled state, so a direct
// call follows the same rule as a click.
void CEditorBrowsers::PressPlay()
{
    Sheet& sheet = *m_Sheets[static_cast<int>(EBrowser::Sounds)];
    CZelASoundClip* clip = GetSelectedSoundClip();
    if (sheet.preview == nullptr || !sheet.model.CanPlay(clip != nullptr))
        return;
    // The busy cursor lasts until the function returns, which covers the start of playback and the
    // button update.
    wxBusyCursor busy;
    sheet.preview->Play(clip);
    sheet.UpdateSoundButtons();
}

void CEditorBrowsers::PressStop()
{
    Sheet& sheet = *m_Sheets[static_cast<int>(EBrowser::Sounds)];
    if (sheet.preview == nullptr)
        return;
    wxBusyCursor busy;
    sheet.preview->Stop();
    sheet.UpdateSoundButtons();
}

// Swaps the cue text and the typed filter as the focus comes and goes. The model decides which of
// the two is shown, and the field is rewritten only when that changes, so a filter the user typed
// is left alone on later visits.
void CEditorBrowsers::FilterFocus(EBrowser browser, bool entered)
{
    Sheet& sheet = *m_Sheets[static_cast<int>(browser)];
    if (sheet.filter == nullptr)
        return;
    // Has to be read before the model is called, since the focus calls can change it. If the cue
    // was shown and is not afterwards, true differs from false and the returned text goes in with
    // the normal font.
    const bool cueBefore = sheet.model.IsCueShown();
    const std::string shown = entered ? sheet.model.OnFilterFocus()
                                      : sheet.model.OnFilterBlur(std::string(sheet.filter->GetValue().utf8_str()));
    if (cueBefore != sheet.model.IsCueShown())
    {
        sheet.ShowFieldText(shown);
        sheet.filter->SetFont(sheet.model.IsCueShown() ? sheet.cueFont : sheet.normalFont);
    }
    // Done even when the text stays, because the red marking depends on whether the cue is shown.
    sheet.UpdateFieldColours();
}

void CEditorBrowsers::OnTemplateNotice(bool)
{
    // Posted as the frame's message was: the choice finishes before the frame acts on it. The
    // template is looked up again then, so one removed meanwhile is never used.
    std::weak_ptr<bool> alive = m_pAlive;
    // The weak pointer is tested before any member is used, as the browsers may be destroyed while
    // the call waits in the queue.
    m_Frame.CallAfter([this, alive] {
        if (!alive.expired())
            OnTemplateChosen(GetSelectedMachineTemplate());
    });
}

// Points the frame at the newly chosen template, in content-pack mode only. A null choice runs
// through the same steps, and the toolbars end up disabled.
void CEditorBrowsers::OnTemplateChosen(CTxMachineTemplate*)
{
    if (m_Frame.GetEditorMode() != kEditorModeContentPack)
        return;
    // The focus object is dropped before the outline is rebuilt, as it may belong to the template
    // just left.
    StoreFocusObject(nullptr);
    if (CEditorSidebar* sidebar = m_Frame.GetSidebar())
        sidebar->RebuildOutline();
    m_Frame.SelectTool(nullptr);
    m_Frame.ClearToolbarChecks();
    m_Frame.RefreshViews();
    EnableTemplateToolbars();
}

// Outside content-pack mode the toolbars keep the state they have.
void CEditorBrowsers::EnableTemplateToolbars()
{
    if (m_Frame.GetEditorMode() != kEditorModeContentPack)
        return;
    const bool chosen = GetSelectedMachineTemplate() != nullptr;
    for (CTxEditorToolBarCtrl* toolbar : m_Frame.GetToolbarCtrls())
    {
        CTxToolbar* core = toolbar->GetModel().GetToolbar();
        // A toolbar is enabled only if a template is chosen and its core supports editing
        // templates. Supported bits of 6 give 6 & 2 = 2 and enable it; bits of 5 give 5 & 2 = 0
        // and disable it.
        toolbar->Enable(chosen && core != nullptr && (core->GetSupportedUIs() & kTemplateToolbarBit) != 0);
    }
}

void CEditorBrowsers::OnDocumentClosed()
{
    for (auto& sheet : m_Sheets)
        if (sheet->thumbs != nullptr)
        {
            // The content is still there: the selection is dropped now, since a later layout
            // would read the name of the selected item after it went.
            sheet->Thumbs().SelectThumbnailByName("");
            // Only marked stale, not rebuilt: a rebuild now would fill the grid from content that
            // is about to go.
            sheet->Thumbs().InvalidateLayout();
            // With the layout just made stale, no clip counts as selected, so the buttons are set
            // without touching a thumbnail.
            sheet->UpdateSoundButtons();
        }
}

} // namespace editor
