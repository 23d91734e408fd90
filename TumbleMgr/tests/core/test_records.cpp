// Groups, linked files, sounds, textures, learned items and script objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TumbleMgr.h"
#include "TxGroup.h"
#include "TxRecords.h"
#include "TxScript.h"
#include "TxWorldObjectGroup.h"
#include "zelConfig.h"
#include "zelDLLScript.h"
#include "zelLuaScript.h"
#include "zelRegistry.h"
#include "zelVTexture.h"

namespace
{

// Holds the latest error text KeepError accepted. It is overwritten by the next error and is not
// reset between tests.
std::string g_LastError;

// Console callback that keeps error texts. Each unit is narrowed to one char, so only plain ASCII
// messages compare correctly.
void KeepError(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType type, ETxConMsgPriority, void*)
{
    // The format has to be checked before the cast below, since data is a NUL-terminated zelwchar
    // string only for text messages.
    if (format != TX_MSGFMT_TEXT || type != TX_MSG_ERROR)
        return;
    g_LastError.clear();
    for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
        g_LastError.push_back(static_cast<char>(*unit));
}

// Points the process's installation folder at folder through a registry file of its own.
void SetInstallFolder(const char* folder)
{
    const std::string registry = (std::filesystem::temp_directory_path() / "tumblemgr_records_registry.ini").string();
    // Must come before the registry write, so that the value lands in the temporary file. The last
    // argument replaces a setting that already exists.
    setenv("OSTRANE_REGISTRY", registry.c_str(), 1);
    zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, "TumblixTest", "InstallPath", folder);
    // Uses the same key the folder was written under. The setting belongs to the process, so it
    // stays in force for later tests.
    zelSetDefaultSysPath("TumblixTest", "tumblix.ini");
}

} // namespace

// Runs first: until a folder is set the installation folder is empty.
TEST(TxLinkedFile, WithoutAnInstallFolderLogsAndStoresNothing)
{
    // Stops the test if something has already set the folder in this process, because the folder
    // is not cleared again and the rest would then check the wrong branch.
    ASSERT_TRUE(GetInstallPath().IsEmpty());
    auto* console = new CTxConsole("Errors", &KeepError, nullptr);
    TumbleMgr_AddConsole(console);
    // Gives up the test's own reference once the manager has the console. The message below must
    // still arrive, so from here on the manager keeps the console alive.
    console->Release();
    CTxLinkedFile link("/games/level/Data/a.set");
    EXPECT_EQ(nullptr, link.GetFilename());
    EXPECT_EQ("Could not load add linked file '/games/level/Data/a.set' to the domino set because the process "
              "failed to retrieve the install path.",
              g_LastError);
    TumbleMgr_Destroy();
}

// The folder is set with a trailing slash, but the stored names keep the separator after the
// marker, so the marker stands for the folder without it.
TEST(TxLinkedFile, FolderPrefixBecomesTheMarkerOnlyAsAWholeComponent)
{
    SetInstallFolder("/games/level/");
    struct Case
    {
        const char* path;
        const char* stored;
    };
    // Either slash may follow the folder, and the folder alone is also replaced. "/games/levels"
    // shares all the letters but continues with "s", so it stays as it is. The comparison is
    // case-sensitive, which leaves "/Games/Level" alone.
    const Case cases[] = {
        {"/games/level/Data/a.set", "%%InstallPath%%/Data/a.set"},
        {"/games/level\\Data\\a.set", "%%InstallPath%%\\Data\\a.set"},
        {"/games/level", "%%InstallPath%%"},
        {"/games/levels/a.set", "/games/levels/a.set"},
        {"/Games/Level/Data/a.set", "/Games/Level/Data/a.set"},
        {"/other/a.set", "/other/a.set"},
    };
    for (const Case& c : cases)
    {
        CTxLinkedFile link(c.path);
        ASSERT_NE(nullptr, link.GetFilename()) << c.path;
        EXPECT_STREQ(c.stored, link.GetFilename()) << c.path;
    }
    // A null path gives a link without a name and not one with an empty name.
    EXPECT_EQ(nullptr, CTxLinkedFile(nullptr).GetFilename());
}

// Only a positive id produces a default name; zero and negative ids give an empty string. A name
// passed in takes precedence over the id.
TEST(TxGroup, NamesFollowTheIdWhenNoneIsGiven)
{
    EXPECT_STREQ("Group #7", CTxGroup(7).GetName());
    EXPECT_STREQ("", CTxGroup(0).GetName());
    EXPECT_STREQ("", CTxGroup(-3).GetName());
    EXPECT_STREQ("Ramp", CTxGroup(7, "Ramp").GetName());
    CTxClipboard clipboard; // the editor's, a world-object group
    EXPECT_STREQ("", clipboard.GetName());
    EXPECT_EQ(0, clipboard.GetID());
    CTxGroup group;
    EXPECT_EQ(0, group.GetID());
    group.SetID(4);
    EXPECT_EQ(4, group.GetID());
}

