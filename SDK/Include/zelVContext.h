// A render context: the drawing target of the video engine, one per window or off-screen surface.
// A driver derives its context from it and supplies the device side (the pure operations).
//
// Drawing never touches the device directly. Every model, polygon, text and billboard call
// computes a per-draw render state (a fresh node from the per-frame state pool, numbered in the
// order of computation) and queues its geometry into the pass trees of the frame: opaque, first
// shadow, blended, second shadow; a run of model partitions that come out in the same state
// shares one pass node. FlushToDevice walks the trees in that order at the end of the frame or
// when a setting that cannot change under queued work changes (fog, shadow mode, light mapping).
//
// Matrices are never changed in place: each change writes a new block of the mode's per-frame
// pool, so a queued draw keeps pointers to the matrices current when it was queued, and pointer
// equality of two matrices means nothing changed in between.
//
// A context belongs to the thread that created it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelObject.h"
#include "zelTypes.h"
#include "zelVFrameStatistics.h"
#include "zelVStateNode.h"
#include "zelVRasterTextParams.h"
#include "zelVideoTypes.h"

class CZelContigMemMgr;
class CZelFixedMemMgr;
class CZelString;
class CZelVFixedStateNode;
class CZelVFont;
class CZelVLight;
class CZelVMaterial;
class CZelVModel;
class CZelVPass1Node;
class CZelVPass2Node;
class CZelVPass3Node;
class CZelVSubdivisionInfo;
class CZelVVtx3List;
class CZelVVtx3List_Partition;
class CZelVideoEngine;
template <class V>
class T_ZELPassAVL;
class T_ZELVPass2Tree;

namespace zelVideoNamespace
{
enum EAstMatrixType : int
{
    ZEL_MATRIX_MODELVIEW = 0,
    ZEL_MATRIX_PROJECTION = 1,
    ZEL_MATRIX_TEXTURE = 2,
};

enum EMatClrType : int
{
    ZEL_MATCLR_AMBIENT = 0,
    ZEL_MATCLR_DIFFUSE = 1,
    ZEL_MATCLR_SPECULAR = 2,
};

enum EFogMode : int
{
    ZEL_FOG_LINEAR = 0,
    ZEL_FOG_EXP = 1,
    ZEL_FOG_EXP2 = 2,
};

enum EFogQuality : int
{
    ZEL_FOG_FASTEST = 0,
    ZEL_FOG_NICEST = 1,
};

enum EShadowMode : int
{
    ZEL_SHADOW_NONE = 0,
    ZEL_SHADOW_STENCIL = 1,
    ZEL_SHADOW_SOFT = 2,
};

// 1 while a frame-info report is written: the flushes and the driver log their work.
enum EVideoDebugState : int
{
    ZEL_VDEBUG_NONE = 0,
    ZEL_VDEBUG_FRAMEINFO = 1,
};

// Pixel layout of ReadFrameBuffer: 1 blue-green-red, anything else red-green-blue.
enum EPixelFormatType : int
{
    ZEL_PIXEL_RGB = 0,
    ZEL_PIXEL_BGR = 1,
};
} // namespace zelVideoNamespace

// Bits of the render-state lock mask and of the changed-state mask.
constexpr ZELDWORD ZEL_STATE_LIGHTING = 0x01;
constexpr ZELDWORD ZEL_STATE_CULL = 0x02;
constexpr ZELDWORD ZEL_STATE_DEPTH = 0x04;
constexpr ZELDWORD ZEL_STATE_SRCBLEND = 0x08;
constexpr ZELDWORD ZEL_STATE_DSTBLEND = 0x10;
constexpr ZELDWORD ZEL_STATE_COLORS = 0x20;
constexpr ZELDWORD ZEL_STATE_MATERIAL = 0x40;
constexpr ZELDWORD ZEL_STATE_ALL = 0x7F;

// The engine's parameter record for context creation; nothing reads its fields.
class ZEL_API CZelVContextCreationData : public CZelObject
{
public:
    void* m_pData1 = nullptr;
    void* m_pData2 = nullptr;
};

