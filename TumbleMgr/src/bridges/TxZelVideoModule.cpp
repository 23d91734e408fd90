// The video module over the video engine: one forwarding call per operation.
#include "TxZelVideoModule.h"

#include <cstring>

#include "TxChunkSet.h"
#include "TxStream.h"
#include "TxSubdivision.h"
#include "zelMemoryStream.h"
#include "zelVContext.h"
#include "zelVFindPoly.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVideoEngine.h"

using namespace zelVideoNamespace;

namespace
{
// The cast has no runtime check, so the void pointer must have started out as a CZelVModel
// pointer; a handle of another type would be misread silently.
CZelVModel* AsModel(void* model)
{
    return static_cast<CZelVModel*>(model);
}

// Null passes through as null, which lets gfxAddLight hand its argument on without a test of its
// own.
CZelVLight* AsLight(void* light)
{
    return static_cast<CZelVLight*>(light);
}

// Null stays null here, and gfxMaterial depends on that to select no material.
CZelVMaterial* AsMaterial(void* material)
{
    return static_cast<CZelVMaterial*>(material);
}

// Unwraps a module stream to the engine stream inside it. A null wrapper becomes a null engine
// stream, so gfxCopyModel can load an empty model without supplying any data.
CZelStream* BaseStream(CTxStream* stream)
{
    return stream != nullptr ? stream->GetInternalData() : nullptr;
}
} // namespace

// Looks the context up again on each call instead of keeping a pointer, so a context that the
// engine gains or loses is noticed at the next operation. Callers treat null as "do nothing",
// which makes the drawing and state calls harmless before the engine or its context exists.
CZelVContext* CTxZelVideoModule::Context() const
{
    return m_pEngine != nullptr ? m_pEngine->GetContext() : nullptr;
}

// Without an engine the result is null, so callers have to test the handle before they use it.
void* CTxZelVideoModule::gfxCreateModel()
{
    return m_pEngine != nullptr ? m_pEngine->CreateModel() : nullptr;
}

// The Windows headers define CreateFont as a macro for an A or W name. Spelling out CreateFontA
// keeps this call the same whether or not that macro is in effect.
void* CTxZelVideoModule::gfxCreateFont()
{
    return m_pEngine != nullptr ? m_pEngine->CreateFontA() : nullptr;
}

// The object argument is ignored. The type is cast by number, so ETXMaterialType and EMaterialType
// must keep equal values for equal meanings; a value inserted in one enum has to be inserted in
// the other.
void* CTxZelVideoModule::gfxLoadMaterial(CTxStream* stream, std::uint32_t size, const char* name, ETXMaterialType type,
                                         int reload, CTxObject*, const zelGUID* guid)
{
    if (m_pEngine == nullptr)
        return nullptr;
    return m_pEngine->LoadMaterial(BaseStream(stream), static_cast<long>(size), name, static_cast<EMaterialType>(type),
                                   reload, 0, guid);
}

// The unnamed int and the object are ignored, so the 1 that gfxCopyModel passes there has no
// effect. The type is cast by number, and a null stream reaches the engine as null.
void* CTxZelVideoModule::gfxLoadModel(CTxStream* stream, std::uint32_t size, const char* name, ETXModelType type, int,
                                      CTxObject*)
{
    if (m_pEngine == nullptr)
        return nullptr;
    return m_pEngine->LoadModel(BaseStream(stream), static_cast<long>(size), name, static_cast<EModelType>(type), 0);
}

// The chunk set has to exist and also have an engine chunk set inside it. If either is missing
// nothing is written, and the void return gives the caller no sign of it.
void CTxZelVideoModule::gfxSaveMaterial(CTxChunkSet* chunkSet, void* material)
{
    if (m_pEngine == nullptr || chunkSet == nullptr || chunkSet->GetInternalData() == nullptr || material == nullptr)
        return;
    m_pEngine->SaveMaterial(chunkSet->GetInternalData(), AsMaterial(material));
}

