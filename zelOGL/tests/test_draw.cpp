// Rasterizing vertex lists: primitive types, wire draws, mirrors skipped in their own cube,
// arrays shared by the lists of one heap, the cleanup after a pass and the frame-info trace.
#include "test_draw_support.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "zelCg.h"
#include "zelOGLShader.h"
#include "zelVContext.h"

namespace
{

using DrawPathTest = DrawTest;

// A triangle around the window's centre: bottom edge at y = -0.8, right edge through (0.4, 0).
std::vector<VTriple> CentreTriangle()
{
    // The corners run counter-clockwise, which GL takes as the front face by default, so the
    // triangle survives back-face culling.
    return {{-0.8f, -0.8f, 0.0f}, {0.8f, -0.8f, 0.0f}, {0.0f, 0.8f, 0.0f}};
}

// One case table drives the whole test: the same three vertices are drawn under each mesh type,
// and four probes tell the resulting primitives apart. After each draw the polygon mode and
// culling are read back, because a wire draw that left either changed would alter the cases after
// it.
TEST_F(DrawPathTest, MeshTypesDrawTheirPrimitives)
{
    // Pixels: the centre (inside the triangle), the bottom edge, the right edge, the first corner.
    struct Case
    {
        EZelMeshType type;
        int centre, bottom, right, corner; // 1 drawn, 0 not, -1 either
    };
    // The expected values follow from three vertices. ZEL_MESH_LINES pairs them, so 0-1 gives the
    // bottom edge and vertex 2 has no partner; ZEL_MESH_LINE_STRIP adds 1-2, the right edge.
    // Points light only the corners, so the probe in the middle of the bottom edge stays dark.
    const Case cases[] = {
        {ZEL_MESH_POINTS, 0, 0, 0, 1},        {ZEL_MESH_LINES, 0, 1, 0, -1},
        {ZEL_MESH_LINE_STRIP, 0, 1, 1, -1},   {ZEL_MESH_WIRE_TRIANGLES, 0, 1, 1, -1},
        {ZEL_MESH_TRIANGLES, 1, 1, 1, -1},    {ZEL_MESH_TRIANGLE_STRIP, 1, 1, 1, -1},
        {ZEL_MESH_TRIANGLE_FAN, 1, 1, 1, -1}, {ZEL_MESH_NONE, 0, 0, 0, 0},
    };
    PlainMesh mesh(CentreTriangle());
    CZelVStateNode* state = State(nullptr, 1, Color4{1, 0, 0, 1});
    // Back faces culled (the triangle faces the eye): a wire draw must find and leave culling on.
    state->SetCull(ECullState(2));
    // Searches a small rectangle instead of one pixel, since an edge at a fractional position may
    // be rasterized into either neighbouring row or column. Both bounds are inclusive, and rows
    // count from the bottom of the window as in glReadPixels.
    auto anyIn = [](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (Lit(Pixel(x, y)))
                    return 1;
        return 0;
    };
    for (const Case& c : cases)
    {
        // Without this clear, pixels of the previous type would count as drawn by the current one.
        glClear(GL_COLOR_BUFFER_BIT);
        Draw(mesh.list, c.type, state);
        // The bottom edge lies on row 4.8, the right edge crosses row 24 at x = 44.8.
        const int found[4] = {Lit(Pixel(32, 24)) ? 1 : 0, anyIn(30, 3, 34, 6), anyIn(43, 23, 46, 24),
                              anyIn(5, 3, 7, 5)};
        const int wanted[4] = {c.centre, c.bottom, c.right, c.corner};
        for (int i = 0; i < 4; ++i)
        {
            // A wanted value of -1 skips the check: whether the end pixel of a line is lit depends
            // on the rasterization rules.
            if (wanted[i] >= 0)
            {
                EXPECT_EQ(found[i], wanted[i]) << "type " << c.type << " pixel " << i;
            }
        }
        // GL_POLYGON_MODE returns two values, front and back, so the single-value helper Integer
        // cannot be used here.
        GLint modes[2] = {};
        glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(modes[0], GL_FILL) << "type " << c.type;
        EXPECT_EQ(modes[1], GL_FILL) << "type " << c.type;
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE)) << "type " << c.type;
    }
}

