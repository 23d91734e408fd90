// The player profile: the fresh and reset states, the level records' keys, the profile record
// byte for byte, reading it back (also out of a whole saved game) and reading damaged records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "TumbleMgr.h"
#include "TxDominoSet.h"
#include "TxPlayerProfile.h"
#include "TxRecords.h"
#include "TxResources.h"
#include "TxUnlockItem.h"
#include "TxWorldObjectGroup.h"
#include "tx_test_support.h"
#include "zelPlayer.h"

namespace fs = std::filesystem;

namespace
{

// Builds a nameless record around one little-endian 32-bit value. The type is a parameter because
// the profile stores some of its numbers with type 3 and others with type 8, and the byte
// comparison would notice a mix-up.
Bytes Word(std::uint32_t tag, std::uint8_t type, std::uint32_t value)
{
    return Record(tag, "", type, LE32(value));
}

// Saving also changes the profile: its save path becomes the name given here and its held-level
// flag becomes 1, which the byte-for-byte test checks afterwards. The bytes are copied out because
// the base pointer belongs to the local stream.
Bytes SaveBytes(CTxoPlayerProfile& profile)
{
    CTxMemoryStream stream(64);
    profile.Save("/saves/save0001.txs", 1, &stream);
    const auto* base = static_cast<const std::uint8_t*>(stream.GetBasePointer());
    return Bytes(base, base + stream.GetTotalBytesProcessed());
}

// The name passed to Load ends up as the profile's save path, so tests can tell a loaded path from
// a saved one.
void LoadBytes(CTxoPlayerProfile& profile, const Bytes& bytes)
{
    // A private copy of exactly these bytes, so that any read past them is caught.
    Bytes copy(bytes);
    CTxMemoryStream stream(copy.data(), static_cast<ZELDWORD>(copy.size()), 0);
    profile.Load("loaded.txs", &stream);
}

// One level's record as the profile writes it.
Bytes LevelRecord(const std::string& key, std::uint32_t toppled, std::uint32_t dominoes, std::uint32_t complete,
                  std::uint32_t time, std::uint32_t unlocks, const Bytes& tail = {})
{
    // The five counters come first in a fixed order and the tail follows them, so awards, bought
    // clues or unknown children can be appended without changing the rest.
    return Record(0x80001101u, key, 7,
                  Join({Word(0x80001102u, 3, toppled), Word(0x80001103u, 3, dominoes), Word(0x80001104u, 3, complete),
                        Word(0x80001105u, 3, time), Word(0x80001106u, 3, unlocks), tail}));
}

// All flags share one record as consecutive 32-bit words. Six flags make 24 bytes of data, and a
// load ignores a flag record of another size.
Bytes Parrots(std::initializer_list<std::uint32_t> flags)
{
    Bytes data;
    for (std::uint32_t flag : flags)
        PutLE32(data, flag);
    return Record(0x80001107u, "", 8, data);
}

// The root record that holds all of a profile's children. Its size covers them, which the
// damaged-record cases rely on when they push a child past its end.
Bytes ProfileRecord(const Bytes& children)
{
    return Record(0x80001100u, "", 7, children);
}

// A profile with two levels, one of them with two awards and a bought clue.
void FillProfile(CTxoPlayerProfile& profile)
{
    // Asking for an unknown key creates its record, and records are saved in the order they were
    // created, so this level comes first in the expected bytes.
    CTxoLevelRecord* first = profile.GetLevelRecord("data\\l1d.set");
    first->m_nBestToppled = 120;
    first->m_nDominoCount = 130;
    first->m_nBestTime = 45000;
    first->m_nUnlockItemCount = 2;
    // This sets the number of items the level has, which is saved. The number earned is a separate
    // field that has no place in the saved record.
    first->m_TokenTimes.Add(30);
    // Times and values are parallel arrays: entry i of one belongs to entry i of the other. The
    // two awards here are (30, 1) and (0, 2), so both arrays must grow together.
    first->m_TokenValues.Add(1);
    first->m_TokenTimes.Add(0);
    first->m_TokenValues.Add(2);
    first->AddClueBought("Lever hint");
    CTxoLevelRecord* second = profile.GetLevelRecord("/home/ana/puzzles/mine.set");
    second->m_nBestToppled = 7;
    second->m_nDominoCount = 7;
    second->m_nComplete = 1;
    // These two names set flags 2 and 5, which gives the saved flags 1, 0, 1, 0, 0, 1 together
    // with the permanent flag 0.
    profile.MarkParrotRescued("Kestra");
    profile.MarkParrotRescued("Juniper");
    profile.SetHintTokens(4);
    profile.SetAllLevelsCompleteShown();
}

} // namespace

