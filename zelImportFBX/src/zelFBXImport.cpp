// Reading an FBX stream through assimp and building the video-engine model of its first mesh.
#include "zelFBXImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/texture.h>

#include "zelFileStream.h"
#include "zelMath.h"
#include "zelMemoryStream.h"
#include "zelStream.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_AnimInfo.h"
#include "zelVVtx3List_Partition.h"
#include "zelVariant.h"
#include "zelVideoEngine.h"

using namespace zelVideoNamespace;

namespace zelFBX
{
namespace
{

// Bounds on what assimp hands over; a scene past any of them is refused as a whole.
// The stream is held in memory while assimp reads it: models of the game are a few megabytes.
constexpr ZELDWORD kMaxStreamBytes = 256u << 20;
// Node trees deeper or larger than any authored scene are taken as crafted.
constexpr std::size_t kMaxNodeDepth = 256;
constexpr std::size_t kMaxNodes = 1u << 16;
constexpr unsigned kMaxMeshesPerNode = 1024;
// Each control point costs 168 bytes of scratch per frame (buffer, matrix and weight).
constexpr ZELDWORD kMaxControlPoints = 1u << 20;
constexpr unsigned kMaxBonesPerMesh = 1024;
constexpr unsigned kMaxChannels = 1u << 16;
// An embedded texture larger than this is not read from the file.
constexpr unsigned kMaxEmbeddedTextureBytes = 64u << 20;
// Indices are 16-bit: a segment holds at most this many.
constexpr ZELDWORD kMaxSegmentIndices = 65535;

// Frames a second of the FBX time modes 0 to 17 (0, the default mode, counts 30 frames a second;
// 14 is the custom rate).
constexpr double kFrameRates[] = {30,    120, 100, 60,   50,     48, 30, 30, 29.97,
                                  29.97, 25,  24,  1000, 23.976, 0,  96, 72, 59.94};
constexpr int kCustomFrameRateMode = 14;
// FBX time ticks a second.
constexpr double kFbxTicksPerSecond = 46186158000.0;

// One triangle list under construction: every corner its own vertex.
struct Segment
{
    const aiMesh* mesh = nullptr;
    ZELDWORD firstControlPoint = 0;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> texCoords;
    std::vector<ZELWORD> indices;
    std::vector<ZELDWORD> controlPoints;
    CZelVMaterial* material = nullptr;
};

// A material loaded for one of the scene's materials.
struct LoadedMaterial
{
    unsigned sceneMaterial = 0;
    CZelVMaterial* material = nullptr;
};

bool ReadStream(CZelStream* stream, ZELDWORD size, std::vector<unsigned char>& bytes)
{
    const ZELDWORD total = stream->GetTotalStreamSize();
    const ZELDWORD done = stream->GetTotalBytesProcessed();
    const ZELDWORD remaining = done < total ? total - done : 0;
    const ZELDWORD count = (size != 0 && size <= remaining) ? size : remaining;
    if (count == 0 || count > kMaxStreamBytes)
        return false;
    try
    {
        bytes.resize(count);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return stream->ReadDirect(count, bytes.data()) == count;
}

// The importer with the scene, or null when assimp's FBX reader does not take the bytes.
std::unique_ptr<Assimp::Importer> LoadFbxScene(const std::vector<unsigned char>& bytes)
{
    auto importer = std::make_unique<Assimp::Importer>();
    // Pivots folded into each node's own transform: one node per model, animated directly.
    importer->SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    // No post-processing: polygons stay whole (the fan below triangulates) and corners unshared.
    const aiScene* scene = importer->ReadFileFromMemory(bytes.data(), bytes.size(), 0, "fbx");
    if (scene == nullptr || scene->mRootNode == nullptr)
        return nullptr;
    // The hint names the FBX reader; never let another reader's answer through.
    if (importer->GetPropertyInteger("importerIndex", -1) != int(importer->GetImporterIndex("fbx")))
        return nullptr;
    return importer;
}

// Every node once, depth-first with the parent before its children in index order. False for a
// tree past the bounds or with a node met twice.
bool CollectNodes(CZelFBXManager& m)
{
    struct Pending
    {
        const aiNode* node;
        int parent;
        std::size_t depth;
    };
    std::vector<Pending> stack = {{m.scene->mRootNode, -1, 0}};
    while (!stack.empty())
    {
        const Pending p = stack.back();
        stack.pop_back();
        if (p.node == nullptr || p.depth > kMaxNodeDepth || m.nodes.size() >= kMaxNodes)
            return false;
        if (p.node->mNumChildren != 0 && p.node->mChildren == nullptr)
            return false;
        const int index = int(m.nodes.size());
        m.nodes.push_back(p.node);
        m.parents.push_back(p.parent);
        if (p.node->mNumChildren > kMaxNodes)
            return false;
        for (unsigned i = p.node->mNumChildren; i-- > 0;)
            stack.push_back({p.node->mChildren[i], index, p.depth + 1});
    }
    // A node reached twice would make the tree a graph.
    std::vector<const aiNode*> sorted(m.nodes);
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

int FindNode(const CZelFBXManager& m, const aiString& name)
{
    for (std::size_t i = 0; i < m.nodes.size(); ++i)
    {
        if (m.nodes[i]->mName == name)
            return int(i);
    }
    return -1;
}

bool IsMeshNode(const CZelFBXManager& m, const aiNode* node)
{
    return node->mNumMeshes != 0 && node->mMeshes != nullptr;
}

// The first node in collection order that holds a mesh, and its meshes; false when there is
// none or a mesh fails the bounds.
bool FindFirstMeshNode(CZelFBXManager& m)
{
    for (const aiNode* node : m.nodes)
    {
        if (!IsMeshNode(m, node))
            continue;
        if (node->mNumMeshes > kMaxMeshesPerNode)
            return false;
        m.meshNode = node;
        break;
    }
    if (m.meshNode == nullptr)
        return false;
    std::uint64_t total = 0;
    for (unsigned i = 0; i < m.meshNode->mNumMeshes; ++i)
    {
        const unsigned index = m.meshNode->mMeshes[i];
        if (index >= m.scene->mNumMeshes || m.scene->mMeshes == nullptr || m.scene->mMeshes[index] == nullptr)
            return false;
        const aiMesh* mesh = m.scene->mMeshes[index];
        if ((mesh->mNumVertices != 0 && mesh->mVertices == nullptr) ||
            (mesh->mNumFaces != 0 && mesh->mFaces == nullptr) || mesh->mNumBones > kMaxBonesPerMesh ||
            (mesh->mNumBones != 0 && mesh->mBones == nullptr))
            return false;
        m.meshes.push_back(mesh);
        m.firstControlPoint.push_back(ZELDWORD(total));
        total += mesh->mNumVertices;
        if (total > kMaxControlPoints)
            return false;
    }
    m.controlPointCount = ZELDWORD(total);
    return true;
}

// The last animation is the current take: its channels by node, and the timeline's rates.
bool SetUpAnimation(CZelFBXManager& m)
{
    m.channels.assign(m.nodes.size(), nullptr);
    const aiMetadata* meta = m.scene->mMetaData;
    int mode = 0;
    float custom = -1;
    std::uint64_t spanStart = 0, spanStop = 0;
    if (meta != nullptr)
    {
        meta->Get("FrameRate", mode);
        meta->Get("CustomFrameRate", custom);
        meta->Get("TimeSpanStart", spanStart);
        meta->Get("TimeSpanStop", spanStop);
    }
    double fps = (mode >= 0 && mode < int(std::size(kFrameRates))) ? kFrameRates[mode] : 30.0;
    if (mode == kCustomFrameRateMode)
        fps = (std::isfinite(custom) && custom > 0 && custom <= 1000) ? double(custom) : 30.0;
    m.framesPerSecond = fps;

    const aiAnimation* take = nullptr;
    if (m.scene->mNumAnimations != 0 && m.scene->mAnimations != nullptr)
        take = m.scene->mAnimations[m.scene->mNumAnimations - 1];
    double ticksPerSecond = fps;
    double duration = 0;
    if (take != nullptr)
    {
        if (take->mNumChannels > kMaxChannels || (take->mNumChannels != 0 && take->mChannels == nullptr))
            return false;
        if (std::isfinite(take->mTicksPerSecond) && take->mTicksPerSecond > 0)
            ticksPerSecond = take->mTicksPerSecond;
        if (std::isfinite(take->mDuration) && take->mDuration > 0)
            duration = take->mDuration;
        for (unsigned c = 0; c < take->mNumChannels; ++c)
        {
            const aiNodeAnim* channel = take->mChannels[c];
            if (channel == nullptr || (channel->mNumPositionKeys != 0 && channel->mPositionKeys == nullptr) ||
                (channel->mNumRotationKeys != 0 && channel->mRotationKeys == nullptr) ||
                (channel->mNumScalingKeys != 0 && channel->mScalingKeys == nullptr))
                return false;
            const int node = FindNode(m, channel->mNodeName);
            if (node >= 0 && m.channels[std::size_t(node)] == nullptr)
                m.channels[std::size_t(node)] = channel;
        }
    }
    m.ticksPerFrame = ticksPerSecond / fps;

    // The time span when the file gives one, else the take's length in frames from 0.
    const double frameLimit = 1e9;
    if (spanStop > spanStart)
    {
        const double first = double(spanStart) * fps / kFbxTicksPerSecond;
        const double last = double(spanStop) * fps / kFbxTicksPerSecond;
        m.firstFrame = int(std::min(first, frameLimit));
        m.lastFrame = int(std::min(last, frameLimit));
    }
    else
    {
        m.firstFrame = 0;
        m.lastFrame = int(std::min(duration / m.ticksPerFrame + 1e-6, frameLimit));
    }
    return true;
}

void SetUpBones(CZelFBXManager& m)
{
    m.restGlobals.resize(m.nodes.size());
    for (std::size_t i = 0; i < m.nodes.size(); ++i)
    {
        const Matrix4 local = Matrix4::From(m.nodes[i]->mTransformation);
        m.restGlobals[i] = m.parents[i] < 0 ? local : m.restGlobals[std::size_t(m.parents[i])] * local;
    }
    for (const aiMesh* mesh : m.meshes)
    {
        std::vector<int> nodes;
        for (unsigned b = 0; b < mesh->mNumBones; ++b)
        {
            const aiBone* bone = mesh->mBones[b];
            nodes.push_back(bone != nullptr ? FindNode(m, bone->mName) : -1);
            if (bone != nullptr && bone->mNumWeights != 0 && bone->mWeights != nullptr)
                ++m.boneCount;
        }
        m.boneNodes.push_back(std::move(nodes));
    }
}

// ---- materials ----

std::string UpperCase(const char* text)
{
    std::string out(text);
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// After the last '\' or '/', cut before the last dot unless that dot comes first.
std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot != 0)
        base.resize(dot);
    return base;
}

CZelVMaterial* LoadMaterialStream(CZelVideoEngine* engine, CZelStream* stream, const std::string& name)
{
    if (!stream->IsValid())
        return nullptr;
    return engine->LoadMaterial(stream, long(stream->GetTotalStreamSize()), name.c_str(), ZEL_MATERIAL_DETECT, 0, 0,
                                nullptr);
}

CZelVMaterial* LoadMaterialFile(CZelVideoEngine* engine, const std::string& path, const std::string& name)
{
    CZelFileStream* stream = new CZelFileStream(CZelString(path.c_str()), ZEL_FILESTREAM_READ);
    CZelVMaterial* material = LoadMaterialStream(engine, stream, name);
    stream->Release();
    return material;
}

// The embedded bytes first, then the upper-cased full path, then the base name in the current
// folder.
CZelVMaterial* LoadTextureMaterial(CZelVideoEngine* engine, const aiScene* scene, const aiString& path)
{
    if (path.length == 0)
        return nullptr;
    const std::string upper = UpperCase(path.C_Str());
    const std::string base = BaseName(upper);
    if (base.empty())
        return nullptr;
    const aiTexture* embedded =
        scene->mNumTextures != 0 && scene->mTextures != nullptr ? scene->GetEmbeddedTexture(path.C_Str()) : nullptr;
    if (embedded != nullptr && embedded->mHeight == 0 && embedded->pcData != nullptr && embedded->mWidth != 0 &&
        embedded->mWidth <= kMaxEmbeddedTextureBytes)
    {
        CZelMemoryStream* stream = new CZelMemoryStream(embedded->pcData, embedded->mWidth, 0);
        CZelVMaterial* material = LoadMaterialStream(engine, stream, base);
        stream->Release();
        if (material != nullptr)
            return material;
    }
    if (CZelVMaterial* material = LoadMaterialFile(engine, upper, base))
        return material;
    return LoadMaterialFile(engine, base, base);
}

void LoadMaterials(CZelVideoEngine* engine, const CZelFBXManager& m, std::vector<LoadedMaterial>& loaded)
{
    for (const aiMesh* mesh : m.meshes)
    {
        const unsigned index = mesh->mMaterialIndex;
        if (index >= m.scene->mNumMaterials || m.scene->mMaterials == nullptr || m.scene->mMaterials[index] == nullptr)
            continue;
        if (std::any_of(loaded.begin(), loaded.end(),
                        [&](const LoadedMaterial& l) { return l.sceneMaterial == index; }))
            continue;
        aiString path;
        if (m.scene->mMaterials[index]->GetTexture(aiTextureType_DIFFUSE, 0, &path) != AI_SUCCESS)
            continue;
        if (CZelVMaterial* material = LoadTextureMaterial(engine, m.scene, path))
            loaded.push_back({index, material});
    }
}

// ---- geometry ----

// Counts and checks every face: false (no geometry) for a face of fewer than three corners, a
// corner past the mesh's vertices, or a segment past the 16-bit index limit.
bool CountSegments(const CZelFBXManager& m, std::vector<ZELDWORD>& indexCounts)
{
    for (const aiMesh* mesh : m.meshes)
    {
        std::uint64_t triangles = 0;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
        {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices < 3 || face.mIndices == nullptr)
                return false;
            for (unsigned k = 0; k < face.mNumIndices; ++k)
            {
                if (face.mIndices[k] >= mesh->mNumVertices)
                    return false;
            }
            triangles += face.mNumIndices - 2;
            if (3 * triangles > kMaxSegmentIndices)
                return false;
        }
        indexCounts.push_back(ZELDWORD(3 * triangles));
    }
    return true;
}

void AppendCorner(Segment& s, unsigned vertex, bool withTexCoords)
{
    const aiVector3D& p = s.mesh->mVertices[vertex];
    s.positions.insert(s.positions.end(), {p.x, p.y, p.z});
    s.normals.insert(s.normals.end(), {p.x, p.y, p.z});
    if (withTexCoords)
    {
        const aiVector3D& t = s.mesh->mTextureCoords[0][vertex];
        s.texCoords.insert(s.texCoords.end(), {t.x, t.y});
    }
    s.indices.push_back(ZELWORD(s.indices.size()));
    s.controlPoints.push_back(s.firstControlPoint + vertex);
}

// Fans each polygon into (0, h + 1, h + 2).
void FillSegment(Segment& s)
{
    const bool withTexCoords = s.mesh->mTextureCoords[0] != nullptr;
    for (unsigned f = 0; f < s.mesh->mNumFaces; ++f)
    {
        const aiFace& face = s.mesh->mFaces[f];
        for (unsigned h = 0; h + 2 < face.mNumIndices; ++h)
        {
            AppendCorner(s, face.mIndices[0], withTexCoords);
            AppendCorner(s, face.mIndices[h + 1], withTexCoords);
            AppendCorner(s, face.mIndices[h + 2], withTexCoords);
        }
    }
}

// Each normal its position over the position's length; a vertex at the origin keeps a zero
// normal rather than the NaN the fast inverse square root would give.
void NormaliseNormals(float* normals, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        float* n = normals + 3 * i;
        const float length2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        if (!(length2 > 0) || !std::isfinite(length2))
        {
            n[0] = n[1] = n[2] = 0;
            continue;
        }
        const float k = InvSqrt(length2);
        n[0] *= k;
        n[1] *= k;
        n[2] *= k;
    }
}

CZelVMaterial* MaterialOf(const std::vector<LoadedMaterial>& loaded, const aiMesh* mesh)
{
    for (const LoadedMaterial& l : loaded)
    {
        if (l.sceneMaterial == mesh->mMaterialIndex)
            return l.material;
    }
    return nullptr;
}

// Adds the segments to the model and fills the vertex map; the map stays empty when any face is
// bad or a segment is refused.
void ConvertMeshToModel(CZelFBXManager& m, CZelVModel* model, const std::vector<LoadedMaterial>& loaded)
{
    std::vector<ZELDWORD> indexCounts;
    if (!CountSegments(m, indexCounts))
        return;
    std::vector<Segment> segments;
    ZELDWORD total = 0;
    for (std::size_t i = 0; i < m.meshes.size(); ++i)
    {
        // A mesh without faces makes no segment.
        if (indexCounts[i] < 3)
            continue;
        Segment s;
        s.mesh = m.meshes[i];
        s.firstControlPoint = m.firstControlPoint[i];
        s.material = MaterialOf(loaded, s.mesh);
        const std::size_t corners = indexCounts[i];
        s.positions.reserve(3 * corners);
        s.normals.reserve(3 * corners);
        if (s.mesh->mTextureCoords[0] != nullptr)
            s.texCoords.reserve(2 * corners);
        s.indices.reserve(corners);
        s.controlPoints.reserve(corners);
        FillSegment(s);
        total += ZELDWORD(s.indices.size());
        segments.push_back(std::move(s));
    }
    if (!m.AllocateVertexMap(total))
        return;
    const std::string name = m.meshNode->mName.C_Str();
    ZELDWORD k = 0;
    for (Segment& s : segments)
    {
        const ZELDWORD count = ZELDWORD(s.indices.size());
        NormaliseNormals(s.normals.data(), count);
        CZelVStateNode state;
        state.SetMaterial(s.material);
        CZelVVtx3List_Partition* partition =
            model->AddPolygonToModel(ZEL_MESH_TRIANGLES, count, s.positions.data(), s.normals.data(),
                                     s.texCoords.empty() ? nullptr : s.texCoords.data(), nullptr, s.indices.data(),
                                     count, name.c_str(), 0, &state);
        // The node on the stack lends its material to the model's copy.
        state.SetMaterial(nullptr);
        if (partition == nullptr)
        {
            m.vertexMap.count = 0;
            return;
        }
        partition->EnsureOriginalLists();
        VTriple* originals = partition->GetOriginalVertices();
        if (originals == nullptr || partition->GetOriginalVtxCount() != count)
        {
            m.vertexMap.count = 0;
            return;
        }
        for (ZELDWORD v = 0; v < count; ++v, ++k)
        {
            m.vertexMap.controlPointIndices[k] = s.controlPoints[v];
            m.vertexMap.vertexAddresses[k] = &originals[v].x;
        }
    }
    model->EnsureActiveVertexLists();
}

void SetPointer(CZelVModel* model, const char* key, const void* pointer)
{
    model->SetProperty(key, CZelVariant(pointer, 0, 0));
}

// Builds the model; the manager passes to the model on success.
CZelVModel* BuildModelFromScene(std::unique_ptr<CZelFBXManager> m, CZelVideoEngine* engine)
{
    if (!CollectNodes(*m) || !FindFirstMeshNode(*m) || !SetUpAnimation(*m))
        return nullptr;
    SetUpBones(*m);
    CZelVModel* model = engine->CreateModel();
    if (model == nullptr)
        return nullptr;
    std::vector<LoadedMaterial> loaded;
    LoadMaterials(engine, *m, loaded);
    ConvertMeshToModel(*m, model, loaded);
    for (const LoadedMaterial& l : loaded)
        l.material->Release();
    model->SetCanIncreaseSize(0);

    CZelFBXManager* manager = m.release();
    SetPointer(model, "KFBXManager", manager);
    SetPointer(model, "KFBXScene", manager->scene);
    model->SetProperty("KFBXName", CZelVariant(manager->meshNode->mName.C_Str()));
    SetPointer(model, "KFBXZel2FBXVertexMap", &manager->vertexMap);
    model->SetCallback_SetAnimationFrame(OnFbxSetAnimationFrame);
    model->SetCallback_OnFinalRelease(OnFbxFinalRelease);
    model->SetCallback_GetAnimationFrameRange(OnFbxGetAnimationFrameRange);

    for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
    {
        // A subdivision keeps its frame range in its animation record: a keyless one, whose
        // track stays the identity, holds it here.
        if (s->GetAnimationInfo() == nullptr)
        {
            CZelVVtx3List_AnimInfo* info = new CZelVVtx3List_AnimInfo();
            s->SetAnimationInfo(info);
            info->Release();
        }
        s->SetMinAnimationFrame(float(manager->firstFrame));
        s->SetMaxAnimationFrame(float(manager->lastFrame));
        model->SetAnimationFrame(s->GetName(), 0, 0);
    }
    const Color4 white{1, 1, 1, 1};
    for (CZelVStateNode* n = model->GetFirstStateNode(); n != nullptr; n = n->GetNextState())
    {
        if (n->GetMaterial() == nullptr)
            continue;
        n->SetAmbient(white);
        n->SetDiffuse(white);
        n->SetSpecular(white);
    }
    return model;
}

} // namespace

