// The stock assets: lent and cached materials and models, named materials through the registry,
// balloons by index, the system scripts, the reshaped gear socket and the level's stock models.
#include <string>

#include "TxPieceModels.h"
#include "TxResources.h"
#include "TxStockAssets.h"
#include "world/world_fixture.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"

// Brings the stock assets up and down around each test, on top of the world that WorldTest
// supplies, so no test relies on assets another one loaded.
class StockAssetTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The assets need the world's video module and registry, so they start after the world and
        // TearDown stops them before it goes.
        TxStockAssetsInit();
    }
    void TearDown() override
    {
        TxStockAssetsShutdown();
        WorldTest::TearDown();
    }
};

TEST_F(StockAssetTest, CachedAssetsAreLoadedOnceAndLent)
{
    struct Case
    {
        const char* name;
        // The getters return either materials or models, so captureless lambdas cast each result
        // to void* and one function pointer type serves the whole table.
        void* (*get)();
    };
    const Case cases[] = {
        {"domino", [] { return static_cast<void*>(TumbleMgr_GetDominoMaterial()); }},
        {"checkpoint", [] { return static_cast<void*>(TumbleMgr_GetCheckpointMaterial()); }},
        {"rope", [] { return static_cast<void*>(TumbleMgr_GetDefaultRopeMaterial()); }},
        {"gradient", [] { return static_cast<void*>(TumbleMgr_GetRadialGradient()); }},
        {"menu new", [] { return static_cast<void*>(TumbleMgr_GetMenuNewMaterial()); }},
        {"skin", [] { return static_cast<void*>(TumbleMgr_GetUISkinModel()); }},
        {"gear socket", [] { return static_cast<void*>(TumbleMgr_GetGearSocketModel()); }},
        {"cage", [] { return static_cast<void*>(TumbleMgr_GetParrotCageModel()); }},
        {"balloon 1", [] { return static_cast<void*>(TumbleMgr_GetThoughtBalloonMaterial(1)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        void* first = c.get();
        // Stops the test on null, because two null answers would compare equal on the next line
        // and pass for a cached asset.
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(first, c.get());
    }
    // Named materials live in the registry under their names.
    EXPECT_EQ(static_cast<void*>(TumbleMgr_GetDominoMaterial()), video->gfxGetMaterial("DOMINO"));
    EXPECT_EQ(static_cast<void*>(TumbleMgr_GetCheckpointMaterial()), video->gfxGetMaterial("CHECKPOINTSPHERE"));
    EXPECT_EQ(static_cast<void*>(TumbleMgr_GetDefaultRopeMaterial()), video->gfxGetMaterial("DEFAULTROPE"));
    // The interface skin's and the cage's materials are registered before their models.
    EXPECT_NE(nullptr, video->gfxGetMaterial("ASHSEN_2.GIF"));
    EXPECT_NE(nullptr, video->gfxGetMaterial("INVDOMIN.BMP"));
    EXPECT_NE(nullptr, video->gfxGetMaterial("BIRDCAGE.JPG"));
    // The level's domino material is the stock one without an override.
    EXPECT_EQ(static_cast<void*>(TumbleMgr_GetDominoMaterial()), set->GetDominoModelMaterial());
}

TEST_F(StockAssetTest, IndexedAssetsAnswerNullOrEmptyOutsideTheirRange)
{
    // Valid indexes run from 0 to 9: the cases are one below, the first one past the end and one
    // far beyond.
    for (int index : {-1, 10, 1000})
        EXPECT_EQ(nullptr, TumbleMgr_GetThoughtBalloonMaterial(index)) << index;
    for (int index = 0; index < 10; ++index)
        EXPECT_NE(nullptr, TumbleMgr_GetThoughtBalloonMaterial(index)) << index;

    struct Script
    {
        int value;
        std::uint32_t id;
    };
    // The resource number falls as the value rises, 167 minus the value, so 0 gives 167 and 2
    // gives 165.
    for (const Script& s : {Script{0, 167}, Script{1, 166}, Script{2, 165}})
    {
        const CZelString text = TumbleMgr_GetSystemLuaScript(s.value);
        // Checked apart from the comparison, since two empty texts would be equal and hide a
        // resource that failed to load.
        EXPECT_NE(0u, text.GetLength()) << s.value;
        EXPECT_EQ(std::string(LoadResourceText(s.id).GetString()), std::string(text.GetString())) << s.value;
    }
    for (int value : {3, -1})
        EXPECT_EQ(0u, TumbleMgr_GetSystemLuaScript(value).GetLength()) << value;

    // Destroying the parrot models also lets go of the ten cached balloons.
    CZelVMaterial* balloon = TumbleMgr_GetThoughtBalloonMaterial(3);
    ASSERT_NE(nullptr, balloon);
    // The test's own reference keeps the balloon alive past the destroy call, so its count can
    // still be read. The count must fall by exactly one, the cache's share: 2 becomes 1 if nobody
    // else holds it.
    const int held = balloon->AddRef();
    TumbleMgr_DestroyParrotModels();
    EXPECT_EQ(held - 1, balloon->GetRefCount());
    balloon->Release();

    // Runs before the load below, while the slots are still unfilled, and steps one past both
    // ends, so -1 and TX_STOCK_MATERIAL_COUNT answer null like the rest.
    for (int slot = -1; slot <= TX_STOCK_MATERIAL_COUNT; ++slot)
        EXPECT_EQ(nullptr, TumbleMgr_GetStockMaterial(slot)) << "slot " << slot << " never filled";
    TxStockAssetsLoadStockMaterials();
    EXPECT_NE(nullptr, TumbleMgr_GetStockMaterial(TX_STOCK_MATERIAL_BUTTON_FACE));
    EXPECT_EQ(nullptr, TumbleMgr_GetStockMaterial(TX_STOCK_MATERIAL_COUNT));
}

TEST_F(StockAssetTest, ModelsCarryTheirPartsAndTheGearSocketIsMerged)
{
    CZelVModel* socket = TumbleMgr_GetGearSocketModel();
    ASSERT_NE(nullptr, socket);
    EXPECT_NE(nullptr, socket->GetSubdivision("GearSocket"));
    // The separate parts must no longer be found by name once they are merged into GearSocket.
    for (const char* gone : {"Cylinder01", "Cylinder02", "Cylinder03", "Tube01"})
        EXPECT_EQ(nullptr, socket->GetSubdivision(gone)) << gone;
    CZelVModel* cage = TumbleMgr_GetParrotCageModel();
    ASSERT_NE(nullptr, cage);
    EXPECT_NE(nullptr, cage->GetSubdivision("Cage"));
    EXPECT_NE(nullptr, cage->GetSubdivision("CageDoor"));

    // The level's unit cube comes from the core's resources.
    set->EnsureUnitCubeModel();
    EXPECT_NE(nullptr, set->GetUnitCubeModel());
}

TEST_F(StockAssetTest, TheRealPieceModelsLoadWithTheirPartNames)
{
    struct Piece
    {
        CZelVModel* (*get)();
        // Both the subdivision looked up in the loaded model and the label on a failure.
        const char* part;
    };
    const Piece pieces[] = {{TumbleMgr_GetFlatTrackModel, "FlatTrack"},
                            {TumbleMgr_GetStartTrackModel, "StartTrack"},
                            {TumbleMgr_GetCurveTrackModel, "CurveTrack"},
                            {TumbleMgr_GetUncarvedTrackModel, "Uncarved"},
                            {GetRopeModel, "Rope"}};
    for (const Piece& piece : pieces)
    {
        CZelVModel* model = piece.get();
        ASSERT_NE(nullptr, model) << piece.part;
        EXPECT_NE(nullptr, model->GetSubdivision(piece.part)) << piece.part;
    }
}
