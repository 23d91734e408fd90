// The standard content pack as the core writes it (txlevelc stdpack): the set's record order, the
// standard load that catalogues the templates and reads one on demand, each template placed into
// an empty level at a matrix (objects, dominoes, joints, the machine's group, a placed machine's
// records), the first version's materials and clips carried over unchanged, and a rebuild giving
// the same bytes. Over the headless video driver.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxCords.h"
#include "TxDomino.h"
#include "TxMachine.h"
#include "TxMatrix.h"
#include "TxPJoint.h"
#include "TxStream.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxZelVideoModule.h"
#include "zelChunk.h"
#include "zelVMaterial.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A path that cannot be opened gives an empty vector and no error, because the iterators of a
// failed stream compare equal at once. The tests therefore check a size or a count before they
// rely on the content.
Bytes ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A parsed header with its place in the file. Offsets count from the start of the Bytes the record
// was parsed from, so a Record is of use only together with that buffer. The header's size covers
// the header, the name and the payload: at offset 100 with a headerSize of 13 and a size of 60,
// Data() is 113 and End() is 160.
struct Record
{
    ZelChunkHeader header;
    std::size_t offset = 0;
    // The length comes from the header, so the name needs no terminator in the file.
    std::string Name() const { return std::string(header.name, header.nameLength); }
    std::size_t Data() const { return offset + header.headerSize; }
    std::size_t End() const { return offset + header.size; }
};

// The records filling [begin, end) of the file; each must parse.
std::vector<Record> Children(const Bytes& file, std::size_t begin, std::size_t end)
{
    std::vector<Record> out;
    // Each step is a record's whole size, nested records included, so only one level is visited. A
    // caller that wants the next level down calls again with the child's Data() and End().
    for (std::size_t at = begin; at < end;)
    {
        Record r;
        r.offset = at;
        const EZelChunkStatus status = zelParseChunkHeader(file.data() + at, end - at, r.header);
        // EXPECT and not ASSERT, since a function that returns a value cannot use gtest's ASSERT
        // macros. The break below does the stopping: without a parsed header there is no size to
        // step on by.
        EXPECT_EQ(status, ZEL_CHUNK_OK) << "record at " << at;
        if (status != ZEL_CHUNK_OK)
            break;
        out.push_back(r);
        at += r.header.size;
    }
    return out;
}

// The root record starts at offset 0 and its children follow its header directly. The walk runs to
// the end of the file, not to the root's stated size, so stray bytes after the set would be parsed
// as a record and reported.
std::vector<Record> TopLevel(const Bytes& file)
{
    Record root;
    EXPECT_EQ(zelParseChunkHeader(file.data(), file.size(), root.header), ZEL_CHUNK_OK);
    return Children(file, root.header.headerSize, file.size());
}

// Copies the header as well as the payload, so comparing two results also compares size, tag and
// name.
Bytes RecordBytes(const Bytes& file, const Record& r)
{
    return Bytes(file.begin() + std::ptrdiff_t(r.offset), file.begin() + std::ptrdiff_t(r.End()));
}

