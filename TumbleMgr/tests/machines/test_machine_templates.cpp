// Machine templates: placing one into a level (the group named after the template, made unique;
// an empty template places nothing), the model name's limit, the installation folder in
// "ScriptFileName" and the script library checks of EnsureScript.
#include <gtest/gtest.h>

#include "TxChunkSet.h"
#include "TxConsole.h"
#include "TxDomino.h"
#include "TxExternalModule.h"
#include "TxRecords.h"
#include "TxScript.h"
#include "TxUnlockItem.h"
#include "machines/machines_fixture.h"
#include "zelConfig.h"
#include "zelModule.h"

namespace
{

// Puts machine templates through placing, script loading, drawing, saving and reading, and judges
// the results by object counts, group names, console lines and the calls the test video records.
// Templates are built in memory and placed into a separate level, so a test can check that the
// source kept its own objects. The callback here turns console text into plain strings in a vector
// that belongs to the fixture, which registers the console before the test body and removes it
// afterwards. Tests that take the video module away put it back before they check anything else.
void CollectLine(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority, void* param)
{
    if (format != TX_MSGFMT_TEXT)
        return;
    std::string line;
    // Each unit is narrowed to one char, which is enough for the ASCII messages compared here.
    for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
        line.push_back(static_cast<char>(*unit));
    static_cast<std::vector<std::string>*>(param)->push_back(line);
}

class MachineTemplates : public MachinesTest
{
protected:
    void SetUp() override
    {
        MachinesTest::SetUp();
        // The installation is the program's folder, as in the build tree.
        zelSetDefaultSysPath("Software\\Ostrane\\TumbleMgrTests", "tumblemgrtests.ini");
        // The console keeps the address of lines as its callback parameter, so it must be removed
        // before the fixture's members are destroyed.
        console = new CTxConsole(CZelString("Machines"), &CollectLine, &lines);
        TumbleMgr_AddConsole(console);
    }
    void TearDown() override
    {
        // Removed before the base class tears down, so that nothing logged from there on reaches
        // lines through the manager.
        TumbleMgr_RemoveConsole(console);
        console->Release();
        MachinesTest::TearDown();
    }
    // The whole line must match; a part of a message does not count.
    bool Logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    CTxConsole* console = nullptr;
    std::vector<std::string> lines;
};

std::string Text(CTxWorldObject& object, const char* name)
{
    CTxVariant* value = object.GetProperty(name);
    return value != nullptr ? value->AsString().GetString() : std::string("<none>");
}

} // namespace

TEST_F(MachineTemplates, PlacingCopiesEveryObjectIntoOneGroupNamedAfterTheTemplate)
{
    CTxMachineTemplateSet kit("Kit");
    CTxMachineTemplate* ramp = AddTemplate(kit, "Ramp", "Ramps");
    CTxBasicDominoSet level;
    float matrix[16];
    MatIdentity(matrix);
    matrix[14] = 5.0f;
    T_ZELArray<CTxWorldObject*> first;
    level.AddMachine(ramp, matrix, &first);
    ASSERT_EQ(3u, first.GetSize()) << "the plank and two dominoes";
    CTxWorldObjectGroup* group = first[0]->GetGroup();
    ASSERT_NE(nullptr, group);
    EXPECT_STREQ("Ramp", group->GetName());
    // One shared group is what lets the user of a level treat the placed parts as one machine.
    for (ZELDWORD i = 0; i < first.GetSize(); ++i)
        EXPECT_EQ(group, first[i]->GetGroup()) << i;
    EXPECT_EQ(2u, level.GetDominoCount());
    EXPECT_EQ(2u, ramp->GetAllDominoCount()) << "the template keeps its own";

    T_ZELArray<CTxWorldObject*> second;
    // The same level again, so the name "Ramp" is already taken: the second copy must get a group
    // of its own under another name, and the domino count goes from 2 to 4.
    level.AddMachine(ramp, matrix, &second);
    ASSERT_EQ(3u, second.GetSize());
    ASSERT_NE(nullptr, second[0]->GetGroup());
    EXPECT_NE(group, second[0]->GetGroup());
    EXPECT_STRNE("Ramp", second[0]->GetGroup()->GetName()) << "made unique";
    EXPECT_EQ(4u, level.GetDominoCount());
}

