// Render context creation, the GL set-up, the default resources, the frame bracket and the
// device operations, read back from GL.
#include "ogl_test_support.h"

#include <cstring>

#include "zelOGLDefaultFont.h"
#include "zelVFont.h"
#include "zelVMaterial.h"
#include "zelVTexture.h"
#include "zelVariant.h"

namespace
{

using ContextTest = OGLTest;

// GL leaves the variable untouched when a query fails, so an unsupported name reads as 0. Boolean
// state such as the depth write mask is converted to 0 or 1 and can be compared with GL_TRUE. Pass
// only names that return a single value: there is room for one integer.
GLint Integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The order matters: the set-up runs inside MakeContext, so everything disturbed before that call
// has to be overwritten by it. GL_LESS and GL_BACK are also GL's own initial values; without the
// disturbance those checks would pass even if the set-up never touched them.
TEST_F(ContextTest, SetUpLeavesTheDefaultGLStateAndTheCacheAgreesWithIt)
{
    // Disturb what the set-up must put back.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glDepthFunc(GL_ALWAYS);
    glCullFace(GL_FRONT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    CZelVOpenGLContext* context = MakeContext();
    ASSERT_EQ(context->IsValid(), 1);

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_EQ(Integer(GL_UNPACK_ALIGNMENT), 1);
    // GL starts with GL_ALWAYS here, so this value can only come from the set-up. The same holds
    // for the blend destination GL_ONE, the linear fog mode and the shininess of 30 below.
    EXPECT_EQ(Integer(GL_ALPHA_TEST_FUNC), GL_NOTEQUAL);
    EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CCW);
    EXPECT_EQ(Integer(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_EQ(Integer(GL_FOG_MODE), GL_LINEAR);
    GLfloat shininess = 0.0f;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 30.0f);
    GLint envMode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    EXPECT_EQ(envMode, GL_MODULATE);

    // The cache starts from the same state.
    const CZelVOpenGLAttribs& cache = *context->GetActiveGLAttribs();
    EXPECT_EQ(cache.m_bDepthTest, 1);
    EXPECT_EQ(cache.m_eDepthFunc, GLenum(GL_LESS));
    EXPECT_EQ(cache.m_bCullFace, 1);
    EXPECT_EQ(cache.m_eCullFace, GLenum(GL_BACK));
    EXPECT_EQ(cache.m_bBlend, 0);
    EXPECT_EQ(cache.m_bLighting, 0);
    EXPECT_EQ(cache.m_aLights.GetSize(), 0u);
    // Eight is the least number of lights GL guarantees. The texture unit count is held between 1
    // and 4, however many units the device offers.
    EXPECT_GE(context->GetMaxLights(), 8);
    EXPECT_GE(context->GetTextureUnits(), 1);
    EXPECT_LE(context->GetTextureUnits(), 4);
    DestroyContext(context);
}

// The buffers are first filled with values a frame's clear would not leave behind: depth 0.25 and
// stencil 7 must become 1 and 0. The colour must survive: 0.2, 0.4 and 0.6 of 255 read back as 51,
// 102 and 153.
TEST_F(ContextTest, BeginRenderClearsDepthAndStencilButNeverColour)
{
    CZelVOpenGLContext* context = MakeContext();
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClearDepth(0.25);
    glClearStencil(7);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Setting a clear value changes no pixels. The buffers keep 0.25 and 7 until something really
    // clears them, which is how the reads below can tell.
    glClearDepth(1.0);
    glClearStencil(0);
    // Depth writes off in GL: the clear must still reach the depth buffer.
    glDepthMask(GL_FALSE);

    // The pixels are read inside the bracket, so they show what a frame starts from, before
    // EndRender has a chance to change anything.
    context->BeginRender();
    unsigned char colour[3] = {};
    GLfloat depth = 0.0f;
    GLint stencil = -1;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(3, 3, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, colour);
    glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    glReadPixels(3, 3, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
    context->EndRender();

    EXPECT_NEAR(colour[0], 51, 1);
    EXPECT_NEAR(colour[1], 102, 1);
    EXPECT_NEAR(colour[2], 153, 1);
    EXPECT_FLOAT_EQ(depth, 1.0f);
    EXPECT_EQ(stencil, 0);
    EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_FALSE) << "the clear's depth writes are put back";
    DestroyContext(context);
}

TEST_F(ContextTest, BeginRenderAppliesTheFogSettings)
{
    CZelVOpenGLContext* context = MakeContext();
    struct Case
    {
        int enabled;
        zelVideoNamespace::EFogMode mode;
        zelVideoNamespace::EFogQuality quality;
        GLint glMode;
        GLint hint;
    };
    const Case cases[] = {
        {1, zelVideoNamespace::ZEL_FOG_LINEAR, zelVideoNamespace::ZEL_FOG_NICEST, GL_LINEAR, GL_NICEST},
        {1, zelVideoNamespace::ZEL_FOG_EXP, zelVideoNamespace::ZEL_FOG_FASTEST, GL_EXP, GL_FASTEST},
        {1, zelVideoNamespace::ZEL_FOG_EXP2, zelVideoNamespace::ZEL_FOG_NICEST, GL_EXP2, GL_NICEST},
        {0, zelVideoNamespace::ZEL_FOG_EXP2, zelVideoNamespace::ZEL_FOG_NICEST, GL_EXP2, GL_NICEST},
    };
    // All cases run on one context, in this order. The last has the same mode and quality as the
    // third but fog disabled, so it proves that BeginRender turns off fog an earlier frame left
    // on.
    for (const Case& c : cases)
    {
        context->EnableFog(c.enabled);
        context->SetFogMode(c.mode);
        context->SetFogQuality(c.quality);
        context->SetFogStart(3.0f);
        context->SetFogEnd(40.0f);
        context->SetFogDensity(0.5f);
        context->SetFogColor(Color4{0.25f, 0.5f, 0.75f, 1.0f});
        context->BeginRender();
        EXPECT_EQ(glIsEnabled(GL_FOG) == GL_TRUE, c.enabled == 1) << c.mode;
        // With fog disabled only the enable flag is part of the contract; the other GL fog values
        // may be stale and are not compared.
        if (c.enabled)
        {
            EXPECT_EQ(Integer(GL_FOG_MODE), c.glMode);
            EXPECT_EQ(Integer(GL_FOG_HINT), c.hint);
            GLfloat value[4] = {};
            glGetFloatv(GL_FOG_START, value);
            EXPECT_FLOAT_EQ(value[0], 3.0f);
            glGetFloatv(GL_FOG_END, value);
            EXPECT_FLOAT_EQ(value[0], 40.0f);
            glGetFloatv(GL_FOG_DENSITY, value);
            EXPECT_FLOAT_EQ(value[0], 0.5f);
            glGetFloatv(GL_FOG_COLOR, value);
            EXPECT_FLOAT_EQ(value[2], 0.75f);
        }
        context->EndRender();
    }
    DestroyContext(context);
}

TEST_F(ContextTest, DefaultFontAndFlatNormalMap)
{
    CZelVOpenGLContext* context = MakeContext();
    CZelVFont* font = context->GetDefaultFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(context->GetFont(), font);
    EXPECT_EQ(font->GetGlyphCount(), 128u);
    // A wide and a narrow letter must differ in width: the glyphs carry their own dimensions and
    // are not laid out in equal cells.
    EXPECT_GT(font->GetFontDims('W')->x, font->GetFontDims('i')->x);
    EXPECT_GT(font->GetHeight(), 10.0f);
    ASSERT_NE(font->GetMaterial(), nullptr);
    CZelVTexture* sheet = font->GetMaterial()->GetTexture(0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetWidth(), 512u);
    EXPECT_EQ(sheet->GetHeight(), 512u);
    EXPECT_NE(std::strstr(g_zelOGLDefaultFontNotice, "Bitstream Vera is a trademark"), nullptr)
        << "the face's licence notice travels with the font";

    CZelVMaterial* normalMap = context->GetDefaultNormalMap();
    ASSERT_NE(normalMap, nullptr);
    CZelVTexture* flat = normalMap->GetTexture(0);
    ASSERT_NE(flat, nullptr);
    ASSERT_EQ(flat->GetWidth(), 4u);
    ASSERT_EQ(flat->GetHeight(), 4u);
    ASSERT_EQ(flat->GetBpp(), 24u);
    // The 4 by 4 texels of 3 bytes take 48 bytes. The 8 extra bytes keep the 0xEE filling, so a
    // write past the end shows at index 48.
    std::vector<unsigned char> bits(4 * 4 * 3 + 8, 0xEE);
    flat->GetBits(bits.data());
    for (int i = 0; i < 16; ++i)
    {
        // A flat normal points straight out of the surface, (0, 0, 1), which packs to 127, 127,
        // 255. The 255 comes first in memory because the texels are stored blue first.
        EXPECT_EQ(bits[i * 3], 255) << i;
        EXPECT_EQ(bits[i * 3 + 1], 127) << i;
        EXPECT_EQ(bits[i * 3 + 2], 127) << i;
    }
    EXPECT_EQ(bits[48], 0xEE) << "nothing written past the pixels";

    // The first frame sends the sheet to the device.
    EXPECT_LE(sheet->GetDeviceHandle(), 0);
    context->BeginRender();
    context->EndRender();
    // The upload is put off until a frame runs: the handle was not positive before the bracket and
    // names a GL texture after it. The normal map is sent by the same frame although nothing drew
    // with it.
    EXPECT_GT(sheet->GetDeviceHandle(), 0);
    EXPECT_TRUE(glIsTexture(GLuint(sheet->GetDeviceHandle())));
    EXPECT_GT(flat->GetDeviceHandle(), 0);
    DestroyContext(context);
}

// Bit 1 clears colour and bit 2 clears depth. Each case starts from a red buffer at depth 0.5 with
// blue and 1.0 waiting as clear values, so red 255 or depth 0.5 means untouched, and blue 255 or
// depth 1.0 means cleared.
TEST_F(ContextTest, ClearFlags)
{
    CZelVOpenGLContext* context = MakeContext();
    glViewport(0, 0, kWidth, kHeight);
    auto fill = [] {
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClearDepth(0.5);
        // glClear obeys the depth mask. The second case ends with depth writes off, so without
        // this line the third fill would leave the depth at 1.0 instead of 0.5.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClearDepth(1.0);
    };
    auto read = [](unsigned char* colour, GLfloat* depth) {
        glReadPixels(1, 1, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, colour);
        glReadPixels(1, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
    };
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    unsigned char colour[3] = {};
    GLfloat depth = 0.0f;

    fill();
    context->Clear(8); // only "do not flush": nothing to clear
    read(colour, &depth);
    EXPECT_EQ(colour[0], 255);
    EXPECT_FLOAT_EQ(depth, 0.5f);

    fill();
    // This has to follow the fill, which switches depth writes on directly in GL.
    context->Internal_GLDepthMask(0);
    context->Clear(2);
    read(colour, &depth);
    EXPECT_EQ(colour[0], 255) << "colour untouched";
    EXPECT_FLOAT_EQ(depth, 1.0f) << "depth cleared although writes are off";
    EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_FALSE);

    fill();
    context->Clear(1);
    read(colour, &depth);
    EXPECT_EQ(colour[0], 0);
    EXPECT_EQ(colour[2], 255);
    EXPECT_FLOAT_EQ(depth, 0.5f);
    DestroyContext(context);
}

TEST_F(ContextTest, ReadFrameBufferGivesTightRowsBottomFirst)
{
    CZelVOpenGLContext* context = MakeContext();
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_DEPTH_TEST);
    // glClear is limited by the scissor box, so each one-pixel box with its own clear colour
    // paints one known pixel without any drawing. The pixel at x 2, y 1 gets red 50 and green 80.
    glEnable(GL_SCISSOR_TEST);
    // Row y of the 5 × 3 block gets red = 40 y + 10, column x green = 30 x + 20, blue 200.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            glScissor(10 + x, 20 + y, 1, 1);
            glClearColor((40 * y + 10) / 255.0f, (30 * x + 20) / 255.0f, 200 / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    glDisable(GL_SCISSOR_TEST);
    glPixelStorei(GL_PACK_ALIGNMENT, 4); // a padded pack must not leak into the read

    for (auto format : {zelVideoNamespace::ZEL_PIXEL_BGR, zelVideoNamespace::ZEL_PIXEL_RGB})
    {
        // Five RGB pixels make a row of 15 bytes, which a pack alignment of 4 would stretch to 16.
        // Tight rows take 45 bytes in all, leaving 4 guard bytes.
        std::vector<unsigned char> out(5 * 3 * 3 + 4, 0xEE);
        context->ReadFrameBuffer(10, 20, 5, 3, out.data(), format);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
            {
                const unsigned char* pixel = &out[std::size_t(y * 5 + x) * 3];
                const int red = format == zelVideoNamespace::ZEL_PIXEL_BGR ? pixel[2] : pixel[0];
                const int blue = format == zelVideoNamespace::ZEL_PIXEL_BGR ? pixel[0] : pixel[2];
                EXPECT_NEAR(red, 40 * y + 10, 1) << x << "," << y;
                EXPECT_NEAR(pixel[1], 30 * x + 20, 1) << x << "," << y;
                EXPECT_NEAR(blue, 200, 1) << x << "," << y;
            }
        EXPECT_EQ(out[45], 0xEE) << "nothing written past the rows";
    }
    // A null target must be tolerated. There is no result to compare; the call just has to return.
    context->ReadFrameBuffer(0, 0, 5, 3, nullptr, zelVideoNamespace::ZEL_PIXEL_BGR);
    DestroyContext(context);
}

TEST_F(ContextTest, ScalePixelsReadsAndWritesTightRows)
{
    CZelVOpenGLContext* context = MakeContext();
    // Three pixels a row (9 or 12 bytes: no padding), each row one colour; widened to five.
    for (long bits : {24L, 32L})
    {
        const long bytes = bits / 8;
        std::vector<unsigned char> source;
        const unsigned char rows[2][4] = {{10, 20, 30, 255}, {200, 100, 50, 0}};
        // Only the first 3 or 4 bytes of the row's colour are copied, according to the depth.
        // Since a row has one colour and the height stays 2, widening has nothing to blend and
        // each target pixel should keep its row's colour.
        for (const auto& row : rows)
            for (int x = 0; x < 3; ++x)
                source.insert(source.end(), row, row + bytes);
        std::vector<unsigned char> target(std::size_t(5 * 2 * bytes) + 4, 0xEE);
        context->ScalePixels(3, 2, 5, 2, source.data(), target.data(), bits);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)
                for (long k = 0; k < bytes; ++k)
                    EXPECT_NEAR(target[std::size_t((y * 5 + x) * bytes + k)], rows[y][k], 2)
                        << bits << " bits, pixel " << x << "," << y << " byte " << k;
        EXPECT_EQ(target[std::size_t(10 * bytes)], 0xEE) << "nothing written past the pixels";
    }
    // Two by two pixels of 16 bits would need 8 bytes, so even an unwanted write would stay inside
    // this buffer and show up as a changed first byte.
    std::vector<unsigned char> untouched(16, 0xEE);
    const unsigned char one[2] = {1, 2};
    context->ScalePixels(1, 1, 2, 2, one, untouched.data(), 16);
    EXPECT_EQ(untouched[0], 0xEE) << "other depths do nothing";
    DestroyContext(context);
}

// The chooser sees each level asked and offers configurations only up to two samples.
std::vector<int> g_AskedSamples;

// Stands in for glXChooseFBConfig. It logs the sample count asked for, 0 for a request without
// sample buffers, and refuses more than two samples with a null list and a count of 0. Otherwise
// it asks GLX without the multisample attributes, so the test also runs on displays that have no
// multisampled configurations.
GLXFBConfig* TwoSamplesAtMost(Display* display, int screen, const int* attributes, int* count)
{
    int samples = 0;
    int sampleBuffers = 0;
    std::vector<int> plain;
    // GLX attribute lists are name and value pairs ended by None, hence the step of two. The
    // filtered copy needs its own None before it is passed on.
    for (const int* a = attributes; a[0] != None; a += 2)
    {
        if (a[0] == GLX_SAMPLES)
            samples = a[1];
        else if (a[0] == GLX_SAMPLE_BUFFERS)
            sampleBuffers = a[1];
        else
        {
            plain.push_back(a[0]);
            plain.push_back(a[1]);
        }
    }
    g_AskedSamples.push_back(sampleBuffers != 0 ? samples : 0);
    *count = 0;
    if (sampleBuffers != 0 && samples > 2)
        return nullptr;
    plain.push_back(None);
    return glXChooseFBConfig(display, screen, plain.data(), count);
}

// A desired level of 8 is asked for as 8, 4 and 2, and the first level granted becomes the
// context's. A desired level of 0 must not reach the chooser at all: a plain request would have
// been logged as 0, and the expected list is empty.
TEST_F(ContextTest, MultisampleLevelHalvesUntilTheChooserOffersOne)
{
    CZelVOpenGLContext::SetFBConfigChooser(TwoSamplesAtMost);
    struct Case
    {
        long desired;
        std::vector<int> asked;
        int level;
    };
    const Case cases[] = {
        {4, {4, 2}, 2},
        {8, {8, 4, 2}, 2},
        {2, {2}, 2},
        {0, {}, 0},
    };
    for (const Case& c : cases)
    {
        g_AskedSamples.clear();
        // The property is read when the context is created, so it has to be set first.
        engine->SetProperty(CZelString("DesiredAntiAliasingLevel"), CZelVariant(std::int32_t(c.desired)));
        auto* context = static_cast<CZelVOpenGLContext*>(
            engine->CreateContext(nullptr, display, reinterpret_cast<ZELHWND>(std::uintptr_t(window))));
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(g_AskedSamples, c.asked) << c.desired;
        EXPECT_EQ(context->GetAntiAliasingLevel(), c.level) << c.desired;
        EXPECT_EQ(context->IsValid(), 1);
        EXPECT_EQ(glXGetCurrentContext(), glContext) << "the GL context current before is current again";
        // Passing the display makes the context's own GL context current; creating it did not.
        engine->SetContext(context, display);
        EXPECT_EQ(glXGetCurrentContext(), context->GetGLContext());
        if (c.level > 0)
        {
            // Multisampling is on by default in GL, so it is turned off first to show that
            // BeginRender enables it. EndRender must turn it off again.
            glDisable(GL_MULTISAMPLE);
            context->BeginRender();
            EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
            context->EndRender(display);
            EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE));
        }
        // The engine lets go of the context before it is destroyed, and the fixture's GL context
        // is made current again for the next case.
        engine->SetContext(nullptr, display);
        DestroyContext(context);
        glXMakeContextCurrent(display, window, window, glContext);
    }
}

