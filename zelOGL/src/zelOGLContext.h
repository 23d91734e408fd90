// The OpenGL render context. The base queues a frame's draws into its pass trees; this class
// gives them a device: a GLX rendering context (its own, on a window, or the one current when it
// was made), the one-time GL set-up with the "Graphics" settings, the default font and flat normal
// map, the frame bracket, a cache of GL switches and matrices sent lazily before each draw.
//
// Windows: the device context of CreateContext is the X display and the window handle the GLX
// drawable. The GL context is made from the frame-buffer configuration of the window's visual,
// sharing textures with the share context. Multisampling asks the configuration chooser for
// GLX_SAMPLES = "DesiredAntiAliasingLevel", halving the level until a configuration exists.
#pragma once

#include <GL/gl.h>
#include <GL/glx.h>

#include <vector>

#include "zelArray.h"
#include "zelOGLAttribs.h"
#include "zelOGLStreamBuffer.h"
#include "zelVContext.h"

class CZelVEnvMirror;
class CZelVOpenGLEngine;
class CZelVOpenGLLight;
class CZelVOpenGLPBuffer;
class CZelVOpenGLPerfectMirror;
class CZelVOpenGLShader;
class CZelVTexture;
class CZelVStateNode;

// What a mirror or soft-shadow render gives back to the frame: the selected material, the active
// render state and the four matrix pointers. The active shader is not among it: each pass's
// cleanup unbinds the program, and the context must then say so.
struct ZelOGLSavedDrawState
{
    CZelVMaterial* material = nullptr;
    CZelVStateNode* state = nullptr;
    const float* modelView = nullptr;
    const float* projection = nullptr;
    const float* partitionTextures = nullptr;
    const float* auxTextures = nullptr;
};

// The pointers the array-binding cache last gave GL (null: the array is off).
struct ZelOGLArrayCache
{
    const void* vertices = nullptr;
    const void* normals = nullptr;
    const void* colours = nullptr;
    const void* texCoords[4] = {};
};

// Picks frame-buffer configurations (glXChooseFBConfig's contract: an XFree-able array or null).
typedef GLXFBConfig* (*ZelFBConfigChooser)(Display* display, int screen, const int* attributes, int* count);

class CZelVOpenGLContext : public CZelVContext
{
public:
    // With a display and a drawable: an own GL context for that window. With neither: the GL
    // context current on this thread (none current: the context cannot draw, IsValid is 0).
    CZelVOpenGLContext(CZelVOpenGLEngine* engine, CZelVContext* share, Display* display, GLXDrawable drawable);
    // Undoes the shader set-up when this context ran it, then Destroy.
    ~CZelVOpenGLContext() override;

    // Releases the default resources and the lights; deletes an own GL context.
    void Destroy();

    // A display makes the own GL context current on it; null makes no GL context current.
    void SetRenderDevice(ZELHDC deviceContext) override;
    // 0 (with a warning when it was made) for a context that has no GL context to draw into.
    int IsValid() const override { return m_bValid; }
    void SetViewport(long x, long y, long width, long height) override;
    void GetViewport(long& x, long& y, long& width, long& height) override;
    float GetViewportAspect() override;
    float GetFontXScale() override { return m_fFontXScale; }
    float GetFontYScale() override { return m_fFontYScale; }
    void SetFontXScale(float scale) override { m_fFontXScale = scale; }
    void SetFontYScale(float scale) override { m_fFontYScale = scale; }
    void GetGammaRamp(ZELWORD*, ZELWORD*, ZELWORD*) override {}
    void SetGammaRamp(const ZELWORD*, const ZELWORD*, const ZELWORD*) override {}
    void EnableAntialiasing(int on) override;

    void BeginRender() override;
    // Base EndRender, then glXSwapBuffers on the own drawable when a display is given.
    void EndRender(ZELHDC deviceContext) override;
    void EndRender() override;

    void SetClearColor(float r, float g, float b, float a) override;
    void GetDepthRange(float& zNear, float& zFar) override;
    void SetDepthRange(float zNear, float zFar) override;
    // Bits: 1 colour, 2 depth, 4 stencil, 8 no flush first. Depth clears with depth writes on.
    void Clear(unsigned long buffers) override;
    // Tight rows (pack alignment 1), bottom row first; format 1 blue-green-red, else RGB.
    void ReadFrameBuffer(long x, long y, long width, long height, void* out,
                         zelVideoNamespace::EPixelFormatType format) override;
    void ColorMask(int r, int g, int b, int a) override;
    // Tight rows of 3 or 4 bytes a pixel in and out; other depths do nothing.
    void ScalePixels(long sourceWidth, long sourceHeight, long targetWidth, long targetHeight, const void* source,
                     void* target, long bytesPerPixel) override;
    void SetPolygonOffset(float factor, float units) override;
    void SetGlobalAmbientFactor(const Color4& factor) override;
    void SetGlobalDiffuseFactor(const Color4& factor) override;
    void SetGlobalSpecularFactor(const Color4& factor) override;

