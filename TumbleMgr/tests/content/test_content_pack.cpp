// Content packs: categories and template names, the catalogue walk (offsets, categories, GUIDs,
// nesting, damaged records), loading catalogued items from the source file (templates after their
// materials, clips), the removed sets, property records and dropping content two packs share.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "TumbleMgr.h"
#include "TxContentPack.h"
#include "TxMachine.h"
#include "TxMaterial.h"
#include "TxZelVideoModule.h"
#include "tx_test_support.h"
#include "zelASoundClip.h"
#include "zelAudio.h"
#include "zelAudioEngine.h"
#include "zelAudioInterface.h"
#include "zelChunkSet.h"
#include "zelMemoryStream.h"
#include "zelVMaterial.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

// Overrides just the rename, which goes straight to SetName, so LoadSoundClip can create a clip
// with no device behind it.
class PlainClip : public CZelASoundClip
{
public:
    void SetSoundClipName(const char* name) override { SetName(name); }
};

// Keeps clips as a driver does, without a device.
class ClipEngine : public CZelAudioEngine
{
public:
    const char* GetSupportedAudioFormats() override { return ""; }
    CZelASoundClip* LoadSoundClip(const char* name, ESoundClipType type, CZelStream* stream, ZELDWORD size,
                                  int) override
    {
        // The new clip starts with one reference. On success that reference goes to the caller; on
        // failure it is released here, and the null return tells the caller that loading failed.
        PlainClip* clip = new PlainClip;
        if (!clip->Load(type, stream, size))
        {
            clip->Release();
            return nullptr;
        }
        clip->SetName(name);
        ++loads;
        return clip;
    }
    void DestroySoundClip(CZelASoundClip* clip) override
    {
        // Counts the clips handed back through the engine. Tests compare the count to tell a clip
        // destroyed here from one that was merely dropped from a pack.
        ++destroyed;
        clip->Release();
    }
    CZelASource* CreateSource() override { return nullptr; }
    void DestroySource(CZelASource*) override {}
    void StopSoundSource(CZelASource*) override {}
    int loads = 0;
    int destroyed = 0;
};

// Copies the GUID exactly as it lies in memory, 16 bytes, so a record built from it matches one
// written from the struct directly.
Bytes GuidBytes(const zelGUID& guid)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&guid);
    return Bytes(p, p + sizeof(guid));
}

// The seed goes into both the first field and the last byte. Seed 9 gives Data1 = 0x01020309 and a
// final byte of 9, so GUIDs from different seeds differ at both ends and a GUID that loses its
// last byte really loses information.
zelGUID MakeGuid(std::uint8_t seed)
{
    zelGUID guid{};
    guid.Data1 = 0x01020300u + seed;
    guid.Data4[7] = seed;
    return guid;
}

// Copies the text, so comparisons are by content and the result does not depend on the argument
// staying alive.
std::string StrOf(const CZelString& text)
{
    return text.GetString();
}

// Takes ownership of the strings in the array: each is copied out and then deleted. The array
// itself is not emptied and its pointers dangle afterwards, so call this once per array and do not
// use the array again. Some tests call it just to free names they allocated themselves.
std::vector<std::string> TakeNames(T_ZELArray<CZelString*>& names)
{
    std::vector<std::string> out;
    for (ZELDWORD i = 0; i < names.GetSize(); ++i)
    {
        out.push_back(names[i]->GetString());
        delete names[i];
    }
    return out;
}

// A material record as the video engine writes it: one 2 x 2 layer, then its GUID and category.
Bytes MaterialRecord(const char* name, const zelGUID& guid, const char* category)
{
    CTxMaterial material;
    // Four pixels of four bytes each, 16 bytes, matching the 2, 2 and 32 bits passed to
    // CreateTexture.
    const unsigned char bits[2 * 2 * 4] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    CTxTexture* texture = material.CreateTexture(2, 2, 32, bits);
    material.SetTexture(0, texture);
    // Drops the reference CreateTexture returned; from here on the material is what keeps the
    // texture alive.
    texture->Release();
    CZelVMaterial* data = material.GetInternalData();
    data->SetName(name);
    data->SetGUID(guid);
    data->SetCategory(CZelString(category));
    // The chunk set owns the bytes that raw points to, so they are copied into the result before
    // the unique_ptr frees the set on return.
    std::unique_ptr<CZelChunkSet> set(data->Save(1));
    const auto* raw = static_cast<const std::uint8_t*>(set->GetRawChunk());
    return Bytes(raw, raw + set->GetTotalSize());
}

} // namespace

