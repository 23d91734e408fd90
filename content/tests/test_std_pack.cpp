// The standard content pack Data/std.ats as the game reads it: its record layout walked with the
// base library's header parser, its clips read the way the sound clip manager reads them and
// played on OpenAL's null device, its materials loaded by name through the video engine (headless
// driver) with their pictures and GUIDs, and a rebuild giving the same bytes.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "TxContentNames.h"
#include "TxResources_stdpack.h"
#include "TxStdPack.h"
#include "engine_fixture.h"
#include "zelChunk.h"
#include "zelFileStream.h"
#include "zelMemoryStream.h"
#include "zelVMaterial.h"
#include "zelVTestDriver.h"
#include "zelVTexture.h"
#include "zelVideoInit.h"

namespace
{

namespace fs = std::filesystem;
using TxContentNames::kPackMaterials;
using TxContentNames::kSoundClips;
using TxContentNames::PackMaterialName;
using TxContentNames::SoundClipName;

// A file that cannot be opened gives an empty result, not an error, so callers have to check the
// size or compare the contents.
Bytes ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies field by field into the engine's type, whose 16 bytes are then compared with the file and
// whose value serves as a lookup key.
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

// A parsed header together with its place in the file. Offsets count from the file's first byte,
// also for nested records, so one Bytes object serves the whole tree.
struct Record
{
    ZelChunkHeader header;
    std::size_t offset = 0; // of the record's first byte in the file
    // The data follows the header directly: a record at 100 with a 20-byte header has its data at
    // 120.
    std::size_t Data() const { return offset + header.headerSize; }
};

// The records lying in [begin, end); each must parse and fit, and they must fill the range.
std::vector<Record> Children(const Bytes& file, std::size_t begin, std::size_t end)
{
    std::vector<Record> out;
    std::size_t at = begin;
    while (at < end)
    {
        Record r;
        r.offset = at;
        // The parser is given only the bytes left in the range, not those left in the file, so a
        // child cannot borrow from what follows its parent.
        const EZelChunkStatus status = zelParseChunkHeader(file.data() + at, end - at, r.header);
        EXPECT_EQ(status, ZEL_CHUNK_OK) << "record at " << at << ": " << zelChunkStatusText(status);
        // A failed header gives no size to step by, so the walk stops; the records found so far
        // are still returned.
        if (status != ZEL_CHUNK_OK)
            break;
        out.push_back(r);
        // The size covers header and data together, so adding it to a record's offset gives the
        // next sibling: 100 plus a size of 28 leads to 128.
        at += r.header.size;
    }
    // Falls short after a failed header, and would overshoot if a record ran over the end.
    EXPECT_EQ(at, end);
    return out;
}

// Every nested record's children fit it, to any depth; returns how many records there are.
std::size_t CheckTree(const Bytes& file, const Record& record)
{
    // The record counts itself, so a leaf gives 1 and a nested record with two leaves gives 3.
    std::size_t count = 1;
    if (record.header.type == ZEL_CHUNK_TYPE_NESTED)
        for (const Record& child : Children(file, record.Data(), record.offset + record.header.size))
            count += CheckTree(file, child);
    return count;
}

// Built from pointer and length, so it does not rely on a terminating zero in the header's name.
std::string Name(const Record& r)
{
    return std::string(r.header.name, r.header.nameLength);
}

class StdPackTest : public DeviceTest
{
protected:
    static const Bytes& File()
    {
        // Read at the first call and kept for the later tests; handing out a reference avoids
        // copying the pack each time.
        static const Bytes file = ReadWhole(STD_PACK);
        return file;
    }
};

TEST_F(StdPackTest, OneSetHoldsTheCategoriesThenTheMaterialsThenTheClips)
{
    const Bytes& file = File();
    ASSERT_FALSE(file.empty());
    Record root;
    ASSERT_EQ(zelParseChunkHeader(file.data(), file.size(), root.header), ZEL_CHUNK_OK);
    EXPECT_EQ(root.header.tag, txpack::kTagTemplateSet);
    EXPECT_EQ(root.header.type, ZEL_CHUNK_TYPE_NESTED);
    EXPECT_EQ(Name(root), "std");
    // The root's size is the file's size, so no bytes may trail the set.
    EXPECT_EQ(root.header.size, file.size());
    // The sum is 94, with the root counted as 1. Strictly more is asked for because materials and
    // clips hold records of their own below the top level.
    EXPECT_GT(CheckTree(file, root), std::size_t(1 + 3 + 6 + 23 + 61));

    // The children's tags and names in order.
    std::vector<std::pair<ZELDWORD, std::string>> expected;
    // The order in which these four loops append is the order demanded of the file.
    for (const char* category : TxContentNames::kPackMaterialCategories)
        expected.emplace_back(txpack::kTagMaterialCategory, category);
    for (const std::string& category : txpack::SoundClipCategories())
        expected.emplace_back(txpack::kTagSoundClipCategory, category);
    for (const PackMaterialName& m : kPackMaterials)
        expected.emplace_back(ZEL_CHUNK_MATERIAL, m.name);
    for (const SoundClipName& c : kSoundClips)
        expected.emplace_back(ZEL_SOUNDCLIP_TAG_ROOT, c.name);
    const std::vector<Record> children = Children(file, root.Data(), file.size());
    std::vector<std::pair<ZELDWORD, std::string>> found;
    for (const Record& r : children)
        found.emplace_back(r.header.tag, Name(r));
    // Comparing the whole lists catches a missing, extra, renamed or misplaced record at once.
    EXPECT_EQ(found, expected);
    const std::vector<std::string> clipCategories = txpack::SoundClipCategories();
    // The set ignores order and would hide a repeated category; the size check after it rules
    // repeats out.
    EXPECT_EQ(std::set<std::string>(clipCategories.begin(), clipCategories.end()),
              (std::set<std::string>{"Interface", "Effect", "Impact", "Voice", "Loop", "Music"}));
    EXPECT_EQ(clipCategories.size(), 6u);
    // Must stop the test on a mismatch, because the loops below index children through a running
    // position without a bounds check.
    ASSERT_EQ(children.size(), expected.size());

    // One position runs through all three stages: the categories up to the first material, then
    // one step for each material, then one for each clip.
    std::size_t at = 0;
    for (; at < children.size() && children[at].header.tag != ZEL_CHUNK_MATERIAL; ++at)
    {
        // A category is carried by its name alone, so its record has no data.
        EXPECT_EQ(children[at].header.type, ZELDWORD(ZELVAR_EMPTY));
        EXPECT_EQ(children[at].header.dataSize, 0u);
    }
    // Each material begins with its GUID, then its category, as the pack's catalogue walk needs.
    for (const PackMaterialName& m : kPackMaterials)
    {
        SCOPED_TRACE(m.name);
        const Record& set = children[at++];
        const std::vector<Record> inside = Children(file, set.Data(), set.offset + set.header.size);
        // The first three records are indexed below, so fewer must end the test; more are allowed.
        ASSERT_GE(inside.size(), 3u);
        EXPECT_EQ(inside[0].header.tag, ZEL_CHUNK_GUID);
        // Secures the 16 bytes that the memcmp reads.
        ASSERT_EQ(inside[0].header.dataSize, 16u);
        const zelGUID guid = ToGuid(m.guid);
        // Compared as the structure lies in memory, so the file must hold the first three GUID
        // fields in the host's byte order.
        EXPECT_EQ(std::memcmp(file.data() + inside[0].Data(), &guid, 16), 0);
        EXPECT_EQ(inside[1].header.tag, ZEL_CHUNK_MATERIAL_CATEGORY);
        EXPECT_EQ(Name(inside[1]), m.category);
        EXPECT_EQ(inside[2].header.tag, ZEL_CHUNK_MATERIAL_IMAGE);
    }
    // Each clip holds its category, its file's type and the generated file byte for byte.
    for (const SoundClipName& c : kSoundClips)
    {
        SCOPED_TRACE(c.name);
        const Record& set = children[at++];
        // Keyed by tag, so the order of the three records within a clip is left open.
        std::map<ZELDWORD, Record> inside;
        for (const Record& r : Children(file, set.Data(), set.offset + set.header.size))
            inside[r.header.tag] = r;
        ASSERT_EQ(inside.size(), 3u);
        EXPECT_EQ(Name(inside[ZEL_SOUNDCLIP_TAG_CATEGORY]), txpack::SoundClipCategory(c.group));
        const bool ogg = std::string(c.group) == "music";
        // Only the first byte of the type value is looked at, which is where the low byte lies.
        EXPECT_EQ(file[inside[ZEL_SOUNDCLIP_TAG_TYPE].Data()], ogg ? ZEL_SOUNDCLIP_OGG : ZEL_SOUNDCLIP_WAV);
        const Record& data = inside[ZEL_SOUNDCLIP_TAG_DATA];
        const Bytes sound = ReadWhole(std::string(SOUNDS_DIR) + "/" + c.file);
        // Equal sizes have to be certain first, since std::equal takes its length from the sound
        // file alone.
        ASSERT_EQ(data.header.dataSize, sound.size());
        EXPECT_TRUE(std::equal(sound.begin(), sound.end(), file.begin() + std::ptrdiff_t(data.Data())));
    }
    // The stage ships this pack rebuilt with its machine templates (test_std_templates.cpp checks
    // that it carries every record of this one unchanged).
}

TEST_F(StdPackTest, TheClipManagersReadingFindsEveryClipAndEachPlays)
{
    CZelFileStream stream(CZelString(STD_PACK), ZEL_FILESTREAM_READ);
    ASSERT_TRUE(stream.IsValid());
    std::vector<CZelASoundClip*> clips;
    // Besides filling the list, the reading makes the clips known to the engine, which is why they
    // can be fetched by name below.
    ASSERT_TRUE(txpack::ReadPackClips(&stream, engine, clips));
    ASSERT_EQ(clips.size(), std::size_t(TxContentNames::kSoundClipCount));
    CZelAOpenALSource* source = NewSource();
    for (const SoundClipName& c : kSoundClips)
    {
        SCOPED_TRACE(c.name);
        CZelASoundClip* clip = engine->GetSoundClip(c.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(std::string(clip->GetCategory().GetString()), txpack::SoundClipCategory(c.group));
        EXPECT_EQ(clip->GetType(), std::string(c.group) == "music" ? ZEL_SOUNDCLIP_OGG : ZEL_SOUNDCLIP_WAV);
        // Each clip is played with the loop setting its table entry gives, then stopped so that
        // the shared source is free for the next.
        source->PlaySoundClip(clip, c.loop ? 1 : 0);
        EXPECT_TRUE(source->IsPlaying());
        source->Stop();
    }
}

// A pack cut short, with its root's size mended to the cut so that the damage lies inside: the
// clips before the cut load, the walk then ends with a failure, and nothing reads past the bytes.
TEST_F(StdPackTest, ACutPackEndsTheClipWalkAtTheDamage)
{
    const Bytes& file = File();
    Record root;
    ASSERT_EQ(zelParseChunkHeader(file.data(), file.size(), root.header), ZEL_CHUNK_OK);
    const std::vector<Record> children = Children(file, root.Data(), file.size());
    // The materials come after both groups of categories, so the two category counts add up to the
    // index of the first one.
    const Record& firstMaterial =
        children[std::size_t(TxContentNames::kPackMaterialCategoryCount) + txpack::SoundClipCategories().size()];
    // Confirms the computed index before cut positions are derived from it.
    ASSERT_EQ(firstMaterial.header.tag, ZEL_CHUNK_MATERIAL);
    // The clips close the pack, so the first one is found by counting back from the end.
    const Record& firstClip = children[children.size() - std::size_t(TxContentNames::kSoundClipCount)];
    const Record& lastClip = children.back();
    struct Cut
    {
        const char* what;
        std::size_t length;
        // How many clips lie complete before the cut, and so must load.
        std::size_t clipsBefore;
    };
    // The cuts are worked out from the records' offsets, so they stay in the right places when the
    // pack's contents change size. Losing even the final byte costs the last clip, hence a count
    // one below the full number in the last two cases.
    const Cut cuts[] = {
        {"inside the root's header", 5, 0},
        {"inside the first material", firstMaterial.offset + 20, 0},
        {"inside the first clip's header", firstClip.offset + 6, 0},
        {"inside the first clip's sound", firstClip.offset + firstClip.header.size - 100, 0},
        {"one byte short of the end", file.size() - 1, std::size_t(TxContentNames::kSoundClipCount) - 1},
        {"at the last clip's start", lastClip.offset, std::size_t(TxContentNames::kSoundClipCount) - 1},
    };
    for (const Cut& cut : cuts)
    {
        SCOPED_TRACE(cut.what);
        Bytes bytes(file.begin(), file.begin() + std::ptrdiff_t(cut.length));
        // The size field is the first four bytes of the file. The shortest cut, 5 bytes, still
        // holds it and gets the value 5; without the mending, the root would claim more bytes than
        // the stream has.
        if (bytes.size() >= 4)
        {
            const ZELDWORD size = ZELDWORD(bytes.size());
            std::memcpy(bytes.data(), &size, 4);
        }
        CZelMemoryStream stream(bytes.data(), ZELDWORD(bytes.size()), 0);
        std::vector<CZelASoundClip*> clips;
        const bool whole = txpack::ReadPackClips(&stream, engine, clips);
        EXPECT_EQ(clips.size(), cut.clipsBefore);
        // A cut exactly at the last clip's start falls between two records. With the root's size
        // mended this is simply a shorter pack with no damaged child, so the walk's result is not
        // judged there.
        if (cut.length != lastClip.offset)
        {
            EXPECT_FALSE(whole);
        }
        // The clips that did load must be the first ones of the table, in its order.
        for (std::size_t i = 0; i < clips.size(); ++i)
            EXPECT_STREQ(clips[i]->GetName(), kSoundClips[i].name);
        // The engine outlives the loop, so each round removes its clips and the next starts
        // without clips of the same names.
        for (CZelASoundClip* clip : clips)
            engine->DestroySoundClip(clip);
    }
}

// Works on the video engine, not the audio device, and so has a fixture of its own.
class StdPackMaterialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
    }
    void TearDown() override
    {
        // The test holds a reference to each loaded material and gives it back while the engine
        // still exists; the engine goes next, and the video library last, the reverse of SetUp.
        for (CZelVMaterial* m : loaded)
            m->Release();
        engine->Destroy();
        engine->Release();
        zelVideoDestroy();
    }

