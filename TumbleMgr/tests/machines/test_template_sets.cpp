// Machine-template sets: the file's order and its round trip, the attribute bits on saving,
// cataloguing, saving a catalogued set (untouched records byte for byte, a modified material from
// memory), a changed or short source, and a stream standing on the set's own header.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>

#include "TxGear.h"
#include "TxShapes.h"
#include "TxTriggerBox.h"
#include "machines/machines_fixture.h"

namespace
{

std::vector<std::uint32_t> Tags(const std::vector<ChildRecord>& children)
{
    std::vector<std::uint32_t> out;
    for (const ChildRecord& child : children)
        out.push_back(child.tag);
    return out;
}

// Answers from stat's return value alone, so a path that cannot be examined for another reason
// also counts as absent.
bool Exists(const std::string& path)
{
    // The struct keyword is needed because the function stat hides the type of the same name.
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0;
}

// The stream is reference counted, so it is given back with Release and not deleted. The result is
// kept first so that the stream is let go after a failed load too.
ZELDWORD LoadFile(CTxMachineTemplateSet& set, const std::string& path, int flags)
{
    auto* stream = new CTxFileStream(CZelString(path.c_str()), TX_FILESTREAM_READ);
    const ZELDWORD result = set.Load(stream, flags);
    stream->Release();
    return result;
}

} // namespace

// The bytes are checked before the set is read back, because a writer and a reader that share the
// same mistake would still agree with each other.
TEST_F(MachinesTest, ASetIsWrittenInItsOrderAndReadsBack)
{
    CTxMachineTemplateSet set("Kit");
    FillSet(set);
    ASSERT_EQ(0u, set.SaveToFile(Path("set.ats").c_str()));
    const Bytes bytes = ReadFile(Path("set.ats"));
    // Fatal, because the two reads below take bytes 0 to 7 and would run past a shorter file.
    ASSERT_GT(bytes.size(), 10u);
    EXPECT_EQ(TX_CHUNK_PACK_TEMPLATE_SET, LE32At(bytes, 4));
    // The size counts its own header, and the set's record is the whole file with nothing after
    // it.
    EXPECT_EQ(bytes.size(), LE32At(bytes, 0));
    const std::vector<ChildRecord> children = Children(bytes);
    // Categories (material "" and Stone, template "" and Ramps, clip ""), materials, templates.
    const std::vector<std::uint32_t> expected = {
        TX_CHUNK_PACK_MATERIAL_CATEGORY, TX_CHUNK_PACK_MATERIAL_CATEGORY,  TX_CHUNK_PACK_TEMPLATE_CATEGORY,
        TX_CHUNK_PACK_TEMPLATE_CATEGORY, TX_CHUNK_PACK_SOUNDCLIP_CATEGORY, TX_CHUNK_PACK_MATERIAL,
        TX_CHUNK_PACK_MATERIAL,          TX_CHUNK_PACK_TEMPLATE,           TX_CHUNK_PACK_TEMPLATE};
    // Five categories, two materials and two templates make nine records. The check is fatal so
    // that the indexes 7 and 8 below are known to exist.
    ASSERT_EQ(expected, Tags(children));
    EXPECT_EQ("A", children[7].name);
    EXPECT_EQ("B", children[8].name);

    // Starts without a name, so the "Kit" checked below can only have come from the file.
    CTxMachineTemplateSet back("");
    ASSERT_EQ(0u, LoadFile(back, Path("set.ats"), 0));
    EXPECT_STREQ("Kit", back.GetName());
    EXPECT_EQ(0u, back.GetAttributes());
    for (const char* name : {"A", "B"})
    {
        CTxMachineTemplate* machineTemplate = back.GetMachineTemplate(name);
        ASSERT_NE(machineTemplate, nullptr) << name;
        // The writing set is still alive and has templates of the same names, so the owner is
        // compared with the set that did the loading.
        EXPECT_EQ(&back, machineTemplate->GetMachineTemplateSet());
        EXPECT_EQ("Ramps", std::string(machineTemplate->GetCategory().GetString()));
        EXPECT_EQ(2u, machineTemplate->GetAllDominoCount()) << name;
        CTxWorldObject* first = machineTemplate->GetFirstWorldObject();
        ASSERT_NE(first, nullptr) << name;
        EXPECT_STREQ("Plank", first->GetName());
        EXPECT_EQ(1u, machineTemplate->GetTemplateGroupList()->GetSize()) << name;
        EXPECT_NE(nullptr, first->GetTemplateGroup()) << name;
        // The iterator carries the position from GetFirstObject to GetNextObject. The loop checks
        // nothing when no domino is found, so it relies on the count of two above.
        CTxWorldObjectIterator dominoes;
        for (CTxWorldObject* domino = machineTemplate->GetFirstObject(TX_HINT_DOMINO, dominoes); domino != nullptr;
             domino = machineTemplate->GetNextObject(dominoes))
            EXPECT_EQ(first->GetTemplateGroup(), domino->GetTemplateGroup()) << name << ": a domino keeps its group";
    }
    // The qualified name calls the content pack's own lookup, whatever the set itself declares or
    // overrides under that name.
    EXPECT_NE(back.CTxContentPack::GetMaterial(GuidOf(1)), nullptr);
    EXPECT_EQ("Wood", std::string(back.GetMaterialCategory(GuidOf(2)).GetString()));
    EXPECT_EQ(1u, back.GetMachineCategoryMap().count(CZelString("Ramps")));
}

