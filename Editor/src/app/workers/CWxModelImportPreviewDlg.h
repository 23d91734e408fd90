// "Model Import Preview": the loaded model's parts as a ticked list beside a preview pane. The
// pane is made by the caller's factory (the program's draws the model in a render window with
// the 3D view's preview viewport; without one the pane stays empty) and is told through
// IModelPreviewView when to draw again and where to look. OK makes the ticked parts the level's
// objects (CModelImportPreviewModel::CreateWorldObjects); Cancel changes nothing. Interface
// thread only.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <wx/dialog.h>

#include "ModelImportPreview.h"
#include "edit/EditOperations.h"

class wxListCtrl;

namespace editor
{

// Makes the preview pane in parent over the window's model; the view it answers is the pane's.
using PreviewPaneFactory =
    std::function<wxWindow*(wxWindow* parent, CModelImportPreviewModel& model, IModelPreviewView*& view)>;

class CWxModelImportPreviewDlg : public wxDialog
{
public:
    CWxModelImportPreviewDlg(wxWindow* parent, const EditContext& context, CZelVModel* model,
                             const PreviewPaneFactory& pane);
    ~CWxModelImportPreviewDlg() override;
    CModelImportPreviewModel& GetModel() { return m_Model; }
    wxListCtrl* GetParts() const { return m_pParts; }
    // The factory's pane (the empty panel without one).
    wxWindow* GetPreviewPane() const { return m_pPreview; }

private:
    CModelImportPreviewModel m_Model;
    wxListCtrl* m_pParts = nullptr;
    wxWindow* m_pPreview = nullptr;
};

// The dialog run modally: on OK the objects made, nothing on Cancel.
std::optional<std::vector<CTxWorldObject*>> RunModelImportPreview(wxWindow* parent, const EditContext& context,
                                                                  CZelVModel* model, const PreviewPaneFactory& pane);

} // namespace editor