// The size is an in and out value: the engine path reads the caller's figure and both paths write
// the result back. With a null engine, model or size pointer the call returns early and leaves the
// size untouched.
void CTxZelVideoModule::gfxSaveModel(ETXModelType type, void* model, void* buffer, std::uint32_t* size,
                                     unsigned char sizeOnly, int flags, float matrix[16])
{
    if (m_pEngine == nullptr || model == nullptr || size == nullptr)
        return;
    if (type == TXMODEL_VRML)
    {
        // The engine writes VRML only to a stream: written once into a growing one, then measured
        // or copied out.
        if (buffer == nullptr && sizeOnly == 0)
            return;
        // The stream is local and its bytes go away at the return, so they have to be copied into
        // the caller's buffer before this block ends.
        CZelMemoryStream stream;
        // Only the lowest bit of the flags reaches the engine, here and in the other branch: flags
        // of 3 arrive as 1, flags of 2 as 0.
        m_pEngine->SaveModel(static_cast<EModelType>(type), &stream, AsModel(model), flags & 1, matrix);
        *size = stream.GetTotalStreamSize();
        // A size query stops after the size is stored. An empty result skips the copy too, so the
        // base pointer of a stream with nothing in it is never read.
        if (sizeOnly == 0 && *size != 0)
            std::memcpy(buffer, stream.GetBasePointer(), *size);
        return;
    }
    // The engine wants a pointer to unsigned long, a different type from std::uint32_t even where
    // both have 32 bits. The value therefore travels through a local and is copied back after the
    // call.
    unsigned long engineSize = *size;
    m_pEngine->SaveModel(static_cast<EModelType>(type), model, buffer, &engineSize, sizeOnly, flags & 1, matrix);
    *size = static_cast<std::uint32_t>(engineSize);
}

// Drops one reference through the material itself, so it works even when the module has no engine.
// Other holders, such as those counted by gfxAssociateMaterialWithModel, keep their own
// references.
void CTxZelVideoModule::gfxFreeMaterial(void* material)
{
    if (material != nullptr)
        AsMaterial(material)->Release();
}

// Gives up one reference, again without needing the engine. The caller should forget the handle
// afterwards, since this may have been the last reference.
void CTxZelVideoModule::gfxFreeModel(void* model)
{
    if (model != nullptr)
        AsModel(model)->Release();
}

// A null name is answered here with null and does not reach the engine.
void* CTxZelVideoModule::gfxGetMaterial(const char* name)
{
    if (m_pEngine == nullptr || name == nullptr)
        return nullptr;
    return m_pEngine->GetMaterial(name);
}

void CTxZelVideoModule::gfxSetViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    if (CZelVContext* context = Context())
        context->SetViewport(x, y, width, height);
}

// With no context the four outputs keep what the caller put in them, so callers should set them
// beforehand if they read them unconditionally.
void CTxZelVideoModule::gfxGetViewport(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height)
{
    CZelVContext* context = Context();
    if (context == nullptr)
        return;
    // The context takes references to long, which cannot bind to std::int32_t variables, hence the
    // array. It starts with the caller's values, so a value the context leaves alone comes back
    // unchanged.
    long values[4] = {x, y, width, height};
    context->GetViewport(values[0], values[1], values[2], values[3]);
    x = static_cast<std::int32_t>(values[0]);
    y = static_cast<std::int32_t>(values[1]);
    width = static_cast<std::int32_t>(values[2]);
    height = static_cast<std::int32_t>(values[3]);
}

void CTxZelVideoModule::gfxBeginRender()
{
    if (CZelVContext* context = Context())
        context->BeginRender();
}

// This overload passes a device context on to the engine; the one without arguments leaves the
// choice of target to the context.
void CTxZelVideoModule::gfxEndRender(ZELHDC deviceContext)
{
    if (CZelVContext* context = Context())
        context->EndRender(deviceContext);
}

void CTxZelVideoModule::gfxEndRender()
{
    if (CZelVContext* context = Context())
        context->EndRender();
}

void CTxZelVideoModule::gfxFlush()
{
    if (CZelVContext* context = Context())
        context->Flush(nullptr);
}

void CTxZelVideoModule::gfxClear(int buffers)
{
    if (CZelVContext* context = Context())
        context->Clear(static_cast<unsigned long>(buffers));
}

void CTxZelVideoModule::gfxPrint(float x, float y, float z, const char* text, int flags)
{
    if (CZelVContext* context = Context())
        context->Print(x, y, z, text, flags);
}

