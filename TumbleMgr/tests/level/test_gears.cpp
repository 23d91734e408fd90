// Gears: the mesh sizes by tooth count, the parameters that build nothing, the flank volumes,
// and the socket a gear hangs on during a run, its hinge replaced or released as the gear moves,
// and nothing left behind when the gear goes mid-run.
#include <cmath>
#include <vector>

#include "TxGameCmdPayload.h"
#include "TxGear.h"
#include "TxMatrix.h"
#include "TxPJoint.h"
#include "TxoPlayCmds.h"
#include "dominoes/domino_fixture.h"

namespace
{

// A gear that notes the size of every polygon list it adds.
class CountingGear : public CTxGear
{
public:
    std::uint32_t AddPolygon(std::uint32_t vertexCount, TXVtx3* vertices, std::uint32_t indexCount,
                             unsigned short* indices, CTxModelSubdivisionInfo* info) override
    {
        added.push_back({vertexCount, indexCount});
        return CTxGear::AddPolygon(vertexCount, vertices, indexCount, indices, info);
    }
    using CTxGear::AddPolygon;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> added;
};

struct Shape
{
    std::int32_t teeth;
    float arc, inner, outer, hole, width;
};

void Apply(CTxGear* gear, const Shape& s)
{
    gear->SetHoleRadius(s.hole);
    gear->SetInnerRadius(s.inner);
    gear->SetOuterRadius(s.outer);
    gear->SetToothArc(s.arc);
    gear->SetWidth(s.width);
    gear->SetToothCount(s.teeth);
}

class GearTest : public DominoTest
{
protected:
    CTxGearSocket* Socket(const char* name, float x, float y, float z)
    {
        auto* socket = new CTxGearSocket();
        socket->SetName(name);
        level->AddWorldObject(socket, 0);
        socket->Release();
        float m[16];
        Translation(x, y, z, m);
        socket->SetMatrix(m, 1);
        return socket;
    }

    CTxGear* Gear(float width = 1.0f)
    {
        auto* gear = new CTxGear();
        gear->SetName("Gear");
        level->AddWorldObject(gear, 0);
        gear->Release();
        Apply(gear, Shape{8, 0.3f, 2.0f, 2.5f, 0.5f, width});
        return gear;
    }

