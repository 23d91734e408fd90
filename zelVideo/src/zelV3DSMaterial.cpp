// The 3DS reader's materials: map files found by base name, the texture matrix of the map
// parameters, and the render state made for each (object, material) pair.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <new>

#include "zelConsole.h"
#include "zelException.h"
#include "zelFile.h"
#include "zelFileStream.h"
#include "zelV3DS.h"
#include "zelV3DSWalk.h"
#include "zelVMaterial.h"
#include "zelVMath.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVideoEngine.h"

namespace
{

// The key of an (object, material) pair.
constexpr const char* kKeySeparator = "---===***===---";

// The part after the last '/' or '\'; empty for names that would leave the folder.
std::string BaseName(const std::string& name)
{
    const std::size_t cut = name.find_last_of("/\\");
    std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
    if (base == "." || base == "..")
        base.clear();
    return base;
}

bool IsRegularFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

std::string Format(const char* format, const std::string& text)
{
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, format, text.c_str());
    return buffer;
}

// out = the transform that applies first, then second.
void Then(const float* first, const float* second, float* out)
{
    MatrixMultiply(first, second, out);
}

} // namespace

CZel3DSMaterial::~CZel3DSMaterial()
{
    if (texture != nullptr)
        texture->Release();
}

CZelVMaterial* CZel3DSWalk::LoadMapFile(const std::string& path, const std::string& name)
{
    const CZelString resolved = zelResolvePath(path.c_str());
    if (!IsRegularFile(resolved.GetString()))
        return nullptr;
    CZelFileStream* file = new CZelFileStream(resolved, ZEL_FILESTREAM_READ);
    CZelVMaterial* material = nullptr;
    if (file->IsValid())
    {
        Log(Format("Loading material '%s'...", name), ZEL_MSG_NOTICE, ZEL_PRI_NORMAL);
        try
        {
            material = m_pEngine->LoadMaterial(file, long(file->GetTotalStreamSize()), name.c_str(),
                                               zelVideoNamespace::ZEL_MATERIAL_DETECT, 0, 0, nullptr);
        }
        catch (const std::bad_alloc&)
        {
            material = nullptr;
        }
        catch (const CZelException&)
        {
            material = nullptr;
        }
        // Hosts count the materials a model brings against the model's own stream.
        if (material != nullptr)
            m_pEngine->NotifyModelMaterialLoaded(material, m_pStream);
    }
    file->Release();
    return material;
}

void CZel3DSWalk::LoadMap(const std::string& fileName)
{
    CZel3DSMaterial& material = *m_pCurrentMaterial;
    if (material.texture != nullptr)
    {
        material.texture->Release();
        material.texture = nullptr;
    }
    // The file by its base name: beside the 3DS file first, then in the material folders.
    const std::string base = BaseName(fileName);
    if (!base.empty())
    {
        if (!m_StreamFolder.empty())
            material.texture = LoadMapFile(m_StreamFolder + base, fileName);
        for (ZELDWORD i = 0; i < m_MaterialPaths.GetSize() && material.texture == nullptr; ++i)
        {
            std::string folder = m_MaterialPaths[i]->GetString();
            if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
                folder.push_back('/');
            material.texture = LoadMapFile(folder + base, fileName);
        }
    }
    if (material.texture == nullptr)
    {
        // A material the engine already knows by that name (or finds through its callback).
        material.texture = m_pEngine->GetMaterial(fileName.c_str());
        if (material.texture != nullptr)
            material.texture->AddRef();
    }
    if (material.texture == nullptr)
    {
        Log(Format("Could not open material '%s'!", fileName), ZEL_MSG_WARNING, ZEL_PRI_NORMAL);
        return;
    }
    // A textured material is lit in grey, so that the texture keeps its own colours.
    for (Color4* c : {&material.ambient, &material.diffuse, &material.specular})
    {
        const float grey = (c->r + c->g + c->b) / 3.0f;
        c->r = c->g = c->b = grey;
    }
}

