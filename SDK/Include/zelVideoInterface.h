// The drawing facade: one gfx operation for each thing game and editor code draw or set, each
// forwarding to the video engine it holds or to that engine's current render context (fetched
// at every call).
//
// Screens, cameras and editor views derive from it beside their own base, so drawing code reads
// the same everywhere. The facade owns nothing and checks nothing: an operation without an
// engine, or a context operation without a current context, is the caller's error.
#pragma once

#include "zelMathTypes.h"
#include "zelTypes.h"
#include "zelVContext.h"
#include "zelVStateNode.h"
#include "zelVideoTypes.h"

class CZelStream;
class CZelVFont;
class CZelVLight;
class CZelVMaterial;
class CZelVModel;
class CZelVideoEngine;
struct zelGUID;

class ZEL_API CZelVideoInterface
{
public:
    CZelVideoInterface() = default;
    explicit CZelVideoInterface(CZelVideoEngine* engine) : m_pVideoEngine(engine) {}
    virtual ~CZelVideoInterface() = default;
    CZelVideoInterface(const CZelVideoInterface&) = default;
    CZelVideoInterface& operator=(const CZelVideoInterface&) = default;

    // No reference is taken.
    CZelVideoEngine* GetVideoEngine() const { return m_pVideoEngine; }
    void SetVideoEngine(CZelVideoEngine* engine) { m_pVideoEngine = engine; }

    // ---- Engine ---------------------------------------------------------------------------------
    void gfxInit();
    void gfxDestroy();
    CZelVContext* gfxCreateContext(CZelVContext* share);
    CZelVContext* gfxCreateContext(CZelVContext* share, ZELHDC deviceContext, ZELHWND window);
    void gfxDestroyContext(CZelVContext* context);
    CZelVContext* gfxGetContext();
    CZelVContext* gfxSetContext(CZelVContext* context);
    CZelVContext* gfxSetContext(CZelVContext* context, ZELHDC deviceContext);
    // A registered material of that name is reloaded only with reload set.
    CZelVMaterial* gfxLoadMaterial(CZelStream* stream, long size, const char* name,
                                   zelVideoNamespace::EMaterialType type, int reload, const zelGUID* guid);
    CZelVMaterial* gfxCreateMaterial(const char* name);
    CZelVModel* gfxLoadModel(CZelStream* stream, long size, const char* name, zelVideoNamespace::EModelType type,
                             int flags);
    CZelVFont* gfxCreateFont();
    CZelVFont* gfxLoadFont(CZelStream* stream, long size, int textureFlags);
    CZelVMaterial* gfxGetMaterial(const char* name);
    const char* gfxGetSupportedMaterialFormats();
    const char* gfxGetSupportedModelFormats();

    // ---- Context: viewport, fonts, frames -------------------------------------------------------
    void gfxSetTransparentDepthMask(int on);
    void gfxGetViewport(ZELLONG& x, ZELLONG& y, ZELLONG& width, ZELLONG& height);
    void gfxSetViewport(ZELLONG x, ZELLONG y, ZELLONG width, ZELLONG height);
    float gfxGetViewportAspect();
    void gfxGetRayFromViewport(float x, float y, VTriple* out, const float* modelView, const float* projection,
                               float zNear, float zFar);
    float GetFontXScale();
    float GetFontYScale();
    void SetFontXScale(float scale);
    void SetFontYScale(float scale);
    void gfxBeginRender();
    void gfxEndRender();
    void gfxEndRender(ZELHDC deviceContext);
    void gfxCancelRender();
    void gfxFlush(const char* reason);
    void gfxClear(unsigned long buffers);
    void gfxClearColor(float r, float g, float b, float a);

    // ---- Drawing --------------------------------------------------------------------------------
    void gfxPrint(float x, float y, float z, const char* text, int flags);
    // The box from (x, y, z) to (x + width, y + height, z).
    void gfxPrint(float x, float y, float z, float width, float height, const char* text, int flags);
    void gfxDrawPolygon(EZelMeshType meshType, long vertexCount, const PolyVert* vertices);
    void gfxDrawPolygon(EZelMeshType meshType, long vertexCount, const PolyVert* vertices, long indexCount,
                        const ZELWORD* indices);
    void gfxDrawBillboard(const VTriple& centre, float halfSize, const float* modelView, const float* projection,
                          float p, float q);
    void gfxDrawBillboard(const VTriple& centre, float halfSize, float p, float q);
    void gfxRenderModel(CZelVModel* model);
    void gfxRenderModelSubdivision(CZelVModel* model, const char* name);
    void gfxDrawRectangle(const VDouble& a, const VDouble& b, float z);
    void gfxDrawRectangle(float x1, float y1, float x2, float y2, float z);

    // ---- State ----------------------------------------------------------------------------------
    void gfxPushState();
    void gfxPopState();
    void gfxEnableLighting(int on);
    void gfxEnableTextures(int on);
    void gfxCullFace(ECullState cull);
    void gfxDepthFunc(EDepthState depth);
    void gfxSrcBlendFunc(EBlendState blend);
    void gfxDstBlendFunc(EBlendState blend);
    void gfxMaterial(CZelVMaterial* material);
    void gfxMaterialColor(zelVideoNamespace::EMatClrType which, float r, float g, float b, float a);
    // State changes of the masked kinds are ignored until unlocked.
    void gfxLockRenderState(ZELDWORD mask);
    void gfxUnlockRenderState();
    // Every following draw uses that primitive until unlocked.
    void gfxLockRenderMesh(EZelMeshType meshType);
    void gfxUnlockRenderMesh();
    CZelVFont* gfxGetFont();
    CZelVFont* gfxSetFont(CZelVFont* font);
    int SetFontStyle(int style);

    // ---- Matrices -------------------------------------------------------------------------------
    void gfxTranslate(float x, float y, float z);
    // Radians about a unit axis.
    void gfxRotate(float angle, float x, float y, float z);
    void gfxScale(float x, float y, float z);
    void gfxLookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX,
                   float upY, float upZ);
    void gfxPerspective(float fovyDegrees, float aspect, float zNear, float zFar);
    void gfxOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    void gfxMatMul(const float m[16]);
    void gfxSetMatrixMode(zelVideoNamespace::EAstMatrixType mode);
    void gfxLoadIdentity();
    float* gfxGetMatrix(zelVideoNamespace::EAstMatrixType mode);
    // Replaces the current matrix of the context's current mode.
    void gfxSetMatrix(const float m[16]);
    unsigned long gfxGetActiveMatrixUnit();
    void gfxSetActiveMatrixUnit(unsigned long unit);
    void gfxUntransform(unsigned long count);
    void gfxPushMatrix();
    void gfxPopMatrix();
    void gfxAllIdentityTransforms(int reset);

    // ---- Lights ---------------------------------------------------------------------------------
    CZelVLight* gfxAddLight(CZelVLight* light);
    void gfxSetLight(CZelVModel* model);
    void gfxResetAllLights();
    unsigned long gfxGetLightCount();
    CZelVLight* gfxGetLight(unsigned long index);

private:
    CZelVContext* Context() const;

    CZelVideoEngine* m_pVideoEngine = nullptr;
};
