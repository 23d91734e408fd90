// Toy-box and unlock items: their records byte for byte, reading them back (skipped and
// malformed children), the unlock checksum, quantities around a run, a stand-alone item stream,
// and the items a level makes from a group.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxMachine.h"
#include "TxMatrix.h"
#include "TxStream.h"
#include "TxUnlockItem.h"
#include "TxWorldObjectGroup.h"
#include "tx_test_support.h"
#include "zelCRC32.h"

namespace
{

// Builds item records by hand with Record and Join, then compares them with what Save writes and
// feeds them to the readers. LoadRecord reads a header, hands the rest of the record to the item's
// Load and requires that the stream ends exactly at the record's end, even when a child is
// malformed. Most tests then look at the item: fields named by well-formed children change, the
// others keep what they held before. The run tests set a quantity, start a run, change the
// quantity and restore it. The last test makes items through a level instead of a stream.
constexpr std::uint32_t kToyBox = 0x80000320u;
constexpr std::uint32_t kUnlock = 0x80000900u;
constexpr std::uint32_t kGuid = 0x8000010Bu;
constexpr std::uint32_t kTemplate = 0x80000501u;

// Fills the 16 bytes with first, first + 1 and so on: MakeGuid(1) holds 1 to 16. No two bytes are
// equal, so a swapped or shifted byte shows in a comparison, and GUIDs made from different first
// values differ.
zelGUID MakeGuid(std::uint8_t first)
{
    zelGUID guid{};
    auto* bytes = reinterpret_cast<std::uint8_t*>(&guid);
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return guid;
}

// Copies the structure as it lies in memory, so an expected record holds the GUID's fields in the
// byte order of the machine running the test.
Bytes GuidBytes(const zelGUID& guid)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&guid);
    return Bytes(bytes, bytes + 16);
}

// Sixteen floats of 4 bytes each give the 64 bytes, in the order of the array and with no
// conversion.
Bytes MatrixBytes(const float m[16])
{
    Bytes out(64);
    std::memcpy(out.data(), m, 64);
    return out;
}

// Copies the bytes out, so the result no longer depends on the chunk set. Call it after Save, when
// the set holds a record.
Bytes Saved(const CTxChunkSet& sequence)
{
    const auto* raw = static_cast<const std::uint8_t*>(sequence.GetRawChunk());
    return Bytes(raw, raw + sequence.GetTotalSize());
}

// Reads the item record at the start of bytes the way the level reader does.
template <class Item> void LoadRecord(Item& item, const Bytes& bytes)
{
    CTxMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
    // ASSERT leaves only this helper, not the test that called it. After a failure here the caller
    // goes on and checks an item that was never loaded.
    ASSERT_NE(0u, stream.ReadChunkHeader());
    // The header must be read before Load, which gets the name as an argument and the stream
    // placed behind the header. The name is copied so that it does not hang on the stream's
    // storage while Load reads the child headers.
    const std::string name = stream.GetInputChunkName();
    item.Load(name.c_str(), &stream, static_cast<ZELDWORD>(bytes.size()));
    // Holds for malformed records too: whatever the reader skips, it must leave the stream at the
    // end of the record, or the next record of a level would be read from the wrong place.
    EXPECT_EQ(static_cast<ZELDWORD>(bytes.size()), stream.GetTotalBytesProcessed());
}

// The library call updates its second argument in place. Taking running by value keeps the
// caller's variable unchanged, so a test can state an expected sum in one expression, such as
// Crc(0x1234, 40).
ZELDWORD Crc(ZELDWORD running, ZELDWORD value)
{
    zelCalcDWordChecksum32(value, running);
    return running;
}

} // namespace

