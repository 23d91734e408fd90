// The headless test driver's render context. It draws nothing: every device operation is
// recorded, so tests can read what a frame handed to the driver and in which order.
//
// - Frustum planes come from the current projection × model-view matrices.
// - ProjectToWindow maps through the two matrices onto a fixed viewport (0, 0, 640, 480 unless
//   SetViewport changes it), depth 0..1.
// - The mirror passes set the context's rendering-mirror flag, walk the opaque and blended
//   trees as the mirror view would, and clear the flag.
// - In counting mode only the number of calls is kept (no strings, no records), which is what
//   a benchmark needs.
#pragma once

#include <string>
#include <vector>

#include "zelVContext.h"

class CZelVTestContext : public CZelVContext
{
public:
    // One rasterised list as the driver saw it: the state's values at the time, the matrices
    // loaded for it and the range.
    struct Draw
    {
        int lighting;
        ECullState cull;
        EDepthState depth;
        EBlendState srcBlend;
        EBlendState dstBlend;
        CZelVMaterial* material;
        Color4 ambient;
        Color4 diffuse;
        Color4 specular;
        CZelVStateNode* state;
        CZelVVtx3List_Partition* partition;
        CZelVVtx3List* list; // temporary lists are gone after the flush: read the counts below
        unsigned long vertexCount;
        unsigned long indexCount;
        long start;
        long end;
        EZelMeshType meshType;
        void* data;
        float modelView[16];
        float projection[16];
        const float* texture; // the block loaded in texture mode (one or four matrices)
        int inMirrorPass;
    };

    CZelVTestContext(CZelVideoEngine* engine, CZelVContext* share);
    // Releases the lights it made.
    ~CZelVTestContext() override;

    // Keep only counts (no call log, no draw records).
    void SetCountingOnly(int on) { m_bCountingOnly = on; }
    const std::vector<std::string>& GetCallLog() const { return m_Calls; }
    const std::vector<Draw>& GetDraws() const { return m_Draws; }
    unsigned long GetCallCount() const { return m_nCalls; }
    unsigned long GetRasterizeCount() const { return m_nRasterized; }
    void ClearLog();

    // Around the base as a driver does: the statistics' frame begin and setup time, and the
    // shutdown time and frame end.
    void BeginRender() override;
    void EndRender() override;
    using CZelVContext::EndRender;

    const Plane4* GetFrustumPlanes() override;
    void LoadRenderState(CZelVStateNode* state) override;
    void Rasterize(CZelVVtx3List_Partition* partition, CZelVVtx3List* list, long start, long end, EZelMeshType meshType,
                   CZelVStateNode* state, void* data) override;
    void ProjectToWindow(const PolyVert& point, const float* projection, const float* modelView, VTriple& out) override;
    void ProjectToWindow(const VTriple& point, const float* projection, const float* modelView, VTriple& out) override;
    int IsValid() const override { return 1; }
    void SetViewport(long x, long y, long width, long height) override;
    void GetViewport(long& x, long& y, long& width, long& height) override;
    float GetViewportAspect() override;
    void GetRayFromViewport(float x, float y, VTriple* out, const float* projection, const float* modelView,
                            float zNear, float zFar) override;
    float GetFontXScale() override { return m_fFontXScale; }
    float GetFontYScale() override { return m_fFontYScale; }
    void SetFontXScale(float scale) override { m_fFontXScale = scale; }
    void SetFontYScale(float scale) override { m_fFontYScale = scale; }
    void Internal_MatrixMode(zelVideoNamespace::EAstMatrixType mode) override;
    void Internal_LoadMatrix(const float* matrix) override;
    void Internal_LoadAuxTextureMatrix(const float* matrices) override;
    // As a driver: draws what is queued, then appends a copy of the light (null: defaults).
    CZelVLight* AddLight(CZelVLight* light) override;
    void GetGammaRamp(ZELWORD*, ZELWORD*, ZELWORD*) override {}
    void SetGammaRamp(const ZELWORD*, const ZELWORD*, const ZELWORD*) override {}
    void EnableAntialiasing(int) override {}
    void SelectMaterial(CZelVMaterial*) override {}
    void AssociateMaterial(CZelVModel*, CZelVMaterial*) override {}
    void UnassociateMaterial(CZelVModel*, CZelVMaterial*) override {}
    void BindUnboundMaterial(CZelVMaterial* material) override;
    // As a driver: binds layer 0's texture when it is not yet, reads its pixels back and saves
    // them as BMP, JPEG, PNG or TIFF (types 3 to 6); anything else writes nothing.
    void SaveMaterialFile(CZelVMaterial* material, zelVideoNamespace::EMaterialType type, const char* path) override;
    void RenderShadows(CZelVPass2Node* node) override;
    void RenderEnvMirrorTextureCube() override;
    void RenderPerfectMirror() override;
    void PostPassCleanup() override;
    void SetClearColor(float, float, float, float) override {}
    void GetDepthRange(float& zNear, float& zFar) override;
    void SetDepthRange(float zNear, float zFar) override;
    void Clear(unsigned long) override {}
    void ReadFrameBuffer(long, long, long, long, void*, zelVideoNamespace::EPixelFormatType) override {}
    void ColorMask(int, int, int, int) override {}
    void ScalePixels(long, long, long, long, const void*, void*, long) override {}

protected:
    void PrepareSoftShadows() override;

private:
    void Record(const char* call);
    void RenderMirrorView();

    int m_bCountingOnly = 0;
    std::vector<std::string> m_Calls;
    std::vector<Draw> m_Draws;
    unsigned long m_nCalls = 0;
    unsigned long m_nRasterized = 0;
    long m_Viewport[4] = {0, 0, 640, 480};
    float m_fDepthNear = 0.0f;
    float m_fDepthFar = 1.0f;
    float m_fFontXScale = 1.0f;
    float m_fFontYScale = 1.0f;
    zelVideoNamespace::EAstMatrixType m_eDeviceMode = zelVideoNamespace::ZEL_MATRIX_MODELVIEW;
    float m_DeviceModelView[16] = {};
    float m_DeviceProjection[16] = {};
    const float* m_pDeviceTexture = nullptr;
};