    // ---- States and matrices --------------------------------------------------------------------
    const Plane4* GetFrustumPlanes() override;
    void LoadRenderState(CZelVStateNode* state) override;
    // Out: window x, rows counted from the top, depth.
    void ProjectToWindow(const PolyVert& point, const float* projection, const float* modelView, VTriple& out) override;
    void ProjectToWindow(const VTriple& point, const float* projection, const float* modelView, VTriple& out) override;
    void GetRayFromViewport(float x, float y, VTriple* out, const float* projection, const float* modelView,
                            float zNear, float zFar) override;
    void Internal_MatrixMode(zelVideoNamespace::EAstMatrixType mode) override;
    void Internal_LoadMatrix(const float* matrix) override;
    void Internal_LoadAuxTextureMatrix(const float* matrices) override;
    void SelectMaterial(CZelVMaterial* material) override;
    void AssociateMaterial(CZelVModel* model, CZelVMaterial* material) override;
    void UnassociateMaterial(CZelVModel* model, CZelVMaterial* material) override;
    void BindUnboundMaterial(CZelVMaterial* material) override;
    // Writes layer 0 as an image file (types 3 BMP, 4 JPEG, 5 PNG, 6 TIFF; others write nothing),
    // uploading the layer first when the device has no copy (zelOGLMaterial.cpp).
    void SaveMaterialFile(CZelVMaterial* material, zelVideoNamespace::EMaterialType type, const char* path) override;

    // ---- Draw path (zelOGLRasterize.cpp, zelOGLDrawUnits.cpp, zelOGLText.cpp, zelOGLLights.cpp) --
    // One queued draw: matrices, shader, texture units and lights, arrays, then one GL call.
    void Rasterize(CZelVVtx3List_Partition* partition, CZelVVtx3List* list, long start, long end, EZelMeshType meshType,
                   CZelVStateNode* state, void* data) override;
    // After each pass: the perfect mirror leaves unit 2, no client array and no program stays on.
    void PostPassCleanup() override;
    // Forgets the array-binding cache and disables every client array of every unit.
    void ResetVertexBuffers();
    // Positions only, as triangles (mesh type 4) or fans (6) of the list's range (the whole list
    // when start and end are 0); other types draw nothing. For the stencil shadow volumes.
    void RenderShadowFace(CZelVVtx3List* list, long start, long end);
    // Binds the program the draw wants (none, the material's) and fills its parameters before
    // every draw that runs one.
    void PreRasterize_EnsureShaders();
    // Texture units, lighting and the lights' GL parameters for the selected material and the
    // current partition. Fills units with those that got a spot projection (count in spotCount).
    void PreRasterize_EnsureMaterialAndLights(int* spotUnits, int& spotCount);
    // Sets up (or removes) the spot projection on the active texture unit.
    void EnableTexturedSpotlight(int on, CZelVOpenGLLight* light);
    int CalculateMaterialTextureCount() const;
    int CalculateNormalOrBumpTextureCount() const;
    int CalculateLightMapTextureCount() const;
    int CalculateSpotlightTextureCount() const;
    int CalculateFirstUnusedTextureIndex() const;

    // Each flushes first, so that queued draws keep the lights they were queued with.
    CZelVLight* AddLight(CZelVLight* light) override;
    void SetLight(CZelVModel* model) override;
    void ResetAllLights() override;
    // The lights' GL parameters are sent again before the next lit draw.
    void SetLightingModified(int modified) { m_bLightingModified = modified; }

