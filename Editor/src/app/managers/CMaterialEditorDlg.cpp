/*
 * Builds the material editor's controls and carries the user's actions to m_model, which holds the
 * working copy that the preview draws. The constructor sets up the model first, then builds the
 * preview and pages, then fills the controls and finally disables them for a read-only material.
 * From then on the handlers pass values to the model and ask for a new title or preview. Shader
 * text reaches the model at every edit, while ApplyPage runs on Update and on leaving a shader
 * page. Notices from the render window drive the painting, and build messages are fetched after
 * each painted frame.
 */
#include "CMaterialEditorDlg.h"

#include <initializer_list>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "CTxCodeEditCtrl.h"
#include "CWxRenderWindow.h"
#include "EditorWxShared.h"
#include "IEditorUi.h"
#include "ThumbEvents.h"
#include "TxVolume.h"
#include "MaterialPreviewPainter.h"
#include "zelVContext.h"
#include "zelVMaterial.h"
#include "zelVideoEngine.h"

namespace editor
{

namespace
{
constexpr int kPreviewSide = 220;
constexpr std::uint32_t kSphereDetail = 24;
// Positions of the vertex and fragment pages in m_pages, so they must follow the order of the
// AddPage calls in the constructor, where 0 is General and 3 is Normal Map.
constexpr int kShaderPageIndex[2] = {1, 2};
// The list position is what the handlers pass to the model, for presets and modes alike, so
// reordering a list changes what a choice means.
const char* const kPresetNames[] = {"Standard", "Env. Mirror", "Perfect Mirror"};
const char* const kModeNames[] = {"Normal", "Env. Mirror", "Perfect Mirror"};
const char* const kColourNames[] = {"Ambient", "Diffuse", "Specular"};

wxString Wx(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// The code view's text with every line end as carriage return plus line feed.
std::string CodeText(const wxStyledTextCtrl& view)
{
    std::string out;
    for (char c : Utf8(view.GetText()))
    {
        // Existing carriage returns are dropped and one is put back before each line feed, so
        // "a\r\nb" and "a\nb" both come out as "a\r\nb" and no line end gets two.
        if (c == '\r')
            continue;
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void SetViewText(wxStyledTextCtrl& view, const std::string& text)
{
    // Scintilla ignores SetText on a read-only view, so the flag is lifted for the change and then
    // put back; the Output views depend on this. On a code view the change also raises
    // wxEVT_STC_MODIFIED, which sends the new text on to the model.
    const bool readOnly = view.GetReadOnly();
    view.SetReadOnly(false);
    view.SetText(Wx(text));
    view.SetReadOnly(readOnly);
    view.GotoPos(0);
}
} // namespace

CMaterialEditorDlg::CMaterialEditorDlg(wxWindow* parent, CZelVideoEngine* engine, CZelVMaterial* material,
                                       bool readOnly, CTxMachineTemplateSet* templateSet)
    : wxDialog(parent, wxID_ANY, kMaterialEditorCaption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(MaterialEditorServices{engine, templateSet,
                                     [this](const std::function<void()>& work) {
                                         // Work the model hands over runs inside a preview frame
                                         // when one can be begun. Otherwise, as while m_preview is
                                         // still null during SetMaterial below, it runs directly,
                                         // so it is never dropped.
                                         if (m_preview != nullptr && m_preview->BeginFrame())
                                         {
                                             work();
                                             m_preview->EndFrame();
                                         }
                                         else
                                             work();
                                     }}),
      m_pEngine(engine)
{
    m_model.SetMaterial(material);
    m_model.SetReadOnly(readOnly);
    m_pSphere = new CTxSphereVolume(kSphereDetail);
    m_pSphere->BuildUnitSphere(kSphereDetail);

    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* summary = new wxStaticBoxSizer(wxVERTICAL, this, "Summary");
    const char* name = material->GetName();
    // The name may be null, and building a std::string from null is undefined, so an empty text is
    // shown instead.
    auto* nameField = new wxTextCtrl(this, 1001, Wx(name != nullptr ? name : ""));
    nameField->Disable();
    summary->Add(nameField, 0, wxEXPAND | wxALL, 2);
    summary->Add(
        new wxTextCtrl(this, 1214, Wx(m_model.GetSummarySize()), wxDefaultPosition, wxDefaultSize, wxTE_READONLY), 0,
        wxEXPAND | wxALL, 2);
    summary->Add(
        new wxTextCtrl(this, 1215, Wx(m_model.GetSummaryModified()), wxDefaultPosition, wxDefaultSize, wxTE_READONLY),
        0, wxEXPAND | wxALL, 2);
    left->Add(summary, 0, wxEXPAND | wxALL, 4);
    m_preview = new CWxRenderWindow(this, engine, wxDefaultPosition, wxSize(kPreviewSide, kPreviewSide));
    m_preview->GetRules().EnableViewportInput(true);
    left->Add(m_preview, 1, wxEXPAND | wxALL, 4);
    auto* perspective = new wxBoxSizer(wxHORIZONTAL);
    m_flat = new wxRadioButton(this, 1164, "Flat", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_sphere = new wxRadioButton(this, 1165, "Sphere");
    perspective->Add(new wxStaticText(this, wxID_ANY, "Perspective"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    perspective->Add(m_flat);
    perspective->Add(m_sphere);
    left->Add(perspective, 0, wxALL, 4);
    // SetValue raises no event, so this does not reach RefreshPreview, which would use the shader
    // pages' boxes before they exist.
    m_sphere->SetValue(true);
    for (wxRadioButton* button : {m_flat, m_sphere})
        button->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { RefreshPreview(); });

    m_pages = new wxNotebook(this, 1147);
    m_pages->AddPage(MakeGeneralPage(m_pages), "General", true);
    m_pages->AddPage(MakeShaderPage(m_pages, m_shader[0]), "Vertex Shaders");
    m_pages->AddPage(MakeShaderPage(m_pages, m_shader[1]), "Fragment Shaders");
    m_pages->AddPage(MakeNormalMapPage(m_pages), "Normal Map");
    m_pages->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [this](wxBookCtrlEvent& event) {
        OnPageChanging(event.GetOldSelection());
        event.Skip();
    });

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(left, 0, wxEXPAND);
    body->Add(m_pages, 1, wxEXPAND | wxALL, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    // An id other than wxID_CANCEL keeps wxDialog's default cancel handling out, so the button
    // goes through PressCancel and its question.
    auto* cancel = new wxButton(this, 1172, "Cancel");
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(cancel, 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND);
    top->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizerAndFit(top);
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressCancel(); });
    // Escape does nothing; the close box cancels at once without the question.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });
    Bind(EVT_RENDER_NOTICE, &CMaterialEditorDlg::OnRenderNotice, this);

    FillControls();
    ApplyReadOnly();
}

CMaterialEditorDlg::~CMaterialEditorDlg()
{
    if (m_pSphere != nullptr)
    {
        // Comes before Release, since giving up the reference may destroy the object.
        m_pSphere->DeleteUnitSphere();
        m_pSphere->Release();
    }
}

wxWindow* CMaterialEditorDlg::MakeGeneralPage(wxNotebook* book)
{
    auto* page = new wxPanel(book);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* colours = new wxStaticBoxSizer(wxHORIZONTAL, page, "Material Colors");
    // Some ids occur on more than one page: 1099 is also the normal map's Reset button, and 1002
    // is both a box here and the enable box of the shader pages. This works because handlers are
    // bound to the controls themselves; binding by id on the dialog would mix them up.
    const int ids[3] = {1148, 1098, 1099};
    for (int i = 0; i < 3; ++i)
    {
        m_colour[i] = new wxButton(page, ids[i], kColourNames[i]);
        // The loop index doubles as the EMaterialColour value, so ids and kColourNames must keep
        // the order of that enum.
        const auto which = static_cast<EMaterialColour>(i);
        m_colour[i]->Bind(wxEVT_BUTTON, [this, which](wxCommandEvent&) { OnColourButton(which); });
        colours->Add(m_colour[i], 0, wxALL, 2);
    }
    sizer->Add(colours, 0, wxEXPAND | wxALL, 4);
    auto* more = new wxStaticBoxSizer(wxVERTICAL, page, "Additional Properties");
    auto* grid = new wxFlexGridSizer(2, 4, 4);
    m_mode = new wxChoice(page, 1243);
    for (const char* mode : kModeNames)
        m_mode->Append(mode);
    m_shininess = new wxTextCtrl(page, 1188);
    m_opacity = new wxTextCtrl(page, 1106);
    grid->Add(new wxStaticText(page, wxID_ANY, "Mode"));
    grid->Add(m_mode);
    grid->Add(new wxStaticText(page, wxID_ANY, "Shininess"));
    grid->Add(m_shininess);
    grid->Add(new wxStaticText(page, wxID_ANY, "Opacity"));
    auto* opacity = new wxBoxSizer(wxHORIZONTAL);
    opacity->Add(m_opacity);
    opacity->Add(new wxStaticText(page, wxID_ANY, "%"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    grid->Add(opacity);
    more->Add(grid, 0, wxALL, 2);
    m_alpha = new wxCheckBox(page, 1002, "Alpha Transparency");
    m_mipmapping = new wxCheckBox(page, 1003, "Allow Mipmapping");
    more->Add(m_alpha, 0, wxALL, 2);
    more->Add(m_mipmapping, 0, wxALL, 2);
    sizer->Add(more, 0, wxEXPAND | wxALL, 4);
    page->SetSizer(sizer);

    // wxEVT_TEXT also fires when code calls SetValue, but not for ChangeValue, which FillControls
    // uses to fill the field without an echo.
    m_shininess->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        m_model.OnShininessChanged(Utf8(m_shininess->GetValue()));
        RefreshPreview();
    });
    m_opacity->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        m_model.OnOpacityChanged(Utf8(m_opacity->GetValue()));
        RefreshTitle();
        RefreshPreview();
    });
    m_alpha->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_opacity->Enable(m_model.OnAlphaTransparencyClicked(m_alpha->GetValue()));
        RefreshTitle();
    });
    m_mipmapping->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_model.OnMipmappingClicked(m_mipmapping->GetValue());
        RefreshTitle();
    });
    m_mode->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        m_model.OnModeChanged(m_mode->GetSelection());
        RefreshPreview();
    });
    return page;
}

