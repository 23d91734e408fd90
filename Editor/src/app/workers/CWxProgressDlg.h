// The progress windows over their toolkit-free models: the import window (CImportDlgModel), the
// summary generator (CGenerateSummaryModel), and the summary window that shows the page. A
// progress window is collapsed (411 x 74) with its log list hidden until "More >>"; Enter,
// Escape and the close box do nothing: only its worker's end, pumped through the window's wake,
// ends it. Interface thread only.
#pragma once

#include <functional>
#include <string>

#include <wx/dialog.h>

#include "CProgressDlgModel.h"
#include "WorkerWake.h"

class wxButton;
class wxGauge;
class wxHtmlWindow;
class wxListBox;
class CTxBasicDominoSet;

namespace editor
{

class CGenerateSummaryModel;

class CWxProgressDlg : public wxDialog
{
public:
    // pump runs the model's queued work and answers how much ran.
    CWxProgressDlg(wxWindow* parent, CProgressDlgModel& model, std::function<int()> pump);
    std::function<void()> GetWake() const { return m_Wake.GetWake(); }
    // Shows the model's caption, bar and log; ends the window once the model has ended.
    void ShowModel();
    // The "More >>" button, for tests.
    wxButton* GetMoreButton() const { return m_pMore; }
    wxGauge* GetBar() const { return m_pBar; }
    wxListBox* GetLogList() const { return m_pLog; }

private:
    void OnMore();
    void Pump();

    CProgressDlgModel& m_Model;
    std::function<int()> m_PumpModel;
    wxGauge* m_pBar = nullptr;
    wxListBox* m_pLog = nullptr;
    wxButton* m_pMore = nullptr;
    std::size_t m_nShownLines = 0;
    CWorkerWake m_Wake;
};

// The import window run modally over the model (started with base): what CImportDlgModel's
// runModal does in the program.
void RunImportDialog(wxWindow* parent, CImportDlgModel& model, const ImportRequest& base);
// The summary command in the program: the generator window, then show (the summary window in the
// program) with the written page, or the failure message. The template is the editor's HTML
// resource 417 (empty when missing).
void RunSummaryDialogs(wxWindow* parent, CTxBasicDominoSet* set, const std::function<void(const std::string&)>& show);
// The summary template of the editor's resources.
std::string LoadSummaryTemplate();

// "Summary": the page in an HTML window, and OK.
class CWxSummaryDlg : public wxDialog
{
public:
    CWxSummaryDlg(wxWindow* parent, const std::string& path);
    // The page as plain text (what a reader sees).
    wxString GetPageText() const;

private:
    wxHtmlWindow* m_pPage = nullptr;
};

} // namespace editor