    // What the effects hand the draw path. Perfect mirror: the GL texture name of its image (0
    // for none); the draw path binds it on unit 2 for perfect-mirror materials and lets it go
    // after each pass. Default environment mirror: bound on unit 2 for environment-mirror
    // materials whose subdivision has no mirror of its own (null: nothing is bound).
    void SetPerfectMirrorTexture(GLuint texture) { m_nPerfectMirrorTexture = texture; }
    GLuint GetPerfectMirrorTexture() const { return m_nPerfectMirrorTexture; }
    int IsPerfectMirrorBound() const { return m_bPerfectMirrorBound; }
    void UnbindPerfectMirror();
    void SetDefaultEnvMirror(CZelVEnvMirror* mirror) { m_pDefaultEnvMirror = mirror; }
    CZelVEnvMirror* GetDefaultEnvMirror() const { return m_pDefaultEnvMirror; }
    // Render targets the effects set while they draw into their buffers: a cube face or the
    // perfect mirror (render target), the soft-shadow depth map and scene buffer (their texture
    // names), and the stencil shadow pass.
    void SetRenderTarget(int target) { m_nRenderTarget = target; }
    void SetSoftShadowMapTarget(int target) { m_nSoftShadowMapTarget = target; }
    int GetSoftShadowMapTarget() const { return m_nSoftShadowMapTarget; }
    void SetSoftShadowBufferTarget(int target) { m_nSoftShadowBufferTarget = target; }
    int GetSoftShadowBufferTarget() const { return m_nSoftShadowBufferTarget; }
    void SetRasterizingShadows(int on) { m_bRasterizingShadows = on; }
    CZelVOpenGLShader* GetActiveShader() const { return m_pActiveShader; }
    CZelVVtx3List_Partition* GetCurrentPartition() const { return m_pPartition; }
    // Planar stencil shadows of the node's casters on its horizontal receivers
    // (zelOGLStencilShadows.cpp).
    void RenderShadows(CZelVPass2Node* node) override;
    // The mirror views, each in its off-screen buffer; nothing without shader support
    // (zelOGLMirrorHooks.cpp).
    void RenderEnvMirrorTextureCube() override;
    void RenderPerfectMirror() override;
    // Renders the first light's soft shadow map and scene buffer; keeps the draw state as it was
    // (zelOGLShadowSoft.cpp).
    void PrepareSoftShadows() override;

    // ---- Off-screen buffers, mirrors and soft shadows (zelOGLMirrorHooks.cpp) ------------------
    // Null without shader support.
    CZelVOpenGLPBuffer* GetPerfectMirrorBuffer() const { return m_pPerfectMirrorBuffer; }
    CZelVOpenGLPBuffer* GetEnvMirrorBuffer() const { return m_pEnvMirrorBuffer; }
    // The planar mirror; it exists from construction, initialised only with shader support (its
    // texture is then the perfect-mirror texture above). The default environment mirror above
    // is this context's own CZelVOpenGLEnvMirror, initialised likewise.
    CZelVOpenGLPerfectMirror* GetPerfectMirror() const { return m_pPerfectMirror; }
    // The light whose soft shadow map or scene buffer renders now (null otherwise).
    void SetSoftShadowLight(CZelVLight* light) { m_pSoftShadowLight = light; }
    CZelVLight* GetSoftShadowLight() const { return m_pSoftShadowLight; }
    // After GL state was changed behind the caches' back (an off-screen render): the next draw
    // sends matrices, material and lights again.
    void MarkDeviceStateChanged();
    // The array-binding cache, kept across an off-screen render whose GL client state is pushed
    // and popped around it.
    void SaveArrayCache(ZelOGLArrayCache& out) const;
    void RestoreArrayCache(const ZelOGLArrayCache& saved);
    // The frame's queued passes again, into whatever is bound: opaque, shadows, blended, blended
    // shadows (the shadow passes only with withShadows), each followed by PostPassCleanup.
    void RenderQueuedPasses(int withShadows);

    // Sends the model-view and projection matrices that changed (and the texture matrices of the
    // selected material) before a draw.
    void PreRasterize_EnsureMatrices(EZelMeshType meshType);
    // Loads one unit's texture matrix (own, times partition, times aux; null parts left out) with
    // the matrix mode at GL_TEXTURE; an identity the unit already holds is skipped.
    void LoadTextureMatrix(int unit, const float* own, const float* partition, const float* aux);
    // Binds the texture's GL name and sets the environment (1 replace, 2 add, 3 modulate,
    // 4 decal, 5 blend; other values keep it).
    void BindTexture(CZelVTexture* texture, int texEnv);
    // Uploads a texture that has no device copy yet (nothing for null).
    void BindTextureToDevice(CZelVTexture* texture, CZelVMaterial* material);

    // Cached switches: GL is called only when the value differs from the active record.
    void Internal_GLEnableLighting(int on);
    void Internal_GLEnableLight(int index, int on);
    void Internal_GLEnableCullFace(int on);
    void Internal_GLCullFace(GLenum face);
    void Internal_GLEnableBlend(int on);
    void Internal_GLBlendFunc(GLenum source, GLenum destination);
    void Internal_GLEnableDepthTest(int on);
    void Internal_GLDepthFunc(GLenum function);
    void Internal_GLDepthMask(int on);

