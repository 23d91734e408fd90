/*
 * Holds the state of one light: type, colours, position, direction, spot cutoff, attenuation and
 * the switches for what it illuminates. The setters store a value and raise the modified flag, so
 * a user of the light can tell that it changed. Save writes the persistent part as tagged records,
 * and ReadRecord takes such records back one at a time through the same setters, so loaded values
 * raise the flag as well. Copy and Compare each work on a subset of the fields, and neither stands
 * for the full state.
 */
#include "zelVLight.h"

#include <cstring>

#include "zelChunk.h"
#include "zelChunkSet.h"

using namespace zelVideoNamespace;

CZelVLight::CZelVLight(CZelVideoEngine* engine, CZelVContext* context) : m_pEngine(engine), m_pContext(context)
{
    CZelVLight::Clear();
}

CZelVLight::CZelVLight(CZelVideoEngine* engine, CZelVContext* context, const CZelVLight& source)
    : CZelVLight(engine, context)
{
    // The delegated constructor has already set the defaults and raised the modified flag. Copy
    // lays its fields over them, and the illumination switches keep their default of 1.
    Copy(source);
}

CZelVLight::CZelVLight(CZelVideoEngine* engine, CZelVContext* context, const CZelVLight* source)
    : CZelVLight(engine, context)
{
    if (source != nullptr)
        Copy(*source);
}

// Unlike Copy, this takes over the engine, the context, the illumination switches and the modified
// flag as they stand. The CZelObject base starts fresh instead of being copied from the source.
CZelVLight::CZelVLight(const CZelVLight& other)
    : CZelObject(), m_pEngine(other.m_pEngine), m_pContext(other.m_pContext), m_bEnabled(other.m_bEnabled),
      m_eType(other.m_eType), m_bIlluminateDynamic(other.m_bIlluminateDynamic),
      m_bIlluminateLightMap(other.m_bIlluminateLightMap), m_bModified(other.m_bModified), m_Ambient(other.m_Ambient),
      m_Diffuse(other.m_Diffuse), m_Specular(other.m_Specular), m_Position(other.m_Position),
      m_Direction(other.m_Direction), m_fSpotCutoff(other.m_fSpotCutoff), m_fConstant(other.m_fConstant),
      m_fLinear(other.m_fLinear), m_fQuadratic(other.m_fQuadratic)
{
}

CZelVLight& CZelVLight::operator=(const CZelVLight& other)
{
    if (this != &other)
        Copy(other);
    return *this;
}

void CZelVLight::Clear()
{
    m_bEnabled = 1;
    m_eType = ZEL_LIGHT_POINT;
    m_bIlluminateDynamic = 1;
    m_bIlluminateLightMap = 1;
    m_bModified = 0;
    m_Ambient = m_Diffuse = m_Specular = Color4{0, 0, 0, 0};
    m_Position = VTriple{0, 0, 0};
    // A unit vector straight down the y axis, so a later switch to directional finds a usable
    // direction.
    m_Direction = VTriple{0, -1, 0};
    m_fSpotCutoff = 0;
    // With linear and quadratic at 0, the usual attenuation divisor is 1 at any distance, so a
    // fresh light does not fade.
    m_fConstant = 1;
    m_fLinear = 0;
    m_fQuadratic = 0;
    SetModifiedFlag(1);
}

void CZelVLight::Copy(const CZelVLight& source)
{
    m_bEnabled = source.m_bEnabled;
    m_eType = source.m_eType;
    m_Ambient = source.m_Ambient;
    m_Diffuse = source.m_Diffuse;
    m_Specular = source.m_Specular;
    m_Position = source.m_Position;
    m_Direction = source.m_Direction;
    m_fSpotCutoff = source.m_fSpotCutoff;
    m_fConstant = source.m_fConstant;
    m_fLinear = source.m_fLinear;
    m_fQuadratic = source.m_fQuadratic;
}

void CZelVLight::SetEnabled(int enabled)
{
    m_bEnabled = enabled;
    SetModifiedFlag(1);
}