// One run of the level compiler's pack mode: its exit code.
int RunStdPack(const std::string& templates, const std::string& first, const std::string& out)
{
    // The single quotes let a path hold spaces; a path must not hold a single quote itself. The
    // error text is dropped because many of the runs here are meant to fail.
    const std::string command = std::string("'") + TXLEVELC + "' stdpack --templates '" + templates + "' --first '" +
                                first + "' --out '" + out + "' 2> /dev/null";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so it has to be unpacked. A run ended
    // by a signal gives -1, which matches none of the codes 0, 1 and 2 that the tests expect, so a
    // crash is not taken for an orderly refusal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What each template holds, written out independently of the builder's tables.
struct Expected
{
    const char* name;
    const char* category;
    // Counts what is neither a domino nor a joint. The three counts add up to everything a
    // placement creates: the Seesaw gives 2 + 1 + 1 = 4.
    ZELDWORD objects;
    ZELDWORD dominoes;
    ZELDWORD joints;
};
// The number of rows is compared with the number of templates catalogued from the pack, so a new
// template needs its row here. The order of the rows does not matter.
const Expected kTemplates[] = {
    {"Domino Row", "Dominoes", 1, 10, 0},    {"Ramp and Ball", "Ramps and Balls", 3, 3, 0},
    {"Seesaw", "Levers", 2, 1, 1},           {"Marble Run Start", "Tracks", 3, 0, 0},
    {"Gate with Trigger", "Gates", 3, 0, 1}, {"Laser with Mirror", "Lasers", 4, 0, 1},
    {"Gear Pair", "Gears", 3, 0, 2},         {"Pulley with Bucket", "Pulleys", 11, 0, 0},
};

// The headless engine behind the core's video module.
class StdTemplatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
        context = engine->CreateContext(nullptr);
        engine->SetContext(context);
        // The module wraps the engine, so the engine and its current context must exist first.
        // Registering it with TumbleMgr comes last, when everything behind it is ready.
        video = new CTxZelVideoModule(engine);
        TumbleMgr_SetVideoModule(video);
    }
    void TearDown() override
    {
        // Undoes SetUp from the far end: the registered pointer is cleared before the module it
        // points to is released, and the context is unset before it is destroyed.
        TumbleMgr_SetVideoModule(nullptr);
        video->Release();
        engine->SetContext(nullptr);
        engine->DestroyContext(context);
        engine->Destroy();
        engine->Release();
        zelVideoDestroy();
    }

    static const Bytes& Rebuilt()
    {
        // Read on the first call and then shared by the tests of the process. A test that needs
        // altered bytes works on a copy.
        static const Bytes file = ReadWhole(REBUILT_PACK);
        return file;
    }
    static const Bytes& First()
    {
        static const Bytes file = ReadWhole(FIRST_PACK);
        return file;
    }

    // The rebuilt pack loaded as the game loads it (flags 0xA).
    static ZELDWORD LoadStandard(CTxMachineTemplateSet& set)
    {
        auto* stream = new CTxFileStream(CZelString(REBUILT_PACK), TX_FILESTREAM_READ);
        const ZELDWORD result = set.Load(stream, TX_SET_LOAD_LINKED | TX_SET_LOAD_CATALOG_ONLY);
        // Only the local reference is dropped here. The tests go on asking the set for templates
        // and materials after this point, so on-demand reading must not need the caller to hold
        // the stream.
        stream->Release();
        return result;
    }

    CZelVTestEngine* engine = nullptr;
    CZelVContext* context = nullptr;
    CTxZelVideoModule* video = nullptr;
};

