// The abstract video engine. A driver module derives its engine from it, implements the pure
// operations and hands an instance out through its CreateVideoEngine export; hosts and the game
// hold it as a CZelVideoEngine*.
//
// The base owns what every driver shares: the material registry (its second base), the current
// render context, the cache of compiled shader pairs, the queue of materials waiting to be bound
// to the device, the environment mirrors with their update schedule, a scratch pool, the hosts'
// loading callbacks, the render-control lock, the properties "EnableVertexShaders" and
// "UpdateMirrors" (both on), the console commands "report materials" and "report frameinfo",
// and the built-in shader program texts (GLSL 1.20).
//
// The render-control lock is a base-library lock (not re-entrant, released by whichever thread
// calls ReleaseRenderControl). It is held from a context's BeginRender to its EndRender and by
// LoadMaterial while it creates, reloads or registers a material. Everything else belongs to the
// drawing thread.
#pragma once

#include "zelArray.h"
#include "zelEngine.h"
#include "zelGUID.h"
#include "zelMathTypes.h"
#include "zelString.h"
#include "zelSync.h"
#include "zelTypes.h"
#include "zelVideoEngineMaterialMgr.h"
#include "zelVideoTypes.h"

class CxImage;
class CZelChunk;
class CZelChunkSet;
class CZelContigMemMgr;
class CZelStream;
class CZelVCollisionInfo;
class CZelVContext;
class CZelVEnvMirror;
class CZelVFont;
class CZelVLight;
class CZelVMaterial;
class CZelVModel;
class CZelVShader;
class CZelVTexture;
class CZelVVertexBuffer;
class CZelVVtx3List;
struct _MESH;

// Filled by GetBitmapInfo.
struct _MATERIALINFO
{
    ZELDWORD width;
    ZELDWORD height;
    ZELDWORD bpp; // always 24
    Color4 ambient;
    Color4 diffuse;
    Color4 specular;
    const char* name; // the material's name, not copied
};

typedef void (*ZELONLOADINGMODELMATERIAL)(const CZelString& name, CZelStream* stream, void* userData);
typedef void (*ZELONSAVINGMODELMATERIAL)(CZelVMaterial* material, int* save, void* userData);
typedef void (*ZELONREADINGMODELCHUNK)(CZelVModel* model, const CZelChunk& chunk, void* userData);
typedef void (*ZELONMATERIALNOTFOUND)(const char* name, void* userData);
typedef void (*ZELONMODELMATERIALLOADED)(CZelVMaterial* material, CZelStream* stream, void* userData);

class ZEL_API CZelVideoEngine : public CZelEngine, public CZelVideoEngineMaterialMgr
{
public:
    // Failure value of the operations that answer 32-bit numbers.
    static constexpr ZELDWORD kFailed = 0xFFFFFFFFu;

    CZelVideoEngine();
    // Destroys the render-control lock and frees the lists' storage; releases none of the
    // objects they point to.
    ~CZelVideoEngine() override;

    // Stores the property; "EnableVertexShaders" and "UpdateMirrors" (any case) also set their
    // flags from the value.
    void SetProperty(const CZelString& name, const CZelVariant& value) override;
    // "set"/"get" first; then the commands "report materials" and "report frameinfo" (any case).
    // Answers what the base answers (0 after one of these commands).
    int OnConsoleRecv(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                      EZelConMsgPriority priority, void* userData) override;