TEST_F(ContextTest, WindowContextSharesTexturesWithItsShareContext)
{
    CZelVOpenGLContext* first = MakeContext();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // A generated name becomes a texture only once it is bound; without this glIsTexture would be
    // false even in a sharing context.
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char pixel[3] = {1, 2, 3};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    // The texture's commands must be complete before another GL context relies on the object.
    glFinish();
    auto* second = static_cast<CZelVOpenGLContext*>(
        engine->CreateContext(first, display, reinterpret_cast<ZELHWND>(std::uintptr_t(window))));
    ASSERT_NE(second->GetGLContext(), nullptr);
    engine->SetContext(second, display);
    EXPECT_TRUE(glIsTexture(texture));
    long x = 0, y = 0, w = 0, h = 0;
    second->GetViewport(x, y, w, h);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    engine->SetContext(nullptr, display);
    DestroyContext(second);
    // The texture is deleted with the GL context that created it current again.
    glXMakeContextCurrent(display, window, window, glContext);
    glDeleteTextures(1, &texture);
    DestroyContext(first);
}

TEST_F(ContextTest, ContextWithoutAGLContextIsInvalidAndSaysSo)
{
    // A window handle that names no window.
    auto* broken = engine->CreateContext(nullptr, display, reinterpret_cast<ZELHWND>(std::uintptr_t(0x7FFFFFF)));
    // A failed creation still returns an object, which the caller must test with IsValid and
    // destroy. Messages add up over the test: one here, two after the next failure.
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->IsValid(), 0);
    EXPECT_EQ(MessagesWith("cannot draw").size(), 1u);
    EXPECT_EQ(engine->GetCgSetupCount(), 0) << "no set-up ran for it";
    DestroyContext(broken);

    // Without a device the engine can only adopt the GL context that is current. With none
    // current, the result must be invalid as well.
    glXMakeContextCurrent(display, None, None, nullptr);
    auto* unbound = engine->CreateContext(nullptr);
    EXPECT_EQ(unbound->IsValid(), 0);
    EXPECT_EQ(MessagesWith("cannot draw").size(), 2u);
    DestroyContext(unbound);
    glXMakeContextCurrent(display, window, window, glContext);

    // The earlier failures must leave nothing behind that stops a later context from working.
    CZelVOpenGLContext* good = MakeContext();
    EXPECT_EQ(good->IsValid(), 1);
    DestroyContext(good);
}

// Without a display argument SetContext changes only the engine's own choice. The host's GL
// context has to stay current through setting, unsetting and destroying, because it belongs to the
// host.
TEST_F(ContextTest, SettingTheContextWithoutADeviceKeepsTheHostsGLContext)
{
    CZelVOpenGLContext* context = MakeContext();
    engine->SetContext(context);
    EXPECT_EQ(glXGetCurrentContext(), glContext);
    engine->SetContext(nullptr);
    EXPECT_EQ(glXGetCurrentContext(), glContext);
    DestroyContext(context);
    EXPECT_EQ(glXGetCurrentContext(), glContext);
}

} // namespace