wxWindow* CMaterialEditorDlg::MakeShaderPage(wxNotebook* book, ShaderPage& shader)
{
    auto* page = new wxPanel(book);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    shader.enable = new wxCheckBox(page, 1002, "Enable Shaders");
    shader.preset = new wxChoice(page, 1251);
    for (const char* preset : kPresetNames)
        shader.preset->Append(preset);
    shader.preset->SetSelection(0);
    auto* load = new wxButton(page, 1250, "Load Preset");
    auto* update = new wxButton(page, 1223, "Update");
    row->Add(shader.enable, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->Add(shader.preset, 0, wxALL, 2);
    row->Add(load, 0, wxALL, 2);
    row->Add(update, 0, wxALL, 2);
    sizer->Add(row);
    shader.views = new wxNotebook(page, 1264);
    shader.code = new CTxCodeEditCtrl(shader.views, shader.page == EShaderPage::Vertex ? 1221 : 271);
    AddShaderKeywords(*shader.code);
    shader.output = new wxStyledTextCtrl(shader.views, 270);
    shader.output->SetReadOnly(true);
    shader.views->AddPage(shader.code, "CodeView", true);
    shader.views->AddPage(shader.output, "Output");
    sizer->Add(shader.views, 1, wxEXPAND | wxALL, 2);
    shader.line = new wxStaticText(page, 1265, "");
    sizer->Add(shader.line, 0, wxALL, 2);
    page->SetSizer(sizer);

    // The handlers keep this pointer, which stays valid because shader is an element of m_shader,
    // a member of the dialog.
    ShaderPage* self = &shader;
    shader.code->Bind(wxEVT_STC_UPDATEUI, [this, self](wxStyledTextEvent& event) {
        self->line->SetLabel(wxString::Format("Line %d\n", self->code->GetCaretLine()));
        event.Skip();
    });
    // Keeps the model's text in step with the view at each change; applying it is left to
    // ApplyPage.
    shader.code->Bind(wxEVT_STC_MODIFIED, [this, self](wxStyledTextEvent& event) {
        m_model.SetCodeText(self->page, CodeText(*self->code));
        event.Skip();
    });
    shader.views->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [self](wxBookCtrlEvent& event) {
        // The line number belongs to CodeView, index 0; on Output, index 1, it is hidden.
        self->line->Show(event.GetSelection() == 0);
        event.Skip();
    });
    update->Bind(wxEVT_BUTTON, [this, self](wxCommandEvent&) {
        m_model.SetCodeText(self->page, CodeText(*self->code));
        m_model.ApplyPage(self->page);
        RefreshPreview();
    });
    shader.enable->Bind(wxEVT_CHECKBOX, [this, self](wxCommandEvent&) {
        for (ShaderPage& each : m_shader)
            m_model.SetCodeText(each.page, CodeText(*each.code));
        m_model.OnEnableShadersClicked(self->enable->GetValue());
        // Covers this page only. RefreshPreview below brings the other page's box and views in
        // line, and resets this box too if the model did not take the change.
        ApplyEnableRule(*self);
        RefreshTitle();
        RefreshPreview();
    });
    load->Bind(wxEVT_BUTTON, [this, self](wxCommandEvent&) {
        const int index = self->preset->GetSelection();
        // GetSelection gives wxNOT_FOUND, which is -1, when nothing is chosen; that counts as
        // preset 0.
        m_model.LoadShaderPreset(index < 0 ? 0 : index);
        for (ShaderPage& each : m_shader)
        {
            each.preset->SetSelection(m_model.GetPresetIndex());
            SetViewText(*each.code, m_model.GetCodeText(each.page));
        }
        RefreshPreview();
    });
    return page;
}

