// Creation, GL set-up, default resources, the frame bracket and the device operations.
#include "zelOGLContext.h"

#include <GL/glu.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "CxImage.h"
#include "zelConfig.h"
#include "zelMemoryStream.h"
#include "zelOGLDefaultFont.h"
#include "zelOGLEngine.h"
#include "zelOGLEnvMirror.h"
#include "zelOGLMirrorPerfect.h"
#include "zelTime.h"
#include "zelVFont.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVariant.h"

#ifndef GL_MULTISAMPLE_ARB
#define GL_MULTISAMPLE_ARB 0x809D
#endif
#ifndef GL_MAX_TEXTURE_UNITS_ARB
#define GL_MAX_TEXTURE_UNITS_ARB 0x84E2
#endif

using namespace zelVideoNamespace;

namespace
{

// Shared by the whole process; null means GLX's own choice. A change affects the contexts created
// after it.
ZelFBConfigChooser g_pfnChooser = nullptr;

// The caller frees the returned array with XFree, so a replacement chooser must return memory that
// XFree accepts.
GLXFBConfig* ChooseConfigs(Display* display, int screen, const int* attributes, int* count)
{
    if (g_pfnChooser != nullptr)
        return g_pfnChooser(display, screen, attributes, count);
    return glXChooseFBConfig(display, screen, attributes, count);
}

// A bad window handle must not end the process through Xlib's default error handler.
int g_nXError = 0;
int RecordXError(Display*, XErrorEvent*)
{
    g_nXError = 1;
    return 0;
}

bool WindowVisual(Display* display, GLXDrawable drawable, VisualID& visual, int& screen, int& width, int& height)
{
    // X errors arrive late. This first XSync hands earlier errors to the old handler, and the
    // second brings in this request's own error while RecordXError is still installed.
    XSync(display, False);
    g_nXError = 0;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(RecordXError);
    XWindowAttributes attributes{};
    const Status status = XGetWindowAttributes(display, drawable, &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    // The output arguments are written on success alone, so a caller must not use them after
    // false.
    if (status == 0 || g_nXError != 0 || attributes.visual == nullptr)
        return false;
    visual = XVisualIDFromVisual(attributes.visual);
    screen = XScreenNumberOfScreen(attributes.screen);
    width = attributes.width;
    height = attributes.height;
    return true;
}

int ConfigAttribute(Display* display, GLXFBConfig config, int attribute)
{
    // Stays 0 when the query fails, so an unreadable visual or render type matches nothing.
    int value = 0;
    glXGetFBConfigAttrib(display, config, attribute, &value);
    return value;
}

// The GL version of the current context as major * 10 + minor.
int GLVersion()
{
    const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (text == nullptr)
        return 0;
    int major = 0;
    int minor = 0;
    if (std::sscanf(text, "%d.%d", &major, &minor) < 1)
        return 0;
    return major * 10 + minor;
}

template <class F>
F LookUp(const char* name)
{
    return reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

} // namespace

void CZelVOpenGLContext::SetFBConfigChooser(ZelFBConfigChooser chooser)
{
    g_pfnChooser = chooser;
}

// With a display, the context makes and owns a GL context for the drawable; without one, it
// borrows whichever is current. In both cases failure leaves an object marked invalid instead of
// throwing.
CZelVOpenGLContext::CZelVOpenGLContext(CZelVOpenGLEngine* engine, CZelVContext* share, Display* display,
                                       GLXDrawable drawable)
    : CZelVContext(engine, share), m_pGLEngine(engine)
{
    if (display != nullptr)
    {
        // CreateDeviceContext makes the new GL context current. What the caller had is remembered
        // here and put back after InitGL, which itself needs the new one current.
        Display* previousDisplay = glXGetCurrentDisplay();
        const GLXDrawable previousDraw = glXGetCurrentDrawable();
        const GLXDrawable previousRead = glXGetCurrentReadDrawable();
        const GLXContext previousContext = glXGetCurrentContext();
        CreateDeviceContext(share, display, drawable);
        if (m_hGLContext == nullptr)
        {
            m_bValid = 0;
            engine->Log("The render context has no GL context for its window and cannot draw.", ZEL_MSG_WARNING,
                        ZEL_PRI_NORMAL);
            return;
        }
        InitGL();
        if (previousContext != nullptr)
            glXMakeContextCurrent(previousDisplay, previousDraw, previousRead, previousContext);
        else
            glXMakeContextCurrent(display, None, None, nullptr);
        return;
    }
    if (glXGetCurrentContext() == nullptr)
    {
        m_bValid = 0;
        engine->Log("No GL context is current: the render context cannot draw.", ZEL_MSG_WARNING, ZEL_PRI_NORMAL);
        return;
    }
    InitGL();
}

CZelVOpenGLContext::~CZelVOpenGLContext()
{
    // Pairs with the answer InitCg gave in InitGL; clearing the flag keeps the engine's Cg from
    // being given up twice for this context.
    if (m_bCountsCg)
        m_pGLEngine->DestroyCg();
    m_bCountsCg = 0;
    Destroy();
}

// The resources released here are nulled, so running this again from the destructor after an
// explicit call does not release them twice. Work that needs the engine or the GL context comes
// before the GL context is destroyed.
void CZelVOpenGLContext::Destroy()
{
    DestroyMirrorResources();
    if (m_pDefaultNormalMap != nullptr)
    {
        // The material may still be waiting in the engine's queue; it is taken out before the
        // release so that the queue does not keep a pointer to it.
        m_pGLEngine->RemoveUnboundMaterial(m_pDefaultNormalMap);
        m_pDefaultNormalMap->Release();
        m_pDefaultNormalMap = nullptr;
    }
    if (m_pDefaultSoftShadowBuffer != nullptr)
    {
        m_pGLEngine->RemoveUnboundMaterial(m_pDefaultSoftShadowBuffer);
        m_pDefaultSoftShadowBuffer->Release();
        m_pDefaultSoftShadowBuffer = nullptr;
    }
    if (m_pDefaultFont != nullptr)
    {
        if (m_pDefaultFont->GetMaterial() != nullptr)
            m_pGLEngine->RemoveUnboundMaterial(m_pDefaultFont->GetMaterial());
        m_pDefaultFont->Release();
        m_pDefaultFont = nullptr;
    }
    // Set-up pointed this at the default font without taking another reference, so it is cleared
    // and not released.
    m_pFont = nullptr;
    // The buffer name is deleted only in its own GL context; otherwise it goes with that context.
    const GLXContext own = m_hGLContext != nullptr ? m_hGLContext : m_hBorrowedGLContext;
    m_StreamBuffer.Release(own != nullptr && glXGetCurrentContext() == own);
    while (m_aLights.GetSize() > 0)
    {
        CZelVLight* light = m_aLights[0];
        // Taken off the list before its release, so the list does not hold a light that may be
        // gone.
        m_aLights.RemoveAt(0);
        if (light != nullptr)
            light->Release();
    }
    if (m_pGLEngine->GetContext() == this)
    {
        // Names the base class version, which bypasses any override in the GL engine while this
        // context is being taken apart.
        m_pGLEngine->CZelVideoEngine::SetContext(nullptr);
        if (m_hGLContext != nullptr && glXGetCurrentContext() == m_hGLContext)
            glXMakeContextCurrent(m_pDisplay, None, None, nullptr);
    }
    if (m_hGLContext != nullptr)
    {
        // GLX puts off destroying a context while it is current, so it is let go first. A borrowed
        // context does not get here, since m_hGLContext is then null.
        if (glXGetCurrentContext() == m_hGLContext)
            glXMakeContextCurrent(m_pDisplay, None, None, nullptr);
        glXDestroyContext(m_pDisplay, m_hGLContext);
        m_hGLContext = nullptr;
    }
}

// Finds a configuration with the multisampling asked for, or with less if need be. A missing, zero
// or negative property gives null, and the caller then uses the configuration of the window's own
// visual.
GLXFBConfig CZelVOpenGLContext::CalculatePixelFormat(Display* display, int screen)
{
    int level = 0;
    if (const CZelVariant* property = m_pGLEngine->GetProperty(CZelString("DesiredAntiAliasingLevel")))
        level = int(property->GetLong());
    m_nAntiAliasingLevel = level;
    if (level <= 0)
    {
        m_nAntiAliasingLevel = 0;
        return nullptr;
    }
    // Index of the GLX_SAMPLE_BUFFERS value; GLX_SAMPLES and its value follow.
    constexpr int kSampleBuffers = 21;
    int attributes[] = {GLX_X_RENDERABLE,
                        True,
                        GLX_DRAWABLE_TYPE,
                        GLX_WINDOW_BIT,
                        GLX_RENDER_TYPE,
                        GLX_RGBA_BIT,
                        GLX_RED_SIZE,
                        8,
                        GLX_GREEN_SIZE,
                        8,
                        GLX_BLUE_SIZE,
                        8,
                        GLX_ALPHA_SIZE,
                        8,
                        GLX_DEPTH_SIZE,
                        16,
                        GLX_STENCIL_SIZE,
                        8,
                        GLX_DOUBLEBUFFER,
                        True,
                        GLX_SAMPLE_BUFFERS,
                        1,
                        GLX_SAMPLES,
                        level,
                        None,
                        None};
    // The loop writes entries 21, 22 and 23 by index. A pair added to the list would shift them,
    // and this check stops the build until the index is looked at again.
    static_assert(sizeof(attributes) / sizeof(int) == 26, "attribute layout");
    GLXFBConfig result = nullptr;
    // Asks for half as many samples after each failure: a level of 4 tries 4, 2, 1 and then 0, and
    // a level of 3 tries 3, 1 and 0. At 0, entry 21 becomes 0 and entry 22 ends the list, so the
    // sample count behind it is not read.
    for (;;)
    {
        int count = 0;
        GLXFBConfig* configs = ChooseConfigs(display, screen, attributes, &count);
        if (configs != nullptr && count > 0)
        {
            // The handle is copied out first; it stays usable after the array is freed.
            result = configs[0];
            XFree(configs);
            break;
        }
        if (configs != nullptr)
            XFree(configs);
        // Even the request without multisampling failed, so the result stays null.
        if (level == 0)
            break;
        level /= 2;
        attributes[kSampleBuffers + 2] = level;
        if (level == 0)
        {
            // No multisampling asked: the list ends after the sample-buffer count of 0.
            attributes[kSampleBuffers] = 0;
            attributes[kSampleBuffers + 1] = None;
        }
    }
    m_nAntiAliasingLevel = level;
    return result;
}

// Every early return leaves m_hGLContext null, which is how the constructor learns of the failure.
// The three members are stored once the new GL context has been made current on the drawable.
void CZelVOpenGLContext::CreateDeviceContext(CZelVContext* share, Display* display, GLXDrawable drawable)
{
    VisualID visual = 0;
    int screen = 0;
    int width = 0;
    int height = 0;
    if (!WindowVisual(display, drawable, visual, screen, width, height))
        return;
    // An X window's visual is fixed when it is made: the multisample choice is used only when it
    // is the window's own configuration, otherwise the configuration of the window's visual.
    GLXFBConfig config = CalculatePixelFormat(display, screen);
    // GLX refuses to make a context current on a window of a different visual, so a better
    // multisample choice is dropped when the visuals differ.
    if (config != nullptr && VisualID(ConfigAttribute(display, config, GLX_VISUAL_ID)) != visual)
        config = nullptr;
    if (config == nullptr)
    {
        int count = 0;
        GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count);
        // Takes the first configuration that has the window's visual and can render RGBA.
        for (int i = 0; configs != nullptr && i < count; ++i)
            if (VisualID(ConfigAttribute(display, configs[i], GLX_VISUAL_ID)) == visual &&
                (ConfigAttribute(display, configs[i], GLX_RENDER_TYPE) & GLX_RGBA_BIT) != 0)
            {
                config = configs[i];
                break;
            }
        if (configs != nullptr)
            XFree(configs);
    }
    if (config == nullptr)
        return;
    GLXContext shareContext = nullptr;
    // Texture names and display lists are shared with the other render context through the GL
    // context it owns or, failing that, borrows. A null share, or one of another kind, casts to
    // null and nothing is shared.
    if (auto* other = dynamic_cast<CZelVOpenGLContext*>(share))
        shareContext = other->m_hGLContext != nullptr ? other->m_hGLContext : other->m_hBorrowedGLContext;
    g_nXError = 0;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(RecordXError);
    GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, shareContext, True);
    // Brings in an error from the creation request while RecordXError is still installed; after
    // the old handler is back, the same error could end the process.
    XSync(display, False);
    XSetErrorHandler(previous);
    // GLX can return a handle although the server refused the request, so both are checked and
    // such a handle is destroyed.
    if (context == nullptr || g_nXError != 0)
    {
        if (context != nullptr)
            glXDestroyContext(display, context);
        return;
    }
    if (!glXMakeContextCurrent(display, drawable, drawable, context))
    {
        glXDestroyContext(display, context);
        return;
    }
    m_hGLContext = context;
    m_pDisplay = display;
    m_hDrawable = drawable;
    // The size comes from the window's attributes read above, so drawing covers the whole window
    // until SetViewport changes it.
    glViewport(0, 0, width, height);
}

