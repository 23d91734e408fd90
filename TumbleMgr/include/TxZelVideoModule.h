// The core's video module over the video engine: each operation forwards to the engine, to the
// engine's current render context, to a light or to a model. The context is asked for anew by
// every operation, so a host that switches the engine's context (the editor, per viewport) draws
// into the new one at once. Without a current context the context operations do nothing and
// answer null; a null model or light gets the operation's failure value (nothing, 0 or null).
#pragma once

#include "TxVideoModule.h"

// Both engine types are used here only through pointers, so forward declarations are enough; a
// source file that calls into them needs the engine's own headers.
class CZelVContext;
class CZelVideoEngine;

// The engine pointer is the only state this class adds, so viewport, matrices, render state and
// lights have to be kept by the engine or its contexts. Materials, models, fonts and lights cross
// this interface as void*, which keeps engine types out of the callers but also means the compiler
// accepts a model where a material is expected.
class TX_API CTxZelVideoModule : public CTxVideoModule
{
public:
    // The engine is not owned and no reference is taken: it must outlive the module and every
    // handle obtained through it.
    explicit CTxZelVideoModule(CZelVideoEngine* engine) : m_pEngine(engine) {}

    // Hands back the constructor's pointer without adding a reference, so a caller must not
    // release it on the module's behalf. It is null when the module was built without an engine.
    CZelVideoEngine* GetInternalEngine() const { return m_pEngine; }

