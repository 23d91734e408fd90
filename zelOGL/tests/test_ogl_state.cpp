// Render states through the GL switch cache, lazy matrices and the frame-info trace.
#include "ogl_test_support.h"

#include <cstdio>
#include <fstream>

#include "zelOGLStateCalls.h"
#include "zelVMaterial.h"
#include "zelVStateNode.h"

namespace
{

// GL writes as many integers as the name has values, so this fits single-valued names only. A name
// GL rejects leaves value at 0.
GLint Integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The casts let a test pass numbers such as 7 or 9, to reach the branch for unknown values.
// Lighting 0 means lit and 1 means unlit, so the default argument gives a lit node.
void Set(CZelVStateNode& node, int cull, int source, int destination, int depth, int lighting = 0)
{
    node.SetCull(ECullState(cull));
    node.SetSrcBlend(EBlendState(source));
    node.SetDstBlend(EBlendState(destination));
    node.SetDepth(EDepthState(depth));
    node.SetLighting(lighting);
}

using StateTest = OGLTest;

TEST_F(StateTest, LoadRenderStateSetsCullBlendAndDepth)
{
    CZelVOpenGLContext* context = MakeContext();
    struct Case
    {
        // Raw node values go in; the fields below them are what GL must report afterwards.
        int cull, source, destination, depth;
        bool culling;
        GLint face;
        bool blending;
        // With blending off the factors must stay as the reset left them, since the state load
        // then changes the switch and not the blend function.
        GLint glSource, glDestination;
        bool depthTest, depthWrites;
    };
    // Each case starts from cull back, blending off (GL_ONE, GL_ONE), depth test and writes on.
    const Case cases[] = {
        {0, 0, 0, 0, false, GL_BACK, false, GL_ONE, GL_ONE, true, true},
        {1, 0, 0, 0, true, GL_FRONT, false, GL_ONE, GL_ONE, true, true},
        {2, 0, 0, 0, true, GL_BACK, false, GL_ONE, GL_ONE, true, true},
        {7, 0, 0, 0, true, GL_BACK, false, GL_ONE, GL_ONE, true, true}, // unknown cull leaves it
        {2, 1, 2, 0, true, GL_BACK, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, true},
        {2, 3, 3, 0, true, GL_BACK, true, GL_ONE, GL_ONE, true, true},
        {2, 4, 5, 0, true, GL_BACK, true, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, true, true},
        {2, 6, 7, 0, true, GL_BACK, true, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, true, true},
        {2, 9, 1, 0, true, GL_BACK, true, GL_SRC_ALPHA, GL_SRC_ALPHA, true, true}, // unknown factor
        {2, 0, 2, 0, true, GL_BACK, false, GL_ONE, GL_ONE, true, true},            // one factor 0: off
        {2, 0, 0, 1, true, GL_BACK, false, GL_ONE, GL_ONE, false, true},
        {2, 0, 0, 2, true, GL_BACK, false, GL_ONE, GL_ONE, true, false},
        {2, 0, 0, 3, true, GL_BACK, false, GL_ONE, GL_ONE, false, false},
        {2, 0, 0, 9, true, GL_BACK, false, GL_ONE, GL_ONE, true, true}, // unknown depth leaves it
    };
    // Printed with a failed check to tell which row of the table it came from.
    int index = 0;
    for (const Case& c : cases)
    {
        // The reset makes rows independent of their order. The row with cull 7 expects
        // "unchanged", which means something only when the state before it is known.
        CZelVStateNode reset;
        Set(reset, 2, 0, 0, 0);
        context->LoadRenderState(&reset);
        // A node with blend 0 leaves the factors alone, so they are reset by hand. Without this
        // the row {2, 0, 2, 0} would still see GL_SRC_ALPHA twice from the row {2, 9, 1, 0} before
        // it.
        context->Internal_GLBlendFunc(GL_ONE, GL_ONE);
        CZelVStateNode node;
        Set(node, c.cull, c.source, c.destination, c.depth);
        context->LoadRenderState(&node);
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, c.culling) << index;
        EXPECT_EQ(Integer(GL_CULL_FACE_MODE), c.face) << index;
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blending) << index;
        EXPECT_EQ(Integer(GL_BLEND_SRC), c.glSource) << index;
        EXPECT_EQ(Integer(GL_BLEND_DST), c.glDestination) << index;
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, c.depthTest) << index;
        // GL returns the write mask as 1 or 0 when asked for an integer, so it can be compared
        // with GL_TRUE.
        EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK) == GL_TRUE, c.depthWrites) << index;
        ++index;
    }
    DestroyContext(context);
}

