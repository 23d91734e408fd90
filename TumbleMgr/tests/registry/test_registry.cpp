// The registry: start and end of the core, the level list, the fixed answers of the forwarding
// exports without a level or object, the properties of the active level, and linked files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxCheckpoint.h"
#include "TxCords.h"
#include "TxDominoSet.h"
#include "TxMachine.h"
#include "TxProperty.h"
#include "TxVariant.h"
#include "TxWorldObjectIterator.h"
#include "registry_console.h"
#include "zelConfig.h"
#include "zelRegistry.h"

namespace
{

// Receives the numbers of NumberedSet objects as they die. It is null unless a test has pointed it
// at a vector of its own, which is why the destructor checks it, and it has to go back to null
// before that vector leaves scope.
std::vector<int>* g_pDestroyed = nullptr;

// A level that records its own destruction, so that a test can read the order in which the
// registry ends its levels. Nothing adds it to the registry by hand: constructing one is enough
// for TxGetDominoSetCount to count it.
class NumberedSet : public CDominoSet
{
public:
    explicit NumberedSet(int number) : m_nNumber(number) {}
    ~NumberedSet() override
    {
        if (g_pDestroyed != nullptr)
            g_pDestroyed->push_back(m_nNumber);
    }

private:
    int m_nNumber;
};

} // namespace

TEST(TumbleMgrRegistry, InitLogsSetsTheDrawFlagsAndDestroyEndsEveryLevelInOrder)
{
    // The second round repeats the same checks after a full TumbleMgr_Destroy, so a console, level
    // or active pointer left over from the first round would break its counts.
    for (int round = 0; round < 2; ++round)
    {
        RecordingConsole console;
        // The console goes in before TumbleMgr_Init because the start notice is logged during that
        // call. Adding it twice must still count as one, otherwise the notice would arrive twice
        // and the line count below would be 2.
        TumbleMgr_AddConsole(console.Get());
        TumbleMgr_AddConsole(console.Get());
        EXPECT_EQ(1u, TumbleMgr_GetConsoleCount());
        // A value unlike the starting flags, so the 0x400013 read after TumbleMgr_Init can only
        // have been set by it.
        TumbleMgr_SetDrawFlags(7);
        TumbleMgr_Init();
        EXPECT_TRUE(console.Logged(TX_MSG_NOTICE, "Initializing Tumble Manager"));
        EXPECT_EQ(1u, console.Lines().size());
        EXPECT_EQ(0x400013u, TumbleMgr_GetDrawFlags());

        std::vector<int> destroyed;
        g_pDestroyed = &destroyed;
        // The pointers are not kept: the registry lists the three levels and TumbleMgr_Destroy
        // ends them, so deleting them here as well would free them twice.
        new NumberedSet(1);
        new NumberedSet(2);
        new NumberedSet(3);
        EXPECT_EQ(3u, TxGetDominoSetCount());
        // Index 1 is the level numbered 2. With the middle level active, the expected order 1, 2,
        // 3 also shows that the active level is not destroyed out of turn.
        TumbleMgr_SetActiveDominoSet(TxGetDominoSet(1));
        TumbleMgr_Destroy();
        g_pDestroyed = nullptr;
        EXPECT_EQ((std::vector<int>{1, 2, 3}), destroyed);
        EXPECT_EQ(0u, TxGetDominoSetCount());
        EXPECT_EQ(nullptr, TumbleMgr_GetActiveDominoSet());
        EXPECT_EQ(0u, TumbleMgr_GetConsoleCount());
    }
}

TEST(TumbleMgrRegistry, CreatedLevelsAreListedUntilDestroyedAndCarryTheEditorHandle)
{
    int editor = 0;
    TumbleMgr_Init();
    // The handle is set before the level is created, since the level is expected to carry it from
    // creation. Only the address of the local is compared.
    TumbleMgr_SetEditorHandle(&editor);
    CTxBasicDominoSet* set = TumbleMgr_CreateDominoSet();
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(&editor, static_cast<CDominoSet*>(set)->GetEditorModule());
    EXPECT_EQ(set, TxGetDominoSet(0));
    // One level is listed, so 0 is the last valid index and 1 gives null.
    EXPECT_EQ(nullptr, TxGetDominoSet(1));

    // Making it active marks its environment stale; destroying it clears the active level.
    static_cast<CDominoSet*>(set)->RefreshEnvironment(0);
    EXPECT_FALSE(static_cast<CDominoSet*>(set)->IsEnvironmentStale());
    TumbleMgr_SetActiveDominoSet(set);
    EXPECT_TRUE(static_cast<CDominoSet*>(set)->IsEnvironmentStale());
    TumbleMgr_DestroyObject(set);
    EXPECT_EQ(nullptr, TumbleMgr_GetActiveDominoSet());
    EXPECT_EQ(0u, TxGetDominoSetCount());
    // A null object is accepted, so callers need no check of their own.
    TumbleMgr_DestroyObject(nullptr);
    TumbleMgr_Destroy();
}