    virtual CZelVContext* CreateContext(CZelVContext* share, ZELHDC deviceContext, ZELHWND window) = 0;
    virtual CZelVContext* CreateContext(CZelVContext* share) = 0;
    virtual void DestroyContext(CZelVContext* context) = 0;
    // The base changes nothing and answers null; a driver attaches the device context.
    virtual CZelVContext* SetContext(CZelVContext* context, ZELHDC deviceContext);
    // Clears the queued render data of the current context, makes the given one current (null
    // allowed) and answers the previous one.
    virtual CZelVContext* SetContext(CZelVContext* context);
    virtual void BindUnboundMaterials(CZelVContext* context) = 0;
    virtual int SupportsShaders() const = 0;
    // Null while there is no current context.
    virtual CZelVLight* CreateLight(CZelVLight* source) = 0;
    virtual CZelVFont* CreateFontA() = 0;
    // Through the three-argument form; type 11 answers the material empty, other types load it
    // and answer it when valid, else null.
    virtual CZelVMaterial* CreateMaterial(const char* name, zelVideoNamespace::EMaterialType type, CZelStream* stream,
                                          long size, int loadFlags, const zelGUID* guid) = 0;
    virtual CZelVMaterial* CreateMaterial(const char* name, const CZelVMaterial* source, const zelGUID* guid) = 0;
    // Null when a source is empty; a cached pair with the same sources gains a reference.
    virtual CZelVShader* CreateShader(const CZelString& name, const CZelString& vertexSource,
                                      const CZelString& pixelSource) = 0;
    // Appended to the mirror list, which keeps the creation reference.
    virtual CZelVEnvMirror* CreateEnvMirror() = 0;
    // A new vertex heap with one reference; null when memory runs out.
    virtual CZelVVertexBuffer* CreateVertexBuffer();
    // 24 bits as they are; 32 bits as colour plus an alpha plane from the fourth byte; null for
    // other depths. LoadRawBitsImage is the shared implementation.
    virtual CxImage* Internal_LoadRawBits(ZELDWORD width, ZELDWORD height, ZELDWORD bpp, const void* bits) = 0;
    // The material's first texture resampled to width × height as 24-bit pixels; nothing when the
    // material, out or the texture is missing. WriteThumbnail is the shared implementation.
    virtual void Internal_GetThumbnail(CZelVMaterial* material, void* out, long width, long height) = 0;
    virtual CZelVTexture* Internal_CreateTexture() = 0;
    // The image library's format number for layer 0 of saved materials.
    virtual int GetInternalImageFormat(int withAlpha) = 0;
    virtual void Init();
    // Releases the scratch pool and every registered material.
    virtual void Destroy();

    CZelVContext* GetContext() const { return m_pContext; }
    int GetShadersEnabled() const { return m_bShadersEnabled; }
    int GetUpdateMirrorsEnabled() const { return m_bUpdateMirrors; }
    // The file and line only identify the caller.
    void GetRenderControl(const char* file, long line);
    void ReleaseRenderControl();

    // The first cached pair whose sources match ignoring case; no reference added.
    CZelVShader* GetShader(const CZelString& vertexSource, const CZelString& pixelSource) const;
    // Releases one reference; a pair left with only the cache's reference leaves the cache.
    void ReleaseShader(CZelVShader* shader);
    const T_ZELArray<CZelVShader*>& GetShaderCache() const { return m_aShaders; }
    // The cache keeps the creation reference of each pair a driver compiles.
    void AddShaderToCache(CZelVShader* shader);

    // Queues a material once and hands its compiled shader back.
    void SetUnboundMaterial(CZelVMaterial* material);
    // 1 when the material was queued (every occurrence leaves), else 0.
    int RemoveUnboundMaterial(CZelVMaterial* material);
    const T_ZELArray<CZelVMaterial*>& GetUnboundMaterials() const { return m_aUnbound; }

    // One cube face every fifth call, the six faces of a mirror in turn before the next mirror's.
    void ScheduleNextEnvMirrorFaceUpdate();
    void ReleaseEnvMirror(CZelVEnvMirror* mirror);
    const T_ZELArray<CZelVEnvMirror*>& GetEnvMirrors() const { return m_aMirrors; }
    // The mirror list keeps the creation reference of each mirror a driver makes.
    void AddEnvMirror(CZelVEnvMirror* mirror);

    // size bytes from the scratch pool, emptied wholesale by FreeTempData.
    void* AllocateTempData(unsigned long size);
    void FreeTempData();

