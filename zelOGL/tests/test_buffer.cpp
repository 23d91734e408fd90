// Off-screen buffers as framebuffer objects on the frame's GL context: their layout, what entering
// and leaving one saves and gives back, the depth buffer of soft shadows, and a context without
// shader support, which has no mirror buffers and whose mirror hooks change nothing.
#include <algorithm>

#include "test_shadow_scene.h"
#include "zelOGLBuffer.h"
#include "zelOGLBufferDepth.h"
#include "zelOGLEnvMirror.h"
#include "zelOGLMirrorPerfect.h"

namespace
{

using BufferTest = SceneTest;

GLint Integer(GLenum name)
{
    // A query GL rejects leaves the variable alone, so it then reads as 0.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

TEST_F(BufferTest, ContextBuffersDrawIntoTexturesWithDepthAndStencil)
{
    ASSERT_TRUE(engine->SupportsShaders()) << "the mirror buffers exist only with shader support";
    struct Case
    {
        CZelVOpenGLPBuffer* buffer;
        int side;
    };
    // The two sides differ, so the width check also tells whether the getters hand out the right
    // buffer.
    for (const Case& c : {Case{context->GetEnvMirrorBuffer(), 256}, Case{context->GetPerfectMirrorBuffer(), 512}})
    {
        ASSERT_NE(c.buffer, nullptr);
        EXPECT_TRUE(c.buffer->IsValid());
        EXPECT_EQ(c.buffer->GetWidth(), c.side);
        ASSERT_TRUE(c.buffer->MakeContextCurrent(context, nullptr));
        EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), GLint(c.buffer->GetFramebuffer()));
        EXPECT_GE(Integer(GL_DEPTH_BITS), 24);
        EXPECT_EQ(Integer(GL_STENCIL_BITS), 8);
        // Drawing lands in the texture: clear it to a colour and read the texture back.
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The buffer is left before its texture is read, so the check covers what remains in the
        // texture and not what is still bound for drawing.
        c.buffer->RestoreContext();
        ASSERT_TRUE(c.buffer->Bind());
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(c.buffer->GetTextureHandle()));
        std::vector<unsigned char> texels(std::size_t(c.side) * c.side * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_EQ(texels[0], 0);
        EXPECT_EQ(texels[1], 255);
        // The second byte from the end is the green of the last texel: with side 256 there are
        // 196608 bytes, and index 196606 is 3 * 65535 + 1. Together with the first texel it shows
        // that the clear reached opposite corners.
        EXPECT_EQ(texels[texels.size() - 2], 255);
        c.buffer->Unbind();
        EXPECT_FALSE(c.buffer->IsBound());
    }
}

// Sets frame state opposite to what entering the buffer must establish, so that both a missed
// reset on entry and a missed restore on leaving show up.
TEST_F(BufferTest, EnteringSavesTheFrameAndLeavingGivesItBack)
{
    CZelVOpenGLPBuffer* buffer = context->GetEnvMirrorBuffer();
    ASSERT_NE(buffer, nullptr);
    // A frame state that the default GL state differs from.
    context->SetViewport(3, 4, 40, 30);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_ALWAYS);
    glEnableClientState(GL_NORMAL_ARRAY);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    CZelVOpenGLAttribs* frameRecord = context->GetActiveGLAttribs();
    // The record is kept in step with the glDisable above, because it is meant to describe the GL
    // state of the frame.
    frameRecord->m_bCullFace = 0;
    // The context works on this local record between entering and leaving, so it has to outlive
    // the RestoreContext call.
    CZelVOpenGLAttribs mirrorRecord;
    // Starts out wrong on purpose: only a reset on entry can turn it into the 0 expected below.
    mirrorRecord.m_bBlend = 1;

    ASSERT_TRUE(buffer->MakeContextCurrent(context, &mirrorRecord));
    // The refused second call must not disturb the first entry; the checks that follow still
    // expect the buffer's own state.
    EXPECT_FALSE(buffer->MakeContextCurrent(context, nullptr)) << "a buffer is entered once";
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 256, 256}));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LESS);
    // The cache works on the given record, reset to the state it now describes.
    EXPECT_EQ(context->GetActiveGLAttribs(), &mirrorRecord);
    EXPECT_EQ(mirrorRecord.m_bBlend, 0);
    EXPECT_EQ(mirrorRecord.m_bCullFace, 1);
    buffer->RestoreContext();

    EXPECT_EQ(context->GetActiveGLAttribs(), frameRecord);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{3, 4, 40, 30}));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_ALWAYS);
    // Array enables are client state, which GL saves apart from the server attributes, so the
    // checks above would not notice their loss.
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[2], 0.75f);
    glDisableClientState(GL_NORMAL_ARRAY);
    // GL holds an error until it is asked for, so this one query covers the calls of the whole
    // test.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// GL keeps no matrices in its attribute groups: whatever the buffer's passes loaded is still in GL