// Looks for the names anywhere in the text, case included, so driver details before or after them
// do not matter. A null name counts as hardware.
bool CZelVOpenGLContext::IsSoftwareRendererName(const char* renderer)
{
    if (renderer == nullptr)
        return false;
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (std::strstr(renderer, name) != nullptr)
            return true;
    return false;
}

// Needs the GL context current. Entry points are loaded before the texture units are counted, and
// GL gets its default state before the default materials and mirrors are made.
void CZelVOpenGLContext::InitGL()
{
    // Stays null when the context owns its GL context, so at most one of the two handles is set
    // and Destroy can tell which one to destroy.
    m_hBorrowedGLContext = m_hGLContext == nullptr ? glXGetCurrentContext() : nullptr;
    // A software rasterizer samples a texture anisotropically at several times the cost of a
    // mipmapped look-up at any degree (a level of 4,096 dominoes seen at a grazing angle takes
    // three to four times as long to fill), so there it filters anisotropically only when the
    // setting asks for it.
    const bool software = IsSoftwareRendererName(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // The detected renderer supplies just the default: a value the user has stored wins, so
    // filtering can be forced on in software or off in hardware.
    m_bAnisotropic = zelReadUserConfigDWord("Graphics", "EnableAnisotropicFiltering", software ? 0 : 1) != 0 ? 1 : 0;
    m_bMipmapping = zelReadUserConfigDWord("Graphics", "EnableMipmapping", 1) != 0 ? 1 : 0;
    m_bBlending = zelReadUserConfigDWord("Graphics", "EnableBlending", 1) != 0 ? 1 : 0;

    // Nothing has been sent to this GL context yet; the raised flags make the first draw send its
    // matrices, material and lighting.
    m_bModelViewChanged = 1;
    m_bProjectionChanged = 1;
    m_bMaterialChanged = 1;
    m_fFontXScale = 1.0f;
    m_fFontYScale = 1.0f;
    m_bLightingModified = 1;
    // The context's own record is in force until an off-screen buffer swaps in another through
    // SetActiveGLAttribs, and it comes back when the buffer is left.
    m_pActiveAttribs = &m_Attribs;
    m_pSelectedMaterial = nullptr;
    m_pPartition = nullptr;
    m_pLightMapTexture = nullptr;
    m_bRasterizingShadows = 0;
    m_pActiveShader = nullptr;

    LoadEntryPoints();

    GLint value = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &value);
    m_nMaxLights = value;
    value = 1;
    if (m_pfnActiveTexture != nullptr)
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &value);
    // Kept between 1 and kTextureUnits: a GL without multitexture keeps the initial 1, and one
    // that reports more units than the limit is cut down to it.
    m_nTextureUnits = value < 1 ? 1 : (value > kTextureUnits ? kTextureUnits : value);

    // These two belong together: the record claims what GL was last told, and a mismatch would
    // make later switches be skipped.
    SetDefaultGLState();
    m_Attribs.Reset();

    // Remembered so that the destructor calls DestroyCg only when this call succeeded.
    m_bCountsCg = m_pGLEngine->InitCg();
    CreateDefaultResources();
    CreateMirrorResources();

    m_nRenderTarget = 0;
    m_nSoftShadowMapTarget = 0;
    m_nSoftShadowBufferTarget = 0;
}