TEST_F(StdTemplatesTest, TheSetHoldsCategoriesMaterialsTemplatesThenClipsInThatOrder)
{
    const Bytes& file = Rebuilt();
    // Stops here when the pack is missing, as an empty vector has no header to parse.
    ASSERT_GT(file.size(), 10u);
    Record root;
    ASSERT_EQ(zelParseChunkHeader(file.data(), file.size(), root.header), ZEL_CHUNK_OK);
    EXPECT_EQ(root.header.tag, TX_CHUNK_PACK_TEMPLATE_SET);
    EXPECT_EQ(root.Name(), "std");
    // The set must fill the file exactly. TopLevel walks to the end of the file and depends on it.
    EXPECT_EQ(root.header.size, file.size());

    // Each kind's rank in the order; a record may only follow one of the same or a lower rank.
    const std::map<ZELDWORD, int> rank = {{TX_CHUNK_PACK_MATERIAL_CATEGORY, 0},
                                          {TX_CHUNK_PACK_TEMPLATE_CATEGORY, 1},
                                          {TX_CHUNK_PACK_SOUNDCLIP_CATEGORY, 2},
                                          {TX_CHUNK_PACK_MATERIAL, 3},
                                          {TX_CHUNK_MACHINE_TEMPLATE_GROUP_ID, 4},
                                          {TX_CHUNK_PACK_TEMPLATE, 4},
                                          {TX_CHUNK_PACK_SOUNDCLIP, 5}};
    std::map<ZELDWORD, std::vector<std::string>> names;
    int last = 0;
    for (const Record& r : TopLevel(file))
    {
        // An unknown tag has to stop the test, because rank.at() below would throw on it.
        ASSERT_EQ(rank.count(r.header.tag), 1u) << std::hex << r.header.tag;
        EXPECT_GE(rank.at(r.header.tag), last) << r.Name();
        last = rank.at(r.header.tag);
        // Names are kept in file order, so the comparisons below check the order within a kind as
        // well as the content.
        names[r.header.tag].push_back(r.Name());
    }
    std::vector<std::string> categories = {""};
    std::vector<std::string> templates;
    for (const Expected& t : kTemplates)
    {
        // Repeats are not removed, so the comparison holds only while every row of the table has a
        // category of its own.
        categories.push_back(t.category);
        templates.push_back(t.name);
    }
    // The table is sorted and the names from the file are not, so equality also requires the pack
    // to store its categories and templates in plain byte order: "Gate with Trigger" before "Gear
    // Pair", because 'a' comes before 'e'.
    std::sort(categories.begin(), categories.end());
    std::sort(templates.begin(), templates.end());
    EXPECT_EQ(names[TX_CHUNK_PACK_TEMPLATE_CATEGORY], categories);
    EXPECT_EQ(names[TX_CHUNK_PACK_TEMPLATE], templates);
    EXPECT_EQ(names[TX_CHUNK_PACK_SOUNDCLIP].size(), 61u);

    // Each template: its category first, then the property tree, the model set holding a model
    // and the records of its objects.
    for (const Record& r : TopLevel(file))
    {
        if (r.header.tag != TX_CHUNK_PACK_TEMPLATE)
            continue;
        SCOPED_TRACE(r.Name());
        const std::vector<Record> inside = Children(file, r.Data(), r.End());
        // Four is the least that can satisfy the checks below: a category, a property tree, a
        // model and one object. It also makes inside[0] valid.
        ASSERT_GE(inside.size(), 4u);
        EXPECT_EQ(inside[0].header.tag, TX_CHUNK_PACK_CATEGORY);
        // Looking up a tag that never occurred gives 0, so an absent record fails the count
        // instead of needing a check of its own.
        std::map<ZELDWORD, int> seen;
        for (const Record& child : inside)
            ++seen[child.header.tag];
        EXPECT_EQ(seen[TX_CHUNK_PROPERTY_TREE], 1);
        ASSERT_EQ(seen[TX_CHUNK_MACHINE_MODEL], 1);
        EXPECT_GE(seen[TX_CHUNK_WORLD_OBJECT], 1);
        for (const Record& child : inside)
            if (child.header.tag == TX_CHUNK_MACHINE_MODEL)
            {
                EXPECT_EQ(child.Name(), r.Name());
                // The model's payload is a record again, so it is parsed the same way, starting
                // after the model's own name. Exactly one record must fill it.
                const std::vector<Record> model = Children(file, child.Data(), child.End());
                ASSERT_EQ(model.size(), 1u);
                EXPECT_EQ(model[0].header.tag, 0xC0000100u);
            }
    }
}