// after leaving, so the next draw must load the frame's matrices and lights again.
TEST_F(BufferTest, AfterLeavingTheNextDrawLoadsItsMatricesAgain)
{
    CZelVOpenGLPBuffer* buffer = context->GetEnvMirrorBuffer();
    ASSERT_NE(buffer, nullptr);
    // Neither matrix is the identity, so an identity left over from the buffer's pass cannot pass
    // for them. GL reads by columns: 1, 2, 3 in elements 12 to 14 is a translation.
    const float modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    const float projection[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
    context->Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context->Internal_LoadMatrix(modelView);
    context->Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    context->Internal_LoadMatrix(projection);
    context->PreRasterize_EnsureMatrices(ZEL_MESH_TRIANGLES);
    // Cleared here so that the 1 expected after leaving can come only from the trip through the
    // buffer.
    context->SetLightingModified(0);

    ASSERT_TRUE(buffer->MakeContextCurrent(context, nullptr));
    // What a pass inside the buffer leaves in GL.
    glMatrixMode(GL_PROJECTION);
    // Loaded straight through GL, without the context being told, so its own idea of the loaded
    // matrices does not follow.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    buffer->RestoreContext();

    EXPECT_EQ(context->GetLightingModified(), 1);
    // No matrix was set on the context since the first call. If it still took its matrices for
    // loaded, the identities would remain and the comparisons below would fail.
    context->PreRasterize_EnsureMatrices(ZEL_MESH_TRIANGLES);
    float loaded[16] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, loaded);
    EXPECT_EQ(std::vector<float>(loaded, loaded + 16), std::vector<float>(modelView, modelView + 16));
    glGetFloatv(GL_PROJECTION_MATRIX, loaded);
    EXPECT_EQ(std::vector<float>(loaded, loaded + 16), std::vector<float>(projection, projection + 16));
    // The context keeps no pointer to this test's matrices.
    context->Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    context->Internal_LoadMatrix(nullptr);
    context->Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context->Internal_LoadMatrix(nullptr);
}

TEST_F(BufferTest, DepthBufferDrawsDepthIntoAComparingTexture)
{
    auto* buffer = new CZelVOpenGLPDepthBuffer(64, 64);
    ASSERT_TRUE(buffer->IsValid());
    ASSERT_TRUE(buffer->MakeContextCurrent(context, nullptr));
    // A depth-only framebuffer has no colour attachment, so drawing to colour must be off.
    EXPECT_EQ(Integer(GL_DRAW_BUFFER), GL_NONE);
    // glClear obeys the depth mask; with writes off the clear below would change nothing.
    glDepthMask(GL_TRUE);
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    buffer->RestoreContext();
    buffer->Bind();
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(buffer->GetTextureHandle()));
    GLint format = 0;
    GLint compare = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &compare);
    EXPECT_EQ(format, GL_DEPTH_COMPONENT16);
    EXPECT_EQ(compare, GL_COMPARE_R_TO_TEXTURE);
    // Filled with -1, which no stored depth can be, so texels the read-back did not reach are
    // noticed.
    std::vector<float> depth(64 * 64, -1.0f);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    // Sixteen bits store 0.25 as 16384 / 65535, about 0.250004. The tolerance is far wider than
    // that rounding, yet tells the value from an uncleared 1 or 0.
    EXPECT_NEAR(depth[0], 0.25f, 0.001f);
    EXPECT_NEAR(depth.back(), 0.25f, 0.001f);
    buffer->Unbind();
    buffer->Release();
}

// Runs the scene with shaders switched off through the settings. The value has to come from
// Settings, which the fixture writes before it creates the engine; a test body would be too late.
class NoShaderBufferTest : public SceneTest
{
protected:
    std::vector<std::pair<const char*, ZELDWORD>> Settings() const override { return {{"EnableShaders", 0}}; }
};

TEST_F(NoShaderBufferTest, NoBuffersAndMirrorHooksChangeNothing)
{
    ASSERT_FALSE(engine->SupportsShaders());
    EXPECT_EQ(context->GetEnvMirrorBuffer(), nullptr);
    EXPECT_EQ(context->GetPerfectMirrorBuffer(), nullptr);
    // The mirror objects exist without shaders too, only uninitialized, so callers may get one and
    // must ask IsInitialized rather than test for null.
    ASSERT_NE(context->GetPerfectMirror(), nullptr);
    EXPECT_FALSE(context->GetPerfectMirror()->IsInitialized());
    // The cast also checks the type: an environment mirror of another class would give null here.
    auto* cube = dynamic_cast<CZelVOpenGLEnvMirror*>(context->GetDefaultEnvMirror());
    ASSERT_NE(cube, nullptr);
    EXPECT_FALSE(cube->IsInitialized());
    EXPECT_EQ(context->GetPerfectMirrorTexture(), 0u);

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    context->RenderEnvMirrorTextureCube();
    context->RenderPerfectMirror();
    // Both flags must read 0 after the hooks: one left at 1 would make later drawing believe it is
    // still inside a mirror pass.
    EXPECT_EQ(context->GetRenderingEnvMirror(), 0);
    EXPECT_EQ(context->GetRenderingPerfectMirror(), 0);
    GLint after[4] = {};
    glGetIntegerv(GL_VIEWPORT, after);
    // The viewport and the framebuffer binding are what entering a mirror buffer replaces, so a
    // hook that began a pass without undoing it would show here.
    EXPECT_TRUE(std::equal(viewport, viewport + 4, after));
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
}

} // namespace