// Construction and Reset lead to different states: a new profile starts with one token and one
// marker, while Reset leaves none of either. Parrot 0 counts as rescued in both.
TEST(PlayerProfile, AFreshProfileHasOneTokenAndTheMainMenuMarkerAndResetClearsBoth)
{
    CTxoPlayerProfile profile;
    EXPECT_EQ(1u, profile.GetHintTokens());
    ASSERT_EQ(1u, profile.GetNewMenuEntries().GetSize());
    EXPECT_STREQ("MainMenu", profile.GetNewMenuEntries()[0]->m_strMenu);
    EXPECT_EQ(3, profile.GetNewMenuEntries()[0]->m_nItem);
    EXPECT_EQ(1, profile.IsParrotRescued(0));
    // The loop starts at 1 because flag 0 is set without any rescue.
    for (int i = 1; i < TX_PROFILE_PARROT_COUNT; ++i)
        EXPECT_EQ(0, profile.IsParrotRescued(i)) << i;
    EXPECT_TRUE(profile.GetSavePath().IsEmpty());
    EXPECT_EQ(0u, profile.GetLevelRecordCount());

    // Filling first gives Reset something to clear: four tokens, two level records and two rescued
    // parrots on top of the initial marker.
    FillProfile(profile);
    profile.Reset();
    EXPECT_EQ(0u, profile.GetHintTokens());
    EXPECT_EQ(0u, profile.GetNewMenuEntries().GetSize());
    EXPECT_EQ(0u, profile.GetLevelRecordCount());
    EXPECT_EQ(0u, profile.GetAllLevelsCompleteShown());
    EXPECT_EQ(1, profile.IsParrotRescued(0));
    EXPECT_EQ(0, profile.IsParrotRescued(2));
}

// Fixes the order of the root's children: level records, parrot flags, hint tokens, then the flag
// for the all-levels-complete notice. A changed order, type or size makes the comparison fail.
TEST(PlayerProfile, TheRecordIsWrittenByteForByte)
{
    CTxoPlayerProfile profile;
    FillProfile(profile);
    // Each award is written as a time followed by its value, so the pairs are interleaved instead
    // of stored as two runs. The clue comes last and carries its text in the record's name, with
    // no data.
    const Bytes awards = Join({Word(0x80001108u, 8, 30), Word(0x80001109u, 8, 1), Word(0x80001108u, 8, 0),
                               Word(0x80001109u, 8, 2), Record(0x8000110Bu, "Lever hint", 0)});
    const Bytes expected =
        ProfileRecord(Join({LevelRecord("data\\l1d.set", 120, 130, 0, 45000, 2, awards),
                            LevelRecord("/home/ana/puzzles/mine.set", 7, 7, 1, 0, 0), Parrots({1, 0, 1, 0, 0, 1}),
                            Word(0x8000110Au, 3, 4), Word(0x8000110Cu, 8, 1)}));
    EXPECT_EQ(expected, SaveBytes(profile));
    EXPECT_STREQ("/saves/save0001.txs", profile.GetSavePath());
    EXPECT_EQ(1u, profile.GetSaveHeldLevel());
}