wxWindow* CMaterialEditorDlg::MakeNormalMapPage(wxNotebook* book)
{
    auto* page = new wxPanel(book);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_loadNormalMap = new wxButton(page, 1222, "Load...");
    m_resetNormalMap = new wxButton(page, 1099, "Reset");
    sizer->Add(m_loadNormalMap, 0, wxALL, 4);
    sizer->Add(m_resetNormalMap, 0, wxALL, 4);
    page->SetSizer(sizer);
    m_loadNormalMap->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        FileRequest request;
        request.open = true;
        request.caption = "Load Normal Map";
        request.filters = CZelVideoEngine::GetSupportedMaterialFormats();
        if (const std::optional<std::string> path = GetEditorUi().ChooseFile(request))
            m_model.LoadNormalMap(*path);
    });
    m_resetNormalMap->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_model.ResetNormalMap(); });
    return page;
}

// Copies the model's state into the controls without setting off their command handlers:
// ChangeValue on the text fields, and SetValue and SetSelection on the boxes and the list, raise
// no events. The code views are the exception, as SetViewText comes back through SetCodeText.
void CMaterialEditorDlg::FillControls()
{
    const MaterialGeneralFields fields = m_model.GetGeneralFields();
    m_shininess->ChangeValue(Wx(fields.shininess));
    m_mipmapping->SetValue(fields.allowMipmapping);
    m_alpha->SetValue(fields.alphaTransparency);
    m_opacity->ChangeValue(wxString::Format("%d", fields.opacity));
    // A negative mode leaves the list with nothing selected.
    if (fields.mode >= 0)
        m_mode->SetSelection(fields.mode);
    m_opacity->Enable(fields.alphaTransparency);
    for (ShaderPage& shader : m_shader)
    {
        shader.enable->SetValue(m_model.GetShadersEnabled());
        SetViewText(*shader.code, m_model.GetCodeText(shader.page));
        ApplyEnableRule(shader);
    }
    // Must follow the SetViewText calls, whose change events are still part of the filling.
    m_model.FinishFilling();
    RefreshTitle();
}

