/*
 * Plays the device side of the video library in memory: materials queued as unbound are worked
 * through by BindPending, which moves their pixels into a byte vector and gives them a shader. A
 * texture's pixels live in its image, in that vector or in both, and a handle above 0 tells that
 * the vector is filled. The engine caches materials by name and shaders by their source pair,
 * handing out further references to the same object. Most engine operations add a line to the call
 * log, so the order of the log follows the order of the calls.
 */
#include "zelVTestDriver.h"

#include "zelVTestContext.h"

#include <cstring>

#include "CxImage.h"
#include "zelVFont.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVShader.h"

using namespace zelVideoNamespace;

namespace
{

// Starts at 1 because a handle of 0 or less means not bound. All textures share the counter, so
// the first bind gets 1 and the next 2, even after an Unload.
int g_nextDeviceHandle = 1;

std::string Named(const char* operation, const char* name)
{
    // A null name is logged as empty brackets, since building a string from null is undefined.
    return std::string(operation) + "(" + (name != nullptr ? name : "") + ")";
}

} // namespace

CZelVTestTexture::~CZelVTestTexture()
{
    m_DeviceBits.clear();
}

void CZelVTestTexture::GetBits(void* destination)
{
    if (destination == nullptr)
        return;
    // The image wins when there is one; the device copy is read only without it.
    if (GetImageBits(destination))
        return;
    if (GetDeviceHandle() <= 0 || (GetBpp() != 24 && GetBpp() != 32))
        return;
    const std::size_t bytes = std::size_t(GetRowBytes()) * GetHeight();
    // Copies the smaller of the two sizes, so it never reads past the device copy. The destination
    // must have room for row bytes times height.
    std::memcpy(destination, m_DeviceBits.data(), bytes < m_DeviceBits.size() ? bytes : m_DeviceBits.size());
}

void CZelVTestTexture::Unload()
{
    m_DeviceBits.clear();
    // With the handle at 0 and the image gone, Bind answers 0 until new pixels are loaded.
    SetDeviceHandle(0);
    DeleteImage();
}

void CZelVTestTexture::Copy(const CZelVTexture* source)
{
    CopyPixelsFrom(source);
}

void CZelVTestTexture::EnsureBitsInMainMemory()
{
    if (GetImage() != nullptr || GetDeviceHandle() <= 0)
        return;
    // The device copy and its handle stay, so the texture then holds its pixels twice and
    // EnsureNotBitsInMainMemory can drop the image again.
    SetImage(CZelVideoEngine::LoadRawBitsImage(GetWidth(), GetHeight(), GetBpp(), m_DeviceBits.data()));
}

void CZelVTestTexture::EnsureNotBitsInMainMemory()
{
    // Without a device copy the image is the only place the pixels exist, so it is kept.
    if (GetImage() != nullptr && GetDeviceHandle() > 0)
        DeleteImage();
}

void CZelVTestTexture::EnsureAlphaChannel()
{
    MakeAlphaChannel();
}

int CZelVTestTexture::Bind()
{
    if (GetDeviceHandle() > 0)
        return 1;
    if (GetImage() == nullptr || (GetBpp() != 24 && GetBpp() != 32))
        return 0;
    // The order matters: the pixels are copied while the image still exists, then the handle marks
    // the copy as valid, and only then is the image deleted. Depths other than 24 and 32 bits have
    // left above with their image intact.
    m_DeviceBits.assign(std::size_t(GetRowBytes()) * GetHeight(), 0);
    GetImageBits(m_DeviceBits.data());
    SetDeviceHandle(g_nextDeviceHandle++);
    DeleteImage();
    return 1;
}

CZelChunkSet* CZelVTestMaterial::Save(int withAlpha)
{
    // Under another kind of engine the cast gives null and only the log entry is dropped; the
    // chunks are written all the same.
    if (auto* engine = dynamic_cast<CZelVTestEngine*>(GetEngine()))
        engine->LogCall(Named("Save", GetName()));
    return WriteChunkSet(withAlpha);
}