void CZelVLight::SetType(ELightType type)
{
    m_eType = type;
    if (type == ZEL_LIGHT_DIRECTIONAL)
    {
        const VTriple& d = m_Direction;
        // A directional light needs a direction of real length. Squared lengths are compared,
        // which spares a root: (0, 0, 0.005) gives 0.000025, below 0.0001, and is replaced by
        // straight down, while (0, 0, 0.02) gives 0.0004 and stays.
        if (d.x * d.x + d.y * d.y + d.z * d.z < 0.01f * 0.01f)
            m_Direction = VTriple{0, -1, 0};
    }
    SetModifiedFlag(1);
}

void CZelVLight::SetIlluminateDynamic(int illuminate)
{
    m_bIlluminateDynamic = illuminate;
    SetModifiedFlag(1);
}

void CZelVLight::SetIlluminateLightMap(int illuminate)
{
    m_bIlluminateLightMap = illuminate;
    SetModifiedFlag(1);
}

void CZelVLight::SetAmbientColor(const Color4& colour)
{
    m_Ambient = colour;
    SetModifiedFlag(1);
}

void CZelVLight::SetDiffuseColor(const Color4& colour)
{
    m_Diffuse = colour;
    SetModifiedFlag(1);
}

void CZelVLight::SetSpecularColor(const Color4& colour)
{
    m_Specular = colour;
    SetModifiedFlag(1);
}

void CZelVLight::SetPosition(const VTriple& position)
{
    m_Position = position;
    SetModifiedFlag(1);
}

void CZelVLight::SetDirection(const VTriple& direction)
{
    m_Direction = direction;
    SetModifiedFlag(1);
}

void CZelVLight::SetSpotCutoff(float degrees)
{
    m_fSpotCutoff = degrees;
    SetModifiedFlag(1);
}

void CZelVLight::SetConstantAttenuation(float value)
{
    m_fConstant = value;
    SetModifiedFlag(1);
}

void CZelVLight::SetLinearAttenuation(float value)
{
    m_fLinear = value;
    SetModifiedFlag(1);
}

void CZelVLight::SetQuadraticAttenuation(float value)
{
    m_fQuadratic = value;
    SetModifiedFlag(1);
}