TEST(ToyBoxItem, RecordIsWrittenByteForByteAndReadBack)
{
    float placement[16];
    MatIdentity(placement);
    // Elements 12 to 14 are the translation. Values other than the identity's make a matrix that
    // was not stored or not read visible.
    placement[12] = 4.0f;
    placement[14] = -2.5f;
    auto* item = new CTxToyBoxItem(MakeGuid(1), "Rocket", nullptr, 3, "Fast one", "Launch", "Turn");
    item->SetMatrix(placement);
    CTxChunkSet sequence;
    item->Save(&sequence);
    // The order of the children is part of the check. The summary travels as the name of a child
    // without a payload, and the button texts "Launch" and "Turn" do not appear in the record at
    // all.
    const Bytes expected =
        Record(kToyBox, "Rocket", 7,
               Join({Record(kGuid, "", 13, GuidBytes(MakeGuid(1))), Record(0x80000321u, "", 3, LE32(3)),
                     Record(0x80000322u, "", 4, MatrixBytes(placement)), Record(0x80000324u, "Fast one", 0)}));
    EXPECT_EQ(expected, Saved(sequence));

    auto* copy = new CTxToyBoxItem();
    // Set before loading, so that the check further down can tell a text left alone from one that
    // the reader overwrote.
    copy->SetPrimaryBtnInfo("Kept");
    LoadRecord(*copy, expected);
    EXPECT_EQ(std::string("Rocket"), copy->GetName());
    EXPECT_EQ(0, zelCompareGUID(MakeGuid(1), copy->GetGUID()));
    EXPECT_EQ(3u, copy->GetQuantity());
    // Loading sets the remembered quantity as well, so both are 3 before any run has begun.
    EXPECT_EQ(3u, copy->GetPreSimulationQuantity());
    EXPECT_EQ(0, std::memcmp(placement, copy->GetMatrix(), 64));
    EXPECT_EQ(std::string("Fast one"), copy->GetSummaryInfo().GetString());
    // Without a template the button texts keep their values.
    EXPECT_EQ(std::string("Kept"), copy->GetPrimaryBtnInfo().GetString());
    EXPECT_EQ(nullptr, copy->GetTemplate());
    item->Release();
    copy->Release();
}

TEST(ToyBoxItem, QuantityZeroSurvivesAndRunsPutTheQuantityBack)
{
    CTxToyBoxItem item(MakeGuid(2), "Empty");
    // An item whose record gives no usable quantity ends up with 1, so a writer that left out a
    // zero would bring this item back with 1 instead of 0.
    item.SetQuantity(0);
    CTxChunkSet sequence;
    item.Save(&sequence);
    CTxToyBoxItem copy;
    LoadRecord(copy, Saved(sequence));
    EXPECT_EQ(0u, copy.GetQuantity());

    copy.SetQuantity(5);
    // The start of the run remembers 5. The change to 2 happens during the run, and the recall
    // must bring back 5.
    copy.OnSimulationBegin();
    copy.SetQuantity(2);
    copy.RecallPreSimulationState();
    EXPECT_EQ(5u, copy.GetQuantity());
}

TEST(ToyBoxItem, ReaderSkipsIgnoredUnknownTemplateAndWrongSizedChildren)
{
    float placement[16];
    MatIdentity(placement);
    placement[13] = 9.0f;
    // The usable GUID, quantity, matrix and summary come after the bad children. A reader that
    // gave up at the first bad child would never reach them, so each value checked below shows
    // that it stepped over the bad ones by their size and went on.
    const Bytes record =
        Record(kToyBox, "Crate", 7,
               Join({Record(0x80000999u, "", 3, LE32(1)),                  // unknown, before the template
                     Record(kGuid, "", 13, Bytes(15, 0xAA)),               // GUID one byte short
                     Record(0x80000321u, "", 3, Join({LE32(7), LE32(0)})), // quantity of 8 bytes
                     Record(0x80000322u, "", 4, Bytes(60, 0)),             // matrix of 60 bytes
                     Record(0x80000323u, "", 3, LE32(99)),                 // skipped by kind
                     Record(kTemplate, "CrateMachine", 7, Record(0x80000700u, "Cat", 0)), // the item's template
                     Record(0x80000171u, "Group", 3, LE32(4)),                            // belongs to the template
                     Record(kGuid, "", 13, GuidBytes(MakeGuid(7))), Record(0x80000321u, "", 3, LE32(6)),
                     Record(0x80000322u, "", 4, MatrixBytes(placement)), Record(0x80000324u, "Wooden", 0)}));
    CTxToyBoxItem item;
    LoadRecord(item, record);
    EXPECT_EQ(0, zelCompareGUID(MakeGuid(7), item.GetGUID()));
    EXPECT_EQ(6u, item.GetQuantity());
    EXPECT_EQ(9.0f, item.GetMatrix()[13]);
    EXPECT_EQ(std::string("Wooden"), item.GetSummaryInfo().GetString());
    EXPECT_EQ(std::string("CrateMachine"), item.GetTemplateName().GetString());
    // ASSERT rather than EXPECT, because the next line dereferences the template.
    ASSERT_NE(nullptr, item.GetTemplate());
    EXPECT_STREQ("CrateMachine", item.GetTemplate()->GetName());
}