int CZelVTestEnvMirror::Update(CZelVContext*)
{
    // Until Initialize has run, the update answers 0 and leaves the scheduled target as it was.
    if (!m_bInitialized)
        return 0;
    m_nScheduledTarget = -1;
    return 1;
}

int CZelVTestEnvMirror::Initialize()
{
    m_bInitialized = 1;
    return 1;
}

CZelVTestEngine::CZelVTestEngine()
{
    SetName("Video");
}

CZelVTestEngine::~CZelVTestEngine()
{
    while (m_aShaders.GetSize() > 0)
    {
        CZelVShader* shader = m_aShaders[m_aShaders.GetSize() - 1];
        // Taken out before the release, so the list never holds a pointer to a freed shader.
        m_aShaders.RemoveAt(m_aShaders.GetSize() - 1);
        shader->Release();
    }
    while (m_aMirrors.GetSize() > 0)
        ReleaseEnvMirror(m_aMirrors[0]);
}

CZelVContext* CZelVTestEngine::CreateContext(CZelVContext* share, ZELHDC, ZELHWND)
{
    LogCall("CreateContext(window)");
    return new CZelVTestContext(this, share);
}

CZelVContext* CZelVTestEngine::CreateContext(CZelVContext* share)
{
    LogCall("CreateContext");
    return new CZelVTestContext(this, share);
}

void CZelVTestEngine::DestroyContext(CZelVContext* context)
{
    LogCall("DestroyContext");
    if (context == nullptr)
        return;
    // The engine must forget its current context before the release, which may free it.
    if (GetContext() == context)
        SetContext(nullptr);
    context->Release();
}

void CZelVTestEngine::BindUnboundMaterials(CZelVContext* context)
{
    LogCall("BindUnboundMaterials");
    // A null context is still logged, but the queue is left waiting.
    if (context != nullptr)
        BindPending();
}

void CZelVTestEngine::BindPending()
{
    for (ZELDWORD i = 0; i < m_aUnbound.GetSize(); ++i)
    {
        CZelVMaterial* material = m_aUnbound[i];
        // The cast skips empty layers and textures of other classes; a texture already bound
        // returns at once from Bind.
        for (ZELDWORD layer = 0; layer < material->GetTextureCount(); ++layer)
            if (auto* texture = dynamic_cast<CZelVTestTexture*>(material->GetTexture(layer)))
                texture->Bind();
        if (auto* normal = dynamic_cast<CZelVTestTexture*>(material->GetNormalMap()))
            normal->Bind();
        if (GetShadersEnabled() && material->GetShader() == nullptr && material->GetEnableShaders())
        {
            // As the OpenGL driver binds: the material takes its own reference; a new shader
            // shares the engine list's reference, which must stay (giving it back through
            // ReleaseShader would take the shader out of the list and free it under the
            // material).
            CZelVShader* shader = GetShader(material->GetVertexShaderScript(), material->GetPixelShaderScript());
            // Looking in the cache first matters: CreateShader adds a reference on a hit, which
            // nobody here would give back. It answers null for an empty source, and the material
            // then stays without a shader.
            if (shader == nullptr)
                shader = CreateShader(CZelString(material->GetName()), material->GetVertexShaderScript(),
                                      material->GetPixelShaderScript());
            if (shader != nullptr)
                material->SetShader(shader);
        }
    }
    m_aUnbound.Clear();
}

CZelVLight* CZelVTestEngine::CreateLight(CZelVLight* source)
{
    LogCall("CreateLight");
    // As a driver does: a light needs the render context it belongs to.
    if (m_pContext == nullptr)
        return nullptr;
    return new CZelVLight(this, m_pContext, source);
}

CZelVFont* CZelVTestEngine::CreateFontA()
{
    LogCall("CreateFont");
    return new CZelVFont(this);
}

