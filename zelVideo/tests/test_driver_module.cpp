// The test driver loaded as a video module by name, the way hosts load a video driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "zelEngineContainer.h"
#include "zelMemoryStream.h"
#include "zelVMaterial.h"
#include "zelVideoEngine.h"
#include "zelVideoInit.h"

namespace
{

std::string ModulePath()
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    return std::string(stage ? stage : ".") + "/zelvideotest";
}

TEST(VideoTestModule, CreatesAndDestroysAnEngineThroughItsExports)
{
    zelVideoInit();
    {
        CZelEngineContainer container(ModulePath().c_str(), "CreateVideoEngine", "DestroyVideoEngine");
        auto* engine = dynamic_cast<CZelVideoEngine*>(container.GetEngine());
        ASSERT_NE(engine, nullptr);
        engine->Init();
        EXPECT_EQ(engine->GetInternalImageFormat(1), 4); // PNG with alpha
        EXPECT_EQ(engine->GetInternalImageFormat(0), 1); // BMP without
        CZelVMaterial* material = engine->CreateMaterial("module material", nullptr, nullptr);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(engine->GetMaterial("module material"), material);
        material->Release(); // the registry keeps it until the engine is destroyed
        CZelVContext* context = engine->CreateContext(nullptr);
        ASSERT_NE(context, nullptr);
        engine->DestroyContext(context);
    }
    zelVideoDestroy();
}

} // namespace
