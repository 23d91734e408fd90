// Machines, machine templates and machine-template sets.
//
// A machine is a small level of its own (CTxMachine derives from the level container): objects,
// dominoes with their shared model, groups, template groups, joints and cords, and optionally a
// model. A machine template is the ready-made kind the editor and the items place: placing copies
// every object into the target level as one new group, so no machine object stays in the level.
// Templates live in machine-template sets (".ats" files), which are content packs: a set is read
// whole or only catalogued, and a catalogued set saves the templates and materials it never loaded
// by copying their records unchanged from its source file.
//
// Set file: one record 0x80000500 named after the set holding, in order, the category records
// (0x80000701 materials, 0x80000700 templates, 0x80000702 clips), the materials (0xC0000120), per
// template an optional template-group record 0x80000171 and the template's record 0x80000501, and
// the sound clips (0xC0000300).
#pragma once

#include <cstdint>
#include <map>

#include "TxBasicDominoSet.h"
#include "TxContentPack.h"
#include "TxObject.h"
#include "zelArray.h"
#include "zelGUID.h"
#include "zelString.h"

class CTxChunkSet;
class CTxMachineTemplate;
class CTxMachineTemplateSet;
class CTxProperty;
class CTxStream;
class CTxWorldObjectGroup;
class CZelVModel;

constexpr ZELDWORD TX_CHUNK_MACHINE_MODEL = 0x80000503u;
constexpr ZELDWORD TX_CHUNK_MACHINE_MATERIAL = 0x80000104u;
constexpr ZELDWORD TX_CHUNK_MACHINE_TEMPLATE_GROUP_ID = 0x80000171u;
constexpr ZELDWORD TX_CHUNK_MACHINE_SCRIPT_TYPE = 0x80000141u;
constexpr ZELDWORD TX_CHUNK_MACHINE_CONSTRUCTOR_NAME = 0x80000142u;
constexpr ZELDWORD TX_CHUNK_MACHINE_DESTRUCTOR_NAME = 0x80000143u;
constexpr ZELDWORD TX_CHUNK_MACHINE_IGNORED = 0x80001007u;
// The placed-machine records (written only; nothing reads them).
constexpr ZELDWORD TX_CHUNK_PLACED_MACHINE_SET = 0x80001002u;
constexpr ZELDWORD TX_CHUNK_PLACED_MACHINE_TEMPLATE = 0x80001003u;
constexpr ZELDWORD TX_CHUNK_PLACED_MACHINE_MODEL = 0x80001004u;
constexpr ZELDWORD TX_CHUNK_PLACED_MACHINE_MATRIX = 0x80001005u;
constexpr ZELDWORD TX_CHUNK_PLACED_MACHINE_TRANSLATION = 0x80001006u;

// Set attributes (mirrored into the content pack's flags).
constexpr std::uint32_t TX_SET_NOT_WRITABLE = 1; // saving fails
constexpr std::uint32_t TX_SET_LINKED = 2;       // saving writes nothing and succeeds
constexpr std::uint32_t TX_SET_CATALOGUED = 4;   // unloaded records are copied from the source file

// Set load flags.
constexpr int TX_SET_LOAD_LINKED = 2;
constexpr int TX_SET_LOAD_CATALOG_ONLY = 8;

// The world-object hints of the two kinds.
constexpr std::uint32_t TX_HINT_MACHINE = 0x10u;
constexpr std::uint32_t TX_HINT_MACHINE_TEMPLATE = 0x1000u;

// The longest model name a machine keeps (in a 256-byte field).
constexpr std::size_t TX_MACHINE_MODEL_NAME_MAX = 255;

class TX_API CTxMachine : public CTxBasicDominoSet
{
public:
    CTxMachine();
    // The script arguments become the world-object properties "ScriptFileName",
    // "ScriptConstructorName", "ScriptDestructorName", "ScriptConstructorParam" and
    // "ScriptDestructorParam", each only when given; the name is cut to 255 characters.
    CTxMachine(const char* name, const char* scriptFileName, const char* constructorName,
               const CTxVariant* constructorParam, const char* destructorName, const CTxVariant* destructorParam);
    ~CTxMachine() override;

