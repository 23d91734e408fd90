// "Import Content": the files added, the catalogue of their materials the editor lacks (ticked
// rows), and the run that imports the ticked ones through CImportBrowserModel, its steps and
// reports arriving through the window's wake. "Cancel" ends the window at any time. Interface
// thread only.
#pragma once

#include <vector>

#include <wx/dialog.h>

#include "ImportBrowser.h"
#include "WorkerWake.h"

class wxButton;
class wxGauge;
class wxListCtrl;
class wxStaticText;

namespace editor
{

class CWxImportBrowserDlg : public wxDialog
{
public:
    // packs: what the catalogue compares with; the imported materials go to onImported.
    CWxImportBrowserDlg(wxWindow* parent, const ImportRequest& base, std::vector<CTxContentPack*> packs,
                        std::function<void(CZelVMaterial*)> onImported);
    ~CWxImportBrowserDlg() override;

    void AddFile(const std::string& path);
    void OnAddFile();
    void OnRemoveSelected();
    void OnImport();
    CImportBrowserModel& GetModel() { return m_Model; }
    wxListCtrl* GetCatalogue() const { return m_pCatalogue; }

private:
    void Pump();
    void ShowRows();

    CImportBrowserModel m_Model;
    std::vector<CTxContentPack*> m_Packs;
    wxListCtrl* m_pFiles = nullptr;
    wxListCtrl* m_pCatalogue = nullptr;
    wxStaticText* m_pStatus = nullptr;
    wxGauge* m_pBar = nullptr;
    wxButton* m_pAdd = nullptr;
    wxButton* m_pRemove = nullptr;
    wxButton* m_pImport = nullptr;
    bool m_bFilling = false;
    CWorkerWake m_Wake;
};

} // namespace editor
