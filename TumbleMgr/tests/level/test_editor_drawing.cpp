// What the level draws for the editor's view: the selection forwarder's mask, the collision faces
// in one colour per object (none for scenic objects), and the laser's beam lines.
#include <string>
#include <vector>

#include "TxLaser.h"
#include "TxMatrix.h"
#include "TxVolume.h"
#include "dominoes/domino_fixture.h"
#include "zelVModel.h"

namespace
{
// Notes what the selection forwarder asks for.
class SelectionLevel : public DominoLevel
{
public:
    void DrawObjectSelections(int skipGrouped, int flags) override
    {
        ++draws;
        lastSkip = skipGrouped;
        lastFlags = static_cast<std::uint32_t>(flags);
    }
    int draws = 0;
    int lastSkip = -1;
    std::uint32_t lastFlags = 0;
};

class EditorDrawing : public DominoTest
{
protected:
    CTxWorldObject* Plain(const char* name, ETXPhysicsBodyType body, bool withVolume)
    {
        auto* object = new CTxWorldObject();
        object->SetName(name);
        level->AddWorldObject(object, 0);
        object->Release();
        object->SetPhysicsBodyType(body, 0);
        if (withVolume)
        {
            // The object takes the volume's reference.
            object->AddPhysicsVolume(new CTxBoxVolume(VTriple{0, 0, 0}, VTriple{1, 1, 1}));
        }
        return object;
    }

    CTxLaser* Laser()
    {
        auto* laser = new CTxLaser();
        laser->SetName("Laser");
        level->AddWorldObject(laser, 0);
        laser->Release();
        float m[16];
        Translation(0, 0, 0, m);
        laser->SetMatrix(m, 0);
        return laser;
    }
};
} // namespace

TEST_F(EditorDrawing, SelectionsAreForwardedWithTheSelectableKindsOnly)
{
    TumbleMgr_SetActiveDominoSet(nullptr);
    TumbleMgr_RenderSelections(1); // no active level: nothing, no failure
    auto* selecting = new SelectionLevel();
    TumbleMgr_SetActiveDominoSet(selecting);
    const ZELDWORD before = TumbleMgr_SetDrawFlags(0xFFFFFFFFu);
    TumbleMgr_RenderSelections(0);
    EXPECT_EQ(1, selecting->draws);
    EXPECT_EQ(0, selecting->lastSkip);
    EXPECT_EQ(0x7F92FAFu, selecting->lastFlags);
    TumbleMgr_SetDrawFlags(0x10005u);
    TumbleMgr_RenderSelections(1);
    EXPECT_EQ(1, selecting->lastSkip);
    EXPECT_EQ(0x10005u & 0x7F92FAFu, selecting->lastFlags);
    TumbleMgr_SetDrawFlags(before);
    TumbleMgr_SetActiveDominoSet(nullptr);
    selecting->Release();
}

TEST_F(EditorDrawing, CollisionFacesTakeAColourPerObjectAndSkipScenicObjects)
{
    // The colour comes from the low three bytes of the address, 0.5 to just under 1.
    const Color4 c = CTxBasicDominoSet::CollisionFaceColour(0x12FF00u);
    EXPECT_FLOAT_EQ(0.5f, c.r);
    EXPECT_FLOAT_EQ(255.0f / 512.0f + 0.5f, c.g);
    EXPECT_FLOAT_EQ(18.0f / 512.0f + 0.5f, c.b);

    // A scenic object alone draws no faces.
    Plain("Scenery", TX_BODY_SCENIC, true);
    video->polygons.clear();
    level->DrawCollisionFaces();
    EXPECT_TRUE(video->polygons.empty());

    Plain("Solid", TX_BODY_IMMOBILE, true);
    video->calls.clear();
    video->polygons.clear();
    level->DrawCollisionFaces();
    EXPECT_FALSE(video->polygons.empty()) << "the immobile object's box volume";
    // Each object: its colours, then its faces under the lock.
    int locks = 0;
    for (const std::string& call : video->calls)
        locks += call == "lock 32" ? 1 : 0;
    EXPECT_EQ(2, locks);
}

TEST_F(EditorDrawing, ALaserDrawsItsBeamAsLinesUnlessInactive)
{
    level->SetModel(static_cast<CZelVModel*>(video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr)), 1);
    CTxLaser* laser = Laser();
    laser->RecalculatePath();
    // A free beam: one line from the centre along x for the full length.
    std::vector<TXVtx3> lines = laser->BuildBeamLines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_FLOAT_EQ(laser->GetCenter().x, lines[0].pos.x);
    EXPECT_FLOAT_EQ(laser->GetCenter().x + 10000.0f, lines[1].pos.x);
    EXPECT_FLOAT_EQ(-1.0f, lines[0].normal.z);
    EXPECT_FLOAT_EQ(1.0f, lines[0].v);
    EXPECT_FLOAT_EQ(laser->GetColor().r, lines[1].color.r);

    video->calls.clear();
    video->polygons.clear();
    laser->Render();
    ASSERT_EQ(1u, video->polygons.size());
    EXPECT_EQ(TXPOLY_LINES, video->polygons[0].type);
    EXPECT_EQ(2u, video->polygons[0].vertices.size());
    // Beam lines unlit and unblended, then the particles lit and added.
    const std::vector<std::string>& calls = video->calls;
    auto at = [&calls](const std::string& call)
    {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == call)
                return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(at("lighting 0"), at("polygon 1"));
    EXPECT_LT(at("src 0"), at("polygon 1"));
    EXPECT_LT(at("polygon 1"), at("lighting 1"));
    EXPECT_LT(at("polygon 1"), at("dst 3"));
    EXPECT_EQ("pop", calls.back());

    laser->SetProperty("Active", CTxVariant(0));
    video->polygons.clear();
    laser->Render();
    EXPECT_TRUE(video->polygons.empty());
}