// Reads the flag once, so the model must have it before this runs. It only disables, and no other
// method enables these controls again, so they stay locked until the dialog closes.
void CMaterialEditorDlg::ApplyReadOnly()
{
    if (!m_model.IsReadOnly())
        return;
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_colour[0], m_colour[1], m_colour[2], m_shininess,
                                                              m_mode, m_alpha, m_mipmapping, m_shader[0].enable,
                                                              m_shader[1].enable, m_loadNormalMap, m_resetNormalMap})
        control->Disable();
}

void CMaterialEditorDlg::RefreshTitle()
{
    SetTitle(Wx(m_model.GetTitle()));
}

// Mirrors the box into both views, so the shader text can be edited only while the box is ticked.
void CMaterialEditorDlg::ApplyEnableRule(ShaderPage& page)
{
    const bool on = page.enable->GetValue();
    page.code->Enable(on);
    page.output->Enable(on);
}

// Asks for a repaint rather than drawing at once, then puts right each enable box that differs
// from the model. The two boxes show one shared setting: after a click that turns shaders on from
// the vertex page, the fragment page's box is still off, so it is ticked here and its views are
// enabled.
void CMaterialEditorDlg::RefreshPreview()
{
    m_preview->Refresh(false);
    for (ShaderPage& page : m_shader)
        if (page.enable->GetValue() != m_model.GetShadersEnabled())
        {
            page.enable->SetValue(m_model.GetShadersEnabled());
            ApplyEnableRule(page);
        }
}