TEST(ToyBoxItem, ReaderStopsAtAChildThatCrossesTheRecord)
{
    Bytes inner = Join({Record(0x80000321u, "", 3, LE32(4)), Record(0x80000324u, "Cut", 0)});
    Bytes record = Record(kToyBox, "Cut", 7, inner);
    // The summary child claims 100 bytes more than the record holds.
    const std::size_t summaryAt = 10 + 3 + 14;
    // Written over the size at the front of the summary child. That child starts at byte 27: a
    // 10-byte header and the 3 letters of "Cut", then the quantity child with its 10-byte header
    // and 4-byte value. A size of 114 reaches far past the end of the record.
    const std::uint32_t claimed = 100 + 14;
    std::memcpy(record.data() + summaryAt, &claimed, 4);
    CTxToyBoxItem item;
    LoadRecord(item, record);
    // What was read before the bad child stays. The bad child is dropped whole, although its name
    // still lies inside the record.
    EXPECT_EQ(4u, item.GetQuantity());
    EXPECT_EQ(std::string(""), item.GetSummaryInfo().GetString());
}

TEST(ToyBoxItem, AStandAloneStreamGivesANewItemWhateverItHolds)
{
    const Bytes record = Record(kToyBox, "Loose", 7, Record(0x80000321u, "", 3, LE32(2)));
    const Bytes trailing = Join({record, Record(0x80000999u, "", 3, LE32(1))});
    {
        CTxMemoryStream stream(trailing.data(), static_cast<ZELDWORD>(trailing.size()), 0);
        CTxToyBoxItem* item = CTxToyBoxItem::LoadFromStream(&stream, static_cast<ZELDWORD>(trailing.size()));
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(std::string("Loose"), item->GetName());
        EXPECT_EQ(2u, item->GetQuantity());
        // Exactly one record is consumed; the unknown record behind it stays in the stream for the
        // caller.
        EXPECT_EQ(static_cast<ZELDWORD>(record.size()), stream.GetTotalBytesProcessed());
        item->Release();
    }
    {
        // The outer record carries a plain value where children are expected. The item still takes
        // its name from the header, but the 2 is not taken as a quantity, which stays at 1.
        const Bytes value = Record(kToyBox, "Flat", 3, LE32(2));
        CTxMemoryStream stream(value.data(), static_cast<ZELDWORD>(value.size()), 0);
        CTxToyBoxItem* item = CTxToyBoxItem::LoadFromStream(&stream, static_cast<ZELDWORD>(value.size()));
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(std::string("Flat"), item->GetName());
        EXPECT_EQ(1u, item->GetQuantity());
        item->Release();
    }
    // No header, or a record longer than the stream: nothing.
    for (const Bytes& bad : {Bytes{}, Bytes(record.begin(), record.end() - 1)})
    {
        CTxMemoryStream stream(bad.data(), static_cast<ZELDWORD>(bad.size()), 0);
        EXPECT_EQ(nullptr, CTxToyBoxItem::LoadFromStream(&stream, static_cast<ZELDWORD>(bad.size())));
    }
    EXPECT_EQ(nullptr, CTxToyBoxItem::LoadFromStream(nullptr, 10));
}

