// The profile record (0x80001100): writing and reading.
//
// Profiles travel inside saved games, which players share: every record must end inside its
// parent and inside the stream (a record that does not ends the read of its parent), fixed
// fields must have their exact size, and nesting is bounded.
#include <algorithm>
#include <cstdint>

#include "../items/TxItemRecords.h"
#include "TxChunkSet.h"
#include "TxPlayerProfile.h"
#include "TxStream.h"
#include "TxUnlockItem.h"
#include "TxWorldObjectRecords.h"

namespace
{

// Turns the profile into a tree of tagged chunks and back. Save collects level records, unlock
// items and the fixed fields under one root and writes it in a single call. Load resets the
// profile and lets ReadRecords walk the stream, choosing a reader by tag and then moving to the
// child's end however much that reader consumed. Menu markers and learned items are not written,
// so they are empty after a load.
constexpr ZELDWORD kWordBytes = 4;
// Saved games nest a few levels deep; anything deeper is skipped whole.
constexpr int kMaxNesting = 16;

void AppendWord(CTxChunkSet& set, ZELDWORD tag, TXVarType type, ZELDWORD value)
{
    set.Append(kWordBytes, tag, "", type, &value);
}

void AppendLevelRecord(CTxChunkSet& root, const CTxoLevelRecord& record)
{
    CTxChunkSet level(record.m_strKey.GetString(), TX_CHUNK_PROFILE_LEVEL);
    AppendWord(level, TX_CHUNK_LEVEL_BEST_TOPPLED, TXVAR_LONG, record.m_nBestToppled);
    AppendWord(level, TX_CHUNK_LEVEL_DOMINO_COUNT, TXVAR_LONG, record.m_nDominoCount);
    AppendWord(level, TX_CHUNK_LEVEL_COMPLETE, TXVAR_LONG, record.m_nComplete);
    AppendWord(level, TX_CHUNK_LEVEL_BEST_TIME, TXVAR_LONG, record.m_nBestTime);
    AppendWord(level, TX_CHUNK_LEVEL_UNLOCK_COUNT, TXVAR_LONG, record.m_nUnlockItemCount);
    // Each award as a pair, time then tokens; the values array may be shorter in a damaged record.
    for (ZELDWORD j = 0; j < record.m_TokenTimes.GetSize(); ++j)
    {
        AppendWord(level, TX_CHUNK_LEVEL_TOKEN_TIME, TXVAR_BOOL, record.m_TokenTimes[j]);
        // A missing value is written as 0 to keep the pairs complete. The reader puts times and
        // values in two separate arrays that match only by position: with three times and two
        // values, the third pair gets 0.
        const ZELDWORD value = j < record.m_TokenValues.GetSize() ? record.m_TokenValues[j] : 0;
        AppendWord(level, TX_CHUNK_LEVEL_TOKEN_VALUE, TXVAR_BOOL, value);
    }
    // A clue is all name: the chunk has no payload, and the reader takes the text from the chunk's
    // name.
    for (ZELDWORD j = 0; j < record.m_CluesBought.GetSize(); ++j)
        level.Append(0, TX_CHUNK_LEVEL_CLUE, record.m_CluesBought[j]->GetString(), TXVAR_EMPTY, nullptr);
    root.Append(&level);
}

// Reads a u32 child into value; a child of another size leaves it.
void ReadWord(CTxStream* stream, ZELDWORD& value)
{
    ZELDWORD word = 0;
    if (TxReadFixedChild(stream, kWordBytes, &word))
        value = word;
}

void AppendWordChild(CTxStream* stream, T_ZELArray<ZELDWORD>& values)
{
    ZELDWORD word = 0;
    if (TxReadFixedChild(stream, kWordBytes, &word))
        values.Add(word);
}

void ReadLevelChild(CTxStream* stream, CTxoLevelRecord& record)
{
    // If a tag repeats, a single field keeps the last value read, while token times, token values
    // and clues each add another entry.
    switch (stream->GetInputChunkTag())
    {
    case TX_CHUNK_LEVEL_BEST_TOPPLED:
        ReadWord(stream, record.m_nBestToppled);
        break;
    case TX_CHUNK_LEVEL_DOMINO_COUNT:
        ReadWord(stream, record.m_nDominoCount);
        break;
    case TX_CHUNK_LEVEL_COMPLETE:
        ReadWord(stream, record.m_nComplete);
        break;
    case TX_CHUNK_LEVEL_BEST_TIME:
        ReadWord(stream, record.m_nBestTime);
        break;
    case TX_CHUNK_LEVEL_UNLOCK_COUNT:
        ReadWord(stream, record.m_nUnlockItemCount);
        break;
    case TX_CHUNK_LEVEL_TOKEN_TIME:
        AppendWordChild(stream, record.m_TokenTimes);
        break;
    case TX_CHUNK_LEVEL_TOKEN_VALUE:
        AppendWordChild(stream, record.m_TokenValues);
        break;
    case TX_CHUNK_LEVEL_CLUE:
        record.AddClueBought(stream->GetInputChunkName());
        break;
    default:
        break; // skipped by its size
    }
}

} // namespace

