// Content packs: the shareable content a level, machine, machine template or template set carries
// (video materials by GUID, machine templates, sound clips and toy-box items by name, each with a
// category) and the category name lists the editor offers.
//
// A pack is loaded (ReadChunks reads item records from a stream and keeps the objects) or, with
// flag TX_CONTENTPACK_CATALOG, catalogued: CatalogChunks walks a file once, records where each
// item's record starts and its category, and the Ensure* calls later load single items from the
// content source file on demand. Items removed from a pack are remembered so the catalogue cannot
// bring them back. A pack is used by one thread at a time (the loader's or the editor's).
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "TxWorldObject.h"
#include "zelArray.h"
#include "zelGUID.h"
#include "zelString.h"

class CTxChunkSet;
class CTxMachineTemplateSet;
class CTxStream;
class CTxWorldObjectGroup;
class CZelASoundClip;
class CZelVMaterial;

// Record tags a pack reads.
constexpr ZELDWORD TX_CHUNK_PACK_MATERIAL = 0xC0000120u;
constexpr ZELDWORD TX_CHUNK_PACK_GUID = 0x8000010Bu;
constexpr ZELDWORD TX_CHUNK_PACK_TEMPLATE = 0x80000501u;
constexpr ZELDWORD TX_CHUNK_PACK_TEMPLATE_SET = 0x80000500u;
constexpr ZELDWORD TX_CHUNK_PACK_SOUNDCLIP = 0xC0000300u;
constexpr ZELDWORD TX_CHUNK_PACK_TOYBOX_ITEM = 0x80000320u;
constexpr ZELDWORD TX_CHUNK_PACK_CATEGORY = 0xC0000400u;
constexpr ZELDWORD TX_CHUNK_PACK_TEMPLATE_CATEGORY = 0x80000700u;
constexpr ZELDWORD TX_CHUNK_PACK_MATERIAL_CATEGORY = 0x80000701u;
constexpr ZELDWORD TX_CHUNK_PACK_SOUNDCLIP_CATEGORY = 0x80000702u;
constexpr ZELDWORD TX_CHUNK_PACK_MODEL_MATERIAL = 0xC000011Eu;
constexpr ZELDWORD TX_CHUNK_PACK_MODEL_PART = 0xC0000117u;

// Pack flags.
constexpr int TX_CONTENTPACK_TEMPLATE_ATTRIBUTE = 2; // templates made get attribute value 2
constexpr int TX_CONTENTPACK_CATALOG = 4;            // catalogue mode

// A machine template (TxMachine.h).
class CTxMachineTemplate;

// A toy-box item: a kind of toy the level offers, with its GUID, the name of the machine template
// it places, a quantity, a placement matrix and its button texts. Its record is a chunk set
// 0x80000320 named after the item.
class TX_API CTxToyBoxItem : public CTxObject
{
public:
    // A new GUID, quantity 1, identity placement, empty texts, no template.
    CTxToyBoxItem();
    CTxToyBoxItem(const zelGUID& guid, const char* name);
    // An item made from a group: its texts come from the group's; placement identity. The caller
    // names it. The machine template copied from the group comes with the machines.
    CTxToyBoxItem(CTxWorldObjectGroup* group, const float matrix[16]);
    // Takes over the template; quantity and pre-simulation quantity both = quantity.
    CTxToyBoxItem(const zelGUID& guid, const char* name, CTxMachineTemplate* machineTemplate, ZELDWORD quantity,
                  const char* summary, const char* primary, const char* secondary);
    ~CTxToyBoxItem() override;

    const zelGUID& GetGUID() const { return m_Guid; }
    void SetGUID(const zelGUID& guid) { m_Guid = guid; }
    const CZelString& GetTemplateName() const { return m_strTemplate; }
    void SetTemplateName(const CZelString& name) { m_strTemplate = name; }

