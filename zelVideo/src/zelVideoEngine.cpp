/*
 * Holds what the video library shares between its objects: the current context, the shader cache,
 * materials waiting to be bound, environment mirrors, scratch memory and the application's
 * callbacks. Materials are looked up by name or GUID in a tree, and LoadMaterial fills that tree
 * from streams, turning to plug-ins when its own loading fails. Loading runs under the render
 * control, a mutex that callers take with GetRenderControl and must hand back with
 * ReleaseRenderControl. Shaders, mirrors and materials are reference counted, so the order of
 * removing and releasing matters throughout. Further methods detect file types, merge vertex lists
 * and make thumbnails.
 */
#include "zelVideoEngine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "CxImage.h"
#include "zelChunkSet.h"
#include "zelConfig.h"
#include "zelContigMemMgr.h"
#include "zelFileStream.h"
#include "zelMemory.h"
#include "zelPlugIn.h"
#include "zelPlugInMgr.h"
#include "zelStream.h"
#include "zelVCollisionInfo.h"
#include "zelVContext.h"
#include "zelVEnvMirror.h"
#include "zelVModel.h"
#include "zelVMaterial.h"
#include "zelVShader.h"
#include "zelVTexture.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVideoShaderScripts.h"

using namespace zelVideoNamespace;

namespace
{

constexpr std::size_t kScratchInitialBytes = 32768;
// Merged indices are stored in 16 bits. Keeping the vertex total below this limit keeps index plus
// base below 65536 as long as each index lies within its own list.
constexpr ZELDWORD kMaxConsolidatedElements = 64000;

// Whether a property value reads as a non-zero number; console commands deliver texts.
bool IsNonZero(const CZelVariant& value)
{
    switch (value.GetType())
    {
    case ZELVAR_CHAR: return value.GetChar() != 0;
    case ZELVAR_SHORT: return value.GetShort() != 0;
    case ZELVAR_LONG: return value.GetLong() != 0;
    // A vector counts as non-zero whatever its components are.
    case ZELVAR_FLOAT: return value.IsVector() || value.GetFloat() != 0.0f;
    case ZELVAR_DOUBLE: return value.GetDouble() != 0.0;
    case ZELVAR_BOOL: return value.GetBool();
    case ZELVAR_INT64: return value.GetInt64() != 0;
    case ZELVAR_STRING:
    // Only the leading number of a text counts: "1" and "0.5" switch on, while "0", "on" and
    // "true" read as 0 and switch off.
    case ZELVAR_WSTRING: return std::atof(CZelString(value).GetString()) != 0.0;
    default: return false;
    }
}

// Copies count elements as raw bytes, or writes zeros when source is null, and returns the
// position behind them so that calls for successive lists can be chained.
template <class T>
T* CopyArray(T* target, const T* source, ZELDWORD count)
{
    if (source != nullptr)
        std::memcpy(static_cast<void*>(target), source, sizeof(T) * count);
    else
        std::memset(static_cast<void*>(target), 0, sizeof(T) * count);
    return target + count;
}

} // namespace

CZelVideoEngine::CZelVideoEngine()
{
    m_hRenderControl = zelCreateMutex();
}

CZelVideoEngine::~CZelVideoEngine()
{
    zelDestroyMutex(&m_hRenderControl);
    delete m_pScratch;
    m_pScratch = nullptr;
}

// The base class sees each property first; the two names known here are then also kept as flags,
// matched without regard to case.
void CZelVideoEngine::SetProperty(const CZelString& name, const CZelVariant& value)
{
    CZelEngine::SetProperty(name, value);
    if (name.CompareNoCase("EnableVertexShaders") == 0)
        m_bShadersEnabled = IsNonZero(value) ? 1 : 0;
    else if (name.CompareNoCase("UpdateMirrors") == 0)
        m_bUpdateMirrors = IsNonZero(value) ? 1 : 0;
}

