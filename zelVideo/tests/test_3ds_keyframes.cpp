// The key-frame section of 3DS files: nodes placing their objects (baked, with the turn to the
// engine's axes), animated nodes attached at frame 0, instances, parents and damaged hierarchies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model_file_test_support.h"
#include "writer_3ds.h"
#include "zelVVtx3List_AnimInfo.h"

using namespace writer3ds;
using namespace zelVideoNamespace;

namespace
{

const std::vector<float> kTriangle = {1, 2, 3, 2, 2, 3, 1, 3, 3};

// (x, y, z) in 3DS axes to the engine's (x, z, -y).
VTriple Turned(float x, float y, float z)
{
    return VTriple{x, z, -y};
}

} // namespace

class ThreeDSKeyframeTest : public ModelFileTest
{
protected:
    CZelVModel* Load3DS(const std::vector<Chunk3DS>& editor, const std::vector<Node3DS>& nodes)
    {
        return Read(File(editor, nodes), 0, ZEL_MODEL_3DS);
    }

    // The subdivision's first partition positions, as drawn.
    static std::vector<VTriple> Positions(CZelVModel* m, const char* name)
    {
        CZelVSubdivisionInfo* s = m->GetSubdivision(name);
        if (s == nullptr || s->GetPartitionCount() == 0)
            return {};
        return HeapPositions(s->GetPartition(0)->GetVtx3List());
    }
};

TEST_F(ThreeDSKeyframeTest, NodesWithOneKeyPerTrackAreBakedAndTurned)
{
    Node3DS node;
    node.id = 0;
    node.object = "Tri";
    node.pivot[0] = 1;
    node.position = {{0, {10, 0, 0}}};
    CZelVModel* loaded = Load3DS({Mesh("Tri", kTriangle, {{0, 1, 2}})}, {node});
    CZelVSubdivisionInfo* tri = loaded->GetSubdivision("Tri");
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(tri->GetAnimationInfo(), nullptr);
    EXPECT_EQ(tri->GetSupportsAnimation(), 0u);
    const auto positions = Positions(loaded, "Tri");
    ASSERT_EQ(positions.size(), 3u);
    // Moved by -pivot, then by the key's position, then turned.
    for (int i = 0; i < 3; ++i)
    {
        const float* v = &kTriangle[3 * i];
        EXPECT_TRUE(Near(positions[i], Turned(v[0] - 1 + 10, v[1], v[2]), 1e-3f))
            << i << ": " << positions[i].x << " " << positions[i].y << " " << positions[i].z;
    }
    EXPECT_TRUE(std::find(Messages().begin(), Messages().end(), "(b010) - Loading keyframe chunk (0:-1) 'Tri'") !=
                Messages().end());

    // A rotation key holds an angle and an axis (four floats after its spline floats); scaled
    // first, then turned by the key (x, y) -> (y, -x), then to the engine's axes.
    Node3DS turned;
    turned.object = "Tri";
    turned.rotation = {{0, {1.5707964f, 0, 0, 1}, 0x05}};
    turned.scale = {{0, {2, 1, 1}, 0x10}};
    CZelVModel* second = Load3DS({Mesh("Tri", kTriangle, {{0, 1, 2}})}, {turned});
    const auto moved = Positions(second, "Tri");
    ASSERT_EQ(moved.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const float* v = &kTriangle[3 * i];
        EXPECT_TRUE(Near(moved[i], Turned(v[1], -2 * v[0], v[2]), 1e-3f))
            << i << ": " << moved[i].x << " " << moved[i].y << " " << moved[i].z;
    }
}

TEST_F(ThreeDSKeyframeTest, NodesWithMovingTracksAreAttachedAtFrameZero)
{
    Node3DS node;
    node.id = 3;
    node.object = "Tri";
    // Frame numbers are hundredths of the animation; the spline flags bring extra floats.
    node.position = {{0, {0, 0, 0}, 0x1F}, {50, {2, 0, 0}, 0x01}, {100, {4, 0, 0}}};
    CZelVModel* loaded = Load3DS({Mesh("Tri", kTriangle, {{0, 1, 2}})}, {node});
    CZelVSubdivisionInfo* tri = loaded->GetSubdivision("Tri");
    ASSERT_NE(tri, nullptr);
    CZelVVtx3List_AnimInfo* info = tri->GetAnimationInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(tri->GetSupportsAnimation(), 1u);
    EXPECT_FLOAT_EQ(tri->GetAnimationFrame(), 0.0f);
    EXPECT_EQ(info->GetPositionKeyCount(), 3u);
    EXPECT_EQ(info->GetNodeID(), 3);
    EXPECT_FLOAT_EQ(info->GetLastFrame(), 1.0f);
    float m[16];
    info->GetPositionMatrix(0.25f, m);
    EXPECT_NEAR(m[12], 1.0f, 1e-5);
    info->GetPositionMatrix(0.75f, m);
    EXPECT_NEAR(m[12], 3.0f, 1e-5);

    // Drawn at frame 0 in engine axes; at frame 1 moved by (4, 0, 0) in 3DS axes.
    auto positions = Positions(loaded, "Tri");
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_TRUE(Near(positions[0], Turned(1, 2, 3), 1e-3f));
    loaded->SetAnimationFrame("Tri", 1.0f, 0);
    positions = Positions(loaded, "Tri");
    EXPECT_TRUE(Near(positions[0], Turned(5, 2, 3), 1e-3f));
}

