// The models a level manages itself: material replacement in its own model and the built-in unit
// cube, which the core cannot load while it carries no model resources.
#include "world/world_fixture.h"
#include "zelVMaterial.h"
#include "zelVStateNode.h"

class LevelModels : public WorldTest
{
};

TEST_F(LevelModels, ReplacingAMaterialSwapsEveryUseInTheLevelModel)
{
    CTxBasicDominoSet level;
    auto* oldMaterial = engine->CreateMaterial(nullptr, nullptr, nullptr);
    auto* newMaterial = engine->CreateMaterial(nullptr, nullptr, nullptr);
    level.ReplaceModelMaterial(oldMaterial, newMaterial); // no model yet: nothing happens
    level.SetModel(ModelWithParts({"Floor", "Wall"}), 1);
    int uses = 0;
    for (CZelVStateNode* node = level.GetModel()->GetFirstStateNode(); node != nullptr; node = node->GetNextState())
    {
        oldMaterial->AddRef(); // each use holds a reference
        node->SetMaterial(oldMaterial);
        ++uses;
    }
    ASSERT_GT(uses, 0);
    level.ReplaceModelMaterial(oldMaterial, newMaterial);
    EXPECT_EQ(level.GetModel()->MaterialInModel(oldMaterial), 0);
    EXPECT_EQ(level.GetModel()->MaterialInModel(newMaterial), 1);
    EXPECT_EQ(oldMaterial->AddRef(), 2); // every use gave its reference back
    oldMaterial->Release();
    EXPECT_EQ(newMaterial->AddRef(), 2 + uses);
    newMaterial->Release();
    level.SetModel(nullptr, 0);
    oldMaterial->Release();
    EXPECT_EQ(newMaterial->Release(), 0);
}

TEST_F(LevelModels, UnitCubeLoadsOnceFromTheCoreResource)
{
    CTxBasicDominoSet level;
    level.EnsureUnitCubeModel();
    void* cube = level.GetUnitCubeModel();
    EXPECT_NE(cube, nullptr);
    level.EnsureUnitCubeModel();
    EXPECT_EQ(level.GetUnitCubeModel(), cube);
    level.Unload();
    EXPECT_EQ(level.GetUnitCubeModel(), nullptr);
}