TEST(PlayerProfile, ASavedProfileLoadsBackWithItsItemsAndWithoutMarkers)
{
    CTxoPlayerProfile written;
    FillProfile(written);
    auto* item = new CTxUnlockItem("Catapult");
    // The location is the key of a level record. Adding the item raises that record's earned
    // count, and the lookup below uses capitals to show that the match ignores case.
    item->SetSourceLocation("data\\l1d.set");
    item->SetDominoesRequired(50);
    written.AddUnlockItem(item);
    EXPECT_EQ(1u, written.GetLevelRecord("DATA\\L1D.SET")->m_nUnlockItemsEarned);

    CTxoPlayerProfile read;
    LoadBytes(read, SaveBytes(written));
    EXPECT_STREQ("loaded.txs", read.GetSavePath());
    EXPECT_EQ(0u, read.GetSaveHeldLevel()) << "a loaded profile never held a level";
    // The written profile still had its initial marker, so an empty list shows that markers are
    // not carried through a save.
    EXPECT_EQ(0u, read.GetNewMenuEntries().GetSize());
    EXPECT_EQ(4u, read.GetHintTokens());
    EXPECT_EQ(1u, read.GetAllLevelsCompleteShown());
    ASSERT_EQ(2u, read.GetLevelRecordCount());
    const CTxoLevelRecord& first = *read.GetLevelRecordAt(0);
    EXPECT_STREQ("data\\l1d.set", first.m_strKey);
    EXPECT_EQ(120u, first.m_nBestToppled);
    EXPECT_EQ(45000u, first.m_nBestTime);
    ASSERT_EQ(2u, first.m_TokenTimes.GetSize());
    ASSERT_EQ(2u, first.m_TokenValues.GetSize());
    EXPECT_EQ(30u, first.m_TokenTimes[0]);
    EXPECT_EQ(2u, first.m_TokenValues[1]);
    ASSERT_EQ(1u, first.m_CluesBought.GetSize());
    EXPECT_STREQ("Lever hint", *first.m_CluesBought[0]);
    EXPECT_EQ(1u, first.m_nUnlockItemsEarned) << "counted again as the item is read";
    EXPECT_EQ(1u, read.GetLevelRecordAt(1)->m_nComplete);
    ASSERT_EQ(1u, read.GetUnlockItemCount());
    EXPECT_STREQ("Catapult", read.GetUnlockItem(0)->GetName());
    // The lookups run in both directions, so the item's GUID must have travelled through the file.
    // An item given a new GUID on loading would fail both.
    EXPECT_EQ(item, written.FindUnlockItemByGUID(read.GetUnlockItem(0)->GetGUID()));
    EXPECT_NE(nullptr, read.FindUnlockItemByGUID(item->GetGUID()));
    for (int i = 0; i < TX_PROFILE_PARROT_COUNT; ++i)
        EXPECT_EQ(written.IsParrotRescued(i), read.IsParrotRescued(i)) << i;
    // Untouched, the fresh profile's single token survives the trip.
    CTxoPlayerProfile fresh;
    CTxoPlayerProfile freshRead;
    // A load that finds no token record leaves zero tokens, as the damaged cases show, so the one
    // token expected here has to come from the stream and not from the constructor.
    LoadBytes(freshRead, SaveBytes(fresh));
    EXPECT_EQ(1u, freshRead.GetHintTokens());
    EXPECT_EQ(0u, freshRead.GetLevelRecordCount());
}

// A level reached through differently cased paths must share one record, or its progress would be
// split. The spelling kept is the one that created the record.
TEST(PlayerProfile, KeysMatchWithoutCaseAndKeepTheirFirstSpelling)
{
    CTxoPlayerProfile profile;
    CTxoLevelRecord* record = profile.GetLevelRecord("Data\\L1D.set");
    const char* const spellings[] = {"data\\l1d.set", "DATA\\L1D.SET", "Data\\L1D.set"};
    for (const char* spelling : spellings)
        EXPECT_EQ(record, profile.GetLevelRecord(spelling)) << spelling;
    EXPECT_STREQ("Data\\L1D.set", record->m_strKey);
    // Numbers count from 0 while the file names count from 1, so number 0 finds the record of
    // l1d.set.
    EXPECT_EQ(record, profile.GetLevelRecordByNumber(0));
    // A longer key that begins with an existing one is no match. The lookup itself adds the second
    // record counted below.
    EXPECT_NE(record, profile.GetLevelRecord("data\\l1d.set2"));
    EXPECT_EQ(2u, profile.GetLevelRecordCount());
}