// Joints are copied first and join no group: the machine's group is still found and named.
TEST_F(MachineTemplates, AMachineWithAJointIsNamedAfterItsTemplate)
{
    CTxMachineTemplateSet kit("Kit");
    CTxMachineTemplate* lever = AddTemplate(kit, "Lever", "Levers");
    CTxWorldObject* plank = lever->GetObject("Plank", nullptr, 0xFFFFFFFFu);
    auto* pivot = new CTxWorldObject();
    pivot->SetName("Pivot");
    lever->AddWorldObject(pivot, 0);
    pivot->Release();
    // The pivot joins the plank's template group, so the copies of both, and of the dominoes, end
    // up in one group. The pointer is still good after the release because the lever holds the
    // object.
    pivot->SetTemplateGroup(plank->GetTemplateGroup(), 1);
    ASSERT_NE(nullptr, lever->AddHingeJoint(pivot, plank, VTriple{0, 1, 0}, VTriple{1, 0, 0}, "Hinge"));
    CTxBasicDominoSet level;
    T_ZELArray<CTxWorldObject*> out;
    level.AddMachine(lever, nullptr, &out);
    ASSERT_EQ(5u, out.GetSize()) << "the joint, two objects and two dominoes";
    // With the joint at index 0, code that took the group from the first copied object would find
    // none. The name must come from a later entry, here out[1].
    EXPECT_EQ(nullptr, out[0]->GetGroup()) << "the joint comes first, in no group";
    CTxWorldObjectGroup* group = out[1]->GetGroup();
    ASSERT_NE(nullptr, group);
    EXPECT_STREQ("Lever", group->GetName());
}