TEST(TumbleMgrRegistry, ForwardingExportsGiveTheirFixedValuesWithoutALevelAndLogNothing)
{
    // TumbleMgr_Init is not called here: it logs a notice, and the test ends by expecting that the
    // console has received no lines at all.
    RecordingConsole console;
    TumbleMgr_AddConsole(console.Get());
    // Every fixed answer below depends on there being no active level, so the test stops here if
    // an earlier one left its level behind.
    ASSERT_EQ(nullptr, TumbleMgr_GetActiveDominoSet());
    CTxWorldObjectIterator iterator;
    _TXVARIANT out{};
    // Starts as a non-empty type so that the later check for 0 proves the failed call wrote to the
    // record.
    out.type = TXVAR_LONG;
    const _TXVARIANT value{};

    EXPECT_EQ(0xFFFFFFFFu, TumbleMgr_UnselectAll());
    EXPECT_EQ(nullptr, TumbleMgr_GetFirstSelectedWorldObject(&iterator));
    EXPECT_EQ(nullptr, TumbleMgr_GetNextSelectedWorldObject(&iterator));
    EXPECT_EQ(-1, TumbleMgr_GetProperty("Anything", &out, &value));
    EXPECT_EQ(0u, out.type) << "the out record is cleared";
    EXPECT_EQ(0u, TumbleMgr_GetAllDominoCount());
    EXPECT_EQ(0.0f, TumbleMgr_GetElapsedTime());
    EXPECT_EQ(-1.0f, TumbleMgr_RollbackTo(3.0f));
    EXPECT_EQ(-1, TumbleMgr_BeginSimulation());
    EXPECT_EQ(-1, TumbleMgr_EndSimulation(1));
    EXPECT_EQ(nullptr, TumbleMgr_GetWorldModel());
    EXPECT_EQ(0xFFFFFFFFu, TumbleMgr_Select(nullptr, 1));
    EXPECT_EQ(0u, TumbleMgr_GetObjectType(nullptr));
    EXPECT_EQ(0xFFFFFFFFu, TumbleMgr_GetNewGroupID(nullptr));
    EXPECT_EQ(0xFFFFFFFFu, TumbleMgr_GetNewTemplateGroupID(nullptr));
    EXPECT_EQ(nullptr, TumbleMgr_GetGroup(nullptr, 1));
    EXPECT_EQ(nullptr, TumbleMgr_GetTemplateGroup(nullptr, 1));
    // These exports return nothing to compare. The test shows that they come back without a level
    // and that the console is still empty at the end.
    TumbleMgr_Render();
    TumbleMgr_SetProperty("Anything", &value);
    TumbleMgr_DeleteProperty("Anything");
    TumbleMgr_SetNewGroupIDCeiling(nullptr, 4);
    TumbleMgr_SetNewTemplateGroupIDCeiling(nullptr, 4);
    TumbleMgr_InvalidateActiveEnvironment();
    TumbleMgr_RefreshActiveEnvironment(1);
    EXPECT_EQ(nullptr, TumbleMgr_GetWorldDominoModel());
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    T_ZELArray<CTxDomino*> dominoes;
    TumbleMgr_AddDominoes(1, identity, &dominoes, 1);
    EXPECT_EQ(0u, dominoes.GetSize());
    EXPECT_EQ(nullptr, TumbleMgr_ImportMesh(nullptr, 1, identity));
    // A non-zero start value, so the 0 read afterwards shows that the failed export still writes
    // the size.
    std::uint32_t size = 77;
    EXPECT_EQ(-1, TumbleMgr_ExportMeshToMemory(3, nullptr, &size, 0, 3, identity)) << "no level exports nothing";
    EXPECT_EQ(0u, size);
    EXPECT_EQ(nullptr, TumbleMgr_AddObjective("Reach the top", identity));
    EXPECT_EQ(nullptr, TumbleMgr_AddPulleyCtrlPoint());
    EXPECT_EQ(nullptr, TumbleMgr_AddPulleyRopeSegment(nullptr, nullptr));
    EXPECT_EQ(nullptr, TumbleMgr_AddCheckpoint(identity));
    EXPECT_EQ(nullptr, TumbleMgr_AddHint("Look left", identity));
    EXPECT_EQ(nullptr, TumbleMgr_AddFlyByPoint(identity));
    EXPECT_EQ(nullptr, TumbleMgr_AddChasePoint(identity));
    TumbleMgr_SetOverheadCameraMatrix(identity);
    TumbleMgr_AddDominoesToAOTemplate(nullptr, 1, identity, &dominoes, 1);
    EXPECT_EQ(0u, TumbleMgr_GetTemplateAllDominoCount(nullptr));
    EXPECT_EQ(nullptr, TumbleMgr_EnsureAOTemplateScript(nullptr));
    EXPECT_TRUE(console.Lines().empty());
    EXPECT_TRUE(console.Records().empty());
    TumbleMgr_Destroy();
}

