// The content pack: loaded and catalogue modes, item maps, removed sets and categories.
#include "TxContentPack.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/mman.h>

#include "TumbleMgr.h"
#include "TxMachine.h"
#include "TxStream.h"
#include "TxVideoModule.h"
#include "zelASoundClip.h"
#include "zelAudioInterface.h"
#include "zelConsole.h"
#include "zelVMaterial.h"
#include "zelVModel.h"

namespace
{

// The record's header size: size, tag, name with its NUL, type.
ZELDWORD HeaderSize(CTxStream* stream)
{
    const char* name = stream->GetInputChunkName();
    // Ten fixed bytes plus the name's length: a record named "abc" has a 13-byte header.
    // CatalogContentPackChunk subtracts this from the position after the header to find where the
    // record starts, so it must match what ReadChunkHeader consumes.
    return 10u + static_cast<ZELDWORD>(name != nullptr ? std::strlen(name) : 0);
}

// Where the data of the record whose header was just read ends, never past the stream.
std::uint64_t RecordEnd(CTxStream* stream)
{
    // The sum is made in 64 bits because a 32-bit one could wrap: at position 100 with a declared
    // size of 0xFFFFFFFF it gives 4294967395, which the comparison below cuts back to the stream's
    // size. Wrapped, it would be 99 and lie behind the reader.
    const std::uint64_t end = std::uint64_t(stream->GetTotalBytesProcessed()) + stream->GetInputChunkDataSize();
    const std::uint64_t total = stream->GetTotalStreamSize();
    return end < total ? end : total;
}

// Skips the rest of the current record's data.
void SkipRecord(CTxStream* stream, std::uint64_t end)
{
    const ZELDWORD at = stream->GetTotalBytesProcessed();
    // Nothing happens when the reader is already at or past the end, so calling this after a
    // loader that consumed the whole record is harmless. It also keeps the unsigned subtraction
    // from going below zero.
    if (end > at)
        stream->FastForward(static_cast<ZELDWORD>(end - at));
}

// Gives callers a pointer that is not null. It points at the stream's current name, so copy the
// text before another header is read.
const char* RecordName(CTxStream* stream)
{
    const char* name = stream->GetInputChunkName();
    return name != nullptr ? name : "";
}

// Can be null when there is no audio module. Callers check for that, and also that the module has
// an engine, before they load or destroy clips through it.
CZelAudioInterface* Audio()
{
    return static_cast<CZelAudioInterface*>(TumbleMgr_GetAudioModule());
}

template <class Map, class Key> void Erase(Map& map, const Key& key)
{
    map.erase(key);
}

// Yields the key under which a clip is stored in m_SoundClips. It is a copy, so it outlives a
// later rename or destruction of the clip.
CZelString ClipName(CZelASoundClip* clip)
{
    const char* name = clip->GetName();
    return CZelString(name != nullptr ? name : "");
}

} // namespace

// Orders names by their bytes, so case matters: "Box" and "box" are two different keys, with "Box"
// first.
bool TxNameLess::operator()(const CZelString& a, const CZelString& b) const
{
    return std::strcmp(a.GetString(), b.GetString()) < 0;
}

namespace
{
// Replaces the category name in the pack's list and in the catalogue's categories; false when
// the old name is not listed (then nothing changes).
template <class NameSet, class Catalogue>
bool RenameListedCategory(NameSet& names, Catalogue& catalogue, const CZelString& from, const CZelString& to)
{
    // The erase doubles as the test for whether the old name is listed. It comes before the
    // insert, so renaming a category to its own name leaves it listed.
    if (names.erase(from) == 0)
        return false;
    names.insert(to);
    // Catalogue entries hold the category by value, so every one that carries the old name is
    // rewritten here. Loaded objects keep their own category, and the three callers update those
    // afterwards.
    for (auto& entry : catalogue)
        if (entry.second == from)
            entry.second = to;
    return true;
}
} // namespace

// --- construction ---

CTxContentPack::CTxContentPack() : m_nFlags(0), m_pOwner(nullptr)
{
    // Each of the three lists starts with one category here, which the constructor taking flags
    // does not add.
    m_TemplateCategories.insert(CZelString(""));
    m_MaterialCategories.insert(CZelString(""));
    m_SoundClipCategories.insert(CZelString(""));
}

CTxContentPack::CTxContentPack(int flags) : m_nFlags(flags), m_pOwner(nullptr) {}

CTxContentPack::~CTxContentPack()
{
    ClearAllContent();
}

// Deletes without looking at the reference count. RemoveMachineTemplate and RemoveMutualContent
// therefore check that the count is one before they call this, and call Release otherwise.
void CTxContentPack::DestroyTemplate(CTxMachineTemplate* machineTemplate)
{
    delete machineTemplate; // the destructor of its kind lets go of what it holds
}

// Hands the clip back to the audio interface while that has an engine, and otherwise drops the
// reference directly. Null is accepted, so RemoveSoundClip can pass the result of a failed lookup.
void CTxContentPack::DestroyClip(CZelASoundClip* clip)
{
    if (clip == nullptr)
        return;
    if (CZelAudioInterface* audio = Audio(); audio != nullptr && audio->GetAudioEngine() != nullptr)
        audio->sndDestroySoundClip(clip);
    else
        clip->Release();
}

// Lets go of the loaded objects in four passes: templates, clips, materials, toy-box items.
// Catalogue offsets, categories, name maps and removed sets keep their contents.
void CTxContentPack::ClearAllContent()
{
    // Each map is taken out first so a destructor that calls back finds it empty.
    auto templates = std::move(m_Templates);
    // A moved-from map is valid but not guaranteed to be empty, hence the explicit clear before
    // the first destructor runs.
    m_Templates.clear();
    for (auto& entry : templates)
        DestroyTemplate(entry.second);
    auto clips = std::move(m_SoundClips);
    m_SoundClips.clear();
    for (auto& entry : clips)
        DestroyClip(entry.second);
    auto materials = std::move(m_Materials);
    m_Materials.clear();
    for (auto& entry : materials)
        if (entry.second != nullptr)
            entry.second->Release();
    auto items = std::move(m_ToyBoxItems);
    m_ToyBoxItems.clear();
    for (auto& entry : items)
        if (entry.second != nullptr)
            entry.second->Release();
}

