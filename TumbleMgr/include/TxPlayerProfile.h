// The player profile: everything the game remembers about the player between levels (one record
// per level played, rescued parrots, hint tokens, earned unlock items), plus what lives for one
// level or one visit (journal entries learned, "new" markers of menu entries).
//
// There is one profile at a time: the player data of the game engine's own player. It has no file
// of its own: Save writes it as the first record (0x80001100) of every saved game, and the game's
// start reads it back from the newest saved game that begins with one (LoadStartupProfile).
//
// The profile takes no lock and lives on the main thread. The save engine serialises it with Save
// into memory on the main thread, so its thread never reads the live profile.
#pragma once

#include <cstdint>

#include "TxRescueRecord.h"
#include "TxTypes.h"
#include "zelArray.h"
#include "zelGUID.h"
#include "zelObject.h"
#include "zelString.h"

class CTxBasicDominoSet;
class CTxLearnedItem;
class CTxStream;
class CTxUnlockItem;
class CTxWorldObjectGroup;
class CZelPlayer;

// The profile record and its children (all but the root and the level records hold one u32).
constexpr ZELDWORD TX_CHUNK_PROFILE = 0x80001100u;       // nested, no name
constexpr ZELDWORD TX_CHUNK_PROFILE_LEVEL = 0x80001101u; // nested, the level key as its name
constexpr ZELDWORD TX_CHUNK_LEVEL_BEST_TOPPLED = 0x80001102u;
constexpr ZELDWORD TX_CHUNK_LEVEL_DOMINO_COUNT = 0x80001103u;
constexpr ZELDWORD TX_CHUNK_LEVEL_COMPLETE = 0x80001104u;
constexpr ZELDWORD TX_CHUNK_LEVEL_BEST_TIME = 0x80001105u;
constexpr ZELDWORD TX_CHUNK_LEVEL_UNLOCK_COUNT = 0x80001106u;
constexpr ZELDWORD TX_CHUNK_PROFILE_PARROTS = 0x80001107u;  // 24 bytes: six u32 flags
constexpr ZELDWORD TX_CHUNK_LEVEL_TOKEN_TIME = 0x80001108u; // one per award, paired with the next
constexpr ZELDWORD TX_CHUNK_LEVEL_TOKEN_VALUE = 0x80001109u;
constexpr ZELDWORD TX_CHUNK_PROFILE_TOKENS = 0x8000110Au;
constexpr ZELDWORD TX_CHUNK_LEVEL_CLUE = 0x8000110Bu; // no data, the clue's name as its name
constexpr ZELDWORD TX_CHUNK_PROFILE_ENDING = 0x8000110Cu;

// The named parrots, in the order of their flags. The first never needs rescuing.
constexpr int TX_PROFILE_PARROT_COUNT = 6;
extern TX_API const char* const g_TxProfileParrotNames[TX_PROFILE_PARROT_COUNT];

// The profile's record of one level. Owned by the profile; never removed once made.
class TX_API CTxoLevelRecord
{
public:
    explicit CTxoLevelRecord(const char* key);
    ~CTxoLevelRecord();
    CTxoLevelRecord(const CTxoLevelRecord&) = delete;
    CTxoLevelRecord& operator=(const CTxoLevelRecord&) = delete;

    // The level file: "data\" plus the file name inside the installation's data folder, else the
    // full path. Compared without regard to case; the first spelling stays.
    CZelString m_strKey;
    ZELDWORD m_nBestToppled = 0;
    ZELDWORD m_nDominoCount = 0;
    ZELDWORD m_nComplete = 0;
    ZELDWORD m_nBestTime = 0;          // ms; 0 = none yet
    ZELDWORD m_nUnlockItemsEarned = 0; // counted as items are added, never saved
    ZELDWORD m_nUnlockItemCount = 0;
    T_ZELArray<ZELDWORD> m_TokenTimes;     // seconds to beat per award won; 0 = no limit
    T_ZELArray<ZELDWORD> m_TokenValues;    // parallel: the tokens each award gave
    T_ZELArray<CZelString*> m_CluesBought; // owned

    void AddClueBought(const char* name);
};

// A menu entry that shows a "new" marker.
struct CTxoNewMenuEntry
{
    CZelString m_strMenu; // matched without regard to case against a menu module's name
    int m_nItem = 0;
};

class TX_API CTxoPlayerProfile : public CZelObject, public ITxRescueRecord
{
public:
    // The fresh profile: one hint token and a "new" marker on entry 3 of "MainMenu".
    CTxoPlayerProfile();
    ~CTxoPlayerProfile() override;

    // Forgets everything: no records, items or markers, no tokens, only "Pimento" rescued.
    void Reset();