void CZelVOpenGLContext::LoadEntryPoints()
{
    // glXGetProcAddressARB answers any name: ask only for what the version or extensions offer.
    const int version = GLVersion();
    // Version numbers are major * 10 + minor, so 13 is GL 1.3, where multitexture became core.
    // With neither the version nor the extension, the pointers are not set here, and the _Safe
    // wrappers do nothing when they are null.
    if (version >= 13)
    {
        m_pfnActiveTexture = LookUp<void (*)(GLenum)>("glActiveTexture");
        m_pfnClientActiveTexture = LookUp<void (*)(GLenum)>("glClientActiveTexture");
    }
    else if (IsGLExtensionSupported("GL_ARB_multitexture"))
    {
        m_pfnActiveTexture = LookUp<void (*)(GLenum)>("glActiveTextureARB");
        m_pfnClientActiveTexture = LookUp<void (*)(GLenum)>("glClientActiveTextureARB");
    }
    if (version >= 14)
        m_pfnBlendColor = LookUp<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glBlendColor");
    else if (IsGLExtensionSupported("GL_EXT_blend_color"))
        m_pfnBlendColor = LookUp<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glBlendColorEXT");
    // The context never locks arrays.
    m_pfnLockArrays = nullptr;
    m_pfnUnlockArrays = nullptr;
    m_StreamBuffer.Init(version, IsGLExtensionSupported("GL_ARB_vertex_buffer_object") != 0);
}