// The short form for a point prints with flags of 0; use the other overload to pass flags.
void CTxZelVideoModule::gfxPrint(const VTriple& point, const char* text)
{
    if (CZelVContext* context = Context())
        context->Print(point.x, point.y, point.z, text, 0);
}

// The vertices are handed over as they lie in memory, without conversion, so the context must
// understand the TXVtx3 layout. The polygon type is cast by number to EZelMeshType.
void CTxZelVideoModule::gfxDrawPolygon(ETXPolygonType type, std::int32_t count, const TXVtx3* vertices,
                                       std::int32_t indexCount, const unsigned short* indices)
{
    if (CZelVContext* context = Context())
        context->DrawPolygon(static_cast<EZelMeshType>(type), count, vertices, indexCount, indices);
}

// The form without indices calls the same context method with an index count of 0 and a null index
// pointer.
void CTxZelVideoModule::gfxDrawPolygon(ETXPolygonType type, std::int32_t count, const TXVtx3* vertices)
{
    if (CZelVContext* context = Context())
        context->DrawPolygon(static_cast<EZelMeshType>(type), count, vertices, 0, nullptr);
}

// Takes the projection and model view matrices from the caller; the shorter overload leaves them
// to the context.
void CTxZelVideoModule::gfxDrawBillboard(const VTriple& centre, float halfSize, float projection[16],
                                         float modelView[16], float p, float q)
{
    if (CZelVContext* context = Context())
        context->DrawBillboard(centre, halfSize, projection, modelView, p, q);
}

void CTxZelVideoModule::gfxDrawBillboard(const VTriple& centre, float halfSize, float p, float q)
{
    if (CZelVContext* context = Context())
        context->DrawBillboard(centre, halfSize, p, q);
}

// Both a context and a model are required, and a null model is skipped quietly. A caller whose
// load failed can therefore still run its drawing code.
void CTxZelVideoModule::gfxRenderModel(void* model)
{
    CZelVContext* context = Context();
    if (context != nullptr && model != nullptr)
        context->CallMesh(AsModel(model));
}

// Only the model is tested; the subdivision name goes to the context as given, null included.
void CTxZelVideoModule::gfxRenderModelSubdivision(void* model, const char* name)
{
    CZelVContext* context = Context();
    if (context != nullptr && model != nullptr)
        context->CallMeshSubdivision(AsModel(model), name);
}

// State changes made after this call are meant to be undone by a matching gfxPopState, so an early
// return between the two would leave the stack one level too deep.
void CTxZelVideoModule::gfxPushState()
{
    if (CZelVContext* context = Context())
        context->PushState();
}

void CTxZelVideoModule::gfxPopState()
{
    if (CZelVContext* context = Context())
        context->PopState();
}

void CTxZelVideoModule::gfxEnableLighting(int on)
{
    if (CZelVContext* context = Context())
        context->EnableLighting(on);
}

void CTxZelVideoModule::gfxEnableTextures(int on)
{
    if (CZelVContext* context = Context())
        context->EnableTextures(on);
}

// Like the depth and blend setters below, this casts the module's enum to the engine's by number,
// so the two enums must stay in step.
void CTxZelVideoModule::gfxCullFace(ETXCullState cull)
{
    if (CZelVContext* context = Context())
        context->CullFace(static_cast<ECullState>(cull));
}

void CTxZelVideoModule::gfxDepthFunc(ETXDepthState depth)
{
    if (CZelVContext* context = Context())
        context->DepthFunc(static_cast<EDepthState>(depth));
}

void CTxZelVideoModule::gfxSrcBlendFunc(ETXBlendState blend)
{
    if (CZelVContext* context = Context())
        context->SrcBlendFunc(static_cast<EBlendState>(blend));
}

void CTxZelVideoModule::gfxDstBlendFunc(ETXBlendState blend)
{
    if (CZelVContext* context = Context())
        context->DstBlendFunc(static_cast<EBlendState>(blend));
}

// Null selects no material.
void CTxZelVideoModule::gfxMaterial(void* material)
{
    if (CZelVContext* context = Context())
        context->SetMaterial(AsMaterial(material));
}

void CTxZelVideoModule::gfxMaterialColor(ETXMaterialClrType which, float r, float g, float b, float a)
{
    if (CZelVContext* context = Context())
        context->SetMaterialColor(static_cast<EMatClrType>(which), r, g, b, a);
}

