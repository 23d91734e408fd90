/*
 * Keeps a material's layers, colours, shader scripts and normal map, and moves them to and from
 * streams of tagged chunks. Loading goes through a chunk reader that buffers one record at a time
 * and calls the material's setters; writing encodes the first layer's image and appends records in
 * the same layout. Three parallel arrays hold each layer's texture, matrix and texture
 * environment, and they grow and are cleared together. Changes that need device work put the
 * material on the engine's unbound list, and the destructor takes it off again along with its name
 * entry.
 */
#include "zelVMaterial.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "CxImage.h"
#include "zelChunkReader.h"
#include "zelChunkSet.h"
#include "zelMath.h"
#include "zelVContext.h"
#include "zelMemory.h"
#include "zelStream.h"
#include "zelVMath.h"
#include "zelVShader.h"
#include "zelVideoEngine.h"
#include "zelVideoPools.h"

using namespace zelVideoNamespace;

namespace
{

Color4 Clamped(const Color4& c)
{
    // Each channel is limited on its own, so {1.5, 0.5, -0.2, 1} becomes {1, 0.5, 0, 1}.
    return Color4{std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
                  std::clamp(c.a, 0.0f, 1.0f)};
}

// An encoded image in a buffer of the image library.
struct Encoded
{
    // Filled by CxImage::Encode and given back to the image library by the destructor, so an early
    // return needs no cleanup. The struct is the sole owner of the buffer: keep it a local and do
    // not copy it, or the same buffer is freed twice.
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    ~Encoded() { CxImage::FreeMemory(bytes); }
};

// The layer's or normal map's pixels as an image: its own image, or its pixels fetched with
// GetBits into a buffer preset to 196 and made into an image by the engine. owned tells whether
// the caller deletes the result. Null when no image results.
CxImage* FetchImage(CZelVideoEngine* engine, CZelVTexture* texture, bool useOwnImage, bool& owned)
{
    owned = false;
    if (useOwnImage && texture->GetImage() != nullptr)
        return texture->GetImage();
    // The product is formed in size_t: 256 bytes a row and 64 rows give 16384. A texture with no
    // rows or no row bytes yields zero and is turned away before GetBits runs.
    const std::size_t bytes = std::size_t(texture->GetRowBytes()) * texture->GetHeight();
    if (bytes == 0)
        return nullptr;
    std::vector<std::uint8_t> pixels(bytes, 196);
    texture->GetBits(pixels.data());
    CxImage* image =
        engine->Internal_LoadRawBits(texture->GetWidth(), texture->GetHeight(), texture->GetBpp(), pixels.data());
    // Ownership passes to the caller only for an image made here. The texture's own image,
    // returned above, leaves owned false and must not be deleted.
    owned = image != nullptr;
    return image;
}

// The text of a text record: its bytes up to the first NUL or the record's end.
CZelString RecordText(const std::vector<unsigned char>& data)
{
    std::size_t length = 0;
    // The length test comes before the byte is read, so a record without a NUL is used whole and
    // an empty one gives empty text. The four bytes 'a', 'b', 'c', 0 give a length of 3.
    while (length < data.size() && data[length] != 0)
        ++length;
    return CZelString(reinterpret_cast<const char*>(data.data()), int(length));
}

// The layer's texture; a layer without one gets a new texture with the flags. Null when the
// engine makes none.
CZelVTexture* LayerTexture(CZelVMaterial& material, ZELDWORD layer, int textureFlags)
{
    CZelVTexture* texture = material.GetTexture(layer);
    if (texture == nullptr)
    {
        texture = material.CreateTexture();
        if (texture == nullptr)
            return nullptr;
        // The flags go only to a texture made here; one already in the layer keeps its own.
        texture->SetFlags(textureFlags);
        material.SetTexture(layer, texture);
        // SetTexture took the material's reference, so the creation reference is given back. The
        // returned pointer is borrowed and stays good while the layer holds the texture.
        texture->Release();
    }
    return texture;
}

} // namespace

// Reads the material chunk format into a material.
class CZelVMaterialReader : public CZelChunkReader
{
public:
    CZelVMaterialReader(CZelStream* stream, CZelVMaterial* material) : CZelChunkReader(stream), m_pMaterial(material) {}

