// The saved game's bytes: the snapshot taken on the main thread, and the file assembled from it
// on the save thread.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "TumbleMgr.h"
#include "TxChunkSet.h"
#include "TxDominoSet.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxSaveEngine.h"
#include "TxStream.h"
#include "TxVideoModule.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "zelCRC32.h"

namespace
{

constexpr ZELDWORD kWordBytes = 4;
constexpr ZELDWORD kMatrixBytes = 16 * sizeof(float);
// Numbered saves run from save0000.txs to save49999.txs.
constexpr int kMaxSaveNumber = 50000;

using ByteVector = std::vector<std::uint8_t>;

void Assign(ByteVector& out, const void* bytes, ZELDWORD size)
{
    const auto* begin = static_cast<const std::uint8_t*>(bytes);
    out.assign(begin, begin + size);
}

bool StartsWith(const CZelString& text, const CZelString& prefix, bool ignoreCase)
{
    const int length = prefix.GetLength();
    if (length == 0 || text.GetLength() < length)
        return false;
    return ignoreCase ? strncasecmp(text.GetString(), prefix.GetString(), length) == 0
                      : std::strncmp(text.GetString(), prefix.GetString(), length) == 0;
}

// The stored name of the level and the file its checksum is taken of. Inside the installation the
// name is relative to it; a custom puzzle of the user's folder keeps its absolute path (only
// there does the loader accept one); any other name is taken as relative to the installation.
bool NameLevel(CTxBasicDominoSet* level, CZelString& name, CZelString& file)
{
    const auto* set = dynamic_cast<CDominoSet*>(level);
    const CZelString path = set != nullptr ? set->GetFilePath() : CZelString();
    if (path.IsEmpty())
        return false;
    const CZelString install = GetInstallPath();
    if (StartsWith(path, install, true))
        name = path.Mid(install.GetLength(), path.GetLength() - install.GetLength());
    else
        name = path;
    file = StartsWith(path, install, true) || StartsWith(path, GetUserFolderPath(), false) ? path : install + path;
    return true;
}

// A save to the next free number keeps the old path until the file is in place.
void ProfileBytes(CTxoPlayerProfile* profile, const CZelString& target, int heldLevel, ByteVector& out)
{
    if (profile == nullptr)
        return;
    CTxMemoryStream stream(256);
    profile->Save(target.IsEmpty() ? profile->GetSavePath() : target, heldLevel, &stream);
    Assign(out, stream.GetBasePointer(), stream.GetTotalBytesProcessed());
}

void PictureBytes(CZelVMaterial* picture, CTxVideoModule* video, ByteVector& out)
{
    if (picture == nullptr || video == nullptr)
        return;
    CTxChunkSet record("", TX_CHUNK_SAVE_PICTURE);
    video->gfxSaveMaterial(&record, picture);
    if (record.GetDataSize() != 0)
        Assign(out, record.GetRawChunk(), record.GetTotalSize());
}

void AppendPlacedGroup(CTxChunkSet& state, CTxWorldObjectGroup* group, ZELDWORD position, const char* levelName)
{
    CTxChunkSet placed(group->GetName(), TX_CHUNK_SAVE_PLACED);
    placed.Append(kWordBytes, TX_CHUNK_SAVE_PLACED_INDEX, levelName, TXVAR_LONG, &position);
    placed.Append(sizeof(zelGUID), TX_CHUNK_SAVE_PLACED_GUID, "", TXVAR_GUID, &group->GetToyBoxItemSourceGUID());
    placed.Append(kMatrixBytes, TX_CHUNK_SAVE_PLACED_MATRIX, "", TXVAR_FLOAT, group->GetInstantiatedFromToyBoxMatrix());
    const float start = group->GetSimulationStartTime();
    placed.Append(sizeof start, TX_CHUNK_SAVE_PLACED_START, "", TXVAR_FLOAT, &start);
    const ZELDWORD returned = static_cast<ZELDWORD>(group->GetReturnedToToyBox());
    placed.Append(kWordBytes, TX_CHUNK_SAVE_PLACED_RETURNED, "", TXVAR_BOOL, &returned);
    state.Append(&placed);
}

// The groups that received objects during the run, each once, in order of first appearance.
void AppendPlacedGroups(CTxChunkSet& state, CTxBasicDominoSet* level, const char* levelName)
{
    T_ZELArray<CTxWorldObject*>& added = level->GetObjectsAddedDuringSimulation();
    std::vector<CTxWorldObjectGroup*> groups;
    for (ZELDWORD i = 0; i < added.GetSize(); ++i)
    {
        CTxWorldObjectGroup* group = added[i] != nullptr ? added[i]->GetGroup() : nullptr;
        if (group != nullptr && std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
    }
    for (std::size_t i = 0; i < groups.size(); ++i)
        AppendPlacedGroup(state, groups[i], static_cast<ZELDWORD>(i + 1), levelName);
}

void AppendSet(ByteVector& out, const CTxChunkSet& set)
{
    const auto* bytes = static_cast<const std::uint8_t*>(set.GetData());
    if (bytes != nullptr)
        out.insert(out.end(), bytes, bytes + set.GetDataSize());
}

// Room for every replay record: its stamps, the closing stamp and a generous header. Growing ten
// megabytes by doubling would touch twice the memory while the frame waits.
std::size_t EstimateReplayBytes(CTxBasicDominoSet* level)
{
    constexpr std::size_t kRecordOverhead = 128;
    std::size_t bytes = 0;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = level->GetFirstObject(TX_SAVE_OBJECT_MASK, iterator); object != nullptr;
         object = level->GetNextObject(iterator))
        bytes += (std::size_t(std::max(object->GetSimOrientationStampCount(), 0)) + 1) * sizeof(float) * 17 +
                 kRecordOverhead;
    return bytes;
}

// Each record is built on its own and copied once into the reserved bytes.
void AppendReplays(ByteVector& out, CTxBasicDominoSet* level, float time)
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = level->GetFirstObject(TX_SAVE_OBJECT_MASK, iterator); object != nullptr;
         object = level->GetNextObject(iterator))
    {
        CTxChunkSet record;
        object->SaveReplayData(&record, time);
        AppendSet(out, record);
    }
    T_ZELArray<CTxWorldObjectGroup*>* groups = level->GetGroupList();
    for (ZELDWORD i = 0; groups != nullptr && i < groups->GetSize(); ++i)
    {
        CTxChunkSet record;
        if ((*groups)[i] != nullptr)
            (*groups)[i]->SaveReplayData(&record, time);
        AppendSet(out, record);
    }
}