// The check looks up the levels in order, and a lookup creates a missing record. With levels 1 and
// 2 complete, the third lookup adds an incomplete record and the walk ends there, leaving three
// records.
TEST(PlayerProfile, AllLevelsCompleteStopsAtTheFirstIncompleteLevelAndRecordsIt)
{
    struct Case
    {
        int complete; // levels 1 to this one are complete
        std::uint32_t records;
    };
    const Case cases[] = {{7, 8}, {2, 3}, {0, 1}};
    for (const Case& c : cases)
    {
        CTxoPlayerProfile profile;
        for (int level = 0; level < c.complete; ++level)
            profile.GetLevelRecordByNumber(level)->m_nComplete = 1;
        EXPECT_FALSE(profile.AreAllLevelsComplete()) << c.complete;
        EXPECT_EQ(c.records, profile.GetLevelRecordCount()) << c.complete;
        // The last record is the one the check just created, and a new record is incomplete.
        EXPECT_EQ(0u, profile.GetLevelRecordAt(c.records - 1)->m_nComplete);
    }
    CTxoPlayerProfile done;
    // Eight levels have to be complete; the case with seven above still fails.
    for (int level = 0; level < 8; ++level)
        done.GetLevelRecordByNumber(level)->m_nComplete = 1;
    EXPECT_TRUE(done.AreAllLevelsComplete());
    // A complete flag other than 1 does not count.
    done.GetLevelRecordByNumber(4)->m_nComplete = 2;
    EXPECT_FALSE(done.AreAllLevelsComplete());
}

// Unlike level keys, parrot names are compared with case. A wrong case, an unknown name and null
// all leave the flags unchanged.
TEST(PlayerProfile, ParrotsAreNamedExactlyAndPimentoIsAlwaysRescued)
{
    CTxoPlayerProfile profile;
    profile.MarkParrotRescued("rufio");
    profile.MarkParrotRescued("Polly");
    profile.MarkParrotRescued(nullptr);
    for (int i = 1; i < TX_PROFILE_PARROT_COUNT; ++i)
        EXPECT_EQ(0, profile.IsParrotRescued(i)) << i;
    profile.MarkParrotRescued("Rufio");
    EXPECT_EQ(1, profile.IsParrotRescued(1));
    // Indexes outside 0 to 5 answer 0 on either side of the range.
    EXPECT_EQ(0, profile.IsParrotRescued(-1));
    EXPECT_EQ(0, profile.IsParrotRescued(6));
    // The rescue record the level asks is this profile.
    const ITxRescueRecord& record = profile;
    EXPECT_EQ(1, record.IsParrotRescued(1));

    CTxoPlayerProfile read;
    // The stored flag 0 is zero here, yet parrot 0 must still come back as rescued, so loading
    // does not take that flag from the file.
    LoadBytes(read, ProfileRecord(Join({Parrots({0, 0, 0, 1, 0, 0}), Word(0x8000110Au, 3, 0)})));
    EXPECT_EQ(1, read.IsParrotRescued(0));
    EXPECT_EQ(1, read.IsParrotRescued(3));
    EXPECT_EQ(0, read.IsParrotRescued(1));
}

TEST(PlayerProfile, AWholeSavedGameLoadsItsProfileAndSkipsTheRest)
{
    // Records before and after the profile, containers and plain values, as a saved game has.
    const Bytes save =
        Join({ProfileRecord(Join({LevelRecord("data\\l2d.set", 5, 9, 0, 0, 0, Record(0x80001150u, "odd", 9, {'x', 0})),
                                  Word(0x8000110Au, 3, 6)})),
              Record(0x80000600u, "Auto-Save 1", 7,
                     Join({Record(0x80000601u, "Data\\l2d.set", 0), Word(0x80000602u, 3, 0xDEADBEEF),
                           Record(0x80000604u, "Lever", 7, Word(0x80000121u, 3, 4)),
                           Record(0x8000060Bu, "", 7, Word(0x80000121u, 3, 17))}))});
    CTxoPlayerProfile profile;
    LoadBytes(profile, save);
    // The token record follows a level record that ends in a child with an unknown tag and type.
    // Reading 6 shows that the reader steps over the unknown child by its size and carries on with
    // what follows.
    EXPECT_EQ(6u, profile.GetHintTokens());
    ASSERT_EQ(1u, profile.GetLevelRecordCount());
    EXPECT_EQ(9u, profile.GetLevelRecordAt(0)->m_nDominoCount);
}