class ContentPackTest : public ::testing::Test
{
protected:
    // Installs the video module, the audio module and a private temporary folder for each test.
    // The modules are global to TumbleMgr, so packs and materials created in a test body find them
    // without being passed anything.
    void SetUp() override
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
        video = new CTxZelVideoModule(engine);
        TumbleMgr_SetVideoModule(video);
        // TumbleMgr holds the module from here on and the creating reference is given up, so the
        // video pointer is good just until TearDown clears the module.
        video->Release();
        audio.SetAudioEngine(&clips);
        TumbleMgr_SetAudioModule(&audio);
        // mkdtemp overwrites the six X characters in place, which is why this is a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/txpackXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }

    // Runs after the locals of the test body are gone, so packs are destroyed while both modules
    // are still registered. The modules are then cleared before the engine they were built on is
    // destroyed, and the video library is shut down last.
    void TearDown() override
    {
        TumbleMgr_SetAudioModule(nullptr);
        TumbleMgr_SetVideoModule(nullptr);
        engine->Destroy();
        engine->Release();
        zelVideoDestroy();
        for (const std::string& path : written)
            std::remove(path.c_str());
        // rmdir removes nothing but an empty folder, so the files have to be deleted first. A test
        // that creates a file without going through Write would leave the folder behind.
        rmdir(folder.c_str());
    }

    // Builds a template container with its category record first, followed by whatever children
    // the caller has already encoded.
    static Bytes TemplateRecord(const char* name, const char* category, const Bytes& children = {})
    {
        return Record(TX_CHUNK_PACK_TEMPLATE, name, 7, Join({Record(TX_CHUNK_PACK_CATEGORY, category, 0), children}));
    }

    // The smallest clip the tests load: a category, a type word and 64 bytes of data. SetFile
    // builds C1 in the same shape, so a change to the clip format has to be made in both places.
    static Bytes ClipRecord(const char* name, const char* category)
    {
        return Record(TX_CHUNK_PACK_SOUNDCLIP, name, 7,
                      Join({Record(TX_CHUNK_PACK_CATEGORY, category, 0), Record(ZEL_SOUNDCLIP_TAG_TYPE, "", 3, LE32(3)),
                            Record(ZEL_SOUNDCLIP_TAG_DATA, "", 1, Bytes(64, 7))}));
    }

    // Writes the bytes unchanged and remembers the path for TearDown. The ofstream is closed when
    // the function returns, so the file is complete by the time the caller opens the returned
    // path.
    std::string Write(const std::string& stem, const Bytes& bytes)
    {
        const std::string path = folder + "/" + stem;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        written.push_back(path);
        return path;
    }

    // Catalogues the whole buffer from position 0, with the buffer's size as the end of the walk.
    // The result must be 0 even for the damaged inputs some tests pass in: damage shows up as
    // missing entries, not as an error.
    static void Catalog(CTxContentPack& pack, const Bytes& bytes)
    {
        CTxMemoryStream stream(bytes.data(), ZELDWORD(bytes.size()), 0);
        EXPECT_EQ(pack.CatalogChunks(&stream, ZELDWORD(bytes.size()), 0), 0u);
    }

    CZelVTestEngine* engine = nullptr;
    CTxZelVideoModule* video = nullptr;
    // Declared before audio, which is given its address, so it is destroyed after audio.
    ClipEngine clips;
    CZelAudioInterface audio;
    std::string folder;
    std::vector<std::string> written;
};

// A template set: category names, material M1, template T1 (its model refers to M1 and M2), clip C1
// and a toy-box item, all inside one set; material M2 after the set.
struct SetFile
{
    zelGUID m1 = MakeGuid(1), m2 = MakeGuid(2), toy = MakeGuid(3);
    Bytes bytes, set;
    // Expected position of each record's first byte, counted from the start of bytes and not from
    // the start of the set's contents.
    ZELDWORD offM1 = 0, offT1 = 0, offC1 = 0, offToy = 0, offM2 = 0;