// All four pointers are required. If any one of them is null nothing is written, not even to the
// other three.
void CTxZelVideoModule::gfxGetMaterialColor(ETXMaterialClrType which, float* r, float* g, float* b, float* a)
{
    CZelVContext* context = Context();
    if (context == nullptr || r == nullptr || g == nullptr || b == nullptr || a == nullptr)
        return;
    context->GetMaterialColor(static_cast<EMatClrType>(which), r, g, b, a);
}

void CTxZelVideoModule::gfxTranslate(const VTriple& offset)
{
    if (CZelVContext* context = Context())
        context->Translate(offset.x, offset.y, offset.z);
}

void CTxZelVideoModule::gfxRotate(float angle, const VTriple& axis)
{
    if (CZelVContext* context = Context())
        context->Rotate(angle, axis.x, axis.y, axis.z);
}

void CTxZelVideoModule::gfxScale(const VTriple& scale)
{
    if (CZelVContext* context = Context())
        context->Scale(scale.x, scale.y, scale.z);
}

void CTxZelVideoModule::gfxLookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
                                  float upX, float upY, float upZ)
{
    if (CZelVContext* context = Context())
        context->LookAt(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ);
}

void CTxZelVideoModule::gfxPerspective(float fovyDegrees, float aspect, float zNear, float zFar)
{
    if (CZelVContext* context = Context())
        context->Perspective(fovyDegrees, aspect, zNear, zFar);
}

void CTxZelVideoModule::gfxOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    if (CZelVContext* context = Context())
        context->Ortho(left, right, bottom, top, zNear, zFar);
}

// A null matrix is ignored, leaving the current matrix as it was.
void CTxZelVideoModule::gfxMatMul(float m[16])
{
    CZelVContext* context = Context();
    if (context != nullptr && m != nullptr)
        context->MatMul(m);
}

// The mode chosen here also decides where gfxSetMatrix writes later, because that method takes no
// mode of its own.
void CTxZelVideoModule::gfxSetMatrixMode(ETXMatrixType mode)
{
    if (CZelVContext* context = Context())
        context->SetMatrixMode(static_cast<EAstMatrixType>(mode));
}

void CTxZelVideoModule::gfxPushMatrix()
{
    if (CZelVContext* context = Context())
        context->PushMatrix();
}

void CTxZelVideoModule::gfxPopMatrix()
{
    if (CZelVContext* context = Context())
        context->PopMatrix();
}

void CTxZelVideoModule::gfxLoadIdentity()
{
    if (CZelVContext* context = Context())
        context->IdentityTransform();
}

// Unlike gfxSetMatrix this names the matrix it wants, so it does not depend on the current mode.
// Null means there was no context, and callers must check for it before copying 16 floats.
float* CTxZelVideoModule::gfxGetMatrix(ETXMatrixType mode)
{
    CZelVContext* context = Context();
    return context != nullptr ? context->GetMatrix(static_cast<EAstMatrixType>(mode)) : nullptr;
}

// Replaces the matrix of whichever mode is current. After gfxSetMatrixMode for the projection, for
// example, this overwrites the projection and leaves the model view alone.
void CTxZelVideoModule::gfxSetMatrix(float m[16])
{
    CZelVContext* context = Context();
    if (context != nullptr && m != nullptr)
        context->SetMatrix(context->GetMatrixMode(), m);
}

void CTxZelVideoModule::gfxLockRenderState(int mask)
{
    if (CZelVContext* context = Context())
        context->LockRenderState(static_cast<ZELDWORD>(mask));
}

void CTxZelVideoModule::gfxUnlockRenderState()
{
    if (CZelVContext* context = Context())
        context->UnlockRenderState();
}

void CTxZelVideoModule::gfxLockRenderMesh(ETXPolygonType type)
{
    if (CZelVContext* context = Context())
        context->LockRenderMesh(static_cast<EZelMeshType>(type));
}

void CTxZelVideoModule::gfxUnlockRenderMesh()
{
    if (CZelVContext* context = Context())
        context->UnlockRenderMesh();
}