TEST(TumbleMgrRegistry, TheEditorsExportsReachTheActiveLevelAndTheGivenTemplate)
{
    TumbleMgr_Init();
    CTxBasicDominoSet* set = TumbleMgr_CreateDominoSet();
    ASSERT_NE(nullptr, set);
    TumbleMgr_SetActiveDominoSet(set);
    EXPECT_EQ(set->GetDominoModel(), TumbleMgr_GetWorldDominoModel());

    // Pulley points named after their kind, each unique; one rope per pair of points.
    CTxCordCtrlPoint* top = TumbleMgr_AddPulleyCtrlPoint();
    CTxCordCtrlPoint* bottom = TumbleMgr_AddPulleyCtrlPoint();
    ASSERT_NE(nullptr, top);
    ASSERT_NE(nullptr, bottom);
    EXPECT_STREQ("PulleyCtrlPt", top->GetName());
    // Both points ask for the same base name, so the second must be given a different one.
    EXPECT_STRNE(top->GetName(), bottom->GetName());
    EXPECT_NE(top->GetID(), bottom->GetID());
    CTxCordSegment* rope = TumbleMgr_AddPulleyRopeSegment(top, bottom);
    ASSERT_NE(nullptr, rope);
    EXPECT_STREQ("PulleyRopeSegment", rope->GetName());
    EXPECT_EQ(set, rope->GetWorld());
    // The order of the two ends does not matter: bottom to top counts as the same pair as top to
    // bottom.
    EXPECT_EQ(nullptr, TumbleMgr_AddPulleyRopeSegment(bottom, top)) << "the pair is joined already";
    EXPECT_EQ(nullptr, TumbleMgr_AddPulleyRopeSegment(top, nullptr));

    // The property walk is the iterator's own.
    set->SetProperty("Gravity", CTxVariant(9.8f));
    CTxObjectPropIterator properties(set);
    int walked = 0;
    for (CTxProperty* property = TumbleMgr_GetFirstProperty(properties); property != nullptr;
         property = TumbleMgr_GetNextProperty(properties))
        ++walked;
    // A fresh iterator is used because the first one has already been walked to its end.
    CTxObjectPropIterator again(set);
    int expected = 0;
    for (CTxProperty* property = again.GetFirstProperty(); property != nullptr; property = again.GetNextProperty())
        ++expected;
    EXPECT_EQ(expected, walked);
    // Without this check, two walks that both found nothing would agree at 0 and pass.
    EXPECT_GT(walked, 0);

    // A template's dominoes and script through its exports.
    auto* machineTemplate = new CTxMachineTemplate(nullptr, "Ramp", nullptr, nullptr, nullptr, nullptr, nullptr);
    // Two matrices of 16 floats laid end to end, matching the count of 2 passed below. The second
    // differs only at index 29, which is 16 + 13, where it holds an offset of 2, so the two
    // placements do not coincide.
    float matrices[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                          1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1};
    T_ZELArray<CTxDomino*> made;
    TumbleMgr_AddDominoesToAOTemplate(machineTemplate, 2, matrices, &made, 1);
    EXPECT_EQ(made.GetSize(), TumbleMgr_GetTemplateAllDominoCount(machineTemplate));
    EXPECT_EQ(machineTemplate->GetAllDominoCount(), TumbleMgr_GetTemplateAllDominoCount(machineTemplate));
    EXPECT_EQ(nullptr, TumbleMgr_EnsureAOTemplateScript(machineTemplate)) << "no library named";
    machineTemplate->Release();
    TumbleMgr_DestroyObject(set);
    TumbleMgr_Destroy();
}

