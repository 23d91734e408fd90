/*
 * Answers the thumbnail windows from the frame's document and the core's machine-template sets,
 * and brings their imports into the document. The editor mode decides which pack or level a
 * question means. Lookups by name walk one ordered list of packs and stop at the first hit. An
 * import is read by the edit operations, handed to the target pack and then reported through the
 * imported callback, if one is set.
 */
#include "CFrameThumbHost.h"

#include "EditorMainFrame.h"
#include "EditorSelection.h"
#include "ThumbDrag.h"
#include "ThumbResources.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxMachine.h"
#include "edit/EditOperations.h"
#include "zelAudioEngine.h"
#include "zelVMaterial.h"
#include "zelVideoEngine.h"

namespace editor
{

namespace
{

// What the import of a picture or a sound reads, as the file dialogs offer it.
constexpr const char* kMaterialFilters =
    "Pictures (*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.dds)|*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.dds|"
    "All Files (*.*)|*.*";
constexpr const char* kAudioFilters = "Sounds (*.wav;*.ogg)|*.wav;*.ogg|All Files (*.*)|*.*";

} // namespace

CTxMachineTemplate* CFrameThumbHost::GetSelectedTemplate()
{
    return m_SelectedTemplate ? m_SelectedTemplate() : nullptr;
}

int CFrameThumbHost::GetEditorMode()
{
    return m_Frame.GetEditorMode();
}

CTxContentPack* CFrameThumbHost::GetDocumentContentPack()
{
    // Null outside content-pack mode, so name lookups then begin with the template sets.
    if (GetEditorMode() != kEditorModeContentPack)
        return nullptr;
    return m_Frame.GetDocumentTemplateSet();
}

std::vector<CTxContentPack*> CFrameThumbHost::GetTemplateSetPacks()
{
    std::vector<CTxContentPack*> packs;
    // A missing list gives an empty result, and null entries are dropped here because the lookups
    // call through each pack without testing it.
    if (const T_ZELArray<CTxMachineTemplateSet*>* sets = TumbleMgr_GetMachineTemplateSetList())
        for (ZELDWORD i = 0; i < sets->GetSize(); ++i)
            if ((*sets)[i] != nullptr)
                packs.push_back((*sets)[i]);
    return packs;
}

CTxBasicDominoSet* CFrameThumbHost::GetActiveDominoSet()
{
    SelectionContext context;
    context.editorMode = GetEditorMode();
    context.documentSet = m_Frame.GetDocumentSet();
    context.selectedTemplate = GetSelectedTemplate();
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // argument, and hides the free function.
    return editor::GetActiveDominoSet(context);
}

CTxBasicDominoSet* CFrameThumbHost::GetEditedDominoSet()
{
    // In content-pack mode the edited level is the chosen template, so the answer is null while
    // none is chosen.
    if (GetEditorMode() == kEditorModeContentPack)
        return GetSelectedTemplate();
    return m_Frame.GetDocumentSet();
}

bool CFrameThumbHost::IsPlaying()
{
    return m_Frame.IsPlaying();
}

std::vector<CTxContentPack*> CFrameThumbHost::LookupPacks()
{
    // The order is the precedence of a name: with the same material name in the document's pack
    // and in a template set, the document's one is found. Duplicate packs are not removed; a
    // second pass over one only repeats a failed search.
    std::vector<CTxContentPack*> packs;
    if (CTxContentPack* own = GetDocumentContentPack())
        packs.push_back(own);
    for (CTxContentPack* pack : GetTemplateSetPacks())
        packs.push_back(pack);
    if (CTxBasicDominoSet* level = GetActiveDominoSet())
        packs.push_back(level);
    return packs;
}

CZelVMaterial* CFrameThumbHost::FindMaterial(const std::string& name)
{
    for (CTxContentPack* pack : LookupPacks())
        if (CZelVMaterial* material = pack->GetMaterial(name.c_str()))
            return material;
    return nullptr;
}

CZelASoundClip* CFrameThumbHost::FindSoundClip(const std::string& name)
{
    for (CTxContentPack* pack : LookupPacks())
        if (CZelASoundClip* clip = pack->GetSoundClip(name.c_str()))
            return clip;
    return nullptr;
}

std::string CFrameThumbHost::GetMaterialFileFilters()
{
    return kMaterialFilters;
}

std::string CFrameThumbHost::GetAudioFileFilters()
{
    return kAudioFilters;
}

CZelVMaterial* CFrameThumbHost::LoadBitmapMaterial(int bitmapId)
{
    CZelVideoEngine* video = m_Frame.GetViewVideoEngine();
    // Without a video engine there is nothing to load into, and the answer is null.
    return video != nullptr ? LoadEditorBitmapMaterial(*video, bitmapId) : nullptr;
}

CTxContentPack* CFrameThumbHost::GetImportTargetPack()
{
    // Unlike GetDocumentContentPack, this falls back to the document's template set in every mode
    // but level editing; callers still have to test for null.
    if (GetEditorMode() == kEditorModeDominoSet)
        return m_Frame.GetDocumentSet();
    return m_Frame.GetDocumentTemplateSet();
}

CZelVMaterial* CFrameThumbHost::AddImportedMaterial(CZelVMaterial* material)
{
    if (material == nullptr)
        return nullptr;
    CTxContentPack* pack = GetImportTargetPack();
    if (pack == nullptr)
    {
        // The caller's reference is used up on failure too, so the caller must not release the
        // material after a null answer.
        material->Release();
        return nullptr;
    }
    if (pack->HasMaterial(material->GetGUID()) != 0)
    {
        // The pack keeps its own; the copy read again is not kept alive by anyone.
        CZelVMaterial* held = pack->GetMaterial(material->GetGUID());
        // Released only after the lookup, which still reads the GUID from this copy.
        material->Release();
        material = held;
    }
    else
        pack->AddMaterial(material);
    // Also told when the pack already held the material. The name is then that of the held one,
    // which may differ from the imported copy's, so the browser can find it.
    if (m_Imported && material != nullptr)
        m_Imported(EThumbKind::Material, material->GetName() != nullptr ? material->GetName() : "");
    return material;
}

CZelASoundClip* CFrameThumbHost::AddImportedSoundClip(CZelASoundClip* clip)
{
    if (clip == nullptr)
        return nullptr;
    CTxContentPack* pack = GetImportTargetPack();
    if (pack == nullptr)
    {
        clip->Release();
        return nullptr;
    }
    // No GUID test here, unlike materials: the clip passed in is the one added, reported and
    // returned.
    pack->AddSoundClip(clip);
    if (m_Imported)
        m_Imported(EThumbKind::SoundClip, clip->GetName() != nullptr ? clip->GetName() : "");
    return clip;
}

CZelVMaterial* CFrameThumbHost::ImportMaterialFile(const std::string& path)
{
    const EditContext context = m_Frame.GetEditContext();
    if (context.doc == nullptr)
        return nullptr;
    // A failed read gives null, which AddImportedMaterial passes on without touching a pack or
    // calling the callback.
    return AddImportedMaterial(editor::ImportMaterialFile(context, path, 0));
}

CZelASoundClip* CFrameThumbHost::ImportSoundClipFile(const std::string& path)
{
    const EditContext context = m_Frame.GetEditContext();
    if (context.doc == nullptr)
        return nullptr;
    return AddImportedSoundClip(editor::ImportSoundClipFile(context, path, 0));
}

// Only sets the document's mark: a call with modified 0 leaves it alone, since other changes may
// still be unsaved. The GUID is not used.
void CFrameThumbHost::SetTemplateMaterialModified(const zelGUID&, int modified)
{
    // The document keeps one modified mark for its whole pack.
    if (GetEditorMode() == kEditorModeContentPack && modified != 0)
        m_Frame.GetDocument().SetModified(true);
}

void CFrameThumbHost::RefreshViews()
{
    m_Frame.RefreshViews();
}

void CFrameThumbHost::DeselectTool()
{
    m_Frame.SelectTool(nullptr);
}

void CFrameThumbHost::GetContextPoint(float point[3])
{
    for (int i = 0; i < 3; ++i)
        point[i] = 0.0f;
}

void CFrameThumbHost::AddMachine(CTxMachineTemplate* machineTemplate, const float matrix[16])
{
    const EditContext context = m_Frame.GetEditContext();
    // Without an open document or a template the request is dropped silently.
    if (context.doc == nullptr || machineTemplate == nullptr)
        return;
    editor::AddMachine(context, machineTemplate, matrix);
}

} // namespace editor