class ZEL_API CZelVContext : public CZelObject
{
public:
    using PassTree1 = T_ZELPassAVL<CZelVPass1Node*>;
    using PassTree3 = T_ZELPassAVL<CZelVPass3Node*>;

    static constexpr int kStateStackDepth = 256;
    static constexpr int kTextureUnits = 4;
    static constexpr int kPassIndexCount = 3;
    static constexpr int kMeshTypeCount = 8;
    // Frame rate reported for a frame shorter than a millisecond.
    static constexpr unsigned kFrameRateUnmeasurable = 9999;

    // The share context is the driver's business (device resources to share).
    CZelVContext(CZelVideoEngine* engine, CZelVContext* share);
    // Frees the pools, pass nodes, state stack and shadow trees. Lights and fonts belong to the
    // driver. The opaque and blended trees must be empty (every frame ends with ClearRenderData).
    ~CZelVContext() override;

    CZelVContext(const CZelVContext&) = delete;
    CZelVContext& operator=(const CZelVContext&) = delete;

    // ---- Virtual operations, in slot order -----------------------------------------------------

    virtual int AssertInValidThread();
    virtual void SetRenderDevice(ZELHDC deviceContext);
    virtual void SetMatrixMode(zelVideoNamespace::EAstMatrixType mode);
    virtual zelVideoNamespace::EAstMatrixType GetMatrixMode();
    virtual void Translate(float x, float y, float z);
    // Radians about a unit axis.
    virtual void Rotate(float angle, float x, float y, float z);
    virtual void Scale(float x, float y, float z);
    virtual void LookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX,
                        float upY, float upZ);
    // Both replace the projection matrix whatever the mode; the mode is kept.
    virtual void Perspective(float fovyDegrees, float aspect, float zNear, float zFar);
    virtual void Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Current := current × m (m acts on vertices first).
    virtual void MatMul(const float m[16]);
    virtual void IdentityTransform();
    // Non-zero: every mode back to the frame's identity block; 0: every mode to the last block
    // written in it.
    virtual void AllIdentityTransforms(int reset);
    // Model-view only: the matrix written count changes ago becomes current again.
    virtual void Untransform(unsigned long count);
    virtual void PushMatrix();
    virtual void PopMatrix();
    virtual void SetEnvTexCubeRay(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
                                  float upX, float upY, float upZ);
    virtual float* GetMatrix(zelVideoNamespace::EAstMatrixType mode) const;
    virtual void SetMatrix(zelVideoNamespace::EAstMatrixType mode, const float m[16]);
    virtual unsigned long GetActiveMatrixUnit() const;
    virtual void SetActiveMatrixUnit(unsigned long unit);
    // The six planes of the current view, from the cache while it is valid.
    virtual const Plane4* GetFrustumPlanes() = 0;

    // 1 = lit, stored as lighting field 0.
    virtual void EnableLighting(int on);
    virtual void EnableTextures(int on);
    virtual void CullFace(ECullState cull);
    virtual void DepthFunc(EDepthState depth);
    virtual void SrcBlendFunc(EBlendState blend);
    virtual void DstBlendFunc(EBlendState blend);
    // No reference is taken.
    virtual void SetMaterial(CZelVMaterial* material);
    // Each first draws what is queued (with the old fog).
    virtual void EnableFog(int on);
    virtual void SetFogMode(zelVideoNamespace::EFogMode mode);
    virtual void SetFogDensity(float density);
    virtual void SetFogStart(float start);
    virtual void SetFogEnd(float end);
    virtual void SetFogQuality(zelVideoNamespace::EFogQuality quality);
    virtual void SetFogColor(const Color4& colour);
    virtual CZelVFont* GetDefaultFont();
    virtual CZelVFont* GetFont();
    virtual CZelVFont* SetFont(CZelVFont* font);
    virtual int SetFontStyle(int style);
    virtual void EnableReflections(int on);
    virtual void SetFrontFaceCCW(int ccw);

    // 2D primitives and text (implemented in zelVContext2D.cpp).
    virtual void PopulateBox(PolyVert out[6], const VDouble& a, const VDouble& b, float z, const Color4& colour);
    virtual void DrawRectangle(float x1, float y1, float x2, float y2, float z);
    virtual void DrawRectangle(const VRectangle& rectangle, float z);
    virtual void DrawRectangle(const VDouble& a, const VDouble& b, float z);
    virtual void DrawFrame(const VDouble& a, const VDouble& b, float z);
    virtual void DrawChamferedRectangle(const VDouble& a, const VDouble& b, float z, float radiusX, float radiusY);
    virtual void DrawArc90(const VDouble& centre, float z, float radiusX, float radiusY, float directionX,
                           float directionY, int segments, const VDouble& centreTexCoords,
                           const VDouble& cornerTexCoords);

    virtual void LoadRenderState(CZelVStateNode* state) = 0;
    // The whole list when start and end are 0; data is the text record of mesh type 7.
    virtual void Rasterize(CZelVVtx3List_Partition* partition, CZelVVtx3List* list, long start, long end,
                           EZelMeshType meshType, CZelVStateNode* state, void* data) = 0;
    // Window coordinates, depth 0..1.
    virtual void ProjectToWindow(const PolyVert& point, const float* projection, const float* modelView,
                                 VTriple& out) = 0;
    virtual void ProjectToWindow(const VTriple& point, const float* projection, const float* modelView,
                                 VTriple& out) = 0;
    virtual int IsValid() const = 0;
    virtual void SetViewport(long x, long y, long width, long height) = 0;
    virtual void GetViewport(long& x, long& y, long& width, long& height) = 0;
    virtual float GetViewportAspect() = 0;
    virtual void GetRayFromViewport(float x, float y, VTriple* out, const float* projection, const float* modelView,
                                    float zNear, float zFar) = 0;
    virtual float GetFontXScale() = 0;
    virtual float GetFontYScale() = 0;
    virtual void SetFontXScale(float scale) = 0;
    virtual void SetFontYScale(float scale) = 0;
    virtual void Internal_MatrixMode(zelVideoNamespace::EAstMatrixType mode) = 0;
    virtual void Internal_LoadMatrix(const float* matrix) = 0;
    virtual void Internal_LoadAuxTextureMatrix(const float* matrices) = 0;
    // Null when index is not below the count.
    virtual CZelVLight* GetLight(unsigned long index);
    // The base answers null; a driver flushes, copies the light into its own and appends it.
    virtual CZelVLight* AddLight(CZelVLight* light);
    virtual void SetLight(CZelVModel* model);
    virtual void ResetAllLights();
    virtual unsigned long GetLightCount() const;
    virtual void GetGammaRamp(ZELWORD* red, ZELWORD* green, ZELWORD* blue) = 0;
    virtual void SetGammaRamp(const ZELWORD* red, const ZELWORD* green, const ZELWORD* blue) = 0;
    virtual void EnableAntialiasing(int level) = 0;
    virtual void SelectMaterial(CZelVMaterial* material) = 0;
    virtual void AssociateMaterial(CZelVModel* model, CZelVMaterial* material) = 0;
    virtual void UnassociateMaterial(CZelVModel* model, CZelVMaterial* material) = 0;
    virtual void BindUnboundMaterial(CZelVMaterial* material) = 0;

    // Takes the engine's render control (waits while another thread holds it) and binds the
    // materials queued since the last frame.
    virtual void BeginRender();
    // The driver also presents the image; the base only ends the frame.
    virtual void EndRender(ZELHDC deviceContext);
    // Draws the frame, empties every per-frame pool, resets the matrices and measures the rate.
    virtual void EndRender();
    // Draws and empties what is queued; the frame goes on.
    virtual void Flush(const char* reason);
    // Drops the frame without drawing.
    virtual void CancelRender();
    virtual void ClearRenderData();
    // Draws the queues without emptying them, in the fixed pass order.
    virtual void FlushToDevice(const char* reason);
    virtual void PostPassCleanup();
    virtual void RenderShadows(CZelVPass2Node* node) = 0;
    virtual void RenderEnvMirrorTextureCube() = 0;
    virtual void RenderPerfectMirror() = 0;
    virtual void SetClearColor(float r, float g, float b, float a) = 0;
    virtual void GetDepthRange(float& zNear, float& zFar) = 0;
    virtual void SetDepthRange(float zNear, float zFar) = 0;
    virtual void Clear(unsigned long buffers) = 0;
    virtual void ReadFrameBuffer(long x, long y, long width, long height, void* out,
                                 zelVideoNamespace::EPixelFormatType format) = 0;
    virtual void ColorMask(int r, int g, int b, int a) = 0;
    virtual void ScalePixels(long sourceWidth, long sourceHeight, long targetWidth, long targetHeight,
                             const void* source, void* target, long bytesPerPixel) = 0;
    virtual void RenderHiddenMeshes(int on);
    virtual void SetPolygonOffset(float factor, float units);
    virtual void SetGlobalAmbientFactor(const Color4& factor);
    virtual void SetGlobalDiffuseFactor(const Color4& factor);
    virtual void SetGlobalSpecularFactor(const Color4& factor);