    bool HadImage() const { return m_bHadImage; }

protected:
    EZelChunkStatus OnChunk(CZelStream& stream) override
    {
        // A nested chunk has no data of its own to buffer here; the base reader walks its children
        // instead.
        if (stream.GetInputChunkType() == ZEL_CHUNK_TYPE_NESTED)
            return ReadChildren();
        const ZELDWORD size = stream.GetInputChunkDataSize();
        // The whole record is read before it is interpreted, so the handlers work on memory and a
        // short read fails before the material is touched. An empty record leaves the buffer
        // empty, which the size checks in Handle then see.
        m_Data.resize(size);
        if (size != 0 && stream.ReadChunkData(m_Data.data(), size) != size)
            return ZEL_CHUNK_READ_FAILED;
        Handle(stream.GetInputChunkTag(), stream.GetInputChunkName());
        if (CZelVideoEngine* engine = m_pMaterial->GetEngine())
            engine->LogProgress(&stream);
        return ZEL_CHUNK_OK;
    }

private:
    // Handle must ask this before U32 or F32, as neither checks the buffer's length itself.
    bool Has(std::size_t bytes) const { return m_Data.size() >= bytes; }
    ZELDWORD U32() const { return zelLoadLE32(m_Data.data()); }
    float F32(std::size_t at) const
    {
        // The index counts floats, not bytes: F32(5) reads bytes 20 to 23. The copy avoids reading
        // a float through a byte pointer.
        float v;
        std::memcpy(&v, m_Data.data() + at * 4, 4);
        return v;
    }

    CxImage* DecodeImage(int firstFormat) const
    {
        CxImage* image = new (std::nothrow) CxImage();
        if (image == nullptr)
            return nullptr;
        // The expected format is tried first, then detection by the library. With
        // ZEL_IMAGE_FORMAT_UNKNOWN as the first format the second attempt is skipped, since it
        // would repeat the first. The caller owns the image returned.
        if (image->Decode(m_Data.data(), m_Data.size(), firstFormat) ||
            (firstFormat != ZEL_IMAGE_FORMAT_UNKNOWN &&
             image->Decode(m_Data.data(), m_Data.size(), ZEL_IMAGE_FORMAT_UNKNOWN)))
            return image;
        delete image;
        return nullptr;
    }