TEST_F(DrawPathTest, EnvironmentMirrorIsNotDrawnIntoItsOwnCube)
{
    PlainMesh mesh(CentreTriangle());
    CZelVMaterial* mirror = Material({{255, 255, 255}});
    mirror->SetMaterialMode(zelVideoNamespace::ZEL_MATERIAL_MODE_ENV_MIRROR);
    CZelVMaterial* plain = Material({{255, 255, 255}});
    context->SetRenderingEnvMirror(1);
    Draw(mesh.list, ZEL_MESH_TRIANGLES, State(mirror, 1));
    // This has to be read before the second draw, because nothing clears the window between the
    // two.
    EXPECT_FALSE(Lit(Pixel(32, 24)));
    // The flag is still set here, so the same mesh appearing with a plain material shows that the
    // material's mode, not the flag alone, suppresses the draw.
    Draw(mesh.list, ZEL_MESH_TRIANGLES, State(plain, 1));
    EXPECT_TRUE(Lit(Pixel(32, 24)));
    context->SetRenderingEnvMirror(0);
}

TEST_F(DrawPathTest, ListsOfOneHeapShareTheirArrays)
{
    auto* heap = new CZelVVertexBuffer();
    const VTriple left[3] = {{-0.9f, -0.5f, 0}, {-0.1f, -0.5f, 0}, {-0.5f, 0.5f, 0}};
    const VTriple right[3] = {{0.1f, -0.5f, 0}, {0.9f, -0.5f, 0}, {0.5f, 0.5f, 0}};
    const VTriple normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    auto* first = new CZelVVtx3List(heap);
    auto* second = new CZelVVtx3List(heap);
    ASSERT_TRUE(first->LoadVertices(left, normals, nullptr, 3));
    ASSERT_TRUE(second->LoadVertices(right, normals, nullptr, 3));
    const ZELWORD local[3] = {0, 1, 2};
    for (CZelVVtx3List* list : {first, second})
    {
        ZELWORD indices[3];
        // Indices count from the start of the heap's arrays, not from the list's own first vertex.
        // If a list's base were 3, its local 0, 1, 2 would become 3, 4, 5.
        for (int i = 0; i < 3; ++i)
            indices[i] = ZELWORD(local[i] + list->GetIndexValueBase());
        ASSERT_TRUE(list->LoadIndices(indices, 3));
        list->SetIdxCount(3);
    }
    // With a base of 0 the second list would draw correctly even if the offset were ignored, and
    // the test would prove nothing.
    ASSERT_NE(second->GetIndexValueBase(), 0);

    CZelVStateNode* state = State(nullptr, 1, Color4{0, 1, 0, 1});
    // The address is fetched under a read lock and kept only for comparison; it is not
    // dereferenced after the unlock.
    ASSERT_TRUE(heap->LockVertexBuffer(CZelVVertexBuffer::kLockRead));
    const void* base = heap->GetVertices(heap->GetBaseHandle(first->GetVertexHandle()));
    heap->UnlockVertexBuffer();
    for (CZelVVtx3List* list : {first, second})
    {
        Draw(list, ZEL_MESH_TRIANGLES, state);
        void* pointer = nullptr;
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
        EXPECT_EQ(pointer, base) << "both lists draw from the heap's arrays";
    }
    // At y = 0 the left triangle spans x from -0.7 to -0.3, which is columns 9.6 to 22.4, so
    // column 16 is well inside. The right one mirrors it around column 48.
    EXPECT_EQ(Pixel(16, 24), (Rgb{0, 255, 0}));
    EXPECT_EQ(Pixel(48, 24), (Rgb{0, 255, 0}));
    EXPECT_FALSE(heap->IsLocked()) << "the heap is let go after each draw";
    first->Release();
    second->Release();
    heap->Release();
}

TEST_F(DrawPathTest, PostPassCleanupLeavesNoArrayOrProgramOn)
{
    if (!engine->SupportsShaders())
        GTEST_SKIP() << "no shader support";
    PlainMesh mesh(CentreTriangle());
    CZelVMaterial* material = Material({{200, 200, 200}});
    material->SetEnableShaders(1);
    material->SetShader(engine->GetDefaultShader());
    Draw(mesh.list, ZEL_MESH_TRIANGLES, State(material, 0));
    // These three checks come before the cleanup on purpose: a draw leaves its program and arrays
    // on, so the later checks see the work of PostPassCleanup and not a state that was off anyway.
    EXPECT_NE(zelCgGetCurrentGLProgram(), 0u);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    context->PostPassCleanup();
    EXPECT_EQ(zelCgGetCurrentGLProgram(), 0u);
    // Asks GL itself as well, since Cg's own record of the current program could differ from what
    // GL has bound.
    EXPECT_EQ(Integer(0x8B8D /* GL_CURRENT_PROGRAM */), 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    // The texture coordinate array is switched per client unit, so each unit must be selected
    // before its flag can be read.
    for (int unit = 0; unit < context->GetTextureUnits(); ++unit)
    {
        context->glClientActiveTextureARB_Safe(GLenum(0x84C0 + unit));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << unit;
    }
    context->glClientActiveTextureARB_Safe(0x84C0);
    EXPECT_EQ(context->GetActiveShader(), nullptr);
}

TEST_F(DrawPathTest, ShadowFacesDrawPositionsOfTrianglesAndFansOnly)
{
    struct Case
    {
        EZelMeshType type;
        bool drawn;
    };
    const Case cases[] = {{ZEL_MESH_TRIANGLES, true},
                          {ZEL_MESH_TRIANGLE_FAN, true},
                          {ZEL_MESH_LINES, false},
                          {ZEL_MESH_TRIANGLE_STRIP, false}};
    PlainMesh mesh(CentreTriangle(), {0, 1, 2});
    context->LoadRenderState(State(nullptr, 1));
    for (const Case& c : cases)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        // RenderShadowFace takes no mesh type argument, so the type is set on the list, unlike in
        // Draw.
        mesh.list->SetMeshType(c.type);
        context->RenderShadowFace(mesh.list, 0, 0);
        EXPECT_EQ(Lit(Pixel(32, 24)), c.drawn) << c.type;
        EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY)) << c.type;
    }
}