    // The gear's axle along the socket's y axis, its centre at the point.
    static void Place(CTxGear* gear, float x, float y, float z)
    {
        const float m[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, x, y, z, 1};
        gear->SetMatrix(m, 1);
    }
};

TEST_F(GearTest, TheMeshSizesFollowTheToothCount)
{
    struct Case
    {
        Shape shape;
        std::uint32_t stripVertices, stripIndices, ringVertices, ringIndices;
    };
    const Case cases[] = {
        {{1, 1.0f, 2.0f, 3.0f, 0.5f, 1.0f}, 16, 54, 8, 18},
        {{12, 0.3f, 2.0f, 3.0f, 0.5f, 1.0f}, 20, 66, 12, 30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shape.teeth);
        auto* gear = new CountingGear();
        Apply(gear, c.shape);
        // Three lists per tooth: the strip, then the ring's two faces.
        ASSERT_EQ(static_cast<std::size_t>(3 * c.shape.teeth), gear->added.size());
        for (std::size_t i = 0; i < gear->added.size(); i += 3)
        {
            EXPECT_EQ(c.stripVertices, gear->added[i].first);
            EXPECT_EQ(c.stripIndices, gear->added[i].second);
            EXPECT_EQ(c.ringVertices, gear->added[i + 1].first);
            EXPECT_EQ(c.ringIndices, gear->added[i + 2].second);
        }
        // A property that is not the gear's rebuilds nothing.
        gear->added.clear();
        gear->SetProperty("Visible", CTxVariant(0));
        EXPECT_TRUE(gear->added.empty());
        gear->Release();
    }
}

TEST_F(GearTest, ParametersOutOfRangeBuildNothing)
{
    const Shape cases[] = {
        {8, 6.2831855f / 8.0f, 2.0f, 3.0f, 0.5f, 1.0f}, // the teeth fill the circle
        {8, 0.3f, 2.0f, 3.0f, 2.5f, 1.0f},              // hole above the roots
        {8, 0.3f, 2.0f, 3.0f, 0.5f, 0.0f},              // no width
        {2000000, 0.000001f, 2.0f, 3.0f, 0.5f, 1.0f},   // more vertices than a part can index
        {0x7FFFFFFF, 1e-12f, 2.0f, 3.0f, 0.5f, 1.0f},
    };
    for (const Shape& s : cases)
    {
        SCOPED_TRACE(s.teeth);
        auto* gear = new CountingGear();
        Apply(gear, s);
        EXPECT_TRUE(gear->added.empty());
        gear->Release();
    }
}

TEST_F(GearTest, InteractiveGearsGetTwoFlanksPerToothOnce)
{
    auto* gear = new CTxGear();
    gear->SetPhysicsBodyType(TX_BODY_INTERACTIVE, 0);
    Apply(gear, Shape{6, 0.4f, 2.0f, 3.0f, 0.5f, 1.0f});
    EXPECT_EQ(12, gear->GetPhysicsVolumeCount());
    gear->GenerateInteractiveVolume();
    EXPECT_EQ(12, gear->GetPhysicsVolumeCount());
    gear->Release();
}

TEST_F(GearTest, AGearHangsOnTheFirstSocketWithinReachDuringARun)
{
    CTxGearSocket* first = Socket("SocketA", 0, 0, 0);
    Socket("SocketB", 0.5f, 0, 0);
    CTxGearSocket* far = Socket("SocketC", 50, 0, 0);
    CTxGear* gear = Gear();
    Place(gear, 1.9f, 0.5f, 0);
    EXPECT_EQ(nullptr, gear->GetHinge()) << "no hinge outside a run";
    topple->running = 1;
    gear->OnSimulationBegin();
    ASSERT_NE(nullptr, gear->GetHinge());
    EXPECT_EQ(first, gear->GetHinge()->GetParentObject());
    EXPECT_EQ(1, first->GetRelatedJointCount());
    EXPECT_EQ(0u, level->GetJointCount()) << "the gear's hinge is its own";

    // 2.0 off every axis: no socket, no hinge.
    Place(gear, 2.0f, 0.5f, 0);
    Place(gear, -2.0f, 0.5f, 0);
    EXPECT_EQ(nullptr, gear->GetHinge());
    EXPECT_EQ(0, first->GetRelatedJointCount());
    // Onto another socket: a new hinge there.
    Place(gear, 50.5f, 0.5f, 0);
    ASSERT_NE(nullptr, gear->GetHinge());
    EXPECT_EQ(far, gear->GetHinge()->GetParentObject());
    gear->OnSimulationEnd();
    EXPECT_EQ(nullptr, gear->GetHinge());
    EXPECT_EQ(0, far->GetRelatedJointCount());
    topple->running = 0;
}

TEST_F(GearTest, NothingIsLeftWhenAGearOrItsSocketGoesMidRun)
{
    CTxGearSocket* socket = Socket("Socket", 0, 0, 0);
    CTxGear* gear = Gear();
    Place(gear, 0, 0.5f, 0);
    topple->running = 1;
    gear->OnSimulationBegin();
    ASSERT_NE(nullptr, gear->GetHinge());
    level->RemoveWorldObject(gear, 1, 0);
    EXPECT_EQ(0, socket->GetRelatedJointCount());

    CTxGear* second = Gear();
    Place(second, 0, 0.5f, 0);
    second->OnSimulationBegin();
    ASSERT_NE(nullptr, second->GetHinge());
    level->RemoveWorldObject(socket, 1, 0);
    EXPECT_EQ(nullptr, second->GetHinge()->GetParentObject());
    second->OnSimulationEnd();
    EXPECT_EQ(nullptr, second->GetHinge());
    EXPECT_EQ(0, second->GetRelatedJointCount());
    topple->running = 0;
}

TEST_F(GearTest, APlayerMovesAGearOntoASocketAndNeverTurnsIt)
{
    CTxGearSocket* socket = Socket("Socket", 3, 1, 4);
    struct Case
    {
        const char* what;
        CTxWorldObject* under;
        VTriple point;
        Plane4 plane;
        VTriple centre;
        VTriple axle;
    };
    // Lying flat at first (axle +z); the socket's axis runs along its local y.
    const Case cases[] = {
        {"onto the socket", socket, VTriple{9, 9, 9}, Plane4{1, 0, 0, 0}, socket->GetCenter(), VTriple{0, -1, 0}},
        {"onto a wall", nullptr, VTriple{-5, 2, 0}, Plane4{1, 0, 0, 5}, VTriple{-5, 2, 0}, VTriple{1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTxGear* gear = Gear();
        float start[16];
        Translation(-1, 0.5f, 2, start);
        gear->SetMatrix(start, 1);
        // The hand's move: from the gear's start point to the placement the gear asks for.
        const VTriple from = gear->GetMoveCmdActionStart();
        float place[16];
        gear->GetMoveCmdTransform(c.point, c.under, c.plane, place);
        float back[16];
        Translation(-from.x, -from.y, -from.z, back);
        float move[16];
        MatMultiply(back, place, move);
        CTxoGameCmdPayload payload;
        payload.AddMatrixField(move);
        EXPECT_EQ(0, gear->OnExecuteGameCmd(TXO_CMD_MOVE_OBJECTS, &payload));
        const VTriple centre = gear->GetCenter();
        EXPECT_NEAR(c.centre.x, centre.x, 1e-4f);
        EXPECT_NEAR(c.centre.y, centre.y, 1e-4f);
        EXPECT_NEAR(c.centre.z, centre.z, 1e-4f);
        const VTriple axle = gear->GetUpDirection();
        EXPECT_NEAR(1.0f, VecDot(axle, c.axle), 1e-4f);
        EXPECT_EQ(c.under, gear->FindConnectedGearSocket());

        // A turn sent to a gear leaves it as it is.
        float turn[16];
        MatBuildAxisRotation(VTriple{0, 1, 0}, 1.0f, turn);
        CTxoGameCmdPayload turning;
        turning.AddMatrixField(turn);
        float before[16];
        MatCopy(before, gear->GetMatrix());
        EXPECT_EQ(0, gear->OnExecuteGameCmd(TXO_CMD_TURN_OBJECTS, &turning));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(before[i], gear->GetMatrix()[i]) << i;
        level->RemoveWorldObject(gear, 1, 0);
    }
}

} // namespace