// The return value and the writing are checked apart, because they do not go together: a set that
// is only linked reports success with 0 and still writes nothing, while the other refusals return
// 0xFFFFFFFF.
TEST_F(MachinesTest, AttributeBitsDecideWhatSavingDoes)
{
    struct Case
    {
        const char* what;
        std::uint32_t attributes;
        int loadFlags; // -1: attributes set directly
        ZELDWORD result;
        bool writes;
    };
    // Where loadFlags is 0 or more, the set gets its attributes from the load and the attributes
    // column of the row is not used.
    const Case cases[] = {
        {"plain", 0, -1, 0, true},
        {"not writable", TX_SET_NOT_WRITABLE, -1, 0xFFFFFFFFu, false},
        {"linked only", TX_SET_LINKED, -1, 0, false},
        {"loaded linked (flag 2)", 0, TX_SET_LOAD_LINKED, 0xFFFFFFFFu, false},
        {"standard set (flags 10)", 0, TX_SET_LOAD_LINKED | TX_SET_LOAD_CATALOG_ONLY, 0xFFFFFFFFu, false},
    };
    {
        CTxMachineTemplateSet source("Kit");
        FillSet(source);
        ASSERT_EQ(0u, source.SaveToFile(Path("set.ats").c_str()));
    }
    for (const Case& c : cases)
    {
        // A fresh set for each row keeps the attributes of one case out of the next.
        CTxMachineTemplateSet set("Kit");
        if (c.loadFlags >= 0)
            ASSERT_EQ(0u, LoadFile(set, Path("set.ats"), c.loadFlags)) << c.what;
        else
        {
            FillSet(set);
            set.SetAttributes(c.attributes);
        }
        // The result of remove is ignored, since the file need not be there yet.
        std::remove(Path("out.ats").c_str());
        // The stream is opened here and not through SaveToFile, so that its byte count can be
        // asked after the save. That has to happen before the release below.
        auto* stream = new CTxFileStream(CZelString(Path("out.ats").c_str()), TX_FILESTREAM_CREATE);
        EXPECT_EQ(c.result, set.Save(stream)) << c.what;
        EXPECT_EQ(c.writes, stream->GetTotalBytesProcessed() != 0) << c.what;
        stream->Release();
    }
    // Without a video module nothing can be written.
    CTxMachineTemplateSet set("Kit");
    FillSet(set);
    // The module is global, so it must be put back for whatever runs next. The checks in between
    // are EXPECTs, which carry on after a failure, so the restoring line is still reached.
    TumbleMgr_SetVideoModule(nullptr);
    CTxMemoryStream stream;
    EXPECT_EQ(0xFFFFFFFFu, set.Save(&stream));
    EXPECT_EQ(0u, stream.GetTotalBytesProcessed());
    TumbleMgr_SetVideoModule(video);
}