// Reads the trace back with time stamps and line ends removed, so that tests can compare whole
// lines. A file that cannot be opened gives an empty vector.
std::vector<std::string> TraceLines()
{
    std::vector<std::string> lines;
    std::ifstream in(CZelVContext::GetFrameInfoPath().GetString());
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Each line starts with its time stamp: "[mm/dd/yy hh:mm:ss] ".
        const std::size_t stamp = line.find("] ");
        // Trace lines themselves begin with a bracketed tag, so a slash before the first "] " is
        // required too. In "[R] glDrawArrays" the bracket closes at 2 and find('/') gives npos,
        // which is not below 2, so the tag stays.
        if (!line.empty() && line[0] == '[' && stamp != std::string::npos && line.find('/') < stamp)
            line.erase(0, stamp + 2);
        lines.push_back(line);
    }
    return lines;
}

// Keeps the low 32 bits of the address, in lower-case hex without a prefix, to match the form used
// in the trace. Null gives "0".
std::string Hex(const void* pointer)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%x", unsigned(reinterpret_cast<std::uintptr_t>(pointer)));
    return text;
}

TEST_F(DrawPathTest, FrameInfoTraceOfADraw)
{
    const std::string path = CZelVContext::GetFrameInfoPath().GetString();
    // Lines left by an earlier run would upset the count and the positions checked below.
    std::remove(path.c_str());
    PlainMesh indexed(CentreTriangle(), {0, 1, 2});
    PlainMesh plain(CentreTriangle());
    CZelVStateNode* state = State(nullptr, 1);
    // The state is loaded before tracing starts, so the trace holds only what the two Rasterize
    // calls write.
    context->LoadRenderState(state);
    context->SetDebugState(zelVideoNamespace::ZEL_VDEBUG_FRAMEINFO);
    context->Rasterize(nullptr, indexed.list, 0, 0, ZEL_MESH_TRIANGLES, state, nullptr);
    context->Rasterize(nullptr, plain.list, 1, 3, ZEL_MESH_TRIANGLES, state, nullptr);
    context->SetDebugState(zelVideoNamespace::ZEL_VDEBUG_NONE);

    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), 10u);
    // The mesh does have texture coordinates, yet tx0 is expected to be 0, because this draw has
    // no material.
    const std::string vertices = "[V] - Vertices: v = " + Hex(indexed.positions.data()) +
                                 "  n = " + Hex(indexed.normals.data()) + "  c = 0  tx0 = 0 tx1 = 0";
    EXPECT_EQ(lines[0], vertices);
    EXPECT_EQ(lines[1],
              "[RS] OpenGL : Lighting = 0  Cull = 0  MatrixMode = 1700  srcblend = 1 dstblend = 1  depth = 201");
    EXPECT_EQ(lines[2], "[S] OpenGL Model Matrix : | 1.00 0.00 0.00 0.00 | 0.00 1.00 0.00 0.00 | 0.00 0.00 1.00 "
                        "0.00 | 0.00 0.00 0.00 1.00 |");
    // rfind with position 0 matches only at the start of the line, so this is a prefix test.
    EXPECT_EQ(lines[3].rfind("[S] OpenGL Projection Matrix : | 1.00 ", 0), 0u);
    EXPECT_EQ(lines[4],
              "[R] glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, " + Hex(indexed.indices.data()) + " + 0);");
    EXPECT_EQ(lines[5].rfind("[V] - Vertices: v = " + Hex(plain.positions.data()), 0), 0u);
    // The end argument is exclusive: start 1 and end 3 become first vertex 1 and count 2.
    EXPECT_EQ(lines[9], "[R] glDrawArrays(GL_TRIANGLES, 1, 2);");
}

} // namespace