CZelFBXManager::CZelFBXManager() = default;
CZelFBXManager::~CZelFBXManager() = default;

bool CZelFBXManager::AllocateVertexMap(ZELDWORD count)
{
    m_controlPointStorage.reset(new (std::nothrow) ZELDWORD[count == 0 ? 1 : count]);
    m_addressStorage.reset(new (std::nothrow) float*[count == 0 ? 1 : count]);
    if (!m_controlPointStorage || !m_addressStorage)
        return false;
    vertexMap.count = count;
    vertexMap.controlPointIndices = m_controlPointStorage.get();
    vertexMap.vertexAddresses = m_addressStorage.get();
    return true;
}

CZelObject* ImportModel(CZelEngine* engine, CZelStream* stream, ZELDWORD size)
{
    auto* video = dynamic_cast<CZelVideoEngine*>(engine);
    if (video == nullptr || stream == nullptr)
        return nullptr;
    std::vector<unsigned char> bytes;
    if (!ReadStream(stream, size, bytes))
        return nullptr;
    try
    {
        auto manager = std::make_unique<CZelFBXManager>();
        manager->importer = LoadFbxScene(bytes);
        if (!manager->importer)
            return nullptr;
        manager->scene = manager->importer->GetScene();
        return BuildModelFromScene(std::move(manager), video);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

const char* GetSupportedModelFormats()
{
    return "FBX Files (.fbx)|*.fbx||";
}

} // namespace zelFBX