int CZelVideoEngine::OnConsoleRecv(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                                   EZelConMsgPriority priority, void* userData)
{
    const int handled = CZelEngine::OnConsoleRecv(console, data, format, type, priority, userData);
    // A message the base class has dealt with is not looked at again.
    if (handled != 0)
        return handled;
    if (type != ZEL_MSG_COMMAND || format != ZEL_MSGFMT_TEXT || data == nullptr)
        return handled;
    // Text messages are read as zelwchar characters, so a sender must not pass plain char text in
    // this format.
    CZelString command(static_cast<const zelwchar*>(data));
    if (command.CompareNoCase("report materials") == 0)
    {
        MaterialTreeReport(console);
    }
    else if (command.CompareNoCase("report frameinfo") == 0 && m_pContext != nullptr)
    {
        // The next frame of the current context is written to a fresh file.
        std::remove(CZelVContext::GetFrameInfoPath().GetString());
        m_pContext->SetDebugState(ZEL_VDEBUG_FRAMEINFO);
        m_pContext->LogFrameInfoString(CZelString("*** NEW FRAME INFO REPORT REQUESTED ***"));
    }
    return handled;
}

// This form selects nothing: the current context stays as it is and the answer is null.
CZelVContext* CZelVideoEngine::SetContext(CZelVContext*, ZELHDC)
{
    return nullptr;
}

// Makes context current and returns the one before it, so a caller can put that back later. No
// reference is taken here, so the context must stay alive for as long as it is set.
CZelVContext* CZelVideoEngine::SetContext(CZelVContext* context)
{
    // A frame is never carried from one context to another.
    if (m_pContext != nullptr)
        m_pContext->ClearRenderData();
    CZelVContext* previous = m_pContext;
    m_pContext = context;
    return previous;
}

