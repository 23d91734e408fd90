/*
 * Builds the preview window around one model object shared by the parts list and the pane. The
 * constructor loads the parts, lets the factory make the pane over them, then lays out the list,
 * whose ticks go back to the model by part name. On OK the model makes the level's objects while
 * the dialog still lives.
 */
#include "CWxModelImportPreviewDlg.h"

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace editor
{
namespace
{
constexpr int kSpacing = 8;
constexpr int kListWidth = 200;
constexpr int kPaneWidth = 480;
constexpr int kPaneHeight = 360;
} // namespace

CWxModelImportPreviewDlg::CWxModelImportPreviewDlg(wxWindow* parent, const EditContext& context, CZelVModel* model,
                                                   const PreviewPaneFactory& pane)
    : wxDialog(parent, wxID_ANY, kModelImportPreviewCaption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_Model(context.set)
{
    // Stays set until the constructor's end, so the model can tell this set-up from later changes
    // by the user.
    m_Model.SetInitialising(true);
    m_Model.AddAllParts(model);
    m_Model.SetModel(model);
    IModelPreviewView* view = nullptr;
    // Without a factory view stays null, and SetView below is given that null.
    wxWindow* preview = pane ? pane(this, m_Model, view) : nullptr;
    if (preview == nullptr)
        preview = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(kPaneWidth, kPaneHeight));
    preview->SetMinSize(wxSize(kPaneWidth, kPaneHeight));
    m_pPreview = preview;
    m_Model.SetView(view);

    m_pParts = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(kListWidth, -1), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pParts->EnableCheckBoxes();
    m_pParts->AppendColumn("Name", wxLIST_FORMAT_LEFT, kListWidth);
    for (const ModelPart& part : m_Model.GetParts())
    {
        const long row = m_pParts->InsertItem(m_pParts->GetItemCount(), wxString::FromUTF8(part.name));
        // The tick handlers are bound further down, so these first ticks do not reach the model;
        // the list takes the parts as ticked there from the start.
        m_pParts->CheckItem(row, true);
    }
    // Captures the dialog, and is itself copied into both handlers because it is a local.
    const auto ticked = [this](wxListEvent& event, bool tick) {
        m_Model.SetPartTicked(m_pParts->GetItemText(event.GetIndex()).utf8_string(), tick);
    };
    m_pParts->Bind(wxEVT_LIST_ITEM_CHECKED, [ticked](wxListEvent& event) { ticked(event, true); });
    m_pParts->Bind(wxEVT_LIST_ITEM_UNCHECKED, [ticked](wxListEvent& event) { ticked(event, false); });

    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(m_pParts, 1, wxEXPAND | wxBOTTOM, kSpacing);
    side->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(preview, 1, wxEXPAND | wxALL, kSpacing);
    row->Add(side, 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, kSpacing);
    SetSizerAndFit(row);
    m_Model.FrameCamera();
    // The main window's size, centred.
    if (parent != nullptr)
        SetSize(parent->GetSize());
    CentreOnParent();
    m_Model.SetInitialising(false);
}

// Left to the base class, the children would be destroyed after m_Model, which is a member. The
// view is cleared first, so the model keeps no pointer into a pane that is going.
CWxModelImportPreviewDlg::~CWxModelImportPreviewDlg()
{
    // The pane draws the model's parts: it goes while the model is still there.
    m_Model.SetView(nullptr);
    DestroyChildren();
}

std::optional<std::vector<CTxWorldObject*>> RunModelImportPreview(wxWindow* parent, const EditContext& context,
                                                                  CZelVModel* model, const PreviewPaneFactory& pane)
{
    CWxModelImportPreviewDlg dialog(parent, context, model, pane);
    // Any answer but OK returns before the model is asked to make objects.
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetModel().CreateWorldObjects(context);
}

} // namespace editor
