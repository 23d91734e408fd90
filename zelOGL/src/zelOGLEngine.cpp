/*
 * Builds the OpenGL versions of the engine's objects and leaves much of the bookkeeping, such as
 * the current context and the material registry, to CZelVideoEngine. New contexts put their font
 * material on a queue that BindUnboundMaterials later empties into a context. Shaders live in one
 * cache, shared by the built-in ones and those made through CreateShader, and all of them use the
 * Cg context and profiles that InitCg sets up. InitCg and DestroyCg are counted pairs, so the last
 * DestroyCg empties the cache. Init has to run with a GL context current, because it records the
 * extension list that IsGLExtensionSupported searches.
 */
#include "zelOGLEngine.h"

#include "zelOGLLight.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdint>
#include <cstring>

#include "CxImage.h"
#include "zelConfig.h"
#include "zelOGLContext.h"
#include "zelOGLEnvMirror.h"
#include "zelOGLMaterial.h"
#include "zelOGLShaderRuntime.h"
#include "zelOGLShader.h"
#include "zelOGLTexture.h"
#include "zelVFont.h"
#include "zelVMaterial.h"

using namespace zelVideoNamespace;

namespace
{

CZelString GLText(GLenum name)
{
    // glGetString may return null, for instance on a GL error; an empty string stands in so that
    // callers can concatenate the result unchecked.
    const GLubyte* text = glGetString(name);
    return CZelString(text != nullptr ? reinterpret_cast<const char*>(text) : "");
}

} // namespace

CZelVOpenGLEngine::CZelVOpenGLEngine()
{
    SetName("Video");
    m_bShadersAllowed = zelReadUserConfigDWord("Graphics", "EnableShaders", 1) != 0 ? 1 : 0;
}

CZelVOpenGLEngine::~CZelVOpenGLEngine()
{
    // Contexts normally undo the shader set-up; a host that forgets must not leak the pairs.
    while (m_aShaders.GetSize() > 0)
    {
        // The entry leaves the list before its reference is dropped, so the list never holds a
        // pointer to a shader that may be gone, and the loop shrinks by one each pass.
        CZelVShader* shader = m_aShaders[0];
        m_aShaders.RemoveAt(0);
        shader->Release();
    }
    m_pDefaultShader = nullptr;
    // The Cg context goes after the shaders, which were constructed with its handle.
    if (m_hCgContext != nullptr)
        zelOGLShaderRuntime::DestroyContext(m_hCgContext);
    m_hCgContext = nullptr;
}

CZelVContext* CZelVOpenGLEngine::CreateContext(CZelVContext* share, ZELHDC deviceContext, ZELHWND window)
{
    // The platform-neutral handles carry X11 values: the device context is the Display pointer,
    // and the window is an integer drawable id stored in a pointer, hence the step through
    // uintptr_t.
    auto* context = new CZelVOpenGLContext(this, share, static_cast<Display*>(deviceContext),
                                           static_cast<GLXDrawable>(reinterpret_cast<std::uintptr_t>(window)));
    if (context == nullptr)
        return nullptr;
    // The font sheet goes to the device with the next BindUnboundMaterials.
    if (CZelVFont* font = context->GetDefaultFont())
        if (font->GetMaterial() != nullptr)
            SetUnboundMaterial(font->GetMaterial());
    return context;
}

CZelVContext* CZelVOpenGLEngine::CreateContext(CZelVContext* share)
{
    return CreateContext(share, nullptr, nullptr);
}

void CZelVOpenGLEngine::DestroyContext(CZelVContext* context)
{
    if (context == nullptr)
        return;
    // The engine must stop naming this context as current before the reference is dropped, or
    // GetContext could return a destroyed object.
    if (GetContext() == context)
        CZelVideoEngine::SetContext(nullptr);
    context->Release();
}

// Returns the context that was current before, so a caller can restore it. A null context with a
// display also detaches the thread's GLX context; with both null, only the base class's record
// changes.
CZelVContext* CZelVOpenGLEngine::SetContext(CZelVContext* context, ZELHDC deviceContext)
{
    CZelVContext* previous = CZelVideoEngine::SetContext(context);
    if (context != nullptr)
        context->SetRenderDevice(deviceContext);
    else if (deviceContext != nullptr)
        glXMakeContextCurrent(static_cast<Display*>(deviceContext), None, None, nullptr);
    return previous;
}

