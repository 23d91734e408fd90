// The widget tools: the gear seated on a socket and the socket on a gear (told by the constructor
// that made it), each on a plain surface otherwise; one object per selection; the light's bulb
// from the plug-in's table.
#include <cmath>

#include "StockMaths.h"
#include "TumbleMgr.h"
#include "TxGear.h"
#include "TxVariant.h"
#include "TxResourceTable.h"
#include "WidgetTools.h"
#include "shape_editor.h"

using namespace stockbars;
using namespace stockbars_test;

namespace
{

class WidgetEditor : public AddingEditor
{
public:
    CTxGearSocket* AddGearSocket(const float* matrix) override
    {
        calls.push_back("socket");
        placed.emplace_back();
        std::copy(matrix, matrix + 16, placed.back().begin());
        return nullptr;
    }
    CTxLaser* AddLaser(const float* matrix) override
    {
        calls.push_back("laser");
        return nullptr;
    }
    CTxParticleEmitter* AddParticleEmitter(const float* matrix, float size) override
    {
        calls.push_back("emitter " + std::to_string(matrix[12]) + " " + std::to_string(size));
        return nullptr;
    }
    CTxLight* AddLight(const VTriple& at) override
    {
        calls.push_back("light " + std::to_string(at.x));
        return nullptr;
    }
    std::vector<Matrix> placed;
};

CTxWorldObject* Made(const char* constructorName)
{
    CTxVariant constructor(constructorName);
    return static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(&constructor));
}

class WidgetToolTest : public ObjectToolTest
{
protected:
    WidgetToolTest() { watched = &widgets.calls; }
    void TearDown() override
    {
        widgets.ReleaseObjects();
        ObjectToolTest::TearDown();
    }
    int PickWidget(CTxButton& tool)
    {
        tool.SetEditorModule(&widgets);
        return tool.Editor_OnSelectedFromToolbar();
    }
    // A click on the object (null for none) at the point of a floor facing up.
    void Click(CTxButton& tool, CTxWorldObject* object, VTriple at)
    {
        tool.Editor_SetWorldObject(object);
        tool.Editor_SetWorldObjectPlane(Plane4{0.0f, 1.0f, 0.0f, -at.y});
        tool.Editor_SetWorldPosition(at);
        tool.OnBtnDown(TXCMD_LEFT, {0, 0}, &at);
        tool.OnBtnUp(TXCMD_LEFT, {0, 0}, &at);
    }
    // An object turned so its up runs along x, at (5, 6, 7).
    static void StandSideways(CTxWorldObject* object)
    {
        float m[16];
        MatrixRotationAxis(VTriple{0.0f, 0.0f, 1.0f}, -kPi / 2.0f, m);
        m[12] = 5.0f;
        m[13] = 6.0f;
        m[14] = 7.0f;
        object->SetMatrix(m, 0);
        object->CalculateBounds();
    }
    WidgetEditor widgets;
};

TEST_F(WidgetToolTest, GearOnASocketIsCentredOnItAlongItsUp)
{
    auto* socket = new CTxGearSocket();
    socket->SetHint(TX_HINT_GEAR_SOCKET);
    StandSideways(socket);
    const VTriple up = socket->GetUpDirection();
    ASSERT_NEAR(1.0f, std::fabs(up.x), 1e-5f);
    const VTriple centre = socket->GetCenter();

    CAddGear tool;
    ASSERT_EQ(1, PickWidget(tool));
    Click(tool, socket, VTriple{40.0f, 0.0f, 40.0f}); // wherever the cursor met the socket
    ASSERT_EQ(1u, widgets.added.size());
    auto* gear = dynamic_cast<CTxGear*>(widgets.added[0]);
    ASSERT_NE(nullptr, gear);
    EXPECT_EQ(TX_BODY_INTERACTIVE, gear->GetPhysicsBodyType());
    EXPECT_EQ(12, gear->GetToothCount());
    const float* m = gear->GetMatrix();
    EXPECT_NEAR(centre.x, m[12], 1e-4f);
    EXPECT_NEAR(centre.y, m[13], 1e-4f);
    EXPECT_NEAR(centre.z, m[14], 1e-4f);
    // The gear's axle lies along the socket's.
    EXPECT_NEAR(1.0f, std::fabs(Dot(gear->GetUpDirection(), up)), 1e-4f);
    EXPECT_EQ(1u, CountCalls("tool null"));
    socket->Release();
}

