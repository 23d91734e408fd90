// The material editor without its windows: a private working copy of one video-engine material
// that every page edits and the preview draws, and the rules of OK, Cancel and the title.
//
// Rules kept here: the material changes only on OK, never when read-only, and then exactly to
// what the editor shows (colours with the opacity in their alpha, the shininess field, the code
// views' texts, flags, mode and normal map); "changed" (the "*" in the title, the question on
// Cancel) is CZelVMaterial::Compare between the two, which leaves programs, the shaders flag and
// the normal map out; with shaders off a code view still holding the engine's default program
// stores an empty program. The material is not owned and must outlive the model; the working
// copy is. Interface thread only.
#pragma once

#include <functional>
#include <string>

#include "zelVideoTypes.h"

class CTxMachineTemplateSet;
class CZelVMaterial;
class CZelVideoEngine;

namespace editor
{

enum class EShaderPage
{
    Vertex,
    Fragment,
};

enum class EMaterialColour
{
    Ambient,
    Diffuse,
    Specular,
};

// The General page's fields as the editor fills them.
struct MaterialGeneralFields
{
    std::string shininess; // "%.02f"
    bool allowMipmapping = false;
    bool alphaTransparency = false;
    int opacity = 0; // ambient alpha x 100, truncated
    int mode = -1;   // 0..2, -1 leaves the box as it is
};

constexpr const char* kMaterialEditorCaption = "Material Editor";
constexpr const char* kDiscardMaterialChanges =
    "You have made changes to the material. Are you sure you wish to discard them?";
constexpr const char* kNormalMapUnreadable = "The normal map could not be read from that file.";
constexpr int kShaderPresetCount = 3;

struct MaterialEditorServices
{
    CZelVideoEngine* engine = nullptr;
    // The document's template set, in which OK marks the material modified (null outside a
    // content pack).
    CTxMachineTemplateSet* templateSet = nullptr;
    // Runs the work with the preview's render context current (giving a texture its alpha
    // channel needs one); without it the work runs in the current context.
    std::function<void(const std::function<void()>&)> withPreviewContext;
};

class CMaterialEditorModel
{
public:
    explicit CMaterialEditorModel(MaterialEditorServices services);
    ~CMaterialEditorModel();
    CMaterialEditorModel(const CMaterialEditorModel&) = delete;
    CMaterialEditorModel& operator=(const CMaterialEditorModel&) = delete;

    // The material to edit: it must have a texture in slot 0. Makes the working copy.
    void SetMaterial(CZelVMaterial* material);
    void SetReadOnly(bool readOnly) { m_bReadOnly = readOnly; }
    bool IsReadOnly() const { return m_bReadOnly; }
    CZelVMaterial* GetMaterial() const { return m_pMaterial; }
    CZelVMaterial* GetWorkingMaterial() const { return m_pWorking; }

    // ---- filling: the controls' first values, then FinishFilling (edits count from then on)
    bool IsFillingControls() const { return m_bFilling; }
    MaterialGeneralFields GetGeneralFields() const;
    std::string GetSummarySize() const;     // "%d x %d" of texture 0
    std::string GetSummaryModified() const; // texture 0's date, without trailing line ends
    // The working copy's program, or the engine's default program of type 0 when it is empty.
    std::string GetInitialProgram(EShaderPage page) const;
    void FinishFilling();

    // The title: "Material Editor - %s" or "Material Editor (Read-Only) - %s", with "*" while the
    // working copy differs. Recomputed by the edits that update it, never when read-only.
    const std::string& GetTitle() const { return m_strTitle; }
    bool IsChanged() const;

    // ---- General page
    // 0x00BBGGRR of a colour of the working copy (components x 255, truncated).
    std::uint32_t GetColour(EMaterialColour which) const;
    // The picked colour: red, green and blue from its bytes, alpha kept.
    void SetColour(EMaterialColour which, std::uint32_t colour);
    // Leading decimal digits; text that is no number gives 0. The title is not updated.
    void OnShininessChanged(const std::string& text);
    // Answers whether the opacity field is enabled (exactly while checked); alphas are kept.
    bool OnAlphaTransparencyClicked(bool checked);
    void OnMipmappingClicked(bool checked);
    // The signed whole number (0 for no number) x 0.01 becomes the alpha of all three colours.
    void OnOpacityChanged(const std::string& text);
    // Index 1 environment mirror, 2 perfect mirror, anything else normal. No title update.
    void OnModeChanged(int index);

    // ---- shader pages: the code views' texts live here, the working copy takes them on Apply
    const std::string& GetCodeText(EShaderPage page) const;
    void SetCodeText(EShaderPage page, const std::string& text);
    // "Update" or leaving the page: the page's text becomes the working copy's program.
    void ApplyPage(EShaderPage page);
    // Both pages' texts to the working copy.
    void ApplyPageScripts();
    void OnEnableShadersClicked(bool checked);
    bool GetShadersEnabled() const;
    // Both code views take the engine's program pair of that type (0 to 2) and are applied.
    void LoadShaderPreset(int index);
    int GetPresetIndex() const { return m_nPreset; }
    // After a preview paint: the shader's build messages when they have not been shown since the
    // last apply (false otherwise; empty texts without a shader).
    bool TakeBuildMessages(std::string& vertex, std::string& fragment);

    // ---- Normal Map page
    // Loads the file as the working copy's normal map; an unreadable file changes nothing and
    // shows a message. False when nothing was loaded.
    bool LoadNormalMap(const std::string& path);
    void ResetNormalMap();

    // ---- closing
    // OK: the material takes the working copy unless read-only.
    void Ok();
    // The Cancel button: true when the editor may close (unchanged, or the discard question not
    // answered No).
    bool ConfirmCancel() const;

private:
    void UpdateTitle();
    std::string BaseTitle() const;
    void ApplyChanges();
    std::string StoredProgram(EShaderPage page) const;
    std::string DefaultProgram(EShaderPage page, int type) const;

    MaterialEditorServices m_Services;
    CZelVMaterial* m_pMaterial = nullptr; // not owned
    CZelVMaterial* m_pWorking = nullptr;  // one reference, ours
    bool m_bReadOnly = false;
    bool m_bFilling = true;
    bool m_bBuildMessagesShown = false;
    int m_nPreset = 0;
    std::string m_strTitle = kMaterialEditorCaption;
    std::string m_strCode[2];
};

} // namespace editor