// One save has to gather records from two places. Template A and material 2 are loaded and
// changed, so they come from memory; template B and material 1 stay on disk and have to be copied
// out of the source file, which is also the file being replaced.
TEST_F(MachinesTest, ACataloguedSetSavesUntouchedRecordsByteForByte)
{
    {
        CTxMachineTemplateSet source("Kit");
        FillSet(source);
        ASSERT_EQ(0u, source.SaveToFile(Path("set.ats").c_str()));
    }
    const Bytes original = ReadFile(Path("set.ats"));
    CTxMachineTemplateSet set("");
    ASSERT_EQ(0u, LoadFile(set, Path("set.ats"), TX_SET_LOAD_CATALOG_ONLY));
    // Compared for equality, so no other attribute bit may be set by a catalogue load.
    EXPECT_EQ(TX_SET_CATALOGUED, set.GetAttributes());
    EXPECT_STREQ("Kit", set.GetName()) << "a set made without a name takes its record's";
    EXPECT_EQ(nullptr, set.GetMachineTemplate("A")) << "cataloguing loads nothing";
    EXPECT_EQ(0, set.HasMaterial(GuidOf(3)));
    ASSERT_EQ(1, set.HasMaterial(GuidOf(2)));
    // The offsets are taken now because they point into the file as it stands before the save. If
    // B were not catalogued, at() would throw instead of giving a made-up offset.
    const ZELDWORD offsetB = set.GetCataloguedTemplateOffsets().at(CZelString("B"));
    const ZELDWORD offsetM1 = set.GetMaterialChunkOffset(GuidOf(1));
    const ZELDWORD offsetM2 = set.GetMaterialChunkOffset(GuidOf(2));
    // The record's own size field gives the length of the slice. A record at offset 900 that
    // begins with the size 300 gives bytes 900 to 1199, header included.
    const Bytes recordB = Slice(original, offsetB, LE32At(original, offsetB));
    const Bytes recordM1 = Slice(original, offsetM1, LE32At(original, offsetM1));
    const Bytes recordM2 = Slice(original, offsetM2, LE32At(original, offsetM2));

    // Loads this one template from the source by name and leaves B on disk, which sets up the
    // mixed save.
    set.EnsureMachineTemplateInMemory("A");
    ASSERT_NE(nullptr, set.GetMachineTemplate("A"));
    // The test sets no modified mark for the template, unlike the material below; the new category
    // still has to reach the file.
    set.GetMachineTemplate("A")->SetCategory(CZelString("Moved"));
    set.EnsureMaterialInMemory(GuidOf(2), nullptr);
    CZelVMaterial* m2 = set.CTxContentPack::GetMaterial(GuidOf(2));
    ASSERT_NE(nullptr, m2);
    m2->SetCategory(CZelString("Changed"));
    // Marked after the edit. The save has to write this material from memory and then clear the
    // mark.
    set.SetMaterialModifiedFlag(GuidOf(2), 1);

    // Saved over its own source.
    ASSERT_EQ(0u, set.SaveToFile(Path("set.ats").c_str()));
    EXPECT_EQ(0, set.GetMaterialModifiedFlag(GuidOf(2))) << "the flag is cleared";
    const Bytes saved = ReadFile(Path("set.ats"));
    // The record is looked for anywhere in the file, since a change of length in the records
    // before it may have moved it.
    EXPECT_TRUE(Contains(saved, recordB)) << "the unloaded template is copied unchanged";
    EXPECT_TRUE(Contains(saved, recordM1)) << "the unmodified material is copied unchanged";
    EXPECT_FALSE(Contains(saved, recordM2)) << "the modified material is written from memory";

    CTxMachineTemplateSet back("");
    ASSERT_EQ(0u, LoadFile(back, Path("set.ats"), 0));
    ASSERT_NE(nullptr, back.GetMachineTemplate("A"));
    ASSERT_NE(nullptr, back.GetMachineTemplate("B"));
    EXPECT_EQ("Moved", std::string(back.GetMachineTemplate("A")->GetCategory().GetString()));
    // B was not loaded before the save, so finding its two dominoes shows that the copied bytes
    // form a whole, readable template.
    EXPECT_EQ(2u, back.GetMachineTemplate("B")->GetAllDominoCount());
    EXPECT_EQ("Changed", std::string(back.GetMaterialCategory(GuidOf(2)).GetString()));
}