// A lit node sends its colours to the GL material, while an unlit one ends up in GL's current
// colour, so the two halves query different state.
TEST_F(StateTest, LitAndUnlitColours)
{
    CZelVOpenGLContext* context = MakeContext();
    CZelVStateNode lit;
    Set(lit, 2, 0, 0, 0, 0);
    lit.SetAmbient(Color4{0.1f, 0.2f, 0.3f, 0.4f});
    lit.SetDiffuse(Color4{0.5f, 0.6f, 0.7f, 0.8f});
    lit.SetSpecular(Color4{0.9f, 1.0f, 0.25f, 0.75f});
    context->LoadRenderState(&lit);
    // One array serves all three queries, as each overwrites its four values. The values checked
    // (0.3, 0.8, 0.25) differ, so a colour sent to the wrong material slot shows.
    GLfloat colour[4] = {};
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, colour);
    EXPECT_FLOAT_EQ(colour[2], 0.3f);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, colour);
    EXPECT_FLOAT_EQ(colour[3], 0.8f);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, colour);
    EXPECT_FLOAT_EQ(colour[2], 0.25f);

    // Unlit: a white node under a global ambient factor of half grey draws half grey.
    context->SetGlobalAmbientFactor(Color4{0.5f, 0.5f, 0.5f, 1.0f});
    // The current colour is the node's ambient times the global factor, per channel: 1.0 * 0.5 =
    // 0.5 for red, green and blue, and 1.0 * 1.0 = 1.0 for alpha.
    CZelVStateNode unlit;
    Set(unlit, 2, 0, 0, 0, 1);
    unlit.SetAmbient(Color4{1.0f, 1.0f, 1.0f, 1.0f});
    context->LoadRenderState(&unlit);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.5f);
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
    EXPECT_FLOAT_EQ(colour[2], 0.5f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    EXPECT_EQ(context->GetLightingModified(), 1);
    DestroyContext(context);
}

// The counter rises when the switch cache really calls GL, so comparing two readings shows whether
// a load was answered from the cached record.
TEST_F(StateTest, ARepeatedStateMakesNoCachedGLCall)
{
    CZelVOpenGLContext* context = MakeContext();
    CZelVStateNode node;
    Set(node, 1, 1, 2, 2);
    context->LoadRenderState(&node);
    // Read after the first load, which may need several calls to reach this state.
    const unsigned long after = zelOGLStateCalls::GetCallCount();
    context->LoadRenderState(&node);
    // A separate node with equal values must also cost nothing: the saving rests on the values,
    // not on the node's address.
    CZelVStateNode same;
    Set(same, 1, 1, 2, 2);
    context->LoadRenderState(&same);
    EXPECT_EQ(zelOGLStateCalls::GetCallCount(), after);

    CZelVStateNode other;
    // Depth 2 is test on and writes off, depth 3 is both off. Only the test differs, hence exactly
    // one more call.
    Set(other, 1, 1, 2, 3);
    context->LoadRenderState(&other);
    EXPECT_EQ(zelOGLStateCalls::GetCallCount(), after + 1) << "only the depth test changed";

    // A light switch grows the record first.
    context->Internal_GLEnableLight(5, 1);
    // Switching light 5 needs entries 0 to 5 in the record, so its size becomes 6; light 4 gets an
    // entry but stays off.
    EXPECT_EQ(context->GetActiveGLAttribs()->m_aLights.GetSize(), 6u);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT5));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT4));
    const unsigned long lights = zelOGLStateCalls::GetCallCount();
    // Light 5 is already on and light 3 is recorded as off, so both requests match the record and
    // reach no GL call.
    context->Internal_GLEnableLight(5, 1);
    context->Internal_GLEnableLight(3, 0);
    EXPECT_EQ(zelOGLStateCalls::GetCallCount(), lights);
    DestroyContext(context);
}