// A group is a plain ordered list of pointers. It accepts the same object twice and null entries,
// and takes no reference, so the caller has to keep the elements alive.
TEST(TxGroup, ElementsKeepOrderAndDuplicatesAndHoldNoReference)
{
    CTxGroup group(1);
    CTxObject a;
    a.SetName("a");
    CTxObject b;
    b.SetName("b");
    group.AddElement(&a);
    group.AddElement(&b);
    group.AddElement(&a);
    group.AddElement(nullptr);
    EXPECT_EQ(4u, group.GetSize());
    EXPECT_EQ(1, a.GetRefCount());
    // Removes only the first match: a, b, a, null becomes b, a, null.
    group.RemoveElement(&a);
    // The u suffix selects the overload that takes an index; a plain 0 could also convert to a
    // pointer.
    EXPECT_EQ(&b, group.GetElement(0u));
    EXPECT_EQ(&a, group.GetElement(1u));
    EXPECT_EQ(nullptr, group.GetElement(9u));
    group.RemoveElement(3u); // index equal to the size: nothing
    EXPECT_EQ(3u, group.GetSize());
    group.EnsureElement(&b);
    EXPECT_EQ(3u, group.GetSize());
    EXPECT_EQ(&a, group.GetElement("a"));
    // Names compare case-sensitively, and the search runs past the null entry without failing.
    EXPECT_EQ(nullptr, group.GetElement("A"));
    EXPECT_EQ(1, group.IsInGroup("b"));
    group.AddElement(&a);
    // Removes every occurrence, unlike RemoveElement: b, a, null, a becomes b, null.
    group.EnsureNotElement(&a);
    EXPECT_EQ(0, group.IsInGroup(&a));
    EXPECT_EQ(2u, group.GetSize());
    group.RemoveElement(1u);
    EXPECT_EQ(1u, group.GetSize());
}

TEST(TxGroup, ClearWithReleaseHandsBackOneReferencePerEntry)
{
    auto* object = new CTxObject();
    // Creation gives the first reference and this the second, one for each time the object is
    // added below.
    object->AddRef();
    CTxGroup group;
    group.AddElement(object);
    group.AddElement(nullptr);
    group.AddElement(object);
    // A nonzero argument releases every entry once, duplicates included, and passes over the null.
    // The caller must own that many references.
    group.Clear(1);
    EXPECT_EQ(0u, group.GetSize());
    // Two references given back: the count went from 2 to 0, so take a new object to check.
    auto* kept = new CTxObject();
    group.AddElement(kept);
    // With 0 the entries are dropped and their reference counts stay untouched.
    group.Clear(0);
    EXPECT_EQ(1, kept->GetRefCount());
    kept->Release();
}

TEST(TxRecords, SimpleListSoundsAndClipData)
{
    CTxObject object;
    CTxSimpleList first(&object);
    CTxSimpleList second;
    first.SetNext(&second);
    EXPECT_EQ(&object, first.GetObject());
    EXPECT_EQ(&second, first.GetNext());
    EXPECT_EQ(nullptr, second.GetObject());

    int handle = 0;
    CTxSound sound(&handle, "Click");
    EXPECT_EQ(&handle, sound.GetInternalHandle());
    EXPECT_STREQ("Click", sound.GetName());

    CTxSoundClipData clip;
    clip.SetName("Bell");
    clip.SetNumber(3);
    clip.SetData(&handle);
    // Copies the name and number but only the pointer of the data, so both records then refer to
    // the same handle.
    CTxSoundClipData copy(&clip);
    EXPECT_STREQ("Bell", copy.GetName());
    EXPECT_EQ(3, copy.GetNumber());
    EXPECT_EQ(&handle, copy.GetData());
    CTxSoundClipData empty(nullptr);
    EXPECT_EQ(nullptr, empty.GetData());
    // Copying from null leaves the record empty and does no harm.
    empty.Copy(nullptr);
    EXPECT_EQ(0, empty.GetNumber());
}

TEST(TxRecords, SoundTrackCopiesBytesOrReadsAWholeFile)
{
    CTxSoundTrack fromMemory("Loop", "abc", 3);
    EXPECT_EQ(3u, fromMemory.GetDataSize());
    EXPECT_EQ(0, std::memcmp("abc", fromMemory.GetData(), 3));
    // Without a source the given size is ignored, so the track never claims bytes it does not
    // have.
    EXPECT_EQ(0u, CTxSoundTrack("Empty", nullptr, 5).GetDataSize());

    const std::string path = (std::filesystem::temp_directory_path() / "tumblemgr_track.ogg").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the track reads it.
    std::ofstream(path, std::ios::binary) << std::string(3000, 'o');
    // The CZelString argument selects the constructor that reads a file; the size then comes from
    // the file.
    CTxSoundTrack fromFile("File", CZelString(path.c_str()));
    EXPECT_EQ(3000u, fromFile.GetDataSize());
    std::filesystem::remove(path);
    EXPECT_EQ(0u, CTxSoundTrack("Missing", CZelString((path + ".gone").c_str())).GetDataSize());
}