namespace
{

bool SameColour(const Color4& a, const Color4& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool SameTriple(const VTriple& a, const VTriple& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

// Returns 0 for equal and 1 for different, with no ordering between lights. Only colours,
// placement, cutoff and attenuation count, so two lights that differ just in type or in a switch
// compare as equal. Floats are matched exactly, and a NaN in a compared field makes a light differ
// even from itself.
int CZelVLight::Compare(const CZelVLight& other) const
{
    const bool equal = SameColour(m_Ambient, other.m_Ambient) && SameColour(m_Diffuse, other.m_Diffuse) &&
                       SameColour(m_Specular, other.m_Specular) && SameTriple(m_Position, other.m_Position) &&
                       SameTriple(m_Direction, other.m_Direction) && m_fSpotCutoff == other.m_fSpotCutoff &&
                       m_fConstant == other.m_fConstant && m_fLinear == other.m_fLinear &&
                       m_fQuadratic == other.m_fQuadratic;
    return equal ? 0 : 1;
}

// The set is allocated here and handed to the caller. The sizes must stay in step with ReadRecord,
// which refuses any other: 4 for a single value, 12 for a vector of three floats, 16 for a colour
// of four. The enabled state is not written.
CZelChunkSet* CZelVLight::Save() const
{
    CZelChunkSet* set = new CZelChunkSet(static_cast<const char*>(nullptr), ZEL_CHUNK_LIGHT);
    const ZELDWORD type = ZELDWORD(m_eType);
    const ZELDWORD dynamic = ZELDWORD(m_bIlluminateDynamic);
    const ZELDWORD lightMap = ZELDWORD(m_bIlluminateLightMap);
    set->Append(4, ZEL_CHUNK_LIGHT_TYPE, nullptr, ZELVAR_LONG, &type);
    set->Append(4, ZEL_CHUNK_LIGHT_DYNAMIC, nullptr, ZELVAR_BOOL, &dynamic);
    set->Append(4, ZEL_CHUNK_LIGHT_LIGHTMAP, nullptr, ZELVAR_BOOL, &lightMap);
    set->Append(16, ZEL_CHUNK_LIGHT_AMBIENT, nullptr, ZELVAR_FLOAT, &m_Ambient);
    set->Append(16, ZEL_CHUNK_LIGHT_DIFFUSE, nullptr, ZELVAR_FLOAT, &m_Diffuse);
    set->Append(16, ZEL_CHUNK_LIGHT_SPECULAR, nullptr, ZELVAR_FLOAT, &m_Specular);
    set->Append(12, ZEL_CHUNK_LIGHT_POSITION, nullptr, ZELVAR_FLOAT, &m_Position);
    set->Append(12, ZEL_CHUNK_LIGHT_DIRECTION, nullptr, ZELVAR_FLOAT, &m_Direction);
    set->Append(4, ZEL_CHUNK_LIGHT_CUTOFF, nullptr, ZELVAR_FLOAT, &m_fSpotCutoff);
    set->Append(4, ZEL_CHUNK_LIGHT_CONSTANT, nullptr, ZELVAR_FLOAT, &m_fConstant);
    set->Append(4, ZEL_CHUNK_LIGHT_LINEAR, nullptr, ZELVAR_FLOAT, &m_fLinear);
    set->Append(4, ZEL_CHUNK_LIGHT_QUADRATIC, nullptr, ZELVAR_FLOAT, &m_fQuadratic);
    return set;
}

// Returns 1 when the record was taken. An unknown tag, missing data or a wrong size gives 0 and
// leaves the light unchanged.
int CZelVLight::ReadRecord(ZELDWORD tag, const void* data, ZELDWORD size)
{
    // Each record is taken only at its own size, so a short record never reads past its data.
    auto fits = [&](ZELDWORD wanted) { return data != nullptr && size == wanted; };
    switch (tag)
    {
    case ZEL_CHUNK_LIGHT_TYPE:
    case ZEL_CHUNK_LIGHT_DYNAMIC:
    case ZEL_CHUNK_LIGHT_LIGHTMAP:
    {
        if (!fits(4))
            return 0;
        const int value = int(zelLoadLE32(data));
        if (tag == ZEL_CHUNK_LIGHT_TYPE)
            SetType(ELightType(value));
        else if (tag == ZEL_CHUNK_LIGHT_DYNAMIC)
            SetIlluminateDynamic(value);
        else
            SetIlluminateLightMap(value);
        return 1;
    }
    case ZEL_CHUNK_LIGHT_AMBIENT:
    case ZEL_CHUNK_LIGHT_DIFFUSE:
    case ZEL_CHUNK_LIGHT_SPECULAR:
    {
        if (!fits(16))
            return 0;
        Color4 colour;
        // Copied as bytes, since data need not be aligned for floats.
        std::memcpy(&colour, data, 16);
        if (tag == ZEL_CHUNK_LIGHT_AMBIENT)
            SetAmbientColor(colour);
        else if (tag == ZEL_CHUNK_LIGHT_DIFFUSE)
            SetDiffuseColor(colour);
        else
            SetSpecularColor(colour);
        return 1;
    }
    case ZEL_CHUNK_LIGHT_POSITION:
    case ZEL_CHUNK_LIGHT_DIRECTION:
    {
        if (!fits(12))
            return 0;
        VTriple v;
        std::memcpy(&v, data, 12);
        if (tag == ZEL_CHUNK_LIGHT_POSITION)
            SetPosition(v);
        else
            SetDirection(v);
        return 1;
    }
    case ZEL_CHUNK_LIGHT_CUTOFF:
    case ZEL_CHUNK_LIGHT_CONSTANT:
    case ZEL_CHUNK_LIGHT_LINEAR:
    case ZEL_CHUNK_LIGHT_QUADRATIC:
    {
        if (!fits(4))
            return 0;
        float value;
        std::memcpy(&value, data, 4);
        if (tag == ZEL_CHUNK_LIGHT_CUTOFF)
            SetSpotCutoff(value);
        else if (tag == ZEL_CHUNK_LIGHT_CONSTANT)
            SetConstantAttenuation(value);
        else if (tag == ZEL_CHUNK_LIGHT_LINEAR)
            SetLinearAttenuation(value);
        else
            SetQuadraticAttenuation(value);
        return 1;
    }
    default: return 0;
    }
}
