// The game core's drawing and model interface. Everything the core draws or does to a model goes
// through one CTxVideoModule; world objects, screens and the in-game interface never touch the
// video engine directly. Models, materials, fonts and lights cross it as untyped handles that
// the core stores and hands back; only an implementation knows their types.
//
// The enumerations hold the video engine's values unchanged. `long` arguments are 32-bit.
// Drawing runs on the thread that renders; gfxEnterCriticalSection and gfxExitCriticalSection
// take and give back the engine's render lock for callers on other threads.
#pragma once

#include <cstdint>

#include "TxObject.h"
#include "zelMathTypes.h"
#include "zelVideoTypes.h"

class CTxChunkSet;
class CTxModelSubdivisionInfo;
class CTxStream;
struct ZelFindPolyResult;
struct zelGUID;

// A vertex: position, normal, texture coordinates and colour, 48 bytes.
typedef PolyVert TXVtx3;
static_assert(sizeof(TXVtx3) == 48, "a vertex is 12 floats");

// Primitive types.
enum ETXPolygonType : int
{
    TXPOLY_POINTS = 0,
    TXPOLY_LINES = 1,
    TXPOLY_LINE_STRIP = 2,
    TXPOLY_WIRE_TRIANGLES = 3,
    TXPOLY_TRIANGLES = 4,
    TXPOLY_TRIANGLE_STRIP = 5,
    TXPOLY_TRIANGLE_FAN = 6,
    TXPOLY_TEXT = 7,
    TXPOLY_NONE = 8,
};

// Where a model comes from: 1 is offered to the import plug-ins, 2 is an empty model, 5 the
// engine's own chunk format.
enum ETXModelType : int
{
    TXMODEL_DETECT = 0,
    TXMODEL_OTHER = 1,
    TXMODEL_EMPTY = 2,
    TXMODEL_VRML = 3,
    TXMODEL_3DS = 4,
    TXMODEL_ZEL = 5,
};

// How a material's data is stored (the engine's material types, 0 detects, 11 is empty).
enum ETXMaterialType : int
{
    TXMATERIAL_DETECT = 0,
    TXMATERIAL_IMAGE = 1,
    TXMATERIAL_3DF = 2,
    TXMATERIAL_BMP = 3,
    TXMATERIAL_JPEG = 4,
    TXMATERIAL_PNG = 5,
    TXMATERIAL_TIFF = 6,
    TXMATERIAL_PCX = 7,
    TXMATERIAL_TGA = 8,
    TXMATERIAL_BITMAP = 9,
    TXMATERIAL_ZEL = 10,
    TXMATERIAL_NONE = 11,
};

enum ETXMaterialClrType : int
{
    TXMATCLR_AMBIENT = 0,
    TXMATCLR_DIFFUSE = 1,
    TXMATCLR_SPECULAR = 2,
};

enum ETXCullState : int
{
    TXCULL_NONE = 0,
    TXCULL_FRONT = 1,
    TXCULL_BACK = 2,
};

enum ETXDepthState : int
{
    TXDEPTH_TEST_WRITE = 0,
    TXDEPTH_WRITE = 1,
    TXDEPTH_TEST = 2,
    TXDEPTH_OFF = 3,
};

enum ETXBlendState : int
{
    TXBLEND_OFF = 0,
    TXBLEND_SRC_ALPHA = 1,
    TXBLEND_INV_SRC_ALPHA = 2,
    TXBLEND_ONE = 3,
    TXBLEND_SRC_COLOR = 4,
    TXBLEND_INV_SRC_COLOR = 5,
    TXBLEND_DEST_COLOR = 6,
    TXBLEND_INV_DEST_COLOR = 7,
};

enum ETXMatrixType : int
{
    TXMATRIX_MODELVIEW = 0,
    TXMATRIX_PROJECTION = 1,
    TXMATRIX_TEXTURE = 2,
};

enum ETXLightType : int
{
    TXLIGHT_POINT = 0,
    TXLIGHT_DIRECTIONAL = 1,
    TXLIGHT_SPOT = 2,
};