    // Drops "Perfect Spotlight" and "Mass" and clears the model name, translations, the editor
    // position and the template.
    virtual void ResetVariables();
    using CTxWorldObject::Init;
    // -1 for a null name or one longer than 255 characters; else stores name and model. 0.
    virtual int Init(const char* name, CZelVModel* model);
    // Name, model name, model, visible flag, editor module, bounds and properties of the other.
    virtual int Init(CTxMachine& other);
    virtual void SetMachineTemplate(CTxMachineTemplate* machineTemplate);
    virtual CTxMachineTemplate* GetMachineTemplate() const { return m_pTemplate; }
    // -1 for null or longer than 255 characters, else 0.
    virtual int SetModelName(const char* name);
    virtual const char* GetModelName() const { return m_szModelName; }
    // True only when the machine holds objects and every one is selected.
    int IsSelected() const override;
    virtual int BuildUICollisionInfo() { return 0; }
    // The template's tool tip, when the machine has a template.
    virtual void RenderToolTip();
    virtual void Editor_OnTimer(long) {}
    virtual void Editor_OnUpdateStatusBar(char*, unsigned long, int& handled) { handled = 0; }
    virtual void Editor_OnPlayBegin();
    virtual void Editor_OnPlayEnd();
    // The machine transform: matrix x given, then every object (all kinds but dominoes) and every
    // domino by the same matrix; the bounds recomputed. Nothing for null.
    void Transform(const float t[16], int updatePhysics) override;
    virtual void TransformDominoes(const float t[16], int updatePhysics);
    // The transform about the machine's own position: the translation is kept, the dominoes turn
    // about it.
    virtual void TransformLocal(const float t[16], int updatePhysics);
    // Every domino by T(-p) x t x T(p), p the machine's position.
    virtual void TransformDominoesLocal(const float t[16], int updatePhysics);

    // The level container's record reader first, then the world object's.
    ZELDWORD ReadChunkData(CTxStream* stream) override;
    // The machine's body stands at the machine's position and every domino body with it (its
    // geometry given relative to that position); then the level container's and the world
    // object's simulation begin.
    void OnSimulationBegin() override;
    // The level container's, then the world object's.
    void OnSimulationEnd() override;

    // The placed machine's records (matrix, set and template names, translations, properties,
    // model, objects, dominoes, memberships). Kept for completeness: nothing reads them.
    virtual void SaveToMemory(CTxChunkSet* chunkSet);

    // Pairs the machine's objects with the template's (reversed order), once.
    void EnsureModelSubdivisionNameTranslations();
    // The template object's name stored for the machine's object of that exact name, or null.
    const char* GetMachineTemplateSubdivisionName(const char* name) const;

protected:
    char m_szModelName[TX_MACHINE_MODEL_NAME_MAX + 1];
    CTxMachineTemplate* m_pTemplate = nullptr; // one reference
    std::map<CZelString, CZelString, TxNameLess> m_Translations;
    float m_SavedMatrix[16];
};

class TX_API CTxMachineTemplate : public CTxMachine
{
public:
    // The set is recorded (not counted; null for a private template). With a script file name the
    // library is ensured once.
    CTxMachineTemplate(CTxMachineTemplateSet* owner, const char* name, const char* scriptFileName,
                       const char* constructorName, const CTxVariant* constructorParam, const char* destructorName,
                       const CTxVariant* destructorParam);
    ~CTxMachineTemplate() override;

    CTxMachineTemplateSet* GetTemplateSet() const { return m_pOwner; }
    CTxMachineTemplateSet* GetMachineTemplateSet() const { return m_pOwner; }
    const CZelString& GetCategory() const { return m_strCategory; }
    void SetCategory(const CZelString& category) { m_strCategory = category; }
    void* GetExternalModule() const { return m_hExternalModule; }

    // Loads the library "ScriptFileName" names through the script-module rule and checks its
    // constructor and destructor exports: the module, or null (the reason logged).
    virtual void* EnsureScript();
    // Copies every object of the template into the level as one new group named after the
    // template (made unique) when every object was copied; the copies are appended to out.
    virtual void CreateMachine(CTxBasicDominoSet* level, const float* matrix, T_ZELArray<CTxWorldObject*>* out);
    // The machine's script destruction export when it has one, else delete.
    virtual void DestroyMachine(CTxMachine* machine);
    // The model, then the dominoes, then a flush; nothing without a model.
    virtual void RenderToybox();
    // As RenderToybox, then the description text on a white, unlit, orthographic overlay.
    void RenderToolTip() override;
    // As the level's, except that with skipTemplateMembers set every object in a template group is
    // left without its box.
    void DrawObjectSelections(int skipTemplateMembers, int flags) override;
    // Appends the template's record 0x80000501 (and, when the template is in a template group,
    // the group record ahead of it) to parent. 0.
    virtual int Save(CTxChunkSet* parent, int flags);