// The texts come from the machine template, so an item without one must answer with empty strings.
TEST(TxRecords, LearnedItemWithoutTemplateHasEmptyTexts)
{
    CTxLearnedItem item;
    EXPECT_EQ(nullptr, item.GetMachineTemplate());
    EXPECT_TRUE(item.GetSummaryInfo().IsEmpty());
    EXPECT_TRUE(item.GetPrimaryBtnInfo().IsEmpty());
    EXPECT_TRUE(item.GetSecondaryBtnInfo().IsEmpty());
}

namespace
{

// A texture with a fixed 2 x 1, 24-bit image.
class FixedTexture : public CZelVTexture
{
public:
    FixedTexture() : CZelVTexture(nullptr)
    {
        SetWidth(2);
        SetHeight(1);
        SetBpp(24);
    }
    // Two pixels of three bytes fill exactly 6 bytes; the NUL that ends the literal is not copied.
    void GetBits(void* destination) override { std::memcpy(destination, "\1\2\3\4\5\6", 6); }
    void Unload() override {}
    void Copy(const CZelVTexture*) override {}
    void EnsureBitsInMainMemory() override {}
    void EnsureNotBitsInMainMemory() override {}
    void EnsureAlphaChannel() override {}
};

} // namespace

TEST(TxRecords, TextureWrapperHoldsAReference)
{
    auto* texture = new FixedTexture();
    auto* wrapper = new CTxTexture(texture);
    // One reference belongs to the test and one to the wrapper. Releasing the wrapper must give
    // back only its own.
    EXPECT_EQ(2, texture->GetRefCount());
    EXPECT_EQ(2u, wrapper->GetWidth());
    EXPECT_EQ(1u, wrapper->GetHeight());
    EXPECT_EQ(24u, wrapper->GetBPP());
    unsigned char bits[6] = {};
    wrapper->GetRawTexBits(bits);
    // The last byte is checked because it shows that the whole image arrived.
    EXPECT_EQ(6, bits[5]);
    wrapper->Release();
    EXPECT_EQ(1, texture->GetRefCount());
    texture->Release();
}

TEST(TxScripts, TypesNamesAndIndependentCopies)
{
    CTxLuaScript lua(new CZelLuaScript());
    CTxDLLScript module(new CZelDLLScript());
    EXPECT_EQ(TX_SCRIPT_LUA, lua.GetType());
    EXPECT_EQ(TX_SCRIPT_MODULE, module.GetType());

    const std::string name256(256, 's');
    lua.SetName(name256.c_str());
    EXPECT_EQ(name256, lua.GetName());
    // A name of 257 characters is refused outright and not cut to 256, so the earlier name
    // remains. Null is ignored in the same way.
    lua.SetName(std::string(257, 't').c_str());
    EXPECT_EQ(name256, lua.GetName());
    lua.SetName(nullptr);
    EXPECT_EQ(name256, lua.GetName());
    module.SetName("Ctor");
    EXPECT_STREQ("Ctor", module.GetName());

    lua.SetContent("print('a')");
    auto* engineCopy = new CZelLuaScript();
    // Wraps engineCopy and fills it with the name and content of lua. The texts are separate from
    // then on, as changing the copy below shows.
    CTxLuaScript copy(engineCopy, lua);
    EXPECT_EQ(engineCopy, copy.GetInternal());
    EXPECT_EQ(name256, copy.GetName());
    copy.SetContent("print('b')");
    EXPECT_STREQ("print('a')", lua.GetContent().GetString());
    EXPECT_STREQ("print('b')", copy.GetContent().GetString());

    // A wrapper without an engine script has to answer every call with an empty text and ignore
    // the name it is given.
    CTxLuaScript none(nullptr);
    EXPECT_STREQ("", none.GetName());
    none.SetName("x");
    EXPECT_TRUE(none.GetContent().IsEmpty());
}

TEST(TxScripts, ModuleScriptForwardsItsTextsAndParameters)
{
    CTxDLLScript module(new CZelDLLScript());
    module.SetScriptFilename("tumblemgr.dll");
    module.SetConstructorName("CreateGear");
    module.SetDestructorName("DestroyGear");
    module.SetConstructorParam(CTxVariant(static_cast<long>(1234)));
    module.SetDestructorParam(CTxVariant("bye"));
    EXPECT_STREQ("tumblemgr.dll", module.GetScriptFilename().GetString());
    EXPECT_STREQ("CreateGear", module.GetConstructorName().GetString());
    EXPECT_STREQ("DestroyGear", module.GetDestructorName().GetString());
    const CTxVariant param = module.GetConstructorParam();
    EXPECT_EQ(TXVAR_LONG, param.GetType());
    EXPECT_EQ(1234u, param.GetDWord());
    EXPECT_STREQ("bye", module.GetDestructorParam().GetString().GetString());
    auto* engine = static_cast<CZelDLLScript*>(module.GetInternal());
    // Checks the engine's side as well: the parameter is converted from the core's variant to the
    // engine's on the way in and back again on the way out.
    EXPECT_EQ(ZELVAR_LONG, engine->GetConstructorParam().GetType());
}