    // Every material record of the pack loaded as the content pack loads it: type 10 over the
    // record's data, under the record's name, no GUID given.
    void LoadAll()
    {
        CZelFileStream stream(CZelString(STD_PACK), ZEL_FILESTREAM_READ);
        ASSERT_TRUE(stream.IsValid());
        // Each round reads one header. A nested record that is not a material, such as the root,
        // is neither loaded nor skipped, so the next header read is that of its first child.
        while (stream.ReadChunkHeader() != 0)
        {
            if (stream.GetInputChunkTag() == ZEL_CHUNK_MATERIAL)
            {
                // The name is taken before the load, which reads on in the same stream.
                const CZelString name(stream.GetInputChunkName());
                // The loop goes straight on to the next header afterwards, so the load has to
                // leave the stream at the end of the material's data.
                CZelVMaterial* m = engine->LoadMaterial(&stream, long(stream.GetInputChunkDataSize()), name.GetString(),
                                                        zelVideoNamespace::ZEL_MATERIAL_ZEL, 0, 0, nullptr);
                // A failure here leaves only this helper, not the calling test; the test's count
                // of loaded materials is what stops it then.
                ASSERT_NE(m, nullptr) << name.GetString();
                loaded.push_back(m);
            }
            else if (stream.GetInputChunkType() != ZelVarType(ZEL_CHUNK_TYPE_NESTED))
                stream.FastForward(stream.GetInputChunkDataSize());
        }
        // The loop ends on any zero return, so the status is needed to tell the regular end of the
        // pack from a header that failed to parse.
        EXPECT_EQ(stream.GetInputChunkStatus(), ZEL_CHUNK_END);
    }

