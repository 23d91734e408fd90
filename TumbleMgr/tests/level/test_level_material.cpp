// The material a level's shared domino model is drawn with: its override when the video module
// knows it.
#include <cstring>

#include "world/world_fixture.h"

namespace
{

int gMarble;

// Knows one material, "Marble".
class MarbleVideo : public RecordingVideo
{
public:
    using RecordingVideo::RecordingVideo;
    void* gfxGetMaterial(const char* name) override
    {
        return name != nullptr && std::strcmp(name, "Marble") == 0 ? &gMarble : nullptr;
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
        EXPECT_EQ(level.GetDominoModelMaterial(), nullptr); // no stock material yet
        level.SetProperty("DominoMaterialOverride", CTxVariant("Marble"));
        EXPECT_EQ(level.GetDominoModelMaterial(), &gMarble);
        level.SetProperty("DominoMaterialOverride", CTxVariant("Slate"));
        EXPECT_EQ(level.GetDominoModelMaterial(), nullptr);
    }
    TumbleMgr_SetVideoModule(video);
    marbleVideo->Release();
}