// Runs the fixture with the EnableBlending setting at 0, which the context reports through
// GetBlendingSetting.
class NoBlendingTest : public OGLTest
{
protected:
    std::vector<std::pair<const char*, ZELDWORD>> Settings() const override { return {{"EnableBlending", 0}}; }
};

TEST_F(NoBlendingTest, BlendingSettingOffNeverBlends)
{
    CZelVOpenGLContext* context = MakeContext();
    EXPECT_EQ(context->GetBlendingSetting(), 0);
    // Destination 2 is a valid factor, so sources 1 to 7 ask for blending here. GL's own default
    // destination factor is GL_ZERO, so the GL_ONE checked below is not an untouched GL default.
    for (int source = 1; source <= 7; ++source)
    {
        CZelVStateNode node;
        Set(node, 2, source, 2, 0);
        context->LoadRenderState(&node);
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << source;
        EXPECT_EQ(Integer(GL_BLEND_SRC), GL_ONE) << source;
        EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE) << source;
    }
    // The setting also holds for a direct request, not just for one that comes through a node.
    context->Internal_GLEnableBlend(1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    DestroyContext(context);
}

// Internal_LoadMatrix only notes a pointer for the selected mode; PreRasterize_EnsureMatrices does
// the sending. The test changes GL directly in between to see whether a load really happened.
TEST_F(StateTest, MatricesAreSentOnlyWhenTheirPointerChanges)
{
    CZelVOpenGLContext* context = MakeContext();
    float first[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1};
    float copy[16];
    std::memcpy(copy, first, sizeof(copy));
    float projection[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Element 12 of GL's column-major matrix is the x translation: 2 for first and copy, 0 for an
    // identity matrix.
    auto modelView = [] {
        float m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        return m[12];
    };

    context->Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    context->Internal_LoadMatrix(projection);
    context->Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context->Internal_LoadMatrix(first);
    EXPECT_EQ(modelView(), 0.0f) << "nothing is sent before a draw";
    context->PreRasterize_EnsureMatrices(ZEL_MESH_TRIANGLES);
    EXPECT_EQ(modelView(), 2.0f);
    float p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    EXPECT_EQ(p[0], 2.0f);
    // Both matrices were sent, yet the mode must end at modelview: the bare glLoadIdentity calls
    // below rely on it.
    EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);

    // Change GL behind the cache: the same pointer is not loaded again, an equal copy is.
    glLoadIdentity();
    context->Internal_LoadMatrix(first);
    context->PreRasterize_EnsureMatrices(ZEL_MESH_TRIANGLES);
    EXPECT_EQ(modelView(), 0.0f);
    // The same 16 values at another address count as a change, because the cache compares
    // addresses and not contents.
    context->Internal_LoadMatrix(copy);
    context->PreRasterize_EnsureMatrices(ZEL_MESH_TRIANGLES);
    EXPECT_EQ(modelView(), 2.0f);

    // A new frame sends everything again.
    context->BeginRender();
    // copy was the last matrix sent, so without the new frame the identity loaded below would stay
    // and x would read 0 instead of 2.
    context->Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context->Internal_LoadMatrix(copy);
    glLoadIdentity();
    context->PreRasterize_EnsureMatrices(ZEL_MESH_TRIANGLES);
    EXPECT_EQ(modelView(), 2.0f);
    context->EndRender();
    DestroyContext(context);
}

// A file that cannot be opened gives an empty list, which the trace test uses to show that nothing
// was written.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Each trace line starts with its time stamp: "[mm/dd/yy hh:mm:ss] ".
        const std::size_t stamp = line.find("] ");
        // Requiring a slash before the first "] " protects the trace's own "[S] " prefix: a line
        // that starts with "[S] " and has no time stamp keeps it.
        if (!line.empty() && line[0] == '[' && stamp != std::string::npos && line.find('/') < stamp)
            line.erase(0, stamp + 2);
        lines.push_back(line);
    }
    return lines;
}