TEST(TumbleMgrRegistry, TheCameraExportsAddToTheActiveLevel)
{
    TumbleMgr_Init();
    CTxBasicDominoSet* set = TumbleMgr_CreateDominoSet();
    ASSERT_NE(nullptr, set);
    TumbleMgr_SetActiveDominoSet(set);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    CTxCheckpoint* first = TumbleMgr_AddCheckpoint(identity);
    CTxCheckpoint* second = TumbleMgr_AddCheckpoint(identity);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first->GetKey(), second->GetKey()) << "each takes the next free key";
    EXPECT_EQ(set, first->GetWorld());
    EXPECT_NE(nullptr, TumbleMgr_AddHint("Look left", identity));
    CTxFlyByPoint* flyBy = TumbleMgr_AddFlyByPoint(identity);
    CTxFlyByPoint* chase = TumbleMgr_AddChasePoint(identity);
    ASSERT_NE(nullptr, flyBy);
    ASSERT_NE(nullptr, chase);
    // Fly-by and chase points share one class, so the hint is what tells them apart.
    EXPECT_NE(flyBy->GetHint(), chase->GetHint());
    TumbleMgr_SetOverheadCameraMatrix(identity);
    TumbleMgr_DestroyObject(set);
    TumbleMgr_Destroy();
}

TEST(TumbleMgrRegistry, GetPropertyAnswersTheStoredValueOrTheDefault)
{
    TumbleMgr_Init();
    CTxBasicDominoSet* set = TumbleMgr_CreateDominoSet();
    TumbleMgr_SetActiveDominoSet(set);
    CTxVariant stored(42L);
    TumbleMgr_SetProperty("Stored", &stored.GetRecord());

    CTxVariant fallback("fallback");
    // The cases cover both choices: a stored value wins whether or not a default is given, and a
    // missing one gives the default with result 0, or -1 and an empty record when there is no
    // default.
    struct Case
    {
        const char* name;
        const _TXVARIANT* defaultValue;
        int result;
        ZELDWORD type;
    } cases[] = {
        {"Stored", nullptr, 0, TXVAR_LONG},
        {"Stored", &fallback.GetRecord(), 0, TXVAR_LONG},
        {"Missing", &fallback.GetRecord(), 0, TXVAR_STRING},
        {"Missing", nullptr, -1, TXVAR_EMPTY},
    };
    for (const Case& c : cases)
    {
        _TXVARIANT out{};
        // No case expects this type, so a matching type afterwards must have been written by the
        // call.
        out.type = TXVAR_DOUBLE;
        EXPECT_EQ(c.result, TumbleMgr_GetProperty(c.name, &out, c.defaultValue)) << c.name;
        EXPECT_EQ(c.type, out.type) << c.name;
        if (c.type == TXVAR_LONG)
        {
            EXPECT_EQ(42, out.value.lVal);
        }
        if (c.type == TXVAR_STRING)
        {
            // The answer points into the default's own data, so the caller must keep the default
            // alive for as long as it uses the answer.
            EXPECT_EQ(fallback.GetRecord().value.pVal, out.value.pVal) << "the default's data, not a copy";
        }
    }
    // A null out record gives -1 even though the property exists.
    EXPECT_EQ(-1, TumbleMgr_GetProperty("Stored", nullptr, nullptr));
    TumbleMgr_DeleteProperty("Stored");
    _TXVARIANT out{};
    EXPECT_EQ(-1, TumbleMgr_GetProperty("Stored", &out, nullptr));
    // With a level active and nothing selected the answer is 0, unlike the 0xFFFFFFFF given
    // without a level.
    EXPECT_EQ(0u, TumbleMgr_UnselectAll());
    EXPECT_EQ(0u, TumbleMgr_GetAllDominoCount());
    TumbleMgr_DestroyObject(set);
    TumbleMgr_Destroy();
}