// Two kinds of damage are tried: the valid bytes cut short at each length, and hand-made records
// that each break one rule of the format.
TEST(PlayerProfile, DamagedRecordsStopCleanlyAndKeepWhatWasRead)
{
    CTxoPlayerProfile written;
    FillProfile(written);
    const Bytes whole = SaveBytes(written);
    // Cut at every byte: nothing is read past the cut, and a read never invents values.
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
    {
        // A new profile for each cut keeps values read at one length from hiding a failure at the
        // next.
        CTxoPlayerProfile read;
        LoadBytes(read, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        // The complete bytes hold 4 tokens and two levels, so larger numbers could only come from
        // misread data.
        EXPECT_LE(read.GetHintTokens(), 4u) << cut;
        EXPECT_LE(read.GetLevelRecordCount(), 2u) << cut;
        EXPECT_EQ(1, read.IsParrotRescued(0)) << cut;
    }

    struct Case
    {
        const char* what;
        Bytes bytes;
        std::uint32_t tokens;
    };
    // An intact record of this kind takes 14 bytes: four for the size, four for the tag, one for
    // the name's NUL, one for the type and four for the value. The size is little-endian, so byte
    // 0 is its lowest byte.
    Bytes shortSize = Word(0x8000110Au, 3, 9);
    shortSize[0] = 3; // a size word below the header
    // The root really takes 24 bytes, a 10-byte header and one 14-byte child. The three changed
    // bytes make it claim 16777215.
    Bytes hugeSize = ProfileRecord(Word(0x8000110Au, 3, 9));
    hugeSize[0] = 0xFF;
    hugeSize[1] = 0xFF;
    hugeSize[2] = 0xFF; // the root claims far more than the stream holds: refused whole
    // The child starts at byte 10 of a 24-byte root, so a size of 18 makes it end at 28. The case
    // below appends four more bytes, so the stream does hold 28 and just the parent's limit can
    // refuse the child.
    Bytes pastParent = Word(0x8000110Au, 3, 9);
    pastParent[0] = 18; // four bytes beyond the root's end
    // The size and tag are valid, but the six letters run to the record's end without a NUL, so
    // the search for the end of the name has to stop at the record's limit.
    Bytes unterminated = {14, 0, 0, 0, 0x0B, 0x11, 0, 0x80, 'a', 'b', 'c', 'd', 'e', 'f'};
    Bytes deep = Word(0x8000110Au, 3, 5);
    // Each wrapper adds a 10-byte header, giving 20014 bytes in all. The tokens at the bottom must
    // not be picked up, and the depth must not exhaust the stack.
    for (int i = 0; i < 2000; ++i)
        deep = Record(0x80000700u, "", 7, deep);
    // In the first case a valid record with 7 tokens follows the bad one. It must stay unread,
    // because a wrong size leaves no way to know where the next record starts.
    const Case cases[] = {
        {"size word below the header", Join({shortSize, Word(0x8000110Au, 3, 7)}), 0},
        {"root past the end", hugeSize, 0},
        {"tokens of 2 bytes", ProfileRecord(Record(0x8000110Au, "", 3, {1, 0})), 0},
        {"token child past its parent", Join({ProfileRecord(pastParent), LE32(9)}), 0},
        {"name without its NUL", unterminated, 0},
        {"nesting 2000 deep", deep, 0},
    };
    for (const Case& c : cases)
    {
        CTxoPlayerProfile read;
        LoadBytes(read, c.bytes);
        EXPECT_EQ(c.tokens, read.GetHintTokens()) << c.what;
    }
    // Parrot flags of the wrong size are ignored, Pimento still rescued.
    CTxoPlayerProfile read;
    // Twenty bytes hold five flags instead of six. Taking them anyway would set flag 1.
    LoadBytes(read, ProfileRecord(Record(0x80001107u, "", 8, Bytes(20, 1))));
    EXPECT_EQ(1, read.IsParrotRescued(0));
    EXPECT_EQ(0, read.IsParrotRescued(1));
}

// A level directly in the data folder gets a short key starting with "data\\", so its progress
// does not depend on where the folder lies. Other paths are used unchanged as keys.
TEST(PlayerProfile, ALevelInTheDataFolderIsKeyedByItsFileName)
{
    const std::string data = GetDataPath().GetString();
    struct Case
    {
        std::string path;
        std::string key;
    };
    const Case cases[] = {
        {data + "l3d.set", "data\\l3d.set"},
        {"/elsewhere/custom.set", "/elsewhere/custom.set"},
        {data, data}, // the folder itself is no level inside it
    };
    for (const Case& c : cases)
    {
        CDominoSet* level = static_cast<CDominoSet*>(TumbleMgr_CreateDominoSet());
        level->SetFilePath(c.path.c_str());
        // A new profile for each case means the record is created from this very path, so its key
        // shows the conversion.
        CTxoPlayerProfile profile;
        EXPECT_STREQ(c.key.c_str(), profile.GetLevelRecordForSet(level)->m_strKey) << c.path;
        TumbleMgr_DestroyObject(level);
    }
}

// Group 2 has no name and adds nothing, and group 3 differs from group 1 just in case, so four
// groups give two entries. The first spelling is kept.
TEST(PlayerProfile, JournalEntriesComeFromNamedGroupsOncePerName)
{
    CTxBasicDominoSet* level = TumbleMgr_CreateDominoSet();
    level->GetGroup(1)->SetProperty("JournalName", CTxVariant("Seesaw"));
    level->GetGroup(2); // no journal name
    level->GetGroup(3)->SetProperty("JournalName", CTxVariant("SEESAW"));
    level->GetGroup(4)->SetProperty("JournalName", CTxVariant("Pulley"));
    CTxoPlayerProfile profile;
    profile.LearnJournalEntries(level);
    ASSERT_EQ(2u, profile.GetLearnedItemCount());
    EXPECT_STREQ("Seesaw", profile.GetLearnedItem(0)->GetName());
    EXPECT_EQ(profile.GetLearnedItem(1), profile.FindLearnedItem("pulley"));
    EXPECT_EQ(nullptr, profile.FindLearnedItem("Lever"));
    profile.LearnJournalEntries(level);
    EXPECT_EQ(2u, profile.GetLearnedItemCount()) << "learning again starts over";
    TumbleMgr_DestroyObject(level);
}

TEST(PlayerProfile, RemovingAMarkerTakesTheFirstExactMatch)
{
    CTxoPlayerProfile profile;
    profile.AddNewMenuEntry("Options", 2);
    profile.AddNewMenuEntry("Options", 2);
    profile.RemoveNewMenuEntry("options", 2);
    profile.RemoveNewMenuEntry("Options", 1);
    // The marker present from construction and the two added here make three; the wrong case and
    // the wrong item number removed none.
    EXPECT_EQ(3u, profile.GetNewMenuEntries().GetSize());
    // Two equal markers exist, and one call takes away just one of them.
    profile.RemoveNewMenuEntry("Options", 2);
    EXPECT_EQ(2u, profile.GetNewMenuEntries().GetSize());
    profile.ClearNewMenuEntries();
    EXPECT_EQ(0u, profile.GetNewMenuEntries().GetSize());
}

TEST(PlayerProfile, TheStartupProfileIsLoadedFromTheNewestSavedProfile)
{
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const fs::path docs = fs::temp_directory_path() / ("tumblemgr_startup_" + std::to_string(getpid()));
    fs::remove_all(docs);
    fs::create_directories(docs);
    // The variable has to be set before the save folder is asked for, so that the saves land in
    // the temporary folder.
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    const std::string folder = GetSaveGameFolderPath().GetString();

    CZelPlayer player(1);
    LoadStartupProfile(&player);
    ASSERT_NE(nullptr, TxGetPlayerProfile(&player));
    EXPECT_EQ(1u, TxGetPlayerProfile(&player)->GetHintTokens()) << "no saved game: the fresh profile";

    CTxoPlayerProfile saved;
    saved.SetHintTokens(5);
    {
        // The inner scope closes the file before the startup load looks for it.
        CTxFileStream file(CZelString((folder + "save0003.txs").c_str()), TX_FILESTREAM_CREATE);
        saved.Save("", 0, &file);
    }
    LoadStartupProfile(&player);
    EXPECT_EQ(5u, TxGetPlayerProfile(&player)->GetHintTokens());
    // The profile was saved under an empty name, so this path must come from the file that was
    // found.
    EXPECT_STREQ((folder + "save0003.txs").c_str(), TxGetPlayerProfile(&player)->GetSavePath());

    // This brings back the state of a new profile with its one token, unlike the profile's own
    // Reset, which leaves zero.
    ResetPlayerProfile(&player);
    EXPECT_EQ(1u, TxGetPlayerProfile(&player)->GetHintTokens());
    ReleasePlayerProfile(&player);
    EXPECT_EQ(nullptr, player.GetPlayerData());
    fs::remove_all(docs);
}