    void Handle(ZELDWORD tag, const char* name)
    {
        CZelVMaterial& m = *m_pMaterial;
        // LoadZelMaterial puts an empty texture into layer 0 before reading, and the image, date
        // and size records fill it in. Records that need it are ignored when it is null.
        CZelVTexture* layer = m.GetTexture(0);
        switch (tag)
        {
        case ZEL_CHUNK_GUID:
            if (Has(16))
                std::memcpy(&m.m_Guid, m_Data.data(), 16);
            break;
        // The category travels in the chunk's name, not in its data, which matches the zero-length
        // record WriteChunkSet appends.
        case ZEL_CHUNK_MATERIAL_CATEGORY: m.SetCategory(CZelString(name)); break;
        case ZEL_CHUNK_MATERIAL_IMAGE:
            if (layer != nullptr && !m_Data.empty())
            {
                CZelVideoEngine* engine = m.GetEngine();
                const int format = engine != nullptr ? engine->GetInternalImageFormat(1) : ZEL_IMAGE_FORMAT_UNKNOWN;
                if (CxImage* image = DecodeImage(format))
                {
                    // The image is handed to the texture here and not deleted afterwards.
                    layer->SetImage(image);
                    m_bHadImage = true;
                }
            }
            break;
        case ZEL_CHUNK_MATERIAL_TEXMATRIX:
            if (Has(64))
            {
                float matrix[16];
                std::memcpy(matrix, m_Data.data(), 64);
                m.SetTexMatrix(0, matrix);
            }
            break;
        case ZEL_CHUNK_MATERIAL_MODIFIED:
            if (Has(8) && layer != nullptr)
            {
                std::int64_t time;
                std::memcpy(&time, m_Data.data(), 8);
                layer->SetLastModifiedDate(time);
            }
            break;
        case ZEL_CHUNK_MATERIAL_ENABLE_SHADERS:
            if (Has(4))
                m.SetEnableShaders(int(U32()) != 0 ? 1 : 0);
            break;
        // The force argument makes even an unchanged or empty script drop the current shader and
        // queue the material again.
        case ZEL_CHUNK_MATERIAL_VERTEX_PROGRAM: m.SetVertexShaderScript(RecordText(m_Data), 1); break;
        case ZEL_CHUNK_MATERIAL_PIXEL_PROGRAM: m.SetPixelShaderScript(RecordText(m_Data), 1); break;
        case ZEL_CHUNK_MATERIAL_SHININESS:
            if (Has(4))
                m.SetShininess(F32(0));
            break;
        case ZEL_CHUNK_MATERIAL_COLORS:
            if (Has(48))
            {
                // Twelve floats in the order ambient, diffuse, specular, each as r, g, b, a. The
                // last, F32(11), ends at byte 48, hence the size check. The setters clamp what was
                // read.
                m.SetAmbientColor(Color4{F32(0), F32(1), F32(2), F32(3)});
                m.SetDiffuseColor(Color4{F32(4), F32(5), F32(6), F32(7)});
                m.SetSpecularColor(Color4{F32(8), F32(9), F32(10), F32(11)});
            }
            break;
        case ZEL_CHUNK_MATERIAL_ZERO_ALPHA:
            if (Has(4))
                m.SetZeroAlphaPelsTransparent(U32() != 0 ? 1 : 0);
            break;
        case ZEL_CHUNK_MATERIAL_MIPMAPPING:
            if (Has(4))
                m.SetAllowMipmapping(U32() != 0 ? 1 : 0);
            break;
        case ZEL_CHUNK_MATERIAL_NORMAL_MAP:
            if (!m_Data.empty() && m.GetEngine() != nullptr)
            {
                CxImage* image = DecodeImage(ZEL_IMAGE_FORMAT_UNKNOWN);
                CZelVTexture* texture = image != nullptr ? m.CreateTexture() : nullptr;
                if (texture == nullptr)
                {
                    // Reached both when decoding failed and when no texture could be made.
                    // Deleting a null image does nothing, so one path serves both, and the
                    // material keeps the normal map it had.
                    delete image;
                    break;
                }
                texture->SetWidth(image->GetWidth());
                texture->SetHeight(image->GetHeight());
                texture->SetBpp(image->GetBpp());
                texture->SetImage(image);
                m.SetNormalMap(texture);
                // SetNormalMap added the material's reference; this drops the one from creation.
                texture->Release();
            }
            break;
        case ZEL_CHUNK_MATERIAL_MODE:
            if (Has(4))
                m.SetMaterialMode(EMaterialMode(U32()));
            break;
        case ZEL_CHUNK_MATERIAL_WIDTH:
            if (Has(4) && layer != nullptr)
                layer->SetWidth(U32());
            break;
        case ZEL_CHUNK_MATERIAL_HEIGHT:
            if (Has(4) && layer != nullptr)
                layer->SetHeight(U32());
            break;
        case ZEL_CHUNK_MATERIAL_BPP:
            if (Has(4) && layer != nullptr)
                layer->SetBpp(U32());
            break;
        // Unknown tags are skipped. Their data has already been read from the stream, so the next
        // record still starts in the right place.
        default: break;
        }
    }

    // Borrowed: the material creates the reader on its own stack while loading, so no reference is
    // taken.
    CZelVMaterial* m_pMaterial;
    // Data of the record in hand, replaced by the next one. Nothing may keep a pointer into it.
    std::vector<unsigned char> m_Data;
    // Set once an image record has been decoded and given to layer 0; a record that fails to
    // decode leaves it as it was.
    bool m_bHadImage = false;
};

