// What a surface looks like: texture layers (each with an environment and a texture matrix), a
// normal map, colours, shininess, switches, optional program texts with the shader compiled from
// them, a category and a GUID by which models refer to it.
//
// Materials are made by the driver (its engine's CreateMaterial), registered by name and GUID in
// the engine's registry, and stored in the material chunk format: a root record 0xC0000120 named
// after the material with the records the driver's Save writes (WriteChunkSet below) and
// LoadZelMaterial reads. Every change that affects the device queues the material for binding.
#pragma once

#include "zelArray.h"
#include "zelGUID.h"
#include "zelMathTypes.h"
#include "zelObject.h"
#include "zelString.h"
#include "zelTypes.h"
#include "zelVTexture.h"
#include "zelVideoTypes.h"

class CZelChunkSet;
class CZelStream;
class CZelVFont;
class CZelVShader;
class CZelVideoEngine;

// Tags of the material chunk format.
constexpr ZELDWORD ZEL_CHUNK_MATERIAL = 0xC0000120u;
constexpr ZELDWORD ZEL_CHUNK_MATERIAL_WIDTH = 0xC0000122u;
constexpr ZELDWORD ZEL_CHUNK_MATERIAL_HEIGHT = 0xC0000123u;
constexpr ZELDWORD ZEL_CHUNK_MATERIAL_BPP = 0xC0000124u;
constexpr ZELDWORD ZEL_CHUNK_MATERIAL_IMAGE = 0xC0000127u;
constexpr ZELDWORD ZEL_CHUNK_MATERIAL_TEXMATRIX = 0xC0000128u;
constexpr ZELDWORD ZEL_CHUNK_MATERIAL_VERTEX_PROGRAM = 0xC0000129u;
constexpr ZELDWORD ZEL_CHUNK_MATERIAL_PIXEL_PROGRAM = 0xC000012Au;
constexpr ZELDWORD ZEL_CHUNK_MATERIAL_SHININESS = 0xC000012Bu;
constexpr ZELDWORD ZEL_CHUNK_MATERIAL_COLORS = 0xC000012Cu;
constexpr ZELDWORD ZEL_CHUNK_MATERIAL_ZERO_ALPHA = 0xC000012Fu;
constexpr ZELDWORD ZEL_CHUNK_MATERIAL_MIPMAPPING = 0xC0000183u;
constexpr ZELDWORD ZEL_CHUNK_MATERIAL_MODIFIED = 0xC0000184u;
constexpr ZELDWORD ZEL_CHUNK_MATERIAL_ENABLE_SHADERS = 0xC0000185u;
constexpr ZELDWORD ZEL_CHUNK_MATERIAL_NORMAL_MAP = 0xC0000186u;
constexpr ZELDWORD ZEL_CHUNK_MATERIAL_MODE = 0xC0000187u;
constexpr ZELDWORD ZEL_CHUNK_MATERIAL_CATEGORY = 0xC0000400u;
constexpr ZELDWORD ZEL_CHUNK_GUID = 0x8000010Bu;

class ZEL_API CZelVMaterial : public CZelObject
{
public:
    // Defaults; with a source, a Copy of it; with a GUID, that GUID (otherwise zero).
    CZelVMaterial(CZelVideoEngine* engine, const CZelVMaterial* source = nullptr, const zelGUID* guid = nullptr);
    // Defaults, then Load (type, stream, size, layer 0, flags 0); the GUID, else a new one.
    CZelVMaterial(CZelVideoEngine* engine, zelVideoNamespace::EMaterialType type, CZelStream* stream, long size,
                  const zelGUID* guid);
    // Leaves the registry when it holds this material under its name, leaves the unbound list,
    // then Clear.
    ~CZelVMaterial() override;

    int AddRef() override;
    int Release() override;
    // Renames; a material registered under its old name moves to the new one.
    virtual void SetName(const char* name);
    // The driver's writer: a new chunk set the caller deletes, or null. withAlpha chooses the
    // encoding of layer 0 (the engine's GetInternalImageFormat).
    virtual CZelChunkSet* Save(int withAlpha) = 0;

    using CZelObject::GetName;

    zelVideoNamespace::EMaterialMode GetMaterialMode() const { return m_eMode; }
    void SetMaterialMode(zelVideoNamespace::EMaterialMode mode) { m_eMode = mode; }
    float GetShininess() const { return m_fShininess; }
    void SetShininess(float shininess) { m_fShininess = shininess; }
    int GetZeroAlphaPelsTransparent() const { return m_bZeroAlphaTransparent; }
    void SetZeroAlphaPelsTransparent(int on) { m_bZeroAlphaTransparent = on; }
    int GetAllowMipmapping() const { return m_bAllowMipmapping; }
    void SetAllowMipmapping(int on) { m_bAllowMipmapping = on; }
    int GetEnableShaders() const { return m_bEnableShaders; }
    void SetEnableShaders(int on) { m_bEnableShaders = on; }
    const CZelString& GetCategory() const { return m_strCategory; }
    void SetCategory(const CZelString& category) { m_strCategory = category; }
    const zelGUID& GetGUID() const { return m_Guid; }
    CZelVideoEngine* GetEngine() const { return m_pEngine; }
    CZelVFont* GetFont() const { return m_pFont; }
    void SetFont(CZelVFont* font) { m_pFont = font; }