// --- reading ---

ZELDWORD CTxContentPack::ReadChunks(CTxStream* stream, ZELDWORD end, CTxMachineTemplate** templateOut, int flags)
{
    if (stream == nullptr)
        return 0;
    // Stops at the given end or when no further header can be read. Running out of headers is not
    // an error: the result is still 0.
    while (stream->GetTotalBytesProcessed() < end && stream->ReadChunkHeader() != 0)
    {
        // The flag tells whether the record's data has been consumed. It is cleared for each
        // record, otherwise a value left by the previous one would suppress the skip below.
        stream->SetProcessedChunkFlag(0);
        // Taken before the record is read, because loaders may read child headers, which replace
        // the data size this is computed from.
        const std::uint64_t recordEnd = RecordEnd(stream);
        // A non-zero result ends the whole read at once. A sound clip that fails to load does
        // this, so the records after it are not read.
        const ZELDWORD result = ReadChunkData(stream, end, templateOut, flags);
        if (result != 0)
            return result;
        // Unknown tags and category records leave the flag at 0; skipping their data puts the
        // stream on the next header.
        if (stream->GetProcessedChunkFlag() == 0)
            SkipRecord(stream, recordEnd);
    }
    return 0;
}

// Handles one record whose header has just been read, choosing by tag. Both ReadChunks and
// LoadCatalogued come through here, so an item loaded on demand is treated like one read in
// sequence. templateOut may be null; otherwise it receives the template made here, or null for
// other records that succeed.
ZELDWORD CTxContentPack::ReadChunkData(CTxStream* stream, ZELDWORD, CTxMachineTemplate** templateOut, int)
{
    CTxMachineTemplate* made = nullptr;
    const ZELDWORD tag = stream->GetInputChunkTag();
    // The category tags are tested as a numeric range, the others one by one. A tag within the
    // range that has no case of its own ends in the default branch and does nothing.
    if (tag != TX_CHUNK_PACK_MATERIAL && tag != TX_CHUNK_PACK_SOUNDCLIP && tag != TX_CHUNK_PACK_TEMPLATE &&
        (tag < TX_CHUNK_PACK_TEMPLATE_CATEGORY || tag > TX_CHUNK_PACK_SOUNDCLIP_CATEGORY))
    {
        if (templateOut != nullptr)
            *templateOut = nullptr;
        // The processed flag stays as it was, which is how ReadChunks learns that it has to skip
        // this record itself.
        return 0;
    }
    // Copied: the loaders below read child headers over the stream's name.
    const CZelString recordName(RecordName(stream));
    const char* name = recordName.GetString();
    switch (tag)
    {
    case TX_CHUNK_PACK_MATERIAL:
    {
        const std::uint64_t end = RecordEnd(stream);
        CTxVideoModule* video = TumbleMgr_GetVideoModule();
        // The loader is given the bytes that really remain, after clamping to the stream, not the
        // size the header declares.
        const ZELDWORD size = static_cast<ZELDWORD>(end - stream->GetTotalBytesProcessed());
        CZelVMaterial* material = nullptr;
        if (video != nullptr)
            material = static_cast<CZelVMaterial*>(
                video->gfxLoadMaterial(stream, size, name, static_cast<ETXMaterialType>(10), 0, nullptr, nullptr));
        // Moves to the record's end however much the loader read, even when there was no video
        // module. A material that fails to load is left out and reading goes on, unlike a sound
        // clip, which reports an error.
        SkipRecord(stream, end);
        if (material != nullptr)
            AddMaterial(material);
        stream->SetProcessedChunkFlag(1);
        break;
    }
    case TX_CHUNK_PACK_SOUNDCLIP:
    {
        const std::uint64_t end = RecordEnd(stream);
        CZelAudioInterface* audio = Audio();
        CZelASoundClip* clip = nullptr;
        // The size passed covers the header too, although it has already been read. A clip named
        // "hit" with 1000 data bytes is passed as 1000 + 13 = 1013.
        if (audio != nullptr && audio->GetAudioEngine() != nullptr)
            clip = audio->sndLoadSoundClip(name, ZEL_SOUNDCLIP_CHUNK, stream->GetInternalData(),
                                           stream->GetInputChunkDataSize() + HeaderSize(stream), 0);
        // The skip and the flag come before the null check, so the stream stands at the next
        // record even when the clip failed and an error is returned.
        SkipRecord(stream, end);
        stream->SetProcessedChunkFlag(1);
        if (clip == nullptr)
            return 0xFFFFFFFFu;
        const CZelString clipName = ClipName(clip);
        auto found = m_SoundClips.find(clipName);
        // A different clip loaded earlier under this name is destroyed before its entry is
        // overwritten. The pointer comparison matters if the loader hands back the object already
        // held: destroying it would leave the map with a dead pointer.
        if (found != m_SoundClips.end() && found->second != clip)
            DestroyClip(found->second);
        m_SoundClips[clipName] = clip;
        // Loading a clip makes its name present again, so it may no longer count as removed.
        m_RemovedSoundClips.erase(clipName);
        break;
    }
    case TX_CHUNK_PACK_TEMPLATE:
        // Returns null when a template of this name is already loaded. The first one is kept,
        // whereas a repeated clip or material replaces the earlier one.
        made = AddMachineTemplate(name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        // Set ahead of the reading because the code after the switch consumes the data, either
        // through ReadTemplateRecord or by skipping it.
        stream->SetProcessedChunkFlag(1);
        break;
    // Category records carry what is needed in their name. The flag is left at 0, so the caller
    // skips whatever data they have.
    case TX_CHUNK_PACK_TEMPLATE_CATEGORY:
        AddMachineCategory(name);
        break;
    case TX_CHUNK_PACK_MATERIAL_CATEGORY:
        AddMaterialCategory(name);
        break;
    case TX_CHUNK_PACK_SOUNDCLIP_CATEGORY:
        AddSoundClipCategory(name);
        break;
    default:
        break;
    }
    if (templateOut != nullptr)
        *templateOut = made;
    if (made != nullptr)
        made->ReadTemplateRecord(stream);
    else if (tag == TX_CHUNK_PACK_TEMPLATE)
        SkipRecord(stream, RecordEnd(stream)); // a template of a name already present is not read
    return 0;
}

// Reads one property record into the object. The result is 264 for a null argument, 0xFFFFFFFF for
// a wrong record or a failed read, and 0 on success.
ZELDWORD CTxContentPack::ReadPropertyChunkData(CTxStream* stream, CTxObject* object)
{
    if (stream == nullptr || object == nullptr)
        return 264;
    // The header is consumed by this test, so after a wrong tag the stream stands behind that
    // header and not in front of it.
    if (stream->ReadChunkHeader() == 0 || stream->GetInputChunkTag() != TX_CHUNK_PROPERTY)
        return 0xFFFFFFFFu;
    const std::uint64_t end = RecordEnd(stream);
    const ZELDWORD result = object->ReadPropertyChunk(stream, static_cast<ZELDWORD>(end));
    // Done before the result is examined, so a property that failed to read still leaves the
    // stream at the end of its record.
    SkipRecord(stream, end);
    return result == TX_READ_OK ? 0 : 0xFFFFFFFFu;
}

// --- cataloguing ---

ZELDWORD CTxContentPack::CatalogChunks(CTxStream* stream, ZELDWORD end, int flags)
{
    zelTrace("TX : Cataloging content pack chunks\n");
    // A new run starts from an empty catalogue and an empty cursor. Without the reset, offsets
    // from an earlier stream would remain and send LoadCatalogued to the wrong place. Loaded
    // objects are not touched.
    m_Cursor.Reset();
    m_CatMaterialOffsets.clear();
    m_CatMaterialCategories.clear();
    m_CatTemplateOffsets.clear();
    m_CatTemplateCategories.clear();
    m_CatSoundClipOffsets.clear();
    m_CatSoundClipCategories.clear();
    m_CatToyBoxOffsets.clear();
    // A file is walked through a read-only view of its bytes: the walk reads only headers, names,
    // GUIDs and categories, and a view lets it skip the rest without the file buffer reading it in.
    auto* file = dynamic_cast<CTxFileStream*>(stream);
    // A stream that is not a file stream gives no handle, so no view is attempted and the walk
    // reads the stream itself.
    std::FILE* handle = file != nullptr ? file->GetFileHandle() : nullptr;
    const ZELDWORD total = file != nullptr ? file->GetTotalStreamSize() : 0;
    const ZELDWORD start = file != nullptr ? file->GetTotalBytesProcessed() : 0;
    void* view = MAP_FAILED;
    // The map starts at byte 0, not at start, because a mapping offset must be a multiple of the
    // page size. It also keeps positions in the view equal to positions in the file, which the
    // recorded offsets depend on. An unknown size or an empty range is not mapped.
    if (handle != nullptr && total != 0xFFFFFFFFu && total > start && end > start)
        view = mmap(nullptr, total, PROT_READ, MAP_PRIVATE, fileno(handle), 0);
    if (view != MAP_FAILED)
    {
        CTxMemoryStream bytes(view, total, 0);
        bytes.FastForward(start);
        CatalogWalk(&bytes, end, flags);
        // The position is taken before the view is unmapped. The file stream is then moved by the
        // same distance, so the caller finds it where a direct walk would have left it: from 100
        // to 900 is a forward of 800.
        const ZELDWORD walked = bytes.GetTotalBytesProcessed();
        munmap(view, total);
        file->FastForward(walked - start);
    }
    else
    {
        // Also the fallback when the mapping fails; the same records are indexed, read through the
        // stream.
        CatalogWalk(stream, end, flags);
    }
    zelTrace("TX : Cataloging complete\n");
    return 0;
}

void CTxContentPack::CatalogWalk(CTxStream* stream, ZELDWORD end, int flags)
{
    // Containers are entered by not skipping their data: the walk is flat, so nesting depth costs
    // nothing and every record lies within the stream's bytes.
    while (stream != nullptr && stream->GetTotalBytesProcessed() < end && stream->ReadChunkHeader() != 0)
    {
        // CatalogContentPackChunk sets this to 1 for a record it has consumed and leaves it at 0
        // for a container, whose children then come up as the next headers here.
        stream->SetProcessedChunkFlag(0);
        CatalogContentPackChunk(stream, end, flags);
    }
}

// Indexes one record without loading its object. An item record sets m_Cursor, and the GUID and
// category records that follow are credited to the item the cursor names. The flat walk depends on
// this, since it keeps no other link from child to parent.
void CTxContentPack::CatalogContentPackChunk(CTxStream* stream, ZELDWORD end, int flags)
{
    const ZELDWORD tag = stream->GetInputChunkTag();
    const char* name = RecordName(stream);
    const ZELDWORD at = stream->GetTotalBytesProcessed();
    const ZELDWORD header = HeaderSize(stream);
    // Goes back from the first data byte to the record's first header byte: at 213 with a 13-byte
    // header the offset is 200. LoadCatalogued reads the header again from there.
    const ZELDWORD offset = at >= header ? at - header : 0;
    const std::uint64_t recordEnd = RecordEnd(stream);
    switch (tag)
    {
    // Materials are catalogued by GUID, which is known only once a later record is read, so the
    // offset waits in the cursor. A material without a GUID record is not indexed.
    case TX_CHUNK_PACK_MATERIAL:
        m_Cursor.name = name;
        m_Cursor.kind = CTxContentPackReaderInfo::KIND_MATERIAL;
        m_Cursor.offset = offset;
        break;
    case TX_CHUNK_PACK_TEMPLATE:
        zelTrace("TX : Indexing content pack template: %s\n", name);
        // If a name occurs twice, the later record's offset replaces the earlier one. The category
        // set below stands until a category record for this template is met.
        m_CatTemplateOffsets[CZelString(name)] = offset;
        m_CatTemplateCategories[CZelString(name)] = CZelString("");
        m_Cursor.name = name;
        m_Cursor.kind = CTxContentPackReaderInfo::KIND_TEMPLATE;
        break;
    case TX_CHUNK_PACK_SOUNDCLIP:
        zelTrace("TX : Indexing content sound clip: %s\n", name);
        m_CatSoundClipOffsets[CZelString(name)] = offset;
        m_CatSoundClipCategories[CZelString(name)] = CZelString("");
        m_Cursor.name = name;
        m_Cursor.kind = CTxContentPackReaderInfo::KIND_SOUNDCLIP;
        break;
    case TX_CHUNK_PACK_TOYBOX_ITEM:
        m_CatToyBoxOffsets[CZelString(name)] = offset;
        m_Cursor.name = name;
        m_Cursor.kind = CTxContentPackReaderInfo::KIND_TOYBOX_ITEM;
        break;
    // For a material the category is stored under the cursor's GUID, so the GUID record has to
    // come first; that record also resets the category. Templates and clips go by name, and a
    // toy-box item's category is not kept.
    case TX_CHUNK_PACK_CATEGORY:
        if (m_Cursor.kind == CTxContentPackReaderInfo::KIND_MATERIAL)
            m_CatMaterialCategories[m_Cursor.guid] = CZelString(name);
        else if (m_Cursor.kind == CTxContentPackReaderInfo::KIND_TEMPLATE)
            m_CatTemplateCategories[m_Cursor.name] = CZelString(name);
        else if (m_Cursor.kind == CTxContentPackReaderInfo::KIND_SOUNDCLIP)
            m_CatSoundClipCategories[m_Cursor.name] = CZelString(name);
        SkipRecord(stream, recordEnd);
        stream->SetProcessedChunkFlag(1);
        return;
    case TX_CHUNK_PACK_GUID:
    {
        // Only a whole 16-byte GUID is taken; a shorter or longer record indexes nothing.
        const bool whole = stream->GetInputChunkDataSize() == sizeof(zelGUID) && recordEnd - at == sizeof(zelGUID);
        zelGUID guid{};
        if (whole && stream->ReadDirect(sizeof(zelGUID), &guid) == sizeof(zelGUID))
        {
            // Kept in the cursor because the material's category record, which follows, is filed
            // under it.
            m_Cursor.guid = guid;
            if (m_Cursor.kind == CTxContentPackReaderInfo::KIND_MATERIAL)
            {
                zelTrace("TX : Indexing content pack material GUID: %s %s\n", m_Cursor.name.GetString(),
                         zelFormatGUID(&guid).GetString());
                m_CatMaterialOffsets[guid] = m_Cursor.offset;
                m_CatMaterialCategories[guid] = CZelString("");
                // Both directions are filled during cataloguing, so a material's name and GUID can
                // be looked up before the material is loaded.
                m_MaterialGUIDs[m_Cursor.name] = guid;
                m_MaterialNames[guid] = m_Cursor.name;
            }
        }
        SkipRecord(stream, recordEnd);
        stream->SetProcessedChunkFlag(1);
        return;
    }
    default:
        // What arrives here is a category-list record, which ReadChunkData adds to the pack's
        // lists, or a tag it ignores. Material, clip and template tags are caught above, so
        // cataloguing does not load their objects.
        ReadChunkData(stream, end, nullptr, flags);
        break;
    }
    if (stream->GetProcessedChunkFlag() != 0)
        return;
    // A chunk set is left open so that the walk goes on with its first child; other records are
    // passed over whole.
    if (stream->GetInputChunkType() != TXVAR_CHUNKSET)
    {
        SkipRecord(stream, recordEnd);
        stream->SetProcessedChunkFlag(1);
    }
}

// --- loading catalogued items ---

CTxStream* CTxContentPack::OpenSource()
{
    // The stream returned is new and belongs to the caller, who must release it. Null means there
    // is no source file or it could not be opened.
    if (m_strSourceFile.IsEmpty())
        return nullptr;
    auto* file = new CTxFileStream(m_strSourceFile, TX_FILESTREAM_READ);
    if (!file->IsValid())
    {
        file->Release();
        return nullptr;
    }
    return file;
}

void CTxContentPack::LoadCatalogued(CTxStream* stream, ZELDWORD offset, ZELDWORD tag)
{
    if (stream == nullptr)
        return;
    // Streams are shared by several loads and offsets come in no set order, while FastForward only
    // goes ahead, so each load starts from the beginning.
    stream->Rewind();
    if (offset >= stream->GetTotalStreamSize())
        return;
    stream->FastForward(offset);
    // A move that stopped short would put the header read in the middle of some other record.
    if (stream->GetTotalBytesProcessed() != offset)
        return;
    // The header is read here rather than previewed: the record is then read as ReadChunks
    // reads one record.
    if (stream->ReadChunkHeader() == 0 || stream->GetInputChunkTag() != tag)
        return;
    stream->SetProcessedChunkFlag(0);
    const std::uint64_t end = RecordEnd(stream);
    // The result is not passed on. Callers find out whether the load worked by looking in the map
    // for the item.
    ReadChunkData(stream, static_cast<ZELDWORD>(end), nullptr, 3);
}

void CTxContentPack::EnsureMaterialInMemory(const zelGUID& guid, CTxStream* stream)
{
    // A removed GUID is treated like a loaded one: the pack will not bring back from its file what
    // was taken out.
    if (m_Materials.count(guid) != 0 || m_RemovedMaterials.count(guid) != 0)
        return;
    auto found = m_CatMaterialOffsets.find(guid);
    if (found == m_CatMaterialOffsets.end())
        return;
    // Records whether this call opened the stream. One passed in by the caller is used but not
    // released.
    CTxStream* opened = nullptr;
    if (stream == nullptr && (m_nFlags & TX_CONTENTPACK_CATALOG) != 0)
        stream = opened = OpenSource();
    // The stream may still be null here, if opening failed or the pack is not in catalogue mode;
    // LoadCatalogued then returns without doing anything.
    LoadCatalogued(stream, found->second, TX_CHUNK_PACK_MATERIAL);
    if (opened != nullptr)
        opened->Release();
}

void CTxContentPack::EnsureMaterialsInMemory(const T_ZELArray<zelGUID>& guids, CTxStream* stream)
{
    if ((m_nFlags & TX_CONTENTPACK_CATALOG) == 0)
        return;
    CTxStream* opened = nullptr;
    // The file is opened once for the whole list and handed to each load, which saves an open per
    // material.
    if (stream == nullptr)
        stream = opened = OpenSource();
    if (stream != nullptr)
        for (ZELDWORD i = 0; i < guids.GetSize(); ++i)
            EnsureMaterialInMemory(guids[i], stream);
    if (opened != nullptr)
        opened->Release();
}

// Passes over the template's record twice: first to collect the GUIDs of its materials and load
// those, then to read the template itself. Nothing happens if it is already loaded, was removed or
// is not catalogued.
void CTxContentPack::EnsureMachineTemplateInMemory(const char* name)
{
    if (name == nullptr)
        return;
    const CZelString key(name);
    if (m_Templates.count(key) != 0 || m_RemovedTemplates.count(key) != 0)
        return;
    auto found = m_CatTemplateOffsets.find(key);
    if (found == m_CatTemplateOffsets.end())
        return;
    CTxStream* stream = OpenSource();
    if (stream == nullptr)
        return;
    const ZELDWORD offset = found->second;
    // No rewind is needed, as the stream has just been opened and stands at its beginning.
    if (offset < stream->GetTotalStreamSize())
        stream->FastForward(offset);
    if (stream->GetTotalBytesProcessed() == offset && stream->ReadChunkHeader() != 0 &&
        stream->GetInputChunkTag() == TX_CHUNK_PACK_TEMPLATE)
    {
        // The materials the template's model refers to come first.
        T_ZELArray<zelGUID> guids;
        // Fixed before the loop because the child headers replace the size it comes from. It
        // bounds the search to this template's record.
        const std::uint64_t end = RecordEnd(stream);
        if (stream->GetInputChunkType() == TXVAR_CHUNKSET)
        {
            while (stream->GetTotalBytesProcessed() < end && stream->ReadChunkHeader() != 0)
            {
                const std::uint64_t childEnd = RecordEnd(stream);
                const ZELDWORD tag = stream->GetInputChunkTag();
                zelGUID guid{};
                // The same three checks as in cataloguing: declared size, bytes really there,
                // bytes really read. A damaged reference is passed over and the template is still
                // loaded.
                if (tag == TX_CHUNK_PACK_MODEL_MATERIAL && stream->GetInputChunkDataSize() == sizeof(guid) &&
                    childEnd - stream->GetTotalBytesProcessed() == sizeof(guid) &&
                    stream->ReadDirect(sizeof(guid), &guid) == sizeof(guid))
                    guids.Add(guid);
                // Chunk sets and model parts are entered instead of skipped, so material
                // references nested inside them are found by the same flat loop. After a GUID that
                // was read in full, the skip has nothing left to do.
                if (stream->GetInputChunkType() != TXVAR_CHUNKSET && tag != TX_CHUNK_PACK_MODEL_PART)
                    SkipRecord(stream, childEnd);
            }
        }
        // This moves the shared stream to other records, which does no harm since LoadCatalogued
        // rewinds before it seeks the template.
        EnsureMaterialsInMemory(guids, stream);
        LoadCatalogued(stream, offset, TX_CHUNK_PACK_TEMPLATE);
    }
    stream->Release();
}

void CTxContentPack::EnsureMachineTemplatesInMemory(const T_ZELArray<CZelString*>& names)
{
    if ((m_nFlags & TX_CONTENTPACK_CATALOG) == 0)
        return;
    // Null entries are passed over. Each template that needs loading opens the source file for
    // itself.
    for (ZELDWORD i = 0; i < names.GetSize(); ++i)
        if (names[i] != nullptr)
            EnsureMachineTemplateInMemory(names[i]->GetString());
}

void CTxContentPack::EnsureSoundClipsInMemory(const T_ZELArray<CZelString*>& names)
{
    if ((m_nFlags & TX_CONTENTPACK_CATALOG) == 0)
        return;
    CTxStream* stream = OpenSource();
    if (stream == nullptr)
        return;
    for (ZELDWORD i = 0; i < names.GetSize(); ++i)
    {
        if (names[i] == nullptr)
            continue;
        const CZelString& key = *names[i];
        // Clips that are loaded or were removed are left alone, so repeating a name in the list
        // does not load it twice.
        if (m_RemovedSoundClips.count(key) != 0 || m_SoundClips.count(key) != 0)
            continue;
        auto found = m_CatSoundClipOffsets.find(key);
        if (found != m_CatSoundClipOffsets.end())
            LoadCatalogued(stream, found->second, TX_CHUNK_PACK_SOUNDCLIP);
    }
    stream->Release();
}

void CTxContentPack::EnsureToyBoxItemsInMemory(const T_ZELArray<CZelString*>& names, CTxStream* stream)
{
    if ((m_nFlags & TX_CONTENTPACK_CATALOG) == 0)
        return;
    // The source is opened once for the whole list, and released below only if this call opened
    // it.
    CTxStream* opened = nullptr;
    if (stream == nullptr)
        stream = opened = OpenSource();
    for (ZELDWORD i = 0; i < names.GetSize(); ++i)
        if (names[i] != nullptr)
            EnsureToyBoxItemInMemory(names[i]->GetString(), stream);
    if (opened != nullptr)
        opened->Release();
}

// --- materials ---

void CTxContentPack::AddMaterial(CZelVMaterial* material)
{
    if (material == nullptr)
        return;
    const zelGUID guid = material->GetGUID();
    auto found = m_Materials.find(guid);
    // The pack takes over the reference that comes with the pointer and does not add one. Adding
    // the same object again brings a second reference, so the release is right in that case as
    // well.
    if (found != m_Materials.end() && found->second != nullptr)
        found->second->Release(); // one reference per GUID
    m_Materials[guid] = material;
    const char* name = material->GetName();
    const CZelString key(name != nullptr ? name : "");
    // If two materials share a name, the name leads to the one added last, while both stay
    // reachable by GUID.
    m_MaterialGUIDs[key] = guid;
    m_MaterialNames[guid] = key;
    m_RemovedMaterials.erase(guid);
}

// Looks among loaded materials and loads nothing. Null may therefore mean that the material is
// catalogued but not yet in memory, where EnsureMaterialInMemory can fetch it.
CZelVMaterial* CTxContentPack::GetMaterial(const zelGUID& guid) const
{
    auto found = m_Materials.find(guid);
    return found != m_Materials.end() ? found->second : nullptr;
}

CZelVMaterial* CTxContentPack::GetMaterial(const char* name) const
{
    // The name is resolved through m_MaterialGUIDs, which cataloguing fills too, so a name can be
    // known while the result is still null.
    return name != nullptr ? GetMaterial(GetMaterialGUID(name)) : nullptr;
}

CZelString CTxContentPack::GetMaterialName(const zelGUID& guid) const
{
    auto found = m_MaterialNames.find(guid);
    return found != m_MaterialNames.end() ? found->second : CZelString("");
}

zelGUID CTxContentPack::GetMaterialGUID(const char* name) const
{
    auto found = m_MaterialGUIDs.find(CZelString(name != nullptr ? name : ""));
    return found != m_MaterialGUIDs.end() ? found->second : zelGUID{};
}

int CTxContentPack::HasMaterial(const zelGUID& guid) const
{
    // A catalogued material counts as present, so a result of 1 does not promise that GetMaterial
    // returns an object.
    return (m_Materials.count(guid) != 0 || m_CatMaterialOffsets.count(guid) != 0) ? 1 : 0;
}

CZelString CTxContentPack::GetMaterialCategory(const zelGUID& guid) const
{
    // The loaded object is asked first because its category can have been changed since the
    // catalogue was read.
    if (CZelVMaterial* material = GetMaterial(guid))
        return material->GetCategory();
    auto found = m_CatMaterialCategories.find(guid);
    return found != m_CatMaterialCategories.end() ? found->second : CZelString("");
}

void CTxContentPack::GetMaterialsByCategory(const CZelString& category, T_ZELArray<zelGUID>& guids) const
{
    GUIDSet keys;
    if ((m_nFlags & TX_CONTENTPACK_CATALOG) != 0)
        for (const auto& entry : m_CatMaterialCategories)
            if (entry.second == category && m_Materials.count(entry.first) == 0)
                keys.insert(entry.first);
    for (const auto& entry : m_Materials)
        if (entry.second != nullptr && entry.second->GetCategory() == category)
            keys.insert(entry.first);
    // Appended to what the array already holds; the array is not cleared. Going through a set
    // gives each GUID once and in order.
    for (const zelGUID& guid : keys)
        guids.Add(guid);
}

void CTxContentPack::GetMaterialsBoundToMachineTemplates(T_ZELArray<zelGUID>& guids) const
{
    // Several templates can use the same material; the set makes it appear once. Only loaded
    // templates are looked at.
    GUIDSet keys;
    for (const auto& entry : m_Templates)
    {
        CZelVModel* model = entry.second != nullptr ? entry.second->GetModel() : nullptr;
        if (model == nullptr)
            continue;
        T_ZELArray<CZelVMaterial*> materials;
        model->GetRelatedMaterials(materials);
        for (ZELDWORD i = 0; i < materials.GetSize(); ++i)
            if (materials[i] != nullptr)
                keys.insert(materials[i]->GetGUID());
    }
    for (const zelGUID& guid : keys)
        guids.Add(guid);
}

void CTxContentPack::AddMaterialCategory(const char* name)
{
    m_MaterialCategories.insert(CZelString(name != nullptr ? name : ""));
}

void CTxContentPack::DeleteMaterialCategory(const char* name)
{
    const CZelString category(name != nullptr ? name : "");
    // Loaded materials are moved out of the category before its name leaves the list.
    for (auto& entry : m_Materials)
        if (entry.second != nullptr && entry.second->GetCategory() == category)
            entry.second->SetCategory(CZelString(""));
    m_MaterialCategories.erase(category);
}

void CTxContentPack::RenameMaterialCategory(const char* oldName, const char* newName)
{
    if (oldName == nullptr || newName == nullptr)
        return;
    const CZelString from(oldName), to(newName);
    // An unlisted old name stops the rename here, before any loaded material is touched. The same
    // call updates the catalogue entries.
    if (!RenameListedCategory(m_MaterialCategories, m_CatMaterialCategories, from, to))
        return;
    for (auto& entry : m_Materials)
        if (entry.second != nullptr && entry.second->GetCategory() == from)
            entry.second->SetCategory(to);
}

ZELDWORD CTxContentPack::GetMaterialChunkOffset(const zelGUID& guid) const
{
    auto found = m_CatMaterialOffsets.find(guid);
    // Returns 0 for a GUID that is not catalogued. That is also the offset of a record at the very
    // start, so ask HasMaterial when the difference matters.
    return found != m_CatMaterialOffsets.end() ? found->second : 0;
}

void CTxContentPack::RemoveMaterial(const zelGUID& guid)
{
    // Fetched before the entry is erased, since afterwards the map could no longer tell which
    // object to release.
    CZelVMaterial* material = GetMaterial(guid);
    m_Materials.erase(guid);
    m_CatMaterialOffsets.erase(guid);
    m_CatMaterialCategories.erase(guid);
    // Keeps EnsureMaterialInMemory from loading it again. AddMaterial takes the GUID out of this
    // set.
    m_RemovedMaterials.insert(guid);
    if (material != nullptr)
        material->Release();
}

// --- machine templates ---

CTxMachineTemplate* CTxContentPack::AddMachineTemplate(const char* name, CZelVModel* model, const char* scriptFileName,
                                                       const char* constructorName, const CTxVariant* constructorParam,
                                                       const char* destructorName, const CTxVariant* destructorParam)
{
    // Refuses a name that is already loaded. ReadChunkData relies on the null to know it must skip
    // the record's data.
    if (name != nullptr && m_Templates.count(CZelString(name)) != 0)
        return nullptr;
    auto* made = new CTxMachineTemplate(m_pOwner, name, scriptFileName, constructorName, constructorParam,
                                        destructorName, destructorParam);
    if ((m_nFlags & TX_CONTENTPACK_TEMPLATE_ATTRIBUTE) != 0)
        made->SetAttributes(made->GetAttributes() | 2u);
    // Has to come before the key is formed below, or the template would be stored under a name
    // that it does not keep.
    if (name == nullptr)
        CalculateNewMachineTemplateName(made);
    made->SetModel(model, 0);
    if (model != nullptr)
        made->CalculateBounds();
    else
        made->SetBounds(0, 0, 0, 0, 0, 0);
    // The key is read back from the finished template, so the map and the object agree on the
    // name, generated or given.
    const CZelString key(made->GetName());
    m_Templates[key] = made;
    m_RemovedTemplates.erase(key);
    return made;
}

void CTxContentPack::CalculateNewMachineTemplateName(CTxMachineTemplate* machineTemplate)
{
    if (machineTemplate == nullptr)
        return;
    char name[32];
    // Takes the lowest number not in use among the loaded templates: with Untitled00001 and
    // Untitled00003 present the result is Untitled00002. Five digits is a minimum width, so 100000
    // gives Untitled100000, and the longest unsigned value still fits the buffer.
    for (unsigned number = 1;; ++number)
    {
        std::snprintf(name, sizeof(name), "Untitled%05u", number);
        if (m_Templates.count(CZelString(name)) == 0)
            break;
    }
    machineTemplate->SetName(name);
}

void CTxContentPack::RemoveMachineTemplate(const char* name)
{
    if (name == nullptr)
        return;
    const CZelString key(name);
    auto found = m_Templates.find(key);
    if (found != m_Templates.end())
    {
        CTxMachineTemplate* machineTemplate = found->second;
        m_Templates.erase(found);
        // A count of one means the pack is the sole holder and the object can be deleted.
        // Otherwise someone else still uses it and just the pack's reference goes.
        if (machineTemplate->GetRefCount() == 1)
            DestroyTemplate(machineTemplate);
        else
            machineTemplate->Release();
    }
    // Done even when the template was never loaded: dropping its offset and marking the name
    // removed keeps it from being loaded from the file later.
    m_CatTemplateOffsets.erase(key);
    m_CatTemplateCategories.erase(key);
    m_RemovedTemplates.insert(key);
}

CTxMachineTemplate* CTxContentPack::GetMachineTemplate(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    auto found = m_Templates.find(CZelString(name));
    return found != m_Templates.end() ? found->second : nullptr;
}

CZelString CTxContentPack::GetMachineTemplateCategory(const char* name) const
{
    // As with materials, the loaded template's own category outranks the one recorded in the
    // catalogue.
    if (CTxMachineTemplate* machineTemplate = GetMachineTemplate(name))
        return machineTemplate->GetCategory();
    if (name == nullptr)
        return CZelString("");
    auto found = m_CatTemplateCategories.find(CZelString(name));
    return found != m_CatTemplateCategories.end() ? found->second : CZelString("");
}

void CTxContentPack::GetMachineTemplatesByCategory(const CZelString& category, T_ZELArray<CZelString*>& names) const
{
    NameSet keys;
    if ((m_nFlags & TX_CONTENTPACK_CATALOG) != 0)
        for (const auto& entry : m_CatTemplateCategories)
            if (entry.second == category && m_Templates.count(entry.first) == 0)
                keys.insert(entry.first);
    for (const auto& entry : m_Templates)
        if (entry.second->GetCategory() == category)
            keys.insert(entry.first);
    for (const CZelString& key : keys)
        names.Add(new CZelString(key));
}

void CTxContentPack::ChangeMachineTemplateName(const char* oldName, const char* newName)
{
    if (newName == nullptr || oldName == nullptr)
        return;
    const CZelString from(oldName);
    const CZelString to(newName);
    auto found = m_Templates.find(from);
    if (found != m_Templates.end())
    {
        // The pointer is saved before the erase ends the iterator. The map key and the template's
        // own name are changed together, as lookups go by the key and AddMachineTemplate derives
        // it from the name.
        CTxMachineTemplate* machineTemplate = found->second;
        m_Templates.erase(found);
        machineTemplate->SetName(newName);
        m_Templates[to] = machineTemplate;
    }
    if (auto offset = m_CatTemplateOffsets.find(from); offset != m_CatTemplateOffsets.end())
    {
        // Copied out first, because erasing the entry destroys the value it holds.
        const ZELDWORD value = offset->second;
        m_CatTemplateOffsets.erase(offset);
        m_CatTemplateOffsets[to] = value;
    }
    if (auto category = m_CatTemplateCategories.find(from); category != m_CatTemplateCategories.end())
    {
        const CZelString value = category->second;
        m_CatTemplateCategories.erase(category);
        m_CatTemplateCategories[to] = value;
    }
}

void CTxContentPack::AddMachineCategory(const char* name)
{
    m_TemplateCategories.insert(CZelString(name != nullptr ? name : ""));
}

void CTxContentPack::RenameMachineCategory(const char* oldName, const char* newName)
{
    if (oldName == nullptr || newName == nullptr)
        return;
    const CZelString from(oldName), to(newName);
    // The category list and the catalogue are updated together here; the loop below then covers
    // the loaded templates.
    if (!RenameListedCategory(m_TemplateCategories, m_CatTemplateCategories, from, to))
        return;
    for (auto& entry : m_Templates)
        if (entry.second != nullptr && entry.second->GetCategory() == from)
            entry.second->SetCategory(to);
}

// --- sound clips ---

void CTxContentPack::AddSoundClip(CZelASoundClip* clip)
{
    if (clip == nullptr)
        return;
    const CZelString key = ClipName(clip);
    m_SoundClips[key] = clip;
    // The name counts as present again, so a removal made earlier no longer applies to it.
    m_RemovedSoundClips.erase(key);
}

void CTxContentPack::RemoveSoundClip(const char* name)
{
    if (name == nullptr)
        return;
    const CZelString key(name);
    // Looked up before the entries are erased and destroyed last. The result is null for a clip
    // that was only catalogued, which DestroyClip accepts.
    CZelASoundClip* clip = GetSoundClip(name);
    m_SoundClips.erase(key);
    m_CatSoundClipOffsets.erase(key);
    m_CatSoundClipCategories.erase(key);
    m_RemovedSoundClips.insert(key);
    DestroyClip(clip);
}

void CTxContentPack::RenameSoundClip(CZelASoundClip* clip, const char* newName)
{
    if (clip == nullptr || newName == nullptr)
        return;
    // The old name must be read before SetSoundClipName changes it, as the old entries are found
    // by it.
    const CZelString old = ClipName(clip);
    m_SoundClips.erase(old);
    m_CatSoundClipOffsets.erase(old);
    m_CatSoundClipCategories.erase(old);
    // The file still holds the record under the old name; marking that name removed keeps
    // EnsureSoundClipsInMemory from loading a second copy.
    m_RemovedSoundClips.insert(old);
    clip->SetSoundClipName(newName);
    const CZelString key(newName);
    m_SoundClips[key] = clip;
    // Comes after the old name was marked as removed, so renaming a clip to the name it already
    // has ends with the name present and not removed.
    m_RemovedSoundClips.erase(key);
}

CZelASoundClip* CTxContentPack::GetSoundClip(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    auto found = m_SoundClips.find(CZelString(name));
    return found != m_SoundClips.end() ? found->second : nullptr;
}

CZelString CTxContentPack::GetSoundClipCategory(const char* name) const
{
    // The loaded clip is asked first; the catalogue answers for clips that are not in memory.
    if (CZelASoundClip* clip = GetSoundClip(name))
        return clip->GetCategory();
    if (name == nullptr)
        return CZelString("");
    auto found = m_CatSoundClipCategories.find(CZelString(name));
    return found != m_CatSoundClipCategories.end() ? found->second : CZelString("");
}

void CTxContentPack::GetSoundClipsByCategory(const CZelString& category, T_ZELArray<CZelString*>& names) const
{
    NameSet keys;
    if ((m_nFlags & TX_CONTENTPACK_CATALOG) != 0)
        for (const auto& entry : m_CatSoundClipCategories)
            if (entry.second == category && m_SoundClips.count(entry.first) == 0)
                keys.insert(entry.first);
    for (const auto& entry : m_SoundClips)
        if (entry.second != nullptr && entry.second->GetCategory() == category)
            keys.insert(entry.first);
    for (const CZelString& key : keys)
        names.Add(new CZelString(key));
}

void CTxContentPack::AddSoundClipCategory(const char* name)
{
    m_SoundClipCategories.insert(CZelString(name != nullptr ? name : ""));
}

void CTxContentPack::RenameSoundClipCategory(const char* oldName, const char* newName)
{
    if (oldName == nullptr || newName == nullptr)
        return;
    const CZelString from(oldName), to(newName);
    // Returns before the loaded clips are touched if the old name is not a listed category.
    if (!RenameListedCategory(m_SoundClipCategories, m_CatSoundClipCategories, from, to))
        return;
    for (auto& entry : m_SoundClips)
        if (entry.second != nullptr && entry.second->GetCategory() == from)
            entry.second->SetCategory(to);
}

// --- toy-box items ---

CTxToyBoxItem* CTxContentPack::GetToyBoxItem(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    auto found = m_ToyBoxItems.find(CZelString(name));
    return found != m_ToyBoxItems.end() ? found->second : nullptr;
}

void CTxContentPack::GetToyBoxItems(T_ZELArray<CZelString*>& names) const
{
    // Catalogued and loaded names are merged without a filter, since no category is involved; the
    // set drops the names that occur in both.
    NameSet keys;
    if ((m_nFlags & TX_CONTENTPACK_CATALOG) != 0)
        for (const auto& entry : m_CatToyBoxOffsets)
            keys.insert(entry.first);
    for (const auto& entry : m_ToyBoxItems)
        keys.insert(entry.first);
    for (const CZelString& key : keys)
        names.Add(new CZelString(key));
}

ZELDWORD CTxContentPack::GetToyBoxItemChunkOffset(const char* name) const
{
    if (name == nullptr)
        return 0;
    auto found = m_CatToyBoxOffsets.find(CZelString(name));
    // Returns 0 both for an unknown name and for a record at the very start of the stream.
    return found != m_CatToyBoxOffsets.end() ? found->second : 0;
}

// --- shared content ---

void CTxContentPack::RemoveMutualContent(CTxContentPack* other)
{
    // With the pack itself as the argument everything would count as shared and the pack would be
    // emptied.
    if (other == nullptr || other == this)
        return;
    for (auto it = m_Materials.begin(); it != m_Materials.end();)
    {
        // Compares loaded content on both sides; a material that the other pack has merely
        // catalogued does not count as shared.
        if (other->m_Materials.count(it->first) == 0)
        {
            ++it;
            continue;
        }
        // The catalogue entries go first, while the iterator's key is still alive. Without an
        // offset the material is not loaded from this pack's file again.
        m_CatMaterialOffsets.erase(it->first);
        m_CatMaterialCategories.erase(it->first);
        CZelVMaterial* material = it->second;
        // Erase returns the next entry, so the loop advances here and the increment above serves
        // just the entries that are kept.
        it = m_Materials.erase(it);
        if (material != nullptr)
            material->Release(); // this pack's own reference; the other pack holds its own
    }
    for (auto it = m_Templates.begin(); it != m_Templates.end();)
    {
        auto theirs = other->m_Templates.find(it->first);
        if (theirs == other->m_Templates.end())
        {
            ++it;
            continue;
        }
        m_CatTemplateOffsets.erase(it->first);
        m_CatTemplateCategories.erase(it->first);
        CTxMachineTemplate* mine = it->second;
        it = m_Templates.erase(it);
        // The other pack's own object is its to keep; a template of ours that someone else still
        // references loses only this pack's reference.
        if (mine != theirs->second)
        {
            if (mine->GetRefCount() == 1)
                DestroyTemplate(mine);
            else
                mine->Release();
        }
    }
    for (auto it = m_SoundClips.begin(); it != m_SoundClips.end();)
    {
        auto theirs = other->m_SoundClips.find(it->first);
        if (theirs == other->m_SoundClips.end())
        {
            ++it;
            continue;
        }
        m_CatSoundClipOffsets.erase(it->first);
        m_CatSoundClipCategories.erase(it->first);
        CZelASoundClip* mine = it->second;
        it = m_SoundClips.erase(it);
        // If both packs hold the very same clip, this pack merely forgets it, because destroying
        // it would pull it from under the other pack.
        if (mine != theirs->second)
            DestroyClip(mine);
    }
    for (auto it = m_ToyBoxItems.begin(); it != m_ToyBoxItems.end();)
    {
        if (other->m_ToyBoxItems.count(it->first) == 0)
        {
            ++it;
            continue;
        }
        m_CatToyBoxOffsets.erase(it->first);
        CTxToyBoxItem* item = it->second;
        it = m_ToyBoxItems.erase(it);
        // Toy-box items are handled like materials: this pack drops its own reference, with no
        // check for a shared pointer.
        if (item != nullptr)
            item->Release();
    }
}
