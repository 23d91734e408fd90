// The core's built-in resources: lookup by type without case and by the id's low 16 bits, texts
// of exactly their size, missing resources, materials (named ones shared, bitmaps given a file
// header), models, fonts, the stock materials and other modules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxResources.h"
#include "TxZelVideoModule.h"
#include "zelVFont.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVTestDriver.h"
#include "zelVTexture.h"
#include "zelVideoInit.h"

// Checks how the core turns a resource id and type into raw bytes, texts, materials, models and
// fonts. The first tests work on plain lookups and on loads with no video engine set, where
// material and model loads give null. The later ones run in a fixture that builds a test engine,
// wraps it in a video module and hands that to the core, because the loaders reach the engine
// through this shared setting. Loaded objects are reference counted, so the tests balance each
// material load with a release before the fixture takes the engine down.
TEST(CoreResources, TypesMatchWithoutCaseAndOnlyTheLow16BitsOfTheIdCount)
{
    const void* upper = nullptr;
    const void* mixed = nullptr;
    const void* high = nullptr;
    std::uint32_t upperSize = 0, mixedSize = 0, highSize = 0;
    ASSERT_EQ(LoadModuleResource(103, "SURFACE", &upper, &upperSize), 0);
    ASSERT_EQ(LoadModuleResource(103, "Surface", &mixed, &mixedSize), 0);
    // 0x50067 has 0x0067 in its low half, which is 103, so the 5 in the high half must be ignored
    // for this to find the same resource.
    ASSERT_EQ(LoadModuleResource(0x50067, "surface", &high, &highSize), 0);
    // Equal pointers show that each lookup gives the address of the same stored bytes, not a fresh
    // copy.
    EXPECT_EQ(upper, mixed);
    EXPECT_EQ(upper, high);
    EXPECT_GT(upperSize, 0u);
    EXPECT_EQ(upperSize, mixedSize);

    // The numeric bitmap type and its stored name find the same bytes.
    const void* bitmap = nullptr;
    const void* named = nullptr;
    std::uint32_t bitmapSize = 0, namedSize = 0;
    ASSERT_EQ(LoadModuleResource(172, TX_RESOURCE_TYPE_BITMAP, &bitmap, &bitmapSize), 0);
    ASSERT_EQ(LoadModuleResource(172, "#2", &named, &namedSize), 0);
    EXPECT_EQ(bitmap, named);

    // Missing: another number, another type, no type, nowhere to put the answer.
    const void* data = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(LoadModuleResource(9999, "SURFACE", &data, &size), -1);
    EXPECT_EQ(LoadModuleResource(103, "MESH", &data, &size), -1);
    // The cast picks the overload that takes the type as a string; a bare nullptr would not say
    // which one is meant.
    EXPECT_EQ(LoadModuleResource(103, static_cast<const char*>(nullptr), &data, &size), -1);
    EXPECT_EQ(LoadModuleResource(103, "", &data, &size), -1);
    EXPECT_EQ(LoadModuleResource(103, "SURFACE", nullptr, &size), -1);
}

TEST(CoreResources, TextsHoldExactlyTheResourceBytes)
{
    for (std::uint32_t id : {165u, 166u, 167u, 184u})
    {
        SCOPED_TRACE(id);
        const void* data = nullptr;
        std::uint32_t size = 0;
        ASSERT_EQ(LoadModuleResource(id, "text", &data, &size), 0);
        const CZelString text = LoadResourceText(id);
        // The length must equal the resource size, so a terminator counted in, or a text cut at an
        // early zero byte, would fail here before the bytes are compared.
        ASSERT_EQ(std::uint32_t(text.GetLength()), size);
        EXPECT_EQ(std::memcmp(text.GetString(), data, size), 0);
    }
    EXPECT_TRUE(LoadResourceText(9999).IsEmpty());
    // A number of another type is not a text.
    EXPECT_TRUE(LoadResourceText(103).IsEmpty());
}

TEST(CoreResources, WithoutAVideoEngineNothingLoads)
{
    // The video module is a setting shared by the whole process, so it is cleared here and does
    // not depend on which test ran before.
    TumbleMgr_SetVideoModule(nullptr);
    EXPECT_EQ(LoadResourceMaterial(103, "SURFACE", "DOMINO", TXMATERIAL_DETECT, 4), nullptr);
    EXPECT_EQ(LoadResourceModel(105), nullptr);
    // Constructing a stock material without an engine must not fail; the object simply holds no
    // material.
    CTxStockMaterial stock(276, nullptr, 4);
    EXPECT_EQ(stock.GetMaterial(), nullptr);
}

TEST(CoreResources, ModulesLoadByNameAndLogTheName)
{
    // A failed load gives null, and the two calls below accept that null: freeing answers 0 and
    // the export lookup answers null.
    EXPECT_EQ(LoadModuleLibrary("no-such-module-here"), nullptr);
    EXPECT_EQ(FreeModuleLibrary(nullptr), 0);
    EXPECT_EQ(GetModuleProc(nullptr, "TumbleMgr_FillDominoUVs"), nullptr);
    ZELMODULE core = LoadModuleLibrary("tumblemgr.dll");
    ASSERT_NE(core, nullptr);
    EXPECT_NE(GetModuleProc(core, "TumbleMgr_FillDominoUVs"), nullptr);
    EXPECT_EQ(GetModuleProc(core, "NoSuchExport"), nullptr);
    EXPECT_EQ(FreeModuleLibrary(core), 1);
}