    // The record the cache works on; answers the previous one.
    CZelVOpenGLAttribs* SetActiveGLAttribs(CZelVOpenGLAttribs* attribs);
    CZelVOpenGLAttribs* GetActiveGLAttribs() const { return m_pActiveAttribs; }
    int IsGLExtensionSupported(const char* name) const;
    // True for the renderer names (GL_RENDERER) of Mesa's software rasterizers: llvmpipe,
    // softpipe and the old swrast ("Software Rasterizer"). False for null.
    static bool IsSoftwareRendererName(const char* renderer);

    // Default GL state of a fresh context (also for off-screen buffers).
    static void SetDefaultGLState();

    // The chooser of frame-buffer configurations (null restores glXChooseFBConfig); tests inject
    // one to see the multisample levels asked.
    static void SetFBConfigChooser(ZelFBConfigChooser chooser);

    int GetAntiAliasingLevel() const { return m_nAntiAliasingLevel; }
    int GetMaxLights() const { return m_nMaxLights; }
    int GetTextureUnits() const { return m_nTextureUnits; }
    int GetBlendingSetting() const { return m_bBlending; }
    int GetMipmappingSetting() const { return m_bMipmapping; }
    int GetAnisotropicSetting() const { return m_bAnisotropic; }
    CZelVMaterial* GetDefaultNormalMap() const { return m_pDefaultNormalMap; }
    CZelVMaterial* GetSelectedMaterial() const { return m_pSelectedMaterial; }
    GLXContext GetGLContext() const { return m_hGLContext; }
    int GetRenderTarget() const { return m_nRenderTarget; }
    int GetRasterizingShadows() const { return m_bRasterizingShadows; }
    int GetLightingModified() const { return m_bLightingModified; }

    // The optional entry points; each does nothing when GL does not offer it.
    void glActiveTextureARB_Safe(GLenum unit);
    void glClientActiveTextureARB_Safe(GLenum unit);
    void glBlendColorEXT_Safe(float r, float g, float b, float a);
    void glLockArraysEXT_Safe(GLint first, GLsizei count);
    void glUnlockArraysEXT_Safe();

private:
    GLXFBConfig CalculatePixelFormat(Display* display, int screen);
    void CreateDeviceContext(CZelVContext* share, Display* display, GLXDrawable drawable);
    void InitGL();
    void LoadEntryPoints();
    void CreateDefaultResources();
    // The two mirror buffers and mirrors of the GL set-up, and their release.
    void CreateMirrorResources();
    void DestroyMirrorResources();
    // The draw state an off-screen render must give back: selected material, active render state,
    // the four matrix pointers.
    void SaveDrawState(ZelOGLSavedDrawState& out) const;
    void RestoreDrawState(const ZelOGLSavedDrawState& saved);
    CZelVMaterial* CreateSolidMaterial(ZELDWORD side, unsigned char b, unsigned char g, unsigned char r);
    void ApplyMirrorMatrixToGL();
    // Multiplies the reflection about the mirror plane in while the perfect mirror renders.
    void ApplyPerfectMirrorReflection();
    // Draw-path helpers (zelOGLRasterize.cpp, zelOGLDrawUnits.cpp, zelOGLText.cpp).
    int PreRasterize_EnsureVertices(CZelVVtx3List* list, long first, long end, EZelMeshType meshType, long& count,
                                    long& firstIndex, const ZELWORD*& indices);
    void BindVertices(CZelVVtx3List* list, const ZELWORD* indices);
    void SetVertexArray(const void* pointer);
    void SetNormalArray(const void* pointer);
    void SetColorArray(const void* pointer);
    void SetTexCoordArray(int unit, const void* pointer, int components);
    // The same arrays from the stream buffer, bound now (byte offsets into it). The cache then
    // holds a marker no client pointer equals, so the next client pointer is sent again.
    void SetStreamedVertexArray(long offset);
    void SetStreamedTexCoordArray(int unit, long offset, int components);
    void BindLayer(int unit, CZelVMaterial* material, ZELDWORD layer);
    void BindTexture2D(int unit, GLuint texture, GLint environment);
    void DisableCubeMap(int unit);
    void BindCubeMap(int unit, CZelVEnvMirror* mirror);
    void SendLightParameters();
    void RasterizeText(CZelVStateNode* state, const zelVideoNamespace::_RASTER_TEXT_PARAMS* params,
                       const VTriple* anchor);
    void TraceRasterize();
    void ComposeRenderTargetModelView();
    void TraceRenderState(const CZelVStateNode* state);
    void TraceOpenGLState(const char* tag);