// Each case catalogues a good file and then changes it behind the set's back. The save must notice
// this before its first byte goes out, because a set with B missing or garbled would otherwise be
// left on disk.
TEST_F(MachinesTest, AChangedOrShortSourceFailsTheSaveAndWritesNothing)
{
    {
        CTxMachineTemplateSet source("Kit");
        FillSet(source);
        ASSERT_EQ(0u, source.SaveToFile(Path("set.ats").c_str()));
    }
    const Bytes original = ReadFile(Path("set.ats"));
    struct Case
    {
        const char* what;
        // The second argument is the offset of B's record in the original file; changes that do
        // not need it leave it unnamed.
        std::function<Bytes(const Bytes&, ZELDWORD)> change; // the source's new bytes from the old
        bool remove;
    };
    const Case cases[] = {
        {"cut in half", [](const Bytes& b, ZELDWORD) { return Slice(b, 0, b.size() / 2); }, false},
        {"one byte longer",
         [](const Bytes& b, ZELDWORD)
         {
             // An extra byte at the end leaves the catalogued offsets and records as they were, so
             // a check of the records alone would miss it.
             Bytes out = b;
             out.push_back(0);
             return out;
         },
         false},
        {"another tag at the offset",
         [](const Bytes& b, ZELDWORD at)
         {
             Bytes out = b;
             // Byte 4 of the record is the lowest byte of its tag. Flipping one bit makes the tag
             // differ whatever it was, and the file keeps its length.
             out[at + 4] ^= 0x10;
             return out;
         },
         false},
        {"a size past the end",
         [](const Bytes& b, ZELDWORD at)
         {
             Bytes out = b;
             // Byte 3 is the top byte of the size, so the record now claims at least 0x7F000000
             // bytes, over two thousand million, while the file's length is unchanged.
             out[at + 3] = 0x7F;
             return out;
         },
         false},
        {"gone", [](const Bytes& b, ZELDWORD) { return b; }, true},
    };
    for (const Case& c : cases)
    {
        // The case before left the source damaged or missing, so the good bytes are put back
        // first. The catalogue load has to see them; the damage comes after it.
        WriteFile(Path("set.ats"), original);
        CTxMachineTemplateSet set("");
        ASSERT_EQ(0u, LoadFile(set, Path("set.ats"), TX_SET_LOAD_CATALOG_ONLY)) << c.what;
        const ZELDWORD offsetB = set.GetCataloguedTemplateOffsets().at(CZelString("B"));
        if (c.remove)
            std::remove(Path("set.ats").c_str());
        else
            WriteFile(Path("set.ats"), c.change(original, offsetB));
        // Removed first, so that a file found after the save can only have come from that save.
        std::remove(Path("out.ats").c_str());
        EXPECT_EQ(0xFFFFFFFFu, set.SaveToFile(Path("out.ats").c_str())) << c.what;
        EXPECT_FALSE(Exists(Path("out.ats"))) << c.what;
        // Saving to a memory stream leaves SaveToFile out of the path. The count of 0 shows that
        // nothing was written at all, not that a partial file was cleaned up afterwards.
        CTxMemoryStream stream;
        EXPECT_EQ(0xFFFFFFFFu, set.Save(&stream)) << c.what;
        EXPECT_EQ(0u, stream.GetTotalBytesProcessed()) << c.what;
    }
}

TEST_F(MachinesTest, LoadingReadsTheTemplatesOnOrInsideTheSetsHeader)
{
    {
        CTxMachineTemplateSet source("Kit");
        FillSet(source);
        ASSERT_EQ(0u, source.SaveToFile(Path("set.ats").c_str()));
    }
    const Bytes bytes = ReadFile(Path("set.ats"));
    // The first pass leaves the stream in front of the set's header. The second has already read
    // that header, so Load must not look for another one.
    for (int enter = 0; enter < 2; ++enter)
    {
        CTxMemoryStream stream(bytes.data(), ZELDWORD(bytes.size()), 0);
        if (enter != 0)
        {
            ASSERT_NE(0u, stream.ReadChunkHeader());
        }
        CTxMachineTemplateSet set("");
        EXPECT_EQ(0u, set.Load(&stream, 0));
        EXPECT_NE(nullptr, set.GetMachineTemplate("A")) << "entered " << enter;
        EXPECT_NE(nullptr, set.GetMachineTemplate("B")) << "entered " << enter;
        // Either way the whole stream is used up, so a caller finds it standing just after the
        // set.
        EXPECT_EQ(bytes.size(), stream.GetTotalBytesProcessed());
    }
}