    // Three bytes for each pixel, 24 by 24, which makes 1728 bytes. The buffer starts out zeroed,
    // so two results can be compared whole.
    std::vector<unsigned char> Thumbnail(CZelVMaterial* m)
    {
        std::vector<unsigned char> pixels(24 * 24 * 3, 0);
        engine->Internal_GetThumbnail(m, pixels.data(), 24, 24);
        return pixels;
    }

    CZelVTestEngine* engine = nullptr;
    std::vector<CZelVMaterial*> loaded;
};

TEST_F(StdPackMaterialTest, EachMaterialLoadsByNameWithItsPictureAndGuid)
{
    LoadAll();
    ASSERT_EQ(loaded.size(), std::size_t(TxContentNames::kPackMaterialCount));
    for (const PackMaterialName& m : kPackMaterials)
    {
        SCOPED_TRACE(m.name);
        CZelVMaterial* material = engine->GetMaterial(m.name);
        ASSERT_NE(material, nullptr);
        const zelGUID guid = ToGuid(m.guid);
        // No GUID was passed to the load, so this one must have come from the material's own
        // record.
        EXPECT_TRUE(material->GetGUID() == guid);
        // Looking up by GUID must give the very same object as looking up by name, not an equal
        // copy.
        EXPECT_EQ(engine->GetMaterial(guid), material);
        EXPECT_EQ(std::string(zelFormatGUID(&guid).GetString()), std::string("{") + m.guidText + "}");
        EXPECT_EQ(std::string(material->GetCategory().GetString()), m.category);
        // The picture: the stdpack JPEG as the engine decodes it.
        const auto jpeg = TxFindResource(g_txResources_stdpack, "MATERIAL", ZELDWORD(m.picture));
        ASSERT_FALSE(jpeg.empty());
        CZelMemoryStream* stream = new CZelMemoryStream(jpeg.data(), ZELDWORD(jpeg.size()), 0);
        // The same picture loaded straight from its JPEG, without name or GUID, to compare with
        // the one that came through the pack.
        CZelVMaterial* direct = engine->LoadMaterial(stream, long(jpeg.size()), nullptr,
                                                     zelVideoNamespace::ZEL_MATERIAL_JPEG, 0, 0, nullptr);
        stream->Release();
        ASSERT_NE(direct, nullptr);
        ASSERT_NE(material->GetTexture(0), nullptr);
        EXPECT_EQ(material->GetTexture(0)->GetWidth(), direct->GetTexture(0)->GetWidth());
        EXPECT_EQ(material->GetTexture(0)->GetHeight(), direct->GetTexture(0)->GetHeight());
        // Equal width and height say nothing of the content, so the reduced pictures are compared
        // byte by byte as well.
        EXPECT_TRUE(Thumbnail(material) == Thumbnail(direct));
        direct->Release();
    }
    // The sky and demo still lists are separate tables of names, so this ties each of their
    // entries to a material that was really loaded.
    for (const char* name : TxContentNames::kSkyMaterials)
        EXPECT_NE(engine->GetMaterial(name), nullptr) << name;
    for (const char* name : TxContentNames::kDemoStills)
        EXPECT_NE(engine->GetMaterial(name), nullptr) << name;
}