TEST_F(ThreeDSKeyframeTest, InstanceNodesCopyTheirObject)
{
    Node3DS original;
    original.id = 0;
    original.object = "Tri";
    Node3DS copy;
    copy.id = 1;
    copy.object = "Tri";
    copy.instance = "second";
    copy.position = {{0, {0, 0, 7}}};
    CZelVModel* loaded = Load3DS({Mesh("Tri", kTriangle, {{0, 1, 2}})}, {original, copy});
    ASSERT_NE(loaded->GetSubdivision("Tri.second"), nullptr);
    const auto a = Positions(loaded, "Tri");
    const auto b = Positions(loaded, "Tri.second");
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Near(b[i], VTriple{a[i].x, a[i].y + 7, a[i].z}, 1e-3f));
    // Both draw with the object's state.
    EXPECT_EQ(loaded->GetSubdivision("Tri.second")->GetPartition(0)->GetVtx3List()->GetStateNode(),
              loaded->GetSubdivision("Tri")->GetPartition(0)->GetVtx3List()->GetStateNode());
    EXPECT_TRUE(std::find(Messages().begin(), Messages().end(), "(b011) - Loading keyframe name override 'second'") !=
                Messages().end());
}

TEST_F(ThreeDSKeyframeTest, ChildrenFollowTheirParentAndAreTurnedOnce)
{
    Node3DS parent;
    parent.id = 0;
    parent.object = "Base";
    parent.position = {{0, {0, 0, 0}}, {100, {0, 0, 10}}};
    Node3DS child;
    child.id = 1;
    child.object = "Arm";
    child.parent = 0;
    child.position = {{0, {1, 0, 0}}};
    CZelVModel* loaded =
        Load3DS({Mesh("Base", kTriangle, {{0, 1, 2}}), Mesh("Arm", kTriangle, {{0, 1, 2}})}, {parent, child});
    // The child has one key per track: baked at frame 0 through its parent, turned once.
    const auto arm = Positions(loaded, "Arm");
    ASSERT_EQ(arm.size(), 3u);
    EXPECT_TRUE(Near(arm[0], Turned(2, 2, 3), 1e-3f)) << arm[0].x << " " << arm[0].y << " " << arm[0].z;
    CZelVVtx3List_AnimInfo* base = loaded->GetSubdivision("Base")->GetAnimationInfo();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetParent(), nullptr);
}

TEST_F(ThreeDSKeyframeTest, ParentLoopsAreCut)
{
    // Each node names the other as its parent; both move, so both are attached.
    Node3DS a;
    a.id = 0;
    a.object = "A";
    a.parent = 1;
    a.position = {{0, {0, 0, 0}}, {100, {1, 0, 0}}};
    Node3DS b = a;
    b.id = 1;
    b.object = "B";
    b.parent = 0;
    Node3DS self = a;
    self.id = 2;
    self.object = "C";
    self.parent = 2;
    CZelVModel* loaded = Load3DS(
        {Mesh("A", kTriangle, {{0, 1, 2}}), Mesh("B", kTriangle, {{0, 1, 2}}), Mesh("C", kTriangle, {{0, 1, 2}})},
        {a, b, self});
    CZelVVtx3List_AnimInfo* infoA = loaded->GetSubdivision("A")->GetAnimationInfo();
    CZelVVtx3List_AnimInfo* infoB = loaded->GetSubdivision("B")->GetAnimationInfo();
    CZelVVtx3List_AnimInfo* infoC = loaded->GetSubdivision("C")->GetAnimationInfo();
    ASSERT_NE(infoA, nullptr);
    ASSERT_NE(infoB, nullptr);
    ASSERT_NE(infoC, nullptr);
    // The first link is kept, the one closing the loop is not.
    EXPECT_EQ(infoA->GetParent(), infoB);
    EXPECT_EQ(infoB->GetParent(), nullptr);
    EXPECT_EQ(infoC->GetParent(), nullptr);
    EXPECT_EQ(infoB->GetChildCount(), 1u);
    EXPECT_EQ(infoB->GetChild(0), infoA);
}

TEST_F(ThreeDSKeyframeTest, NodeChunksWithoutANodeAreSkipped)
{
    // A node header with no node id before it belongs to no node.
    Chunk3DS stray(0xB000);
    stray.Add(Chunk3DS(0xB002).Add(Chunk3DS(0xB010).Str("Tri").U16(0).U16(0).U16(0xFFFF)));
    Chunk3DS main(0x4D4D);
    main.Add(Version()).Add(Chunk3DS(0x3D3D).Add(Mesh("Tri", kTriangle, {{0, 1, 2}}))).Add(stray);
    CZelVModel* loaded = Read(main.Bytes(), 0, ZEL_MODEL_3DS);
    // No node: the object keeps its stored coordinates, unturned.
    const auto positions = Positions(loaded, "Tri");
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_TRUE(Near(positions[0], VTriple{1, 2, 3}));
}
