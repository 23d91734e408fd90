/*
 * Forwards a flat set of gfx calls to the video engine and to its current render context.
 * Start-up, shutdown, context handling and the loading or creation of materials, models and fonts
 * go to m_pVideoEngine; drawing, render state, matrices and lights go to whatever Context()
 * returns at that moment. Hardly any state or logic lives here: a few methods reorder arguments,
 * fill in fixed ones or convert types on the way. An engine must be set before nearly all of these
 * calls, and a context must be current before those that draw or change state.
 */
#include "zelVideoInterface.h"

#include "zelVideoEngine.h"

using namespace zelVideoNamespace;

// Asks the engine anew on each call and keeps no copy, so a change of context is picked up by the
// next forwarded call. Callers below use the result without a null test, which makes a current
// context their precondition.
CZelVContext* CZelVideoInterface::Context() const
{
    return m_pVideoEngine->GetContext();
}

void CZelVideoInterface::gfxInit()
{
    m_pVideoEngine->Init();
}
void CZelVideoInterface::gfxDestroy()
{
    m_pVideoEngine->Destroy();
}
CZelVContext* CZelVideoInterface::gfxCreateContext(CZelVContext* share)
{
    return m_pVideoEngine->CreateContext(share);
}
// The overload for a caller that brings its own device context and window; the one above leaves
// both out and lets the engine's shorter overload deal with it.
CZelVContext* CZelVideoInterface::gfxCreateContext(CZelVContext* share, ZELHDC deviceContext, ZELHWND window)
{
    return m_pVideoEngine->CreateContext(share, deviceContext, window);
}
void CZelVideoInterface::gfxDestroyContext(CZelVContext* context)
{
    m_pVideoEngine->DestroyContext(context);
}
CZelVContext* CZelVideoInterface::gfxGetContext()
{
    return m_pVideoEngine->GetContext();
}
CZelVContext* CZelVideoInterface::gfxSetContext(CZelVContext* context)
{
    return m_pVideoEngine->SetContext(context);
}
CZelVContext* CZelVideoInterface::gfxSetContext(CZelVContext* context, ZELHDC deviceContext)
{
    return m_pVideoEngine->SetContext(context, deviceContext);
}
// The 0 passed between reload and guid is an engine argument that callers of this interface cannot
// set. The guid is a pointer and is handed on as it comes, null included.
CZelVMaterial* CZelVideoInterface::gfxLoadMaterial(CZelStream* stream, long size, const char* name, EMaterialType type,
                                                   int reload, const zelGUID* guid)
{
    return m_pVideoEngine->LoadMaterial(stream, size, name, type, reload, 0, guid);
}
// Only the name comes from the caller; the engine's two remaining arguments are always null on
// this path.
CZelVMaterial* CZelVideoInterface::gfxCreateMaterial(const char* name)
{
    return m_pVideoEngine->CreateMaterial(name, nullptr, nullptr);
}
CZelVModel* CZelVideoInterface::gfxLoadModel(CZelStream* stream, long size, const char* name, EModelType type,
                                             int flags)
{
    return m_pVideoEngine->LoadModel(stream, size, name, type, flags);
}
// The engine method carries the name CreateFontA, which is also what the Windows headers'
// CreateFont macro expands to in a build without UNICODE. Renaming it on one side only would break
// the link between the two.
CZelVFont* CZelVideoInterface::gfxCreateFont()
{
    return m_pVideoEngine->CreateFontA();
}
CZelVFont* CZelVideoInterface::gfxLoadFont(CZelStream* stream, long size, int textureFlags)
{
    return m_pVideoEngine->LoadFont(stream, size, textureFlags);
}
CZelVMaterial* CZelVideoInterface::gfxGetMaterial(const char* name)
{
    return m_pVideoEngine->GetMaterial(name);
}
// Called on the class rather than through m_pVideoEngine, so this query and the model one below
// work without an engine object.
const char* CZelVideoInterface::gfxGetSupportedMaterialFormats()
{
    return CZelVideoEngine::GetSupportedMaterialFormats();
}
const char* CZelVideoInterface::gfxGetSupportedModelFormats()
{
    return CZelVideoEngine::GetSupportedModelFormats();
}