TEST_F(StdTemplatesTest, TheStandardLoadCataloguesEveryTemplateAndReadsOneWhenAsked)
{
    CTxMachineTemplateSet set("");
    ASSERT_EQ(LoadStandard(set), 0u);
    // A catalogue-only load notes where the templates are without building any of them, so the map
    // stays empty while the offsets are complete.
    EXPECT_TRUE(set.GetMachineTemplateMap().empty());
    EXPECT_EQ(set.GetCataloguedTemplateOffsets().size(), std::size(kTemplates));
    for (const Expected& t : kTemplates)
    {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(set.GetCataloguedTemplateOffsets().count(CZelString(t.name)), 1u);
        // The category is answered while the template is still unread, so it has to come from the
        // catalogue.
        EXPECT_STREQ(set.GetMachineTemplateCategory(t.name).GetString(), t.category);
        EXPECT_EQ(set.GetMachineCategoryMap().count(CZelString(t.category)), 1u);
    }
    // Asking for one reads that one alone, with its summary and model.
    set.EnsureMachineTemplateInMemory("Gear Pair");
    ASSERT_EQ(set.GetMachineTemplateMap().size(), 1u);
    CTxMachineTemplate* gears = set.GetMachineTemplate("Gear Pair");
    ASSERT_NE(gears, nullptr);
    EXPECT_EQ(gears->GetMachineTemplateSet(), &set);
    EXPECT_STREQ(gears->GetCategory().GetString(), "Gears");
    // The search is case-sensitive, so the template's name, "Gear Pair", could not satisfy it. The
    // word must come from the summary text.
    EXPECT_NE(std::string(gears->GetSummaryInfo().GetString()).find("gears"), std::string::npos);
    EXPECT_NE(gears->GetModel(), nullptr);
    EXPECT_STREQ(gears->GetModelName(), "Gear Pair");
    // The standard set is linked: it cannot be written back.
    EXPECT_EQ(set.GetAttributes() & (TX_SET_NOT_WRITABLE | TX_SET_CATALOGUED), TX_SET_NOT_WRITABLE | TX_SET_CATALOGUED);
}