int CZelVOpenGLContext::IsGLExtensionSupported(const char* name) const
{
    return m_pGLEngine->IsGLExtensionSupported(name);
}

// The depth, culling, blending and lighting values here must agree with CZelVOpenGLAttribs::Reset;
// change both together. It also clears the bound framebuffer, so a caller that wants another
// target cleared has to bind that first.
void CZelVOpenGLContext::SetDefaultGLState()
{
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    // Depth writes have to be on before the glClear below, which would otherwise leave the depth
    // buffer as it was.
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnableClientState(GL_VERTEX_ARRAY);
    glMaterialf(GL_FRONT, GL_SHININESS, 30.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    // Rows are packed without padding: a 24-bit row of 3 pixels takes 9 bytes, where the default
    // alignment of 4 would expect 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Takes effect where the alpha test is switched on: fragments with an alpha of exactly 0 are
    // then dropped.
    glAlphaFunc(GL_NOTEQUAL, 0.0f);
    glFrontFace(GL_CCW);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glHint(GL_FOG_HINT, GL_FASTEST);
}

// Makes a square of one colour and puts it in the engine's queue of materials waiting to be bound.
// The caller keeps the pointer and has to take it out of that queue before releasing it, as
// Destroy does. Null when the engine makes no material.
CZelVMaterial* CZelVOpenGLContext::CreateSolidMaterial(ZELDWORD side, unsigned char b, unsigned char g, unsigned char r)
{
    CZelVMaterial* material = m_pGLEngine->CreateMaterial(nullptr, static_cast<const CZelVMaterial*>(nullptr), nullptr);
    if (material == nullptr)
        return nullptr;
    // Three bytes a pixel in blue, green, red order: a side of 4 needs 48 bytes.
    std::vector<unsigned char> bits(std::size_t(side) * side * 3);
    for (std::size_t i = 0; i < bits.size(); i += 3)
    {
        bits[i] = b;
        bits[i + 1] = g;
        bits[i + 2] = r;
    }
    material->Load(side, side, 24, bits.data(), 0, 0);
    m_pGLEngine->SetUnboundMaterial(material);
    return material;
}

void CZelVOpenGLContext::CreateDefaultResources()
{
    auto* font = new CZelVFont(m_pGLEngine);
    CZelMemoryStream stream(g_zelOGLDefaultFont, ZELDWORD(g_zelOGLDefaultFontSize), 0);
    font->Load(ZEL_FONT_DEFAULT, &stream, long(g_zelOGLDefaultFontSize), 0);
    // Both members hold the same object with one reference between them, so just m_pDefaultFont is
    // released later.
    m_pDefaultFont = font;
    m_pFont = font;

    // Blue, green, red: the normal pointing straight out of the surface.
    m_pDefaultNormalMap = CreateSolidMaterial(4, 255, 127, 127);
    // Stays null without shader support, so code that uses it has to allow for that.
    if (m_pGLEngine->SupportsShaders())
        m_pDefaultSoftShadowBuffer = CreateSolidMaterial(16, 255, 255, 255);
}

// The handle carries an X Display. With one, the owned GL context is made current on its drawable;
// a context that borrows its GL context does nothing, because the owner decides when that is
// current.
void CZelVOpenGLContext::SetRenderDevice(ZELHDC deviceContext)
{
    if (deviceContext != nullptr)
    {
        if (m_hGLContext != nullptr)
            glXMakeContextCurrent(static_cast<Display*>(deviceContext), m_hDrawable, m_hDrawable, m_hGLContext);
        return;
    }
    // Only a GL context this render context made is let go; a borrowed one stays with its owner.
    if (m_hGLContext != nullptr && glXGetCurrentContext() == m_hGLContext)
        glXMakeContextCurrent(m_pDisplay, None, None, nullptr);
}

void CZelVOpenGLContext::EnableAntialiasing(int on)
{
    if (on)
    {
        glEnable(GL_POLYGON_SMOOTH);
        glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
    }
    else
        glDisable(GL_POLYGON_SMOOTH);
}

// Opens the frame by forgetting what the last one left: raised flags and null pointers make the
// first draw send its state again, even where the same objects are used as before.
void CZelVOpenGLContext::BeginRender()
{
    CZelVFrameStatistics& statistics = GetFrameStatistics();
    statistics.BeginRender();
    CZelVContext::BeginRender();
    m_bModelViewChanged = 1;
    m_bProjectionChanged = 1;
    m_bMaterialChanged = 1;
    m_pModelView = nullptr;
    m_pProjection = nullptr;
    m_pPartitionTextureMatrices = nullptr;
    m_pAuxTextureMatrices = nullptr;
    m_pPartition = nullptr;
    m_pLightMapTexture = nullptr;
    // Texture units and their matrices are set up afresh by the frame's first draw.
    m_nLastFirstUnused = -1;
    m_bTextureMatricesDirty = 1;
    m_nIdentityTextureMatrices = 0;
    // 14 is 2 + 4 + 8: depth and stencil are cleared, 8 skips the flush, and colour is left for
    // the caller to clear.
    Clear(14);
    if (m_nAntiAliasingLevel > 0)
        glEnable(GL_MULTISAMPLE_ARB);
    if (!GetFogEnabled())
        glDisable(GL_FOG);
    else
    {
        glEnable(GL_FOG);
        static const GLint kModes[] = {GL_LINEAR, GL_EXP, GL_EXP2};
        const int mode = int(GetFogMode());
        // A mode outside 0 to 2 would read past the table; GL then keeps the fog mode it had.
        if (mode >= 0 && mode <= 2)
            glFogi(GL_FOG_MODE, kModes[mode]);
        glFogf(GL_FOG_DENSITY, GetFogDensity());
        glFogf(GL_FOG_START, GetFogStart());
        glFogf(GL_FOG_END, GetFogEnd());
        const Color4& colour = GetFogColor();
        const GLfloat rgba[4] = {colour.r, colour.g, colour.b, colour.a};
        glFogfv(GL_FOG_COLOR, rgba);
        // Any other quality sends no hint, so the one given last stays in force.
        if (GetFogQuality() == ZEL_FOG_FASTEST)
            glHint(GL_FOG_HINT, GL_FASTEST);
        else if (GetFogQuality() == ZEL_FOG_NICEST)
            glHint(GL_FOG_HINT, GL_NICEST);
    }
    if (statistics.IsEnabled())
        statistics.SetFrameSetupTime(int64_t(zelGetTimeElapsed()) - statistics.GetFrameBeginTime());
}

void CZelVOpenGLContext::EndRender()
{
    // Taken before the base class closes the frame, so that work counts as shutdown time.
    const uint64_t started = zelGetTimeElapsed();
    CZelVContext::EndRender();
    if (m_nAntiAliasingLevel > 0)
        glDisable(GL_MULTISAMPLE_ARB);
    CZelVFrameStatistics& statistics = GetFrameStatistics();
    statistics.SetFrameShutdownTime(int64_t(zelGetTimeElapsed() - started));
    statistics.EndRender();
}

void CZelVOpenGLContext::EndRender(ZELHDC deviceContext)
{
    CZelVContext::EndRender(deviceContext);
    if (deviceContext != nullptr)
    {
        // The window's own drawable is swapped; a context that borrowed its GL context has none
        // and swaps whichever drawable is current. Without a device handle nothing is swapped.
        const GLXDrawable drawable = m_hDrawable != 0 ? m_hDrawable : glXGetCurrentDrawable();
        if (drawable != 0)
            glXSwapBuffers(static_cast<Display*>(deviceContext), drawable);
    }
    if (m_nAntiAliasingLevel > 0)
        glDisable(GL_MULTISAMPLE_ARB);
}

// The bits are 1 for colour, 2 for depth, 4 for stencil and 8 for leaving out the flush. A value
// of 8 alone names no buffer and returns at once, without flushing.
void CZelVOpenGLContext::Clear(unsigned long buffers)
{
    if ((buffers & 7) == 0)
        return;
    // Whatever was queued before the clear has to be drawn before it, or it would appear on top of
    // the cleared buffers.
    if ((buffers & 8) == 0)
        Flush(nullptr);
    GLbitfield mask = 0;
    if (buffers & 1)
        mask |= GL_COLOR_BUFFER_BIT;
    if (buffers & 2)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (buffers & 4)
        mask |= GL_STENCIL_BUFFER_BIT;
    if (buffers & 2)
    {
        // The depth buffer clears only where writes are on; the cache's record stays true.
        glPushAttrib(GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_TRUE);
        glClear(mask);
        glPopAttrib();
    }
    else
        glClear(mask);
}

void CZelVOpenGLContext::SetViewport(long x, long y, long width, long height)
{
    // Drawing queued under the old viewport must go out before the change, or it would land in the
    // new one.
    Flush(nullptr);
    glViewport(GLint(x), GLint(y), GLsizei(width), GLsizei(height));
}

void CZelVOpenGLContext::GetViewport(long& x, long& y, long& width, long& height)
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    x = viewport[0];
    y = viewport[1];
    width = viewport[2];
    height = viewport[3];
}