// The GUIDs are the name-based GUIDs (SHA-1, version 5) of the names under the pack's namespace,
// so they are the same on every build; the values were computed independently of the tool.
TEST(StdPackGuids, AreNameBasedUnderTheFixedNamespace)
{
    EXPECT_STREQ(TxContentNames::kPackGuidNamespace, "1a0bbabd-f1ce-4e92-bb33-12108aa51a29");
    // Fixed samples: a change in how the GUIDs are derived would show here, even if the new values
    // were still unique and well formed.
    const std::map<std::string, std::string> known = {
        {"CLOUDY_N.JPG", "eae38497-c5ed-50bd-9b2c-e3fcbe163b51"},
        {"morning", "1de5ef02-0959-5367-b0ef-d99cd98bcfcf"},
        {"marble_white", "ec0f0e39-4d84-5e87-9d62-f090c16c09b7"},
    };
    std::set<std::string> seen;
    std::size_t matched = 0;
    for (const PackMaterialName& m : kPackMaterials)
    {
        SCOPED_TRACE(m.name);
        // The insertion reports false when the text is already in the set.
        EXPECT_TRUE(seen.insert(m.guidText).second) << "GUID used twice";
        // The version is in the top four bits of the third field: for CLOUDY_N.JPG, 0x50bd shifted
        // right by 12 gives 5.
        EXPECT_EQ(m.guid.data3 >> 12, 5);
        // The top two bits of this byte must be 10, the standard variant: 0x9b masked with 0xC0
        // gives 0x80.
        EXPECT_EQ(m.guid.data4[0] & 0xC0, 0x80);
        if (const auto it = known.find(m.name); it != known.end())
        {
            EXPECT_EQ(m.guidText, it->second);
            ++matched;
        }
    }
    // Without this count, a sample whose material was renamed or dropped would go unchecked
    // unnoticed.
    EXPECT_EQ(matched, known.size());
}

TEST(StdPackRebuild, GivesTheSameBytes)
{
    // Built under a name of this process's own in the temporary directory, so the pack under test
    // is not overwritten.
    const fs::path out = fs::temp_directory_path() / ("std-rebuild-" + std::to_string(::getpid()) + ".ats");
    // The paths are quoted for the shell because they may hold spaces; only standard output is
    // discarded, so the tool's error messages still appear.
    const std::string command =
        std::string("\"") + TXPACKGEN + "\" --sounds \"" + SOUNDS_DIR + "\" --out \"" + out.string() + "\" > /dev/null";
    // Ends the test if the tool fails, before its output is read.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes again = ReadWhole(out.string());
    // Removed before the comparison, so a mismatch leaves no file behind.
    fs::remove(out);
    EXPECT_TRUE(again == ReadWhole(STD_PACK));
    std::printf("std.ats: %zu bytes\n", again.size());
}

} // namespace