protected:
    virtual void PrepareSoftShadows();

public:
    virtual void SaveMaterialFile(CZelVMaterial* material, zelVideoNamespace::EMaterialType type, const char* path);
    // Measures a text record and splits it into lines (zelVContext2D.cpp).
    virtual void CalculateTextSize(CZelVFont* font, const zelVideoNamespace::_RASTER_TEXT_PARAMS* params, VDouble& size,
                                   T_ZELArray<long>* lineStarts);

    // ---- Frame and state ----------------------------------------------------------------------

    int IsRenderInProgress() const { return m_bFrameInProgress; }
    int GetCreatedThreadID() const { return int(m_nCreatorThread); }
    CZelVideoEngine* GetEngine() const { return m_pEngine; }
    CZelVFrameStatistics& GetFrameStatistics() { return m_Statistics; }

    float* GetIdentityMatrix() const { return const_cast<float*>(m_IdentityMatrices); }
    zelVideoNamespace::EVideoDebugState GetDebugState() const { return m_eDebugState; }
    void SetDebugState(zelVideoNamespace::EVideoDebugState state) { m_eDebugState = state; }
    void InvalidateFrustumPlanes() { m_bFrustumPlanesValid = 0; }
    void SetTransparentDepthMask(int on) { m_bTransparentDepthMask = on; }
    int GetTransparentDepthMask() const { return m_bTransparentDepthMask; }
    float* GetCurrentModelMatrix() const { return m_pCurrentMatrix[0]; }
    float* GetCurrentProjMatrix() const { return m_pCurrentMatrix[1]; }
    // Null for units 4 and above.
    float* GetCurrentTextureMatrix(unsigned long unit) const;
    // Scratch blocks of 16 and 64 floats that live until ClearRenderData.
    float* AllocateNewRenderMatrix();
    float* AllocateNewRenderTextureMatrix();

    void GetMaterialColor(zelVideoNamespace::EMatClrType which, float* r, float* g, float* b, float* a) const;
    void SetMaterialColor(zelVideoNamespace::EMatClrType which, float r, float g, float b, float a);
    void LockRenderState(ZELDWORD mask) { m_nLockMask = mask; }
    void UnlockRenderState() { m_nLockMask = 0; }
    ZELDWORD GetRenderStateLock() const { return m_nLockMask; }
    void LockRenderMesh(EZelMeshType type) { m_eLockedMesh = type; }
    void UnlockRenderMesh() { m_eLockedMesh = ZEL_MESH_NONE; }
    EZelMeshType GetLockedRenderMesh() const { return m_eLockedMesh; }
    // A push past the stack's end and the pop that matches it change nothing.
    void PushState();
    void PopState();
    int GetStateDepth() const { return m_nStateDepth; }
    void EnableLightMapping(int on);
    int GetLightMappingEnabled() const { return m_bLightMapping; }
    void SetShadowMode(zelVideoNamespace::EShadowMode mode);
    zelVideoNamespace::EShadowMode GetShadowMode() const { return m_eShadowMode; }
    unsigned GetFrameRate() const { return m_nFrameRate; }
    // Frames per second of a frame from start to now (milliseconds); 9999 under a millisecond.
    static unsigned ComputeFrameRate(uint64_t start, uint64_t now);
    void GetVertexIntensity(Color4* ambient, Color4* diffuse, Color4* specular, float* p, float* q);

    const CZelVStateNode& GetCurrentState() const { return m_CurrentState; }
    ZELDWORD GetChangedStateMask() const { return m_nChangedMask; }
    int GetTexturesEnabled() const { return m_bTexturesEnabled; }
    int GetReflectionsEnabled() const { return m_bReflections; }
    int GetFrontFaceCCW() const { return m_bFrontFaceCCW; }
    int GetRenderHiddenMeshes() const { return m_bRenderHiddenMeshes; }
    int GetFontStyle() const { return m_nFontStyle; }
    int GetFogEnabled() const { return m_bFog; }
    zelVideoNamespace::EFogMode GetFogMode() const { return m_eFogMode; }
    float GetFogDensity() const { return m_fFogDensity; }
    float GetFogStart() const { return m_fFogStart; }
    float GetFogEnd() const { return m_fFogEnd; }
    zelVideoNamespace::EFogQuality GetFogQuality() const { return m_eFogQuality; }
    const Color4& GetFogColor() const { return m_FogColor; }
    const Color4& GetGlobalAmbientFactor() const { return m_GlobalAmbient; }
    const Color4& GetGlobalDiffuseFactor() const { return m_GlobalDiffuse; }
    const Color4& GetGlobalSpecularFactor() const { return m_GlobalSpecular; }
    const float* GetEnvViewMatrix() const { return m_EnvViewMatrix; }

    // Mirrors: what the frame asked for, and the flags the driver sets while it renders a mirror
    // view (the pass nodes read them; they keep mirror passes from recursing).
    int GetEnvMirrorWanted() const { return m_bEnvMirrorWanted; }
    int GetPerfectMirrorWanted() const { return m_bPerfectMirrorWanted; }
    int GetRenderingEnvMirror() const { return m_bRenderingEnvCube; }
    void SetRenderingEnvMirror(int on) { m_bRenderingEnvCube = on; }
    int GetRenderingPerfectMirror() const { return m_bRenderingPerfectMirror; }
    void SetRenderingPerfectMirror(int on) { m_bRenderingPerfectMirror = on; }
    int IsRenderingMirror() const { return m_bRenderingEnvCube || m_bRenderingPerfectMirror; }
    const Plane4& GetMirrorPlane() const { return m_MirrorPlane; }

    // ---- Queueing ------------------------------------------------------------------------------

    // Null is ignored.
    void CallMesh(CZelVModel* model);
    void CallMeshSubdivision(CZelVSubdivisionInfo* subdivision);
    // Nothing when the model has no subdivision of that name.
    void CallMeshSubdivision(CZelVModel* model, const char* name);
    void CallMeshPartition(CZelVVtx3List_Partition* partition, int inView);
    // Nothing is queued for a count of 0 or less, a negative index count or no vertices.
    void DrawPolygon(EZelMeshType meshType, long vertexCount, const PolyVert* vertices, long indexCount,
                     const ZELWORD* indices);
    // Text and billboards (zelVContext2D.cpp).
    void Print(const VBox& box, const char* text, int flags);
    void Print(float x, float y, float z, const char* text, int flags);
    void GetBillboardCoordinates(const VTriple& centre, float halfSize, const float* projection, const float* modelView,
                                 float p, float q, PolyVert out[4]);
    void DrawBillboard(const VTriple& centre, float halfSize, const float* projection, const float* modelView, float p,
                       float q);
    void DrawBillboard(const VTriple& centre, float halfSize, float p, float q);

    // Per-draw states: fresh nodes of the frame's state pool, numbered in computation order (the
    // pass trees are walked in that order).
    CZelVFixedStateNode* CalculateModelState(const CZelVStateNode* modelState);
    CZelVFixedStateNode* CalculateRasterizationState(EZelMeshType meshType, const CZelVStateNode* state);
    // Opaque when the transparent depth mask is set or both blend factors are 0.
    int IsOpaqueState(const CZelVStateNode* state) const;

    // Extend (or start, with newList) the list's per-vertex arrays, resp. its index array, by
    // count elements from the vertex pools of the pass index and the list's mesh type. Only the
    // most recent allocation of those pools may be extended.
    void AllocPassVertices(unsigned long passIndex, CZelVVtx3List* list, long count, int newList);
    void AllocPassIndices(unsigned long passIndex, CZelVVtx3List* list, long count, int newList);
    // The pool of one kind (0 positions, 1 normals, 2 texture coordinates, 3 colours, 4 indices),
    // pass index and mesh type; null out of range.
    CZelContigMemMgr* GetVertexPool(int kind, unsigned long passIndex, EZelMeshType meshType) const;

    PassTree1* SetActivePass1Tree(PassTree1* tree);
    PassTree3* SetActivePass3Tree(PassTree3* tree);
    CZelVPass2Node* SetActivePass2Node(CZelVPass2Node* node);
    CZelVPass2Node* SetActivePass4Node(CZelVPass2Node* node);
    PassTree1* GetPass1Tree() const { return m_pOpaqueTree; }
    PassTree3* GetPass3Tree() const { return m_pBlendedTree; }
    CZelVPass2Node* GetActivePass2Node() const { return m_pActivePass2; }
    CZelVPass2Node* GetActivePass4Node() const { return m_pActivePass4; }
    // Pass nodes taken from the pools this frame.
    ZELDWORD GetPass1NodesInUse() const { return m_nPass1InUse; }
    ZELDWORD GetPass3NodesInUse() const { return m_nPass3InUse; }
    // The per-draw state and pass nodes of the last DrawPolygon.
    CZelVStateNode* GetPolygonDrawState() const { return m_pPolygonState; }
    CZelVPass1Node* GetPolygonOpaqueNode() const { return m_pPolygonOpaque; }
    CZelVPass3Node* GetPolygonBlendedNode() const { return m_pPolygonBlended; }

    // One line of the frame-info log, written unchanged (never a format).
    void LogFrameInfoString(const CZelString& text);
    // Where the frame-info log lives: "frameinfo.txt" in the system folder, or in the user folder
    // when the system folder cannot be written.
    static CZelString GetFrameInfoPath();