TEST(UnlockItem, RecordIsWrittenInOrderAndReadsBackWithQuantityOne)
{
    // The last argument is the checksum. Zero counts as none given, so Save works one out from the
    // content.
    CTxUnlockItem item("Key", nullptr, "Opens doors", "Use", "Drop", 0);
    item.SetGUID(MakeGuid(3));
    item.SetDominoesRequired(250);
    item.SetSourceLocation("Level 4");
    item.SetQuantity(3);
    CTxChunkSet sequence;
    item.Save(&sequence);
    const ZELDWORD checksum = Crc(0, 250);
    // The checksum comes first, ahead of the content it covers. The quantity of 3 and the button
    // texts are not written, which is why the copy comes back with a quantity of 1.
    const Bytes expected =
        Record(kUnlock, "Key", 7,
               Join({Record(0x80000903u, "", 3, LE32(checksum)), Record(kGuid, "", 13, GuidBytes(MakeGuid(3))),
                     Record(0x80000901u, "Opens doors", 0), Record(0x80000902u, "", 3, LE32(250)),
                     Record(0x80000904u, "Level 4", 0)}));
    EXPECT_EQ(expected, Saved(sequence));

    CTxUnlockItem copy;
    LoadRecord(copy, expected);
    EXPECT_EQ(std::string("Key"), copy.GetName());
    EXPECT_EQ(0, zelCompareGUID(MakeGuid(3), copy.GetGUID()));
    EXPECT_EQ(std::string("Opens doors"), copy.GetSummaryInfo().GetString());
    EXPECT_EQ(250u, copy.GetDominoesRequired());
    EXPECT_EQ(std::string("Level 4"), copy.GetSourceLocation().GetString());
    EXPECT_EQ(1u, copy.GetQuantity());
    EXPECT_EQ(nullptr, copy.GetMachineTemplate());
}

TEST(UnlockItem, AStoredChecksumWinsOverTheContent)
{
    CTxUnlockItem made("Gear");
    made.SetDominoesRequired(40);
    ZELDWORD running = 0x1234;
    made.GetChecksum(running);
    EXPECT_EQ(Crc(0x1234, 40), running); // continues the running value
    // Without a stored checksum the sum is worked out anew at each call, so it follows the change
    // from 40 to 41.
    made.SetDominoesRequired(41);
    running = 0;
    made.GetChecksum(running);
    EXPECT_EQ(Crc(0, 41), running);

    CTxChunkSet sequence;
    made.Save(&sequence);
    CTxUnlockItem loaded;
    LoadRecord(loaded, Saved(sequence));
    // The loaded item keeps the checksum from its record, Crc(0, 41), even though its count is now
    // 999.
    loaded.SetDominoesRequired(999);
    running = 0x5555;
    loaded.GetChecksum(running);
    EXPECT_EQ(Crc(0, 41), running); // replaces the running value

    // A nonzero checksum given to the constructor acts like one read from a record: it is returned
    // as it is, and the count plays no part.
    CTxUnlockItem given("Given", nullptr, "", "", "", 0xCAFEu);
    running = 0;
    given.GetChecksum(running);
    EXPECT_EQ(0xCAFEu, running);
}