// The operations, in their slot order after CTxObject's. "The context" is the render context
// that is current when the operation runs.
class TX_API CTxVideoModule : public CTxObject
{
public:
    // A new empty model, font; null when none can be made.
    virtual void* gfxCreateModel() = 0;
    virtual void* gfxCreateFont() = 0;
    // A material of that name (registered, loaded from the stream, or from the plug-ins) with
    // one reference for the caller; the object is not used.
    virtual void* gfxLoadMaterial(CTxStream* stream, std::uint32_t size, const char* name, ETXMaterialType type,
                                  int reload, CTxObject* object, const zelGUID* guid) = 0;
    // Type 2 answers an empty model; an unreadable stream is offered to the import plug-ins;
    // null when nothing reads it. The flag and the object are not used.
    virtual void* gfxLoadModel(CTxStream* stream, std::uint32_t size, const char* name, ETXModelType type, int flag,
                               CTxObject* object) = 0;
    virtual void gfxSaveMaterial(CTxChunkSet* chunkSet, void* material) = 0;
    // Type 5 (or type 3, VRML text) into a buffer: the size in *size and, unless sizeOnly, the
    // bytes. Only bit 0 of the flags is passed on.
    virtual void gfxSaveModel(ETXModelType type, void* model, void* buffer, std::uint32_t* size, unsigned char sizeOnly,
                              int flags, float matrix[16]) = 0;
    // Release one reference; null is ignored.
    virtual void gfxFreeMaterial(void* material) = 0;
    virtual void gfxFreeModel(void* model) = 0;
    // A registered material by name, no reference added.
    virtual void* gfxGetMaterial(const char* name) = 0;
    virtual void gfxSetViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
    virtual void gfxGetViewport(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height) = 0;
    virtual void gfxBeginRender() = 0;
    virtual void gfxEndRender(ZELHDC deviceContext) = 0;
    virtual void gfxEndRender() = 0;
    virtual void gfxFlush() = 0;
    virtual void gfxClear(int buffers) = 0;
    virtual void gfxPrint(float x, float y, float z, const char* text, int flags) = 0;
    virtual void gfxPrint(const VTriple& point, const char* text) = 0;
    virtual void gfxDrawPolygon(ETXPolygonType type, std::int32_t count, const TXVtx3* vertices,
                                std::int32_t indexCount, const unsigned short* indices) = 0;
    virtual void gfxDrawPolygon(ETXPolygonType type, std::int32_t count, const TXVtx3* vertices) = 0;
    virtual void gfxDrawBillboard(const VTriple& centre, float halfSize, float projection[16], float modelView[16],
                                  float p, float q) = 0;
    virtual void gfxDrawBillboard(const VTriple& centre, float halfSize, float p, float q) = 0;
    virtual void gfxRenderModel(void* model) = 0;
    virtual void gfxRenderModelSubdivision(void* model, const char* name) = 0;
    virtual void gfxPushState() = 0;
    virtual void gfxPopState() = 0;
    virtual void gfxEnableLighting(int on) = 0;
    virtual void gfxEnableTextures(int on) = 0;
    virtual void gfxCullFace(ETXCullState cull) = 0;
    virtual void gfxDepthFunc(ETXDepthState depth) = 0;
    virtual void gfxSrcBlendFunc(ETXBlendState blend) = 0;
    virtual void gfxDstBlendFunc(ETXBlendState blend) = 0;
    virtual void gfxMaterial(void* material) = 0;
    virtual void gfxMaterialColor(ETXMaterialClrType which, float r, float g, float b, float a) = 0;
    virtual void gfxGetMaterialColor(ETXMaterialClrType which, float* r, float* g, float* b, float* a) = 0;
    virtual void gfxTranslate(const VTriple& offset) = 0;
    virtual void gfxRotate(float angle, const VTriple& axis) = 0;
    virtual void gfxScale(const VTriple& scale) = 0;
    virtual void gfxLookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX,
                           float upY, float upZ) = 0;
    virtual void gfxPerspective(float fovyDegrees, float aspect, float zNear, float zFar) = 0;
    virtual void gfxOrtho(float left, float right, float bottom, float top, float zNear, float zFar) = 0;
    virtual void gfxMatMul(float m[16]) = 0;
    virtual void gfxSetMatrixMode(ETXMatrixType mode) = 0;
    virtual void gfxPushMatrix() = 0;
    virtual void gfxPopMatrix() = 0;
    virtual void gfxLoadIdentity() = 0;
    // Null without a current context.
    virtual float* gfxGetMatrix(ETXMatrixType mode) = 0;
    // Replaces the matrix of the current matrix mode.
    virtual void gfxSetMatrix(float m[16]) = 0;
    virtual void gfxLockRenderState(int mask) = 0;
    virtual void gfxUnlockRenderState() = 0;
    virtual void gfxLockRenderMesh(ETXPolygonType type) = 0;
    virtual void gfxUnlockRenderMesh() = 0;
    virtual void gfxAllIdentityTransforms(int reset) = 0;
    virtual void gfxResetAllLights() = 0;
    // The context's copy of the light (defaults for null); null without a current context.
    virtual void* gfxAddLight(void* light) = 0;
    virtual void gfxSetLightType(void* light, ETXLightType type) = 0;
    virtual void gfxSetLightEnabled(void* light, int enabled) = 0;
    virtual void gfxSetLightDirection(void* light, const VTriple& direction) = 0;
    virtual void gfxSetLightAmbientColor(void* light, const Color4& colour) = 0;
    virtual void gfxSetLightDiffuseColor(void* light, const Color4& colour) = 0;
    virtual void gfxSetLightSpecularColor(void* light, const Color4& colour) = 0;
    // 1 with the bounds; 0 without bounds or a model.
    virtual int gfxGetModelBounds(void* model, const char* subdivision, VTriple& minimum, VTriple& maximum) = 0;
    virtual int gfxGetModelIdentityBounds(void* model, const char* subdivision, VTriple& minimum, VTriple& maximum) = 0;
    // The nearest face on the ray from start through end; 1 on a hit (result written only then).
    virtual int gfxFindClosestPolygon(void* model, float matrix[16], VTriple& start, VTriple& end,
                                      const char* subdivision, ZelFindPolyResult& result, int flags) = 0;
    virtual int gfxFindClosestPolygonByViewport(void* model, float matrix[16], float x, float y, const VTriple& eye,
                                                float projection[16], float view[16], float nearPlane, float farPlane,
                                                const char* subdivision, ZelFindPolyResult& result, int flags) = 0;
    virtual void gfxTransformModel(void* model, const char* subdivision, float m[16], int recomputePlanes) = 0;
    virtual void gfxSetModelMatrix(void* model, const char* subdivision, float m[16], int recomputePlanes) = 0;
    virtual void gfxSetModelLightProperty(void* model, std::int32_t property, std::uint32_t count, float* values) = 0;
    // A model that uses a material holds one reference to it.
    virtual void gfxAssociateMaterialWithModel(void* material, void* model) = 0;
    virtual void gfxUnassociateMaterialWithModel(void* material, void* model) = 0;
    virtual void gfxAttachPolygonToModel(void* model, ETXPolygonType type, std::uint32_t vertexCount, TXVtx3* vertices,
                                         std::uint32_t indexCount, unsigned short* indices, const char* subdivision,
                                         CTxModelSubdivisionInfo* info) = 0;
    // A new model holding a copy of the source (or of its named subdivision); the caller frees
    // it with gfxFreeModel. Null for a null source.
    virtual void* gfxCopyModel(void* model, const char* subdivision) = 0;
    virtual void gfxBuildCollisionInfo(void* model, std::uint32_t, std::uint32_t, std::uint32_t) = 0;
    virtual void gfxFreeCollisionInfo(void* model) = 0;
    virtual const char* gfxGetSupportedMaterialFormats() = 0;
    virtual const char* gfxGetSupportedModelFormats() = 0;
    // The file and line only identify the caller.
    virtual void gfxEnterCriticalSection(const char* file, std::int32_t line) = 0;
    virtual void gfxExitCriticalSection() = 0;
};