protected:
    CZelVStateNode* GetActiveRenderState() const { return m_pDeviceState; }
    void SetActiveRenderState(CZelVStateNode* state) { m_pDeviceState = state; }
    CZelVPass1Node* EnsureRenderNode(PassTree1*& tree, CZelVFixedStateNode* state);
    CZelVPass3Node* EnsureRenderNode(PassTree3*& tree, CZelVFixedStateNode* state);
    CZelVPass1Node* AllocatePass1RenderNode();
    CZelVPass3Node* AllocatePass3RenderNode();
    // The frame reset of the matrices: pools emptied, block 0 the identity again.
    void ResetMatrices();

    // Fields the driver reads and fills.
    Plane4 m_FrustumPlanes[6] = {};
    int m_bFrustumPlanesValid = 0;
    T_ZELArray<CZelVLight*> m_aLights;
    CZelVFont* m_pDefaultFont = nullptr;
    CZelVFont* m_pFont = nullptr;

private:
    float* NewMatrixBlock(int mode);
    void MakeCurrent(int mode, int unit, int index);
    void NoteMirrorMaterial(const CZelVStateNode* state);
    // The per-draw state of a model's list: its model state under the context's locks, then the
    // rasterisation rules, with the context's lighting.
    CZelVFixedStateNode* CalculateModelDrawState(const CZelVStateNode* modelState);
    void ApplyRasterizationRules(EZelMeshType meshType, CZelVStateNode* draw);

    ZELDWORD m_nCreatorThread;
    CZelVFrameStatistics m_Statistics;
    CZelVideoEngine* m_pEngine;
    CZelVStateNode* m_StateStack[kStateStackDepth] = {};
    int m_nStateDepth = 0;
    int m_nRefusedPushes = 0;
    PassTree1* m_pOpaqueTree = nullptr;
    std::unique_ptr<T_ZELVPass2Tree> m_pShadowTree1;
    PassTree3* m_pBlendedTree = nullptr;
    std::unique_ptr<T_ZELVPass2Tree> m_pShadowTree2;
    CZelVStateNode* m_pPolygonState = nullptr;
    CZelVStateNode* m_pDeviceState = nullptr;
    CZelVPass1Node* m_pPolygonOpaque = nullptr;
    CZelVPass2Node* m_pActivePass2 = nullptr;
    CZelVPass3Node* m_pPolygonBlended = nullptr;
    CZelVPass2Node* m_pActivePass4 = nullptr;
    std::unique_ptr<CZelContigMemMgr> m_VertexPools[5][kPassIndexCount][kMeshTypeCount];
    std::vector<std::unique_ptr<CZelVPass1Node>> m_aPass1Pool;
    ZELDWORD m_nPass1InUse = 0;
    std::vector<std::unique_ptr<CZelVPass3Node>> m_aPass3Pool;
    ZELDWORD m_nPass3InUse = 0;
    float* m_pCurrentMatrix[3] = {};
    float m_EnvViewMatrix[16] = {};
    int m_bReflections = 1;
    int m_bFrontFaceCCW = 1;
    T_ZELArray<float*> m_aMatrixStack[3];
    int m_nFontStyle = 0;
    uint64_t m_nFrameStart = 0;
    unsigned m_nFrameRate = 0;
    int m_bFog = 0;
    zelVideoNamespace::EFogMode m_eFogMode = zelVideoNamespace::ZEL_FOG_LINEAR;
    float m_fFogDensity = 0.3f;
    float m_fFogStart = 1.0f;
    float m_fFogEnd = 2000.0f;
    zelVideoNamespace::EFogQuality m_eFogQuality = zelVideoNamespace::ZEL_FOG_FASTEST;
    Color4 m_FogColor{1, 1, 1, 1};
    int m_bTransparentDepthMask = 0;
    int m_bRenderHiddenMeshes = 0;
    zelVideoNamespace::EShadowMode m_eShadowMode = zelVideoNamespace::ZEL_SHADOW_STENCIL;
    int m_bEnvMirrorWanted = 0;
    int m_bRenderingEnvCube = 0;
    int m_bPerfectMirrorWanted = 0;
    int m_bRenderingPerfectMirror = 0;
    Plane4 m_MirrorPlane{0, 0, 0, 0};
    int m_bFrameInProgress = 0;
    // Whether this context took the render control and still holds it.
    int m_bHoldsRenderControl = 0;
    Color4 m_GlobalAmbient{1, 1, 1, 1};
    Color4 m_GlobalDiffuse{1, 1, 1, 1};
    Color4 m_GlobalSpecular{1, 1, 1, 1};
    zelVideoNamespace::EVideoDebugState m_eDebugState = zelVideoNamespace::ZEL_VDEBUG_NONE;
    float m_IdentityMatrices[64] = {};
    std::unique_ptr<CZelFixedMemMgr> m_pMatrixPool[3];
    std::unique_ptr<CZelFixedMemMgr> m_pRenderMatrixPool;
    std::unique_ptr<CZelFixedMemMgr> m_pRenderTextureMatrixPool;
    int m_nCurrentIndex[3][kTextureUnits] = {};
    int m_nUntransformMark[3][kTextureUnits] = {};
    zelVideoNamespace::EAstMatrixType m_eMatrixMode = zelVideoNamespace::ZEL_MATRIX_MODELVIEW;
    unsigned long m_nActiveUnit = 0;
    ZELDWORD m_nLockMask = 0;
    EZelMeshType m_eLockedMesh = ZEL_MESH_NONE;
    int m_bTexturesEnabled = 1;
    CZelVStateNode m_CurrentState;
    ZELDWORD m_nChangedMask = ZEL_STATE_ALL;
    CZelVStateNode m_DeviceStateNode;
    int m_bLightMapping = 1;
    // The pass node of the last queued partition, its per-draw state and its in-view flag: a
    // following partition whose state comes out the same joins that node (one state load for a
    // run of equal partitions). Forgotten by every other queueing and by ClearRenderData.
    CZelVStateNode* m_pRunState = nullptr;
    CZelVPass1Node* m_pRunOpaque = nullptr;
    CZelVPass3Node* m_pRunBlended = nullptr;
    int m_nRunInView = 0;
};
