// The built-in program pairs compile and link with the machine's OpenGL and name the uniforms
// the driver binds by. Needs an X display (Xvfb with llvmpipe in the test runs).
// Test headers first: the X headers define macros (None, Bool, Status) that clash with them.
#include "video_test_support.h"

#include <string>
#include <vector>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

using namespace zelVideoNamespace;

namespace
{

// A hidden window with a current GL context for the test's lifetime.
class GLContext
{
public:
    GLContext()
    {
        m_pDisplay = XOpenDisplay(nullptr);
        if (m_pDisplay == nullptr)
            return;
        int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 16, None};
        XVisualInfo* visual = glXChooseVisual(m_pDisplay, DefaultScreen(m_pDisplay), attributes);
        if (visual == nullptr)
            return;
        XSetWindowAttributes windowAttributes{};
        windowAttributes.colormap =
            XCreateColormap(m_pDisplay, RootWindow(m_pDisplay, visual->screen), visual->visual, AllocNone);
        m_Window = XCreateWindow(m_pDisplay, RootWindow(m_pDisplay, visual->screen), 0, 0, 64, 64, 0, visual->depth,
                                 InputOutput, visual->visual, CWColormap, &windowAttributes);
        m_Context = glXCreateContext(m_pDisplay, visual, nullptr, True);
        XFree(visual);
        m_bReady = m_Context != nullptr && glXMakeCurrent(m_pDisplay, m_Window, m_Context);
    }
    ~GLContext()
    {
        if (m_pDisplay == nullptr)
            return;
        glXMakeCurrent(m_pDisplay, None, nullptr);
        if (m_Context != nullptr)
            glXDestroyContext(m_pDisplay, m_Context);
        if (m_Window != 0)
            XDestroyWindow(m_pDisplay, m_Window);
        // The connection stays open until the process ends: closing it unloads Mesa's driver
        // module, and the leak check at exit could then no longer name the driver's own
        // one-time allocations that its globals still held.
        s_pKeptDisplay = m_pDisplay;
    }
    bool Ready() const { return m_bReady; }

private:
    static inline Display* s_pKeptDisplay = nullptr;
    Display* m_pDisplay = nullptr;
    Window m_Window = 0;
    GLXContext m_Context = nullptr;
    bool m_bReady = false;
};

std::string Compile(GLenum kind, const char* source, GLuint& shader)
{
    shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    char log[4096] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    return ok ? std::string() : std::string("compile: ") + log;
}

struct ProgramCase
{
    EDefaultShaderType type;
    std::vector<std::string> vertexUniforms;
    std::vector<std::string> pixelUniforms;
};

using ShaderProgramTest = VideoTest;

TEST_F(ShaderProgramTest, BuiltInPairsCompileLinkAndNameTheirUniforms)
{
    GLContext gl;
    ASSERT_TRUE(gl.Ready()) << "no GL context on this display";
    const ProgramCase cases[] = {
        {ZEL_SHADER_DEFAULT,
         {"mModelViewProj", "mTextureView", "cDiffuse", "cSpecular", "vLight"},
         {"oTexture", "oNormalMap", "cAmbient", "shininess"}},
        {ZEL_SHADER_CUBE_REFLECTION, {"mModelViewProj", "eyePositionW"}, {"decalMap", "normalMap", "environmentMap"}},
        {ZEL_SHADER_PLANAR_REFLECTION, {"mModelViewProj", "Mprojtex"}, {"decalMap", "oNormalMap", "ReflectMap", "tm"}},
        {ZEL_SHADER_SIMPLE_TEXTURING, {"mModelViewProj", "mTextureView"}, {"oTexture"}},
        {ZEL_SHADER_SOFT_SHADOW, {"mLightViewProj"}, {}},
        {ZEL_SHADER_SHADOW_TERM, {"mModelViewProj", "mTextureView"}, {"oShadowMap"}},
    };
    for (const ProgramCase& c : cases)
    {
        const CZelString vertex = engine->GetDefaultVertexShaderScript(c.type);
        const CZelString pixel = engine->GetDefaultPixelShaderScript(c.type);
        ASSERT_GT(vertex.GetLength(), 0) << c.type;
        EXPECT_EQ(std::string(vertex.GetString()).rfind("#version 120\n", 0), 0u);
        for (const std::string& name : c.vertexUniforms)
            EXPECT_NE(std::string(vertex.GetString()).find(" " + name + ";"), std::string::npos)
                << c.type << " " << name;
        for (const std::string& name : c.pixelUniforms)
            EXPECT_NE(std::string(pixel.GetString()).find(" " + name + ";"), std::string::npos)
                << c.type << " " << name;

        GLuint vs = 0, fs = 0;
        EXPECT_EQ(Compile(GL_VERTEX_SHADER, vertex.GetString(), vs), "") << "type " << c.type;
        EXPECT_EQ(Compile(GL_FRAGMENT_SHADER, pixel.GetString(), fs), "") << "type " << c.type;
        GLuint program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        char log[4096] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        EXPECT_TRUE(linked) << "type " << c.type << ": " << log;
        // The matrix uniforms every pass sets are live in the linked program.
        const char* matrix = c.type == ZEL_SHADER_SOFT_SHADOW ? "mLightViewProj" : "mModelViewProj";
        EXPECT_GE(glGetUniformLocation(program, matrix), 0) << c.type;
        glDeleteProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
    }
}

} // namespace