    // The record whose key equals the path without regard to case; made (zeroed) when missing.
    CTxoLevelRecord* GetLevelRecord(const CZelString& path);
    // The record of "Data\l%dd.set" for level number n (counted from 0).
    CTxoLevelRecord* GetLevelRecordByNumber(int n);
    CTxoLevelRecord* GetLevelRecordForSet(CTxBasicDominoSet* set);
    ZELDWORD GetLevelRecordCount() const { return m_LevelRecords.GetSize(); }
    CTxoLevelRecord* GetLevelRecordAt(ZELDWORD index) const { return m_LevelRecords[index]; }
    bool IsLevelComplete(const char* path);
    // Levels "data\l1d.set" to "data\l8d.set" in order; the first incomplete one ends the check.
    bool AreAllLevelsComplete();

    // The parrot named exactly so (case matters); an unknown name changes nothing.
    void MarkParrotRescued(const char* name);
    int IsParrotRescued(int index) const override;

    ZELDWORD GetHintTokens() const { return m_nHintTokens; }
    void SetHintTokens(ZELDWORD tokens) { m_nHintTokens = tokens; }
    ZELDWORD GetAllLevelsCompleteShown() const { return m_bAllLevelsCompleteShown; }
    void SetAllLevelsCompleteShown() { m_bAllLevelsCompleteShown = 1; }
    CZelString GetSavePath() const { return m_strSavePath; }
    // The save engine names the file it chose once its write has finished.
    void SetSavePath(const CZelString& path) { m_strSavePath = path; }
    ZELDWORD GetSaveHeldLevel() const { return m_bSaveHeldLevel; }

    // Takes the item over and counts it for its source level's record.
    void AddUnlockItem(CTxUnlockItem* item);
    ZELDWORD GetUnlockItemCount() const { return m_UnlockItems.GetSize(); }
    CTxUnlockItem* GetUnlockItem(ZELDWORD index) const { return m_UnlockItems[index]; }
    CTxUnlockItem* FindUnlockItemByGUID(const zelGUID& guid) const;

    // Rebuilds the learned items from the set's groups that have a "JournalName" property.
    void LearnJournalEntries(CTxBasicDominoSet* set);
    CTxLearnedItem* AddLearnedItem(CTxWorldObjectGroup* group);
    CTxLearnedItem* FindLearnedItem(const CZelString& name) const;
    ZELDWORD GetLearnedItemCount() const { return m_LearnedItems.GetSize(); }
    CTxLearnedItem* GetLearnedItem(ZELDWORD index) const { return m_LearnedItems[index]; }
    void ClearLearnedItems();

    void AddNewMenuEntry(const CZelString& menu, int item);
    // The first entry of exactly that name (case matters) and item.
    void RemoveNewMenuEntry(const CZelString& menu, int item);
    void ClearNewMenuEntries();
    const T_ZELArray<CTxoNewMenuEntry*>& GetNewMenuEntries() const { return m_NewMenuEntries; }

    // Keeps the path and flag, then writes the profile record to the stream.
    void Save(const CZelString& savePath, int heldLevel, CTxStream* stream);
    // Reset, then reads records from the stream's position to its end. Records it does not know
    // are skipped, nested ones entered, so a whole saved game loads. A short or malformed record
    // ends the read; what was read stays.
    void Load(const CZelString& path, CTxStream* stream);

private:
    void ReadRecords(CTxStream* stream, std::uint64_t end, int depth);
    void ReadLevelRecord(CTxStream* stream, std::uint64_t end);
    void ReadParrots(CTxStream* stream);
    void ReadUnlockItem(CTxStream* stream, std::uint64_t end);
    void DeleteLevelRecords();
    void DeleteUnlockItems();

    T_ZELArray<CTxUnlockItem*> m_UnlockItems;       // owned
    T_ZELArray<CTxLearnedItem*> m_LearnedItems;     // owned; not saved
    T_ZELArray<CTxoLevelRecord*> m_LevelRecords;    // owned, in creation order
    T_ZELArray<CTxoNewMenuEntry*> m_NewMenuEntries; // owned; not saved
    ZELDWORD m_Parrots[TX_PROFILE_PARROT_COUNT] = {};
    ZELDWORD m_nHintTokens = 0;
    ZELDWORD m_bAllLevelsCompleteShown = 0;
    CZelString m_strSavePath;
    ZELDWORD m_bSaveHeldLevel = 0;
};

// The player's profile (its player data), or null.
TX_API CTxoPlayerProfile* TxGetPlayerProfile(CZelPlayer* player);
// Makes a profile, loads it from the newest profile in the save-game folder when there is one, and
// hands it to the player as its data. Called once at the game's start.
TX_API void LoadStartupProfile(CZelPlayer* player);
// Deletes the player's data and gives it a fresh profile.
TX_API void ResetPlayerProfile(CZelPlayer* player);
// Takes the data away from the player and deletes it.
TX_API void ReleasePlayerProfile(CZelPlayer* player);