    // A new empty model of this engine with one reference, or null when it cannot be made.
    CZelVModel* CreateModel();
    // A new model loaded from the stream with the type; answered when valid, else null. No
    // plug-ins are asked.
    CZelVModel* CreateModel(zelVideoNamespace::EModelType type, CZelStream* stream, long size);
    // Loads with the type (0 detects); a name becomes the model's name. Type 2 answers the empty
    // model; an invalid one is offered to the import plug-ins in loading order, the stream
    // rewound after each refusal but not before the first. Null when nothing reads it; a null
    // stream reaches no plug-in.
    CZelVModel* LoadModel(CZelStream* stream, long size, const char* name, zelVideoNamespace::EModelType type,
                          int flag);
    // Type 5 writes the model's chunk tree (Save with the flags) to the stream; type 3 writes
    // VRML text with the textures beside it (CZelVRML, zelVVRML.h); other types write nothing.
    // A failed write is logged.
    void SaveModel(zelVideoNamespace::EModelType type, CZelStream* stream, CZelVModel* model, int saveFlags,
                   float matrix[16]);
    // Type 5 into a buffer: the tree's size in *size and, unless sizeOnly, its bytes in buffer.
    // 0, or kFailed for another type, a null size or model, or a null buffer without sizeOnly.
    ZELDWORD SaveModel(zelVideoNamespace::EModelType type, void* model, void* buffer, unsigned long* size,
                       unsigned char sizeOnly, int saveFlags, float matrix[16]);
    // Through the export plug-ins by format name; false for a null name or an invalid model.
    bool SaveModel(const char* formatName, CZelStream* stream, CZelVModel* model, int, float*);
    // A new font loaded from the stream with its material queued for binding; null when the
    // font has no sheet.
    CZelVFont* LoadFont(CZelStream* stream, long size, int textureFlags);

    // The model reader's and writer's calls of the hooks above. The reader asks first whether a
    // host wants its records, so that it only makes them for one.
    int HasReadingModelChunkHook() const { return m_pfnReadingModelChunk != nullptr ? 1 : 0; }
    void NotifyReadingModelChunk(CZelVModel* model, const CZelChunk& chunk)
    {
        if (m_pfnReadingModelChunk != nullptr)
            m_pfnReadingModelChunk(model, chunk, m_pReadingModelChunkData);
    }
    void NotifyLoadingModelMaterial(const CZelString& name, CZelStream* stream)
    {
        if (m_pfnLoadingModelMaterial != nullptr)
            m_pfnLoadingModelMaterial(name, stream, m_pLoadingModelMaterialData);
    }
    void NotifyModelMaterialLoaded(CZelVMaterial* material, CZelStream* stream)
    {
        for (ZELDWORD i = 0; i < m_aMaterialLoaded.GetSize(); ++i)
            m_aMaterialLoaded[i](material, stream, m_aMaterialLoadedData[i]);
    }
    void NotifySavingModelMaterial(CZelVMaterial* material, int* save)
    {
        if (m_pfnSavingModelMaterial != nullptr)
            m_pfnSavingModelMaterial(material, save, m_pSavingModelMaterialData);
    }
    // Releases one reference; null is ignored.
    void FreeModel(CZelVModel* model);
    // 1 for a model that reports itself valid (it has a state node), else 0.
    int IsModelValid(CZelVModel* model) const;
    // Multiplies the current context's texture matrix (active unit) by the matrix; the matrix
    // mode is kept. Nothing without a current context.
    void TextureTransform(float matrix[16]);

    int IsMaterialValid(CZelVMaterial* material) const;
    // Releases one reference, but only while there is a current context.
    void FreeMaterial(CZelVMaterial* material);
    void FreeAllMaterials() {}
    int MaterialsMatch(const CZelVMaterial* a, const CZelVMaterial* b) const;
    // Appends the material's chunk set (its Save with 1) to set.
    void SaveMaterial(CZelChunkSet* set, CZelVMaterial* material);
    // kFailed when a pointer is null or texture is not below the texture count.
    ZELDWORD GetBitmapInfo(CZelVMaterial* material, ZELDWORD texture, _MATERIALINFO* info);
    // kFailed when a pointer is null or texture is above the texture count; copies the colours.
    ZELDWORD SetBitmapInfo(CZelVMaterial* material, ZELDWORD texture, const _MATERIALINFO* info);
    // Merges a chain of lists into the first when the totals stay below 64000 vertices and
    // indices; the following lists are deleted.
    void ConsolidateFloatLists(CZelVVtx3List* first);
    // The built-in program texts of a type; empty outside 0..5.
    CZelString GetDefaultVertexShaderScript(zelVideoNamespace::EDefaultShaderType type) const;
    CZelString GetDefaultPixelShaderScript(zelVideoNamespace::EDefaultShaderType type) const;
    ZELDWORD EnsureMeshAnimation(_MESH* mesh, CZelVVtx3List* list) { return 0; }
    CZelVCollisionInfo* BuildIndependentCollisionInfo(CZelVModel*, ZELDWORD, ZELDWORD, ZELDWORD, float*)
    {
        return nullptr;
    }
    // Deletes the chain front to back; 0, or kFailed for null.
    ZELDWORD FreeIndependentCollisionInfo(CZelVCollisionInfo* first);