void CZel3DSWalk::RebuildTextureMatrix()
{
    const CZel3DSMaterial& m = *m_pCurrentMaterial;
    if (m.texture == nullptr || m.texture->GetTextureCount() == 0)
        return;
    // T(0.5, 0.5) × S(s, t) × R × T(-sOffset, tOffset) × T(-0.5, -0.5): the centre to the
    // origin, the offsets, the turn, the scale, and back.
    float toCentre[16], offset[16], rotation[16], scale[16], back[16];
    MatrixIdentity(toCentre);
    toCentre[12] = -0.5f;
    toCentre[13] = -0.5f;
    MatrixIdentity(offset);
    offset[12] = -m.sOffset;
    offset[13] = m.tOffset;
    MatrixRotationAxis(VTriple{0.0f, 0.0f, 1.0f}, m.mapAngle * 3.1415927f / 180.0f, rotation);
    MatrixIdentity(scale);
    scale[0] = m.sScale;
    scale[5] = m.tScale;
    MatrixIdentity(back);
    back[12] = 0.5f;
    back[13] = 0.5f;
    float a[16], b[16];
    Then(toCentre, offset, a);
    Then(a, rotation, b);
    Then(b, scale, a);
    Then(a, back, b);
    for (ZELDWORD layer = 0; layer < m.texture->GetTextureCount(); ++layer)
        m.texture->SetTexMatrix(layer, b);
}

CZel3DSMaterial* CZel3DSWalk::FindMaterial(const std::string& name) const
{
    const auto found = m_MaterialsByName.find(name);
    return found != m_MaterialsByName.end() ? found->second : nullptr;
}

CZel3DSStateNode* CZel3DSWalk::StateRecord(const std::string& objectName, CZel3DSMaterial* material)
{
    const std::string key = objectName + kKeySeparator + (material != nullptr ? material->name : std::string());
    const auto found = m_StateNodes.find(key);
    if (found != m_StateNodes.end())
        return found->second.get();

    auto record = std::make_unique<CZel3DSStateNode>();
    record->objectName = objectName;
    record->material = material;
    CZelVStateNode* node = new CZelVStateNode();
    node->SetName(key.c_str());
    if (material != nullptr)
    {
        node->SetAmbient(material->ambient);
        node->SetDiffuse(material->diffuse);
        node->SetSpecular(material->specular);
        if (material->texture != nullptr)
        {
            material->texture->AddRef();
            node->SetMaterial(material->texture);
        }
        if (material->transparency > 0.0f)
        {
            node->SetSrcBlend(ZEL_BLEND_SRC_ALPHA);
            node->SetDstBlend(material->texture != nullptr ? ZEL_BLEND_ONE : ZEL_BLEND_INV_SRC_ALPHA);
            const float alpha = 1.0f - material->transparency;
            Color4 a = node->GetAmbient(), d = node->GetDiffuse(), s = node->GetSpecular();
            a.a = d.a = s.a = alpha;
            node->SetAmbient(a);
            node->SetDiffuse(d);
            node->SetSpecular(s);
        }
    }
    m_pModel->AddState(node);
    record->stateNode = node;
    CZel3DSStateNode* result = record.get();
    m_StateOrder.push_back(result);
    m_StateNodes.emplace(key, std::move(record));
    return result;
}

void CZel3DSWalk::WhitenTexturedStates()
{
    // Only nodes the model still holds: the unused ones were released with their chains.
    for (CZelVStateNode* node = m_pModel->GetFirstStateNode(); node != nullptr; node = node->GetNextState())
    {
        bool ours = false;
        for (const CZel3DSStateNode* record : m_StateOrder)
            ours = ours || record->stateNode == node;
        if (!ours || node->GetMaterial() == nullptr)
            continue;
        node->SetAmbient(Color4{1, 1, 1, 1});
        node->SetDiffuse(Color4{1, 1, 1, 1});
        node->SetSpecular(Color4{1, 1, 1, 1});
    }
}
