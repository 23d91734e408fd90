// The thumbnail tests' stand-ins for a window's parent and the editor around it: a parent that
// records every notice (and tags each new thumbnail), and a host over the tests' packs that
// records what the kinds asked of the document and the frame.
#pragma once

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CTxThumbRenderWnd.h"
#include "TxBasicDominoSet.h"
#include "TxContentPack.h"

namespace thumbtest
{
using namespace editor;

// Answers thumbnail windows from plain public fields and keeps what they ask for in vectors and
// counters. A test fills the fields first, drives the window, then reads the records; optional
// callbacks let it step in during a notice or a material import. Packs, levels and materials are
// borrowed pointers: no reference is taken or released here, so whoever made them must keep them
// alive while a window can still ask.
class RecordingParent : public IThumbParent
{
public:
    // The notice is stored before the callback runs, so onSend already finds it at the end of
    // sent. Only creation notices get a number, starting at 1; the others return 0.
    std::intptr_t SendNotice(const ThumbNotice& notice) override
    {
        sent.push_back(notice);
        if (onSend)
            onSend(notice);
        return notice.message == EThumbNotice::ThumbnailCreated ? ++tags : 0;
    }
    // Kept apart from sent and never delivered: onSend does not run for a posted notice.
    void PostNotice(const ThumbNotice& notice) override { posted.push_back(notice); }
    void InvalidateParent() override { ++invalidated; }
    // Returns at once with the payload copied; no drop follows unless the test makes one.
    void RunDrag(const std::vector<std::uint8_t>& payload) override { drags.push_back(payload); }

    // The sent notices other than thumbnail creation, by number.
    std::vector<EThumbNotice> Sent() const
    {
        std::vector<EThumbNotice> out;
        for (const ThumbNotice& notice : sent)
            if (notice.message != EThumbNotice::ThumbnailCreated)
                out.push_back(notice.message);
        return out;
    }
    // Leaves tags, invalidated and onSend alone, so thumbnails created after a clear still get
    // numbers not used before.
    void Clear()
    {
        sent.clear();
        posted.clear();
        drags.clear();
    }

    std::vector<ThumbNotice> sent;
    std::vector<ThumbNotice> posted;
    std::vector<std::vector<std::uint8_t>> drags;
    std::function<void(const ThumbNotice&)> onSend;
    int invalidated = 0;
    std::intptr_t tags = 0;
};

class FakeHost : public IThumbHost
{
public:
    int GetEditorMode() override { return mode; }
    CTxContentPack* GetDocumentContentPack() override { return documentPack; }
    std::vector<CTxContentPack*> GetTemplateSetPacks() override { return setPacks; }
    // The active and the edited level are the same object here.
    CTxBasicDominoSet* GetActiveDominoSet() override { return level; }
    CTxBasicDominoSet* GetEditedDominoSet() override { return level; }
    bool IsPlaying() override { return playing; }
    // Hands out the stored map itself, so changes made by a window last and a test can open
    // categories beforehand. A kind asked for the first time gets an empty map.
    OpenCategoryMap& OpenCategories(EThumbKind kind) override { return open[int(kind)]; }
    // The first pack with the name wins, in the order of AllPacks: a material in a set pack hides
    // one of the same name in the level.
    CZelVMaterial* FindMaterial(const std::string& name) override
    {
        for (CTxContentPack* pack : AllPacks())
            if (CZelVMaterial* material = pack->GetMaterial(name.c_str()))
                return material;
        return nullptr;
    }
    CZelASoundClip* FindSoundClip(const std::string& name) override
    {
        for (CTxContentPack* pack : AllPacks())
            if (CZelASoundClip* clip = pack->GetSoundClip(name.c_str()))
                return clip;
        return nullptr;
    }
    std::string GetMaterialFileFilters() override { return "Pictures|*.png"; }
    std::string GetAudioFileFilters() override { return "Sounds|*.wav"; }
    bool ReloadMaterialFromFile(const std::string&, const std::string&) override { return false; }
    bool ReloadSoundClipFromFile(const std::string&, const std::string&) override { return false; }
    // No bitmaps or font by default; a test that needs real pictures overrides this in a derived
    // host.
    CZelVMaterial* LoadBitmapMaterial(int) override { return nullptr; }
    CZelVFont* LoadLabelFont() override { return nullptr; }
    CZelVMaterial* ImportMaterialFile(const std::string& path) override
    {
        // The working directory is noted before the callback runs, so the record shows where the
        // window stood when it asked.
        imports.push_back({path, std::filesystem::current_path().string()});
        return importMaterial ? importMaterial(path) : nullptr;
    }
    CZelASoundClip* ImportSoundClipFile(const std::string& path) override
    {
        imports.push_back({path, std::filesystem::current_path().string()});
        return nullptr;
    }
    void SetTemplateMaterialModified(const zelGUID&, int) override { ++modifiedMarks; }
    void RefreshViews() override { ++refreshes; }
    bool IsAddMachineToolCurrent() override { return addMachineTool; }
    // Changes what IsAddMachineToolCurrent answers next.
    void DeselectTool() override { addMachineTool = false; }
    void GetContextPoint(float point[3]) override
    {
        for (int i = 0; i < 3; ++i)
            point[i] = contextPoint[i];
    }
    void AddMachine(CTxMachineTemplate* machineTemplate, const float matrix[16]) override
    {
        placed.push_back(machineTemplate);
        // The size is taken from the member, 16 floats; the parameter is really a pointer, and its
        // sizeof would copy only a part. Each call overwrites the matrix, while placed keeps every
        // template.
        std::memcpy(placedMatrix, matrix, sizeof(placedMatrix));
        ++undoClears;
    }
    bool EditMaterial(CZelVMaterial*, bool readOnly) override
    {
        editedReadOnly.push_back(readOnly);
        return true;
    }
    // Notes the name and reports success without making a material, so FindMaterial will not find
    // the copy.
    bool CopyMaterial(CZelVMaterial*, const std::string& name) override
    {
        copies.push_back(name);
        return true;
    }

    // Builds a new list on each call: set packs, then the document's pack, then the level, with
    // null ones left out.
    std::vector<CTxContentPack*> AllPacks()
    {
        std::vector<CTxContentPack*> out = setPacks;
        if (documentPack != nullptr)
            out.push_back(documentPack);
        if (level != nullptr)
            out.push_back(level);
        return out;
    }

    struct Import
    {
        std::string path;
        std::string workingDirectory;
    };

    int mode = kEditorModeDominoSet;
    CTxContentPack* documentPack = nullptr;
    std::vector<CTxContentPack*> setPacks;
    CTxBasicDominoSet* level = nullptr;
    bool playing = false;
    std::map<int, OpenCategoryMap> open;
    std::vector<Import> imports;
    std::function<CZelVMaterial*(const std::string&)> importMaterial;
    int modifiedMarks = 0;
    int refreshes = 0;
    bool addMachineTool = false;
    float contextPoint[3] = {0, 0, 0};
    std::vector<CTxMachineTemplate*> placed;
    // All zeros until the first AddMachine, then the matrix of the latest one.
    float placedMatrix[16] = {};
    int undoClears = 0;
    std::vector<bool> editedReadOnly;
    std::vector<std::string> copies;
};

} // namespace thumbtest