    // Registered material by name (the not-found callback is asked once on a miss, never
    // re-entered) or by GUID; no reference added.
    CZelVMaterial* GetMaterial(const char* name);
    CZelVMaterial* GetMaterial(const zelGUID& guid);

    // Type detection from a stream's first bytes, and from a file (a result of 1 becomes 0 when
    // the image library decodes the whole file).
    static zelVideoNamespace::EMaterialType DetectMaterialType(CZelStream* stream);
    static zelVideoNamespace::EMaterialType DetectMaterialType(const CZelString& fileName);
    static zelVideoNamespace::EModelType DetectModelType(CZelStream* stream);
    static zelVideoNamespace::EModelType DetectModelType(const CZelString& fileName);
    static const char* GetSupportedMaterialFormats();
    static const char* GetSupportedModelFormats();
    // A registered material of that name (reloaded from the stream when reload is set, the stream
    // skipping size bytes otherwise), or a new one created through the driver and registered
    // under a non-empty name, or one from the plug-ins. One reference for the caller.
    CZelVMaterial* LoadMaterial(CZelStream* stream, long size, const char* name, zelVideoNamespace::EMaterialType type,
                                int reload, int loadFlags, const zelGUID* guid);

    void SetOnLoadingModelMaterial(ZELONLOADINGMODELMATERIAL callback, void* userData);
    void SetOnSavingModelMaterial(ZELONSAVINGMODELMATERIAL callback, void* userData);
    void SetOnReadingModelChunk(ZELONREADINGMODELCHUNK callback, void* userData);
    void SetOnMaterialNotFound(ZELONMATERIALNOTFOUND callback, void* userData);
    void AddModelMaterialLoadedCallback(ZELONMODELMATERIALLOADED callback, void* userData);
    void RemoveModelMaterialLoadedCallback(ZELONMODELMATERIALLOADED callback);

    // The shared device-free implementations of Internal_LoadRawBits and Internal_GetThumbnail.
    static CxImage* LoadRawBitsImage(ZELDWORD width, ZELDWORD height, ZELDWORD bpp, const void* bits);
    static void WriteThumbnail(CZelVMaterial* material, void* out, long width, long height);

protected:
    CZelVContext* m_pContext = nullptr;
    T_ZELArray<CZelVShader*> m_aShaders;
    int m_bShadersEnabled = 1;
    int m_bUpdateMirrors = 1;
    T_ZELArray<CZelVMaterial*> m_aUnbound;
    T_ZELArray<CZelVEnvMirror*> m_aMirrors;
    int m_nMirrorUpdateCounter = 0;
    int m_nMirrorFaceSequence = 0;
    CZelContigMemMgr* m_pScratch = nullptr;

    ZELONLOADINGMODELMATERIAL m_pfnLoadingModelMaterial = nullptr;
    void* m_pLoadingModelMaterialData = nullptr;
    ZELONSAVINGMODELMATERIAL m_pfnSavingModelMaterial = nullptr;
    void* m_pSavingModelMaterialData = nullptr;
    ZELONREADINGMODELCHUNK m_pfnReadingModelChunk = nullptr;
    void* m_pReadingModelChunkData = nullptr;
    ZELONMATERIALNOTFOUND m_pfnMaterialNotFound = nullptr;
    void* m_pMaterialNotFoundData = nullptr;
    T_ZELArray<ZELONMODELMATERIALLOADED> m_aMaterialLoaded;
    T_ZELArray<void*> m_aMaterialLoadedData;

    ZELMUTEX m_hRenderControl = nullptr;
};