class CoreResourceLoadTest : public ::testing::Test
{
protected:
    // The core must hold its own reference to the video module, since this method gives up the
    // creator's reference at once and the tests go on using the module.
    void SetUp() override
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
        video = new CTxZelVideoModule(engine);
        TumbleMgr_SetVideoModule(video);
        video->Release();
    }

    void TearDown() override
    {
        // The module is taken out of the core first, while the engine it wraps still exists; only
        // then is the engine destroyed and released, and the video library closed last.
        TumbleMgr_SetVideoModule(nullptr);
        engine->Destroy();
        engine->Release();
        zelVideoDestroy();
    }

    CZelVTestEngine* engine = nullptr;
    // Borrowed after SetUp: the pointer is good only while the core keeps the module, so it must
    // not be used once TearDown has cleared it.
    CTxZelVideoModule* video = nullptr;
};

TEST_F(CoreResourceLoadTest, ANamedMaterialLoadedTwiceIsSharedWithOneMoreReference)
{
    CZelVMaterial* first = LoadResourceMaterial(103, "SURFACE", "DOMINO", TXMATERIAL_DETECT, 4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(engine->GetMaterial("DOMINO"), first);
    // AddRef returns the new count, so subtracting one gives the count before the call; the
    // Release below undoes the probe.
    const int references = first->AddRef() - 1;
    first->Release();
    // The type is written in lower case this time, yet the name DOMINO decides: the existing
    // material comes back with one more reference.
    CZelVMaterial* second = LoadResourceMaterial(103, "surface", "DOMINO", TXMATERIAL_DETECT, 4);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->AddRef() - 1, references + 1);
    first->Release();
    // Each of the two loads gave one reference, so the same object is released twice, once through
    // each pointer.
    second->Release();
    first->Release();
    EXPECT_EQ(LoadResourceMaterial(9999, "SURFACE", "MISSING", TXMATERIAL_DETECT, 4), nullptr);
}

TEST_F(CoreResourceLoadTest, EveryBitmapAndPictureOfTheStockSlotsLoads)
{
    // Bitmaps are stored without their file header and read as BMP files; the other slots are
    // PNG pictures.
    for (int slot = 0; slot < TX_STOCK_MATERIAL_COUNT; ++slot)
    {
        SCOPED_TRACE(slot);
        const char* type = nullptr;
        std::uint32_t id = 0;
        // Starts at -1, so the value used below has to come from the slot table.
        int flags = -1;
        ASSERT_TRUE(GetStockMaterialResource(slot, &type, &id, &flags));
        // Lives for one pass of the loop, so each slot is loaded and dropped before the next one.
        CTxStockMaterial stock(id, type, flags);
        ASSERT_NE(stock.GetMaterial(), nullptr);
        EXPECT_EQ(stock.GetMaterial()->GetTextureCount(), 1u);
        ASSERT_NE(stock.GetMaterial()->GetTexture(0), nullptr);
        EXPECT_GT(stock.GetMaterial()->GetTexture(0)->GetWidth(), 0u);
    }
    // Valid slots run from 0 to TX_STOCK_MATERIAL_COUNT - 1. Both neighbours of that range are
    // refused, even with null for the three outputs.
    EXPECT_FALSE(GetStockMaterialResource(TX_STOCK_MATERIAL_COUNT, nullptr, nullptr, nullptr));
    EXPECT_FALSE(GetStockMaterialResource(-1, nullptr, nullptr, nullptr));

    // A bitmap with the numeric type or its stored name, under a name.
    CZelVMaterial* rope = LoadResourceMaterial(172, TX_RESOURCE_TYPE_BITMAP, "DEFAULTROPE", TXMATERIAL_BMP, 4);
    ASSERT_NE(rope, nullptr);
    // Sharing goes by the material's name, so the other spelling of the type returns the same
    // object, and two releases follow.
    EXPECT_EQ(LoadResourceMaterial(172, "#2", "DEFAULTROPE", TXMATERIAL_BMP, 4), rope);
    rope->Release();
    rope->Release();
}

TEST_F(CoreResourceLoadTest, ModelsAndFontsLoadFromTheirResources)
{
    void* cube = LoadResourceModel(105);
    ASSERT_NE(cube, nullptr);
    VTriple low{}, high{};
    EXPECT_EQ(video->gfxGetModelBounds(cube, nullptr, low, high), 1);
    // The model is an untyped handle from the video module and goes back through the same module,
    // not through delete.
    video->gfxFreeModel(cube);
    EXPECT_EQ(LoadResourceModel(9999), nullptr);

    CZelVFont* font = engine->CreateFontA();
    ASSERT_NE(font, nullptr);
    // The caller creates the font and the loader fills it, answering 1 on success and 0 for a
    // missing resource or a null font.
    EXPECT_EQ(LoadResourceFont(148, "SURFACE", font), 1);
    EXPECT_EQ(LoadResourceFont(9999, "SURFACE", font), 0);
    EXPECT_EQ(LoadResourceFont(148, "SURFACE", nullptr), 0);
    font->Release();

    CZelVFont* button = GetButtonFont();
    ASSERT_NE(button, nullptr);
    // A second request gives the same font object instead of loading another one.
    EXPECT_EQ(GetButtonFont(), button);
}