float CZelVOpenGLContext::GetViewportAspect()
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // A window reduced to no height answers 1 and avoids a division by zero; 800 x 600 answers
    // 1.333.
    if (viewport[3] == 0)
        return 1.0f;
    return float(viewport[2]) / float(viewport[3]);
}

void CZelVOpenGLContext::SetDepthRange(float zNear, float zFar)
{
    Flush(nullptr);
    glDepthRange(zNear, zFar);
}

void CZelVOpenGLContext::GetDepthRange(float& zNear, float& zFar)
{
    // GL's own default range, which is what the caller gets if the query writes nothing.
    GLfloat range[2] = {0.0f, 1.0f};
    glGetFloatv(GL_DEPTH_RANGE, range);
    zNear = range[0];
    zFar = range[1];
}

void CZelVOpenGLContext::SetClearColor(float r, float g, float b, float a)
{
    glClearColor(r, g, b, a);
    // Entering an off-screen buffer sets GL's clear colour to zero, so the mirrors have to keep
    // this colour themselves to clear with it later.
    if (auto* mirror = dynamic_cast<CZelVOpenGLEnvMirror*>(m_pDefaultEnvMirror))
        mirror->SetClearColor(this, r, g, b, a);
    if (m_pPerfectMirror != nullptr)
        m_pPerfectMirror->SetClearColor(this, r, g, b, a);
}