TEST(UnlockItem, ReaderSkipsWrongSizedChildrenAndKeepsTheTemplateName)
{
    const Bytes record =
        Record(kUnlock, "Odd", 7,
               Join({Record(0x80000903u, "", 3, Bytes(2, 1)), Record(0x80000902u, "", 3, Join({LE32(5), LE32(5)})),
                     Record(kGuid, "", 13, Bytes(17, 1)), Record(kTemplate, "Machine", 7, {}),
                     Record(0x80000902u, "", 3, LE32(12))}));
    CTxUnlockItem item;
    // The GUID of a fresh item is noted instead of assumed, so the check only says that the
    // 17-byte child changed nothing.
    const zelGUID before = item.GetGUID();
    LoadRecord(item, record);
    EXPECT_EQ(12u, item.GetDominoesRequired());
    EXPECT_EQ(0, zelCompareGUID(before, item.GetGUID()));
    EXPECT_EQ(std::string("Machine"), item.GetTemplateName().GetString());
    ASSERT_NE(nullptr, item.GetMachineTemplate());
    EXPECT_STREQ("Machine", item.GetMachineTemplate()->GetName());
    // The order matters: the template's sum starts from the running value, and the count of 12 is
    // then folded into that result.
    ZELDWORD expected = 0;
    item.GetMachineTemplate()->GetChecksum(expected);
    ZELDWORD running = 0;
    item.GetChecksum(running);
    EXPECT_EQ(Crc(expected, 12), running); // no stored checksum was read: the template's, then the count
}

TEST(UnlockItem, RevertPutsBackTheQuantityFromTheStartOfTheRun)
{
    CTxUnlockItem item;
    item.SetQuantity(4);
    item.OnSimulationBegin();
    item.SetQuantity(1);
    item.RevertToPreSimulationQuantity();
    EXPECT_EQ(4u, item.GetQuantity());
    // The first revert does not use up the remembered 4. A second restore, through the other
    // method and from a quantity of 0, finds it again.
    item.SetQuantity(0);
    item.RecallPreSimulationState();
    EXPECT_EQ(4u, item.GetQuantity());
}

TEST(LevelItemsFromGroups, ItemsTakeTheGroupsTextsAndAGeneratedName)
{
    CTxBasicDominoSet level;
    auto* group = new CTxWorldObjectGroup(1, "Ramp");
    group->SetSummaryInfo("A ramp");
    // The secondary text is deliberately left unset; the item then shows "Spin".
    group->SetPrimaryBtnInfo("Grab");
    float placement[16];
    MatIdentity(placement);
    CTxToyBoxItem* toy = level.AddToyBoxItem(group, placement);
    ASSERT_NE(nullptr, toy);
    EXPECT_EQ(std::string("Toy_0001"), toy->GetName());
    EXPECT_EQ(toy, level.GetToyBoxItem(0));
    // The single reference belongs to the level, so the test must not release the item.
    EXPECT_EQ(1, toy->GetRefCount());
    EXPECT_EQ(std::string("A ramp"), toy->GetSummaryInfo().GetString());
    EXPECT_EQ(std::string("Grab"), toy->GetPrimaryBtnInfo().GetString());
    EXPECT_EQ(std::string("Spin"), toy->GetSecondaryBtnInfo().GetString());
    EXPECT_EQ(1u, toy->GetQuantity());
    // A missing placement is accepted and still makes an item, and the number in the name moves on
    // to 2.
    EXPECT_EQ(std::string("Toy_0002"), level.AddToyBoxItem(group, nullptr)->GetName());

    CTxUnlockItem* unlock = level.AddUnlockItem(group);
    ASSERT_NE(nullptr, unlock);
    // Unlock items are numbered on their own: this one gets 0001 although two toys already exist.
    EXPECT_EQ(std::string("Unlock_0001"), unlock->GetName());
    EXPECT_EQ(unlock, level.GetUnlockItem(0));
    EXPECT_EQ(std::string("A ramp"), unlock->GetSummaryInfo().GetString());

    // The cast gives the null pointer a type, which pins the call to the version that takes a
    // group. Neither call makes an item, so the toy count below stays at 2.
    EXPECT_EQ(nullptr, level.AddToyBoxItem(static_cast<CTxWorldObjectGroup*>(nullptr), placement));
    EXPECT_EQ(nullptr, level.AddUnlockItem(static_cast<CTxWorldObjectGroup*>(nullptr)));
    EXPECT_EQ(2u, level.GetToyBoxItemCount());
    group->Release();
}