// Follows the reference count through two loads of the same name. Each load adds two references
// and each TumbleMgr_DestroyObject takes two back, so the count goes 2, 4, 2, and after the second
// destroy the set leaves the list. Every load therefore needs its own destroy.
TEST_F(MachinesTest, TheCoreLoadsASetOnceByNameAndGivesItBackWhenDestroyed)
{
    {
        CTxMachineTemplateSet source("Kit");
        FillSet(source);
        ASSERT_EQ(0u, source.SaveToFile(Path("set.ats").c_str()));
    }
    // The name is patched in place at offset 8, after the size and the tag. It keeps its length,
    // so the sizes in the file stay true.
    Bytes other = ReadFile(Path("set.ats"));
    other[8] = 'K'; // "Kit" and "KIT" name the same set
    other[9] = 'I';
    other[10] = 'T';
    WriteFile(Path("other.ats"), other);
    // The list is global and may already hold sets, so the later checks compare with this starting
    // size and not with 0.
    const ZELDWORD listed = TumbleMgr_GetMachineTemplateSetList()->GetSize();

    auto* stream = new CTxFileStream(CZelString(Path("set.ats").c_str()), TX_FILESTREAM_READ);
    // The load returns a plain object. The cast gives null both for a failed load and for an
    // object of another kind, so the one check below covers both.
    auto* set = dynamic_cast<CTxMachineTemplateSet*>(TumbleMgr_Load(stream, stream->GetTotalStreamSize(), nullptr, 0));
    stream->Release();
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(2, set->GetRefCount()) << "the caller's and the list's";
    EXPECT_NE(nullptr, set->GetMachineTemplate("A"));
    EXPECT_EQ(set, TumbleMgr_GetMachineTemplateSetFromName("Kit"));
    EXPECT_EQ(set->GetMachineTemplate("B"), TumbleMgr_GetMachineTemplateFromName(set, "B"));

    stream = new CTxFileStream(CZelString(Path("other.ats").c_str()), TX_FILESTREAM_READ);
    CTxObject* again = TumbleMgr_Load(stream, stream->GetTotalStreamSize(), nullptr, 0);
    // The set is already in memory, but its bytes must still be consumed, or a caller reading on
    // would start in the middle of it.
    EXPECT_EQ(stream->GetTotalStreamSize(), stream->GetTotalBytesProcessed()) << "the stream is passed over";
    stream->Release();
    EXPECT_EQ(static_cast<CTxObject*>(set), again);
    EXPECT_EQ(4, set->GetRefCount());
    EXPECT_EQ(listed + 1, TumbleMgr_GetMachineTemplateSetList()->GetSize());

    TumbleMgr_DestroyObject(again);
    EXPECT_EQ(2, set->GetRefCount());
    EXPECT_EQ(listed + 1, TumbleMgr_GetMachineTemplateSetList()->GetSize());
    TumbleMgr_DestroyObject(set);
    EXPECT_EQ(listed, TumbleMgr_GetMachineTemplateSetList()->GetSize());
    EXPECT_EQ(nullptr, TumbleMgr_GetMachineTemplateSetFromName("Kit"));

    // A set that cannot be read is not listed.
    WriteFile(Path("other.ats"), Slice(other, 0, 40));
    // Forty bytes keep the header and the name, but the size in that header still claims the whole
    // file.
    stream = new CTxFileStream(CZelString(Path("other.ats").c_str()), TX_FILESTREAM_READ);
    CTxObject* broken = TumbleMgr_Load(stream, stream->GetTotalStreamSize(), nullptr, 0);
    stream->Release();
    // Either a null or an unusable object is accepted here; what matters is that the list has not
    // grown.
    if (broken != nullptr)
        TumbleMgr_DestroyObject(broken);
    EXPECT_EQ(listed, TumbleMgr_GetMachineTemplateSetList()->GetSize());
}