void CZelVOpenGLContext::ColorMask(int r, int g, int b, int a)
{
    glColorMask(r ? GL_TRUE : GL_FALSE, g ? GL_TRUE : GL_FALSE, b ? GL_TRUE : GL_FALSE, a ? GL_TRUE : GL_FALSE);
}

void CZelVOpenGLContext::SetPolygonOffset(float factor, float units)
{
    Flush(nullptr);
    // One value other than 0 is enough to switch the offset on; 0 and 0 switch it off again.
    if (factor != 0.0f || units != 0.0f)
        glEnable(GL_POLYGON_OFFSET_FILL);
    else
        glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(factor, units);
}

// The caller supplies width * height * 3 bytes: 64 x 48 needs 9,216. GL delivers the bottom row
// first. A null target or an empty size returns without flushing.
void CZelVOpenGLContext::ReadFrameBuffer(long x, long y, long width, long height, void* out, EPixelFormatType format)
{
    if (out == nullptr || width <= 0 || height <= 0)
        return;
    // Queued drawing has to reach GL first, or it would be absent from the pixels read.
    Flush(nullptr);
    glFlush();
    // Tight rows, as the image class and the thumbnails expect.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(GLint(x), GLint(y), GLsizei(width), GLsizei(height), format == ZEL_PIXEL_BGR ? GL_BGR : GL_RGB,
                 GL_UNSIGNED_BYTE, out);
}

