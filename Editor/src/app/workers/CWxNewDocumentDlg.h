// "New Domino Set": the template folders in a tree on the left, the selected folder's sets as
// 128 x 128 previews on the right ("Blank" first), filled by CNewDocumentModel's loader through
// the window's wake, and a header band over them. OK (or a double click on a row) gives the
// template path, empty for "Blank". Interface thread only.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "NewDocument.h"
#include "WorkerWake.h"

class wxImageList;
class wxListCtrl;
class wxPaintEvent;
class wxStaticBitmap;
class wxTreeCtrl;
class wxTreeItemId;

namespace editor
{

class CWxNewDocumentDlg : public wxDialog
{
public:
    CWxNewDocumentDlg(wxWindow* parent, const std::string& templatesRoot);
    ~CWxNewDocumentDlg() override;
    // After OK: the chosen set's path, empty for "Blank".
    const std::string& GetTemplatePath() const { return m_Path; }
    int GetDocumentType() const { return m_Model.GetDocumentType(); }
    // OK, Enter or a double click: the warning without a selection, else the window ends.
    void OnOk();

    CNewDocumentModel& GetModel() { return m_Model; }
    wxTreeCtrl* GetTree() const { return m_pTree; }
    wxListCtrl* GetList() const { return m_pList; }

private:
    void FillTree(const std::vector<TemplateFolder>& folders, const wxTreeItemId& parent);
    void OnFolderSelected();
    void OnRowFiled(int row);
    void PaintHeader(wxPaintEvent& event);

    CNewDocumentModel m_Model;
    std::string m_Path;
    wxTreeCtrl* m_pTree = nullptr;
    wxListCtrl* m_pList = nullptr;
    wxImageList* m_pPreviews = nullptr; // owned by the list
    wxStaticBitmap* m_pPicture = nullptr;
    CWorkerWake m_Wake;
};

// The frame's "&New...": the window run modally; the template path on OK ("" for a blank set),
// nothing on Cancel.
std::optional<std::string> RunNewDocumentDialog(wxWindow* parent, const std::string& templatesRoot);

} // namespace editor