TEST_F(MachinesTest, ATemplatesModelComesBackWithScenicObjectsForItsParts)
{
    {
        CTxMachineTemplateSet source("Kit");
        CTxMachineTemplate* shaped = source.AddMachineTemplate("Shaped", ModelWithParts({"Base", "Arm"}), nullptr,
                                                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(0, shaped->SetModelName("Body"));
        ASSERT_EQ(0u, source.SaveToFile(Path("set.ats").c_str()));
    }
    const Bytes bytes = ReadFile(Path("set.ats"));
    const std::vector<ChildRecord> children = Children(bytes);
    ASSERT_FALSE(children.empty());
    // Templates come last in the file, so the only template of this set is its last child.
    const ChildRecord& shapedRecord = children.back();
    ASSERT_EQ(TX_CHUNK_PACK_TEMPLATE, shapedRecord.tag);
    // Walks the children of the template's record, not those of the set. The flag stays true once
    // a match is found, so the position of the model's record does not matter.
    bool modelRecord = false;
    for (const ChildRecord& child : Children(bytes, shapedRecord.offset))
        modelRecord = modelRecord || (child.tag == TX_CHUNK_MACHINE_MODEL && child.name == "Body");
    EXPECT_TRUE(modelRecord) << "the model's record is named after the model";

    for (int flags : {0, TX_SET_LOAD_CATALOG_ONLY})
    {
        CTxMachineTemplateSet back("");
        auto* stream = new CTxFileStream(CZelString(Path("set.ats").c_str()), TX_FILESTREAM_READ);
        ASSERT_EQ(0u, back.Load(stream, flags));
        stream->Release();
        if (flags != 0)
        {
            EXPECT_EQ(nullptr, back.GetMachineTemplate("Shaped")) << "catalogued only";
            continue;
        }
        CTxMachineTemplate* shaped = back.GetMachineTemplate("Shaped");
        ASSERT_NE(nullptr, shaped);
        ASSERT_NE(nullptr, shaped->GetModel());
        EXPECT_STREQ("Body", shaped->GetModelName());
        std::vector<std::string> scenic;
        for (CTxWorldObject* object = shaped->GetFirstWorldObject(); object != nullptr;
             object = static_cast<CTxWorldObject*>(object->GetNext()))
            if (object->GetPhysicsBodyType() == ETXPhysicsBodyType(3))
                scenic.push_back(object->GetName());
        // The order of the objects is not part of the check. The model was made with Base before
        // Arm, and sorting gives the fixed order Arm, Base.
        std::sort(scenic.begin(), scenic.end());
        EXPECT_EQ((std::vector<std::string>{"Arm", "Base"}), scenic);
    }
}

// Shapes the core's factory makes keep their own part of the template's model through the set's
// file, and trigger boxes are among the template's records: each comes back, and is placed, with
// bounds of its own shape.
TEST_F(MachinesTest, FactoryShapesAndTriggerBoxesComeBackWithTheirOwnShape)
{
    struct Part
    {
        const char* create;
        const char* name;
        VTriple at;
        // Gives the new object its shape; it already has its model and matrix.
        std::function<void(CTxWorldObject*)> shape;
    };
    // The returned function captures the three sizes by value, because they are gone once box
    // returns.
    auto box = [](float w, float h, float l)
    {
        return [=](CTxWorldObject* object)
        {
            // The cast is unchecked, so a row may pair this function only with a creation name
            // that yields a CTxBox.
            auto* made = static_cast<CTxBox*>(object);
            made->SetProj1(VTriple{1, 0, 0});
            made->SetProj2(VTriple{0, 0, 1});
            made->SetUp(VTriple{0, 1, 0});
            made->SetWidth(w);
            made->SetHeight(h);
            made->SetLength(l);
        };
    };
    // The places and sizes differ from row to row, the two plain boxes included, so a part that
    // came back with another part's shape would show in its bounds.
    const Part parts[] = {
        {"CreateTxBox", "Crate", {4, 0, 0}, box(2, 3, 1)},
        {"CreateTxBox", "Plinth", {-6, 0, 2}, box(1, 1, 5)},
        {"CreateTxTriggerBox", "Gate Trigger", {0, 0, -5}, box(4, 1, 4)},
        {"CreateTxGear",
         "Drive Gear",
         {-1, 4, 0},
         [](CTxWorldObject* object)
         {
             auto* gear = static_cast<CTxGear*>(object);
             gear->SetToothCount(12);
             gear->SetToothArc(0.25f);
             gear->SetHoleRadius(0.2f);
             gear->SetInnerRadius(1.2f);
             gear->SetOuterRadius(1.5f);
             gear->SetWidth(0.6f);
         }},
        {"CreateTxMarbleTrackStraight",
         "Run",
         {0, 6, 3},
         [](CTxWorldObject* object) { object->SetProperty("Length", CTxVariant(8.0f)); }},
    };
    // Holds the bounds of each part by name, and outlives the level and the source set, which are
    // destroyed before anything is read back.
    std::map<std::string, std::pair<VTriple, VTriple>> built;
    {
        CTxBasicDominoSet level;
        level.LoadEmptyModel();
        auto* everything = new CTxWorldObjectGroup();
        for (const Part& part : parts)
        {
            SCOPED_TRACE(part.name);
            CTxVariant create(part.create);
            auto* shape = static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(&create));
            ASSERT_NE(nullptr, shape) << part.create;
            shape->SetName(part.name);
            // A trigger box is given no model and is added under its own hint. The other shapes
            // share the level's one model, in which each must keep its own part.
            const bool trigger = std::string(part.create) == "CreateTxTriggerBox";
            if (!trigger)
                shape->SetModel(level.GetModel(), 0);
            float m[16];
            MatIdentity(m);
            // Elements 12 to 14 hold the translation, so the part is moved but not turned.
            m[12] = part.at.x, m[13] = part.at.y, m[14] = part.at.z;
            shape->SetMatrix(m, 0);
            part.shape(shape);
            level.AddWorldObject(shape, trigger ? int(TX_HINT_TRIGGER_BOX) : 0);
            // Gives up the creator's reference. The shape is still used below, so this must come
            // after the level has taken it in.
            shape->Release();
            shape->CalculateBounds();
            VTriple low{}, high{};
            shape->GetBounds(low, high);
            // Guards the comparison further down: shapes with empty bounds before and after the
            // round trip would agree and prove nothing.
            ASSERT_GT(high.x - low.x, 0.1f) << "a shape of its own";
            built[part.name] = {low, high};
            everything->CTxGroup::AddElement(shape);
        }
        CTxMachineTemplateSet source("Kit");
        CTxMachineTemplate* made =
            source.AddMachineTemplate("Shapes", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        T_ZELArray<CTxWorldObject*> copies;
        made->CopyGroupToDominoSet(everything, nullptr, 1, &copies);
        everything->Clear(0);
        everything->Release();
        ASSERT_EQ(std::size(parts), copies.GetSize());
        ASSERT_EQ(0u, source.SaveToFile(Path("set.ats").c_str()));
    }
    CTxMachineTemplateSet back("");
    ASSERT_EQ(0u, LoadFile(back, Path("set.ats"), 0));
    CTxMachineTemplate* shapes = back.GetMachineTemplate("Shapes");
    ASSERT_NE(nullptr, shapes);
    // A new level, so the placed parts can only come from the loaded template. It is declared
    // after the set and is therefore destroyed before it.
    CTxBasicDominoSet level;
    level.LoadEmptyModel();
    float matrix[16];
    MatIdentity(matrix);
    matrix[12] = 10;
    T_ZELArray<CTxWorldObject*> placed;
    level.AddMachine(shapes, matrix, &placed);
    EXPECT_EQ(std::size(parts), placed.GetSize());
    for (const Part& part : parts)
    {
        SCOPED_TRACE(part.name);
        const auto& [low, high] = built[part.name];
        // Pairs a part with the x shift expected of it: none in the template, 10 in the level. A
        // part built with a low x of 3 must read 3 and then 13, while y and z stay the same.
        struct Seen
        {
            CTxWorldObject* object;
            float dx;
        };
        for (const Seen& seen : {Seen{shapes->GetObject(part.name, nullptr, 0xFFFFFFFFu), 0.0f},
                                 Seen{level.GetObject(part.name, nullptr, 0xFFFFFFFFu), 10.0f}})
        {
            ASSERT_NE(nullptr, seen.object);
            VTriple readLow{}, readHigh{};
            seen.object->GetBounds(readLow, readHigh);
            EXPECT_NEAR(low.x + seen.dx, readLow.x, 1e-3);
            EXPECT_NEAR(high.x + seen.dx, readHigh.x, 1e-3);
            EXPECT_NEAR(low.y, readLow.y, 1e-3);
            EXPECT_NEAR(high.y, readHigh.y, 1e-3);
            EXPECT_NEAR(low.z, readLow.z, 1e-3);
            EXPECT_NEAR(high.z, readHigh.z, 1e-3);
        }
    }
}
