/*
 * Assembles the standard pack in memory and reads the sound clips of a pack back.
 * LoadStdPackPieces reads the clip files in table order, and AssembleStdPack relies on that order
 * to pair each file with its table entry. Category names, materials and clips are added to one
 * chunk set, whose raw bytes are copied out at the end. The first failure stops the assembly and
 * leaves the caller's output as it was. ReadPackClips works separately, on a stream and with an
 * audio engine.
 */
#include "TxStdPack.h"

#include <cctype>
#include <fstream>
#include <iterator>

#include "TxContentNames.h"
#include "TxResources_stdpack.h"
#include "zelASoundClip.h"
#include "zelAudioEngine.h"
#include "zelChunkSet.h"
#include "zelGUID.h"
#include "zelMemoryStream.h"
#include "zelVMaterial.h"
#include "zelVTexture.h"
#include "zelVideoEngine.h"

namespace txpack
{

namespace
{

// A clip that only carries a sound file into its record: no engine, no device.
class PackClip : public CZelASoundClip
{
public:
    void SetSoundClipName(const char* name) override { SetName(name); }
};

zelGUID ToGuid(const TxContentNames::PackGuid& g)
{
    zelGUID guid{};
    guid.Data1 = g.data1;
    guid.Data2 = g.data2;
    guid.Data3 = g.data3;
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = g.data4[i];
    return guid;
}

// Gives Append an address to point at for records that consist of a name only.
const unsigned char kNoData = 0;

// Lets the engine build the material from its JPEG picture and write it into root as a record. The
// material is released on success and on failure alike, so none is held after the call.
bool AppendMaterial(CZelVideoEngine* engine, const TxContentNames::PackMaterialName& entry, CZelChunkSet& root,
                    std::string& error)
{
    const std::span<const unsigned char> picture =
        TxFindResource(g_txResources_stdpack, "MATERIAL", ZELDWORD(entry.picture));
    if (picture.empty())
    {
        error = std::string("no picture for material \"") + entry.name + "\"";
        return false;
    }
    const zelGUID guid = ToGuid(entry.guid);
    CZelMemoryStream* stream = new CZelMemoryStream(picture.data(), ZELDWORD(picture.size()), 0);
    CZelVMaterial* material = engine->LoadMaterial(stream, long(picture.size()), entry.name,
                                                   zelVideoNamespace::ZEL_MATERIAL_JPEG, 0, 0, &guid);
    stream->Release();
    // The texture is checked because it is used below, and the GUID because a material under
    // another identity would not be the one the table asks for.
    if (material == nullptr || material->GetTexture(0) == nullptr || material->GetGUID() != guid)
    {
        if (material != nullptr)
            material->Release();
        error = std::string("the engine made no material \"") + entry.name + "\" with its GUID";
        return false;
    }
    material->SetCategory(CZelString(entry.category));
    // The category and this stamp must be set before SaveMaterial, or the record would be written
    // without them.
    material->GetTexture(0)->SetLastModifiedDate(0);
    const ZELDWORD before = root.GetTotalSize();
    engine->SaveMaterial(&root, material);
    material->Release();
    // Success is judged by growth: an unchanged total size means that no record was added.
    if (root.GetTotalSize() == before)
    {
        error = std::string("the engine saved no material \"") + entry.name + "\"";
        return false;
    }
    return true;
}

// Loads the file into a temporary clip and saves that clip into root. A failed load, or a detected
// type other than WAV or OGG, skips the save and counts as a failure.
bool AppendClip(const TxContentNames::SoundClipName& entry, const Bytes& file, CZelChunkSet& root, std::string& error)
{
    PackClip* clip = new PackClip;
    CZelMemoryStream stream(file.data(), ZELDWORD(file.size()), 0);
    const int loaded = clip->Load(ZEL_SOUNDCLIP_DETECT, &stream, ZELDWORD(file.size()));
    const bool known = clip->GetType() == ZEL_SOUNDCLIP_WAV || clip->GetType() == ZEL_SOUNDCLIP_OGG;
    // Name and category are set after Load, so that nothing the load sets can replace them.
    clip->SetName(entry.name);
    clip->SetCategory(CZelString(SoundClipCategory(entry.group).c_str()));
    const int saved = loaded != 0 && known ? clip->Save(&root) : 0;
    clip->Release();
    if (saved == 0)
        error = std::string("sound clip \"") + entry.name + "\" could not be written";
    return saved != 0;
}

} // namespace

std::string SoundClipCategory(const char* group)
{
    std::string category = group;
    // The cast matters because toupper is undefined for negative char values other than EOF.
    if (!category.empty())
        category[0] = char(std::toupper(static_cast<unsigned char>(category[0])));
    return category;
}

std::vector<std::string> SoundClipCategories()
{
    std::vector<std::string> categories;
    for (const TxContentNames::SoundClipName& clip : TxContentNames::kSoundClips)
    {
        const std::string category = SoundClipCategory(clip.group);
        bool seen = false;
        // A linear search keeps the order of first use, which a sorted set would lose: groups a,
        // b, a give A, B.
        for (const std::string& known : categories)
            seen = seen || known == category;
        if (!seen)
            categories.push_back(category);
    }
    return categories;
}

bool LoadStdPackPieces(const std::string& soundsFolder, StdPackPieces& pieces, std::string& error)
{
    // Clearing first keeps one entry per table clip when the same pieces are loaded again.
    pieces.clips.clear();
    for (const TxContentNames::SoundClipName& clip : TxContentNames::kSoundClips)
    {
        const std::string path = soundsFolder + "/" + clip.file;
        std::ifstream in(path, std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An empty file counts as unreadable. After a failure, pieces still holds the clips read
        // before it.
        if (!in.is_open() || bytes.empty())
        {
            error = "cannot read " + path;
            return false;
        }
        pieces.clips.push_back(std::move(bytes));
    }
    return true;
}

bool AssembleStdPack(CZelVideoEngine* engine, const StdPackPieces& pieces, Bytes& out, std::string& error)
{
    // The count must match because the clip loop below indexes pieces.clips by table position.
    if (engine == nullptr || pieces.clips.size() != std::size_t(TxContentNames::kSoundClipCount))
    {
        error = "no engine, or not one sound file per clip";
        return false;
    }
    CZelChunkSet root(kStdPackName, kTagTemplateSet);
    for (const char* category : TxContentNames::kPackMaterialCategories)
        root.Append(0, kTagMaterialCategory, category, ZELVAR_EMPTY, &kNoData);
    for (const std::string& category : SoundClipCategories())
        root.Append(0, kTagSoundClipCategory, category.c_str(), ZELVAR_EMPTY, &kNoData);
    for (const TxContentNames::PackMaterialName& material : TxContentNames::kPackMaterials)
        if (!AppendMaterial(engine, material, root, error))
            return false;
    for (int i = 0; i < TxContentNames::kSoundClipCount; ++i)
        if (!AppendClip(TxContentNames::kSoundClips[i], pieces.clips[std::size_t(i)], root, error))
            return false;
    const auto* raw = static_cast<const std::uint8_t*>(root.GetRawChunk());
    if (raw == nullptr)
    {
        error = "the pack could not be held in memory";
        return false;
    }
    // Copied here because root, which supplied the bytes, is destroyed on return.
    out.assign(raw, raw + root.GetTotalSize());
    return true;
}

bool ReadPackClips(CZelStream* stream, CZelAudioEngine* engine, std::vector<CZelASoundClip*>& clips)
{
    if (stream == nullptr || engine == nullptr)
        return false;
    while (stream->ReadChunkHeader() != 0)
    {
        const ZELDWORD dataSize = stream->GetInputChunkDataSize();
        if (stream->GetInputChunkTag() == ZEL_SOUNDCLIP_TAG_ROOT)
        {
            const CZelString name(stream->GetInputChunkName());
            // GetChunkSize with no data gives the header's size for this name; a header of H bytes
            // and 1000 bytes of data make a length of H + 1000.
            const ZELDWORD length = dataSize + CZelChunkSet::GetChunkSize(name.GetString(), 0);
            CZelASoundClip* clip = engine->LoadSoundClip(name.GetString(), ZEL_SOUNDCLIP_CHUNK, stream, length, 0);
            // Clips loaded before the failure stay in the caller's vector.
            if (clip == nullptr)
                return false;
            clips.push_back(clip);
        }
        else if (stream->GetInputChunkType() != ZelVarType(ZEL_CHUNK_TYPE_NESTED))
        {
            // A nested record other than a clip takes neither branch, so the next header read is
            // that of its first child.
            stream->FastForward(dataSize);
        }
    }
    // A zero header ends the loop for a normal end and for damage alike; the status tells them
    // apart.
    return stream->GetInputChunkStatus() == ZEL_CHUNK_END;
}

} // namespace txpack
