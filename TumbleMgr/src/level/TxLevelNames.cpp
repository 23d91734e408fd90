// The level container's lookups by name and id, the rules that keep names unique, and the small
// level texts: author, comments, preview thumbnail and the domino material override.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxLevelFile.h"
#include "TxMaterial.h"
#include "TxStockAssets.h"
#include "TxStream.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"

namespace
{

// The base up to and including its last character that is not a digit; the first character
// always stays, even a digit. Cut to 250 characters so the counter still fits a name.
std::string NamePrefix(const std::string& base)
{
    std::size_t length = base.size();
    // The scan stops at the first non-digit from the end: "Ramp12" gives "Ramp", and "2024" stops
    // at "2" because a length of 1 ends the loop. An empty base skips the loop and stays empty.
    while (length > 1 && base[length - 1] >= '0' && base[length - 1] <= '9')
        --length;
    return base.substr(0, std::min<std::size_t>(length, 250));
}

// The size must be at least 1, since size - 1 would wrap around at 0. Longer text is cut to size -
// 1 characters and the terminator is written in either case. The text must not overlap the target,
// because memcpy does not allow it.
void CopyText(char* target, std::size_t size, const char* text)
{
    if (text == nullptr)
        text = "";
    const std::size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(target, text, length);
    target[length] = '\0';
}

} // namespace

// The comparison ignores case and the first match in walk order wins. Dominoes are masked out of
// the walk even when the caller asks for them; they are looked up by id instead. The skip argument
// lets the renaming below ask whether anyone but the object itself has the name.
CTxWorldObject* CTxBasicDominoSet::GetObject(const char* name, CTxWorldObject* skip, std::uint32_t hintMask)
{
    if (name == nullptr)
        return nullptr;
    // Names that differ in their first letter are passed over before the full comparison: the
    // laser asks for the object its beam meets every frame.
    const int first = std::tolower(static_cast<unsigned char>(name[0]));
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(hintMask & ~TX_HINT_DOMINO, iterator); object != nullptr;
         object = GetNextObject(iterator))
    {
        if (object == skip)
            continue;
        const char* candidate = object->GetName();
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char above 127 can be.
        if (std::tolower(static_cast<unsigned char>(candidate[0])) == first && strcasecmp(candidate, name) == 0)
            return object;
    }
    return nullptr;
}

// The walk is asked for the domino hint alone, so this overload is no general search by id over
// the other kinds.
CTxWorldObject* CTxBasicDominoSet::GetObject(long id)
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_DOMINO, iterator); object != nullptr;
         object = GetNextObject(iterator))
    {
        if (object->GetID() == id)
            return object;
    }
    return nullptr;
}

CTxWorldObject* CTxBasicDominoSet::GetDomino(long id)
{
    for (ZELDWORD i = 0; i < m_Dominoes.GetSize(); ++i)
        if (m_Dominoes[i]->GetID() == id)
            return m_Dominoes[i];
    return nullptr;
}

// One above the highest id in use: ids 3 and 7 give 8, leaving the gap unfilled, and an empty
// level gives 1. Nothing is reserved, so a second call before the new domino is in m_Dominoes
// returns the same number.
long CTxBasicDominoSet::GetNewDominoID()
{
    long highest = 0;
    for (ZELDWORD i = 0; i < m_Dominoes.GetSize(); ++i)
        highest = std::max<long>(highest, m_Dominoes[i]->GetID());
    return highest + 1;
}

// Unlike the lookup of objects, this one is case-sensitive: "Tower" and "tower" are two different
// groups.
CTxWorldObjectGroup* CTxBasicDominoSet::GetGroup(const char* name, CTxWorldObjectGroup* skip)
{
    if (name == nullptr)
        return nullptr;
    T_ZELArray<CTxWorldObjectGroup*>& groups = *GetGroupList();
    for (ZELDWORD i = 0; i < groups.GetSize(); ++i)
        if (groups[i] != skip && std::strcmp(groups[i]->GetName(), name) == 0)
            return groups[i];
    return nullptr;
}

void CTxBasicDominoSet::EnsureUniqueName(CTxWorldObject* object, const char* base)
{
    // A level inside a world hands the whole task over, so that the name is checked by the world
    // and not just among this level's own objects.
    if (GetWorld() != nullptr)
    {
        GetWorld()->EnsureUniqueName(object, base);
        return;
    }
    if (object == nullptr)
        return;
    // Copies first: the base may be the object's own name, which the renaming replaces.
    std::string stem;
    if (base != nullptr)
        stem = base;
    else
    {
        // With no base given, the object's name without its trailing digits becomes the stem. Here
        // even a first digit goes, so a name made of digits leaves an empty stem.
        stem = std::string(object->GetName()).substr(0, 255);
        while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9')
            stem.pop_back();
    }
    std::string candidate = object->GetName();
    if (candidate.empty())
        candidate = stem;
    // A free name is kept as it is; the stem matters when the object is unnamed or its name is
    // taken. The counter is raised before use, so a second "Ramp" becomes "Ramp2", then "Ramp3" if
    // that is taken too.
    for (long counter = 1; GetObject(candidate.c_str(), object, TX_HINT_NAMED_PART_KINDS) != nullptr;)
        candidate = NamePrefix(stem) + std::to_string(++counter);
    object->SetName(candidate.c_str());
}