CZelVMaterial* CZelVTestEngine::CreateMaterial(const char* name, EMaterialType type, CZelStream* stream, long size,
                                               int loadFlags, const zelGUID* guid)
{
    LogCall(Named("CreateMaterial", name));
    // This inner call logs too, so one load leaves CreateMaterial(name) followed by
    // CreateMaterialFrom(name).
    CZelVMaterial* material = CreateMaterial(name, nullptr, guid);
    if (material == nullptr || type == ZEL_MATERIAL_NONE)
        return material;
    material->Load(type, stream, size, 0, loadFlags);
    if (material->IsValid())
        return material;
    // A failed load gives back the reference taken above, and the caller gets null.
    material->Release();
    return nullptr;
}

CZelVMaterial* CZelVTestEngine::CreateMaterial(const char* name, const CZelVMaterial* source, const zelGUID* guid)
{
    LogCall(Named("CreateMaterialFrom", name));
    // Without a name: a new unregistered material, which the caller deletes.
    if (name == nullptr || name[0] == '\0')
        return new CZelVTestMaterial(this, source, nullptr);
    CZelVMaterial* existing = nullptr;
    // A known name returns the registered material with one more reference; source and guid are
    // then ignored.
    if (MaterialTreeLookup(CZelString(name), existing))
    {
        existing->AddRef();
        return existing;
    }
    CZelVMaterial* material = new CZelVTestMaterial(this, source, guid);
    material->SetName(name);
    material->EnsureGUID();
    MaterialTreeSetAt(CZelString(name), material);
    return material;
}

CZelVShader* CZelVTestEngine::CreateShader(const CZelString& name, const CZelString& vertexSource,
                                           const CZelString& pixelSource)
{
    LogCall(Named("CreateShader", name.GetString()));
    if (vertexSource.IsEmpty() || pixelSource.IsEmpty())
        return nullptr;
    // The match is on the two sources, so a second request under another name gets the first
    // shader, still with its first name.
    if (CZelVShader* cached = GetShader(vertexSource, pixelSource))
    {
        cached->AddRef();
        return cached;
    }
    CZelVShader* shader = new CZelVTestShader(this, vertexSource, pixelSource);
    shader->SetName(name.GetString());
    AddShaderToCache(shader);
    return shader;
}

CZelVEnvMirror* CZelVTestEngine::CreateEnvMirror()
{
    LogCall("CreateEnvMirror");
    CZelVEnvMirror* mirror = new CZelVTestEnvMirror();
    // Being in the engine's list is what lets the destructor release it. The mirror still needs
    // Initialize before Update succeeds.
    AddEnvMirror(mirror);
    return mirror;
}

CxImage* CZelVTestEngine::Internal_LoadRawBits(ZELDWORD width, ZELDWORD height, ZELDWORD bpp, const void* bits)
{
    LogCall("Internal_LoadRawBits");
    // EnsureBitsInMainMemory calls this helper directly, so its rebuilds do not show up in the
    // log.
    return LoadRawBitsImage(width, height, bpp, bits);
}

void CZelVTestEngine::Internal_GetThumbnail(CZelVMaterial* material, void* out, long width, long height)
{
    LogCall("Internal_GetThumbnail");
    WriteThumbnail(material, out, width, height);
}

CZelVTexture* CZelVTestEngine::Internal_CreateTexture()
{
    // BindPending casts to this class, so textures of another class would be passed over.
    return new CZelVTestTexture(this);
}

int CZelVTestEngine::GetInternalImageFormat(int withAlpha)
{
    return withAlpha != 0 ? ZEL_IMAGE_FORMAT_PNG : ZEL_IMAGE_FORMAT_BMP;
}

void CZelVTestEngine::Init()
{
    // Logged after the base has run, while Destroy logs before it, so entries the base causes fall
    // between the two.
    CZelVideoEngine::Init();
    LogCall("Init");
}

void CZelVTestEngine::Destroy()
{
    LogCall("Destroy");
    CZelVideoEngine::Destroy();
}