// Running out of memory is answered with null instead of an exception, so callers must test the
// result.
CZelVVertexBuffer* CZelVideoEngine::CreateVertexBuffer()
{
    try
    {
        return new CZelVVertexBuffer();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void CZelVideoEngine::Init() {}

void CZelVideoEngine::Destroy()
{
    // Setting the pointer to null keeps the destructor from deleting the memory twice and lets
    // AllocateTempData start anew.
    delete m_pScratch;
    m_pScratch = nullptr;
    MaterialTreeDestroy();
}

// Each call needs its ReleaseRenderControl on every way out, exceptions included, as LoadMaterial
// shows. Both arguments are ignored.
void CZelVideoEngine::GetRenderControl(const char*, long)
{
    zelLockMutex(&m_hRenderControl);
}

void CZelVideoEngine::ReleaseRenderControl()
{
    zelUnlockMutex(&m_hRenderControl);
}

// Compare answers 0 for equal sources. The shader is returned without an added reference, so a
// caller that keeps it must add one.
CZelVShader* CZelVideoEngine::GetShader(const CZelString& vertexSource, const CZelString& pixelSource) const
{
    for (ZELDWORD i = 0; i < m_aShaders.GetSize(); ++i)
        if (m_aShaders[i] != nullptr && m_aShaders[i]->Compare(vertexSource, pixelSource) == 0)
            return m_aShaders[i];
    return nullptr;
}

void CZelVideoEngine::ReleaseShader(CZelVShader* shader)
{
    if (shader == nullptr)
        return;
    // A result of 1 is taken to mean that only the cache's reference is left. With two users and
    // the cache the count goes from 3 to 2 and the shader stays; the next call reaches 1, and the
    // shader leaves the cache and is released once more.
    if (shader->Release() != 1)
        return;
    for (ZELDWORD i = 0; i < m_aShaders.GetSize(); ++i)
        if (m_aShaders[i] == shader)
        {
            m_aShaders.RemoveAt(i);
            shader->Release();
            return;
        }
}

// Adds no reference: the cache takes over one from the caller, which ReleaseShader later gives up.
void CZelVideoEngine::AddShaderToCache(CZelVShader* shader)
{
    if (shader != nullptr)
        m_aShaders.Add(shader);
}

void CZelVideoEngine::SetUnboundMaterial(CZelVMaterial* material)
{
    if (material == nullptr)
        return;
    // A material waits in the list once at most, and asking again changes nothing, not even its
    // shader.
    for (ZELDWORD i = 0; i < m_aUnbound.GetSize(); ++i)
        if (m_aUnbound[i] == material)
            return;
    m_aUnbound.Add(material);
    if (CZelVShader* shader = material->GetShader())
    {
        // The added reference keeps the shader alive while the material lets go of it.
        // ReleaseShader then returns that reference and drops the shader from the cache if no one
        // else uses it.
        shader->AddRef();
        material->SetShader(nullptr);
        ReleaseShader(shader);
    }
    // Inside a frame the drawing thread holds the render control: bind at once.
    if (m_pContext != nullptr && m_pContext->IsRenderInProgress())
        BindUnboundMaterials(m_pContext);
}

int CZelVideoEngine::RemoveUnboundMaterial(CZelVMaterial* material)
{
    int found = 0;
    // Walking from the back keeps the remaining positions right when RemoveAt closes a gap.
    for (ZELDWORD i = m_aUnbound.GetSize(); i-- > 0;)
        if (m_aUnbound[i] == material)
        {
            m_aUnbound.RemoveAt(i);
            found = 1;
        }
    return found;
}

// Spreads mirror updates over time: four calls only count, and the fifth schedules one face of one
// mirror.
void CZelVideoEngine::ScheduleNextEnvMirrorFaceUpdate()
{
    const ZELDWORD mirrors = m_aMirrors.GetSize();
    if (mirrors == 0)
        return;
    if (m_nMirrorUpdateCounter < 4)
    {
        ++m_nMirrorUpdateCounter;
        return;
    }
    m_nMirrorUpdateCounter = 0;
    // The sequence number gives both mirror and face. With two mirrors, 8 means mirror 1 and face
    // 2, and 13 wraps round to mirror 0 and face 1. All twelve faces take 60 calls.
    const ZELDWORD index = ZELDWORD(m_nMirrorFaceSequence / 6) % mirrors;
    if (m_aMirrors[index] != nullptr)
        m_aMirrors[index]->SetScheduledUpdateTarget(m_nMirrorFaceSequence % 6);
    ++m_nMirrorFaceSequence;
}

void CZelVideoEngine::ReleaseEnvMirror(CZelVEnvMirror* mirror)
{
    if (mirror == nullptr)
        return;
    // Every entry for the mirror goes before its reference does, so the scheduler cannot reach a
    // mirror that has been destroyed.
    for (ZELDWORD i = m_aMirrors.GetSize(); i-- > 0;)
        if (m_aMirrors[i] == mirror)
            m_aMirrors.RemoveAt(i);
    mirror->Release();
}

// Adds no reference and does not look for duplicates; a mirror added twice gets two turns in the
// schedule.
void CZelVideoEngine::AddEnvMirror(CZelVEnvMirror* mirror)
{
    if (mirror != nullptr)
        m_aMirrors.Add(mirror);
}

// Hands out scratch memory that is not freed piece by piece: it lasts until FreeTempData or
// Destroy. The pool is created on first use, and null means a refused size or no memory.
void* CZelVideoEngine::AllocateTempData(unsigned long size)
{
    // The pool takes its size as an int, so larger values must be stopped before the cast.
    if (size == 0 || size > 0x7FFFFFFFul)
        return nullptr;
    if (m_pScratch == nullptr)
    {
        try
        {
            m_pScratch = new CZelContigMemMgr(1, int(kScratchInitialBytes));
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }
    return m_pScratch->AllocateMultiple(int(size));
}

// Ends all scratch allocations at once, so no pointer from AllocateTempData may be used
// afterwards. The pool object itself is kept for the next allocation.
void CZelVideoEngine::FreeTempData()
{
    if (m_pScratch != nullptr)
        m_pScratch->FreeAll();
}

CZelVModel* CZelVideoEngine::CreateModel()
{
    CZelVModel* model = new CZelVModel(this);
    if (model != nullptr && model->GetVertexHeap() == nullptr)
    {
        // A model without its heap could never hold geometry.
        model->Release();
        model = nullptr;
    }
    return model;
}

void CZelVideoEngine::FreeModel(CZelVModel* model)
{
    if (model != nullptr)
        model->Release();
}

int CZelVideoEngine::IsModelValid(CZelVModel* model) const
{
    return model != nullptr && model->IsValid() ? 1 : 0;
}

void CZelVideoEngine::TextureTransform(float matrix[16])
{
    if (m_pContext == nullptr || matrix == nullptr)
        return;
    // The matrix mode is saved and put back, so the caller's later matrix calls still reach the
    // matrix it had chosen.
    const EAstMatrixType mode = m_pContext->GetMatrixMode();
    m_pContext->SetMatrixMode(ZEL_MATRIX_TEXTURE);
    m_pContext->MatMul(matrix);
    m_pContext->SetMatrixMode(mode);
}

int CZelVideoEngine::IsMaterialValid(CZelVMaterial* material) const
{
    return material != nullptr && material->IsValid() ? 1 : 0;
}

// Without a current context the material is left alone and keeps its reference.
void CZelVideoEngine::FreeMaterial(CZelVMaterial* material)
{
    if (material != nullptr && m_pContext != nullptr)
        material->Release();
}

int CZelVideoEngine::MaterialsMatch(const CZelVMaterial* a, const CZelVMaterial* b) const
{
    // Two nulls match and a single null does not, so Compare is called only with two materials.
    if (a == nullptr)
        return b == nullptr ? 1 : 0;
    if (b == nullptr)
        return 0;
    return a->Compare(b);
}

void CZelVideoEngine::SaveMaterial(CZelChunkSet* set, CZelVMaterial* material)
{
    if (set == nullptr || material == nullptr)
        return;
    CZelChunkSet* own = material->Save(1);
    if (own == nullptr)
        return;
    set->Append(own);
    // The set made by Save belongs to this method and is deleted once appended.
    delete own;
}

ZELDWORD CZelVideoEngine::GetBitmapInfo(CZelVMaterial* material, ZELDWORD texture, _MATERIALINFO* info)
{
    if (material == nullptr || info == nullptr || texture >= material->GetTextureCount())
        return kFailed;
    const CZelVTexture* layer = material->GetTexture(texture);
    // An empty texture slot is no failure: it reports a size of 0 by 0, and the material's colours
    // and name are still filled in.
    info->width = layer != nullptr ? layer->GetWidth() : 0;
    info->height = layer != nullptr ? layer->GetHeight() : 0;
    info->bpp = 24;
    info->ambient = material->GetAmbientColor();
    info->diffuse = material->GetDiffuseColor();
    info->specular = material->GetSpecularColor();
    info->name = material->GetName();
    return 0;
}

// Writes back the three colours only; size, bpp and name in info are not read.
ZELDWORD CZelVideoEngine::SetBitmapInfo(CZelVMaterial* material, ZELDWORD texture, const _MATERIALINFO* info)
{
    if (material == nullptr || info == nullptr || texture > material->GetTextureCount())
        return kFailed;
    material->SetAmbientColor(info->ambient);
    material->SetDiffuseColor(info->diffuse);
    material->SetSpecularColor(info->specular);
    return 0;
}

// Merges a chain of lists into its first list and releases the others. New arrays are filled
// completely before an old one is freed, so a chain that is too large, or an allocation that
// fails, leaves the lists as they were.
void CZelVideoEngine::ConsolidateFloatLists(CZelVVtx3List* first)
{
    if (first == nullptr || first->GetNext() == nullptr)
        return;
    // Summed in 64 bits so that a long chain cannot wrap round to a small total and pass the
    // limit.
    std::uint64_t vertices = 0;
    std::uint64_t indices = 0;
    for (CZelVVtx3List* list = first; list != nullptr; list = list->GetNext())
    {
        vertices += list->GetVtxCount();
        indices += list->GetIdxCount();
    }
    if (vertices >= kMaxConsolidatedElements || indices >= kMaxConsolidatedElements)
        return;
    const ZELDWORD vertexCount = ZELDWORD(vertices);
    const ZELDWORD indexCount = ZELDWORD(indices);
    // Asks for at least one byte, so that null can only mean a failed allocation and not an empty
    // array.
    auto allocate = [](std::size_t bytes) { return zelAllocateBuffer(bytes == 0 ? 1 : bytes, __FILE__, __LINE__); };
    VTriple* positions = static_cast<VTriple*>(allocate(sizeof(VTriple) * vertexCount));
    // The first list decides which arrays the merged list has; normals that only a later list
    // holds are dropped.
    VTriple* normals = first->GetNormalAry() ? static_cast<VTriple*>(allocate(sizeof(VTriple) * vertexCount)) : nullptr;
    VDouble* texCoords =
        first->GetTexCoordAry() ? static_cast<VDouble*>(allocate(sizeof(VDouble) * vertexCount)) : nullptr;
    VTriple* tangents =
        first->GetTangentAry() ? static_cast<VTriple*>(allocate(sizeof(VTriple) * vertexCount)) : nullptr;
    ZELWORD* newIndices = first->GetIndices() ? static_cast<ZELWORD*>(allocate(sizeof(ZELWORD) * indexCount)) : nullptr;
    if (positions == nullptr || (first->GetNormalAry() && !normals) || (first->GetTexCoordAry() && !texCoords) ||
        (first->GetTangentAry() && !tangents) || (first->GetIndices() && !newIndices))
    {
        zelFree(positions);
        zelFree(normals);
        zelFree(texCoords);
        zelFree(tangents);
        zelFree(newIndices);
        return;
    }
    // A list that lacks an array the first list has contributes zeros rather than a bad read.
    VTriple* p = positions;
    VTriple* n = normals;
    VDouble* t = texCoords;
    VTriple* g = tangents;
    ZELWORD* ix = newIndices;
    ZELDWORD base = 0;
    for (CZelVVtx3List* list = first; list != nullptr; list = list->GetNext())
    {
        const ZELDWORD count = list->GetVtxCount();
        p = CopyArray(p, list->GetVtxAry(), count);
        if (n)
            n = CopyArray(n, list->GetNormalAry(), count);
        if (t)
            t = CopyArray(t, list->GetTexCoordAry(), count);
        if (g)
            g = CopyArray(g, list->GetTangentAry(), count);
        if (ix)
        {
            const ZELWORD* source = list->GetIndices();
            // Each index moves up by the number of vertices already copied: behind a list of 100
            // vertices, index 7 becomes 107.
            for (ZELDWORD i = 0; i < list->GetIdxCount(); ++i)
                *ix++ = static_cast<ZELWORD>((source ? source[i] : 0) + base);
        }
        base += count;
    }
    // Arrays the first list only shares belong to someone else and are not freed.
    if (first->GetSelfDelete())
    {
        zelFree(first->GetVtxAry());
        zelFree(first->GetNormalAry());
        zelFree(first->GetTexCoordAry());
        zelFree(first->GetTangentAry());
        zelFree(first->GetIndices());
    }
    // The new arrays were allocated here, so the first list must own them from now on, even if it
    // only shared its old ones.
    first->SetSelfDelete(1);
    first->SetVtxAry(positions);
    first->SetNormalAry(normals);
    first->SetTexCoordAry(texCoords);
    first->SetTangentAry(tangents);
    first->SetIndices(newIndices);
    first->SetVtxCount(vertexCount);
    first->SetIdxCount(indexCount);
    CZelVVtx3List* next = first->GetNext();
    first->SetNext(nullptr);
    while (next != nullptr)
    {
        CZelVVtx3List* after = next->GetNext();
        // Each list is cut from the chain before its release, and its successor is read first, so
        // releasing one cannot touch the rest.
        next->SetNext(nullptr);
        next->Release();
        next = after;
    }
}

CZelString CZelVideoEngine::GetDefaultVertexShaderScript(EDefaultShaderType type) const
{
    // A type without a built-in program gives an empty string, not an error.
    const char* text = zelVideoDefaultVertexProgram(type);
    return text != nullptr ? CZelString(text) : CZelString();
}

CZelString CZelVideoEngine::GetDefaultPixelShaderScript(EDefaultShaderType type) const
{
    const char* text = zelVideoDefaultPixelProgram(type);
    return text != nullptr ? CZelString(text) : CZelString();
}

// Releases a whole chain, reading each link before the entry that holds it may be gone. A null
// chain answers kFailed.
ZELDWORD CZelVideoEngine::FreeIndependentCollisionInfo(CZelVCollisionInfo* first)
{
    if (first == nullptr)
        return kFailed;
    while (first != nullptr)
    {
        CZelVCollisionInfo* next = first->next;
        first->next = nullptr;
        first->Release();
        first = next;
    }
    return 0;
}

// Looks the name up, and if that fails gives the application's callback one chance to supply the
// material before looking again.
CZelVMaterial* CZelVideoEngine::GetMaterial(const char* name)
{
    if (name == nullptr)
        return nullptr;
    CZelVMaterial* found = nullptr;
    if (MaterialTreeLookup(CZelString(name), found))
        return found;
    if (m_pfnMaterialNotFound == nullptr)
        return nullptr;
    // Switched off during the call, so a lookup inside the callback does not call it again.
    ZELONMATERIALNOTFOUND callback = m_pfnMaterialNotFound;
    m_pfnMaterialNotFound = nullptr;
    callback(name, m_pMaterialNotFoundData);
    // The old callback returns only if none was installed during the call, so a callback may
    // replace itself through SetOnMaterialNotFound.
    if (m_pfnMaterialNotFound == nullptr)
        m_pfnMaterialNotFound = callback;
    return MaterialTreeLookup(CZelString(name), found) ? found : nullptr;
}

CZelVMaterial* CZelVideoEngine::GetMaterial(const zelGUID& guid)
{
    CZelVMaterial* found = nullptr;
    return MaterialTreeLookup(guid, found) ? found : nullptr;
}

// Judges by the first bytes, not by a file name. Each test first asks for enough bytes to cover
// what it compares; ZEL_MATERIAL_IMAGE is the answer when no signature fits.
EMaterialType CZelVideoEngine::DetectMaterialType(CZelStream* stream)
{
    if (stream == nullptr)
        return ZEL_MATERIAL_IMAGE;
    unsigned char head[32] = {};
    const ZELDWORD held = stream->Preview(sizeof head, head);
    if (held >= 10 && std::memcmp(head, "3df v1.1\n", 9) == 0)
        return ZEL_MATERIAL_3DF;
    if (held >= 3 && head[0] == 'B' && head[1] == 'M')
        return ZEL_MATERIAL_BMP;
    // In a JFIF file the name follows two markers and a length, six bytes in all, so 10 bytes are
    // needed. A JPEG that starts with another segment, such as Exif, is not recognised here.
    if (held >= 10 && std::memcmp(head + 6, "JFIF", 4) == 0)
        return ZEL_MATERIAL_JPEG;
    // The chunk type is the second 32-bit value and is read as little-endian whatever the
    // processor.
    if (held >= 8 && zelLoadLE32(head + 4) == ZEL_CHUNK_MATERIAL)
        return ZEL_MATERIAL_ZEL;
    return ZEL_MATERIAL_IMAGE;
}

EMaterialType CZelVideoEngine::DetectMaterialType(const CZelString& fileName)
{
    CZelFileStream* file = new CZelFileStream(fileName, ZEL_FILESTREAM_READ);
    EMaterialType type = ZEL_MATERIAL_IMAGE;
    if (file->IsValid())
    {
        type = DetectMaterialType(file);
        // Only a file without a known signature is read whole and decoded. ZEL_MATERIAL_DETECT
        // then means that CxImage could read it, while ZEL_MATERIAL_IMAGE remains for one that did
        // not open or decode.
        if (type == ZEL_MATERIAL_IMAGE)
        {
            std::vector<unsigned char> bytes(file->GetTotalStreamSize());
            const ZELDWORD read = bytes.empty() ? 0 : file->ReadDirect(ZELDWORD(bytes.size()), bytes.data());
            CxImage image;
            if (read > 0 && image.Decode(bytes.data(), read, ZEL_IMAGE_FORMAT_UNKNOWN))
                type = ZEL_MATERIAL_DETECT;
        }
    }
    file->Release();
    return type;
}

EModelType CZelVideoEngine::DetectModelType(const CZelString& fileName)
{
    // A file that does not open detects as unknown, like a null stream.
    CZelFileStream* file = new CZelFileStream(fileName, ZEL_FILESTREAM_READ);
    const EModelType type = file->IsValid() ? DetectModelType(file) : ZEL_MODEL_UNKNOWN;
    file->Release();
    return type;
}

EModelType CZelVideoEngine::DetectModelType(CZelStream* stream)
{
    if (stream == nullptr)
        return ZEL_MODEL_UNKNOWN;
    unsigned char head[8] = {};
    // Preview answers all the stream holds ahead, which for a file read in blocks is more than 8.
    const ZELDWORD held = stream->Preview(sizeof head, head);
    // Matches the header of VRML 2 only; a file starting with "#VRML V1.0" goes on to the other
    // tests and ends as unknown.
    if (held >= 8 && std::memcmp(head, "#VRML V2", 8) == 0)
        return ZEL_MODEL_VRML;
    // A 3DS file opens with its main chunk, whose id is 0x4D4D.
    if (held >= 5 && head[0] == 0x4D && head[1] == 0x4D)
        return ZEL_MODEL_3DS;
    if (held >= 8 && zelLoadLE32(head + 4) == 0xC0000100u)
        return ZEL_MODEL_ZEL;
    return ZEL_MODEL_UNKNOWN;
}

const char* CZelVideoEngine::GetSupportedMaterialFormats()
{
    // Pairs of label and pattern in the form Windows file dialogs take, ended by a double bar. A
    // new format belongs in the combined first entry as well as in one of its own.
    return "Image files (.jpg;.png;.tif;.tga;.bmp;.3df;.pcx;.gif)|*.jpg;*.png;*.tif;*.tga;*.bmp;*.3df;*.pcx;*.gif|"
           "JPEG Files (.jpg)|*.jpg|PNG Files (.png)|*.png|TIFF Files (.tif)|*.tif|TGA Files (.tga)|*.tga|"
           "Bitmap Files (.bmp)|*.bmp|3DF Files (.3df)|*.3df|PCX Files (.pcx)|*.pcx|GIF Files (.gif)|*.gif||";
}

const char* CZelVideoEngine::GetSupportedModelFormats()
{
    return "3DS Files (.3ds)|*.3ds||";
}

// Returns a material with a reference for the caller, or null. A name already in the tree is
// reused; otherwise the engine's own loader is tried and then each plug-in in turn.
CZelVMaterial* CZelVideoEngine::LoadMaterial(CZelStream* stream, long size, const char* name, EMaterialType type,
                                             int reload, int loadFlags, const zelGUID* guid)
{
    // Looked up before the render control is taken, so the application's not-found callback runs
    // without this method holding it.
    CZelVMaterial* material = GetMaterial(name);
    GetRenderControl(__FILE__, __LINE__);
    try
    {
        if (material != nullptr)
        {
            if (reload != 0)
            {
                // Reloading fills the existing object, so everyone who holds the material gets the
                // new content.
                material->Clear();
                material->Load(type, stream, size, 0, 0);
            }
            else if (stream != nullptr && size > 0)
            {
                // The material's data is skipped, so a caller reading several items from one
                // stream finds the next one in its place.
                stream->FastForward(ZELDWORD(size));
            }
            material->AddRef();
            ReleaseRenderControl();
            return material;
        }
        material = CreateMaterial(name, type, stream, size, loadFlags, guid);
        // ZEL_MATERIAL_NONE asks for a material without content, so it is accepted without the
        // validity test.
        if (material != nullptr && (type == ZEL_MATERIAL_NONE || IsMaterialValid(material)))
        {
            if (name != nullptr && name[0] != '\0')
            {
                // The GUID is settled before the material enters the tree, which is also searched
                // by GUID.
                material->EnsureGUID();
                MaterialTreeSetAt(CZelString(name), material);
            }
            ReleaseRenderControl();
            return material;
        }
        // A material that failed to load is given up before the plug-ins try, and the null pointer
        // keeps their loop running.
        if (material != nullptr)
            material->Release();
        material = nullptr;
        // Without a stream there is nothing a plug-in could read, and nothing to rewind.
        for (ZELDWORD i = 0; stream != nullptr && i < zelGetPlugInCount() && material == nullptr; ++i)
        {
            CZelPlugIn* plugIn = zelGetPlugIn(i);
            if (plugIn == nullptr || !plugIn->IsValid() || !plugIn->SupportsContentImports())
                continue;
            CZelObject* imported = plugIn->TryImportMaterial(this, nullptr, stream, ZELDWORD(size), name, 0);
            // A plug-in may return another kind of object. That one is released, and the stream
            // goes back to its start for the next plug-in.
            material = dynamic_cast<CZelVMaterial*>(imported);
            if (material == nullptr)
            {
                if (imported != nullptr)
                    imported->Release();
                if (stream != nullptr)
                    stream->Rewind();
            }
        }
    }
    catch (...)
    {
        // The render control is handed back before the exception travels on; otherwise other
        // threads would wait for it without end.
        ReleaseRenderControl();
        throw;
    }
    ReleaseRenderControl();
    return material;
}

// There is one slot for this callback, so a second call replaces the first along with its user
// data. The three setters below work alike.
void CZelVideoEngine::SetOnLoadingModelMaterial(ZELONLOADINGMODELMATERIAL callback, void* userData)
{
    m_pfnLoadingModelMaterial = callback;
    m_pLoadingModelMaterialData = userData;
}

void CZelVideoEngine::SetOnSavingModelMaterial(ZELONSAVINGMODELMATERIAL callback, void* userData)
{
    m_pfnSavingModelMaterial = callback;
    m_pSavingModelMaterialData = userData;
}

void CZelVideoEngine::SetOnReadingModelChunk(ZELONREADINGMODELCHUNK callback, void* userData)
{
    m_pfnReadingModelChunk = callback;
    m_pReadingModelChunkData = userData;
}

// Passing null makes GetMaterial give up after its first lookup.
void CZelVideoEngine::SetOnMaterialNotFound(ZELONMATERIALNOTFOUND callback, void* userData)
{
    m_pfnMaterialNotFound = callback;
    m_pMaterialNotFoundData = userData;
}

// Unlike the setters above, this keeps any number of callbacks. Callback and user data sit at the
// same position in two arrays, so both must change together.
void CZelVideoEngine::AddModelMaterialLoadedCallback(ZELONMODELMATERIALLOADED callback, void* userData)
{
    m_aMaterialLoaded.Add(callback);
    m_aMaterialLoadedData.Add(userData);
}

void CZelVideoEngine::RemoveModelMaterialLoadedCallback(ZELONMODELMATERIALLOADED callback)
{
    for (ZELDWORD i = 0; i < m_aMaterialLoaded.GetSize(); ++i)
        if (m_aMaterialLoaded[i] == callback)
        {
            // Both arrays lose the same position, which keeps the later pairs matched. Only the
            // first match goes; a callback added twice needs two removals.
            m_aMaterialLoaded.RemoveAt(i);
            m_aMaterialLoadedData.RemoveAt(i);
            return;
        }
}

// Wraps raw 24 or 32 bit pixels in a new image that the caller must delete, or returns null. Rows
// must follow each other without padding: 100 pixels at 24 bits are 300 bytes a row.
CxImage* CZelVideoEngine::LoadRawBitsImage(ZELDWORD width, ZELDWORD height, ZELDWORD bpp, const void* bits)
{
    if (bits == nullptr || (bpp != 24 && bpp != 32))
        return nullptr;
    CxImage* image = new (std::nothrow) CxImage();
    if (image == nullptr)
        return nullptr;
    if (!image->CreateFromArray(bits, width, height, bpp, width * (bpp / 8), false))
    {
        delete image;
        return nullptr;
    }
    return image;
}

// Scales the material's first texture to width by height and copies it to out, which must hold
// width times height times 3 bytes, 9216 for 64 by 48. When there is no texture or a step fails,
// out is left untouched.
void CZelVideoEngine::WriteThumbnail(CZelVMaterial* material, void* out, long width, long height)
{
    if (material == nullptr || out == nullptr || width <= 0 || height <= 0)
        return;
    CZelVTexture* texture = material->GetTexture(0);
    if (texture == nullptr)
        return;
    CxImage thumbnail;
    if (texture->GetImage() != nullptr)
    {
        thumbnail = *texture->GetImage();
    }
    else
    {
        const std::size_t bytes = std::size_t(texture->GetRowBytes()) * texture->GetHeight();
        if (bytes == 0)
            return;
        // With no image in memory the pixels are read back from the texture. The buffer is filled
        // beforehand, so bytes that GetBits does not write show as an even grey and not as random
        // values.
        std::vector<unsigned char> pixels(bytes, 196);
        texture->GetBits(pixels.data());
        CxImage* image = LoadRawBitsImage(texture->GetWidth(), texture->GetHeight(), texture->GetBpp(), pixels.data());
        if (image == nullptr)
            return;
        thumbnail = *image;
        delete image;
    }
    if (!thumbnail.Resample2(ZELDWORD(width), ZELDWORD(height)))
        return;
    std::memcpy(out, thumbnail.GetBits(), std::size_t(width) * height * 3);
}