void CTxZelVideoModule::gfxAllIdentityTransforms(int reset)
{
    if (CZelVContext* context = Context())
        context->AllIdentityTransforms(reset);
}

void CTxZelVideoModule::gfxResetAllLights()
{
    if (CZelVContext* context = Context())
        context->ResetAllLights();
}

// A null light is passed on to the context rather than refused here. Without a context the result
// is null.
void* CTxZelVideoModule::gfxAddLight(void* light)
{
    CZelVContext* context = Context();
    return context != nullptr ? context->AddLight(AsLight(light)) : nullptr;
}

// This and the light setters below act on the light object directly, so they need neither engine
// nor context, and a null light is skipped.
void CTxZelVideoModule::gfxSetLightType(void* light, ETXLightType type)
{
    if (light != nullptr)
        AsLight(light)->SetType(static_cast<ELightType>(type));
}

void CTxZelVideoModule::gfxSetLightEnabled(void* light, int enabled)
{
    if (light != nullptr)
        AsLight(light)->SetEnabled(enabled);
}

void CTxZelVideoModule::gfxSetLightDirection(void* light, const VTriple& direction)
{
    if (light != nullptr)
        AsLight(light)->SetDirection(direction);
}

void CTxZelVideoModule::gfxSetLightAmbientColor(void* light, const Color4& colour)
{
    if (light != nullptr)
        AsLight(light)->SetAmbientColor(colour);
}

void CTxZelVideoModule::gfxSetLightDiffuseColor(void* light, const Color4& colour)
{
    if (light != nullptr)
        AsLight(light)->SetDiffuseColor(colour);
}

void CTxZelVideoModule::gfxSetLightSpecularColor(void* light, const Color4& colour)
{
    if (light != nullptr)
        AsLight(light)->SetSpecularColor(colour);
}

// Returns 0 for a null model and leaves both corners untouched, so test the result before reading
// them.
int CTxZelVideoModule::gfxGetModelBounds(void* model, const char* subdivision, VTriple& minimum, VTriple& maximum)
{
    return model != nullptr ? AsModel(model)->GetBounds(subdivision, minimum, maximum) : 0;
}

int CTxZelVideoModule::gfxGetModelIdentityBounds(void* model, const char* subdivision, VTriple& minimum,
                                                 VTriple& maximum)
{
    return model != nullptr ? AsModel(model)->GetIdentityBounds(subdivision, minimum, maximum) : 0;
}

// Turns a segment into the origin and direction that the model's search takes. The result
// structure is not written when the model is null, and the return is then 0.
int CTxZelVideoModule::gfxFindClosestPolygon(void* model, float matrix[16], VTriple& start, VTriple& end,
                                             const char* subdivision, ZelFindPolyResult& result, int flags)
{
    if (model == nullptr)
        return 0;
    // The braces zero the fields that are not assigned below.
    ZelFindPolyIn query{};
    query.origin = start;
    // The direction is not normalised, so it keeps the segment's length: from (1, 2, 3) to (1, 2,
    // -7) it is (0, 0, -10).
    query.direction = VTriple{end.x - start.x, end.y - start.y, end.z - start.z};
    query.matrix = matrix;
    query.subdivisionName = subdivision;
    query.flags = static_cast<ZELDWORD>(flags);
    return AsModel(model)->FindClosestPolygon(query, result);
}

int CTxZelVideoModule::gfxFindClosestPolygonByViewport(void* model, float matrix[16], float x, float y,
                                                       const VTriple& eye, float projection[16], float view[16],
                                                       float nearPlane, float farPlane, const char* subdivision,
                                                       ZelFindPolyResult& result, int flags)
{
    if (model == nullptr)
        return 0;
    return AsModel(model)->FindClosestPolygonByViewport(matrix, x, y, eye, projection, view, nearPlane, farPlane,
                                                        subdivision, result, flags);
}

// Both the model and the matrix must be present. The subdivision name is passed through, so what
// null selects is up to the model.
void CTxZelVideoModule::gfxTransformModel(void* model, const char* subdivision, float m[16], int recomputePlanes)
{
    if (model != nullptr && m != nullptr)
        AsModel(model)->Transform(subdivision, m, recomputePlanes);
}

