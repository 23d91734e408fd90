// Material handles and material records.
#include "TxMaterial.h"

#include "TumbleMgr.h"
#include "TxZelVideoModule.h"
#include "zelVMaterial.h"
#include "zelVTexture.h"
#include "zelVideoEngine.h"

namespace
{

// Wraps an engine material and its textures in reference-counted handles, and copies small
// material records. A new handle gets its material from the engine behind the video module; if the
// module is of another kind or has no engine, the handle holds null, its getters return fallbacks
// and its setters skip the engine. The handle keeps its own list of texture wrappers by layer
// beside the engine's textures, and SetTexture updates both.
CZelVMaterial* NewEngineMaterial()
{
    auto* module = dynamic_cast<CTxZelVideoModule*>(TumbleMgr_GetVideoModule());
    CZelVideoEngine* engine = module != nullptr ? module->GetInternalEngine() : nullptr;
    return engine != nullptr ? engine->CreateMaterial(nullptr, nullptr, nullptr) : nullptr;
}

// What the colour getters return when there is no engine material.
const Color4 kNoColour{0, 0, 0, 0};

} // namespace

CTxMaterial::CTxMaterial() : m_pMaterial(NewEngineMaterial()) {}

CTxMaterial::CTxMaterial(CZelVMaterial* material) : m_pMaterial(material)
{
    if (material == nullptr)
        return;
    // The material belongs to the caller, so the handle takes its own reference to balance the
    // Release in the destructor.
    material->AddRef();
    for (ZELDWORD layer = 0; layer < material->GetTextureCount(); ++layer)
    {
        CZelVTexture* texture = material->GetTexture(layer);
        // An empty layer still adds a null entry, which keeps list positions equal to layer
        // numbers.
        m_Textures.Add(texture != nullptr ? new CTxTexture(texture) : nullptr);
    }
}

CTxMaterial::~CTxMaterial()
{
    // The list holds the handle's references, so they must be released before it is cleared.
    for (ZELDWORD i = 0; i < m_Textures.GetSize(); ++i)
        if (m_Textures[i] != nullptr)
            m_Textures[i]->Release();
    m_Textures.ClearAndFreeHeap();
    if (m_pMaterial != nullptr)
        m_pMaterial->Release();
}

CTxTexture* CTxMaterial::CreateTexture(ZELDWORD width, ZELDWORD height, ZELDWORD bitsPerPixel, const void* bits)
{
    if (m_pMaterial == nullptr)
        return nullptr;
    CZelVTexture* texture = m_pMaterial->CreateTexture(width, height, bitsPerPixel, bits);
    if (texture == nullptr)
        return nullptr;
    auto* wrapper = new CTxTexture(texture);
    // Drops the reference from creation, leaving the wrapper to keep the texture alive. The caller
    // owns the returned wrapper, and no layer uses it until SetTexture is called.
    texture->Release();
    return wrapper;
}

CTxTexture* CTxMaterial::GetTexture(ZELDWORD layer)
{
    // The pointer is lent without an added reference.
    return layer < m_Textures.GetSize() ? m_Textures[layer] : nullptr;
}

void CTxMaterial::SetTexture(ZELDWORD layer, CTxTexture* texture)
{
    if (m_pMaterial != nullptr)
        m_pMaterial->SetTexture(layer, texture != nullptr ? texture->GetInternalData() : nullptr);
    // Fills any gap with nulls: setting layer 2 on an empty list makes three entries.
    while (m_Textures.GetSize() <= layer)
        m_Textures.Add(nullptr);
    // The new reference first: setting the wrapper that is there keeps it.
    if (texture != nullptr)
        texture->AddRef();
    if (m_Textures[layer] != nullptr)
        m_Textures[layer]->Release();
    m_Textures[layer] = texture;
}

ZELDWORD CTxMaterial::GetTextureCount()
{
    // Counts the engine's layers, not the wrapper list, so it is 0 without a material even after
    // SetTexture has grown the list.
    return m_pMaterial != nullptr ? m_pMaterial->GetTextureCount() : 0;
}

Color4 CTxMaterial::GetAmbientColor()
{
    return m_pMaterial != nullptr ? m_pMaterial->GetAmbientColor() : kNoColour;
}

void CTxMaterial::SetAmbientColor(const Color4& colour)
{
    if (m_pMaterial != nullptr)
        m_pMaterial->SetAmbientColor(colour);
}

Color4 CTxMaterial::GetDiffuseColor()
{
    return m_pMaterial != nullptr ? m_pMaterial->GetDiffuseColor() : kNoColour;
}

void CTxMaterial::SetDiffuseColor(const Color4& colour)
{
    if (m_pMaterial != nullptr)
        m_pMaterial->SetDiffuseColor(colour);
}

Color4 CTxMaterial::GetSpecularColor()
{
    return m_pMaterial != nullptr ? m_pMaterial->GetSpecularColor() : kNoColour;
}

void CTxMaterial::SetSpecularColor(const Color4& colour)
{
    if (m_pMaterial != nullptr)
        m_pMaterial->SetSpecularColor(colour);
}

CTxMaterialData::CTxMaterialData(const CTxMaterialData* other)
{
    Copy(other);
}

// The base is default-constructed, so the name reaches the new record through Copy.
CTxMaterialData::CTxMaterialData(const CTxMaterialData& other) : CZelObject()
{
    Copy(&other);
}

CTxMaterialData& CTxMaterialData::operator=(const CTxMaterialData& other)
{
    Copy(&other);
    return *this;
}

void CTxMaterialData::Copy(const CTxMaterialData* other)
{
    if (other == nullptr || other == this)
        return;
    SetName(other->GetName());
    m_nNumber = other->m_nNumber;
    // The pointer itself is copied, so both records refer to the same data.
    m_pData = other->m_pData;
}