TEST(TumbleMgrRegistry, LinkedFilesCountLinksByTheirStoredName)
{
    // The process id in the name keeps test processes running at the same time from sharing one
    // registry file.
    const std::string registry =
        (std::filesystem::temp_directory_path() / ("tumblemgr_registry_" + std::to_string(getpid()) + ".ini")).string();
    setenv("OSTRANE_REGISTRY", registry.c_str(), 1);
    // This is the folder the %%InstallPath%% marker stands for, so the marker path and the full
    // path used below name the same file.
    zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, "TumblixTest", "InstallPath", "/games/tumblix/");
    zelSetDefaultSysPath("TumblixTest", "tumblix.ini");
    TumbleMgr_Init();

    const char* path = "/games/tumblix/Data/a.set";
    TumbleMgr_LinkedFileAddRef(path);
    TumbleMgr_LinkedFileAddRef(path);
    EXPECT_EQ(2, TumbleMgr_LinkedFileGetRefCount(path));
    // The same file written through the install folder marker is the same record.
    EXPECT_EQ(2, TumbleMgr_LinkedFileGetRefCount("%%InstallPath%%/Data/a.set"));
    TumbleMgr_LinkedFileRelease(path);
    EXPECT_EQ(1, TumbleMgr_LinkedFileGetRefCount(path));
    TumbleMgr_LinkedFileRelease(path);
    EXPECT_EQ(0, TumbleMgr_LinkedFileGetRefCount(path));
    // One release more than there were references: the count goes 2, 1, 0 and then stays at 0
    // instead of turning negative.
    TumbleMgr_LinkedFileRelease(path);
    EXPECT_EQ(0, TumbleMgr_LinkedFileGetRefCount(path));

    EXPECT_EQ(0, TumbleMgr_LinkedFileGetRefCount(nullptr));
    EXPECT_EQ(0, TumbleMgr_LinkedFileGetRefCount("/games/tumblix/Data/unknown.set"));
    // Null paths are ignored by both calls, just as the count for null is 0.
    TumbleMgr_LinkedFileAddRef(nullptr);
    TumbleMgr_LinkedFileRelease(nullptr);

    // The end of the core lets go of the records still listed (the leak check sees the rest).
    TumbleMgr_LinkedFileAddRef("/games/tumblix/Data/b.set");
    TumbleMgr_Destroy();
    // The reference added just before was never released, so a count of 0 shows that
    // TumbleMgr_Destroy dropped the record.
    EXPECT_EQ(0, TumbleMgr_LinkedFileGetRefCount("/games/tumblix/Data/b.set"));
    std::filesystem::remove(registry);
}

TEST(TumbleMgrRegistry, AddParrotNeedsALevelThatKeepsParrotsANameAndAMatrix)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    TumbleMgr_Init();
    EXPECT_EQ(nullptr, TumbleMgr_AddParrot("Pimento", identity)); // no active level
    // The base class is built directly, because TumbleMgr_CreateDominoSet returns a CDominoSet,
    // the kind that has a parrot count.
    auto* plain = new CTxBasicDominoSet();
    TumbleMgr_SetActiveDominoSet(plain);
    EXPECT_EQ(nullptr, TumbleMgr_AddParrot("Pimento", identity)); // a level without parrots
    // The active level is cleared before the test gives up its reference, so the registry is not
    // left pointing at a released level.
    TumbleMgr_SetActiveDominoSet(nullptr);
    plain->Release();
    CTxBasicDominoSet* level = TumbleMgr_CreateDominoSet();
    TumbleMgr_SetActiveDominoSet(level);
    EXPECT_EQ(nullptr, TumbleMgr_AddParrot(nullptr, identity));
    EXPECT_EQ(nullptr, TumbleMgr_AddParrot("Pimento", nullptr));
    // The two refused calls must not leave a half-made parrot in the level.
    EXPECT_EQ(0u, static_cast<CDominoSet*>(level)->GetParrotCount());
    TumbleMgr_DestroyObject(level);
    TumbleMgr_Destroy();
}