CZelVContext* CZelVOpenGLEngine::SetContext(CZelVContext* context)
{
    // Without a device there is no display to detach from, so a null context makes no GLX call
    // here.
    CZelVContext* previous = CZelVideoEngine::SetContext(context);
    if (context != nullptr)
        context->SetRenderDevice(nullptr);
    return previous;
}

void CZelVOpenGLEngine::BindUnboundMaterials(CZelVContext* context)
{
    if (context == nullptr)
        return;
    // Binding may queue or free materials: work on a copy of the queue.
    T_ZELArray<CZelVMaterial*> pending;
    for (ZELDWORD i = 0; i < m_aUnbound.GetSize(); ++i)
        pending.Add(m_aUnbound[i]);
    // Clearing comes before binding, so a material queued while the copy is processed stays in
    // m_aUnbound for the next call instead of being wiped.
    m_aUnbound.Clear();
    for (ZELDWORD i = 0; i < pending.GetSize(); ++i)
        context->BindUnboundMaterial(pending[i]);
}

CZelVLight* CZelVOpenGLEngine::CreateLight(CZelVLight* source)
{
    return new CZelVOpenGLLight(this, GetContext(), source);
}

CZelVFont* CZelVOpenGLEngine::CreateFontA()
{
    return new CZelVFont(this);
}

CZelVMaterial* CZelVOpenGLEngine::CreateMaterial(const char* name, EMaterialType type, CZelStream* stream, long size,
                                                 int loadFlags, const zelGUID* guid)
{
    // The loader's form: the caller gets one reference of its own (LoadMaterial hands it on), and
    // a new material is registered under its name only once it has loaded, with the registry's
    // own reference beside the caller's. A material that does not load is never registered.
    const bool named = name != nullptr && name[0] != '\0';
    if (named)
        if (CZelVMaterial* existing = GetMaterial(name))
        {
            existing->AddRef();
            if (type == ZEL_MATERIAL_NONE)
                return existing;
            // Loads into the registered object itself, so everyone already holding this material
            // sees the new content.
            existing->Load(type, stream, size, 0, loadFlags);
            if (IsMaterialValid(existing))
                return existing;
            FreeMaterial(existing);
            return nullptr;
        }
    auto* material = new CZelVOpenGLMaterial(this, nullptr, guid);
    if (named)
    {
        material->SetName(name);
        if (guid == nullptr)
            material->EnsureGUID();
    }
    if (type != ZEL_MATERIAL_NONE)
    {
        material->Load(type, stream, size, 0, loadFlags);
        if (!IsMaterialValid(material))
        {
            // Nothing was registered yet, so dropping the creation reference is the whole clean-up
            // and the name stays free.
            material->Release();
            return nullptr;
        }
    }
    if (named)
        MaterialTreeSetAt(CZelString(name), material);
    return material;
}

// Copies a source material under a name. A name already registered wins: the existing material is
// returned and the source is ignored.
CZelVMaterial* CZelVOpenGLEngine::CreateMaterial(const char* name, const CZelVMaterial* source, const zelGUID* guid)
{
    const bool named = name != nullptr && name[0] != '\0';
    if (named)
        if (CZelVMaterial* existing = GetMaterial(name))
        {
            existing->AddRef();
            return existing;
        }
    auto* material = new CZelVOpenGLMaterial(this, source, guid);
    if (material == nullptr || !named)
        return material;
    material->SetName(name);
    if (guid == nullptr)
        material->EnsureGUID();
    CZelVMaterial* registered = nullptr;
    // An entry already under this name is left in place; the new material is then returned
    // unregistered, with its creation reference.
    if (MaterialTreeLookup(CZelString(name), registered))
        return material;
    // The registry keeps its own reference; the caller borrows the registry's.
    MaterialTreeSetAt(CZelString(name), material);
    material->Release();
    return material;
}