    // Encodes the records from the inside out, because a container needs its finished children,
    // and then adds up their sizes to get the offsets.
    SetFile()
    {
        const Bytes names = Join({Record(TX_CHUNK_PACK_TEMPLATE_CATEGORY, "Ramps", 0),
                                  Record(TX_CHUNK_PACK_MATERIAL_CATEGORY, "Stone", 0),
                                  Record(TX_CHUNK_PACK_SOUNDCLIP_CATEGORY, "Bangs", 0)});
        const Bytes mat1 = MaterialRecord("M1", m1, "Stone");
        // One material reference is nested inside a part and the other sits directly in the model,
        // so collecting what T1 needs has to look at more than one depth. M2 also lies later in
        // the file than T1, outside the set, so it cannot be picked up by simply reading on
        // through the set.
        const Bytes model = Record(0x80000200u, "model", 7,
                                   Join({Record(TX_CHUNK_PACK_MODEL_PART, "part", 7,
                                                Record(TX_CHUNK_PACK_MODEL_MATERIAL, "", 13, GuidBytes(m1))),
                                         Record(TX_CHUNK_PACK_MODEL_MATERIAL, "", 13, GuidBytes(m2))}));
        const Bytes t1 =
            Record(TX_CHUNK_PACK_TEMPLATE, "T1", 7, Join({Record(TX_CHUNK_PACK_CATEGORY, "Ramps", 0), model}));
        const Bytes c1 =
            Record(TX_CHUNK_PACK_SOUNDCLIP, "C1", 7,
                   Join({Record(TX_CHUNK_PACK_CATEGORY, "Bangs", 0), Record(ZEL_SOUNDCLIP_TAG_TYPE, "", 3, LE32(3)),
                         Record(ZEL_SOUNDCLIP_TAG_DATA, "", 1, Bytes(64, 7))}));
        const Bytes item =
            Record(TX_CHUNK_PACK_TOYBOX_ITEM, "Toy1", 7, Record(TX_CHUNK_PACK_GUID, "", 13, GuidBytes(toy)));
        // A record header takes 10 bytes plus its name, here the three letters of "Set". The three
        // category records that follow have five-letter names and no data, 15 bytes each, so offM1
        // = 13 + 45 = 58.
        const ZELDWORD header = 10 + 3;
        offM1 = header + ZELDWORD(names.size());
        offT1 = offM1 + ZELDWORD(mat1.size());
        offC1 = offT1 + ZELDWORD(t1.size());
        offToy = offC1 + ZELDWORD(c1.size());
        // The order of this Join must match the order in which the offsets are summed above.
        // Inserting or moving a record here without adjusting the sums shifts the later offsets.
        set = Record(TX_CHUNK_PACK_TEMPLATE_SET, "Set", 7, Join({names, mat1, t1, c1, item}));
        // The set is the first record of the file, so M2 starts exactly where the set ends.
        offM2 = ZELDWORD(set.size());
        bytes = Join({set, MaterialRecord("M2", m2, "Wood")});
    }
};