TEST_F(WidgetToolTest, GearElsewhereRestsOnTheSurface)
{
    CAddGear tool;
    PickWidget(tool);
    Click(tool, nullptr, VTriple{1.0f, 2.0f, 3.0f});
    ASSERT_EQ(1u, widgets.added.size());
    const float* m = widgets.added[0]->GetMatrix();
    EXPECT_NEAR(1.0f, m[12], 1e-4f);
    EXPECT_NEAR(3.0f, m[13], 1e-4f); // half the width of 2 above the floor
    EXPECT_NEAR(3.0f, m[14], 1e-4f);
}

TEST_F(WidgetToolTest, SocketSeatsOnlyOnWhatWasMadeAsAGear)
{
    EXPECT_FALSE(IsMadeAsGear(nullptr));
    CTxWorldObject* gear = Made("CreateTxGear");
    CTxWorldObject* box = Made("CreateTxBox");
    ASSERT_NE(nullptr, gear);
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(IsMadeAsGear(gear));
    EXPECT_FALSE(IsMadeAsGear(box));
    // The same text as plain text, or with a byte more, is not the gear's constructor.
    box->SetProperty("ScriptConstructorParam", CTxVariant("CreateTxGear"));
    EXPECT_FALSE(IsMadeAsGear(box));
    box->SetProperty("ScriptConstructorParam", CTxVariant("CreateTxGear", 13, 0));
    EXPECT_FALSE(IsMadeAsGear(box));

    StandSideways(gear);
    CAddGearSocket tool;
    ASSERT_EQ(1, PickWidget(tool));
    Click(tool, gear, VTriple{40.0f, 0.0f, 40.0f});
    Click(tool, box, VTriple{-2.0f, 1.0f, 4.0f});
    ASSERT_EQ(2u, widgets.placed.size());
    const VTriple centre = gear->GetCenter();
    EXPECT_NEAR(centre.x, widgets.placed[0][12], 1e-4f);
    EXPECT_NEAR(centre.y, widgets.placed[0][13], 1e-4f);
    EXPECT_NEAR(centre.z, widgets.placed[0][14], 1e-4f);
    // On a box: on the surface at the cursor.
    EXPECT_NEAR(-2.0f, widgets.placed[1][12], 1e-4f);
    EXPECT_NEAR(1.0f, widgets.placed[1][13], 1e-4f);
    EXPECT_NEAR(4.0f, widgets.placed[1][14], 1e-4f);
    _TumbleMgr_ScriptDestroy(gear);
    _TumbleMgr_ScriptDestroy(box);
}

TEST_F(WidgetToolTest, EachPlacementLetsGoOfTheTool)
{
    CAddGearSocket socket;
    CAddLaser laser;
    CAddParticleEmitter emitter;
    widgets.inView = 1;
    for (CTxButton* tool : std::initializer_list<CTxButton*>{&socket, &laser, &emitter})
    {
        ASSERT_EQ(1, PickWidget(*tool));
        Click(*tool, nullptr, VTriple{2.0f, 0.0f, 0.0f});
        tool->Render();
    }
    EXPECT_EQ(1u, CountCalls("socket"));
    EXPECT_EQ(1u, CountCalls("laser"));
    EXPECT_EQ(1u, CountCalls("emitter 2.000000 0.500000"));
    EXPECT_EQ(3u, CountCalls("tool null"));
    // Outside the view the emitter adds nothing.
    widgets.inView = 0;
    Click(emitter, nullptr, VTriple{2.0f, 0.0f, 0.0f});
    EXPECT_EQ(1u, CountCalls("emitter 2.000000 0.500000"));
}

TEST_F(WidgetToolTest, LightTakesItsBulbFromTheTableAndPlacesOnAPickedPoint)
{
    CAddPointLight light;
    ASSERT_EQ(1, PickWidget(light));
    EXPECT_TRUE(light.HasBulb());
    light.Render();
    VTriple at{9.0f, 0.0f, 1.0f};
    light.OnBtnDown(TXCMD_LEFT, {0, 0}, nullptr); // no point picked: nothing
    EXPECT_EQ(0u, CountCalls("tool null"));
    light.OnBtnDown(TXCMD_LEFT, {0, 0}, &at);
    EXPECT_EQ(1u, CountCalls("light 9.000000"));
    EXPECT_EQ(1u, CountCalls("tool null"));
    EXPECT_EQ(0u, CountCalls("lock")); // a press takes no camera lock

    const TxResourceTable empty{nullptr, 0};
    CAddPointLight bare(&empty);
    PickWidget(bare);
    EXPECT_FALSE(bare.HasBulb());
    const std::size_t before = CountCalls("tool null");
    bare.OnBtnDown(TXCMD_RIGHT, {0, 0}, &at); // a right press lets go
    EXPECT_GT(CountCalls("tool null"), before);
}

} // namespace