void CTxoPlayerProfile::Save(const CZelString& savePath, int heldLevel, CTxStream* stream)
{
    // The path and the held-level flag are noted even without a stream, so a call with a null
    // stream only updates these two.
    m_strSavePath = savePath;
    m_bSaveHeldLevel = heldLevel != 0 ? 1 : 0;
    if (stream == nullptr)
        return;
    CTxChunkSet root("", TX_CHUNK_PROFILE);
    for (ZELDWORD i = 0; i < m_LevelRecords.GetSize(); ++i)
        AppendLevelRecord(root, *m_LevelRecords[i]);
    for (ZELDWORD i = 0; i < m_UnlockItems.GetSize(); ++i)
        m_UnlockItems[i]->Save(&root);
    // The flags go out as one block, and ReadParrots accepts only exactly its own size, six words
    // or 24 bytes. Changing the number of parrots makes it ignore blocks saved with the old
    // number.
    root.Append(sizeof m_Parrots, TX_CHUNK_PROFILE_PARROTS, "", TXVAR_BOOL, m_Parrots);
    AppendWord(root, TX_CHUNK_PROFILE_TOKENS, TXVAR_LONG, m_nHintTokens);
    AppendWord(root, TX_CHUNK_PROFILE_ENDING, TXVAR_BOOL, m_bAllLevelsCompleteShown);
    stream->WriteChunk(&root);
}

void CTxoPlayerProfile::Load(const CZelString& path, CTxStream* stream)
{
    // Old data has to go first, because reading adds to the lists. With a null stream the profile
    // stays empty but keeps the new path.
    Reset();
    m_strSavePath = path;
    m_bSaveHeldLevel = 0;
    if (stream != nullptr)
        ReadRecords(stream, stream->GetTotalStreamSize(), 0);
}

void CTxoPlayerProfile::ReadRecords(CTxStream* stream, std::uint64_t end, int depth)
{
    while (TxReadChildHeader(stream, end))
    {
        // Taken before any reader runs, because nested reads replace the current chunk header from
        // which the end is worked out.
        const std::uint64_t childEnd = TxChildEnd(stream);
        switch (stream->GetInputChunkTag())
        {
        case TX_CHUNK_PROFILE_TOKENS:
            ReadWord(stream, m_nHintTokens);
            break;
        case TX_CHUNK_PROFILE_ENDING:
            ReadWord(stream, m_bAllLevelsCompleteShown);
            break;
        case TX_CHUNK_PROFILE_PARROTS:
            ReadParrots(stream);
            break;
        case TX_CHUNK_UNLOCK_ITEM:
            ReadUnlockItem(stream, childEnd);
            break;
        case TX_CHUNK_PROFILE_LEVEL:
            ReadLevelRecord(stream, childEnd);
            break;
        default:
            // The profile's own root chunk has no case above and is entered here like any other
            // chunk set, which also lets a profile be found deeper inside a saved game. Depth
            // starts at 0, so sets are still opened at depth 15, and those met at depth 16 are
            // skipped.
            if (stream->GetInputChunkType() == TXVAR_CHUNKSET && depth < kMaxNesting)
                ReadRecords(stream, childEnd, depth + 1);
            break;
        }
        // Puts the stream at the next sibling even if the child was unknown, of the wrong size or
        // only partly read.
        TxSkipTo(stream, childEnd);
    }
}

void CTxoPlayerProfile::ReadParrots(CTxStream* stream)
{
    // Read into a local block first, so a child of the wrong size leaves the present flags alone.
    ZELDWORD flags[TX_PROFILE_PARROT_COUNT] = {};
    if (TxReadFixedChild(stream, sizeof flags, flags))
        std::copy(flags, flags + TX_PROFILE_PARROT_COUNT, m_Parrots);
    m_Parrots[0] = 1;
}

void CTxoPlayerProfile::ReadUnlockItem(CTxStream* stream, std::uint64_t end)
{
    auto* item = new CTxUnlockItem();
    // Loading must precede AddUnlockItem, which uses the item's source location to find the level
    // to credit.
    item->Load(stream->GetInputChunkName(), stream, static_cast<ZELDWORD>(end));
    AddUnlockItem(item);
}

void CTxoPlayerProfile::ReadLevelRecord(CTxStream* stream, std::uint64_t end)
{
    // The key is the chunk's name and must be fetched before the loop reads the first child
    // header. Two chunks with the same name fill the same record: later single values replace
    // earlier ones, and tokens and clues add up.
    CTxoLevelRecord& record = *GetLevelRecord(CZelString(stream->GetInputChunkName()));
    while (TxReadChildHeader(stream, end))
    {
        const std::uint64_t childEnd = TxChildEnd(stream);
        ReadLevelChild(stream, record);
        TxSkipTo(stream, childEnd);
    }
}
