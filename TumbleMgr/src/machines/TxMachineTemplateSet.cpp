// The machine-template set: loading (whole or catalogued), and saving from memory or, for a
// catalogued set, copying the records it never loaded from its source file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxChunkSet.h"
#include "TxMachine.h"
#include "TxStream.h"
#include "TxVideoModule.h"
#include "TxWorldObjectGroup.h"
#include "TxZelVideoModule.h"
#include "zelASoundClip.h"
#include "zelVMaterial.h"
#include "zelVModel.h"

namespace
{

// A record with an empty name and no data is exactly this long, so AppendRecord uses it as the
// smallest size a record may claim.
constexpr ZELDWORD kHeaderFixedBytes = 10; // size, tag, the name's NUL, type

// Joins the bytes low one first whatever the host's byte order, so 0A 00 00 00 gives 10. Each byte
// is widened to 32 unsigned bits before its shift; a plain int would overflow when a byte of 0x80
// or more moves up by 24.
std::uint32_t LE32At(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The source file a catalogued set copies its unloaded records from, read record by record.
class CatalogSource
{
public:
    // A null path and a file that will not open end the same way: no file and a size of 0, which
    // makes AppendRecord refuse every offset.
    explicit CatalogSource(const char* path) : m_pFile(path != nullptr ? std::fopen(path, "rb") : nullptr)
    {
        if (m_pFile != nullptr && std::fseek(m_pFile, 0, SEEK_END) == 0)
        {
            // A failed ftell returns -1, which is turned into size 0 instead of wrapping to a huge
            // unsigned length that would defeat the bounds checks.
            const long size = std::ftell(m_pFile);
            m_nSize = size > 0 ? std::uint64_t(size) : 0;
        }
    }
    ~CatalogSource()
    {
        if (m_pFile != nullptr)
            std::fclose(m_pFile);
    }
    // The destructor closes the file, so a copy would close the same handle twice.
    CatalogSource(const CatalogSource&) = delete;
    CatalogSource& operator=(const CatalogSource&) = delete;

    bool IsOpen() const { return m_pFile != nullptr; }
    std::uint64_t GetSize() const { return m_nSize; }

    // Appends the record at offset unchanged when it lies wholly inside the file, carries the tag
    // and (when given) the name; false otherwise, nothing appended.
    bool AppendRecord(CTxChunkSet& set, ZELDWORD offset, ZELDWORD tag, const char* name)
    {
        // The sum is made in 64 bits: offset 0xFFFFFFFA plus 10 would wrap to 4 in 32 bits and
        // pass for an offset inside the file.
        if (m_pFile == nullptr || std::uint64_t(offset) + kHeaderFixedBytes > m_nSize)
            return false;
        unsigned char head[8];
        if (std::fseek(m_pFile, long(offset), SEEK_SET) != 0 || std::fread(head, 1, sizeof(head), m_pFile) != 8)
            return false;
        const std::uint32_t size = LE32At(head);
        // The stored size counts the whole record, header included. It is bounded here before it
        // sizes the buffer, so a damaged size cannot ask for more memory than the file is long.
        if (LE32At(head + 4) != tag || size < kHeaderFixedBytes || std::uint64_t(offset) + size > m_nSize)
            return false;
        // The buffer is kept between calls and resized for each record. The eight bytes already
        // read are copied in, and reading goes on from where the file stands, without a second
        // seek.
        m_Buffer.resize(size);
        std::memcpy(m_Buffer.data(), head, sizeof(head));
        if (std::fread(m_Buffer.data() + 8, 1, size - 8, m_pFile) != size - 8)
            return false;
        // The search stops one byte short of the end, because the type byte must still follow the
        // name's NUL. With size 10 it looks at byte 8 alone and leaves byte 9 for the type. It
        // must come before the strcmp below, which would otherwise run past the buffer when no NUL
        // is there.
        const void* nul = std::memchr(m_Buffer.data() + 8, 0, size - 9);
        if (nul == nullptr)
            return false;
        // Templates and clips are catalogued by name and are checked against it. Materials are
        // catalogued by GUID, so their caller passes null and only the tag identifies the record.
        if (name != nullptr && std::strcmp(reinterpret_cast<const char*>(m_Buffer.data() + 8), name) != 0)
            return false;
        set.AppendDirect(size, m_Buffer.data());
        return true;
    }

private:
    std::FILE* m_pFile;
    std::uint64_t m_nSize = 0;
    std::vector<unsigned char> m_Buffer;
};

// The size of the file at path, 0 when it cannot be read.
std::uint64_t FileSize(const CZelString& path)
{
    CatalogSource source(path.GetString());
    return source.GetSize();
}

// A video module of another class counts as usable as it is; a CTxZelVideoModule counts only once
// it has its internal engine. Save and SaveToFile ask this before building a record, since the
// build calls the module without a null check.
bool HasVideo()
{
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    if (video == nullptr)
        return false;
    auto* zel = dynamic_cast<CTxZelVideoModule*>(video);
    return zel == nullptr || zel->GetInternalEngine() != nullptr;
}

} // namespace

CTxMachineTemplateSet::CTxMachineTemplateSet(const char* name)
{
    SetName(name != nullptr ? name : "");
    // The set is its own owning template set, so code that asks for the owner gets an answer here
    // too.
    SetOwningTemplateSet(this);
}

CTxMachineTemplateSet::~CTxMachineTemplateSet()
{
    ClearAllContent();
}

// Replaces all attributes at once; a caller that wants to add one must merge it with the old value
// first, as Load does. The content pack is told only of the linked and catalogued bits, so
// TX_SET_NOT_WRITABLE is known to this class alone.
void CTxMachineTemplateSet::SetAttributes(std::uint32_t attributes)
{
    m_nAttributes = attributes;
    SetContentPackFlags(static_cast<int>(attributes & (TX_SET_LINKED | TX_SET_CATALOGUED)));
}

void CTxMachineTemplateSet::SetMaterialModifiedFlag(const zelGUID& guid, int flag)
{
    // Only nonzero flags are stored, so a missing entry and a flag of 0 mean the same and the map
    // stays as small as the number of modified materials.
    if (flag != 0)
        m_ModifiedMaterials[guid] = flag;
    else
        m_ModifiedMaterials.erase(guid);
}

int CTxMachineTemplateSet::GetMaterialModifiedFlag(const zelGUID& guid) const
{
    auto found = m_ModifiedMaterials.find(guid);
    return found != m_ModifiedMaterials.end() ? found->second : 0;
}

// Returns 0 on success and 0xFFFFFFFF for a null stream or an unreadable set header; other results
// come straight from ReadChunks or CatalogChunks. With TX_SET_LOAD_CATALOG_ONLY it ends after
// cataloguing, so the work on scripts, models, bounds and materials at the end is done only for a
// set read whole.
ZELDWORD CTxMachineTemplateSet::Load(CTxStream* stream, int flags)
{
    if (stream == nullptr)
        return 0xFFFFFFFFu;
    const char* streamName = stream->GetName();
    const bool named = streamName != nullptr && streamName[0] != '\0';
    // The name is kept because SaveFromCatalog opens this file again to copy the records that were
    // not loaded.
    SetContentSourceFile(CZelString(named ? streamName : ""));
    if (named)
        LogToConsoles(TX_MSG_NOTICE, "Loading machine template set '%s'", streamName);
    else
        LogToConsoles(TX_MSG_NOTICE, "Loading machine template set <unnamed>");
    // Load flags only add to the attributes already set; none is cleared here. A linked load sets
    // two bits, and both save methods test the not-writable one first, so saving such a set gives
    // 0xFFFFFFFF.
    std::uint32_t attributes = m_nAttributes;
    if ((flags & TX_SET_LOAD_LINKED) != 0)
        attributes |= TX_SET_NOT_WRITABLE | TX_SET_LINKED;
    if ((flags & TX_SET_LOAD_CATALOG_ONLY) != 0)
        attributes |= TX_SET_CATALOGUED;
    SetAttributes(attributes);

    const ZELDWORD end = stream->GetTotalStreamSize();
    if ((flags & TX_SET_LOAD_CATALOG_ONLY) != 0)
    {
        // A set made without a name takes its record's, as a set read whole does: placed
        // machines write the name of the set their template came from.
        if (GetName()[0] == '\0' && stream->PreviewChunkHeader() != 0 &&
            stream->GetInputChunkTag() == TX_CHUNK_PACK_TEMPLATE_SET && stream->GetInputChunkType() == TXVAR_CHUNKSET)
            SetName(stream->GetInputChunkName());
        // SaveFromCatalog compares this size with the file's size at saving time. It stays 0 for
        // an unnamed stream, and 0 turns that comparison off.
        m_nSourceSize = named ? FileSize(GetContentSourceFile()) : 0;
        return CatalogChunks(stream, end, flags);
    }
    // A stream standing on the set's own header is entered first: reading from the header would
    // pass over the whole set and load nothing.
    ZELDWORD readEnd = end;
    if (stream->PreviewChunkHeader() != 0 && stream->GetInputChunkTag() == TX_CHUNK_PACK_TEMPLATE_SET &&
        stream->GetInputChunkType() == TXVAR_CHUNKSET)
    {
        // The header was only previewed so far; this read consumes it, so that ReadChunks starts
        // at the set's first child.
        if (stream->ReadChunkHeader() == 0)
            return 0xFFFFFFFFu;
        if (GetName()[0] == '\0')
            SetName(stream->GetInputChunkName());
        // Reading stops at the end of the set's own data, even if the stream goes on. With 30
        // bytes processed and 70 bytes of data the set ends at 100, so a stream of 500 is read
        // only to 100. A set that claims more than the stream holds is cut at the stream's end,
        // and the 64-bit sum keeps a huge claim from wrapping.
        const std::uint64_t setEnd = std::uint64_t(stream->GetTotalBytesProcessed()) + stream->GetInputChunkDataSize();
        if (setEnd < readEnd)
            readEnd = static_cast<ZELDWORD>(setEnd);
    }
    const ZELDWORD result = ReadChunks(stream, readEnd, nullptr, 0);
    if (result != 0)
        return result;
    // This waits until every chunk is read, so each template is finished with its whole content in
    // place. Model objects are ensured only where there is a model.
    for (const auto& entry : GetMachineTemplateMap())
    {
        CTxMachineTemplate* machineTemplate = entry.second;
        machineTemplate->EnsureScript();
        if (machineTemplate->GetModel() != nullptr)
            machineTemplate->EnsureAllModelObjects(3, 0, 1);
        T_ZELArray<CTxWorldObjectGroup*>* groups = machineTemplate->GetTemplateGroupList();
        // The null test sits in the loop condition, so a template without a group list passes
        // through without a separate branch.
        for (ZELDWORD i = 0; groups != nullptr && i < groups->GetSize(); ++i)
            (*groups)[i]->CalculateBounds();
        machineTemplate->BuildSmartSnappableArray();
    }
    // The materials the templates' models use join the pack.
    for (const auto& entry : GetMachineTemplateMap())
    {
        CZelVModel* model = entry.second->GetModel();
        if (model == nullptr)
            continue;
        // Two templates may use the same material: the first adds it, and the second finds its
        // GUID in the pack and skips it. The reference is taken before the material is handed
        // over.
        T_ZELArray<CZelVMaterial*> materials;
        model->GetRelatedMaterials(materials);
        for (ZELDWORD i = 0; i < materials.GetSize(); ++i)
        {
            CZelVMaterial* material = materials[i];
            if (material == nullptr || HasMaterial(material->GetGUID()))
                continue;
            material->AddRef();
            AddMaterial(material);
        }
    }
    return 0;
}

// Fills the given set for Save and SaveToFile. On failure the set may hold part of the content, so
// both callers drop it without writing.
bool CTxMachineTemplateSet::BuildRecord(CTxChunkSet& set)
{
    return (m_nAttributes & TX_SET_CATALOGUED) != 0 ? SaveFromCatalog(set) : SaveFromMemory(set);
}

namespace
{

// Categories are records with a name and no data. Both ways of saving write them first, ahead of
// the materials, templates and clips.
void AppendCategories(CTxContentPack& pack, CTxChunkSet& set)
{
    for (const CZelString& name : pack.GetMaterialCategoryMap())
        set.Append(0, TX_CHUNK_PACK_MATERIAL_CATEGORY, name.GetString(), TXVAR_EMPTY, nullptr);
    for (const CZelString& name : pack.GetMachineCategoryMap())
        set.Append(0, TX_CHUNK_PACK_TEMPLATE_CATEGORY, name.GetString(), TXVAR_EMPTY, nullptr);
    for (const CZelString& name : pack.GetSoundClipCategoryMap())
        set.Append(0, TX_CHUNK_PACK_SOUNDCLIP_CATEGORY, name.GetString(), TXVAR_EMPTY, nullptr);
}

bool SaveClip(CZelASoundClip* clip, CTxChunkSet& set)
{
    // The success values differ: a clip's Save returns nonzero when it worked, a template's Save
    // returns 0. A null clip fails the whole save, while null materials are passed over.
    return clip != nullptr && clip->Save(set.GetInternalData()) != 0;
}

} // namespace

// The video module must exist, which the callers have checked with HasVideo. The first template or
// clip that does not save ends the build.
bool CTxMachineTemplateSet::SaveFromMemory(CTxChunkSet& set)
{
    AppendCategories(*this, set);
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    for (const auto& entry : GetMaterialMap())
        if (entry.second != nullptr)
            video->gfxSaveMaterial(&set, entry.second);
    for (const auto& entry : GetMachineTemplateMap())
        if (entry.second->Save(&set, 1) != 0)
            return false;
    for (const auto& entry : GetSoundClipMap())
        if (!SaveClip(entry.second, set))
            return false;
    return true;
}

// Each kind takes two passes. The first goes through the catalogue and writes each entry from
// memory or copies its record from the source; the second adds what is in memory but not in the
// catalogue. The count tests in the second passes keep a loaded, catalogued item from being
// written twice.
bool CTxMachineTemplateSet::SaveFromCatalog(CTxChunkSet& set)
{
    CatalogSource source(GetContentSourceFile().GetString());
    // A source that is gone or no longer the file catalogued cannot give its records back.
    if (!source.IsOpen() || (m_nSourceSize != 0 && source.GetSize() != m_nSourceSize))
        return false;
    AppendCategories(*this, set);
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    for (const auto& entry : GetCataloguedMaterialOffsets())
    {
        // The qualified name calls the content pack's own lookup directly, without virtual
        // dispatch. Being in memory is not enough for a material to be written from there: unless
        // it is flagged as modified, its source record is copied unchanged.
        CZelVMaterial* material = CTxContentPack::GetMaterial(entry.first);
        auto modified = m_ModifiedMaterials.find(entry.first);
        if (material != nullptr && modified != m_ModifiedMaterials.end() && modified->second != 0)
        {
            video->gfxSaveMaterial(&set, material);
            m_ModifiedMaterials.erase(modified);
        }
        else if (!source.AppendRecord(set, entry.second, TX_CHUNK_PACK_MATERIAL, nullptr))
            return false;
    }
    for (const auto& entry : GetMaterialMap())
        if (entry.second != nullptr && GetCataloguedMaterialOffsets().count(entry.first) == 0)
            video->gfxSaveMaterial(&set, entry.second);
    for (const auto& entry : GetCataloguedTemplateOffsets())
    {
        // Unlike materials, a template found in memory is written from memory whether or not it
        // was changed. Only one that the lookup does not find is copied, and then its record must
        // carry the catalogued name.
        if (CTxMachineTemplate* loaded = GetMachineTemplate(entry.first.GetString()))
        {
            if (loaded->Save(&set, 1) != 0)
                return false;
        }
        else if (!source.AppendRecord(set, entry.second, TX_CHUNK_PACK_TEMPLATE, entry.first.GetString()))
            return false;
    }
    for (const auto& entry : GetMachineTemplateMap())
        if (GetCataloguedTemplateOffsets().count(entry.first) == 0 && entry.second->Save(&set, 1) != 0)
            return false;
    for (const auto& entry : GetCataloguedSoundClipOffsets())
    {
        if (CZelASoundClip* loaded = GetSoundClip(entry.first.GetString()))
        {
            if (!SaveClip(loaded, set))
                return false;
        }
        else if (!source.AppendRecord(set, entry.second, TX_CHUNK_PACK_SOUNDCLIP, entry.first.GetString()))
            return false;
    }
    for (const auto& entry : GetSoundClipMap())
        if (GetCataloguedSoundClipOffsets().count(entry.first) == 0 && !SaveClip(entry.second, set))
            return false;
    return true;
}

// Success means that the stream took the whole record; a short write counts as failure. A set that
// is linked but not marked unwritable reports success with nothing written, as its content belongs
// elsewhere.
ZELDWORD CTxMachineTemplateSet::Save(CTxStream* stream)
{
    if ((m_nAttributes & TX_SET_NOT_WRITABLE) != 0)
        return 0xFFFFFFFFu;
    if ((m_nAttributes & TX_SET_LINKED) != 0)
        return 0;
    if (stream == nullptr || !HasVideo())
        return 0xFFFFFFFFu;
    CTxChunkSet set(GetName(), TX_CHUNK_PACK_TEMPLATE_SET);
    if (!BuildRecord(set))
        return 0xFFFFFFFFu;
    return stream->WriteChunk(&set) == set.GetTotalSize() ? 0 : 0xFFFFFFFFu;
}

ZELDWORD CTxMachineTemplateSet::SaveToFile(const char* path)
{
    if ((m_nAttributes & TX_SET_NOT_WRITABLE) != 0 || path == nullptr || path[0] == '\0')
        return 0xFFFFFFFFu;
    if ((m_nAttributes & TX_SET_LINKED) != 0)
        return 0;
    if (!HasVideo())
        return 0xFFFFFFFFu;
    // The whole record is built (the catalogued records copied from the intact source) before
    // anything is written.
    CTxChunkSet set(GetName(), TX_CHUNK_PACK_TEMPLATE_SET);
    if (!BuildRecord(set))
        return 0xFFFFFFFFu;
    // The temporary name only extends the target's, so both are in the same directory and the
    // rename below stays within one file system. Until that rename the old file at path is
    // untouched.
    std::string temporary = std::string(path) + ".XXXXXX";
    // mkstemp replaces the six X characters in place, so it needs the string's writable buffer,
    // and the later rename and unlink use the name it chose.
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return 0xFFFFFFFFu;
    const auto* bytes = static_cast<const unsigned char*>(set.GetRawChunk());
    std::size_t left = set.GetTotalSize();
    bool ok = true;
    while (ok && left != 0)
    {
        // write may take fewer bytes than asked, so the loop moves on by what was taken: of 1000
        // bytes with 600 written, 400 are left for the next turn.
        const ssize_t written = write(descriptor, bytes, left);
        ok = written > 0;
        if (ok)
        {
            bytes += written;
            left -= std::size_t(written);
        }
    }
    // The data is forced to disk before the rename, so that the new name does not come to stand
    // for content that was never stored.
    ok = ok && fsync(descriptor) == 0;
    // close stands first in the expression so that it runs even after a failed write; with ok in
    // front, the short circuit would leak the descriptor.
    ok = close(descriptor) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path) == 0;
    if (!ok)
    {
        // Reached after any failure from the first write to the rename, so no half-made temporary
        // file stays beside the target.
        unlink(temporary.c_str());
        return 0xFFFFFFFFu;
    }
    return 0;
}
