// Shared fixture of the render context's tests: a headless engine with a recording test context
// made current, and small polygon helpers.
#pragma once

#include "video_test_support.h"
#include "zelVContext.h"
#include "zelVTestContext.h"

class ContextTest : public VideoTest
{
protected:
    void SetUp() override
    {
        VideoTest::SetUp();
        context = static_cast<CZelVTestContext*>(engine->CreateContext(nullptr));
        engine->SetContext(context);
    }

    void TearDown() override
    {
        engine->DestroyContext(context);
        VideoTest::TearDown();
    }

public:
    // One triangle at depth z in the context's current ambient colour.
    static void Triangle(PolyVert out[3], float z = 0.0f)
    {
        const float corners[3][2] = {{0, 0}, {1, 0}, {0, 1}};
        for (int i = 0; i < 3; ++i)
            out[i] = PolyVert{{corners[i][0], corners[i][1], z}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}};
    }

    void DrawTriangle(EZelMeshType type = ZEL_MESH_TRIANGLES)
    {
        PolyVert vertices[3];
        Triangle(vertices);
        context->DrawPolygon(type, 3, vertices, 0, nullptr);
    }

    CZelVTestContext* context = nullptr;
};