    // --- quantity, texts, placement, record ---
    ZELDWORD GetQuantity() const { return m_nQuantity; }
    void SetQuantity(ZELDWORD quantity) { m_nQuantity = quantity; }
    ZELDWORD GetPreSimulationQuantity() const { return m_nPreSimQuantity; }
    virtual CZelString GetSummaryInfo() const { return m_strSummary; }
    virtual void SetSummaryInfo(const char* text) { m_strSummary = text != nullptr ? text : ""; }
    virtual CZelString GetPrimaryBtnInfo() const { return m_strPrimary; }
    virtual void SetPrimaryBtnInfo(const char* text) { m_strPrimary = text != nullptr ? text : ""; }
    virtual CZelString GetSecondaryBtnInfo() const { return m_strSecondary; }
    virtual void SetSecondaryBtnInfo(const char* text) { m_strSecondary = text != nullptr ? text : ""; }
    const float* GetMatrix() const { return m_Matrix; }
    void SetMatrix(const float m[16]);
    // The template is owned; SetTemplate stores the pointer and leaves the previous one alone.
    CTxMachineTemplate* GetTemplate() const { return m_pTemplate; }
    CTxMachineTemplate* GetMachineTemplate() const { return m_pTemplate; }
    void SetTemplate(CTxMachineTemplate* machineTemplate) { m_pTemplate = machineTemplate; }

    void OnSimulationBegin() { m_nPreSimQuantity = m_nQuantity; }
    void RecallPreSimulationState() { m_nQuantity = m_nPreSimQuantity; }

    // Appends the item's record: GUID, quantity, placement matrix and the summary carried in a
    // chunk's name. An item without a template writes no template records.
    void Save(CTxChunkSet* chunkSet);
    // Reads the children of an item record up to end (the item takes the name). Children of
    // another size than stated are skipped, 0x80000323 is skipped, and a template record is
    // skipped whole (its name kept) until the machines read it.
    void Load(const char* name, CTxStream* stream, ZELDWORD end);
    // A stand-alone item stream (the toy-box kind of TumbleMgr_Load): the first record's header
    // is read, the item takes its name and reads its children up to the record's end (never past
    // size). A new item, whatever the reading met; null without a stream or a readable header.
    static CTxToyBoxItem* LoadFromStream(CTxStream* stream, ZELDWORD size);

private:
    zelGUID m_Guid;
    CZelString m_strTemplate;
    ZELDWORD m_nQuantity = 1;
    ZELDWORD m_nPreSimQuantity = 1;
    CTxMachineTemplate* m_pTemplate = nullptr; // owned
    CZelString m_strSummary;
    CZelString m_strPrimary;
    CZelString m_strSecondary;
    float m_Matrix[16];
};

// Where the catalogue walk stands: the item being catalogued.
struct CTxContentPackReaderInfo
{
    enum EKind : int
    {
        KIND_NONE = 0,
        KIND_MATERIAL = 1,
        KIND_TEMPLATE = 2,
        KIND_SOUNDCLIP = 3,
        KIND_TOYBOX_ITEM = 4,
    };
    // Kind 0, offset 0, name ""; the GUID keeps its value.
    void Reset()
    {
        kind = KIND_NONE;
        offset = 0;
        name = "";
    }
    int kind = KIND_NONE;
    ZELDWORD offset = 0;
    CZelString name;
    zelGUID guid{};
};

struct TxGUIDLess
{
    bool operator()(const zelGUID& a, const zelGUID& b) const { return zelCompareGUID(a, b) < 0; }
};
struct TxNameLess
{
    bool operator()(const CZelString& a, const CZelString& b) const;
};

class TX_API CTxContentPack
{
public:
    template <class V> using NameMap = std::map<CZelString, V, TxNameLess>;
    template <class V> using GUIDMap = std::map<zelGUID, V, TxGUIDLess>;
    using NameSet = std::set<CZelString, TxNameLess>;
    using GUIDSet = std::set<zelGUID, TxGUIDLess>;

    // Flags 0; each category set lists the empty category "".
    CTxContentPack();
    // Those flags; no categories.
    explicit CTxContentPack(int flags);
    virtual ~CTxContentPack();
    CTxContentPack(const CTxContentPack&) = delete;
    CTxContentPack& operator=(const CTxContentPack&) = delete;

    CTxContentPack* GetContentPack() { return this; }
    int GetContentPackFlags() const { return m_nFlags; }
    void SetContentPackFlags(int flags) { m_nFlags = flags; }
    void SetOwningTemplateSet(CTxMachineTemplateSet* owner) { m_pOwner = owner; }
    const CZelString& GetContentSourceFile() const { return m_strSourceFile; }
    void SetContentSourceFile(const CZelString& path) { m_strSourceFile = path; }

    // Destroys the templates and clips in memory, releases the materials and toy-box items, and
    // empties those four maps; catalogues, name maps, removed sets and categories stay.
    void ClearAllContent();