    // The setters clamp each component to 0..1.
    const Color4& GetAmbientColor() const { return m_Ambient; }
    const Color4& GetDiffuseColor() const { return m_Diffuse; }
    const Color4& GetSpecularColor() const { return m_Specular; }
    void SetAmbientColor(const Color4& color);
    void SetDiffuseColor(const Color4& color);
    void SetSpecularColor(const Color4& color);

    // A setter acts when the text differs or force is set: stores it, queues the material for
    // binding and hands the compiled shader back to the engine.
    const CZelString& GetVertexShaderScript() const { return m_strVertexProgram; }
    const CZelString& GetPixelShaderScript() const { return m_strPixelProgram; }
    void SetVertexShaderScript(const CZelString& text, int force = 0);
    void SetPixelShaderScript(const CZelString& text, int force = 0);

    CZelVShader* GetShader() const { return m_pShader; }
    // Adds a reference to the new shader before releasing the old one.
    void SetShader(CZelVShader* shader);

    CZelVTexture* GetNormalMap() const { return m_pNormalMap; }
    void SetNormalMap(CZelVTexture* texture);
    // A new normal-map texture (flag 1) loaded from the stream.
    void LoadNormalMap(zelVideoNamespace::EMaterialType type, CZelStream* stream, long size);

    ZELDWORD GetTextureCount() const { return m_aTextures.GetSize(); }
    // Null past the end.
    CZelVTexture* GetTexture(ZELDWORD layer) const;
    // Grows the layers to layer + 1; the layer takes the texture's environment (0 for null).
    void SetTexture(ZELDWORD layer, CZelVTexture* texture);
    CZelVTexture::ETexEnv GetTexEnv(ZELDWORD layer) const;
    void SetTexEnv(ZELDWORD layer, CZelVTexture::ETexEnv env);
    // Null past the end; the setter copies 16 floats.
    const float* GetTexMatrix(ZELDWORD layer) const;
    void SetTexMatrix(ZELDWORD layer, const float* matrix);

    // A new empty driver texture, not added to the material.
    CZelVTexture* CreateTexture();
    // A new driver texture holding a copy of the bits, not added to the material.
    CZelVTexture* CreateTexture(ZELDWORD width, ZELDWORD height, ZELDWORD bpp, const void* bits);

    // Loads the stream into the layer (type 0 detects, 10 reads the material format) and queues
    // the material for binding unless the type is 9.
    void Load(zelVideoNamespace::EMaterialType type, CZelStream* stream, long size, ZELDWORD layer, int textureFlags);
    // Raw bits into the layer's texture (created with the flags when missing); no binding queued.
    void Load(ZELDWORD width, ZELDWORD height, ZELDWORD bpp, const void* bits, ZELDWORD layer, int textureFlags);
    // Reads the material chunk format: size bytes from the stream's position.
    void LoadZelMaterial(CZelStream* stream, long size);

    // Layers as copies of the source's textures, matrices, environments, colours, program texts,
    // shader and mode; not the shininess, switches, normal map, category, name or GUID.
    void Copy(const CZelVMaterial* source);
    // 1 when layer counts, colours, shininess, switches, mode and every layer's texture agree.
    int Compare(const CZelVMaterial* other) const;
    // Releases the shader, every layer and the normal map; empties the layers.
    void Clear();
    // Non-zero with at least one layer.
    int IsValid() const { return GetTextureCount() > 0 ? 1 : 0; }
    void EnsureTextureBitsInMainMemory();
    void EnsureNotTextureBitsInMainMemory();
    void EnsureAlphaChannel();
    // A new GUID when the current one is zero.
    void EnsureGUID();
    void SetGUID(const zelGUID& guid) { m_Guid = guid; }

    // Materials come from the library's material pool (zelVideoInit) when they fit a block, and
    // from zelAllocateBuffer otherwise, so a driver may add members freely.
    static void* operator new(std::size_t size);
    static void operator delete(void* block);

protected:
    void EnsureSize(ZELDWORD count);
    // The material file writer shared by every driver: the records of the format in order, with
    // layer 0 encoded in the engine's internal format for withAlpha. Pixels come from layer 0's
    // image, or from its GetBits (into a buffer preset to 196) turned into an image by the
    // engine's Internal_LoadRawBits. Null without layer 0, or when layer 0 gives no image.
    CZelChunkSet* WriteChunkSet(int withAlpha);

private:
    void ReleaseShaderToEngine();
    void QueueForBinding();

    CZelVFont* m_pFont = nullptr;
    zelVideoNamespace::EMaterialMode m_eMode = zelVideoNamespace::ZEL_MATERIAL_MODE_NORMAL;
    CZelString m_strCategory;
    CZelVideoEngine* m_pEngine;
    T_ZELArray<CZelVTexture*> m_aTextures;
    T_ZELArray<float*> m_aTexMatrices;
    T_ZELArray<CZelVTexture::ETexEnv> m_aTexEnvs;
    CZelVTexture* m_pNormalMap = nullptr;
    Color4 m_Ambient{0.5f, 0.5f, 0.5f, 1.0f};
    Color4 m_Diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    Color4 m_Specular{1.0f, 1.0f, 1.0f, 0.0f};
    float m_fShininess = 10.0f;
    int m_bZeroAlphaTransparent = 0;
    int m_bAllowMipmapping = 1;
    int m_bEnableShaders = 0;
    CZelString m_strVertexProgram;
    CZelString m_strPixelProgram;
    CZelVShader* m_pShader = nullptr;
    zelGUID m_Guid{};

    friend class CZelVMaterialReader;
};