    CZelVOpenGLEngine* m_pGLEngine;
    GLXContext m_hGLContext = nullptr;
    // The GL context that was current when a context without its own was made (for sharing).
    GLXContext m_hBorrowedGLContext = nullptr;
    Display* m_pDisplay = nullptr;
    GLXDrawable m_hDrawable = 0;
    int m_bValid = 1;
    int m_bCountsCg = 0;
    int m_bAnisotropic = 1;
    int m_bMipmapping = 1;
    int m_bBlending = 1;
    CZelVOpenGLShader* m_pActiveShader = nullptr;
    int m_nRenderTarget = 0;
    int m_nSoftShadowMapTarget = 0;
    int m_nSoftShadowBufferTarget = 0;
    CZelVLight* m_pSoftShadowLight = nullptr;
    CZelVOpenGLPBuffer* m_pPerfectMirrorBuffer = nullptr;
    CZelVOpenGLPBuffer* m_pEnvMirrorBuffer = nullptr;
    CZelVOpenGLPerfectMirror* m_pPerfectMirror = nullptr;
    float m_fFontXScale = 1.0f;
    float m_fFontYScale = 1.0f;
    int m_nAntiAliasingLevel = 0;
    CZelVMaterial* m_pSelectedMaterial = nullptr;
    CZelVVtx3List_Partition* m_pPartition = nullptr;
    CZelVTexture* m_pLightMapTexture = nullptr;
    CZelVOpenGLAttribs m_Attribs;
    CZelVOpenGLAttribs* m_pActiveAttribs = &m_Attribs;
    int m_nMaxLights = 8;
    int m_nTextureUnits = 1;
    int m_bRasterizingShadows = 0;
    CZelVMaterial* m_pDefaultNormalMap = nullptr;
    CZelVMaterial* m_pDefaultSoftShadowBuffer = nullptr;
    const float* m_pModelView = nullptr;
    const float* m_pProjection = nullptr;
    const float* m_pPartitionTextureMatrices = nullptr;
    const float* m_pAuxTextureMatrices = nullptr;
    int m_bModelViewChanged = 1;
    int m_bProjectionChanged = 1;
    int m_bMaterialChanged = 1;
    int m_bLightingModified = 1;
    // Array-binding cache: the pointers GL was last given (null: the array is off).
    const void* m_pBoundVertices = nullptr;
    const void* m_pBoundNormals = nullptr;
    const void* m_pBoundColors = nullptr;
    const void* m_pBoundTexCoords[kTextureUnits] = {};
    // Text quads go through this buffer when the GL offers buffer objects (zelOGLStreamBuffer.h);
    // the staging block and the text's line starts are kept between draws so that a text draw
    // allocates nothing once they have grown.
    CZelVOpenGLStreamBuffer m_StreamBuffer;
    std::vector<float> m_StreamStaging;
    T_ZELArray<long> m_aTextLineStarts;
    GLuint m_nPerfectMirrorTexture = 0;
    int m_bPerfectMirrorBound = 0;
    CZelVEnvMirror* m_pDefaultEnvMirror = nullptr;
    // Units whose cube-map target is on (environment mirrors), so that a later 2D binding there
    // is not hidden by it.
    int m_bCubeMapOn[kTextureUnits] = {};
    // The first unit the last draw left unused (-1: unknown, every unused unit is switched off).
    int m_nLastFirstUnused = -1;
    // What the texture matrices in GL were made of; dirty: unknown (a new frame, a spot
    // projection, an off-screen pass).
    int m_bTextureMatricesDirty = 1;
    const CZelVMaterial* m_pTextureMatrixMaterial = nullptr;
    const float* m_pTextureMatrixPartition = nullptr;
    const float* m_pTextureMatrixAux = nullptr;
    int m_bTextureMatrixText = 0;
    // Units whose GL texture matrix is known to be the identity (bit per unit); 0 wherever GL's
    // texture matrices may have been changed behind the draw path (spot projections, off-screen
    // renders, a new frame).
    unsigned m_nIdentityTextureMatrices = 0;
    void (*m_pfnActiveTexture)(GLenum) = nullptr;
    void (*m_pfnClientActiveTexture)(GLenum) = nullptr;
    void (*m_pfnBlendColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void (*m_pfnLockArrays)(GLint, GLsizei) = nullptr;
    void (*m_pfnUnlockArrays)() = nullptr;
};
