/*
 * Shows a worker model's progress in a modal window, and the finished summary in an HTML window.
 * The worker calls the wake, which queues Pump on the interface thread; Pump runs the model's
 * queued work and ShowModel copies the result into the controls. The Run functions install the
 * wake before starting the model and then enter the modal loop. Success or failure is read from
 * the model, not from the dialog's return code.
 */
#include "CWxProgressDlg.h"

#include <fstream>
#include <iterator>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/html/htmlwin.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include "SetSummary.h"

#if __has_include("TxResources_editor.h")
#include "TxResources_editor.h"
#define EDITOR_HAS_RESOURCES 1
#endif

namespace editor
{
namespace
{
constexpr int kSummaryTemplateId = 417;
// The resource type number of HTML pages.
constexpr std::uint32_t kHtmlResourceType = 23;
constexpr int kSummaryWidth = 660;
constexpr int kSummaryHeight = 560;
constexpr int kBarHeight = 22;
constexpr int kSpacing = 8;
} // namespace

// The model is held by reference and must outlive the window.
CWxProgressDlg::CWxProgressDlg(wxWindow* parent, CProgressDlgModel& model, std::function<int()> pump)
    : wxDialog(parent, wxID_ANY, "Progress", wxDefaultPosition, wxDefaultSize, wxCAPTION), m_Model(model),
      m_PumpModel(std::move(pump)), m_Wake([this] { Pump(); })
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    m_pBar = new wxGauge(this, wxID_ANY, kProgressBarRange, wxDefaultPosition, wxSize(-1, kBarHeight));
    m_pMore = new wxButton(this, wxID_ANY, kMoreButtonText);
    top->Add(m_pBar, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, kSpacing);
    top->Add(m_pMore, 0, wxALIGN_CENTER_VERTICAL);
    m_pLog = new wxListBox(this, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 0, wxEXPAND | wxALL, kSpacing);
    column->Add(m_pLog, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kSpacing);
    SetSizer(column);
    m_pLog->Hide();
    const DialogSize size = m_Model.GetSize();
    SetSize(size.width, size.height);
    m_pMore->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMore(); });
    // Only the worker ends a progress window.
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) {
        if (event.CanVeto())
            event.Veto();
    });
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        // Returning without Skip swallows the key, so the dialog's default handling of Enter and
        // Escape never sees it.
        if (key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
            return;
        event.Skip();
    });
    ShowModel();
}

// The model holds the expanded state and the matching size; the window only follows. Layout is
// needed because showing or hiding the list changes what the sizer must place.
void CWxProgressDlg::OnMore()
{
    m_Model.ToggleMore();
    m_pMore->SetLabel(m_Model.GetMoreButtonText());
    m_pLog->Show(m_Model.IsExpanded());
    const DialogSize size = m_Model.GetSize();
    SetSize(size.width, size.height);
    Layout();
}

void CWxProgressDlg::Pump()
{
    m_PumpModel();
    ShowModel();
}

void CWxProgressDlg::ShowModel()
{
    if (!m_Model.GetCaption().empty())
        SetTitle(m_Model.GetCaption());
    m_pBar->SetValue(m_Model.GetBarPosition());
    const std::vector<std::string>& log = m_Model.GetLog();
    for (; m_nShownLines < log.size(); ++m_nShownLines)
        m_pLog->Append(wxString::FromUTF8(log[m_nShownLines]));
    if (!log.empty())
        m_pLog->SetSelection(static_cast<int>(log.size()) - 1);
    // ShowModel also runs before the modal loop starts, when EndModal is not allowed. The code is
    // wxID_CANCEL however the work ended.
    if (m_Model.IsEnded() && IsModal())
        EndModal(wxID_CANCEL);
}

void RunImportDialog(wxWindow* parent, CImportDlgModel& model, const ImportRequest& base)
{
    CWxProgressDlg dialog(parent, model, [&model] { return model.Pump(); });
    model.SetWake(dialog.GetWake());
    model.Start(base);
    dialog.ShowModel();
    // An import that has already ended is not shown: the loop is left only through a later
    // ShowModel, and no further wake may come.
    if (!model.IsEnded())
        dialog.ShowModal();
}

std::string LoadSummaryTemplate()
{
#ifdef EDITOR_HAS_RESOURCES
    // The resource bytes are copied by length, so they need no terminating zero.
    const auto bytes = TxFindResource(g_txResources_editor, kHtmlResourceType, kSummaryTemplateId);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
#else
    return std::string();
#endif
}

void RunSummaryDialogs(wxWindow* parent, CTxBasicDominoSet* set, const std::function<void(const std::string&)>& show)
{
    RunSummaryCommand(
        set, LoadSummaryTemplate(),
        [parent](CGenerateSummaryModel& model) {
            CWxProgressDlg dialog(parent, model, [&model] { return model.Pump(); });
            // The wake is set before Start, so the worker has it from its first message.
            model.SetWake(dialog.GetWake());
            model.Start();
            dialog.ShowModel();
            dialog.ShowModal();
        },
        show);
}

CWxSummaryDlg::CWxSummaryDlg(wxWindow* parent, const std::string& path)
    : wxDialog(parent, wxID_ANY, "Summary", wxDefaultPosition, wxSize(kSummaryWidth, kSummaryHeight),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_pPage = new wxHtmlWindow(this, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_pPage, 1, wxEXPAND | wxALL, kSpacing);
    column->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, kSpacing);
    SetSizer(column);
    // The page is read here and handed over as HTML: the window's own file loading picks the
    // kind by the system's file types, which a bare system may not know ".htm" among.
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty text, which gives a blank page.
    m_pPage->SetPage(wxString::FromUTF8(text));
}

wxString CWxSummaryDlg::GetPageText() const
{
    return m_pPage->ToText();
}

} // namespace editor