void CMaterialEditorDlg::OnColourButton(EMaterialColour which)
{
    const std::uint32_t before = m_model.GetColour(which);
    const std::uint32_t chosen = PickColor(this, before);
    if (chosen == before)
        return;
    m_model.SetColour(which, chosen);
    RefreshTitle();
    RefreshPreview();
}

// Leaving a shader page does the same as its Update button: an oldPage of 1 applies the vertex
// text and 2 the fragment text, while 0 and 3 match nothing.
void CMaterialEditorDlg::OnPageChanging(int oldPage)
{
    for (ShaderPage& page : m_shader)
        if (oldPage == kShaderPageIndex[page.page == EShaderPage::Vertex ? 0 : 1])
        {
            m_model.SetCodeText(page.page, CodeText(*page.code));
            m_model.ApplyPage(page.page);
            RefreshPreview();
        }
}

bool CMaterialEditorDlg::PaintPreview()
{
    if (!m_preview->BeginFrame())
        return false;
    CZelVContext& context = *m_preview->GetContext();
    // Set up on the first successful paint, because the context is there to use only once
    // BeginFrame has succeeded; later paints reuse the light.
    if (m_pLight == nullptr)
        m_pLight = SetUpMaterialPreview(context);
    context.GetEngine()->BindUnboundMaterials(&context);
    const wxSize size = m_preview->GetClientSize();
    PaintMaterialPreview(context, m_pLight, m_model.GetWorkingMaterial(), m_pSphere, m_sphere->GetValue(),
                         size.GetWidth(), size.GetHeight());
    context.EndRender(m_preview->GetDevice());
    m_preview->EndFrame();
    // Fetched after the frame, so messages that a build during drawing leaves behind show up with
    // this same paint.
    ShowBuildMessages();
    return true;
}

void CMaterialEditorDlg::ShowBuildMessages()
{
    std::string vertex, fragment;
    if (!m_model.TakeBuildMessages(vertex, fragment))
        return;
    SetViewText(*m_shader[0].output, vertex);
    SetViewText(*m_shader[1].output, fragment);
}

// A paint notice is drawn at once; a drag only invalidates the window, so several drags can end in
// one repaint.
void CMaterialEditorDlg::OnRenderNotice(CRenderNoticeEvent& event)
{
    if (event.notice == ERenderNotice::Paint)
        PaintPreview();
    else if (event.notice == ERenderNotice::ViewportDrag)
        RefreshPreview();
}

void CMaterialEditorDlg::PressOk()
{
    // Takes the text of both views first, so Ok works on what is on screen even if Update was not
    // pressed.
    for (ShaderPage& page : m_shader)
        m_model.SetCodeText(page.page, CodeText(*page.code));
    m_model.Ok();
    EndModal(wxID_OK);
}

void CMaterialEditorDlg::PressCancel()
{
    if (m_model.ConfirmCancel())
        EndModal(wxID_CANCEL);
}

void CMaterialEditorDlg::SetOpacityText(const wxString& text)
{
    // SetValue, unlike ChangeValue, raises the text event, so the opacity handler runs and the
    // model changes as if the user had typed.
    m_opacity->SetValue(text);
}

void CMaterialEditorDlg::SetSphere(bool sphere)
{
    (sphere ? m_sphere : m_flat)->SetValue(true);
    // Setting a radio button from code raises no event, so the refresh has to be asked for here.
    RefreshPreview();
}

bool RunMaterialEditor(wxWindow* parent, CZelVideoEngine* engine, CZelVMaterial* material, bool readOnly,
                       CTxMachineTemplateSet* templateSet)
{
    CMaterialEditorDlg dialog(parent, engine, material, readOnly, templateSet);
    return dialog.ShowModal() == wxID_OK;
}

} // namespace editor
