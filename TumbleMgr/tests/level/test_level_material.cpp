// The material a level's shared domino model is drawn with: its override when the video module
// knows it.
#include <cstring>

#include "TxStockAssets.h"
#include "world/world_fixture.h"

namespace
{

int gMarble;

// Knows one material of its own, "Marble", besides the engine's.
class MarbleVideo : public RecordingVideo
{
public:
    using RecordingVideo::RecordingVideo;
    void* gfxGetMaterial(const char* name) override
    {
        if (name != nullptr && std::strcmp(name, "Marble") == 0)
            return &gMarble;
        return RecordingVideo::gfxGetMaterial(name);
    }
};

} // namespace

class LevelMaterial : public WorldTest
{
};

TEST_F(LevelMaterial, OverrideNamesAMaterialTheVideoModuleKnows)
{
    auto* marbleVideo = new MarbleVideo(engine);
    TumbleMgr_SetVideoModule(marbleVideo);
    {
        CTxBasicDominoSet level;
        // Without an override, or with one the video module does not know: the stock material.
        void* stock = TumbleMgr_GetDominoMaterial();
        EXPECT_NE(stock, nullptr);
        EXPECT_EQ(level.GetDominoModelMaterial(), stock);
        level.SetProperty("DominoMaterialOverride", CTxVariant("Marble"));
        EXPECT_EQ(level.GetDominoModelMaterial(), &gMarble);
        level.SetProperty("DominoMaterialOverride", CTxVariant("Slate"));
        EXPECT_EQ(level.GetDominoModelMaterial(), stock);
    }
    TumbleMgr_SetVideoModule(video);
    marbleVideo->Release();
}