void* CZelVMaterial::operator new(std::size_t size)
{
    void* block = zelVideoAllocateMaterial(size);
    // A new expression does not test the result of a throwing operator new, so a null block must
    // become an exception here or the constructor would run on it.
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void CZelVMaterial::operator delete(void* block)
{
    // Blocks come from the material pool in operator new and must go back to that same pool.
    zelVideoFreeMaterial(block);
}

CZelVMaterial::CZelVMaterial(CZelVideoEngine* engine, const CZelVMaterial* source, const zelGUID* guid)
    : m_pEngine(engine)
{
    // Copy leaves m_Guid alone, so the new material does not take over the source's identity; it
    // gets one here only when the caller passes it.
    if (source != nullptr)
        Copy(source);
    if (guid != nullptr)
        m_Guid = *guid;
}

CZelVMaterial::CZelVMaterial(CZelVideoEngine* engine, EMaterialType type, CZelStream* stream, long size,
                             const zelGUID* guid)
    : m_pEngine(engine)
{
    // Loading comes first because the stream may carry a GUID record. A GUID passed by the caller
    // then replaces it; without one, the loaded GUID is kept if valid and a new one is generated
    // otherwise.
    Load(type, stream, size, 0, 0);
    if (guid != nullptr)
        m_Guid = *guid;
    else
        EnsureGUID();
}

namespace
{

// The context's current state names its material without holding a reference (the state
// stack's entries hold one): a material going while current leaves it, under any lock, so the
// next frame's state never reads it.
void LeaveCurrentState(CZelVContext* context, const CZelVMaterial* material)
{
    if (context == nullptr || context->GetCurrentState().GetMaterial() != material)
        return;
    // The lock value is saved so that exactly the same lock is put back once the material has been
    // taken out.
    const ZELDWORD lock = context->GetRenderStateLock();
    context->UnlockRenderState();
    context->SetMaterial(nullptr);
    context->LockRenderState(lock);
}

} // namespace

CZelVMaterial::~CZelVMaterial()
{
    if (m_pEngine != nullptr)
    {
        // Only this material's own entry goes: a newer material registered under the same name
        // keeps its place.
        const char* name = GetName();
        CZelVMaterial* registered = nullptr;
        if (name[0] != '\0' && m_pEngine->MaterialTreeLookup(CZelString(name), registered) && registered == this)
            m_pEngine->MaterialTreeRemoveKey(CZelString(name));
        // The engine's list is given a plain pointer to this material, so the entry has to go
        // before the object does. Clear, called last, does not queue the material again, and it
        // still needs m_pEngine to hand the shader back.
        m_pEngine->RemoveUnboundMaterial(this);
        LeaveCurrentState(m_pEngine->GetContext(), this);
    }
    Clear();
}

int CZelVMaterial::AddRef()
{
    return CZelObject::AddRef();
}

int CZelVMaterial::Release()
{
    return CZelObject::Release();
}

// A material that is not registered, or whose name belongs to another one in the tree, is simply
// renamed and the tree is left alone.
void CZelVMaterial::SetName(const char* name)
{
    const char* old = GetName();
    CZelVMaterial* registered = nullptr;
    if (m_pEngine != nullptr && old[0] != '\0' && m_pEngine->MaterialTreeLookup(CZelString(old), registered) &&
        registered == this)
    {
        // The old entry's reference moves to the new entry: remove (no release), rename,
        // register (one more reference), then give back the old entry's reference.
        m_pEngine->MaterialTreeRemoveKey(CZelString(old));
        CZelObject::SetName(name);
        m_pEngine->MaterialTreeSetAt(CZelString(GetName()), this);
        Release();
        return;
    }
    CZelObject::SetName(name);
}

void CZelVMaterial::SetAmbientColor(const Color4& color)
{
    // The three colour setters clamp, so values outside 0 to 1 from a file or caller are never
    // stored through them.
    m_Ambient = Clamped(color);
}

void CZelVMaterial::SetDiffuseColor(const Color4& color)
{
    m_Diffuse = Clamped(color);
}

void CZelVMaterial::SetSpecularColor(const Color4& color)
{
    m_Specular = Clamped(color);
}

void CZelVMaterial::ReleaseShaderToEngine()
{
    // The member is cleared before the shader is handed over, so the material no longer points at
    // it while the engine deals with it. Without an engine the reference is simply released.
    CZelVShader* shader = m_pShader;
    m_pShader = nullptr;
    if (shader == nullptr)
        return;
    if (m_pEngine != nullptr)
        m_pEngine->ReleaseShader(shader);
    else
        shader->Release();
}

void CZelVMaterial::QueueForBinding()
{
    if (m_pEngine != nullptr)
        m_pEngine->SetUnboundMaterial(this);
}

void CZelVMaterial::SetVertexShaderScript(const CZelString& text, int force)
{
    // The same text without force keeps the current shader and avoids binding again. Otherwise the
    // material has no shader until SetShader gives it a new one.
    if (!force && text == m_strVertexProgram)
        return;
    m_strVertexProgram = text;
    QueueForBinding();
    ReleaseShaderToEngine();
}

void CZelVMaterial::SetPixelShaderScript(const CZelString& text, int force)
{
    if (!force && text == m_strPixelProgram)
        return;
    m_strPixelProgram = text;
    QueueForBinding();
    ReleaseShaderToEngine();
}

void CZelVMaterial::SetShader(CZelVShader* shader)
{
    // The new shader is referenced before the old one is released, so setting the shader already
    // held takes its count from 1 to 2 and back to 1 instead of destroying it.
    if (shader != nullptr)
        shader->AddRef();
    CZelVShader* old = m_pShader;
    m_pShader = shader;
    if (old != nullptr)
        old->Release();
}

void CZelVMaterial::SetNormalMap(CZelVTexture* texture)
{
    if (texture != nullptr)
        texture->AddRef();
    if (m_pNormalMap != nullptr)
        m_pNormalMap->Release();
    m_pNormalMap = texture;
}

void CZelVMaterial::LoadNormalMap(EMaterialType type, CZelStream* stream, long size)
{
    if (stream == nullptr)
        return;
    const ZELDWORD total = stream->GetTotalStreamSize();
    // Totals of 0 and 0xFFFFFFFF are both refused. These checks come before the old normal map is
    // dropped, so a refused stream leaves it in place.
    if (total == 0 || total == 0xFFFFFFFFu || m_pEngine == nullptr)
        return;
    if (type == ZEL_MATERIAL_DETECT)
        type = CZelVideoEngine::DetectMaterialType(stream);
    if (size == 0)
        size = long(total);
    // From here on the old map is gone: if no texture can be made, the material ends up without a
    // normal map.
    SetNormalMap(nullptr);
    CZelVTexture* texture = m_pEngine->Internal_CreateTexture();
    if (texture == nullptr)
        return;
    texture->SetFlags(CZelVTexture::kFlagNormalMap);
    // A type resolved to a general image is passed on as DETECT, leaving the exact format to the
    // texture.
    texture->Load(type == ZEL_MATERIAL_IMAGE ? ZEL_MATERIAL_DETECT : type, stream, size);
    SetNormalMap(texture);
    texture->Release();
    if (type != ZEL_MATERIAL_BITMAP)
        QueueForBinding();
}

CZelVTexture* CZelVMaterial::GetTexture(ZELDWORD layer) const
{
    // Null means either an empty layer or one past the end; callers need not check the count
    // first.
    return layer < m_aTextures.GetSize() ? m_aTextures[layer] : nullptr;
}

void CZelVMaterial::EnsureSize(ZELDWORD count)
{
    // Adds whole layers until there are count of them and never shrinks: going from 1 to 3 appends
    // two. A new layer has no texture, an identity matrix and the modulate environment.
    while (m_aTextures.GetSize() < count)
    {
        float* matrix = static_cast<float*>(zelAllocateBuffer(16 * sizeof(float), __FILE__, __LINE__));
        // The matrix is allocated before any array grows, so this exception leaves the three
        // arrays equally long.
        if (matrix == nullptr)
            throw std::bad_alloc();
        MatrixIdentity(matrix);
        m_aTextures.Add(nullptr);
        m_aTexMatrices.Add(matrix);
        m_aTexEnvs.Add(CZelVTexture::TEXENV_MODULATE);
    }
}

void CZelVMaterial::SetTexture(ZELDWORD layer, CZelVTexture* texture)
{
    // Setting layer 2 on an empty material creates layers 0 to 2, the first two without textures.
    EnsureSize(layer + 1);
    if (texture != nullptr)
        texture->AddRef();
    if (m_aTextures[layer] != nullptr)
        m_aTextures[layer]->Release();
    m_aTextures[layer] = texture;
    // The layer's environment is overwritten from the texture, so a different one must be set
    // after this call, as Copy does.
    m_aTexEnvs[layer] = texture != nullptr ? texture->GetTexEnv() : CZelVTexture::TEXENV_NONE;
}

CZelVTexture::ETexEnv CZelVMaterial::GetTexEnv(ZELDWORD layer) const
{
    return layer < m_aTexEnvs.GetSize() ? m_aTexEnvs[layer] : CZelVTexture::TEXENV_NONE;
}

void CZelVMaterial::SetTexEnv(ZELDWORD layer, CZelVTexture::ETexEnv env)
{
    // Layers past the end are ignored, not created; SetTexture is what makes them.
    if (layer < m_aTexEnvs.GetSize())
        m_aTexEnvs[layer] = env;
}

const float* CZelVMaterial::GetTexMatrix(ZELDWORD layer) const
{
    return layer < m_aTexMatrices.GetSize() ? m_aTexMatrices[layer] : nullptr;
}

void CZelVMaterial::SetTexMatrix(ZELDWORD layer, const float* matrix)
{
    // Copies sixteen floats into the layer's own buffer, so the caller keeps its array.
    if (layer < m_aTexMatrices.GetSize() && matrix != nullptr)
        std::memcpy(m_aTexMatrices[layer], matrix, 16 * sizeof(float));
}

CZelVTexture* CZelVMaterial::CreateTexture()
{
    // The result carries a reference the caller must release after giving the texture to a layer.
    // A material without an engine gets null.
    return m_pEngine != nullptr ? m_pEngine->Internal_CreateTexture() : nullptr;
}

CZelVTexture* CZelVMaterial::CreateTexture(ZELDWORD width, ZELDWORD height, ZELDWORD bpp, const void* bits)
{
    CZelVTexture* texture = CreateTexture();
    if (texture != nullptr)
        texture->Load(width, height, bpp, bits);
    return texture;
}

void CZelVMaterial::Load(EMaterialType type, CZelStream* stream, long size, ZELDWORD layer, int textureFlags)
{
    if (type == ZEL_MATERIAL_NONE || stream == nullptr)
        return;
    const ZELDWORD total = stream->GetTotalStreamSize();
    if (total == 0 || total == 0xFFFFFFFFu)
        return;
    if (type == ZEL_MATERIAL_DETECT)
        type = CZelVideoEngine::DetectMaterialType(stream);
    if (size == 0)
        size = long(total);
    if (type == ZEL_MATERIAL_ZEL)
    {
        // This format describes a whole material, so it replaces every layer; the layer and
        // textureFlags arguments count only for the other types.
        LoadZelMaterial(stream, size);
    }
    else
    {
        CZelVTexture* texture = LayerTexture(*this, layer, textureFlags);
        if (texture == nullptr)
            return;
        texture->Load(type == ZEL_MATERIAL_IMAGE ? ZEL_MATERIAL_DETECT : type, stream, size);
    }
    if (type != ZEL_MATERIAL_BITMAP)
        QueueForBinding();
}

void CZelVMaterial::Load(ZELDWORD width, ZELDWORD height, ZELDWORD bpp, const void* bits, ZELDWORD layer,
                         int textureFlags)
{
    CZelVTexture* texture = LayerTexture(*this, layer, textureFlags);
    if (texture != nullptr)
        texture->Load(width, height, bpp, bits);
}

void CZelVMaterial::LoadZelMaterial(CZelStream* stream, long size)
{
    // Clear drops layers, shader and normal map but not colours, scripts or mode, so a value with
    // no record in the stream keeps what it was.
    Clear();
    if (stream == nullptr)
        return;
    CZelVTexture* layer = CreateTexture();
    if (layer == nullptr)
        return;
    // The texture must be in layer 0 before reading starts, because the reader looks it up there
    // for each record. The local reference is held until the sizes below are settled.
    SetTexture(0, layer);
    CZelVMaterialReader reader(stream, this);
    if (size > 0)
        reader.ReadRecords(ZELDWORD(size));
    else
        reader.ReadAll();
    // Done after all records are read: WriteChunkSet puts the zero-alpha record after the image,
    // so m_bZeroAlphaTransparent is not final when the image arrives. The image's own size also
    // overrides any width, height or depth records.
    if (const CxImage* image = layer->GetImage())
    {
        layer->SetWidth(image->GetWidth());
        layer->SetHeight(image->GetHeight());
        const bool alpha = image->AlphaIsValid();
        // A 24-bit image becomes a 32-bit texture when it has alpha or needs it made. With no
        // alpha but the zero-alpha setting on, the colour key flag is added too; with neither, the
        // depth stays 24.
        if (image->GetBpp() == 24 && (alpha || m_bZeroAlphaTransparent))
        {
            layer->SetBpp(32);
            if (!alpha)
                layer->SetFlags(layer->GetFlags() | CZelVTexture::kFlagColorKey);
        }
        else
        {
            layer->SetBpp(image->GetBpp());
        }
    }
    else
    {
        layer->SetWidth(0);
        layer->SetHeight(0);
        layer->SetBpp(0);
    }
    layer->Release();
}

void CZelVMaterial::Copy(const CZelVMaterial* source)
{
    // Copying a material onto itself has to stop here, as Clear would empty the source.
    if (source == nullptr || source == this)
        return;
    Clear();
    const ZELDWORD layers = source->GetTextureCount();
    EnsureSize(layers);
    for (ZELDWORD i = 0; i < layers; ++i)
    {
        if (const CZelVTexture* from = source->GetTexture(i))
        {
            if (CZelVTexture* copy = CreateTexture())
            {
                // Textures are duplicated, so later changes to one material's pixels do not go
                // through the other's texture object; the shader below is shared by reference.
                copy->Copy(from);
                SetTexture(i, copy);
                copy->Release();
            }
        }
        SetTexMatrix(i, source->GetTexMatrix(i));
        // Must follow SetTexture, which resets the environment. An empty source layer still passes
        // on its matrix and environment.
        m_aTexEnvs[i] = source->GetTexEnv(i);
    }
    m_Ambient = source->m_Ambient;
    m_Diffuse = source->m_Diffuse;
    m_Specular = source->m_Specular;
    m_strVertexProgram = source->m_strVertexProgram;
    m_strPixelProgram = source->m_strPixelProgram;
    SetShader(source->m_pShader);
    m_eMode = source->m_eMode;
    QueueForBinding();
}

// Returns 1 for equal and 0 for different. Names, GUIDs, scripts, matrices, environments and
// normal maps are not compared.
int CZelVMaterial::Compare(const CZelVMaterial* other) const
{
    if (other == nullptr)
        return 0;
    if (GetTextureCount() != other->GetTextureCount() || m_Ambient != other->m_Ambient ||
        m_Diffuse != other->m_Diffuse || m_Specular != other->m_Specular || m_fShininess != other->m_fShininess ||
        m_bZeroAlphaTransparent != other->m_bZeroAlphaTransparent || m_bAllowMipmapping != other->m_bAllowMipmapping ||
        m_eMode != other->m_eMode)
        return 0;
    for (ZELDWORD i = 0; i < GetTextureCount(); ++i)
    {
        const CZelVTexture* a = GetTexture(i);
        const CZelVTexture* b = other->GetTexture(i);
        // One empty layer against a filled one is a difference; two empty ones match. Past this
        // test b is non-null whenever a is, so it can be passed on.
        if ((a == nullptr) != (b == nullptr))
            return 0;
        if (a != nullptr && !a->Compare(b))
            return 0;
    }
    return 1;
}

void CZelVMaterial::Clear()
{
    ReleaseShaderToEngine();
    for (ZELDWORD i = 0; i < m_aTextures.GetSize(); ++i)
        if (m_aTextures[i] != nullptr)
            m_aTextures[i]->Release();
    // The matrices came from zelAllocateBuffer in EnsureSize and are freed one by one, since
    // clearing the array drops only the pointers.
    for (ZELDWORD i = 0; i < m_aTexMatrices.GetSize(); ++i)
        zelFree(m_aTexMatrices[i]);
    m_aTextures.Clear();
    m_aTexMatrices.Clear();
    m_aTexEnvs.Clear();
    SetNormalMap(nullptr);
}

void CZelVMaterial::EnsureTextureBitsInMainMemory()
{
    // Empty layers are skipped, and the normal map is not included. The two methods below work the
    // same way.
    for (ZELDWORD i = 0; i < m_aTextures.GetSize(); ++i)
        if (m_aTextures[i] != nullptr)
            m_aTextures[i]->EnsureBitsInMainMemory();
}

void CZelVMaterial::EnsureNotTextureBitsInMainMemory()
{
    for (ZELDWORD i = 0; i < m_aTextures.GetSize(); ++i)
        if (m_aTextures[i] != nullptr)
            m_aTextures[i]->EnsureNotBitsInMainMemory();
}

void CZelVMaterial::EnsureAlphaChannel()
{
    for (ZELDWORD i = 0; i < m_aTextures.GetSize(); ++i)
        if (m_aTextures[i] != nullptr)
            m_aTextures[i]->EnsureAlphaChannel();
}

void CZelVMaterial::EnsureGUID()
{
    // A valid GUID is never replaced, so calling this again keeps the material's identity.
    if (!zelIsValidGUID(&m_Guid))
        zelGenerateGUID(&m_Guid);
}

CZelChunkSet* CZelVMaterial::WriteChunkSet(int withAlpha)
{
    CZelVTexture* layer = GetTexture(0);
    if (layer == nullptr || m_pEngine == nullptr)
        return nullptr;
    // The layer's own image, or its pixels read back when only the device has them.
    bool ownedImage = false;
    CxImage* image = nullptr;
    if (layer->GetImage() != nullptr)
        image = layer->GetImage();
    else if (layer->GetDeviceHandle() > 0)
        image = FetchImage(m_pEngine, layer, false, ownedImage);
    Encoded encoded;
    // The image is required: without one, or if encoding fails or gives more than 0x7FFFFFFF
    // bytes, no set is made. The tests run in order, so Encode is not called on null.
    const bool ok = image != nullptr &&
                    image->Encode(encoded.bytes, encoded.size, m_pEngine->GetInternalImageFormat(withAlpha)) &&
                    encoded.size <= 0x7FFFFFFFu;
    // Only the encoded bytes are needed from here on, and an image borrowed from the layer must
    // stay.
    if (ownedImage)
        delete image;
    if (!ok)
        return nullptr;

    // The caller receives the new set and owns it. Width, height and depth get no records, as
    // loading takes them from the decoded image.
    CZelChunkSet* set = new CZelChunkSet(GetName(), ZEL_CHUNK_MATERIAL);
    static const unsigned char kNothing = 0;
    set->Append(16, ZEL_CHUNK_GUID, "", ZelVarType(13), &m_Guid);
    if (!m_strCategory.IsEmpty())
        set->Append(0, ZEL_CHUNK_MATERIAL_CATEGORY, m_strCategory.GetString(), ZELVAR_EMPTY, &kNothing);
    set->Append(ZELDWORD(encoded.size), ZEL_CHUNK_MATERIAL_IMAGE, GetName(), ZELVAR_BINARY, encoded.bytes);
    set->Append(64, ZEL_CHUNK_MATERIAL_TEXMATRIX, "", ZELVAR_FLOAT, GetTexMatrix(0));
    const std::int64_t modified = layer->GetLastModifiedDate();
    set->Append(8, ZEL_CHUNK_MATERIAL_MODIFIED, "", ZELVAR_INT64, &modified);
    // Flags are widened to four bytes because the reader ignores these records when they are
    // shorter.
    const std::int32_t enableShaders = m_bEnableShaders;
    set->Append(4, ZEL_CHUNK_MATERIAL_ENABLE_SHADERS, "", ZELVAR_BOOL, &enableShaders);
    // The length includes the closing NUL, so a three-character script takes 4 bytes and an empty
    // one takes 1. RecordText drops the NUL on reading.
    set->Append(ZELDWORD(m_strVertexProgram.GetLength()) + 1, ZEL_CHUNK_MATERIAL_VERTEX_PROGRAM, "", ZELVAR_STRING,
                m_strVertexProgram.GetString());
    set->Append(ZELDWORD(m_strPixelProgram.GetLength()) + 1, ZEL_CHUNK_MATERIAL_PIXEL_PROGRAM, "", ZELVAR_STRING,
                m_strPixelProgram.GetString());
    set->Append(4, ZEL_CHUNK_MATERIAL_SHININESS, "", ZELVAR_FLOAT, &m_fShininess);
    // The order must match the indices the reader uses for the colours; twelve floats make the 48
    // bytes.
    const float colours[12] = {m_Ambient.r, m_Ambient.g, m_Ambient.b,  m_Ambient.a,  m_Diffuse.r,  m_Diffuse.g,
                               m_Diffuse.b, m_Diffuse.a, m_Specular.r, m_Specular.g, m_Specular.b, m_Specular.a};
    set->Append(48, ZEL_CHUNK_MATERIAL_COLORS, "", ZELVAR_FLOAT, colours);
    const std::int32_t zeroAlpha = m_bZeroAlphaTransparent;
    set->Append(4, ZEL_CHUNK_MATERIAL_ZERO_ALPHA, "", ZELVAR_BOOL, &zeroAlpha);
    const std::int32_t mipmapping = m_bAllowMipmapping;
    set->Append(4, ZEL_CHUNK_MATERIAL_MIPMAPPING, "", ZELVAR_BOOL, &mipmapping);
    if (m_pNormalMap != nullptr)
    {
        bool ownedNormal = false;
        CxImage* normal = FetchImage(m_pEngine, m_pNormalMap, false, ownedNormal);
        Encoded normalBytes;
        // Unlike the layer's image, the normal map is optional: if it cannot be fetched or
        // encoded, its record is left out and the rest is still written.
        if (normal != nullptr &&
            normal->Encode(normalBytes.bytes, normalBytes.size, m_pEngine->GetInternalImageFormat(1)) &&
            normalBytes.size <= 0x7FFFFFFFu)
            set->Append(ZELDWORD(normalBytes.size), ZEL_CHUNK_MATERIAL_NORMAL_MAP, "", ZELVAR_BINARY,
                        normalBytes.bytes);
        if (ownedNormal)
            delete normal;
    }
    const ZELDWORD mode = ZELDWORD(m_eMode);
    set->Append(4, ZEL_CHUNK_MATERIAL_MODE, "", ZELVAR_LONG, &mode);
    return set;
}
