// What the camera tests share: the headless video engine behind the core's video module, so a
// camera binds to it and loads its projections there.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "TumbleMgr.h"
#include "TxCamera.h"
#include "TxMatrix.h"
#include "TxZelVideoModule.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

// Sets up a headless engine with one current context and registers a module over it through
// TumbleMgr_SetVideoModule, so that cameras made afterwards can reach it. TearDown takes the
// module out of the registration before releasing it, then dismantles the engine. A camera has to
// be gone by then. The free functions compare and transform the vectors and matrices that the
// tests read back.
class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
        context = static_cast<CZelVTestContext*>(engine->CreateContext(nullptr));
        engine->SetContext(context);
        video = new CTxZelVideoModule(engine);
        TumbleMgr_SetVideoModule(video);
    }

    void TearDown() override
    {
        TumbleMgr_SetVideoModule(nullptr);
        video->Release();
        engine->SetContext(nullptr);
        engine->DestroyContext(context);
        engine->Destroy();
        engine->Release();
        zelVideoDestroy();
    }

    CZelVTestEngine* engine = nullptr;
    CZelVTestContext* context = nullptr;
    CTxZelVideoModule* video = nullptr;
};

inline void ExpectNear(const VTriple& a, const VTriple& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Multiplies the point as a row vector with w = 1, so the origin lands on (m[12], m[13], m[14]).
// The fourth column is ignored, so this does not suit perspective matrices.
inline VTriple Transformed(const VTriple& p, const float* m)
{
    return VTriple{p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                   p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

inline bool AllFinite(const float* m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}
