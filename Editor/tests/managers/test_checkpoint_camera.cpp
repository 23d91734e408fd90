// The checkpoint preview's camera: from the checkpoint's orientation and its centre marker, and
// no camera (a cleared frame) for objects that are not checkpoints or have no orientation.
#include <gtest/gtest.h>

#include "PreviewWindowRules.h"
#include "TxCheckpoint.h"
#include "TxMatrix.h"
#include "document_fixture.h"

using namespace editor;

namespace
{
class CheckpointPreviewCamera : public editortest::DocumentTest
{};

void Translation(float m[16], float x, float y, float z)
{
    MatIdentity(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
}
} // namespace

TEST_F(CheckpointPreviewCamera, LooksFromTheOrientationAtTheCentre)
{
    auto* checkpoint = new CTxCheckpoint('A');
    float m[16];
    Translation(m, 1, 2, 3);
    checkpoint->SetCheckpointOrientation(m);
    Translation(m, 4, 5, 6);
    checkpoint->GetCheckpointCenter()->SetMatrix(m, 0);

    editor::CheckpointCamera camera;
    ASSERT_TRUE(GetCheckpointCamera(checkpoint, camera));
    // The checkpoint turns to face its centre; the camera follows its orientation as stored.
    const float* stored = checkpoint->GetCheckpointOrientation();
    ASSERT_NE(nullptr, stored);
    EXPECT_FLOAT_EQ(stored[12], camera.eye[0]);
    EXPECT_FLOAT_EQ(stored[14], camera.eye[2]);
    EXPECT_FLOAT_EQ(4, camera.target[0]);
    EXPECT_FLOAT_EQ(6, camera.target[2]);
    const VTriple up = checkpoint->GetCheckpointUpDirection();
    EXPECT_FLOAT_EQ(up.x, camera.up[0]);
    EXPECT_FLOAT_EQ(up.y, camera.up[1]);
    EXPECT_FLOAT_EQ(up.z, camera.up[2]);
    EXPECT_TRUE(DrawsCheckpointView(checkpoint));

    // Without the checkpoint bits, or a plain object with the bits but no orientation: no camera.
    checkpoint->SetHint(0);
    EXPECT_FALSE(GetCheckpointCamera(checkpoint, camera));
    auto* plain = new CTxWorldObject();
    plain->SetHint(0x100);
    EXPECT_FALSE(DrawsCheckpointView(plain));
    EXPECT_FALSE(DrawsCheckpointView(nullptr));
    plain->Release();
    checkpoint->Release();
}