// The target must hold targetWidth * targetHeight pixels of 3 or 4 bytes. Bad arguments, an image
// that cannot be made and a failed resample leave it untouched, and the caller is not told.
void CZelVOpenGLContext::ScalePixels(long sourceWidth, long sourceHeight, long targetWidth, long targetHeight,
                                     const void* source, void* target, long bytesPerPixel)
{
    if (source == nullptr || target == nullptr || sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 ||
        targetHeight <= 0)
        return;
    // The argument counts bits per pixel.
    if (bytesPerPixel != 24 && bytesPerPixel != 32)
        return;
    CxImage* image = m_pGLEngine->Internal_LoadRawBits(ZELDWORD(sourceWidth), ZELDWORD(sourceHeight),
                                                       ZELDWORD(bytesPerPixel), source);
    if (image == nullptr)
        return;
    if (image->IsValid() && image->Resample2(ZELDWORD(targetWidth), ZELDWORD(targetHeight), 5, 5))
    {
        const std::size_t pixels = std::size_t(targetWidth) * std::size_t(targetHeight);
        const unsigned char* colour = image->GetBits();
        const unsigned char* alpha = image->AlphaGetPointer();
        auto* out = static_cast<unsigned char*>(target);
        // Copies the result as one block, which relies on rows without padding: 10 x 10 pixels are
        // 300 bytes.
        if (bytesPerPixel == 24)
            std::memcpy(out, colour, pixels * 3);
        else
            // The image keeps alpha apart from the colour: interleave them again.
            for (std::size_t i = 0; i < pixels; ++i)
            {
                out[i * 4] = colour[i * 3];
                out[i * 4 + 1] = colour[i * 3 + 1];
                out[i * 4 + 2] = colour[i * 3 + 2];
                // An image without an alpha plane comes out fully opaque.
                out[i * 4 + 3] = alpha != nullptr ? alpha[i] : 255;
            }
    }
    delete image;
}