void CZelVideoInterface::gfxSetTransparentDepthMask(int on)
{
    Context()->SetTransparentDepthMask(on);
}
// The context fills variables of type long, while callers hold ZELLONG. A reference to one cannot
// bind to the other when the types differ, hence the locals and the explicit casts. The locals
// start at zero, so the outputs are defined even if the context writes nothing.
void CZelVideoInterface::gfxGetViewport(ZELLONG& x, ZELLONG& y, ZELLONG& width, ZELLONG& height)
{
    long lx = 0, ly = 0, lw = 0, lh = 0;
    Context()->GetViewport(lx, ly, lw, lh);
    x = ZELLONG(lx);
    y = ZELLONG(ly);
    width = ZELLONG(lw);
    height = ZELLONG(lh);
}
void CZelVideoInterface::gfxSetViewport(ZELLONG x, ZELLONG y, ZELLONG width, ZELLONG height)
{
    Context()->SetViewport(x, y, width, height);
}
float CZelVideoInterface::gfxGetViewportAspect()
{
    return Context()->GetViewportAspect();
}
// Callers give modelView first and projection second, but the context takes projection first. Both
// are plain float pointers, so the compiler would not notice if the swap were lost.
void CZelVideoInterface::gfxGetRayFromViewport(float x, float y, VTriple* out, const float* modelView,
                                               const float* projection, float zNear, float zFar)
{
    Context()->GetRayFromViewport(x, y, out, projection, modelView, zNear, zFar);
}
float CZelVideoInterface::GetFontXScale()
{
    return Context()->GetFontXScale();
}
float CZelVideoInterface::GetFontYScale()
{
    return Context()->GetFontYScale();
}
void CZelVideoInterface::SetFontXScale(float scale)
{
    Context()->SetFontXScale(scale);
}
void CZelVideoInterface::SetFontYScale(float scale)
{
    Context()->SetFontYScale(scale);
}
void CZelVideoInterface::gfxBeginRender()
{
    Context()->BeginRender();
}
void CZelVideoInterface::gfxEndRender()
{
    Context()->EndRender();
}
// Ends the frame on a device context chosen by the caller; the overload without an argument leaves
// that choice to the render context.
void CZelVideoInterface::gfxEndRender(ZELHDC deviceContext)
{
    Context()->EndRender(deviceContext);
}
void CZelVideoInterface::gfxCancelRender()
{
    Context()->CancelRender();
}
void CZelVideoInterface::gfxFlush(const char* reason)
{
    Context()->Flush(reason);
}
void CZelVideoInterface::gfxClear(unsigned long buffers)
{
    Context()->Clear(buffers);
}
void CZelVideoInterface::gfxClearColor(float r, float g, float b, float a)
{
    Context()->SetClearColor(r, g, b, a);
}

void CZelVideoInterface::gfxPrint(float x, float y, float z, const char* text, int flags)
{
    Context()->Print(x, y, z, text, flags);
}
// Turns a position and a size into the two opposite corners of a flat box. For x 10, y 20, width
// 100 and height 30 the corners are (10, 20, z) and (110, 50, z). The sums are not checked, so a
// negative size gives a second corner below the first.
void CZelVideoInterface::gfxPrint(float x, float y, float z, float width, float height, const char* text, int flags)
{
    Context()->Print(VBox{VTriple{x, y, z}, VTriple{x + width, y + height, z}}, text, flags);
}
// Draws without indices: the count of 0 and the null pointer tell the context's one DrawPolygon
// that there is no index list.
void CZelVideoInterface::gfxDrawPolygon(EZelMeshType meshType, long vertexCount, const PolyVert* vertices)
{
    Context()->DrawPolygon(meshType, vertexCount, vertices, 0, nullptr);
}
void CZelVideoInterface::gfxDrawPolygon(EZelMeshType meshType, long vertexCount, const PolyVert* vertices,
                                        long indexCount, const ZELWORD* indices)
{
    Context()->DrawPolygon(meshType, vertexCount, vertices, indexCount, indices);
}
// The matrices are swapped here too: modelView before projection on this side, the reverse in the
// context. The overload below passes no matrices at all.
void CZelVideoInterface::gfxDrawBillboard(const VTriple& centre, float halfSize, const float* modelView,
                                          const float* projection, float p, float q)
{
    Context()->DrawBillboard(centre, halfSize, projection, modelView, p, q);
}
void CZelVideoInterface::gfxDrawBillboard(const VTriple& centre, float halfSize, float p, float q)
{
    Context()->DrawBillboard(centre, halfSize, p, q);
}
void CZelVideoInterface::gfxRenderModel(CZelVModel* model)
{
    Context()->CallMesh(model);
}
void CZelVideoInterface::gfxRenderModelSubdivision(CZelVModel* model, const char* name)
{
    Context()->CallMeshSubdivision(model, name);
}
void CZelVideoInterface::gfxDrawRectangle(const VDouble& a, const VDouble& b, float z)
{
    Context()->DrawRectangle(a, b, z);
}
// Packs the four coordinates into two corner points, so (0, 0, 4, 3) ends up in the same context
// call as the overload that takes corners (0, 0) and (4, 3).
void CZelVideoInterface::gfxDrawRectangle(float x1, float y1, float x2, float y2, float z)
{
    Context()->DrawRectangle(VDouble{x1, y1}, VDouble{x2, y2}, z);
}

