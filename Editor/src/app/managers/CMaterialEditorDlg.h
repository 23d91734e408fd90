// The material editor window over CMaterialEditorModel: a "Summary" (name, texture size and
// date), the live preview ("Flat" or "Sphere") in a render window, and the pages "General",
// "Vertex Shaders", "Fragment Shaders" and "Normal Map". The pages' controls feed the model; the
// preview draws the model's working copy. Modal; interface thread only.
#pragma once

#include <memory>

#include <wx/dialog.h>

#include "CMaterialEditorModel.h"

class CTxMachineTemplateSet;
class CTxSphereVolume;
class CZelVLight;
class CZelVMaterial;
class CZelVideoEngine;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxNotebook;
class wxRadioButton;
class wxStaticText;
class wxStyledTextCtrl;
class wxTextCtrl;

namespace editor
{

class CRenderNoticeEvent;
class CTxCodeEditCtrl;
class CWxRenderWindow;

class CMaterialEditorDlg : public wxDialog
{
public:
    // The material must have a texture in slot 0 and outlive the window.
    CMaterialEditorDlg(wxWindow* parent, CZelVideoEngine* engine, CZelVMaterial* material, bool readOnly,
                       CTxMachineTemplateSet* templateSet);
    ~CMaterialEditorDlg() override;

    CMaterialEditorModel& GetModel() { return m_model; }
    CWxRenderWindow* GetPreview() const { return m_preview; }
    // Draws the preview now; false before its context exists.
    bool PaintPreview();
    // Presses as the user would: OK applies (unless read-only) and ends with wxID_OK; Cancel asks
    // when the working copy differs.
    void PressOk();
    void PressCancel();
    void SetOpacityText(const wxString& text);
    CTxCodeEditCtrl& GetCodeView(EShaderPage page) { return *m_shader[page == EShaderPage::Vertex ? 0 : 1].code; }
    wxNotebook& GetPages() { return *m_pages; }
    void SetSphere(bool sphere);

private:
    struct ShaderPage
    {
        EShaderPage page;
        CTxCodeEditCtrl* code = nullptr;
        wxStyledTextCtrl* output = nullptr;
        wxCheckBox* enable = nullptr;
        wxChoice* preset = nullptr;
        wxStaticText* line = nullptr;
        wxNotebook* views = nullptr;
    };

    wxWindow* MakeGeneralPage(wxNotebook* book);
    wxWindow* MakeShaderPage(wxNotebook* book, ShaderPage& page);
    wxWindow* MakeNormalMapPage(wxNotebook* book);
    void FillControls();
    void ApplyReadOnly();
    void RefreshTitle();
    void RefreshPreview();
    void ApplyEnableRule(ShaderPage& page);
    void OnRenderNotice(CRenderNoticeEvent& event);
    void OnPageChanging(int oldPage);
    void OnColourButton(EMaterialColour which);
    void ShowBuildMessages();

    CMaterialEditorModel m_model;
    CZelVideoEngine* m_pEngine;
    CTxSphereVolume* m_pSphere = nullptr; // one reference, ours
    CZelVLight* m_pLight = nullptr;       // the preview context's
    CWxRenderWindow* m_preview = nullptr;
    wxNotebook* m_pages = nullptr;
    wxRadioButton* m_sphere = nullptr;
    wxRadioButton* m_flat = nullptr;
    wxButton* m_colour[3] = {};
    wxChoice* m_mode = nullptr;
    wxTextCtrl* m_shininess = nullptr;
    wxCheckBox* m_alpha = nullptr;
    wxTextCtrl* m_opacity = nullptr;
    wxCheckBox* m_mipmapping = nullptr;
    wxButton* m_loadNormalMap = nullptr;
    wxButton* m_resetNormalMap = nullptr;
    ShaderPage m_shader[2] = {{EShaderPage::Vertex}, {EShaderPage::Fragment}};
};

// The material editor run modally; true when closed with OK.
bool RunMaterialEditor(wxWindow* parent, CZelVideoEngine* engine, CZelVMaterial* material, bool readOnly,
                       CTxMachineTemplateSet* templateSet);

} // namespace editor