TEST_F(MachineTemplates, AnEmptyTemplatePlacesNothingAndEmptiesTheOutArray)
{
    CTxMachineTemplateSet kit("Kit");
    CTxMachineTemplate* empty = kit.AddMachineTemplate("Empty", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    CTxBasicDominoSet level;
    T_ZELArray<CTxWorldObject*> out;
    // The pointer is just a filler. The call has to clear the array even though it has nothing to
    // add; an early return that left it alone would give a size of 1.
    out.Add(&level); // a stale entry
    level.AddMachine(empty, nullptr, &out);
    EXPECT_EQ(0u, out.GetSize());
    EXPECT_EQ(nullptr, level.GetFirstWorldObject());
    EXPECT_EQ(0u, level.GetDominoCount());
    // Nor may an empty group be left behind in the level.
    EXPECT_EQ(0u, level.GetGroupList()->GetSize());
}

TEST_F(MachineTemplates, ModelNamesAndMachineNamesKeepAtMost255Characters)
{
    CTxMachine machine;
    // The two lengths on either side of the limit: 255 characters fit and 256 do not.
    const std::string longest(255, 'm');
    const std::string over(256, 'm');
    EXPECT_EQ(0, machine.SetModelName(longest.c_str()));
    EXPECT_EQ(longest, machine.GetModelName());
    EXPECT_EQ(-1, machine.SetModelName(over.c_str()));
    EXPECT_EQ(longest, machine.GetModelName()) << "a refused name changes nothing";
    EXPECT_EQ(-1, machine.SetModelName(nullptr));
    // Init reports a name that is too long, or null, by returning -1, as SetModelName does.
    EXPECT_EQ(-1, machine.Init(over.c_str(), nullptr));
    EXPECT_EQ(-1, machine.Init(nullptr, nullptr));
    EXPECT_EQ(0, machine.Init("Seesaw", nullptr));
    EXPECT_STREQ("Seesaw", machine.GetName());
    EXPECT_EQ(TX_HINT_MACHINE, machine.GetHint());
    EXPECT_EQ(nullptr, machine.GetProperty("Mass"));
    // A constructor has no result to refuse with, so it cuts the name instead: 256 characters in,
    // 255 kept.
    CTxMachine named(over.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(longest, named.GetName());
}

TEST_F(MachineTemplates, ScriptFileNameWritesTheInstallationFolderAsItsMarker)
{
    std::string install = GetInstallPath().GetString();
    ASSERT_FALSE(install.empty());
    // Taken off so that each case can add its own separator, a slash or a backslash.
    if (install.back() == '/')
        install.pop_back();
    struct Case
    {
        std::string given;
        std::string stored;
    };
    // The folder is replaced only at the start of the path and only when a separator follows,
    // which is kept as given. If the folder were /opt/t, then /opt/t/x.so would become
    // %%InstallPath%%/x.so, while /opt/t2/x.so would stay as it is.
    const Case cases[] = {
        {install + "/ScriptModules/gear.so", "%%InstallPath%%/ScriptModules/gear.so"},
        {install + "\\ScriptModules\\gear.so", "%%InstallPath%%\\ScriptModules\\gear.so"},
        {install + "2/gear.so", install + "2/gear.so"},                   // another folder with the same start
        {"/else" + install + "/gear.so", "/else" + install + "/gear.so"}, // not at the start
        {"gear.so", "gear.so"},
    };
    CTxMachineTemplateSet kit("Kit");
    CTxMachineTemplate* machineTemplate =
        kit.AddMachineTemplate("T", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (const Case& c : cases)
    {
        machineTemplate->SetProperty("ScriptFileName", CTxVariant(c.given.c_str()));
        EXPECT_EQ(c.stored, Text(*machineTemplate, "ScriptFileName")) << c.given;
    }
    // Property names ignore case, so the lower-case name must reach the same conversion and read
    // back the converted value.
    machineTemplate->SetProperty("scriptfilename", CTxVariant((install + "/x.so").c_str()));
    EXPECT_EQ("%%InstallPath%%/x.so", Text(*machineTemplate, "scriptfilename")) << "the name in any case";
}

TEST_F(MachineTemplates, EnsureScriptChecksTheLibraryAndBothExports)
{
    struct Case
    {
        const char* file;
        const char* constructor;
        const char* destructor;
        bool module;
        std::string line; // "" for none
    };
    // Each failing case passes the checks before the one it is meant to fail: "Missing" comes with
    // a good constructor, so the destructor lookup is reached. An empty file name is no error, it
    // gives no module and no message.
    const Case cases[] = {
        {"gear.so", "CreateGear", "DestroyGear", true, "Ensured script 'gear.so' for machine template T."},
        {"gear.so", "CreateGear", "Missing", false,
         "Could not get address to destructor function 'Missing' in script module 'gear.so'."},
        {"gear.so", "Nowhere", "DestroyGear", false,
         "Could not get address to constructor function 'Nowhere' in script module 'gear.so'."},
        {"nothere.so", "CreateGear", "DestroyGear", false, "Could not load external script module 'nothere.so'."},
        {"", "CreateGear", "DestroyGear", false, ""},
    };
    for (const Case& c : cases)
    {
        // Emptied for each case, so that a message from an earlier round cannot satisfy this one.
        lines.clear();
        // Made inside the loop so that the set and its template are gone at the end of each round;
        // the check after the loop that the library is no longer held depends on this.
        CTxMachineTemplateSet kit("Kit");
        // The fourth argument is the constructor's name and the sixth the destructor's; the file
        // name is set as a property below.
        CTxMachineTemplate* machineTemplate =
            kit.AddMachineTemplate("T", nullptr, nullptr, c.constructor, nullptr, c.destructor, nullptr);
        machineTemplate->SetProperty("ScriptFileName", CTxVariant(c.file));
        void* module = machineTemplate->EnsureScript();
        EXPECT_EQ(c.module, module != nullptr) << c.file << " " << c.destructor;
        // This holds for failures too: a library that loads but lacks an export must not stay
        // attached to the template.
        EXPECT_EQ(module, machineTemplate->GetExternalModule());
        if (!c.line.empty())
        {
            EXPECT_TRUE(Logged(c.line)) << c.line;
        }
        else
        {
            EXPECT_TRUE(lines.empty());
        }
        if (c.module)
        {
            // A successful load also marks the template as scripted by a module, though no script
            // type was set here.
            EXPECT_EQ(TX_SCRIPT_MODULE, machineTemplate->GetScriptType());
        }
    }
    EXPECT_EQ(nullptr, FindExternalModule("gear.so")) << "every template let go of the library";
}

TEST_F(MachineTemplates, ItemsKeepAPrivateTemplateOfTheirGroupThroughTheirRecords)
{
    // A placed machine gives the group the items copy.
    CTxMachineTemplateSet kit("Kit");
    CTxMachineTemplate* ramp = AddTemplate(kit, "Ramp", "Ramps");
    CTxBasicDominoSet level;
    T_ZELArray<CTxWorldObject*> placed;
    level.AddMachine(ramp, nullptr, &placed);
    ASSERT_EQ(3u, placed.GetSize());
    CTxWorldObjectGroup* group = placed[0]->GetGroup();
    ASSERT_NE(nullptr, group);
    group->SetSummaryInfo("A ramp");

    // The item builds its template from the group's objects by copying them, so the level's count
    // further down must still be 2.
    CTxLearnedItem learned(group);
    ASSERT_NE(nullptr, learned.GetMachineTemplate());
    EXPECT_EQ(2u, learned.GetMachineTemplate()->GetAllDominoCount());
    EXPECT_EQ("A ramp", std::string(learned.GetSummaryInfo().GetString()));
    EXPECT_EQ(2u, level.GetDominoCount()) << "the level keeps its own dominoes";
    // No group is allowed and leaves the item without a template.
    CTxLearnedItem empty(nullptr);
    EXPECT_EQ(nullptr, empty.GetMachineTemplate());

    float matrix[16];
    MatIdentity(matrix);
    matrix[12] = 3.0f;
    CTxToyBoxItem* item = level.AddToyBoxItem(group, matrix);
    ASSERT_NE(nullptr, item);
    ASSERT_NE(nullptr, item->GetTemplate());
    EXPECT_EQ(2u, item->GetTemplate()->GetAllDominoCount());
    CTxChunkSet record("Items", 0x80000000u);
    item->Save(&record);
    const auto* raw = static_cast<const std::uint8_t*>(record.GetRawChunk());
    // The reader works on a copy of the saved bytes, apart from the chunk set that produced them.
    const Bytes bytes(raw, raw + record.GetTotalSize());
    CTxMemoryStream stream(bytes.data(), ZELDWORD(bytes.size()), 0);
    // Two headers are read because the item's record lies inside the set's. After the second, the
    // stream's chunk name and data size are those of the item.
    ASSERT_NE(0u, stream.ReadChunkHeader()); // the set
    ASSERT_NE(0u, stream.ReadChunkHeader()); // the item
    // Copied into a string, so it stays valid while Load reads further headers from the same
    // stream.
    const std::string name = stream.GetInputChunkName();
    CTxToyBoxItem back;
    // The last argument is where the item's record ends: the bytes read so far, both headers
    // included, plus the size of the item's data.
    back.Load(name.c_str(), &stream, stream.GetTotalBytesProcessed() + stream.GetInputChunkDataSize());
    // The item is the only child, so its end is also the end of the bytes; Load must stop exactly
    // there.
    EXPECT_EQ(bytes.size(), stream.GetTotalBytesProcessed());
    ASSERT_NE(nullptr, back.GetTemplate());
    EXPECT_EQ(2u, back.GetTemplate()->GetAllDominoCount());
    EXPECT_NE(nullptr, back.GetTemplate()->GetFirstWorldObject());

    CTxUnlockItem* unlock = level.AddUnlockItem(group);
    ASSERT_NE(nullptr, unlock);
    ASSERT_NE(nullptr, unlock->GetMachineTemplate());
    EXPECT_EQ(2u, unlock->GetMachineTemplate()->GetAllDominoCount());
}

TEST_F(MachineTemplates, ToolTipsDrawTheModelThenTheDescriptionOverlay)
{
    CTxMachineTemplateSet kit("Kit");
    CTxMachineTemplate* plain = kit.AddMachineTemplate("Plain", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The list keeps growing, so it is emptied before each draw whose calls are compared.
    video->calls.clear();
    plain->RenderToybox();
    EXPECT_TRUE(video->calls.empty()) << "nothing to draw without a model";
    plain->RenderToolTip();
    // The order counts: the state is pushed before lighting, depth and colour are changed, and
    // popped last so that later drawing does not inherit them.
    const std::vector<std::string> overlay = {"push", "lighting 0", "depth 3", "colour 0", "pop"};
    EXPECT_EQ(overlay, video->calls);

    CTxMachine machine;
    machine.SetMachineTemplate(plain);
    // The machine takes a reference of its own beside the set's, and gives it back when its
    // template is set to null below.
    EXPECT_EQ(2, plain->GetRefCount());
    video->calls.clear();
    machine.RenderToolTip();
    EXPECT_EQ(overlay, video->calls) << "a machine shows its template's tip";
    machine.SetMachineTemplate(nullptr);
    EXPECT_EQ(1, plain->GetRefCount());
}

TEST_F(MachineTemplates, ALocalTransformTurnsTheDominoesAboutTheMachinesPosition)
{
    CTxMachine machine;
    float at[16];
    MatIdentity(at);
    at[12] = 10.0f;
    machine.Transform(at, 0);
    EXPECT_EQ(10.0f, machine.GetMatrix()[12]);
    float matrices[16];
    MatIdentity(matrices);
    matrices[12] = 11.0f; // one unit along x from the machine
    T_ZELArray<CTxDomino*> dominoes;
    // The matrices are in world space: x = 11 is not added to the machine's 10.
    machine.AddDominoes(1, matrices, &dominoes, 1);
    ASSERT_EQ(1u, dominoes.GetSize());
    // A half turn about y.
    float turn[16];
    MatIdentity(turn);
    // A half turn about y reverses the x and z axes and leaves y alone.
    turn[0] = -1.0f;
    turn[10] = -1.0f;
    // The domino's offset from the machine is 11 - 10 = 1. The turn makes it -1, and adding the
    // machine's position gives 9. A turn about the world's origin would give -11 instead.
    machine.TransformLocal(turn, 0);
    EXPECT_EQ(10.0f, machine.GetMatrix()[12]) << "the machine stays where it is";
    const float* domino = dominoes[0]->GetMatrix();
    EXPECT_NEAR(9.0f, domino[12], 1e-4f) << "the domino went round the machine";
    // The domino itself is turned as well as moved, so its x axis now points the other way.
    EXPECT_NEAR(-1.0f, domino[0], 1e-4f);
}

// At the start of a run a machine's domino bodies stand at the machine's position, their geometry
// given relative to it, whatever the machine's turn.
TEST_F(MachineTemplates, ARunPutsTheDominoBodiesAtTheMachinesPosition)
{
    CTxMachine machine;
    float placed[16];
    MatIdentity(placed);
    placed[0] = placed[10] = -1.0f; // turned about y
    placed[12] = 3.0f;
    placed[13] = 4.0f;
    placed[14] = 5.0f;
    machine.Transform(placed, 0);
    float matrices[16];
    MatIdentity(matrices);
    T_ZELArray<CTxDomino*> dominoes;
    machine.AddDominoes(1, matrices, &dominoes, 1);
    ASSERT_EQ(1u, dominoes.GetSize());
    // The cast relies on the world fixture's physics, whose bodies are FakeBody objects that
    // record the transforms they are given.
    auto* body = static_cast<FakeBody*>(dominoes[0]->GetPhysicsBody());
    ASSERT_NE(body, nullptr);
    machine.OnSimulationBegin();
    // The translation is the machine's, but the rotation is the identity although the machine is
    // turned.
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};
    // The inverse of the body's transform. Together they cancel, 3 + (-3) = 0 along x, which
    // leaves the domino at its own world matrix, the identity.
    const float back[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3, -4, -5, 1};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(at[i], body->bodyTransform[i], 1e-5f) << i;
        EXPECT_NEAR(back[i], body->geometryTransform[i], 1e-5f) << i;
    }
    machine.OnSimulationEnd();
}

TEST_F(MachineTemplates, AMaterialThatCannotBeLoadedEndsTheTemplatesReading)
{
    // The failing material stands between two readable children, so the test can tell what was
    // read before it from what was skipped after it.
    const Bytes record = Record(
        TX_CHUNK_PACK_TEMPLATE, "T", 7,
        Join({Record(TX_CHUNK_PACK_CATEGORY, "Before", 0), Record(TX_CHUNK_MACHINE_MATERIAL, "Bad", 7, Bytes(12, 0xEE)),
              Record(TX_CHUNK_MACHINE_CONSTRUCTOR_NAME, "After", 0)}));
    CTxMachineTemplate machineTemplate(nullptr, "T", nullptr, nullptr, nullptr, nullptr, nullptr);
    CTxMemoryStream stream(record.data(), ZELDWORD(record.size()), 0);
    // ReadTemplateRecord expects the template's own header to have been read already.
    ASSERT_NE(0u, stream.ReadChunkHeader());
    TumbleMgr_SetVideoModule(nullptr); // no video module loads no material
    EXPECT_EQ(0xFFFFFFFFu, machineTemplate.ReadTemplateRecord(&stream));
    // Put back straight away. The check before it is an EXPECT, which does not leave the test on
    // failure, so this line is reached either way.
    TumbleMgr_SetVideoModule(video);
    // Even after a failure the stream stands behind the whole record, so a caller could go on with
    // the next one.
    EXPECT_EQ(record.size(), stream.GetTotalBytesProcessed()) << "left at the record's end";
    EXPECT_EQ("Before", std::string(machineTemplate.GetCategory().GetString()));
    EXPECT_TRUE(machineTemplate.GetScriptConstructorName().IsEmpty()) << "nothing after the failure is read";
    EXPECT_TRUE(Logged("Could not open surface 'Bad'."));
}

// A template's script records: the library script becomes its script object, a Lua script joins
// its Lua scripts, and a script record that is no script is passed over.
TEST_F(MachineTemplates, ATemplatesLibraryScriptRecordBecomesItsScriptObject)
{
    CTxMachineTemplate source(nullptr, "Geared", nullptr, nullptr, nullptr, nullptr, nullptr);
    source.SetScriptFileName("/opt/gears/gear.so");
    source.SetScriptConstructorName("MakeGear");
    source.SetScriptType(TX_SCRIPT_MODULE);
    CTxChunkSet sequence;
    ASSERT_EQ(0, source.Save(&sequence, 0));
    const auto* raw = static_cast<const std::uint8_t*>(sequence.GetRawChunk());
    // The saved bytes are copied out of the chunk set, and the stream below reads from that copy.
    const Bytes saved(raw, raw + sequence.GetTotalSize());

    CTxMachineTemplate back(nullptr, "Geared", nullptr, nullptr, nullptr, nullptr, nullptr);
    CTxMemoryStream stream(saved.data(), ZELDWORD(saved.size()), 0);
    ASSERT_NE(0u, stream.ReadChunkHeader());
    // Zero means the record was read; a failure gives 0xFFFFFFFF, as in the test with the bad
    // material.
    EXPECT_EQ(0u, back.ReadTemplateRecord(&stream));
    CTxDLLScript* script = back.GetDLLScript();
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ("/opt/gears/gear.so", script->GetScriptFilename().GetString());
    EXPECT_STREQ("MakeGear", script->GetConstructorName().GetString());
    EXPECT_EQ(TX_SCRIPT_MODULE, back.GetScriptType());

    // A script record whose bytes are no script leaves the template as it was.
    const Bytes spoiled = Record(
        TX_CHUNK_PACK_TEMPLATE, "T", 7,
        Join({Record(TX_CHUNK_SCRIPT_RECORD, "Junk", 7, Bytes(24, 0x5A)), Record(TX_CHUNK_PACK_CATEGORY, "After", 0)}));
    CTxMachineTemplate plain(nullptr, "T", nullptr, nullptr, nullptr, nullptr, nullptr);
    CTxMemoryStream junk(spoiled.data(), ZELDWORD(spoiled.size()), 0);
    ASSERT_NE(0u, junk.ReadChunkHeader());
    // Unlike a material that cannot be loaded, a bad script record does not fail the template: the
    // result is still 0 and the category after it is read.
    EXPECT_EQ(0u, plain.ReadTemplateRecord(&junk));
    EXPECT_EQ(nullptr, plain.GetDLLScript());
    EXPECT_EQ(0, plain.GetLuaScriptCount());
    EXPECT_EQ("After", std::string(plain.GetCategory().GetString())) << "reading goes on";
}

// In a template the members of template groups can be left without their box, selected group
// or not; a loose object always has one.
TEST_F(MachineTemplates, SelectionBoxesLeaveOutTemplateMembersWhenAsked)
{
    CTxMachineTemplateSet kit("Kit");
    CTxMachineTemplate* ramp = AddTemplate(kit, "Ramp", "Ramps"); // "Plank" in a template group
    auto* loose = new CTxWorldObject();
    loose->SetName("Loose");
    ramp->AddWorldObject(loose, 0);
    loose->Release();
    // The plank was added before the loose object, so it comes first.
    CTxWorldObject* plank = ramp->GetFirstWorldObject();
    ASSERT_NE(plank, nullptr);
    ASSERT_NE(plank->GetTemplateGroup(), nullptr);
    ASSERT_FALSE(plank->GetTemplateGroup()->IsSelected());
    // Selects the given object alone, draws once and returns how many video calls that took. The
    // skip flag is passed on as the request to leave template members out.
    const auto boxes = [&](int skip, CTxWorldObject* selected)
    {
        plank->Select(selected == plank || selected == nullptr ? 1 : 0);
        loose->Select(selected == loose || selected == nullptr ? 1 : 0);
        video->calls.clear();
        ramp->DrawObjectSelections(skip, TX_HINT_WORLD_OBJECT);
        return video->calls.size();
    };
    // The calls made with nothing selected. The checks compare against this count and not against
    // zero, so they hold even if the drawing sets some state without drawing a box.
    const std::size_t none = [&]
    {
        plank->Select(0);
        loose->Select(0);
        video->calls.clear();
        ramp->DrawObjectSelections(1, TX_HINT_WORLD_OBJECT);
        return video->calls.size();
    }();
    EXPECT_EQ(boxes(1, plank), none) << "the template member is left out";
    // The same selection without the flag must draw more, which shows that it was the flag that
    // removed the box.
    EXPECT_GT(boxes(0, plank), none) << "and drawn when not asked to leave it out";
    EXPECT_GT(boxes(1, loose), none) << "a loose object keeps its box";
}

TEST_F(MachineTemplates, AMachineWithAnObjectThatCannotBeCopiedIsNeitherNamedNorReturned)
{
    CTxMachineTemplateSet kit("Kit");
    CTxMachineTemplate* ramp = AddTemplate(kit, "Ramp", "Ramps");
    // A camera object: the copy refuses it and copies the rest.
    auto* camera = new CTxWorldObject();
    camera->SetName("Camera");
    camera->SetHint(0x100u);
    ramp->AddWorldObject(camera, 0);
    // The camera joins the group that AddTemplate made, the only one in the list, so that it
    // belongs to the same machine as the plank and the dominoes.
    camera->SetTemplateGroup(ramp->GetTemplateGroupList()->GetAt(0), 1);
    camera->Release();
    CTxBasicDominoSet level;
    T_ZELArray<CTxWorldObject*> out;
    level.AddMachine(ramp, nullptr, &out);
    // The caller gets all of the machine or none of it: the array is empty although the plank and
    // both dominoes were copied.
    EXPECT_EQ(0u, out.GetSize());
    // The copies are not taken back, so a caller cannot read an empty array as an unchanged level.
    EXPECT_EQ(2u, level.GetDominoCount()) << "what was copied stays in the level";
    ASSERT_NE(nullptr, level.GetFirstWorldObject());
    CTxWorldObjectGroup* group = level.GetFirstWorldObject()->GetGroup();
    ASSERT_NE(nullptr, group);
    // The copied objects still share a group, but naming it after the template is left out when a
    // copy fails.
    EXPECT_STRNE("Ramp", group->GetName());
}