void AppendRemoved(CTxChunkSet& state, CTxBasicDominoSet* level)
{
    T_ZELArray<CTxWorldObject*>& removed = level->GetObjectsRemovedDuringSimulation();
    for (ZELDWORD i = 0; i < removed.GetSize(); ++i)
    {
        CTxWorldObject* object = removed[i];
        if (object == nullptr)
            continue;
        CTxChunkSet record(object->IsDomino() ? "" : object->GetName(), TX_CHUNK_SAVE_REMOVED);
        const ZELDWORD id = static_cast<ZELDWORD>(object->GetID());
        if (object->IsDomino())
            record.Append(kWordBytes, TX_CHUNK_DOMINO_ID, "", TXVAR_LONG, &id);
        const float end = object->GetSimulationEndTime();
        record.Append(sizeof end, TX_CHUNK_SAVE_REMOVED_TIME, "", TXVAR_FLOAT, &end);
        state.Append(&record);
    }
}

void LevelStateBytes(CTxBasicDominoSet* level, const char* levelName, ByteVector& out)
{
    CTxChunkSet head;
    const float time = level->GetElapsedTime();
    head.Append(sizeof time, TX_CHUNK_SAVE_TIME, "", TXVAR_FLOAT, &time);
    AppendPlacedGroups(head, level, levelName);
    CTxChunkSet removed;
    AppendRemoved(removed, level);
    out.clear();
    out.reserve(head.GetDataSize() + EstimateReplayBytes(level) + removed.GetDataSize());
    AppendSet(out, head);
    AppendReplays(out, level, time);
    AppendSet(out, removed);
}

} // namespace

bool TxBuildSaveSnapshot(TxSaveSnapshot& out, CTxoPlayerProfile* profile, CTxBasicDominoSet* level, int withLevelState,
                         CZelVMaterial* picture)
{
    out.withLevel = withLevelState != 0 && level != nullptr ? 1 : 0;
    ProfileBytes(profile, out.target, level != nullptr ? 1 : 0, out.profile);
    CTxVideoModule* video = level != nullptr ? level->GetVideoModule() : nullptr;
    PictureBytes(picture, video != nullptr ? video : TumbleMgr_GetVideoModule(), out.picture);
    if (!out.withLevel)
        return true;
    if (!NameLevel(level, out.levelName, out.levelFile))
        return false;
    LevelStateBytes(level, out.levelName.GetString(), out.levelState);
    return true;
}

bool TxAssembleSavedGameHead(const TxSaveSnapshot& snapshot, std::vector<std::uint8_t>& head)
{
    CTxChunkSet save(snapshot.title.GetString(), TX_CHUNK_SAVED_GAME);
    save.AppendDirect(static_cast<ZELDWORD>(snapshot.picture.size()), snapshot.picture.data());
    if (snapshot.withLevel)
    {
        ZELDWORD checksum = 0;
        if (!zelCalcFileChecksum32(snapshot.levelFile.GetString(), checksum))
            return false;
        const char* name = snapshot.levelName.GetString();
        save.Append(0, TX_CHUNK_SAVE_LEVEL_PATH, name, TXVAR_EMPTY, nullptr);
        save.Append(kWordBytes, TX_CHUNK_SAVE_LEVEL_CRC, name, TXVAR_LONG, &checksum);
    }
    const std::uint64_t total =
        std::uint64_t(save.GetTotalSize()) + (snapshot.withLevel ? snapshot.levelState.size() : 0);
    if (total > 0xFFFFFFFFu)
        return false;
    head = snapshot.profile;
    const auto* record = static_cast<const std::uint8_t*>(save.GetRawChunk());
    head.insert(head.end(), record, record + save.GetTotalSize());
    // The record's size field, first in its header, counts the level state written after it.
    const ZELDWORD size = static_cast<ZELDWORD>(total);
    std::memcpy(head.data() + snapshot.profile.size(), &size, sizeof size);
    return true;
}

CZelString TxNextFreeSaveName(const CZelString& folder)
{
    for (int number = 0; number < kMaxSaveNumber; ++number)
    {
        const CZelString path = folder + FormatString("save%04d.txs", number);
        // Not the wildcard test of the base library: the folder's own name may hold '[' or '*'.
        if (access(path.GetString(), F_OK) != 0)
            return path;
    }
    return CZelString();
}
