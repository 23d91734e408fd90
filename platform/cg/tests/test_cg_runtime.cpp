// The shader-program runtime against Mesa's GLSL: profiles, compile listings, linked pairs with
// fixed-function fallback, link failures, sampler units and parameter values.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <string>

#include "zelCg.h"

namespace
{

// Passes vColour on as the front colour and ignores glColor, so with a fixed-function fragment
// stage the uniform's colour reaches the screen. The position skips the matrices: corners at ±1
// are already the corners of the viewport.
const char* const kVertex = "#version 120\n"
                            "uniform vec4 vColour;\n"
                            "void main() { gl_Position = gl_Vertex; gl_FrontColor = vColour; }\n";
// Ignores the colour coming from the vertex stage. The uniform named unused is never read by main,
// so a linker is free to drop it while the source still declares it.
const char* const kFragment = "#version 120\n"
                              "uniform vec4 cFill;\n"
                              "uniform float unused;\n"
                              "void main() { gl_FragColor = cFill; }\n";

// GL objects are static and shared by the tests, while each test gets its own Cg context. State
// set in GL itself therefore survives from one test to the next and has to be put back by the test
// that changes it.
class CgTest : public ::testing::Test
{
protected:
    // One display and GL context for the whole program, never closed: closing the last one
    // unloads the GL driver, and leak reports of its allocations could then name no module.
    static void SetUpTestSuite()
    {
        // A failure here only returns and leaves the pointers null; the assertions in SetUp then
        // fail each test with a message.
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        // A pbuffer renders without a window, and 8 bits per channel let a full-intensity colour
        // read back as exactly 255.
        const int attributes[] = {GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,
                                  GLX_DRAWABLE_TYPE,
                                  GLX_PBUFFER_BIT,
                                  GLX_RED_SIZE,
                                  8,
                                  GLX_GREEN_SIZE,
                                  8,
                                  GLX_BLUE_SIZE,
                                  8,
                                  None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        if (configs == nullptr || count == 0)
            return;
        const int size[] = {GLX_PBUFFER_WIDTH, 8, GLX_PBUFFER_HEIGHT, 8, None};
        pbuffer = glXCreatePbuffer(display, configs[0], size);
        glContext = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        // Frees only the array that glXChooseFBConfig returned, after the last use of configs[0].
        XFree(configs);
    }

    void SetUp() override
    {
        ASSERT_NE(display, nullptr) << "run under Xvfb";
        ASSERT_NE(glContext, nullptr);
        // Repeated for each test, because the current context can be released inside one.
        ASSERT_TRUE(glXMakeContextCurrent(display, pbuffer, pbuffer, glContext));
        glViewport(0, 0, 8, 8);
        context = cgCreateContext();
        // The result is dropped on purpose: this takes any pending error away, so that later
        // checks see only errors of the test itself.
        cgGetError();
    }

    void TearDown() override
    {
        // The profile switches take no context argument, so they are turned off here; a later test
        // that draws before enabling anything expects fixed function.
        cgGLDisableProfile(CG_PROFILE_VP30);
        cgGLDisableProfile(CG_PROFILE_FP30);
        cgDestroyContext(context);
    }

    // Compiles GLSL text with no entry point name or compiler arguments. The result is null when
    // the source does not compile, so tests assert it before use.
    CGprogram Make(const char* source, CGprofile profile)
    {
        return cgCreateProgram(context, CG_SOURCE, source, profile, nullptr, nullptr);
    }

    // Fills the viewport with one quad in colour (0, 0, 1) and reads the centre pixel (RGB).
    std::string DrawAndRead()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Blue is the mark of fixed function: the shaders here never read glColor, so "0,0,255"
        // means that no program took part.
        glColor3f(0.0f, 0.0f, 1.0f);
        glBegin(GL_QUADS);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(1, 1);
        glVertex2f(-1, 1);
        glEnd();
        unsigned char rgb[3] = {};
        // The buffer holds exactly one RGB pixel of three bytes, so rows are packed without
        // padding.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(4, 4, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]);
    }

