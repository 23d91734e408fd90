/*
 * Edits one material through a private working copy and writes the result back on OK. SetMaterial
 * fills the copy and both code texts, the getters supply the controls' first values, and
 * FinishFilling then lets edits count. Control edits go straight to the copy and some refresh the
 * title, while program text waits in m_strCode until a page is applied. ApplyChanges takes its
 * values from the copy but the programs from m_strCode. The flag m_bBuildMessagesShown ties
 * applying to painting: build messages are handed out once per apply.
 */
#include "CMaterialEditorModel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "CxImage.h"
#include "IEditorUi.h"
#include "TxMachine.h"
#include "zelCheck.h"
#include "zelFileStream.h"
#include "zelTime.h"
#include "zelVMaterial.h"
#include "zelVShader.h"
#include "zelVTexture.h"
#include "zelVideoEngine.h"

namespace editor
{

namespace
{
constexpr float kByte = 255.0f;
constexpr float kPercent = 0.01f;

// Vertex is slot 0 and fragment slot 1 of m_strCode. SetMaterial and LoadShaderPreset write the
// same slots by number, so the order must match theirs.
std::size_t PageIndex(EShaderPage page)
{
    return page == EShaderPage::Vertex ? 0 : 1;
}

Color4 ColourOf(const CZelVMaterial& material, EMaterialColour which)
{
    switch (which)
    {
    // Specular leaves the switch for the final return, so each path yields a colour.
    case EMaterialColour::Ambient: return material.GetAmbientColor();
    case EMaterialColour::Diffuse: return material.GetDiffuseColor();
    case EMaterialColour::Specular: break;
    }
    return material.GetSpecularColor();
}

void SetColourOf(CZelVMaterial& material, EMaterialColour which, const Color4& colour)
{
    switch (which)
    {
    case EMaterialColour::Ambient: material.SetAmbientColor(colour); return;
    case EMaterialColour::Diffuse: material.SetDiffuseColor(colour); return;
    case EMaterialColour::Specular: material.SetSpecularColor(colour); return;
    }
}

// The leading whole number of the text, 0 without one (as the field's integer reading).
int LeadingInteger(const std::string& text)
{
    // Reading stops at the first character that is no digit: "75%" gives 75, "-5x" gives -5 and
    // "abc" gives 0.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

std::string TrimLineEnds(std::string text)
{
    // Strips the whole run at the end, so "\n" and "\r\n" both go; line ends inside the text stay.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}
} // namespace

CMaterialEditorModel::CMaterialEditorModel(MaterialEditorServices services) : m_Services(std::move(services))
{
    // The engine makes the working copy, the scratch material and the default programs, so it must
    // be there from the start. The member is tested because the argument has been moved from.
    ZEL_CHECK(m_Services.engine != nullptr, "the material editor needs the video engine");
}

CMaterialEditorModel::~CMaterialEditorModel()
{
    // Null when SetMaterial was never called.
    if (m_pWorking != nullptr)
        m_pWorking->Release();
}

void CMaterialEditorModel::SetMaterial(CZelVMaterial* material)
{
    // Slot 0 is used without a further test by the summary getters and by ApplyChanges, which
    // stamps its date.
    ZEL_CHECK(material != nullptr && material->GetTexture(0) != nullptr,
              "the material editor edits a material with a texture in slot 0");
    m_pMaterial = material;
    // A second call must give up the copy made for the earlier material, as this class holds one
    // reference to it.
    if (m_pWorking != nullptr)
        m_pWorking->Release();
    m_pWorking = m_Services.engine->CreateMaterial(nullptr, nullptr, nullptr);
    ZEL_CHECK(m_pWorking != nullptr, "the video engine makes the working copy");
    m_pWorking->SetAmbientColor(material->GetAmbientColor());
    m_pWorking->SetDiffuseColor(material->GetDiffuseColor());
    m_pWorking->SetSpecularColor(material->GetSpecularColor());
    // The copy is given the same texture objects, not duplicates. A layer without a matrix is
    // skipped and keeps what the new material came with.
    for (ZELDWORD layer = 0; layer < material->GetTextureCount(); ++layer)
    {
        m_pWorking->SetTexture(layer, material->GetTexture(layer));
        m_pWorking->SetTexEnv(layer, material->GetTexEnv(layer));
        if (const float* matrix = material->GetTexMatrix(layer))
            m_pWorking->SetTexMatrix(layer, matrix);
    }
    m_pWorking->SetVertexShaderScript(material->GetVertexShaderScript(), 1);
    m_pWorking->SetPixelShaderScript(material->GetPixelShaderScript(), 1);
    m_pWorking->SetShininess(material->GetShininess());
    m_pWorking->SetNormalMap(material->GetNormalMap());
    m_pWorking->SetMaterialMode(material->GetMaterialMode());
    m_pWorking->SetEnableShaders(material->GetEnableShaders());
    m_pWorking->SetZeroAlphaPelsTransparent(material->GetZeroAlphaPelsTransparent());
    m_pWorking->SetAllowMipmapping(material->GetAllowMipmapping());
    m_bBuildMessagesShown = false;
    // Filling starts again, so the shininess, opacity and mode handlers ignore changes until
    // FinishFilling.
    m_bFilling = true;
    // Comes after the scripts were copied, because GetInitialProgram looks in the working copy.
    m_strCode[0] = GetInitialProgram(EShaderPage::Vertex);
    m_strCode[1] = GetInitialProgram(EShaderPage::Fragment);
}

MaterialGeneralFields CMaterialEditorModel::GetGeneralFields() const
{
    ZEL_CHECK(m_pMaterial != nullptr, "SetMaterial before filling the controls");
    MaterialGeneralFields fields;
    char text[64];
    std::snprintf(text, sizeof text, "%.02f", static_cast<double>(m_pMaterial->GetShininess()));
    fields.shininess = text;
    fields.allowMipmapping = m_pMaterial->GetAllowMipmapping() != 0;
    fields.alphaTransparency = m_pMaterial->GetZeroAlphaPelsTransparent() != 0;
    // Only the ambient alpha is shown, although OnOpacityChanged writes all three: an alpha of
    // 0.755 shows as 75.
    fields.opacity = static_cast<int>(m_pMaterial->GetAmbientColor().a * 100.0f);
    const int mode = static_cast<int>(m_pMaterial->GetMaterialMode());
    // The engine's value is used as a box index, so one outside the three entries becomes -1.
    fields.mode = (mode >= 0 && mode <= 2) ? mode : -1;
    return fields;
}

std::string CMaterialEditorModel::GetSummarySize() const
{
    const CZelVTexture* texture = m_pMaterial->GetTexture(0);
    char text[64];
    std::snprintf(text, sizeof text, "%d x %d", static_cast<int>(texture->GetWidth()),
                  static_cast<int>(texture->GetHeight()));
    return text;
}

std::string CMaterialEditorModel::GetSummaryModified() const
{
    return TrimLineEnds(zelFormatTime(m_pMaterial->GetTexture(0)->GetLastModifiedDate()).GetString());
}

std::string CMaterialEditorModel::DefaultProgram(EShaderPage page, int type) const
{
    const auto shaderType = static_cast<zelVideoNamespace::EDefaultShaderType>(type);
    const CZelString text = page == EShaderPage::Vertex ? m_Services.engine->GetDefaultVertexShaderScript(shaderType)
                                                        : m_Services.engine->GetDefaultPixelShaderScript(shaderType);
    return text.GetString();
}

std::string CMaterialEditorModel::GetInitialProgram(EShaderPage page) const
{
    const CZelString& stored =
        page == EShaderPage::Vertex ? m_pWorking->GetVertexShaderScript() : m_pWorking->GetPixelShaderScript();
    // An empty program stands for the default one. This is the counterpart of StoredProgram, which
    // stores an empty text for the default while shaders are off.
    return stored.IsEmpty() ? DefaultProgram(page, zelVideoNamespace::ZEL_SHADER_DEFAULT) : stored.GetString();
}

void CMaterialEditorModel::FinishFilling()
{
    m_bFilling = false;
    // Set directly, because UpdateTitle returns early for a read-only editor and would leave its
    // title at the bare caption.
    m_strTitle = BaseTitle();
}

std::string CMaterialEditorModel::BaseTitle() const
{
    const char* name = m_pMaterial->GetName();
    // A null name must not reach the string concatenation; the title then ends after the dash.
    return std::string(m_bReadOnly ? "Material Editor (Read-Only) - " : "Material Editor - ") +
           (name != nullptr ? name : "");
}

bool CMaterialEditorModel::IsChanged() const
{
    // Compare answers 0 when the two materials differ.
    return m_pWorking->Compare(m_pMaterial) == 0;
}

void CMaterialEditorModel::UpdateTitle()
{
    if (m_bFilling || m_bReadOnly)
        return;
    m_strTitle = BaseTitle() + (IsChanged() ? "*" : "");
}

std::uint32_t CMaterialEditorModel::GetColour(EMaterialColour which) const
{
    const Color4 colour = ColourOf(*m_pWorking, which);
    // Truncates, so 0.5 x 255 = 127.5 becomes 127. The mask keeps a component below 0 or above 1
    // from spilling into the neighbouring bytes.
    const auto byte = [](float value) { return static_cast<std::uint32_t>(static_cast<int>(value * kByte)) & 0xFFu; };
    return byte(colour.r) | (byte(colour.g) << 8) | (byte(colour.b) << 16);
}

void CMaterialEditorModel::SetColour(EMaterialColour which, std::uint32_t colour)
{
    // Picking the colour already shown must not rewrite it: a stored 0.5 reads as 127, and 127 /
    // 255 would come back as about 0.498.
    if (colour == GetColour(which))
        return;
    // Starts from the current colour so that the alpha, which belongs to the opacity field,
    // survives.
    Color4 value = ColourOf(*m_pWorking, which);
    value.r = static_cast<float>(colour & 0xFFu) / kByte;
    value.g = static_cast<float>((colour >> 8) & 0xFFu) / kByte;
    value.b = static_cast<float>((colour >> 16) & 0xFFu) / kByte;
    SetColourOf(*m_pWorking, which, value);
    UpdateTitle();
}

void CMaterialEditorModel::OnShininessChanged(const std::string& text)
{
    // The field is filled with two decimals, so taking its text back while filling would replace
    // an exact 0.333 with 0.33.
    if (m_bFilling)
        return;
    m_pWorking->SetShininess(static_cast<float>(std::atof(text.c_str())));
}

bool CMaterialEditorModel::OnAlphaTransparencyClicked(bool checked)
{
    m_pWorking->SetZeroAlphaPelsTransparent(checked ? 1 : 0);
    UpdateTitle();
    return checked;
}

void CMaterialEditorModel::OnMipmappingClicked(bool checked)
{
    m_pWorking->SetAllowMipmapping(checked ? 1 : 0);
    UpdateTitle();
}

void CMaterialEditorModel::OnOpacityChanged(const std::string& text)
{
    // The field is filled from the ambient alpha alone. Taking it back while filling would level
    // differing alphas: ambient 0.5 and diffuse 1.0 would both end at 0.5.
    if (m_bFilling)
        return;
    // "75" gives 0.75. Empty text gives 0, so clearing the field sets all three alphas to 0 until
    // a number is typed.
    const float alpha = static_cast<float>(LeadingInteger(text)) * kPercent;
    for (EMaterialColour which : {EMaterialColour::Ambient, EMaterialColour::Diffuse, EMaterialColour::Specular})
    {
        Color4 colour = ColourOf(*m_pWorking, which);
        colour.a = alpha;
        SetColourOf(*m_pWorking, which, colour);
    }
    UpdateTitle();
}

void CMaterialEditorModel::OnModeChanged(int index)
{
    if (m_bFilling)
        return;
    // A box with nothing selected (index -1) also ends at 0, so the cast below receives only 0, 1
    // or 2.
    const int mode = (index == 1 || index == 2) ? index : 0;
    m_pWorking->SetMaterialMode(static_cast<zelVideoNamespace::EMaterialMode>(mode));
}

const std::string& CMaterialEditorModel::GetCodeText(EShaderPage page) const
{
    return m_strCode[PageIndex(page)];
}

void CMaterialEditorModel::SetCodeText(EShaderPage page, const std::string& text)
{
    // The working copy keeps its old program until ApplyPage. OK reads this text directly, so
    // typing that was not applied is stored too.
    m_strCode[PageIndex(page)] = text;
}

void CMaterialEditorModel::ApplyPage(EShaderPage page)
{
    const CZelString text(GetCodeText(page).c_str());
    if (page == EShaderPage::Vertex)
        m_pWorking->SetVertexShaderScript(text, 1);
    else
        m_pWorking->SetPixelShaderScript(text, 1);
    // A newly set program may have new build messages, so TakeBuildMessages may answer once more.
    m_bBuildMessagesShown = false;
}

void CMaterialEditorModel::ApplyPageScripts()
{
    ApplyPage(EShaderPage::Vertex);
    ApplyPage(EShaderPage::Fragment);
}

void CMaterialEditorModel::OnEnableShadersClicked(bool checked)
{
    m_pWorking->SetEnableShaders(checked ? 1 : 0);
    UpdateTitle();
    // Done whichever way the box went, which also brings typing not yet applied on either page
    // into the working copy.
    ApplyPageScripts();
}

bool CMaterialEditorModel::GetShadersEnabled() const
{
    return m_pWorking->GetEnableShaders() != 0;
}

void CMaterialEditorModel::LoadShaderPreset(int index)
{
    // The index goes on to the engine as its default shader type, so it is checked before
    // DefaultProgram casts it.
    ZEL_CHECK(index >= 0 && index < kShaderPresetCount, "a preset of the preset box");
    m_nPreset = index;
    // Replaces whatever was typed on both pages; the shaders flag stays as it is.
    m_strCode[0] = DefaultProgram(EShaderPage::Vertex, index);
    m_strCode[1] = DefaultProgram(EShaderPage::Fragment, index);
    ApplyPageScripts();
}

bool CMaterialEditorModel::TakeBuildMessages(std::string& vertex, std::string& fragment)
{
    // The caller's strings are left untouched here, so messages from an earlier answer are not
    // wiped by the next paint.
    if (m_bBuildMessagesShown)
        return false;
    vertex.clear();
    fragment.clear();
    if (CZelVShader* shader = m_pWorking->GetShader())
    {
        vertex = shader->GetVertexProgGenMsg().GetString();
        fragment = shader->GetPixelProgGenMsg().GetString();
    }
    // Set even when there was no shader, so the empty texts are also handed out only once per
    // apply.
    m_bBuildMessagesShown = true;
    return true;
}

bool CMaterialEditorModel::LoadNormalMap(const std::string& path)
{
    // The engine's loader drops the old map before it knows whether the file decodes and shows a
    // placeholder for one that does not: the file is decoded once here first, and read into a
    // scratch material, so that a file that cannot be read leaves the working copy alone.
    CxImage probe;
    const bool decodes = probe.Load(path.c_str(), 0) && probe.IsValid();
    CZelFileStream stream(CZelString(path.c_str()), ZEL_FILESTREAM_READ);
    // Stays null for a file that does not decode, which skips the engine's loader and leads
    // straight to the message.
    CZelVMaterial* scratch = decodes ? m_Services.engine->CreateMaterial(nullptr, nullptr, nullptr) : nullptr;
    bool loaded = false;
    if (scratch != nullptr)
    {
        if (stream.IsValid())
            scratch->LoadNormalMap(zelVideoNamespace::ZEL_MATERIAL_DETECT, &stream,
                                   static_cast<long>(stream.GetTotalStreamSize()));
        const CZelVTexture* map = scratch->GetNormalMap();
        // Judged by the map itself: a missing map or one without width or height counts as not
        // loaded.
        loaded = map != nullptr && map->GetWidth() > 0 && map->GetHeight() > 0;
        // Handed over while the scratch material still exists; its release below follows on
        // success and failure alike.
        if (loaded)
            m_pWorking->SetNormalMap(scratch->GetNormalMap());
        scratch->Release();
    }
    if (!loaded)
        GetEditorUi().MessageBox(kNormalMapUnreadable, kMaterialEditorCaption, {EMsgButtons::Ok, EMsgIcon::Warning});
    return loaded;
}

void CMaterialEditorModel::ResetNormalMap()
{
    // Only the working copy loses its map; the edited material keeps its own until OK.
    m_pWorking->SetNormalMap(nullptr);
}

std::string CMaterialEditorModel::StoredProgram(EShaderPage page) const
{
    const std::string& text = GetCodeText(page);
    // The comparison ignores case and always uses type 0, so a text taken from another preset is
    // normally kept in full even with shaders off.
    const bool isDefault =
        strcasecmp(text.c_str(), DefaultProgram(page, zelVideoNamespace::ZEL_SHADER_DEFAULT).c_str()) == 0;
    return (!GetShadersEnabled() && isDefault) ? std::string() : text;
}

// Mirrors SetMaterial except for the textures and their layer settings, which no handler here
// changes.
void CMaterialEditorModel::ApplyChanges()
{
    CZelVMaterial& material = *m_pMaterial;
    material.SetAmbientColor(m_pWorking->GetAmbientColor());
    material.SetDiffuseColor(m_pWorking->GetDiffuseColor());
    material.SetSpecularColor(m_pWorking->GetSpecularColor());
    material.SetVertexShaderScript(CZelString(StoredProgram(EShaderPage::Vertex).c_str()), 1);
    material.SetPixelShaderScript(CZelString(StoredProgram(EShaderPage::Fragment).c_str()), 1);
    material.SetShininess(m_pWorking->GetShininess());
    material.SetZeroAlphaPelsTransparent(m_pWorking->GetZeroAlphaPelsTransparent());
    material.SetAllowMipmapping(m_pWorking->GetAllowMipmapping());
    material.SetEnableShaders(m_pWorking->GetEnableShaders());
    // This is the date GetSummaryModified shows. It is stamped on each OK of an editable material,
    // with or without an edit.
    material.GetTexture(0)->SetLastModifiedDate(zelGetCurrentTime());
    material.SetNormalMap(m_pWorking->GetNormalMap());
    material.SetMaterialMode(m_pWorking->GetMaterialMode());
    // Must follow the copying above, since the flag's new value decides whether an alpha channel
    // is needed.
    if (material.GetZeroAlphaPelsTransparent() != 0)
    {
        const auto ensure = [&material] { material.EnsureAlphaChannel(); };
        if (m_Services.withPreviewContext)
            m_Services.withPreviewContext(ensure);
        else
            ensure();
    }
    // The set is told by GUID, and only after the material holds all its new values.
    if (m_Services.templateSet != nullptr)
        m_Services.templateSet->SetMaterialModifiedFlag(material.GetGUID(), 1);
}

void CMaterialEditorModel::Ok()
{
    if (!m_bReadOnly)
        ApplyChanges();
}

bool CMaterialEditorModel::ConfirmCancel() const
{
    // Closing needs no undo, because the edits so far went to the working copy and not to the
    // material.
    if (!IsChanged())
        return true;
    return GetEditorUi().MessageBox(kDiscardMaterialChanges, kMaterialEditorCaption,
                                    {EMsgButtons::YesNo, EMsgIcon::Question}) != EMsgAnswer::No;
}

} // namespace editor