void CTxBasicDominoSet::EnsureUniqueName(CTxWorldObjectGroup* group, const char* base)
{
    if (GetWorld() != nullptr)
    {
        GetWorld()->EnsureUniqueName(group, base);
        return;
    }
    if (group == nullptr)
        return;
    const std::string stem = base != nullptr ? base : group->GetName();
    std::string candidate = group->GetName();
    if (candidate.empty())
        candidate = stem;
    // The same scheme as for objects with an underscore before the counter: a second "Tower"
    // becomes "Tower_2". The group itself is skipped, or its own name would count as taken.
    for (long counter = 1; GetGroup(candidate.c_str(), group) != nullptr;)
        candidate = NamePrefix(stem) + "_" + std::to_string(++counter);
    group->SetName(candidate.c_str());
}

void CTxBasicDominoSet::EnsureAllUniqueNames()
{
    // The qualified call runs the base class's version without arguments, on the level itself,
    // before its objects have their turn.
    CTxWorldObject::EnsureUniqueName();
    // Where two objects clash, the earlier one in the list is renamed: of two called "Ramp", the
    // first finds the second and becomes "Ramp2", after which the second finds no clash and keeps
    // its name.
    for (CTxWorldObject* object = m_pWorldObjects; object != nullptr;
         object = static_cast<CTxWorldObject*>(object->GetNext()))
        EnsureUniqueName(object, object->GetName());
}

void CTxBasicDominoSet::SetAuthor(const char* text)
{
    CopyText(m_szAuthor, sizeof m_szAuthor, text);
}

void CTxBasicDominoSet::SetComments(const char* text)
{
    CopyText(m_szComments, sizeof m_szComments, text);
}

void CTxBasicDominoSet::SetPreviewThumbnail(CTxMaterial* material)
{
    // A pending record would otherwise be decoded on the next read and replace the material set
    // here.
    m_PreviewRecord.clear();
    // The new reference is taken before the old one is dropped, so setting the material that is
    // already set cannot destroy it in between.
    if (material != nullptr)
        material->AddRef();
    if (m_pPreviewThumbnail != nullptr)
        m_pPreviewThumbnail->Release();
    m_pPreviewThumbnail = material;
}

void CTxBasicDominoSet::SetPreviewRecord(std::vector<unsigned char> data, const CZelString& source, ZELDWORD offset)
{
    // This has to come first, because it clears m_PreviewRecord as well as the old thumbnail.
    // Decoding waits for GetPreviewThumbnail; source and offset are kept for its error message.
    SetPreviewThumbnail(nullptr);
    m_PreviewRecord = std::move(data);
    m_PreviewSource = source;
    m_nPreviewOffset = offset;
}

CTxMaterial* CTxBasicDominoSet::GetPreviewThumbnail()
{
    if (m_PreviewRecord.empty())
        return m_pPreviewThumbnail;
    // Taken out first: the record is decoded once, whether or not it decodes.
    const std::vector<unsigned char> data = std::move(m_PreviewRecord);
    // A moved-from vector has no guaranteed content, so the clear is what makes the emptiness test
    // above reliable on later calls.
    m_PreviewRecord.clear();
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr)
        return nullptr;
    CTxMemoryStream stream(const_cast<unsigned char*>(data.data()), static_cast<ZELDWORD>(data.size()), 0);
    auto* material = static_cast<CZelVMaterial*>(video->gfxLoadMaterial(
        &stream, static_cast<std::uint32_t>(data.size()), nullptr, TXMATERIAL_ZEL, 0, this, nullptr));
    if (material == nullptr)
    {
        LogToConsoles(TX_MSG_ERROR, "Level file '%s': record %x () at offset %u refused: unreadable material",
                      m_PreviewSource.GetString(), TX_CHUNK_LEVEL_PREVIEW, m_nPreviewOffset);
        return nullptr;
    }
    // The wrapper starts with one reference, SetPreviewThumbnail adds the level's, and the Release
    // drops the first, leaving the level as holder. The caller gets a plain pointer without a
    // reference of its own.
    auto* thumbnail = new CTxMaterial(material);
    SetPreviewThumbnail(thumbnail);
    thumbnail->Release();
    video->gfxFreeMaterial(material);
    return m_pPreviewThumbnail;
}

// The override applies when the level has the property, a video module exists and that module
// knows the material by the name. If one of these fails, the shared domino material is returned.
void* CTxBasicDominoSet::GetDominoModelMaterial()
{
    CTxVariant* name = GetProperty("DominoMaterialOverride");
    if (name != nullptr && GetVideoModule() != nullptr)
    {
        const CZelString text = name->AsString();
        if (void* material = GetVideoModule()->gfxGetMaterial(text))
            return material;
    }
    return TumbleMgr_GetDominoMaterial();
}