// State pushes and pops are passed straight on, with no depth counted here; keeping them paired is
// up to the caller.
void CZelVideoInterface::gfxPushState()
{
    Context()->PushState();
}
void CZelVideoInterface::gfxPopState()
{
    Context()->PopState();
}
void CZelVideoInterface::gfxEnableLighting(int on)
{
    Context()->EnableLighting(on);
}
void CZelVideoInterface::gfxEnableTextures(int on)
{
    Context()->EnableTextures(on);
}
void CZelVideoInterface::gfxCullFace(ECullState cull)
{
    Context()->CullFace(cull);
}
void CZelVideoInterface::gfxDepthFunc(EDepthState depth)
{
    Context()->DepthFunc(depth);
}
void CZelVideoInterface::gfxSrcBlendFunc(EBlendState blend)
{
    Context()->SrcBlendFunc(blend);
}
void CZelVideoInterface::gfxDstBlendFunc(EBlendState blend)
{
    Context()->DstBlendFunc(blend);
}
void CZelVideoInterface::gfxMaterial(CZelVMaterial* material)
{
    Context()->SetMaterial(material);
}
void CZelVideoInterface::gfxMaterialColor(EMatClrType which, float r, float g, float b, float a)
{
    Context()->SetMaterialColor(which, r, g, b, a);
}
// The mask goes to the context unchanged, and the unlock below takes none, so a caller cannot name
// single states to unlock.
void CZelVideoInterface::gfxLockRenderState(ZELDWORD mask)
{
    Context()->LockRenderState(mask);
}
void CZelVideoInterface::gfxUnlockRenderState()
{
    Context()->UnlockRenderState();
}
void CZelVideoInterface::gfxLockRenderMesh(EZelMeshType meshType)
{
    Context()->LockRenderMesh(meshType);
}
void CZelVideoInterface::gfxUnlockRenderMesh()
{
    Context()->UnlockRenderMesh();
}
CZelVFont* CZelVideoInterface::gfxGetFont()
{
    return Context()->GetFont();
}
CZelVFont* CZelVideoInterface::gfxSetFont(CZelVFont* font)
{
    return Context()->SetFont(font);
}
int CZelVideoInterface::SetFontStyle(int style)
{
    return Context()->SetFontStyle(style);
}

void CZelVideoInterface::gfxTranslate(float x, float y, float z)
{
    Context()->Translate(x, y, z);
}
void CZelVideoInterface::gfxRotate(float angle, float x, float y, float z)
{
    Context()->Rotate(angle, x, y, z);
}
void CZelVideoInterface::gfxScale(float x, float y, float z)
{
    Context()->Scale(x, y, z);
}
void CZelVideoInterface::gfxLookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
                                   float upX, float upY, float upZ)
{
    Context()->LookAt(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ);
}
void CZelVideoInterface::gfxPerspective(float fovyDegrees, float aspect, float zNear, float zFar)
{
    Context()->Perspective(fovyDegrees, aspect, zNear, zFar);
}
void CZelVideoInterface::gfxOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Context()->Ortho(left, right, bottom, top, zNear, zFar);
}
// An array parameter is just a pointer in C++, so the 16 is not enforced: the caller has to supply
// that many floats.
void CZelVideoInterface::gfxMatMul(const float m[16])
{
    Context()->MatMul(m);
}
void CZelVideoInterface::gfxSetMatrixMode(EAstMatrixType mode)
{
    Context()->SetMatrixMode(mode);
}
void CZelVideoInterface::gfxLoadIdentity()
{
    Context()->IdentityTransform();
}
// Hands out the context's own return value as a writable pointer, without copying the matrix here.
float* CZelVideoInterface::gfxGetMatrix(EAstMatrixType mode)
{
    return Context()->GetMatrix(mode);
}
// Writes to the matrix of the mode that is active, as chosen through gfxSetMatrixMode. The context
// is fetched once, so the mode is read from the same context that receives the matrix.
void CZelVideoInterface::gfxSetMatrix(const float m[16])
{
    CZelVContext* context = Context();
    context->SetMatrix(context->GetMatrixMode(), m);
}
unsigned long CZelVideoInterface::gfxGetActiveMatrixUnit()
{
    return Context()->GetActiveMatrixUnit();
}
void CZelVideoInterface::gfxSetActiveMatrixUnit(unsigned long unit)
{
    Context()->SetActiveMatrixUnit(unit);
}
void CZelVideoInterface::gfxUntransform(unsigned long count)
{
    Context()->Untransform(count);
}
void CZelVideoInterface::gfxPushMatrix()
{
    Context()->PushMatrix();
}
void CZelVideoInterface::gfxPopMatrix()
{
    Context()->PopMatrix();
}
void CZelVideoInterface::gfxAllIdentityTransforms(int reset)
{
    Context()->AllIdentityTransforms(reset);
}

CZelVLight* CZelVideoInterface::gfxAddLight(CZelVLight* light)
{
    return Context()->AddLight(light);
}
void CZelVideoInterface::gfxSetLight(CZelVModel* model)
{
    Context()->SetLight(model);
}
void CZelVideoInterface::gfxResetAllLights()
{
    Context()->ResetAllLights();
}
unsigned long CZelVideoInterface::gfxGetLightCount()
{
    return Context()->GetLightCount();
}
// The index is not compared with gfxGetLightCount here; callers that loop should use that count as
// their bound.
CZelVLight* CZelVideoInterface::gfxGetLight(unsigned long index)
{
    return Context()->GetLight(index);
}