void CZelVOpenGLContext::SetGlobalAmbientFactor(const Color4& factor)
{
    CZelVContext::SetGlobalAmbientFactor(factor);
    // The lights' colours depend on the three global factors, so each setter raises this flag to
    // have lighting sent again.
    m_bLightingModified = 1;
}

void CZelVOpenGLContext::SetGlobalDiffuseFactor(const Color4& factor)
{
    CZelVContext::SetGlobalDiffuseFactor(factor);
    m_bLightingModified = 1;
}

void CZelVOpenGLContext::SetGlobalSpecularFactor(const Color4& factor)
{
    CZelVContext::SetGlobalSpecularFactor(factor);
    m_bLightingModified = 1;
}

// Without multitexture the pointer is null and the call is dropped; GL then has the one unit,
// which stays active.
void CZelVOpenGLContext::glActiveTextureARB_Safe(GLenum unit)
{
    if (m_pfnActiveTexture != nullptr)
        m_pfnActiveTexture(unit);
}

// The client side is chosen separately: this unit is the one that later texture coordinate arrays
// apply to, while glActiveTextureARB_Safe picks the unit for texture binding and state.
void CZelVOpenGLContext::glClientActiveTextureARB_Safe(GLenum unit)
{
    if (m_pfnClientActiveTexture != nullptr)
        m_pfnClientActiveTexture(unit);
}

// Where GL offers no blend colour the call is dropped, and GL's blending state stays as it was.
void CZelVOpenGLContext::glBlendColorEXT_Safe(float r, float g, float b, float a)
{
    if (m_pfnBlendColor != nullptr)
        m_pfnBlendColor(r, g, b, a);
}

void CZelVOpenGLContext::glLockArraysEXT_Safe(GLint first, GLsizei count)
{
    if (m_pfnLockArrays != nullptr)
        m_pfnLockArrays(first, count);
}

void CZelVOpenGLContext::glUnlockArraysEXT_Safe()
{
    if (m_pfnUnlockArrays != nullptr)
        m_pfnUnlockArrays();
}
