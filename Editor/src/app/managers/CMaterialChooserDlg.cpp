/*
 * Puts a CMaterialChooser into a modal dialog and gives it a small adapter through which it can
 * create the palette and read the selection. ShowModal raises the init event, which runs Start;
 * Start and PressOk both pass that adapter to the chooser. The palette made by the factory is kept
 * in the dialog, where the adapter finds it again.
 */
#include "CMaterialChooserDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>

#include "CTxMaterialThumbRenderWnd.h"
#include "CWxThumbWindow.h"
#include "IThumbHost.h"

namespace editor
{

namespace
{
const wxSize kChooserSize(420, 460);
} // namespace

CMaterialChooserDlg::CMaterialChooserDlg(wxWindow* parent, CMaterialChooser& chooser, PaletteFactory makePalette)
    : wxDialog(parent, wxID_ANY, kMaterialChooserCaption, wxDefaultPosition, kChooserSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_chooser(chooser), m_makePalette(std::move(makePalette))
{
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    // The event is not skipped, so wxDialog's own OK handling does not end the dialog a second
    // time; Cancel is left to that default handling.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(cancel, 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->AddStretchSpacer(1);
    top->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizer(top);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        // The modal loop is not yet running while this event is handled, so the close is queued
        // until it is.
        if (!Start())
            CallAfter([this] { EndModal(wxID_CANCEL); });
        event.Skip();
    });
}

bool CMaterialChooserDlg::Start()
{
    return m_chooser.OnInit(m_adapter);
}

bool CMaterialChooserDlg::CPalette::Create()
{
    CWxThumbWindow*& palette = m_dialog.m_palette;
    palette = m_dialog.m_makePalette ? m_dialog.m_makePalette(&m_dialog) : nullptr;
    if (palette == nullptr)
        return false;
    const wxSize client = m_dialog.GetClientSize();
    // Placed by hand over the area the stretch spacer leaves free; the clamp stops a very low
    // window from giving a negative height.
    palette->SetSize(0, 0, client.GetWidth(), std::max(0, client.GetHeight() - kChooserButtonStrip));
    palette->Show();
    palette->Refresh(true);
    return true;
}

CZelVMaterial* CMaterialChooserDlg::CPalette::GetSelectedMaterial()
{
    CWxThumbWindow* palette = m_dialog.m_palette;
    if (palette == nullptr)
        return nullptr;
    // The cast is unchecked: it relies on a palette made with material thumbnails, as
    // RunMaterialChooser's factory does.
    auto* selected = static_cast<CTxMaterialRenderThumbnail*>(palette->GetThumbs().GetSelected());
    return selected != nullptr ? selected->GetMaterial() : nullptr;
}

void CMaterialChooserDlg::PressOk()
{
    m_chooser.OnOk(m_adapter);
    EndModal(wxID_OK);
}

CZelVMaterial* RunMaterialChooser(wxWindow* owner, CZelVideoEngine* engine, IThumbHost& host, CZelVMaterial* initial)
{
    return PickMaterial(initial, [&](CMaterialChooser& chooser) {
        CMaterialChooserDlg dialog(owner, chooser, [engine, &host](wxWindow* parent) {
            return new CWxThumbWindow(
                parent, engine,
                [&host](IThumbParent& thumbParent) {
                    return std::make_unique<CTxMaterialThumbRenderWnd>(thumbParent, host, true);
                },
                wxDefaultPosition, wxDefaultSize);
        });
        // The result of ShowModal is not used; the choice travels through chooser, which outlives
        // this dialog.
        dialog.ShowModal();
    });
}

} // namespace editor