TEST_F(ContentPackTest, CategoriesAndTemplateNames)
{
    CTxContentPack plain;
    // In catalogue mode the category sets start out empty and get filled from records, while a
    // plain pack already offers the empty category.
    CTxContentPack flagged(TX_CONTENTPACK_CATALOG);
    for (const auto* set :
         {&plain.GetMachineCategoryMap(), &plain.GetMaterialCategoryMap(), &plain.GetSoundClipCategoryMap()})
        EXPECT_EQ(set->size(), 1u) << "the empty category";
    EXPECT_TRUE(flagged.GetMachineCategoryMap().empty());
    EXPECT_TRUE(flagged.GetMaterialCategoryMap().empty());
    EXPECT_TRUE(flagged.GetSoundClipCategoryMap().empty());

    CTxMachineTemplate* first = plain.AddMachineTemplate(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    CTxMachineTemplate* second =
        plain.AddMachineTemplate(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->GetName(), "Untitled00001");
    EXPECT_STREQ(second->GetName(), "Untitled00002");
    // Renaming frees "Untitled00001" while "Untitled00002" stays in use. The next unnamed template
    // must take the gap; numbering by count or from the last name used would give a different
    // name.
    plain.ChangeMachineTemplateName("Untitled00001", "Ramp");
    EXPECT_EQ(plain.GetMachineTemplate("Ramp"), first);
    CTxMachineTemplate* third = plain.AddMachineTemplate(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(third->GetName(), "Untitled00001") << "the first free number again";

    // A name already in use is refused with a null result instead of replacing the template, so
    // callers must check what they get back.
    EXPECT_EQ(plain.AddMachineTemplate("Ramp", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(plain.GetMachineTemplate("Ramp"), first) << "the existing one stays";
    // A null new name leaves the template under its old one.
    plain.ChangeMachineTemplateName("Ramp", nullptr);
    EXPECT_EQ(plain.GetMachineTemplate("Ramp"), first);

    CTxContentPack attributed(TX_CONTENTPACK_TEMPLATE_ATTRIBUTE);
    CTxMachineTemplate* marked =
        attributed.AddMachineTemplate("A", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Masked because just this bit is under test; other attribute bits may be set or clear.
    EXPECT_EQ(marked->GetAttributes() & 2u, 2u);
    plain.RemoveMachineTemplate("Ramp");
    EXPECT_EQ(plain.GetMachineTemplate("Ramp"), nullptr);
}

TEST_F(ContentPackTest, CatalogueRecordsOffsetsCategoriesAndGUIDsWithoutLoading)
{
    SetFile file;
    CTxContentPack pack(TX_CONTENTPACK_CATALOG);
    Catalog(pack, file.bytes);

    EXPECT_EQ(pack.GetMaterialChunkOffset(file.m1), file.offM1);
    EXPECT_EQ(pack.GetMaterialChunkOffset(file.m2), file.offM2);
    EXPECT_EQ(pack.GetToyBoxItemChunkOffset("Toy1"), file.offToy);
    // The size takes the first four bytes of a record, so index 4 is the low byte of its tag. This
    // checks the arithmetic in SetFile, on which the offset comparisons of this test rest.
    EXPECT_EQ(file.bytes[file.offT1 + 4], 0x01) << "the offset is the record's first byte";
    EXPECT_EQ(StrOf(pack.GetMaterialCategory(file.m1)), "Stone");
    EXPECT_EQ(StrOf(pack.GetMaterialCategory(file.m2)), "Wood");
    EXPECT_EQ(StrOf(pack.GetMachineTemplateCategory("T1")), "Ramps");
    EXPECT_EQ(StrOf(pack.GetSoundClipCategory("C1")), "Bangs");
    EXPECT_EQ(StrOf(pack.GetMaterialName(file.m2)), "M2");
    EXPECT_EQ(pack.GetMaterialGUID("M1"), file.m1);
    EXPECT_EQ(pack.HasMaterial(file.m1), 1);
    EXPECT_EQ(pack.HasMaterial(file.toy), 0) << "a toy-box item's GUID is not a material";
    // The catalogue answers questions about category, name, GUID and offset, while the getters
    // that return objects still give null until something is ensured in memory.
    EXPECT_EQ(pack.GetMaterial(file.m1), nullptr) << "nothing decoded";
    EXPECT_EQ(pack.GetMachineTemplate("T1"), nullptr);
    EXPECT_EQ(pack.GetSoundClipCount(), 0u);
    EXPECT_EQ(pack.GetMachineCategoryMap().count(CZelString("Ramps")), 1u);
    EXPECT_EQ(pack.GetMaterialCategoryMap().count(CZelString("Stone")), 1u);
    EXPECT_EQ(pack.GetSoundClipCategoryMap().count(CZelString("Bangs")), 1u);

    T_ZELArray<zelGUID> stone;
    pack.GetMaterialsByCategory(CZelString("Stone"), stone);
    ASSERT_EQ(stone.GetSize(), 1u);
    EXPECT_EQ(stone[0], file.m1);
    T_ZELArray<CZelString*> ramps, bangs, toys;
    pack.GetMachineTemplatesByCategory(CZelString("Ramps"), ramps);
    pack.GetSoundClipsByCategory(CZelString("Bangs"), bangs);
    pack.GetToyBoxItems(toys);
    // TakeNames also frees the strings, which the pack allocated for the caller.
    EXPECT_EQ(TakeNames(ramps), std::vector<std::string>{"T1"});
    EXPECT_EQ(TakeNames(bangs), std::vector<std::string>{"C1"});
    EXPECT_EQ(TakeNames(toys), std::vector<std::string>{"Toy1"});

    // Catalogued again over the set alone: M2 is gone from the catalogue.
    Catalog(pack, file.set);
    EXPECT_EQ(pack.HasMaterial(file.m2), 0);
    EXPECT_EQ(pack.HasMaterial(file.m1), 1);
}

TEST_F(ContentPackTest, EnsuringATemplateLoadsItsMaterialsThenItFromTheSourceFile)
{
    SetFile file;
    CTxContentPack pack(TX_CONTENTPACK_CATALOG);
    // The catalogue holds offsets alone, so the pack needs a file with the same bytes to read
    // from. The offsets are valid for that layout and no other.
    pack.SetContentSourceFile(CZelString(Write("set.bin", file.bytes).c_str()));
    Catalog(pack, file.bytes);

    // One call brings in three items: T1 at its own offset, and M1 and M2 because its model refers
    // to their GUIDs.
    pack.EnsureMachineTemplateInMemory("T1");
    CTxMachineTemplate* loaded = pack.GetMachineTemplate("T1");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(StrOf(loaded->GetCategory()), "Ramps");
    ASSERT_NE(pack.GetMaterial(file.m1), nullptr);
    ASSERT_NE(pack.GetMaterial(file.m2), nullptr);
    EXPECT_STREQ(pack.GetMaterial(file.m2)->GetName(), "M2");
    EXPECT_EQ(pack.GetMaterial("M1"), pack.GetMaterial(file.m1));

    T_ZELArray<zelGUID> stone;
    pack.GetMaterialsByCategory(CZelString("Stone"), stone);
    // M1 is now known twice, from its catalogue entry and as a loaded object, and the query must
    // merge the two.
    EXPECT_EQ(stone.GetSize(), 1u) << "catalogued and in memory, listed once";

    T_ZELArray<CZelString*> names;
    names.Add(new CZelString("C1"));
    // A name the catalogue does not know must neither fail the call nor keep C1 from loading. The
    // same list then goes to the toy-box call, where neither name matches an item, so that count
    // stays 0.
    names.Add(new CZelString("absent"));
    pack.EnsureSoundClipsInMemory(names);
    pack.EnsureToyBoxItemsInMemory(names, nullptr);
    TakeNames(names);
    ASSERT_NE(pack.GetSoundClip("C1"), nullptr);
    EXPECT_EQ(StrOf(pack.GetSoundClipCategory("C1")), "Bangs");
    EXPECT_EQ(pack.GetSoundClipCount(), 1u);
    EXPECT_EQ(pack.GetToyBoxItemCount(), 0u);

    // A removed material stays out even though its record is in the file and catalogued again.
    pack.RemoveMaterial(file.m1);
    EXPECT_EQ(pack.HasMaterial(file.m1), 0);
    // Removal hides the material from HasMaterial but keeps its catalogue entry, so its name can
    // still be looked up.
    EXPECT_EQ(StrOf(pack.GetMaterialName(file.m1)), "M1");
    Catalog(pack, file.bytes);
    // The offset is known again after the second walk, yet nothing loads: the removed mark
    // outweighs the catalogue.
    pack.EnsureMaterialInMemory(file.m1, nullptr);
    EXPECT_EQ(pack.GetMaterial(file.m1), nullptr);
    pack.RemoveSoundClip("C1");
    T_ZELArray<CZelString*> again;
    again.Add(new CZelString("C1"));
    pack.EnsureSoundClipsInMemory(again);
    TakeNames(again);
    // Exactly one clip went back through the engine, so removing C1 destroyed it and the refused
    // reload created no second clip to destroy.
    EXPECT_EQ(clips.destroyed, 1);
    EXPECT_EQ(pack.GetSoundClip("C1"), nullptr) << "a removed clip stays out";

    CTxMaterial fresh;
    fresh.GetInternalData()->SetGUID(file.m1);
    // AddMaterial takes over one reference, and fresh releases its own when it goes out of scope,
    // before pack does. Without the extra AddRef both would give up the same reference.
    fresh.GetInternalData()->AddRef();
    pack.AddMaterial(fresh.GetInternalData());
    EXPECT_EQ(pack.HasMaterial(file.m1), 1) << "adding clears the mark";
}

TEST_F(ContentPackTest, OffsetsThatNoLongerPointAtTheirKindLoadNothing)
{
    SetFile file;
    CTxContentPack pack(TX_CONTENTPACK_CATALOG);
    Catalog(pack, file.bytes);
    // Another file of the same length where each catalogued offset lands on another kind of record
    // or inside data.
    Bytes other = Join({Record(TX_CHUNK_PACK_SOUNDCLIP, "X", 1, Bytes(file.offT1 - 10 - 1, 0)),
                        Record(TX_CHUNK_PACK_MATERIAL, "Y", 1, Bytes(file.bytes.size() - file.offT1 - 11, 0xFF))});
    // The sizes are chosen to add up: the first record is 10 + 1 + (offT1 - 11) = offT1 bytes, and
    // the second fills the rest. T1's offset therefore meets a material record, M1's lands in the
    // zeros of the clip, and those of C1 and M2 land among the 0xFF bytes.
    ASSERT_EQ(other.size(), file.bytes.size());
    pack.SetContentSourceFile(CZelString(Write("other.bin", other).c_str()));
    pack.EnsureMachineTemplateInMemory("T1");
    T_ZELArray<CZelString*> names;
    names.Add(new CZelString("C1"));
    pack.EnsureSoundClipsInMemory(names);
    // Frees the names; the returned list is not needed.
    TakeNames(names);
    T_ZELArray<zelGUID> guids;
    guids.Add(file.m1);
    guids.Add(file.m2);
    pack.EnsureMaterialsInMemory(guids, nullptr);
    EXPECT_EQ(pack.GetMachineTemplate("T1"), nullptr);
    EXPECT_EQ(pack.GetSoundClip("C1"), nullptr);
    EXPECT_EQ(pack.GetMaterial(file.m1), nullptr);
    EXPECT_EQ(pack.GetMaterial(file.m2), nullptr);

    // A source file that cannot be opened ends the same way as a wrong record: the template stays
    // absent.
    pack.SetContentSourceFile(CZelString((folder + "/missing.bin").c_str()));
    pack.EnsureMachineTemplateInMemory("T1");
    EXPECT_EQ(pack.GetMachineTemplate("T1"), nullptr);
}

TEST_F(ContentPackTest, ReadChunksSkipsASetWholeAndReadsItsRecordsAfterItsHeader)
{
    SetFile file;
    {
        CTxContentPack pack;
        CTxMemoryStream stream(file.set.data(), ZELDWORD(file.set.size()), 0);
        CTxMachineTemplate* made = nullptr;
        // The stream stands before the set's header, so the walk sees one record of a kind it does
        // not load and steps over it with everything inside.
        EXPECT_EQ(pack.ReadChunks(&stream, ZELDWORD(file.set.size()), &made, 0), 0u);
        EXPECT_EQ(pack.GetMachineTemplate("T1"), nullptr);
        EXPECT_EQ(pack.GetMaterial(file.m1), nullptr);
        // The skipped set must still be consumed in full, or a caller reading on would start in
        // the middle of it.
        EXPECT_EQ(stream.GetTotalBytesProcessed(), file.set.size());
    }
    CTxContentPack pack;
    CTxMemoryStream stream(file.set.data(), ZELDWORD(file.set.size()), 0);
    // Consuming the header moves the stream to byte 13, so the same call now meets the set's
    // children as its own records. The end argument stays the full size because it is a stream
    // position, not a number of bytes left.
    ASSERT_NE(stream.ReadChunkHeader(), 0u);
    CTxMachineTemplate* made = nullptr;
    EXPECT_EQ(pack.ReadChunks(&stream, ZELDWORD(file.set.size()), &made, 0), 0u);
    ASSERT_NE(pack.GetMachineTemplate("T1"), nullptr);
    EXPECT_EQ(StrOf(pack.GetMachineTemplate("T1")->GetCategory()), "Ramps");
    EXPECT_NE(pack.GetMaterial(file.m1), nullptr);
    EXPECT_NE(pack.GetSoundClip("C1"), nullptr);
    EXPECT_EQ(pack.GetMachineCategoryMap().count(CZelString("Ramps")), 1u);

    // A clip that cannot be loaded (here: no audio engine) ends the walk with the failure.
    audio.SetAudioEngine(nullptr);
    const Bytes broken = Join({ClipRecord("bad", ""), TemplateRecord("After", "")});
    CTxMemoryStream bad(broken.data(), ZELDWORD(broken.size()), 0);
    // The clip comes first, so the absence of "After" shows that the walk stopped at the failure
    // and did not carry on with the next record.
    EXPECT_EQ(pack.ReadChunks(&bad, ZELDWORD(broken.size()), &made, 0), 0xFFFFFFFFu);
    EXPECT_EQ(pack.GetSoundClip("bad"), nullptr);
    EXPECT_EQ(pack.GetMachineTemplate("After"), nullptr);
    // pack still holds C1, which this engine created, so the engine is put back before pack goes
    // out of scope.
    audio.SetAudioEngine(&clips);
}

TEST_F(ContentPackTest, DamagedRecordsIndexNothingAndReadNothingPastTheData)
{
    const zelGUID guid = MakeGuid(9);
    const Bytes whole = GuidBytes(guid);
    // Wrapped in 2000 containers of an unknown tag, each adding a 10-byte header, so the template
    // starts about 20,000 bytes in. The walk must enter containers it does not recognise and must
    // cope with that depth.
    Bytes deep = TemplateRecord("Deep", "Low");
    for (int level = 0; level < 2000; ++level)
        deep = Record(0x80000999u, "", 7, deep);
    struct Case
    {
        const char* what;
        Bytes bytes;
        // Whether the GUID may enter the catalogue. Just the untouched record qualifies; a GUID of
        // 15 or 17 bytes is rejected as a whole, not padded or trimmed.
        bool materialIndexed;
    };
    const Case cases[] = {
        {"a whole GUID", Record(TX_CHUNK_PACK_MATERIAL, "M", 7, Record(TX_CHUNK_PACK_GUID, "", 13, whole)), true},
        {"a short GUID",
         Record(TX_CHUNK_PACK_MATERIAL, "M", 7,
                Record(TX_CHUNK_PACK_GUID, "", 13, Bytes(whole.begin(), whole.end() - 1))),
         false},
        {"a long GUID", Record(TX_CHUNK_PACK_MATERIAL, "M", 7, Record(TX_CHUNK_PACK_GUID, "", 13, Join({whole, {0}}))),
         false},
        {"a GUID cut short by the end of the file",
         [&]
         {
             Bytes cut = Record(TX_CHUNK_PACK_MATERIAL, "M", 7, Record(TX_CHUNK_PACK_GUID, "", 13, whole));
             // Leaves 10 of the GUID's 16 bytes. The sizes in both headers are unchanged, so the
             // record and its container now promise more than the stream can deliver.
             cut.resize(cut.size() - 6);
             return cut;
         }(),
         false},
        {"a container claiming more than the file",
         [&]
         {
             Bytes big = Record(TX_CHUNK_PACK_MATERIAL, "M", 7, Record(TX_CHUNK_PACK_GUID, "", 13, whole));
             // Raises the low three bytes of the container's size to their maximum, so it claims
             // 0x00FFFFFF, or 16,777,215 bytes. The GUID record inside is intact, but must not be
             // indexed from a container that runs past the data.
             big[0] = 0xFF;
             big[1] = 0xFF;
             big[2] = 0xFF;
             return big;
         }(),
         false},
    };
    for (const Case& c : cases)
    {
        CTxContentPack pack(TX_CONTENTPACK_CATALOG);
        Catalog(pack, c.bytes);
        EXPECT_EQ(pack.HasMaterial(guid), c.materialIndexed ? 1 : 0) << c.what;
        EXPECT_EQ(StrOf(pack.GetMaterialName(guid)), c.materialIndexed ? "M" : "") << c.what;
    }

    CTxContentPack pack(TX_CONTENTPACK_CATALOG);
    Catalog(pack, deep);
    EXPECT_EQ(StrOf(pack.GetMachineTemplateCategory("Deep")), "Low") << "found at any depth";

    // Every prefix of a real set: the walk ends cleanly and keeps offsets inside the bytes it had.
    SetFile file;
    // A step of 7 is shorter than the 10-byte header, so each header in the file is cut somewhere
    // inside at least once, and longer names and data are cut as well.
    for (std::size_t length = 0; length <= file.bytes.size(); length += 7)
    {
        Bytes prefix(file.bytes.begin(), file.bytes.begin() + std::ptrdiff_t(length));
        CTxContentPack cut(TX_CONTENTPACK_CATALOG);
        Catalog(cut, prefix);
        // The same as at most length. At length 0 it demands exactly 0, so a material that was not
        // found must report 0 and not some large marker value.
        EXPECT_LT(cut.GetMaterialChunkOffset(file.m2), length + 1);
        CTxContentPack loaded;
        CTxMemoryStream stream(prefix.data(), ZELDWORD(prefix.size()), 0);
        // An empty or very short prefix yields no header, so there is nothing to walk. For the
        // others the result is left unchecked; what matters is that the walk returns.
        if (stream.ReadChunkHeader() != 0)
            loaded.ReadChunks(&stream, ZELDWORD(prefix.size()), nullptr, 0);
    }
}

TEST_F(ContentPackTest, ReadPropertyChunkDataResults)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        ZELDWORD result;
        // Whether the object carries the property afterwards. In the case with the wrong flag type
        // the value record comes first and is valid, yet nothing may be set, so the property must
        // not be stored until the flag word has been accepted as well.
        bool set;
    };
    const Case cases[] = {
        {"a single value record", Record(TX_CHUNK_PROPERTY, "Speed", 3, LE32(7)), 0, true},
        {"a value with its flag word",
         Record(
             TX_CHUNK_PROPERTY, "Speed", 7,
             Join({Record(TX_CHUNK_PROPERTY, "Speed", 3, LE32(7)), Record(TX_CHUNK_PROPERTY_FLAGS, "", 8, LE32(1))})),
         0, true},
        {"a flag word of another type",
         Record(
             TX_CHUNK_PROPERTY, "Speed", 7,
             Join({Record(TX_CHUNK_PROPERTY, "Speed", 3, LE32(7)), Record(TX_CHUNK_PROPERTY_FLAGS, "", 3, LE32(1))})),
         0xFFFFFFFFu, false},
        {"another tag", Record(0x80000999u, "Speed", 3, LE32(7)), 0xFFFFFFFFu, false},
        {"nothing", Bytes{}, 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases)
    {
        CTxObject object;
        CTxMemoryStream stream(c.bytes.data(), ZELDWORD(c.bytes.size()), 0);
        EXPECT_EQ(CTxContentPack::ReadPropertyChunkData(&stream, &object), c.result) << c.what;
        EXPECT_EQ(object.GetProperty("Speed") != nullptr, c.set) << c.what;
    }
    CTxObject object;
    CTxMemoryStream stream;
    // A null stream or object gives 264, distinct from the 0xFFFFFFFF used for unreadable records,
    // so callers can tell a bad call from bad data. The second call uses an empty stream, which
    // would give the other code if it were read first.
    EXPECT_EQ(CTxContentPack::ReadPropertyChunkData(nullptr, &object), 264u);
    EXPECT_EQ(CTxContentPack::ReadPropertyChunkData(&stream, nullptr), 264u);
}

TEST_F(ContentPackTest, RemoveMutualContentDropsSharedItemsWithoutLeaksOrDoubleFrees)
{
    CTxContentPack mine;
    CTxContentPack theirs;
    mine.AddMachineTemplate("Shared", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    mine.AddMachineTemplate("Own", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    theirs.AddMachineTemplate("Shared", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

    const Bytes clipBytes = ClipRecord("Clip", "");
    auto loadClip = [&]
    {
        // A fresh stream for each call, because loading consumes it; each call therefore produces
        // a separate clip object of the same name.
        CZelMemoryStream stream(clipBytes.data(), ZELDWORD(clipBytes.size()), 0);
        return audio.sndLoadSoundClip("Clip", ZEL_SOUNDCLIP_DETECT, &stream, 0, 0);
    };
    CZelASoundClip* ownClip = loadClip();
    CZelASoundClip* sharedClip = loadClip();
    ASSERT_NE(ownClip, nullptr);
    mine.AddSoundClip(ownClip);
    theirs.AddSoundClip(loadClip());
    // Renamed so that it does not collide with "Clip". The packs thus share content in two ways:
    // "Clip" is two objects with one name, and "Both" is one object held by both.
    sharedClip->SetSoundClipName("Both");
    // Loading gave one reference and this adds a second, so each pack can be given one.
    sharedClip->AddRef();
    mine.AddSoundClip(sharedClip);
    theirs.AddSoundClip(sharedClip);

    CTxMaterial material;
    CZelVMaterial* shared = material.GetInternalData();
    zelGUID guid = MakeGuid(5);
    shared->SetGUID(guid);
    // Counts are compared with this starting value, not with a fixed number, because the material
    // holds references of its own. The two additions bring it to before + 2, and the removal must
    // bring it back to before + 1.
    const long before = shared->GetRefCount();
    shared->AddRef();
    mine.AddMaterial(shared);
    shared->AddRef();
    theirs.AddMaterial(shared);

    // Works in one direction: items of mine that theirs also has are dropped from mine, and theirs
    // is left as it was. Templates and clips are matched by name, since the two "Shared" templates
    // are separate objects.
    mine.RemoveMutualContent(&theirs);
    EXPECT_EQ(mine.GetMachineTemplate("Shared"), nullptr);
    EXPECT_NE(mine.GetMachineTemplate("Own"), nullptr);
    EXPECT_NE(theirs.GetMachineTemplate("Shared"), nullptr);
    EXPECT_EQ(mine.GetSoundClipCount(), 0u);
    EXPECT_EQ(theirs.GetSoundClip("Both"), sharedClip) << "the other pack's own object stays alive";
    EXPECT_EQ(mine.GetMaterial(guid), nullptr);
    EXPECT_EQ(shared->GetRefCount(), before + 1) << "this pack's reference was released";
    EXPECT_EQ(clips.destroyed, 1) << "only the clip that was this pack's own";
    sharedClip->Release(); // the second pack's share is its own reference
}

TEST_F(ContentPackTest, CataloguingAFileGivesTheSameOffsetsAndLeavesTheStreamWhereTheWalkEnded)
{
    SetFile file;
    const std::string path = Write("walk.bin", file.bytes);
    // Start 0 walks from the set's own header; start 13 is just past it, 10 bytes plus the name
    // "Set". Both must give the same offsets, since these are counted from the start of the file
    // and not from where the walk began.
    for (const ZELDWORD start : {ZELDWORD(0), ZELDWORD(13)})
    {
        CTxFileStream stream(CZelString(path.c_str()), TX_FILESTREAM_READ);
        ASSERT_TRUE(stream.IsValid());
        // Started inside the set, the file stream holds read-ahead bytes past its position.
        if (start != 0)
        {
            ASSERT_NE(stream.ReadChunkHeader(), 0u);
        }
        // The position counts bytes consumed, not bytes already read from the file into the
        // buffer. Offsets derived from the file's real position would come out too large.
        ASSERT_EQ(stream.GetTotalBytesProcessed(), start);
        CTxContentPack pack(TX_CONTENTPACK_CATALOG);
        // M2's header and name take 12 bytes, so this end falls 8 bytes into its contents, and the
        // walk has to finish the record it is in before it stops.
        const ZELDWORD end = file.offM2 + 20; // the walk stops at the first record past end
        EXPECT_EQ(pack.CatalogChunks(&stream, end, 0), 0u);
        EXPECT_EQ(pack.GetMaterialChunkOffset(file.m1), file.offM1) << start;
        EXPECT_EQ(pack.GetToyBoxItemChunkOffset("Toy1"), file.offToy) << start;
        CTxMemoryStream memory(file.bytes.data(), ZELDWORD(file.bytes.size()), 0);
        // Puts the memory stream at the same position without reading a header, so that it can
        // serve as the reference for where the walk should end.
        memory.FastForward(start);
        CTxContentPack same(TX_CONTENTPACK_CATALOG);
        same.CatalogChunks(&memory, end, 0);
        EXPECT_EQ(stream.GetTotalBytesProcessed(), memory.GetTotalBytesProcessed()) << start;
        EXPECT_GE(stream.GetTotalBytesProcessed(), end) << start;
    }
}
