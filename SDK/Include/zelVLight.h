// A light source of a model: kind, three colours, position, direction, spot cut-off and
// attenuation, an on switch, and whether it takes part in real-time lighting and in baked light
// maps. A driver derives its device light from this class and keeps it in step through Clear,
// UpdateSoftShadows and SetModifiedFlag; every setter calls SetModifiedFlag(1) through its slot.
//
// The direction points from the lit scene toward the light: a directional light shines along
// its negation and a spot light's cone axis is its negation.
#pragma once

#include "zelMathTypes.h"
#include "zelObject.h"
#include "zelTypes.h"

class CZelChunkSet;
class CZelVContext;
class CZelVModel;
class CZelVStateNode;
class CZelVideoEngine;

namespace zelVideoNamespace
{
enum ELightType : int
{
    ZEL_LIGHT_POINT = 0,
    ZEL_LIGHT_DIRECTIONAL = 1,
    ZEL_LIGHT_SPOT = 2,
};
} // namespace zelVideoNamespace

// Records of a light's chunk set inside a model file, in the order Save writes them.
constexpr ZELDWORD ZEL_CHUNK_LIGHT = 0xC0000130u;
constexpr ZELDWORD ZEL_CHUNK_LIGHT_TYPE = 0xC0000131u;
constexpr ZELDWORD ZEL_CHUNK_LIGHT_DYNAMIC = 0xC0000138u;
constexpr ZELDWORD ZEL_CHUNK_LIGHT_LIGHTMAP = 0xC0000139u;
constexpr ZELDWORD ZEL_CHUNK_LIGHT_AMBIENT = 0xC0000132u;
constexpr ZELDWORD ZEL_CHUNK_LIGHT_DIFFUSE = 0xC0000133u;
constexpr ZELDWORD ZEL_CHUNK_LIGHT_SPECULAR = 0xC0000134u;
constexpr ZELDWORD ZEL_CHUNK_LIGHT_POSITION = 0xC0000135u;
constexpr ZELDWORD ZEL_CHUNK_LIGHT_DIRECTION = 0xC0000136u;
constexpr ZELDWORD ZEL_CHUNK_LIGHT_CUTOFF = 0xC0000137u;
constexpr ZELDWORD ZEL_CHUNK_LIGHT_CONSTANT = 0xC000013Au;
constexpr ZELDWORD ZEL_CHUNK_LIGHT_LINEAR = 0xC000013Bu;
constexpr ZELDWORD ZEL_CHUNK_LIGHT_QUADRATIC = 0xC000013Cu;

class ZEL_API CZelVLight : public CZelObject
{
public:
    // Defaults (Clear): enabled point light at the origin, black colours, direction (0, -1, 0),
    // no cut-off, attenuation 1, 0, 0, both illuminate switches on, modified.
    CZelVLight(CZelVideoEngine* engine, CZelVContext* context);
    CZelVLight(CZelVideoEngine* engine, CZelVContext* context, const CZelVLight& source);
    // Copy only when the source is not null.
    CZelVLight(CZelVideoEngine* engine, CZelVContext* context, const CZelVLight* source);
    // Every field, the switches and the modified flag included.
    CZelVLight(const CZelVLight& other);
    // Copy.
    CZelVLight& operator=(const CZelVLight& other);
    ~CZelVLight() override = default;

    int AddRef() override { return CZelObject::AddRef(); }