CZelVShader* CZelVOpenGLEngine::CreateShader(const CZelString& name, const CZelString& vertexSource,
                                             const CZelString& pixelSource)
{
    if (vertexSource.IsEmpty() || pixelSource.IsEmpty())
        return nullptr;
    // The cache is searched by the two sources, not by name, so asking for the same pair under
    // another name returns the earlier shader with its first name.
    if (CZelVShader* cached = GetShader(vertexSource, pixelSource))
    {
        cached->AddRef();
        return cached;
    }
    auto* shader = new CZelVOpenGLShader(this, name.GetString(), vertexSource, pixelSource, m_hCgContext,
                                         m_nVertexProfile, m_nFragmentProfile);
    if (shader == nullptr)
        return nullptr;
    // The list's entry and the caller share the creation reference; DestroyCg releases it.
    AddShaderToCache(shader);
    return shader;
}

CZelVEnvMirror* CZelVOpenGLEngine::CreateEnvMirror()
{
    // The engine's list and the caller share the one reference; the owner hands the mirror back
    // through ReleaseEnvMirror.
    auto* mirror = new CZelVOpenGLEnvMirror();
    AddEnvMirror(mirror);
    return mirror;
}

CxImage* CZelVOpenGLEngine::Internal_LoadRawBits(ZELDWORD width, ZELDWORD height, ZELDWORD bpp, const void* bits)
{
    return LoadRawBitsImage(width, height, bpp, bits);
}

void CZelVOpenGLEngine::Internal_GetThumbnail(CZelVMaterial* material, void* out, long width, long height)
{
    WriteThumbnail(material, out, width, height);
}

CZelVTexture* CZelVOpenGLEngine::Internal_CreateTexture()
{
    return new CZelVOpenGLTexture(this);
}

int CZelVOpenGLEngine::GetInternalImageFormat(int withAlpha)
{
    // PNG can store an alpha channel; BMP serves for images that need none.
    return withAlpha != 0 ? ZEL_IMAGE_FORMAT_PNG : ZEL_IMAGE_FORMAT_BMP;
}

void CZelVOpenGLEngine::Init()
{
    CZelVideoEngine::Init();
    Log("Getting OpenGL information...", ZEL_MSG_INFO, ZEL_PRI_NORMAL);
    Log(CZelString("GL_VENDOR: ") + GLText(GL_VENDOR), ZEL_MSG_INFO, ZEL_PRI_NORMAL);
    Log(CZelString("GL_RENDERER: ") + GLText(GL_RENDERER), ZEL_MSG_INFO, ZEL_PRI_NORMAL);
    Log(CZelString("GL_VERSION: ") + GLText(GL_VERSION), ZEL_MSG_INFO, ZEL_PRI_NORMAL);
    const CZelString extensions = GLText(GL_EXTENSIONS);
    Log(CZelString("GL_EXTENSIONS: ") + extensions, ZEL_MSG_INFO, ZEL_PRI_NORMAL);
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // The longest line fits: 21 characters of label, at most 11 for a 32-bit number with its sign,
    // and the terminator make 33 of the 64 bytes.
    char line[64];
    std::snprintf(line, sizeof(line), "GL_MAX_TEXTURE_SIZE: %d", int(maxTextureSize));
    Log(CZelString(line), ZEL_MSG_INFO, ZEL_PRI_NORMAL);
    // Kept as a copy, so later lookups need no GL call and answer for the context that was current
    // here.
    m_strExtensions = extensions;
}

void CZelVOpenGLEngine::Destroy()
{
    CZelVideoEngine::Destroy();
}

int CZelVOpenGLEngine::IsGLExtensionSupported(const char* name) const
{
    // An empty name matches at every position and could carry the search past the end of the list;
    // a name with a space could match across two neighbouring entries.
    if (name == nullptr || name[0] == '\0' || std::strchr(name, ' ') != nullptr)
        return 0;
    const std::size_t length = std::strlen(name);
    const char* list = m_strExtensions.GetString();
    if (list == nullptr)
        return 0;
    // Whole entries only: "GL_EXT_texture" is not "GL_EXT_texture_filter_anisotropic".
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name))
    {
        // The test for the list's start comes first so that at[-1] is never read before the
        // buffer. Searching "GL_EXT_texture" (14 characters) in "GL_EXT_texture3D GL_EXT_texture",
        // the hit at 0 fails because at[14] is '3'; the hit at 17 follows a space and ends at the
        // terminator, so the result is 1.
        const bool startsEntry = at == list || at[-1] == ' ';
        const bool endsEntry = at[length] == '\0' || at[length] == ' ';
        if (startsEntry && endsEntry)
            return 1;
    }
    return 0;
}