    static inline Display* display = nullptr;
    static inline GLXPbuffer pbuffer = 0;
    static inline GLXContext glContext = nullptr;
    CGcontext context = nullptr;
};

TEST_F(CgTest, ProfilesAnswerForGLSLContextsOnly)
{
    EXPECT_EQ(cgGLIsProfileSupported(CG_PROFILE_VP30), 1);
    EXPECT_EQ(cgGLIsProfileSupported(CG_PROFILE_FP30), 1);
    EXPECT_EQ(cgGLIsProfileSupported(CG_PROFILE_UNKNOWN), 0);
    // The switch takes no context either, so it must be reset below or later tests would find no
    // supported profile.
    zelCgSetFailProfileCheck(1);
    EXPECT_EQ(cgGLIsProfileSupported(CG_PROFILE_VP30), 0);
    zelCgSetFailProfileCheck(0);
    glXMakeContextCurrent(display, None, None, nullptr);
    EXPECT_EQ(cgGLIsProfileSupported(CG_PROFILE_FP30), 0) << "no GL context current";
    // Makes the context current again before TearDown, which still calls into the runtime.
    glXMakeContextCurrent(display, pbuffer, pbuffer, glContext);
}

TEST_F(CgTest, AProgramThatDoesNotCompileIsNullWithTheCompileLogAsListing)
{
    CGprogram bad = Make("#version 120\nvoid main() { gl_FragColor = undeclared; }\n", CG_PROFILE_FP30);
    EXPECT_EQ(bad, nullptr);
    EXPECT_EQ(cgGetError(), CG_COMPILER_ERROR);
    // The compiler's log names the offending identifier, so searching for it avoids depending on
    // the exact wording of the message.
    EXPECT_NE(std::string(cgGetLastListing(context)).find("undeclared"), std::string::npos)
        << cgGetLastListing(context);
    CGprogram good = Make(kFragment, CG_PROFILE_FP30);
    EXPECT_EQ(cgIsProgram(good), 1);
    EXPECT_EQ(cgGetProgramProfile(good), CG_PROFILE_FP30);
    cgDestroyProgram(good);
    EXPECT_EQ(cgIsProgram(good), 0);
}

TEST_F(CgTest, EnabledStagesRunAsOnePairAndADisabledStageFallsBackToFixedFunction)
{
    CGprogram vertex = Make(kVertex, CG_PROFILE_VP30);
    CGprogram fragment = Make(kFragment, CG_PROFILE_FP30);
    ASSERT_TRUE(vertex && fragment);
    // Green comes from the vertex program, red from the fragment program and blue from glColor, so
    // each pixel read tells which stage decided the colour.
    cgGLSetParameter4f(cgGetNamedParameter(vertex, "vColour"), 0.0f, 1.0f, 0.0f, 1.0f);
    cgGLSetParameter4f(cgGetNamedParameter(fragment, "cFill"), 1.0f, 0.0f, 0.0f, 1.0f);

    EXPECT_EQ(DrawAndRead(), "0,0,255") << "nothing bound: fixed function";
    cgGLBindProgram(vertex);
    cgGLEnableProfile(CG_PROFILE_VP30);
    EXPECT_EQ(DrawAndRead(), "0,255,0") << "vertex program with the fixed-function fragment stage";
    cgGLBindProgram(fragment);
    cgGLEnableProfile(CG_PROFILE_FP30);
    const unsigned int pair = zelCgGetCurrentGLProgram();
    EXPECT_NE(pair, 0u);
    EXPECT_EQ(DrawAndRead(), "255,0,0");
    // Turning the stage off and on again must give back the same GL program name as before.
    cgGLDisableProfile(CG_PROFILE_FP30);
    cgGLEnableProfile(CG_PROFILE_FP30);
    EXPECT_EQ(zelCgGetCurrentGLProgram(), pair) << "the linked pair is cached";
    cgGLDisableProfile(CG_PROFILE_VP30);
    cgGLDisableProfile(CG_PROFILE_FP30);
    EXPECT_EQ(zelCgGetCurrentGLProgram(), 0u);
    EXPECT_EQ(DrawAndRead(), "0,0,255");
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
}

TEST_F(CgTest, APairThatDoesNotLinkRunsFixedFunctionAndLeavesTheLinkLog)
{
    // Each shader compiles alone, but GLSL requires a uniform shared by both stages to have one
    // type. vec4 against float therefore fails only at linking.
    CGprogram vertex =
        Make("#version 120\nuniform vec4 clash;\nvoid main() { gl_Position = gl_Vertex + clash; }\n", CG_PROFILE_VP30);
    CGprogram fragment =
        Make("#version 120\nuniform float clash;\nvoid main() { gl_FragColor = vec4(clash); }\n", CG_PROFILE_FP30);
    ASSERT_TRUE(vertex && fragment);
    cgGLBindProgram(vertex);
    cgGLBindProgram(fragment);
    cgGLEnableProfile(CG_PROFILE_VP30);
    cgGLEnableProfile(CG_PROFILE_FP30);
    EXPECT_EQ(zelCgGetCurrentGLProgram(), 0u);
    EXPECT_EQ(cgGetError(), CG_LINK_ERROR);
    EXPECT_NE(std::string(cgGetLastListing(context)), "");
    EXPECT_EQ(DrawAndRead(), "0,0,255");
}

TEST_F(CgTest, SamplersTakeUnitsInDeclarationOrder)
{
    // The declaration order is the reverse of both the order of use in main and the alphabetical
    // order, so units 0 for second and 1 for first can only come from the declarations.
    CGprogram fragment = Make("#version 120\nuniform sampler2D second;\nuniform sampler2D first;\n"
                              "void main() { gl_FragColor = texture2D(first, vec2(0.0)) + "
                              "texture2D(second, vec2(0.0)); }\n",
                              CG_PROFILE_FP30);
    ASSERT_NE(fragment, nullptr);
    cgGLBindProgram(fragment);
    cgGLEnableProfile(CG_PROFILE_FP30);
    const GLuint program = zelCgGetCurrentGLProgram();
    ASSERT_NE(program, 0u);
    // These entry points are newer than GL 1.1, so they are looked up at run time.
    auto location = reinterpret_cast<GLint (*)(GLuint, const char*)>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glGetUniformLocation")));
    auto get = reinterpret_cast<void (*)(GLuint, GLint, GLint*)>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glGetUniformiv")));
    // Starts at -1 so that a query that writes nothing cannot pass for unit 0.
    GLint unit = -1;
    get(program, location(program, "second"), &unit);
    EXPECT_EQ(unit, 0);
    get(program, location(program, "first"), &unit);
    EXPECT_EQ(unit, 1);
    EXPECT_EQ(cgGetNamedParameter(fragment, "first"), nullptr) << "samplers are not value parameters";
}

TEST_F(CgTest, ParametersExistForDeclaredNamesAndReadBackWhatGLHolds)
{
    CGprogram vertex = Make(kVertex, CG_PROFILE_VP30);
    CGprogram fragment = Make(kFragment, CG_PROFILE_FP30);
    EXPECT_EQ(cgGetNamedParameter(fragment, "notDeclared"), nullptr);
    EXPECT_NE(cgGetNamedParameter(fragment, "unused"), nullptr) << "declared, even if GL drops it";
    CGparameter fill = cgGetNamedParameter(fragment, "cFill");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(cgGetNamedParameter(fragment, "cFill"), fill);
    // Set before the pair runs: the value reaches GL when it starts.
    cgGLSetParameter4f(fill, 0.25f, 0.5f, 0.75f, 1.0f);
    cgGLBindProgram(vertex);
    cgGLBindProgram(fragment);
    cgGLEnableProfile(CG_PROFILE_VP30);
    cgGLEnableProfile(CG_PROFILE_FP30);
    float read[16] = {};
    ASSERT_EQ(cgGetParameterValuefr(fill, 16, read), 4);
    EXPECT_FLOAT_EQ(read[0], 0.25f);
    EXPECT_FLOAT_EQ(read[2], 0.75f);
    // 0.25 × 255 = 63.75 rounds to 64, but 0.5 × 255 = 127.5 may become 127 or 128. Comparing only
    // "64,1" accepts both.
    EXPECT_EQ(DrawAndRead().substr(0, 4), "64,1") << DrawAndRead();

    // A state matrix: projection × model-view, column-major.
    CGprogram matrixProgram =
        Make("#version 120\nuniform mat4 m;\nvoid main() { gl_Position = m * gl_Vertex; }\n", CG_PROFILE_VP30);
    // Scale (2, 3, 4) times translation (1, 2, 3) puts 2, 3, 4 on the diagonal and 2, 6, 12 in
    // elements 12 to 14. The opposite order would leave 1, 2, 3 there, and a transposed matrix
    // would hold them in elements 3, 7 and 11.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(2.0f, 3.0f, 4.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1.0f, 2.0f, 3.0f);
    CGparameter m = cgGetNamedParameter(matrixProgram, "m");
    cgGLSetStateMatrixParameter(m, CG_GL_MODELVIEW_PROJECTION_MATRIX, CG_GL_MATRIX_IDENTITY);
    cgGLBindProgram(matrixProgram);
    ASSERT_EQ(cgGetParameterValuefr(m, 16, read), 16);
    EXPECT_FLOAT_EQ(read[0], 2.0f);
    EXPECT_FLOAT_EQ(read[5], 3.0f);
    EXPECT_FLOAT_EQ(read[12], 2.0f);
    EXPECT_FLOAT_EQ(read[13], 6.0f);
    EXPECT_FLOAT_EQ(read[14], 12.0f);
    // Model-view is still the selected matrix. Left in place, the translation would move the quad
    // of a later fixed-function draw off the pixel that is read.
    glLoadIdentity();
}

} // namespace
