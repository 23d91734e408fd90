/*
 * Shows the import model as two lists, the files and the catalogue of their materials, and runs
 * the import from them. User actions change the model first, and ShowRows then rebuilds both lists
 * from it, so a list index is also the model's index. During the run the wake calls Pump, which
 * moves status and bar on and ends the modal window once the model says it has ended. m_bFilling
 * keeps the rebuild's own tick events from being taken for the user's.
 */
#include "CWxImportBrowserDlg.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "IEditorUi.h"

namespace editor
{
namespace
{
constexpr int kSpacing = 8;
constexpr int kFileColumnWidth = 540;
constexpr int kNameColumnWidth = 280;
constexpr int kTypeColumnWidth = 100;
constexpr int kSourceColumnWidth = 250;
constexpr int kListHeight = 200;
// The buttons are bound by id on the dialog, so these values must differ from one another and from
// the stock ids.
enum EButtonId
{
    kAddFileId = wxID_HIGHEST + 1279,
    kRemoveId = wxID_HIGHEST + 1098,
    kSelectAllId = wxID_HIGHEST + 1266,
    kUnselectAllId = wxID_HIGHEST + 1099,
};
} // namespace

CWxImportBrowserDlg::CWxImportBrowserDlg(wxWindow* parent, const ImportRequest& base,
                                         std::vector<CTxContentPack*> packs,
                                         std::function<void(CZelVMaterial*)> onImported)
    : wxDialog(parent, wxID_ANY, kImportContentCaption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_Model(std::make_shared<CWorkerMailbox>(), base, std::move(onImported)), m_Packs(std::move(packs)),
      m_Wake([this] { Pump(); })
{
    // Half of kListHeight, 100 against the catalogue's 200; the catalogue also takes the spare
    // height when the window grows.
    m_pFiles = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(-1, kListHeight / 2), wxLC_REPORT);
    m_pFiles->AppendColumn("Filename", wxLIST_FORMAT_LEFT, kFileColumnWidth);
    m_pAdd = new wxButton(this, kAddFileId, "Add File...");
    m_pRemove = new wxButton(this, kRemoveId, "Remove Selected");
    auto* fileButtons = new wxBoxSizer(wxVERTICAL);
    fileButtons->Add(m_pAdd, 0, wxEXPAND | wxBOTTOM, kSpacing);
    fileButtons->Add(m_pRemove, 0, wxEXPAND);
    auto* files = new wxStaticBoxSizer(wxHORIZONTAL, this, "Files");
    files->Add(m_pFiles, 1, wxEXPAND | wxRIGHT, kSpacing);
    files->Add(fileButtons, 0);

    m_pCatalogue = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(-1, kListHeight), wxLC_REPORT);
    m_pCatalogue->EnableCheckBoxes();
    m_pCatalogue->AppendColumn("Name", wxLIST_FORMAT_LEFT, kNameColumnWidth);
    m_pCatalogue->AppendColumn("Type", wxLIST_FORMAT_LEFT, kTypeColumnWidth);
    m_pCatalogue->AppendColumn("Source", wxLIST_FORMAT_LEFT, kSourceColumnWidth);
    auto* ticks = new wxBoxSizer(wxHORIZONTAL);
    ticks->Add(new wxButton(this, kSelectAllId, "Select All"), 0, wxRIGHT, kSpacing);
    ticks->Add(new wxButton(this, kUnselectAllId, "Unselect All"), 0);
    auto* catalogue = new wxStaticBoxSizer(wxVERTICAL, this, "Catalog");
    catalogue->Add(m_pCatalogue, 1, wxEXPAND | wxBOTTOM, kSpacing);
    catalogue->Add(ticks, 0);

