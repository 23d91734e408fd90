// The game core's handle on a video-engine material, for the editor's material tools and the level
// reader: its texture layers (one CTxTexture wrapper per layer) and its three colours. All the
// material's data stay in the video engine. CTxMaterialData is a small named record that travels
// with materials between modules.
//
// A handle holds one reference on its material and one on every wrapper in its list; the list may
// hold nulls for layers never set. Used by one thread at a time (the editor's or the loader's).
#pragma once

#include <cstdint>

#include "TxObject.h"
#include "TxRecords.h"
#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelObject.h"

class CZelVMaterial;

class TX_API CTxMaterial : public CTxObject
{
public:
    // A new, unnamed material of the installed video module's engine (none without a module that
    // reaches an engine); no wrappers.
    CTxMaterial();
    // Keeps the material with a reference and wraps each of its texture layers, in layer order.
    explicit CTxMaterial(CZelVMaterial* material);
    // Releases every wrapper, then the material.
    ~CTxMaterial() override;

    CZelVMaterial* GetInternalData() const { return m_pMaterial; }

    // A new wrapper over a texture the material makes from the raw bits, holding its only
    // reference; not placed in a layer (SetTexture does that). Null without a material.
    virtual CTxTexture* CreateTexture(ZELDWORD width, ZELDWORD height, ZELDWORD bitsPerPixel, const void* bits);
    // The layer's wrapper, or null past the end of the list.
    virtual CTxTexture* GetTexture(ZELDWORD layer);
    // Sets the material's layer to the wrapper's texture, grows the list to layer + 1 entries
    // (nulls between), releases the wrapper that was there and keeps the new one with a reference.
    virtual void SetTexture(ZELDWORD layer, CTxTexture* texture);
    // The material's number of layers (not the length of the wrapper list).
    virtual ZELDWORD GetTextureCount();
    // The material's colours; it keeps each component within 0 to 1.
    virtual Color4 GetAmbientColor();
    virtual void SetAmbientColor(const Color4& colour);
    virtual Color4 GetDiffuseColor();
    virtual void SetDiffuseColor(const Color4& colour);
    virtual Color4 GetSpecularColor();
    virtual void SetSpecularColor(const Color4& colour);

private:
    CZelVMaterial* m_pMaterial;         // one reference
    T_ZELArray<CTxTexture*> m_Textures; // one reference per non-null entry
};

// A name, a number and a pointer-sized value, copied together; the core gives them no meaning.
class TX_API CTxMaterialData : public CZelObject
{
public:
    CTxMaterialData() = default;
    // A copy of the other record, or an empty one for null.
    explicit CTxMaterialData(const CTxMaterialData* other);
    CTxMaterialData(const CTxMaterialData& other);
    CTxMaterialData& operator=(const CTxMaterialData& other);
    // Takes the other's name and values; nothing for null.
    void Copy(const CTxMaterialData* other);

    std::int32_t GetNumber() const { return m_nNumber; }
    void SetNumber(std::int32_t number) { m_nNumber = number; }
    void* GetData() const { return m_pData; }
    void SetData(void* data) { m_pData = data; }

private:
    std::int32_t m_nNumber = 0;
    void* m_pData = nullptr;
};
