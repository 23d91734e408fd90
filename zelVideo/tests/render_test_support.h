// Shared fixture of the render tests: the video library's pools, a headless engine and its
// recording context, made current.
#pragma once

#include <vector>

#include "video_test_support.h"
#include "zelVContext.h"
#include "zelVTestContext.h"

class RenderTest : public VideoTest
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
        context->ClearRenderData();
        engine->DestroyContext(context);
        VideoTest::TearDown();
    }

public:
    // A vertex at (x, y, z) whose colour's red component carries a tag.
    static PolyVert Vert(float x, float y, float z, float tag = 0)
    {
        PolyVert v{};
        v.pos = VTriple{x, y, z};
        v.normal = VTriple{0, 0, 1};
        v.u = x;
        v.v = y;
        v.color = Color4{tag, 0.5f, 0.25f, 1};
        return v;
    }

    // A triangle tagged in its colour.
    static std::vector<PolyVert> Triangle(float tag)
    {
        return {Vert(0, 0, 0, tag), Vert(1, 0, 0, tag), Vert(0, 1, 0, tag)};
    }

protected:
    void DrawTriangle(float tag, EZelMeshType type = ZEL_MESH_TRIANGLES)
    {
        const std::vector<PolyVert> v = Triangle(tag);
        context->DrawPolygon(type, 3, v.data(), 0, nullptr);
    }

    // Hands the queues to the driver without emptying them, so the queued lists stay readable.
    const std::vector<CZelVTestContext::Draw>& DrawQueued()
    {
        context->ClearLog();
        context->FlushToDevice("test");
        return context->GetDraws();
    }

    CZelVTestContext* context = nullptr;
};