    m_pStatus = new wxStaticText(this, wxID_ANY, kImportBrowserFirstStatus);
    // A placeholder range; OnImport sets the real one when the run starts.
    m_pBar = new wxGauge(this, wxID_ANY, 1);
    m_pImport = new wxButton(this, wxID_OK, "Import");
    m_pImport->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_pImport, 0, wxRIGHT, kSpacing);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(files, 0, wxEXPAND | wxALL, kSpacing);
    column->Add(catalogue, 1, wxEXPAND | wxLEFT | wxRIGHT, kSpacing);
    column->Add(m_pStatus, 0, wxEXPAND | wxALL, kSpacing);
    column->Add(m_pBar, 0, wxEXPAND | wxLEFT | wxRIGHT, kSpacing);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, kSpacing);
    SetSizerAndFit(column);

    // Comes after the controls are made, since a wake leads to Pump, which writes to the status
    // and the bar.
    m_Model.SetWake(m_Wake.GetWake());
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddFile(); }, kAddFileId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemoveSelected(); }, kRemoveId);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // TickAll changes the model alone; the boxes on screen follow through ShowRows.
            m_Model.TickAll(true);
            ShowRows();
        },
        kSelectAllId);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            m_Model.TickAll(false);
            ShowRows();
        },
        kUnselectAllId);
    // No Skip here, so the stock OK handling does not close the window; it stays open through the
    // run until Pump ends it. "Cancel" is not bound and keeps the stock behaviour.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnImport(); }, wxID_OK);
    // CheckItem raises this event too, hence the test of m_bFilling. Without it a rebuild would
    // write ticks back to the model while its rows are being read.
    m_pCatalogue->Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent& event) {
        if (!m_bFilling)
            m_Model.SetTicked(static_cast<int>(event.GetIndex()), true);
    });
    m_pCatalogue->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this](wxListEvent& event) {
        if (!m_bFilling)
            m_Model.SetTicked(static_cast<int>(event.GetIndex()), false);
    });
    CentreOnParent();
}

// Members go in reverse order of declaration, so the wake goes before the model. Nothing here
// stops a run by hand.
CWxImportBrowserDlg::~CWxImportBrowserDlg() = default;

void CWxImportBrowserDlg::AddFile(const std::string& path)
{
    m_Model.AddFile(path, m_Packs);
    ShowRows();
}

void CWxImportBrowserDlg::OnAddFile()
{
    FileRequest request;
    request.open = true;
    request.filters = kImportBrowserFilter;
    // A cancelled file choice gives no path and leaves the model and the lists as they were.
    if (const std::optional<std::string> path = GetEditorUi().ChooseFile(request))
        AddFile(*path);
}

void CWxImportBrowserDlg::OnRemoveSelected()
{
    // The indices are gathered first and removed in one call, because removing files one by one
    // would shift the rows still to be visited. They come out ascending and without duplicates.
    std::vector<int> selected;
    for (long row = m_pFiles->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = m_pFiles->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        selected.push_back(static_cast<int>(row));
    m_Model.RemoveFiles(selected);
    ShowRows();
}

void CWxImportBrowserDlg::OnImport()
{
    // The file list must not change under a running import, and a second run must not start. The
    // buttons are not enabled again in this window.
    m_pAdd->Disable();
    m_pRemove->Disable();
    m_pImport->Disable();
    m_Model.StartImport();
    // Read after StartImport, so that it is the range of this run. A range of 0 becomes 1, which
    // keeps the gauge valid.
    m_pBar->SetRange(std::max(1, m_Model.GetBarRange()));
    m_pBar->SetValue(0);
}

void CWxImportBrowserDlg::Pump()
{
    m_Model.Pump();
    m_pStatus->SetLabel(wxString::FromUTF8(m_Model.GetStatus()));
    // Held to the gauge's range: position 7 on a range of 5 shows as 5.
    m_pBar->SetValue(std::min(m_Model.GetBarPosition(), m_pBar->GetRange()));
    if (m_Model.IsEnded() && IsModal())
        EndModal(wxID_OK);
}

// Clears and refills both lists in the model's order, which SetTicked and RemoveFiles depend on;
// sorting the rows on screen would break that. Selections are lost with the old rows.
void CWxImportBrowserDlg::ShowRows()
{
    m_bFilling = true;
    m_pFiles->DeleteAllItems();
    for (const std::string& file : m_Model.GetFiles())
        m_pFiles->InsertItem(m_pFiles->GetItemCount(), wxString::FromUTF8(file));
    m_pCatalogue->DeleteAllItems();
    for (const CatalogRow& row : m_Model.GetRows())
    {
        const long index = m_pCatalogue->InsertItem(m_pCatalogue->GetItemCount(), wxString::FromUTF8(row.name));
        m_pCatalogue->SetItem(index, 1, wxString::FromUTF8(row.type));
        m_pCatalogue->SetItem(index, 2, wxString::FromUTF8(row.source));
        m_pCatalogue->CheckItem(index, row.ticked);
    }
    // Cleared after the last CheckItem; left set, it would make the window ignore the user's
    // ticks.
    m_bFilling = false;
}

} // namespace editor