// The midpoint of the bounds stands for the object's place even when its mesh does not sit around
// its own origin. A box turned by a quarter turn stays aligned to the axes, so its centre moves
// exactly as a point does; at other angles the bounds of a mesh could shift against it.
VTriple Centre(CTxWorldObject* object)
{
    VTriple low{}, high{};
    object->GetBounds(low, high);
    return {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
}

// Treats the point as a row vector times the matrix, with the move in elements 12 to 14. The
// fourth column is not used, so the matrix must be a plain turn, scale and move.
VTriple Transformed(const VTriple& p, const float m[16])
{
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

// Compares axis by axis, not by distance. The tolerance takes up float rounding from the matrix
// product, and a NaN coordinate makes the result false.
bool Near(const VTriple& a, const VTriple& b)
{
    constexpr float kTolerance = 1e-3f;
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance && std::fabs(a.z - b.z) < kTolerance;
}

TEST_F(StdTemplatesTest, EachTemplatePlacesItsObjectsDominoesAndJointsAtTheMatrix)
{
    CTxMachineTemplateSet set("");
    ASSERT_EQ(LoadStandard(set), 0u);
    // A quarter turn about y, then a move.
    float matrix[16];
    MatIdentity(matrix);
    // Only the four elements of the turn are set; the others keep their identity values. With the
    // move below, the point (1, 2, 3) goes to (3 + 20, 2 + 1.5, -1 - 7) = (23, 3.5, -8). The three
    // moves differ, so a swapped or dropped axis shows.
    matrix[0] = 0, matrix[2] = -1, matrix[8] = 1, matrix[10] = 0;
    matrix[12] = 20, matrix[13] = 1.5f, matrix[14] = -7;
    for (const Expected& t : kTemplates)
    {
        SCOPED_TRACE(t.name);
        // The load only catalogued the templates, so each one has to be brought into memory before
        // it is fetched.
        set.EnsureMachineTemplateInMemory(t.name);
        CTxMachineTemplate* machineTemplate = set.GetMachineTemplate(t.name);
        ASSERT_NE(machineTemplate, nullptr);
        // Each part of the template's model (plain objects: blocks and floors; and the shapes the
        // core's factory makes: inclines, spheres, cylinders, gears, track pieces) has a shape of
        // its own: bounds with extent, unlike any other part's.
        std::vector<std::pair<VTriple, VTriple>> seen;
        CTxWorldObjectIterator parts;
        for (CTxWorldObject* o = machineTemplate->GetFirstObject(TX_HINT_WORLD_OBJECT, parts); o != nullptr;
             o = machineTemplate->GetNextObject(parts))
        {
            if ((o->GetHint() & (TX_HINT_LASER | TX_HINT_TRIGGER_BOX)) != 0)
                continue;
            VTriple low{}, high{};
            o->GetBounds(low, high);
            // The three extents are summed so that a flat part passes: 4 by 0 by 2 gives 6. Bounds
            // left at a single point give 0 and fail.
            EXPECT_GT((high.x - low.x) + (high.y - low.y) + (high.z - low.z), 0.1f) << o->GetName();
            for (const auto& other : seen)
                EXPECT_FALSE(Near(other.first, low) && Near(other.second, high)) << o->GetName();
            seen.push_back({low, high});
        }
        EXPECT_FALSE(seen.empty()) << "every template has a part of its model";
        EXPECT_EQ(machineTemplate->GetAllDominoCount(), t.dominoes);
        EXPECT_EQ(machineTemplate->GetJointCount(), t.joints);

        // A fresh level for each template, so the counts below belong to this placement alone.
        CTxBasicDominoSet level;
        T_ZELArray<CTxWorldObject*> placed;
        level.AddMachine(machineTemplate, matrix, &placed);
        EXPECT_EQ(level.GetAllDominoCount(), t.dominoes);
        EXPECT_EQ(level.GetJointCount(), t.joints);
        ZELDWORD objects = 0;
        CTxWorldObjectIterator walk;
        for (CTxWorldObject* o = level.GetFirstObject(~(TX_HINT_DOMINO | TX_HINT_JOINT), walk); o != nullptr;
             o = level.GetNextObject(walk))
        {
            // Counted before the skips below, so rope segments and control points are part of the
            // Pulley's 11 objects even though they get a different position check or none.
            ++objects;
            // Each object's copy lies where the template's object lies, moved by the matrix.
            const char* source = o->GetName();
            // The original is found by name, so a copy must keep its template object's name, and
            // names within a template must tell its objects apart.
            CTxWorldObject* original = machineTemplate->GetObject(source, nullptr, 0xFFFFFFFFu);
            ASSERT_NE(original, nullptr) << source;
            // A rope's point has no mesh to give it bounds: its placement says where it is. A rope
            // runs between its points.
            if (o->GetHint() == TX_HINT_PULLEY_ROPE_SEGMENT)
                continue;
            if (o->GetHint() == TX_HINT_PULLEY_CTRL_POINT)
            {
                // Elements 12 to 14 of a matrix are its position, the same layout that Transformed
                // uses.
                const float* at = o->GetMatrix();
                const float* from = original->GetMatrix();
                EXPECT_TRUE(
                    Near(VTriple{at[12], at[13], at[14]}, Transformed(VTriple{from[12], from[13], from[14]}, matrix)))
                    << source;
                continue;
            }
            EXPECT_TRUE(Near(Centre(o), Transformed(Centre(original), matrix)))
                << source << " at " << Centre(o).x << " " << Centre(o).y << " " << Centre(o).z << ", template "
                << Centre(original).x << " " << Centre(original).y << " " << Centre(original).z;
        }
        EXPECT_EQ(objects, t.objects);
        // The list covers dominoes and joints too: for the Gear Pair 3 + 0 + 2 = 5.
        EXPECT_EQ(placed.GetSize(), t.objects + t.dominoes + t.joints);
        // The dominoes stand at the template's places, moved by the matrix.
        std::vector<VTriple> expectedDominoes;
        CTxWorldObjectIterator it;
        for (CTxWorldObject* d = machineTemplate->GetFirstObject(TX_HINT_DOMINO, it); d != nullptr;
             d = machineTemplate->GetNextObject(it))
        {
            EXPECT_NE(d->GetTemplateGroup(), nullptr) << "a domino read back keeps its template group";
            expectedDominoes.push_back(Transformed(Centre(d), matrix));
        }
        CTxWorldObjectIterator copies;
        std::size_t matched = 0;
        for (CTxWorldObject* d = level.GetFirstObject(TX_HINT_DOMINO, copies); d != nullptr;
             d = level.GetNextObject(copies))
            for (const VTriple& e : expectedDominoes)
                matched += Near(Centre(d), e) ? 1 : 0;
        EXPECT_EQ(matched, expectedDominoes.size());
        // One group named after the template holds the copies (joints join no group).
        CTxWorldObjectGroup* group = nullptr;
        for (ZELDWORD i = 0; i < placed.GetSize(); ++i)
            if (placed[i]->GetHint() != TX_HINT_JOINT)
            {
                // The first group found becomes the reference for the objects after it.
                group = group != nullptr ? group : placed[i]->GetGroup();
                EXPECT_EQ(placed[i]->GetGroup(), group) << placed[i]->GetName();
            }
        // Needed besides the loop: if no object had a group, every comparison there would be null
        // against null and pass.
        ASSERT_NE(group, nullptr);
        EXPECT_STREQ(group->GetName(), t.name);

        // A placed machine of the template writes its matrix, its set's and its template's names.
        CTxMachine machine;
        machine.SetMachineTemplate(machineTemplate);
        machine.SetMatrix(matrix, 0);
        CTxChunkSet records("Level", 0x80000001u);
        machine.SaveToMemory(&records);
        const auto* raw = static_cast<const std::uint8_t*>(records.GetRawChunk());
        // Copied into a Bytes so that Children can parse it with offsets from 0, as it does a
        // file.
        const Bytes bytes(raw, raw + records.GetTotalSize());
        // The set's own header is 10 bytes plus the name without a terminator, so for "Level" the
        // first record starts at 15.
        const std::vector<Record> written = Children(bytes, std::strlen("Level") + 10, bytes.size());
        ASSERT_GE(written.size(), 3u);
        EXPECT_EQ(written[0].header.tag, TX_CHUNK_PLACED_MACHINE_MATRIX);
        // Sixteen floats of 4 bytes. They are then compared bit for bit, with no tolerance,
        // because saving must store the matrix exactly as it was given.
        EXPECT_EQ(written[0].header.dataSize, 64u);
        EXPECT_EQ(std::memcmp(bytes.data() + written[0].Data(), matrix, 64), 0);
        EXPECT_EQ(written[1].header.tag, TX_CHUNK_PLACED_MACHINE_SET);
        EXPECT_EQ(written[1].Name(), "std");
        EXPECT_EQ(written[2].header.tag, TX_CHUNK_PLACED_MACHINE_TEMPLATE);
        EXPECT_EQ(written[2].Name(), t.name);
        machine.SetMachineTemplate(nullptr);
    }
}

TEST_F(StdTemplatesTest, EveryMaterialAndClipOfTheFirstVersionIsCarriedOverUnchanged)
{
    // Every material and clip record of the first version, byte for byte, by kind and name.
    std::map<std::pair<ZELDWORD, std::string>, Bytes> first, rebuilt;
    for (const Record& r : TopLevel(First()))
        if (r.header.tag == TX_CHUNK_PACK_MATERIAL || r.header.tag == TX_CHUNK_PACK_SOUNDCLIP)
            first[{r.header.tag, r.Name()}] = RecordBytes(First(), r);
    for (const Record& r : TopLevel(Rebuilt()))
        if (r.header.tag == TX_CHUNK_PACK_MATERIAL || r.header.tag == TX_CHUNK_PACK_SOUNDCLIP)
            rebuilt[{r.header.tag, r.Name()}] = RecordBytes(Rebuilt(), r);
    // Without this count two unreadable packs would give two empty maps and compare as equal. It
    // also shows that no two records of the first version share a kind and name, as one would have
    // replaced the other.
    ASSERT_EQ(first.size(), 23u + 61u);
    EXPECT_TRUE(first == rebuilt);
    // The category names of the first version are all there.
    std::set<std::pair<ZELDWORD, std::string>> firstCategories, rebuiltCategories;
    for (const Record& r : TopLevel(First()))
        if (r.header.tag == TX_CHUNK_PACK_MATERIAL_CATEGORY || r.header.tag == TX_CHUNK_PACK_SOUNDCLIP_CATEGORY)
            firstCategories.insert({r.header.tag, r.Name()});
    // Takes in records of every kind; the tag in the key keeps them apart. Only containment is
    // checked below, so the rebuilt pack may add categories.
    for (const Record& r : TopLevel(Rebuilt()))
        rebuiltCategories.insert({r.header.tag, r.Name()});
    for (const auto& category : firstCategories)
        EXPECT_EQ(rebuiltCategories.count(category), 1u) << category.second;

    // What a level made against the first version asks for: each material by its GUID, through the
    // standard load; it comes with the first version's name and category.
    auto* stream = new CTxFileStream(CZelString(FIRST_PACK), TX_FILESTREAM_READ);
    CTxMachineTemplateSet old("");
    ASSERT_EQ(old.Load(stream, TX_SET_LOAD_CATALOG_ONLY), 0u);
    stream->Release();
    CTxMachineTemplateSet set("");
    ASSERT_EQ(LoadStandard(set), 0u);
    // An empty catalogue would skip the loop below and pass without checking anything.
    ASSERT_EQ(old.GetCataloguedMaterialOffsets().size(), 23u);
    for (const auto& entry : old.GetCataloguedMaterialOffsets())
    {
        const CZelString name = old.GetMaterialName(entry.first);
        SCOPED_TRACE(name.GetString());
        set.EnsureMaterialInMemory(entry.first, nullptr);
        // The qualified call goes straight to the base class's GetMaterial, whatever the template
        // set declares under that name.
        CZelVMaterial* material = set.CTxContentPack::GetMaterial(entry.first);
        ASSERT_NE(material, nullptr);
        EXPECT_STREQ(material->GetName(), name.GetString());
        EXPECT_STREQ(material->GetCategory().GetString(), old.GetMaterialCategory(entry.first).GetString());
    }
}

TEST_F(StdTemplatesTest, ARebuildGivesTheSameBytesAndTheStageHoldsThem)
{
    // The process id keeps test processes running at the same time from writing to one file.
    const fs::path out = fs::temp_directory_path() / ("std-templates-" + std::to_string(::getpid()) + ".ats");
    ASSERT_EQ(RunStdPack(TEMPLATES_DIR, FIRST_PACK, out.string()), 0);
    const Bytes again = ReadWhole(out.string());
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::others_read, fs::perms::others_read);
    // Removed before the comparison, which needs only the bytes in memory, so a mismatch leaves no
    // file behind.
    fs::remove(out);
    EXPECT_TRUE(again == Rebuilt());
    EXPECT_TRUE(ReadWhole(STAGED_PACK) == Rebuilt()) << "the staged Data/std.ats is not the rebuilt pack";
}

// The first length bytes with the set's size mended to them, so the damage lies inside the set.
Bytes Mended(const Bytes& file, std::size_t length)
{
    Bytes bytes(file.begin(), file.begin() + std::ptrdiff_t(length));
    // The size is the first field of a header, four bytes at offset 0, so overwriting those alone
    // is enough. The length must be at least 4 and at most the file's size.
    const auto size = std::uint32_t(length);
    std::memcpy(bytes.data(), &size, sizeof(size));
    return bytes;
}

void WriteWhole(const fs::path& path, const Bytes& bytes)
{
    // Truncating lets each case replace the one before, and an empty vector leaves an empty file.
    // The stream closes on return, so the bytes are on disk before the compiler is run.
    std::ofstream write(path, std::ios::binary | std::ios::trunc);
    write.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A first version that cannot be read whole, or a template description in error, fails the build
// and leaves no output behind.
TEST_F(StdTemplatesTest, ADamagedFirstVersionOrDescriptionFailsAndWritesNothing)
{
    const Bytes& file = First();
    const std::vector<Record> children = TopLevel(file);
    ASSERT_FALSE(children.empty());
    const std::size_t lastClip = children.back().offset;
    Bytes notAPack = file;
    // The size in bytes 0 to 3 stays correct, so the kind of the set is the only thing wrong with
    // this case.
    notAPack[4] ^= 0x01; // the root's tag
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // A plain cut leaves the root stating more bytes than the file has. The mended cases agree on
    // the size, so the damage shows only in the records. Cutting exactly at lastClip leaves whole
    // records and one clip too few, so the compiler must notice the absence itself.
    const Case cases[] = {
        {"empty", {}},
        {"cut inside the root's header", Bytes(file.begin(), file.begin() + 6)},
        {"cut inside the last clip", Bytes(file.begin(), file.begin() + std::ptrdiff_t(lastClip + 40))},
        {"not a template set", notAPack},
        {"cut inside the last clip, the set's size mended", Mended(file, lastClip + 40)},
        {"cut before the last clip, the set's size mended", Mended(file, lastClip)},
    };
    const fs::path folder = fs::temp_directory_path() / ("std-damaged-" + std::to_string(::getpid()));
    // Creates the parent folder as well, which the damaged packs and the output path use.
    fs::create_directories(folder / "templates");
    const fs::path output = folder / "out.ats";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteWhole(folder / "first.ats", c.bytes);
        EXPECT_EQ(RunStdPack(TEMPLATES_DIR, (folder / "first.ats").string(), output.string()), 1);
        EXPECT_FALSE(fs::exists(output));
    }
    EXPECT_EQ(RunStdPack(TEMPLATES_DIR, (folder / "missing.ats").string(), output.string()), 1);

    // Descriptions: each alone in the templates folder, against the intact first version.
    const std::pair<const char*, const char*> descriptions[] = {
        {"no template call", "block{name = 'A', at = {0, 0, 0}, size = {1, 1, 1}}"},
        {"two template calls", "template{name = 'A', category = 'C', summary = 'S'}\n"
                               "template{name = 'B', category = 'C', summary = 'S'}"},
        {"no category", "template{name = 'A', summary = 'S'}"},
        {"an unknown template field", "template{name = 'A', category = 'C', summary = 'S', colour = 1}"},
        {"a level's own builder", "template{name = 'A', category = 'C', summary = 'S'}\n"
                                  "toy{name = 'T'}"},
        {"nothing to place", "template{name = 'A', category = 'C', summary = 'S'}"},
        {"a joint naming nothing", "template{name = 'A', category = 'C', summary = 'S'}\n"
                                   "block{name = 'B', at = {0, 0, 0}, size = {1, 1, 1}}\n"
                                   "joint{name = 'J', kind = 'hinge', parent = 'B', child = 'X', pivot = {0, 0, 0},"
                                   " axis = {1, 0, 0}}"},
        {"a runaway description", "template{name = 'A', category = 'C', summary = 'S'}\nwhile true do end"},
    };
    for (const auto& [what, text] : descriptions)
    {
        SCOPED_TRACE(what);
        {
            // The inner block closes the stream, so the text is written out before the compiler
            // reads it. Using one file name for all cases keeps a single description in the
            // folder.
            std::ofstream write(folder / "templates" / "one.lua", std::ios::trunc);
            write << text << "\n";
        }
        // std::system waits without a time limit, so for the endless loop the compiler has to stop
        // the script by itself and still exit with 1.
        EXPECT_EQ(RunStdPack((folder / "templates").string(), FIRST_PACK, output.string()), 1);
        EXPECT_FALSE(fs::exists(output));
    }
    // Leaves the templates folder present but empty, which must be refused as well.
    fs::remove(folder / "templates" / "one.lua");
    EXPECT_EQ(RunStdPack((folder / "templates").string(), FIRST_PACK, output.string()), 1) << "no description";
    // Built by hand because RunStdPack passes all three options every time. Exit code 2 keeps a
    // wrong command line apart from bad input, which gives 1.
    const std::string command = std::string("'") + TXLEVELC + "' stdpack --first x 2> /dev/null";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << "a short command line";
    fs::remove_all(folder);
}

} // namespace