    // --- reading ---
    // Reads records up to end: each goes to ReadChunkData; one left unprocessed is skipped whole
    // (containers are not entered). A nonzero result ends the walk and is returned; else 0.
    ZELDWORD ReadChunks(CTxStream* stream, ZELDWORD end, CTxMachineTemplate** templateOut, int flags);
    // Handles the record whose header was just read (materials, clips, templates, category names).
    virtual ZELDWORD ReadChunkData(CTxStream* stream, ZELDWORD end, CTxMachineTemplate** templateOut, int flags);
    // Reads one property record (a value record, or a container of a value and a flag word) and
    // sets it on the object: 264 for a null stream or object, 0xFFFFFFFF when it cannot be read.
    static ZELDWORD ReadPropertyChunkData(CTxStream* stream, CTxObject* object);

    // --- cataloguing ---
    // Indexes every item record up to end at any depth (offsets and categories); returns 0.
    ZELDWORD CatalogChunks(CTxStream* stream, ZELDWORD end, int flags);
    // The step of the walk for the record whose header was just read.
    void CatalogContentPackChunk(CTxStream* stream, ZELDWORD end, int flags);

    // --- materials ---
    // Takes over the caller's reference; nothing for null.
    void AddMaterial(CZelVMaterial* material);
    CZelVMaterial* GetMaterial(const zelGUID& guid) const;
    CZelVMaterial* GetMaterial(const char* name) const;
    CZelString GetMaterialName(const zelGUID& guid) const;
    zelGUID GetMaterialGUID(const char* name) const;
    int HasMaterial(const zelGUID& guid) const;
    CZelString GetMaterialCategory(const zelGUID& guid) const;
    void GetMaterialsByCategory(const CZelString& category, T_ZELArray<zelGUID>& guids) const;
    // The GUIDs of the materials the models of the templates in memory draw with, each once.
    void GetMaterialsBoundToMachineTemplates(T_ZELArray<zelGUID>& guids) const;
    void AddMaterialCategory(const char* name);
    void DeleteMaterialCategory(const char* name);
    // Renames the category in the pack's list, in every material in memory and in the catalogue;
    // nothing when the old name is not listed or either name is null.
    void RenameMaterialCategory(const char* oldName, const char* newName);
    ZELDWORD GetMaterialChunkOffset(const zelGUID& guid) const;
    void RemoveMaterial(const zelGUID& guid);
    void EnsureMaterialsInMemory(const T_ZELArray<zelGUID>& guids, CTxStream* stream);
    void EnsureMaterialInMemory(const zelGUID& guid, CTxStream* stream);
    const NameSet& GetMaterialCategoryMap() const { return m_MaterialCategories; }
    // The materials in memory by name, and by GUID (one reference each, the pack's).
    const NameMap<zelGUID>& GetMaterialNameMap() const { return m_MaterialGUIDs; }
    const GUIDMap<CZelVMaterial*>& GetMaterialMap() const { return m_Materials; }

    // --- machine templates ---
    // A new template (named, or "UntitledNNNNN" without a name) filed in the pack; null when the
    // name is taken.
    CTxMachineTemplate* AddMachineTemplate(const char* name, CZelVModel* model, const char* scriptFileName,
                                           const char* constructorName, const CTxVariant* constructorParam,
                                           const char* destructorName, const CTxVariant* destructorParam);
    void CalculateNewMachineTemplateName(CTxMachineTemplate* machineTemplate);
    void RemoveMachineTemplate(const char* name);
    CTxMachineTemplate* GetMachineTemplate(const char* name) const;
    CZelString GetMachineTemplateCategory(const char* name) const;
    // Newly allocated names the caller deletes.
    void GetMachineTemplatesByCategory(const CZelString& category, T_ZELArray<CZelString*>& names) const;
    void EnsureMachineTemplateInMemory(const char* name);
    void EnsureMachineTemplatesInMemory(const T_ZELArray<CZelString*>& names);
    void ChangeMachineTemplateName(const char* oldName, const char* newName);
    void AddMachineCategory(const char* name);
    // As RenameMaterialCategory, for the templates.
    void RenameMachineCategory(const char* oldName, const char* newName);
    const NameSet& GetMachineCategoryMap() const { return m_TemplateCategories; }

