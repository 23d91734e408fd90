// The material chooser on wx ("Material Chooser"): the materials' thumbnail palette over its OK
// and Cancel buttons, around CMaterialChooser's rules. The palette is the material kind of the
// thumbnail window, as the sidebar's material browser shows it. Modal; interface thread only.
#pragma once

#include <functional>
#include <memory>

#include <wx/dialog.h>

#include "CMaterialChooser.h"

class CZelVideoEngine;

namespace editor
{

class CWxThumbWindow;
class IThumbHost;

class CMaterialChooserDlg : public wxDialog
{
public:
    // makePalette stands in for the palette's creation (null: it could not be made).
    using PaletteFactory = std::function<CWxThumbWindow*(wxWindow* parent)>;
    CMaterialChooserDlg(wxWindow* parent, CMaterialChooser& chooser, PaletteFactory makePalette);

    CWxThumbWindow* GetPalette() const { return m_palette; }
    // The window's start as ShowModal runs it; false when the palette could not be made (the
    // message was shown and the chooser closes as cancelled).
    bool Start();
    void PressOk();

private:
    // The palette as the chooser's rules see it.
    class CPalette : public IMaterialPalette
    {
    public:
        explicit CPalette(CMaterialChooserDlg& dialog) : m_dialog(dialog) {}
        bool Create() override;
        CZelVMaterial* GetSelectedMaterial() override;

    private:
        CMaterialChooserDlg& m_dialog;
    };

    CMaterialChooser& m_chooser;
    CPalette m_adapter{*this};
    PaletteFactory m_makePalette;
    CWxThumbWindow* m_palette = nullptr;
};

// The editor module's PickMaterial over the host's materials.
CZelVMaterial* RunMaterialChooser(wxWindow* owner, CZelVideoEngine* engine, IThumbHost& host, CZelVMaterial* initial);

} // namespace editor