    virtual void Clear();
    // Enabled, type, colours, position, direction, cut-off and attenuations; the illuminate
    // switches and the modified flag stay as they are.
    virtual void Copy(const CZelVLight& source);
    virtual int GetEnabled() const { return m_bEnabled; }
    virtual void SetEnabled(int enabled);
    virtual zelVideoNamespace::ELightType GetType() const { return m_eType; }
    // Making a light directional while its direction is shorter than 0.01 resets the direction
    // to (0, -1, 0); a longer one is kept as it is.
    virtual void SetType(zelVideoNamespace::ELightType type);
    virtual int GetIlluminateDynamic() const { return m_bIlluminateDynamic; }
    virtual void SetIlluminateDynamic(int illuminate);
    virtual int GetIlluminateLightMap() const { return m_bIlluminateLightMap; }
    virtual void SetIlluminateLightMap(int illuminate);
    virtual Color4 GetAmbientColor() const { return m_Ambient; }
    virtual void SetAmbientColor(const Color4& colour);
    virtual Color4 GetDiffuseColor() const { return m_Diffuse; }
    virtual void SetDiffuseColor(const Color4& colour);
    virtual Color4 GetSpecularColor() const { return m_Specular; }
    virtual void SetSpecularColor(const Color4& colour);
    virtual VTriple GetPosition() const { return m_Position; }
    virtual void SetPosition(const VTriple& position);
    virtual VTriple GetDirection() const { return m_Direction; }
    virtual void SetDirection(const VTriple& direction);
    // Half-angle of a spot light's cone, in degrees.
    virtual float GetSpotCutoff() const { return m_fSpotCutoff; }
    virtual void SetSpotCutoff(float degrees);
    virtual float GetConstantAttenuation() const { return m_fConstant; }
    virtual void SetConstantAttenuation(float value);
    virtual float GetLinearAttenuation() const { return m_fLinear; }
    virtual void SetLinearAttenuation(float value);
    virtual float GetQuadraticAttenuation() const { return m_fQuadratic; }
    virtual void SetQuadraticAttenuation(float value);
    // Nothing in the base.
    virtual void UpdateSoftShadows() {}
    virtual int IsModified() const { return m_bModified; }
    virtual void SetModifiedFlag(int modified) { m_bModified = modified; }

    // 0 when the colours, position, direction, cut-off and attenuations are exactly equal, else
    // 1; enabled, type and the switches are not compared.
    int Compare(const CZelVLight& other) const;
    // The light's chunk set (tag 0xC0000130), a new set the caller deletes. The enabled and
    // modified flags are not written.
    CZelChunkSet* Save() const;
    // One record of the light's chunk set onto this light through its setter: 1 when taken, 0
    // for another tag or a size that does not fit the record.
    int ReadRecord(ZELDWORD tag, const void* data, ZELDWORD size);

    CZelVideoEngine* GetVideoEngine() const { return m_pEngine; }
    CZelVContext* GetContext() const { return m_pContext; }

    // The light's colour at a vertex of the model's subdivision of that name, for point lights
    // (zelVModelPickLight.cpp): one ray from the light through the model's octree (flags 1 and 2
    // added to the given ones). Another subdivision nearer the light than the vertex shadows it
    // (the ambient colour); otherwise ambient plus attenuated diffuse, clamped to 0..1. 0 with
    // the colour untouched for other lights and when the ray meets nothing (as without octree).
    int CalculateVertexIntensity(CZelVModel* model, CZelVStateNode* state, const VTriple& position,
                                 const VTriple& normal, const char* subdivisionName, Color4& colour, ZELDWORD flags);

protected:
    int CalculateVertexIntensity_PointSource(CZelVModel* model, const VTriple& position, const VTriple& normal,
                                             const char* subdivisionName, Color4& colour, ZELDWORD flags);

    CZelVideoEngine* m_pEngine = nullptr;
    CZelVContext* m_pContext = nullptr;
    int m_bEnabled = 1;
    zelVideoNamespace::ELightType m_eType = zelVideoNamespace::ZEL_LIGHT_POINT;
    int m_bIlluminateDynamic = 1;
    int m_bIlluminateLightMap = 1;
    int m_bModified = 0;
    Color4 m_Ambient{0, 0, 0, 0};
    Color4 m_Diffuse{0, 0, 0, 0};
    Color4 m_Specular{0, 0, 0, 0};
    VTriple m_Position{0, 0, 0};
    VTriple m_Direction{0, -1, 0};
    float m_fSpotCutoff = 0;
    float m_fConstant = 1;
    float m_fLinear = 0;
    float m_fQuadratic = 0;
};