    // --- sound clips ---
    void AddSoundClip(CZelASoundClip* clip);
    void RemoveSoundClip(const char* name);
    void RenameSoundClip(CZelASoundClip* clip, const char* newName);
    ZELDWORD GetSoundClipCount() const { return static_cast<ZELDWORD>(m_SoundClips.size()); }
    CZelASoundClip* GetSoundClip(const char* name) const;
    CZelString GetSoundClipCategory(const char* name) const;
    void GetSoundClipsByCategory(const CZelString& category, T_ZELArray<CZelString*>& names) const;
    void EnsureSoundClipsInMemory(const T_ZELArray<CZelString*>& names);
    void AddSoundClipCategory(const char* name);
    // As RenameMaterialCategory, for the sound clips.
    void RenameSoundClipCategory(const char* oldName, const char* newName);
    const NameSet& GetSoundClipCategoryMap() const { return m_SoundClipCategories; }
    // The sound clips in memory by name (the pack's own).
    const NameMap<CZelASoundClip*>& GetSoundClipMap() const { return m_SoundClips; }

    // --- toy-box items (the pack only catalogues their records) ---
    ZELDWORD GetToyBoxItemCount() const { return static_cast<ZELDWORD>(m_ToyBoxItems.size()); }
    CTxToyBoxItem* GetToyBoxItem(const char* name) const;
    void GetToyBoxItems(T_ZELArray<CZelString*>& names) const;
    ZELDWORD GetToyBoxItemChunkOffset(const char* name) const;
    void EnsureToyBoxItemsInMemory(const T_ZELArray<CZelString*>& names, CTxStream* stream);
    void EnsureToyBoxItemInMemory(const char*, CTxStream*) {}

    // Drops from this pack what the other pack also holds in memory. This pack's references to
    // dropped materials and items are released; a dropped template or clip is destroyed when it is
    // not the other pack's own object (then the other pack keeps it).
    void RemoveMutualContent(CTxContentPack* other);

    // The catalogue: where each catalogued item's record starts in the source file.
    const GUIDMap<ZELDWORD>& GetCataloguedMaterialOffsets() const { return m_CatMaterialOffsets; }
    const NameMap<ZELDWORD>& GetCataloguedTemplateOffsets() const { return m_CatTemplateOffsets; }
    const NameMap<ZELDWORD>& GetCataloguedSoundClipOffsets() const { return m_CatSoundClipOffsets; }
    // The templates in memory by name (the pack's own).
    const NameMap<CTxMachineTemplate*>& GetMachineTemplateMap() const { return m_Templates; }

private:
    // The walk of CatalogChunks over the stream's records up to end.
    void CatalogWalk(CTxStream* stream, ZELDWORD end, int flags);
    // Loads the catalogued item at offset when the record there has the tag.
    void LoadCatalogued(CTxStream* stream, ZELDWORD offset, ZELDWORD tag);
    CTxStream* OpenSource();
    void DestroyTemplate(CTxMachineTemplate* machineTemplate);
    void DestroyClip(CZelASoundClip* clip);

    CTxContentPackReaderInfo m_Cursor;
    int m_nFlags;
    CTxMachineTemplateSet* m_pOwner; // not owned

    GUIDMap<CZelVMaterial*> m_Materials; // one reference each
    NameMap<zelGUID> m_MaterialGUIDs;
    GUIDMap<CZelString> m_MaterialNames;
    GUIDSet m_RemovedMaterials;
    NameMap<CTxMachineTemplate*> m_Templates; // owned
    NameSet m_RemovedTemplates;
    NameMap<CZelASoundClip*> m_SoundClips; // owned, destroyed through the audio interface
    NameSet m_RemovedSoundClips;
    NameMap<CTxToyBoxItem*> m_ToyBoxItems; // one reference each
    CZelString m_strSourceFile;

    GUIDMap<ZELDWORD> m_CatMaterialOffsets;
    GUIDMap<CZelString> m_CatMaterialCategories;
    NameMap<ZELDWORD> m_CatTemplateOffsets;
    NameMap<CZelString> m_CatTemplateCategories;
    NameMap<ZELDWORD> m_CatSoundClipOffsets;
    NameMap<CZelString> m_CatSoundClipCategories;
    NameMap<ZELDWORD> m_CatToyBoxOffsets;

    NameSet m_TemplateCategories;
    NameSet m_MaterialCategories;
    NameSet m_SoundClipCategories;
};