    // Reads the template record whose header was just read: each child goes to ReadChunkData
    // until one fails; the stream is left at the record's end. 0, or 0xFFFFFFFF for a failed
    // child or a record that runs past its stream.
    ZELDWORD ReadTemplateRecord(CTxStream* stream);
    // One child record of the template (header just read). 0 or 0xFFFFFFFF.
    ZELDWORD ReadChunkData(CTxStream* stream) override;

    // "ScriptFileName" is stored with the installation folder written "%%InstallPath%%".
    using CTxMachine::SetProperty;
    void SetProperty(const char* name, const CTxVariant& value) override;

    // In a template, groups are template groups.
    int IsSimulationRunning() const override { return 0; }
    std::int32_t GetNewGroupID(int advance) override { return GetNewTemplateGroupID(advance); }
    void SetNewGroupIDCeiling(std::int32_t id) override { SetNewTemplateGroupIDCeiling(id); }
    T_ZELArray<CTxWorldObjectGroup*>* GetGroupList() override { return GetTemplateGroupList(); }
    CTxWorldObjectGroup* GetGroup(long id) override { return GetTemplateGroup(id); }
    using CTxBasicDominoSet::GetGroup;
    void Copy(CTxObject**) override {}

private:
    void DropExternalModule();
    // A script record (0xC0000200): a library script becomes the template's script object, a Lua
    // script joins its Lua scripts; the script type follows the script. Anything else is ignored.
    void ReadScriptRecord(CTxStream* stream, const char* name);

    CTxMachineTemplateSet* m_pOwner; // not owned
    CZelString m_strCategory;
    void* m_hExternalModule = nullptr;
};

class TX_API CTxMachineTemplateSet : public CTxObject, public CTxContentPack
{
public:
    explicit CTxMachineTemplateSet(const char* name);
    ~CTxMachineTemplateSet() override;

    // Reads (or with flag 8 only catalogues) the set from the stream. The stream may stand on the
    // set's own header or inside it. 0, or the content pack's error.
    ZELDWORD Load(CTxStream* stream, int flags);
    // Writes the set record: 0, or 0xFFFFFFFF (nothing written) when the set may not be written,
    // a video module is missing, or a record cannot be written or copied.
    ZELDWORD Save(CTxStream* stream);
    // Saves to a file through a temporary file in the same folder renamed over the target, so
    // saving over the catalogued source never destroys it. 0 or 0xFFFFFFFF.
    ZELDWORD SaveToFile(const char* path);

    std::uint32_t GetAttributes() const { return m_nAttributes; }
    void SetAttributes(std::uint32_t attributes);
    void SetMaterialModifiedFlag(const zelGUID& guid, int flag);
    int GetMaterialModifiedFlag(const zelGUID& guid) const;

    // The pack's catalogue, for saving.
    using CTxContentPack::GetMaterialChunkOffset;

private:
    bool BuildRecord(CTxChunkSet& set);
    bool SaveFromMemory(CTxChunkSet& set);
    bool SaveFromCatalog(CTxChunkSet& set);

    std::uint32_t m_nAttributes = 0;
    std::map<zelGUID, int, TxGUIDLess> m_ModifiedMaterials;
    // The source file's size when it was catalogued: a source that changed fails the save.
    std::uint64_t m_nSourceSize = 0;
};

// An item's private template: a copy of the group moved by the matrix (identity when null), its
// domino model free to be rebuilt; null for a null group.
TX_API CTxMachineTemplate* TxMakeItemTemplate(CTxWorldObjectGroup* group, const float* matrix);
// An item's private template read from its record 0x80000501 whose header was just read; the
// stream is left at the record's end.
TX_API CTxMachineTemplate* TxReadItemTemplate(CTxStream* stream);

// Readers of older records that levels no longer hold (nothing in the core calls them), each at
// the record whose header was just read, reading its children up to end:
// A scripted subdivision (properties 0x80000107/0x80000126, script flag 0x80000141, constructor
// and destructor names 0x80000142/0x80000143): with the flag set and the core's module named, the
// object the core's factory makes from "ScriptConstructorParam"; with the flag clear a warning is
// logged. Null otherwise, and for a child that does not read. The caller owns the object.
TX_API CTxWorldObject* ReadScriptedSubdivisionChunk(CTxStream* stream, ZELDWORD end, const char* moduleFileName);
// A machine template named after the record that reads the children (those it leaves are
// skipped); null when a child fails. The caller owns the template.
TX_API CTxMachineTemplate* ReadMachineTemplateChunk(CTxStream* stream, ZELDWORD end);
