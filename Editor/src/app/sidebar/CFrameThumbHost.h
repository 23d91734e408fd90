// The main frame as the thumbnail windows see it (IThumbHost): the editor mode, the document's
// content pack, the core's machine-template sets, the active level (in content-pack mode the
// template chosen in the "Machines" browser), in-editor play, the open-category maps of the
// sidebar's browsers and their managers, the engines' items by name, the editor's bitmap
// resources, and the document operations of imports, reloads and placed machines.
//
// The frame owns the host and outlives it. Parts that wait on windows not there yet answer
// "nothing": no add-machine tool, the context point at the origin, the material editor and the
// material copy (which need the material editor and the 3D view's context) refused, and a reload
// from a file refused (the manager dialogs bring it). Interface thread only.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "IThumbHost.h"

class CTxMachineTemplate;
class CZelAudioEngine;

namespace editor
{
class CEditorMainFrame;

class CFrameThumbHost : public IThumbHost
{
public:
    explicit CFrameThumbHost(CEditorMainFrame& frame) : m_Frame(frame) {}

    // The application's audio engine (null: no sound); it outlives the frame.
    void SetAudioEngine(CZelAudioEngine* audio) { m_pAudio = audio; }
    CZelAudioEngine* GetAudioEngine() const { return m_pAudio; }
    // The template chosen in the "Machines" browser (null source or answer: none).
    void SetSelectedTemplateSource(std::function<CTxMachineTemplate*()> source)
    {
        m_SelectedTemplate = std::move(source);
    }
    CTxMachineTemplate* GetSelectedTemplate();
    // Told after an import put its item into the target pack, with the item's kind and name: the
    // browser of that kind reloads and selects it.
    void SetImported(std::function<void(EThumbKind, const std::string&)> imported) { m_Imported = std::move(imported); }
    // The pack an import goes to: the level itself in level editing, else the document's pack.
    CTxContentPack* GetImportTargetPack();
    // Puts an imported material (one reference, the caller's) into the target pack: the pack takes
    // that reference; when the pack already holds the GUID, the reference goes back and the pack's
    // material is the answer. Null without a target pack (the reference goes back too).
    CZelVMaterial* AddImportedMaterial(CZelVMaterial* material);
    // The same for a sound clip (the pack takes the reference, a clip of that name is replaced).
    CZelASoundClip* AddImportedSoundClip(CZelASoundClip* clip);

    int GetEditorMode() override;
    CTxContentPack* GetDocumentContentPack() override;
    std::vector<CTxContentPack*> GetTemplateSetPacks() override;
    CTxBasicDominoSet* GetActiveDominoSet() override;
    CTxBasicDominoSet* GetEditedDominoSet() override;
    bool IsPlaying() override;
    OpenCategoryMap& OpenCategories(EThumbKind kind) override { return m_Open[kind]; }

    CZelVMaterial* FindMaterial(const std::string& name) override;
    CZelASoundClip* FindSoundClip(const std::string& name) override;
    std::string GetMaterialFileFilters() override;
    std::string GetAudioFileFilters() override;
    bool ReloadMaterialFromFile(const std::string&, const std::string&) override { return false; }
    bool ReloadSoundClipFromFile(const std::string&, const std::string&) override { return false; }

    CZelVMaterial* LoadBitmapMaterial(int bitmapId) override;
    CZelVFont* LoadLabelFont() override { return nullptr; }

    CZelVMaterial* ImportMaterialFile(const std::string& path) override;
    CZelASoundClip* ImportSoundClipFile(const std::string& path) override;
    void SetTemplateMaterialModified(const zelGUID& guid, int modified) override;
    void RefreshViews() override;
    bool IsAddMachineToolCurrent() override { return false; }
    void DeselectTool() override;
    void GetContextPoint(float point[3]) override;
    void AddMachine(CTxMachineTemplate* machineTemplate, const float matrix[16]) override;
    // The material editor, as the program installs it (refused without one).
    void SetMaterialEditor(std::function<bool(CZelVMaterial*, bool)> edit) { m_EditMaterial = std::move(edit); }
    bool EditMaterial(CZelVMaterial* material, bool readOnly) override
    {
        return m_EditMaterial ? m_EditMaterial(material, readOnly) : false;
    }
    bool CopyMaterial(CZelVMaterial*, const std::string&) override { return false; }

private:
    // The packs a name is looked up in: the document's, the template sets', the active level.
    std::vector<CTxContentPack*> LookupPacks();

    CEditorMainFrame& m_Frame;
    std::function<bool(CZelVMaterial*, bool)> m_EditMaterial;
    CZelAudioEngine* m_pAudio = nullptr;
    std::function<CTxMachineTemplate*()> m_SelectedTemplate;
    std::function<void(EThumbKind, const std::string&)> m_Imported;
    std::map<EThumbKind, OpenCategoryMap> m_Open;
};

} // namespace editor