    void* gfxCreateModel() override;
    void* gfxCreateFont() override;
    void* gfxLoadMaterial(CTxStream* stream, std::uint32_t size, const char* name, ETXMaterialType type, int reload,
                          CTxObject* object, const zelGUID* guid) override;
    void* gfxLoadModel(CTxStream* stream, std::uint32_t size, const char* name, ETXModelType type, int flag,
                       CTxObject* object) override;
    void gfxSaveMaterial(CTxChunkSet* chunkSet, void* material) override;
    void gfxSaveModel(ETXModelType type, void* model, void* buffer, std::uint32_t* size, unsigned char sizeOnly,
                      int flags, float matrix[16]) override;
    void gfxFreeMaterial(void* material) override;
    void gfxFreeModel(void* model) override;
    void* gfxGetMaterial(const char* name) override;
    void gfxSetViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    // The answer comes back only through the four references. With no current context there is no
    // viewport to read, so give the variables values before the call.
    void gfxGetViewport(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height) override;
    // The context is looked up again by the matching gfxEndRender, so the host must not switch
    // contexts between the two, or the end goes to a context that was never begun.
    void gfxBeginRender() override;
    void gfxEndRender(ZELHDC deviceContext) override;
    // Both overloads are overridden because declaring just one here would hide the other from
    // callers that hold this class.
    void gfxEndRender() override;
    void gfxFlush() override;
    void gfxClear(int buffers) override;
    void gfxPrint(float x, float y, float z, const char* text, int flags) override;
    void gfxPrint(const VTriple& point, const char* text) override;
    // Indices are 16-bit, so they reach vertices 0 to 65535; a mesh with 70000 vertices has to be
    // split over several calls.
    void gfxDrawPolygon(ETXPolygonType type, std::int32_t count, const TXVtx3* vertices, std::int32_t indexCount,
                        const unsigned short* indices) override;
    void gfxDrawPolygon(ETXPolygonType type, std::int32_t count, const TXVtx3* vertices) override;
    void gfxDrawBillboard(const VTriple& centre, float halfSize, float projection[16], float modelView[16], float p,
                          float q) override;
    void gfxDrawBillboard(const VTriple& centre, float halfSize, float p, float q) override;
    void gfxRenderModel(void* model) override;
    void gfxRenderModelSubdivision(void* model, const char* name) override;
    // Push and pop each ask for the current context, so a pair must run under the same one. If the
    // host switches from viewport A to B in between, A keeps the pushed state and the pop lands on
    // B.
    void gfxPushState() override;
    void gfxPopState() override;
    void gfxEnableLighting(int on) override;
    void gfxEnableTextures(int on) override;
    void gfxCullFace(ETXCullState cull) override;
    void gfxDepthFunc(ETXDepthState depth) override;
    void gfxSrcBlendFunc(ETXBlendState blend) override;
    void gfxDstBlendFunc(ETXBlendState blend) override;
    void gfxMaterial(void* material) override;
    void gfxMaterialColor(ETXMaterialClrType which, float r, float g, float b, float a) override;
    void gfxGetMaterialColor(ETXMaterialClrType which, float* r, float* g, float* b, float* a) override;
    void gfxTranslate(const VTriple& offset) override;
    void gfxRotate(float angle, const VTriple& axis) override;
    void gfxScale(const VTriple& scale) override;
    void gfxLookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX,
                   float upY, float upZ) override;
    void gfxPerspective(float fovyDegrees, float aspect, float zNear, float zFar) override;
    void gfxOrtho(float left, float right, float bottom, float top, float zNear, float zFar) override;
    void gfxMatMul(float m[16]) override;
    void gfxSetMatrixMode(ETXMatrixType mode) override;
    // Pairs with gfxPopMatrix under the same current context, for the same reason as gfxPushState.
    void gfxPushMatrix() override;
    void gfxPopMatrix() override;
    void gfxLoadIdentity() override;
    // Null without a current context, so test the pointer before reading the sixteen floats.
    float* gfxGetMatrix(ETXMatrixType mode) override;
    void gfxSetMatrix(float m[16]) override;
    void gfxLockRenderState(int mask) override;
    void gfxUnlockRenderState() override;
    void gfxLockRenderMesh(ETXPolygonType type) override;
    void gfxUnlockRenderMesh() override;
    void gfxAllIdentityTransforms(int reset) override;
    void gfxResetAllLights() override;
    // A null result may go straight to the light setters below, which do nothing for a null light.
    void* gfxAddLight(void* light) override;
    void gfxSetLightType(void* light, ETXLightType type) override;
    void gfxSetLightEnabled(void* light, int enabled) override;
    void gfxSetLightDirection(void* light, const VTriple& direction) override;
    void gfxSetLightAmbientColor(void* light, const Color4& colour) override;
    void gfxSetLightDiffuseColor(void* light, const Color4& colour) override;
    void gfxSetLightSpecularColor(void* light, const Color4& colour) override;
    // Test the result before using minimum and maximum: a null model answers 0.
    int gfxGetModelBounds(void* model, const char* subdivision, VTriple& minimum, VTriple& maximum) override;
    int gfxGetModelIdentityBounds(void* model, const char* subdivision, VTriple& minimum, VTriple& maximum) override;
    // start and end are non-const references, so pass copies if the original segment is needed
    // afterwards. A null model answers 0, which leaves no hit to read from result.
    int gfxFindClosestPolygon(void* model, float matrix[16], VTriple& start, VTriple& end, const char* subdivision,
                              ZelFindPolyResult& result, int flags) override;
    int gfxFindClosestPolygonByViewport(void* model, float matrix[16], float x, float y, const VTriple& eye,
                                        float projection[16], float view[16], float nearPlane, float farPlane,
                                        const char* subdivision, ZelFindPolyResult& result, int flags) override;
    void gfxTransformModel(void* model, const char* subdivision, float m[16], int recomputePlanes) override;
    void gfxSetModelMatrix(void* model, const char* subdivision, float m[16], int recomputePlanes) override;
    void gfxSetModelLightProperty(void* model, std::int32_t property, std::uint32_t count, float* values) override;
    // The material comes first and the model second, unlike the model-first calls around it; both
    // are void*, so swapped arguments still compile.
    void gfxAssociateMaterialWithModel(void* material, void* model) override;
    void gfxUnassociateMaterialWithModel(void* material, void* model) override;
    void gfxAttachPolygonToModel(void* model, ETXPolygonType type, std::uint32_t vertexCount, TXVtx3* vertices,
                                 std::uint32_t indexCount, unsigned short* indices, const char* subdivision,
                                 CTxModelSubdivisionInfo* info) override;
    void* gfxCopyModel(void* model, const char* subdivision) override;
    void gfxBuildCollisionInfo(void* model, std::uint32_t, std::uint32_t, std::uint32_t) override;
    void gfxFreeCollisionInfo(void* model) override;
    const char* gfxGetSupportedMaterialFormats() override;
    const char* gfxGetSupportedModelFormats() override;
    void gfxEnterCriticalSection(const char* file, std::int32_t line) override;
    void gfxExitCriticalSection() override;

private:
    // The engine's current context, asked for anew; null without an engine or a context.
    CZelVContext* Context() const;

    // Set once by the constructor, with no setter. Context() goes through it on each request, so a
    // context switch inside the engine needs no change here.
    CZelVideoEngine* m_pEngine; // not owned, no reference
};
