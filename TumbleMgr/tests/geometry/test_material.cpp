// Material handles over the headless video engine: wrappers per layer and their references, the
// list growing with nulls, textures made from raw bits, colours; and material records.
#include <gtest/gtest.h>

#include "TumbleMgr.h"
#include "TxMaterial.h"
#include "TxZelVideoModule.h"
#include "zelVMaterial.h"
#include "zelVTestDriver.h"
#include "zelVTexture.h"
#include "zelVideoInit.h"

// Each test gets a fresh engine with a video module registered over it, because CTxMaterial is
// constructed without being handed either one. The raw pointers stay usable through the test body
// unless the test unregisters the module itself.
class MaterialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
        video = new CTxZelVideoModule(engine);
        // Registering has to come before the Release below, which gives up the reference from new.
        TumbleMgr_SetVideoModule(video);
        video->Release(); // the registry holds it
    }

    void TearDown() override
    {
        // Teardown runs against the order of SetUp: the module goes while the engine it was built
        // on still exists, and zelVideoDestroy, the partner of zelVideoInit, comes last.
        TumbleMgr_SetVideoModule(nullptr);
        engine->Destroy();
        engine->Release();
        zelVideoDestroy();
    }

    // A wrapper over a new 2 x 2 texture of the material.
    static CTxTexture* NewTexture(CTxMaterial& material)
    {
        // Four pixels of four bytes make 16 bytes, which agrees with the 32 bits per pixel passed
        // below.
        const unsigned char bits[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};
        return material.CreateTexture(2, 2, 32, bits);
    }

    CZelVTestEngine* engine = nullptr;
    CTxZelVideoModule* video = nullptr;
};

TEST_F(MaterialTest, SetTextureGrowsTheListWithNullsAndHoldsOneReferencePerLayer)
{
    CTxMaterial material;
    ASSERT_NE(material.GetInternalData(), nullptr);
    EXPECT_EQ(material.GetTextureCount(), 0u);
    CTxTexture* texture = NewTexture(material);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_EQ(texture->GetWidth(), 2u);

    // The list is empty here, so setting layer 3 makes it 3 + 1 = 4 long and leaves layers 0 to 2
    // null.
    material.SetTexture(3, texture);
    EXPECT_EQ(material.GetTextureCount(), 4u);
    for (ZELDWORD layer = 0; layer < 3; ++layer)
        EXPECT_EQ(material.GetTexture(layer), nullptr);
    EXPECT_EQ(material.GetTexture(3), texture);
    EXPECT_EQ(material.GetTexture(4), nullptr);
    EXPECT_EQ(material.GetInternalData()->GetTexture(3), texture->GetInternalData());

    // The caller's own reference and one each for layers 3 and 1 make 3; clearing layer 3 then
    // leaves 2.
    material.SetTexture(1, texture);
    EXPECT_EQ(texture->GetRefCount(), 3) << "two layers, two references";
    material.SetTexture(3, nullptr);
    EXPECT_EQ(texture->GetRefCount(), 2);
    material.SetTexture(1, texture);
    EXPECT_EQ(texture->GetRefCount(), 2) << "setting the wrapper that is there keeps it";
    // Gives up the reference that came from CreateTexture; the one left belongs to layer 1.
    texture->Release();
}

TEST_F(MaterialTest, WrappingAVideoMaterialWrapsEachLayer)
{
    CZelVMaterial* source = engine->CreateMaterial("two layers", nullptr, nullptr);
    CZelVTexture* first = source->CreateTexture();
    CZelVTexture* second = source->CreateTexture();
    source->SetTexture(0, first);
    source->SetTexture(1, second);
    first->Release();
    second->Release();
    // The count is taken as a baseline, so the test does not depend on how many references the
    // engine itself keeps.
    const int references = source->GetRefCount();
    {
        // The inner scope ends the wrapper's life before the count is compared again: one
        // reference more inside, none left over after.
        CTxMaterial material(source);
        EXPECT_EQ(source->GetRefCount(), references + 1);
        EXPECT_EQ(material.GetTextureCount(), 2u);
        ASSERT_NE(material.GetTexture(0), nullptr);
        ASSERT_NE(material.GetTexture(1), nullptr);
        EXPECT_EQ(material.GetTexture(0)->GetInternalData(), first);
        EXPECT_EQ(material.GetTexture(1)->GetInternalData(), second);
    }
    EXPECT_EQ(source->GetRefCount(), references);
    source->Release();
}

TEST_F(MaterialTest, ColoursAreTheVideoMaterialsKeptWithinZeroAndOne)
{
    CTxMaterial material;
    // Red 2 is cut to 1, green -1 is raised to 0, and blue 0.5 is in range and stays.
    material.SetAmbientColor(Color4{2, -1, 0.5f, 1});
    const Color4 ambient = material.GetAmbientColor();
    EXPECT_FLOAT_EQ(ambient.r, 1.0f);
    EXPECT_FLOAT_EQ(ambient.g, 0.0f);
    EXPECT_FLOAT_EQ(ambient.b, 0.5f);
    material.SetDiffuseColor(Color4{0.25f, 0.25f, 0.25f, 1});
    EXPECT_FLOAT_EQ(material.GetInternalData()->GetDiffuseColor().r, 0.25f);
    material.SetSpecularColor(Color4{0, 0, 0, 0.5f});
    EXPECT_FLOAT_EQ(material.GetSpecularColor().a, 0.5f);
}

TEST_F(MaterialTest, WithoutAVideoModuleThereIsNoMaterial)
{
    // The module must be gone before the material is constructed. TearDown passes null a second
    // time, so unregistering has to accept that.
    TumbleMgr_SetVideoModule(nullptr);
    CTxMaterial material;
    EXPECT_EQ(material.GetInternalData(), nullptr);
    EXPECT_EQ(material.GetTextureCount(), 0u);
    EXPECT_EQ(NewTexture(material), nullptr);
    material.SetTexture(1, nullptr);
    EXPECT_EQ(material.GetTexture(1), nullptr);
}

TEST(MaterialData, CopiesNameAndValuesTogether)
{
    CTxMaterialData data;
    EXPECT_STREQ(data.GetName(), "");
    EXPECT_EQ(data.GetNumber(), 0);
    data.SetName("oak");
    data.SetNumber(-7);
    int anything = 0;
    data.SetData(&anything);

    const CTxMaterialData copy(&data);
    CTxMaterialData assigned;
    assigned = copy;
    CTxMaterialData constructed(assigned);
    // The copies form a chain, data to copy to assigned to constructed, so a value lost by one way
    // of copying also shows in the ones after it.
    const CTxMaterialData* copies[] = {&copy, &assigned, &constructed};
    for (const CTxMaterialData* d : copies)
    {
        EXPECT_STREQ(d->GetName(), "oak");
        EXPECT_EQ(d->GetNumber(), -7);
        EXPECT_EQ(d->GetData(), &anything);
    }
    const CTxMaterialData empty(static_cast<const CTxMaterialData*>(nullptr));
    EXPECT_EQ(empty.GetData(), nullptr);
    // A null source leaves the record as it was instead of emptying it.
    assigned.Copy(nullptr);
    EXPECT_STREQ(assigned.GetName(), "oak");
}