TEST_F(StateTest, FrameInfoTraceLines)
{
    CZelVOpenGLContext* context = MakeContext();
    const std::string path = CZelVContext::GetFrameInfoPath().GetString();
    // Lines left by an earlier run would break both the empty check and the line count.
    std::remove(path.c_str());
    CZelVMaterial* named = engine->CreateMaterial("Brick", static_cast<const CZelVMaterial*>(nullptr), nullptr);
    CZelVMaterial* unnamed = engine->CreateMaterial(nullptr, static_cast<const CZelVMaterial*>(nullptr), nullptr);
    CZelVStateNode node;
    Set(node, 2, 1, 2, 0, 1);
    named->AddRef(); // each node holds a reference to its material
    node.SetMaterial(named);
    // Known matrices make the matrix lines predictable. Ending in modelview mode is what prints as
    // MatrixMode 1700, the hexadecimal value of GL_MODELVIEW.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1.5f, -2.25f, 0.125f);

    context->LoadRenderState(&node);
    EXPECT_TRUE(ReadLines(path).empty()) << "no trace while the frame-info flag is off";
    context->SetDebugState(zelVideoNamespace::ZEL_VDEBUG_FRAMEINFO);
    context->LoadRenderState(&node);
    CZelVStateNode second;
    Set(second, 0, 0, 0, 3, 0);
    second.SetMaterial(unnamed);
    context->LoadRenderState(&second);
    CZelVStateNode bare;
    Set(bare, 0, 0, 0, 3, 0);
    context->LoadRenderState(&bare);
    context->SetDebugState(zelVideoNamespace::ZEL_VDEBUG_NONE);

    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "[S] Ostrane: Lighting = 1  Cull = 2  Mat = Brick  srcblend = 1  dstblend = 2  depth = 0");
    // The GL values are hexadecimal: 302 is GL_SRC_ALPHA, 303 is GL_ONE_MINUS_SRC_ALPHA and 201 is
    // the depth function GL_LESS.
    EXPECT_EQ(lines[1],
              "[S] OpenGL : Lighting = 0  Cull = 1  MatrixMode = 1700  srcblend = 302 dstblend = 303  depth = 201");
    EXPECT_EQ(lines[2], "[S] OpenGL Model Matrix : | 1.00 0.00 0.00 0.00 | 0.00 1.00 0.00 0.00 | 0.00 0.00 1.00 "
                        "0.00 | 1.50 -2.25 0.12 1.00 |");
    EXPECT_EQ(lines[3], "[S] OpenGL Projection Matrix : | 1.00 0.00 0.00 0.00 | 0.00 1.00 0.00 0.00 | 0.00 0.00 "
                        "1.00 0.00 | 0.00 0.00 0.00 1.00 |");
    char address[32];
    // A material without a name is traced by its address, cut to 32 bits and padded to eight
    // hexadecimal digits.
    std::snprintf(address, sizeof(address), "%08x", unsigned(reinterpret_cast<std::uintptr_t>(unnamed)));
    EXPECT_EQ(lines[4], std::string("[S] Ostrane: Lighting = 0  Cull = 0  Mat = ") + address +
                            "  srcblend = 0  dstblend = 0  depth = 3");
    // The factors are still those of the first node, since this one has blending off. Depth stays
    // 201 although the depth test is off, because the line shows the comparison function and not
    // the switch.
    EXPECT_EQ(lines[5],
              "[S] OpenGL : Lighting = 0  Cull = 0  MatrixMode = 1700  srcblend = 302 dstblend = 303  depth = 201");
    EXPECT_EQ(lines[8], "[S] Ostrane: Lighting = 0  Cull = 0  Mat = 0  srcblend = 0  dstblend = 0  depth = 3");
    DestroyContext(context);
}

} // namespace