void CTxZelVideoModule::gfxSetModelMatrix(void* model, const char* subdivision, float m[16], int recomputePlanes)
{
    if (model != nullptr && m != nullptr)
        AsModel(model)->SetMatrix(subdivision, m, recomputePlanes);
}

void CTxZelVideoModule::gfxSetModelLightProperty(void* model, std::int32_t property, std::uint32_t count, float* values)
{
    if (model != nullptr)
        AsModel(model)->SetModelLightProperty(property, count, values);
}

// Holds the material alive by taking a reference on it; the model argument is not used. Each call
// needs one gfxUnassociateMaterialWithModel, otherwise the material is never released.
void CTxZelVideoModule::gfxAssociateMaterialWithModel(void* material, void*)
{
    if (material != nullptr)
        AsMaterial(material)->AddRef();
}

// Gives back the reference taken by gfxAssociateMaterialWithModel. Calling it without that earlier
// call would drop a reference that belongs to someone else.
void CTxZelVideoModule::gfxUnassociateMaterialWithModel(void* material, void*)
{
    if (material != nullptr)
        AsMaterial(material)->Release();
}

// The polygons are drawn in the render state the info describes (states, material, colours), or
// in the engine's default state without one; the model keeps its own copy of the state.
void CTxZelVideoModule::gfxAttachPolygonToModel(void* model, ETXPolygonType type, std::uint32_t vertexCount,
                                                TXVtx3* vertices, std::uint32_t indexCount, unsigned short* indices,
                                                const char* subdivision, CTxModelSubdivisionInfo* info)
{
    // A model, a vertex array and at least one vertex are required. The indices are not tested and
    // go on as given.
    if (model == nullptr || vertices == nullptr || vertexCount == 0)
        return;
    // This lives on the stack and is gone when the method returns, which is why the model has to
    // copy it instead of keeping its address.
    CZelVStateNode state;
    if (info != nullptr)
        info->MakeStateNode(state);
    // The position, normal and texture pointers all point into the first vertex, and the stride of
    // sizeof(TXVtx3) steps each of them to the next one. Reordering the fields of TXVtx3 is
    // therefore fine, but splitting the vertices into separate arrays is not.
    AsModel(model)->AddPolygonToModel(static_cast<EZelMeshType>(type), vertexCount, &vertices->pos.x,
                                      &vertices->normal.x, &vertices->u, nullptr, indices, indexCount, subdivision,
                                      static_cast<long>(sizeof(TXVtx3)), &state);
}

// Makes an empty model and fills it from the source. The new model is a separate handle that the
// caller has to free with gfxFreeModel.
void* CTxZelVideoModule::gfxCopyModel(void* model, const char* subdivision)
{
    if (model == nullptr)
        return nullptr;
    // Without an engine this gives null, and the method then returns null without touching the
    // source.
    void* copy = gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 1, nullptr);
    if (copy != nullptr)
        AsModel(copy)->Copy(AsModel(model), subdivision, true);
    return copy;
}

// The three numbers are accepted but not used; the model builds its collision data with a null
// argument.
void CTxZelVideoModule::gfxBuildCollisionInfo(void* model, std::uint32_t, std::uint32_t, std::uint32_t)
{
    if (model != nullptr)
        AsModel(model)->BuildCollisionInfo(nullptr);
}

void CTxZelVideoModule::gfxFreeCollisionInfo(void* model)
{
    if (model != nullptr)
        AsModel(model)->FreeCollisionInfo();
}

// Asks a static engine method, so the list is available before an engine has been attached.
const char* CTxZelVideoModule::gfxGetSupportedMaterialFormats()
{
    return CZelVideoEngine::GetSupportedMaterialFormats();
}

const char* CTxZelVideoModule::gfxGetSupportedModelFormats()
{
    return CZelVideoEngine::GetSupportedModelFormats();
}

// Takes render control from the engine, passing the caller's file and line along. Pair it with
// gfxExitCriticalSection on every way out of the guarded code.
void CTxZelVideoModule::gfxEnterCriticalSection(const char* file, std::int32_t line)
{
    if (m_pEngine != nullptr)
        m_pEngine->GetRenderControl(file, line);
}

void CTxZelVideoModule::gfxExitCriticalSection()
{
    if (m_pEngine != nullptr)
        m_pEngine->ReleaseRenderControl();
}