// Returns 1 when shaders are ready, and only then counts the call. A failed call leaves the count
// alone, so it needs no DestroyCg.
int CZelVOpenGLEngine::InitCg()
{
    if (!m_bShadersAllowed)
    {
        m_bShadersSupported = 0;
        return 0;
    }
    // Only the first successful call does the work; later ones just raise the count. After a
    // failure the count is still 0, so the next call tests the profiles again.
    if (m_nCgSetupCount == 0)
    {
        if (!zelOGLShaderRuntime::ProfilesSupported())
        {
            Log("CG_PROFILE_VP30 or CG_PROFILE_FP30 are not supported with this configuration. Shaders will not "
                "be used.",
                ZEL_MSG_WARNING, ZEL_PRI_NORMAL);
            m_bShadersSupported = 0;
            m_hCgContext = nullptr;
            return 0;
        }
        Log("CG_PROFILE_VP30 or CG_PROFILE_FP30 are supported with this configuration.", ZEL_MSG_INFO, ZEL_PRI_NORMAL);
        m_bShadersSupported = 1;
        // The context handle and both profiles must be set before the loop below, since each
        // built-in shader is constructed with them, as are those from CreateShader later.
        m_hCgContext = zelOGLShaderRuntime::CreateContext();
        m_nVertexProfile = zelOGLShaderRuntime::VertexProfile();
        m_nFragmentProfile = zelOGLShaderRuntime::FragmentProfile();
        struct Builtin
        {
            const char* name;
            EDefaultShaderType type;
        };
        static const Builtin kBuiltins[] = {
            {"Default", ZEL_SHADER_DEFAULT},
            {"Soft Shadow", ZEL_SHADER_SOFT_SHADOW},
            {"Off-screen Soft Shadow", ZEL_SHADER_SHADOW_TERM},
            {"Simple Texturing", ZEL_SHADER_SIMPLE_TEXTURING},
        };
        for (const Builtin& builtin : kBuiltins)
        {
            auto* shader = new CZelVOpenGLShader(this, builtin.name, GetDefaultVertexShaderScript(builtin.type),
                                                 GetDefaultPixelShaderScript(builtin.type), m_hCgContext,
                                                 m_nVertexProfile, m_nFragmentProfile);
            if (shader == nullptr)
                continue;
            AddShaderToCache(shader);
            // A borrowed pointer: the cache entry holds the reference, which is why this is reset
            // wherever the cache is emptied.
            if (builtin.type == ZEL_SHADER_DEFAULT)
                m_pDefaultShader = shader;
        }
    }
    ++m_nCgSetupCount;
    return 1;
}

void CZelVOpenGLEngine::DestroyCg()
{
    if (m_nCgSetupCount <= 0)
        return;
    // With two InitCg calls the count is 2: the first DestroyCg lowers it to 1 and keeps
    // everything, the second reaches 0 and frees the shaders and the context.
    if (--m_nCgSetupCount > 0)
        return;
    while (m_aShaders.GetSize() > 0)
    {
        CZelVShader* shader = m_aShaders[0];
        m_aShaders.RemoveAt(0);
        shader->Release();
    }
    m_pDefaultShader = nullptr;
    if (m_hCgContext != nullptr)
        zelOGLShaderRuntime::DestroyContext(m_hCgContext);
    m_hCgContext = nullptr;
    // With the count back at 0, a later InitCg runs the full set-up again and rebuilds the
    // built-in shaders.
    m_bShadersSupported = 0;
}

CxImage* CZelVOpenGLEngine::Internal_Create_CxImage_24(ZELDWORD width, ZELDWORD height, const void* bits)
{
    // Same path as Internal_LoadRawBits, with the depth fixed at 24 bits per pixel.
    return LoadRawBitsImage(width, height, 24, bits);
}
