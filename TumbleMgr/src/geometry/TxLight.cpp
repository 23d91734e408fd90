// Environment objects and lights: the light's property table, pushing it to the video light, and
// the light's marker drawing.
#include "TxLight.h"

#include <cmath>
#include <cstring>

#include "TxMatrix.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "TxWorldObjectGroup.h"
#include "zelVLight.h"
#include "zelVModel.h"
#include "zelVStateNode.h"

namespace
{

// Keeps a light's editable properties and its video light in step, and draws the light's marker in
// the scene. The property table is first filled from the video light; from then on the getters
// read the table, and each property or matrix change pushes the whole set back through
// ResyncVideoProperties. Direction is the exception: it is worked out from a base direction
// captured at construction and the object's current matrix. Rendering tints the model with the
// diffuse colour and adds a line or a cone according to the video light's type.
constexpr std::uint32_t kEnvHint = 0x20;
// How far from the light the cone's rim is drawn; it is used for the marker alone and not passed
// to the video light.
constexpr float kSpotDistance = 2000.0f;
constexpr float kDirectionLength = 40.0f;
constexpr int kRimVertices = 60;
constexpr float kRimStep = 0.10649458f; // a full turn over 59 steps: the last vertex closes the ring
constexpr float kPi = 3.1415927f;
constexpr float kConeAngles[4] = {0.0f, 1.570795f, 3.14159f, 4.712385f};
// The index is the ELightType value in both directions: SetDefaultProperties turns the type into a
// name and ResyncVideoProperties turns the name back, so the order must follow the enum.
const char* const kLightTypes[3] = {"Omni", "Directional", "Spotlight"};
const char* const kPhysicsProperties[4] = {"Mass", "Elasticity", "StaticFriction", "KineticFriction"};

// Markers need just a position and a colour; the normal and texture coordinates are fixed fillers.
TXVtx3 MarkerVertex(const VTriple& position, const Color4& colour)
{
    return TXVtx3{position, {0.0f, 0.0f, -1.0f}, 0.0f, 0.0f, colour};
}

} // namespace

// --- environment objects ---

CTxEnvObject::CTxEnvObject(float, float, float)
{
    SetHint(kEnvHint);
    CTxObject::DeleteProperty("Perfect Spotlight");
    CTxObject::DeleteProperty("Mass");
    CTxObject::DeleteProperty("Instance");
}

// Hands the pick to the video module for this object's model. Without a model or a video module it
// returns 0xFFFFFFFF and leaves result unwritten.
std::uint32_t CTxEnvObject::FindClosestPolygonByViewport(float x, float y, const VTriple& eye, float projection[16],
                                                         float view[16], float nearPlane, float farPlane,
                                                         ZelFindPolyResult& result)
{
    if (GetModel() == nullptr || GetVideoModule() == nullptr)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(GetVideoModule()->gfxFindClosestPolygonByViewport(
        GetModel(), nullptr, x, y, eye, projection, view, nearPlane, farPlane, nullptr, result, 0));
}

void CTxEnvObject::SetMatrix(const float m[16], int updatePhysics)
{
    if (m == nullptr)
        return;
    // One NaN or infinity rejects the whole matrix before anything is changed, so the model, the
    // stored matrix and the bounds stay consistent with each other.
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return;
    float world[16];
    // The model is given the matrix that GetWorldMatrix derives from m, while the object stores m
    // itself.
    GetWorldMatrix(m, world);
    if (GetModel() != nullptr)
        GetModel()->SetMatrix(GetName(), world, updatePhysics);
    StoreMatrix(m);
    if (GetGroup() != nullptr)
        GetGroup()->CalculateBounds();
    if (GetTemplateGroup() != nullptr)
        GetTemplateGroup()->CalculateBounds();
    // The object's own bounds are requested here just when it has neither kind of group; otherwise
    // the request goes to the groups.
    if (GetGroup() == nullptr && GetTemplateGroup() == nullptr)
        CalculateBounds();
    TrackSimOrientation();
}

// --- lights ---

CTxLight::CTxLight(CZelVLight* light)
    : CTxEnvObject(0.0f, 0.0f, 0.0f), m_pLight(light), m_BaseDirection(VTriple{0.0f, 0.0f, 0.0f})
{
    // Captured once, before any sync. ResyncVideoProperties writes the turned direction back to
    // the light, so reading it again later would apply the object's rotation twice.
    if (light != nullptr)
        m_BaseDirection = light->GetDirection();
    SetDefaultProperties();
}

void CTxLight::SetDefaultProperties()
{
    CZelVLight* light = m_pLight;
    // The light is detached while the table fills. Should a SetProperty call lead to
    // OnPropertyChanged, ResyncVideoProperties then finds no light and cannot overwrite it with
    // fallbacks from a half-filled table. The pointer has to be put back at the end.
    m_pLight = nullptr;
    if (light != nullptr)
    {
        const Color4 ambient = light->GetAmbientColor();
        const Color4 diffuse = light->GetDiffuseColor();
        const Color4 specular = light->GetSpecularColor();
        CTxWorldObject::SetProperty("Red Ambience", CTxVariant(ambient.r));
        CTxWorldObject::SetProperty("Green Ambience", CTxVariant(ambient.g));
        CTxWorldObject::SetProperty("Blue Ambience", CTxVariant(ambient.b));
        CTxWorldObject::SetProperty("Red Diffuse", CTxVariant(diffuse.r));
        CTxWorldObject::SetProperty("Green Diffuse", CTxVariant(diffuse.g));
        CTxWorldObject::SetProperty("Blue Diffuse", CTxVariant(diffuse.b));
        CTxWorldObject::SetProperty("Red Specular", CTxVariant(specular.r));
        CTxWorldObject::SetProperty("Green Specular", CTxVariant(specular.g));
        CTxWorldObject::SetProperty("Blue Specular", CTxVariant(specular.b));
        CTxWorldObject::SetProperty("Cutoff Angle", CTxVariant(light->GetSpotCutoff()));
        CTxWorldObject::SetProperty("Const Atten", CTxVariant(light->GetConstantAttenuation()));
        CTxWorldObject::SetProperty("Linear Atten", CTxVariant(light->GetLinearAttenuation()));
        CTxWorldObject::SetProperty("Quad Atten", CTxVariant(light->GetQuadraticAttenuation()));
        CTxWorldObject::SetProperty("Enabled", CTxVariant(light->GetEnabled() != 0 ? 1 : 0));
        const int type = static_cast<int>(light->GetType());
        // A type outside the name table becomes an empty string variant, which
        // ResyncVideoProperties matches to no name and so leaves the light's type alone.
        CTxVariant lightType = type >= 0 && type < 3 ? CTxVariant(kLightTypes[type]) : CTxVariant(TXVAR_STRING);
        for (int i = 2; i >= 0; --i)
            lightType.AddPossibleValue(CTxVariant(kLightTypes[i]));
        CTxWorldObject::SetProperty("Light Type", lightType);
        CTxObject::SetProperty("SupportsDynamicLighting", CTxVariant(light->GetIlluminateDynamic() != 0 ? 1 : 0));
        CTxObject::SetProperty("SupportsLightMapping", CTxVariant(light->GetIlluminateLightMap() != 0 ? 1 : 0));
    }
    for (const char* name : kPhysicsProperties)
        CTxObject::DeleteProperty(name);
    SetDefaultPropertyDisplayNames();
    m_pLight = light;
}

void CTxLight::SetDefaultPropertyDisplayNames()
{
    CTxWorldObject::SetDefaultPropertyDisplayNames();
    SetPropertyCategory("SupportsDynamicLighting", CZelString("Light Model"));
    SetPropertyDisplayName("SupportsDynamicLighting", "Dynamic");
    SetPropertyCategory("SupportsLightMapping", CZelString("Light Model"));
    SetPropertyDisplayName("SupportsLightMapping", "Light Mapping");
}

// Any change, whatever its name, pushes the full set, so a new property needs no case here, just a
// line in ResyncVideoProperties.
void CTxLight::OnPropertyChanged(const char* name, const CTxVariant& value)
{
    CTxEnvObject::OnPropertyChanged(name, value);
    ResyncVideoProperties();
}

void CTxLight::SetMatrix(const float m[16], int updatePhysics)
{
    CTxEnvObject::SetMatrix(m, updatePhysics);
    // Position and direction both depend on the matrix, so they have to be pushed again after it
    // is stored.
    ResyncVideoProperties();
}

// Reads a property as a float, with missing as the result both when the property is absent and
// when it holds a non-numeric type. A "Cutoff Angle" stored as a string therefore reads as 35.
float CTxLight::Number(const char* name, float missing)
{
    const CTxVariant* value = GetProperty(name);
    if (value == nullptr)
        return missing;
    switch (value->GetType())
    {
    case TXVAR_CHAR:
    case TXVAR_SHORT:
    case TXVAR_LONG:
    case TXVAR_FLOAT:
    case TXVAR_DOUBLE:
    case TXVAR_BOOL:
    case TXVAR_INT64:
        return static_cast<float>(value->AsNumber());
    default:
        return missing;
    }
}

// Each channel falls back separately, and alpha is fixed at 1 since the table has no alpha
// property.
Color4 CTxLight::Colour(const char* red, const char* green, const char* blue, float missing)
{
    return Color4{Number(red, missing), Number(green, missing), Number(blue, missing), 1.0f};
}

int CTxLight::GetEnabled()
{
    // A light without the property counts as enabled, and any non-zero number becomes 1.
    return Number("Enabled", 1.0f) != 0.0f ? 1 : 0;
}
Color4 CTxLight::GetAmbientColor()
{
    return Colour("Red Ambience", "Green Ambience", "Blue Ambience", 0.5f);
}
Color4 CTxLight::GetDiffuseColor()
{
    return Colour("Red Diffuse", "Green Diffuse", "Blue Diffuse", 1.0f);
}
Color4 CTxLight::GetSpecularColor()
{
    return Colour("Red Specular", "Green Specular", "Blue Specular", 1.0f);
}
float CTxLight::GetSpotCutoffAngle()
{
    // In degrees; DrawSpotArea converts it to radians.
    return Number("Cutoff Angle", 35.0f);
}
float CTxLight::GetConstAttenuation()
{
    return Number("Const Atten", 1.0f);
}
float CTxLight::GetLinearAttenuation()
{
    return Number("Linear Atten", 0.0f);
}
float CTxLight::GetQuadraticAttenuation()
{
    return Number("Quad Atten", 0.0f);
}
int CTxLight::GetSupportsDynamicLighting()
{
    return Number("SupportsDynamicLighting", 1.0f) != 0.0f ? 1 : 0;
}
int CTxLight::GetSupportsLightMapping()
{
    return Number("SupportsLightMapping", 1.0f) != 0.0f ? 1 : 0;
}

VTriple CTxLight::GetLightDirection()
{
    if (m_pLight == nullptr)
        return VTriple{0.0f, 0.0f, 0.0f};
    float turn[16];
    MatCopy(turn, GetMatrix());
    // A direction must not pick up the object's position. Without this, a base of (0, -1, 0) on an
    // unrotated object at (10, 0, 0) would come out as (10, -1, 0) before normalising.
    turn[12] = turn[13] = turn[14] = 0.0f;
    VTriple direction;
    MatTransformVertices(&m_BaseDirection, &direction, turn, 1);
    // Removes any scale in the matrix, and DrawSpotArea relies on the unit length.
    VecNormalize(direction);
    return direction;
}

void CTxLight::GetVertexIntensity(Color4* ambient, Color4* diffuse, Color4* specular, const VTriple&,
                                  const VTriple& normal)
{
    // Outputs are optional, and those given are cleared before the light is tested, so the caller
    // gets defined values even without a light. Specular is left at zero in every case.
    const Color4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    if (ambient != nullptr)
        *ambient = zero;
    if (diffuse != nullptr)
        *diffuse = zero;
    if (specular != nullptr)
        *specular = zero;
    if (m_pLight == nullptr)
        return;
    if (ambient != nullptr)
        *ambient = m_pLight->GetAmbientColor();
    if (diffuse != nullptr)
    {
        // For unit vectors this is the cosine of the angle between them: at 60 degrees it is 0.5
        // and halves red, green and blue, while alpha is kept.
        const float facing = VecDot(normal, m_pLight->GetDirection());
        Color4 colour = m_pLight->GetDiffuseColor();
        colour.r *= facing;
        colour.g *= facing;
        colour.b *= facing;
        *diffuse = colour;
    }
}

// Copies the table's current values, plus the position and direction, to the video light. The base
// class is resynced even when there is no light, which includes the time SetDefaultProperties has
// it detached.
void CTxLight::ResyncVideoProperties()
{
    if (m_pLight != nullptr)
    {
        m_pLight->SetEnabled(GetEnabled());
        m_pLight->SetAmbientColor(GetAmbientColor());
        m_pLight->SetDiffuseColor(GetDiffuseColor());
        m_pLight->SetSpecularColor(GetSpecularColor());
        m_pLight->SetSpotCutoff(GetSpotCutoffAngle());
        m_pLight->SetPosition(GetCenter());
        m_pLight->SetDirection(GetLightDirection());
        m_pLight->SetConstantAttenuation(GetConstAttenuation());
        m_pLight->SetLinearAttenuation(GetLinearAttenuation());
        m_pLight->SetQuadraticAttenuation(GetQuadraticAttenuation());
        const CTxVariant* type = GetProperty("Light Type");
        // A missing, non-string or unknown type name changes nothing, so the light keeps its
        // previous type.
        if (type != nullptr && type->GetType() == TXVAR_STRING)
        {
            const CZelString text = type->AsString();
            for (int i = 0; i < 3; ++i)
                if (std::strcmp(text.GetString(), kLightTypes[i]) == 0)
                    m_pLight->SetType(static_cast<zelVideoNamespace::ELightType>(i));
        }
        m_pLight->SetIlluminateDynamic(GetSupportsDynamicLighting());
        m_pLight->SetIlluminateLightMap(GetSupportsLightMapping());
    }
    CTxEnvObject::ResyncVideoProperties();
}

void CTxLight::Render()
{
    CTxVideoModule* video = GetVideoModule();
    // All the checks come before lighting is switched off, so an early return cannot leave it off
    // for whatever is drawn next.
    if (video == nullptr || GetModel() == nullptr || m_pLight == nullptr || GetModel()->GetFirstStateNode() == nullptr)
        return;
    CZelVStateNode* state = GetModel()->GetFirstStateNode();
    const Color4 diffuse = GetDiffuseColor();
    Color4 ambient = state->GetAmbient();
    // Red, green and blue are replaced and the state's own alpha is kept. The tint stays in the
    // first state node after drawing and is refreshed on each call.
    ambient.r = diffuse.r;
    ambient.g = diffuse.g;
    ambient.b = diffuse.b;
    state->SetAmbient(ambient);
    video->gfxEnableLighting(0);
    CTxWorldObject::Render();
    if (m_pLight->GetType() == zelVideoNamespace::ELightType(TXLIGHT_DIRECTIONAL))
        DrawDirection();
    else if (m_pLight->GetType() == zelVideoNamespace::ELightType(TXLIGHT_SPOT))
        DrawSpotArea();
    // Lighting is switched on outright and not restored to an earlier setting, so a caller that
    // had it off must switch it off again.
    video->gfxEnableLighting(1);
}

void CTxLight::DrawDirection()
{
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr)
        return;
    Color4 colour = GetDiffuseColor();
    colour.a = 1.0f;
    const VTriple centre = GetCenter();
    const TXVtx3 line[2] = {MarkerVertex(centre, colour),
                            MarkerVertex(VecAdd(centre, VecScale(GetLightDirection(), -kDirectionLength)), colour)};
    // The push and pop keep the material colours set for this line from reaching later drawing.
    video->gfxPushState();
    video->gfxMaterialColor(TXMATCLR_AMBIENT, colour.r, colour.g, colour.b, 1.0f);
    video->gfxMaterialColor(TXMATCLR_DIFFUSE, colour.r, colour.g, colour.b, 1.0f);
    video->gfxDrawPolygon(TXPOLY_LINES, 2, line);
    video->gfxPopState();
}

void CTxLight::DrawSpotArea()
{
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr || m_pLight == nullptr)
        return;
    Color4 colour = GetDiffuseColor();
    colour.a = 1.0f;
    const VTriple axis = VecScale(GetLightDirection(), -1.0f);
    const float* m = GetMatrix();
    const VTriple far = VecAdd(VTriple{m[12], m[13], m[14]}, VecScale(axis, kSpotDistance));
    const float angle = m_pLight->GetSpotCutoff() * kPi / 180.0f;
    // sin(a) / sin(90 degrees - a) is tan(a), so the cutoff is the half-angle of the cone: 35
    // degrees gives a radius of about 1400 at distance 2000. The radius grows without bound as the
    // cutoff nears 90.
    const float radius = kSpotDistance * std::sin(angle) / std::sin(kPi / 2.0f - angle);
    // Removes from the y axis its part along the cone's axis, leaving a vector at right angles to
    // it. For an axis of (0, -1, 0) nothing is left, so the z axis is used instead; normalising a
    // near-zero vector would give no usable direction.
    VTriple side = VecSubtract(VTriple{0.0f, 1.0f, 0.0f}, VecScale(axis, axis.y));
    if (VecDot(side, side) < 0.000001f)
        side = VecSubtract(VTriple{0.0f, 0.0f, 1.0f}, VecScale(axis, axis.z));
    VecNormalize(side);
    // The axis and side are perpendicular unit vectors, so their cross product is one too and
    // rimPoint traces a true circle.
    const VTriple other = VecCross(axis, side);
    auto rimPoint = [&](float t)
    { return VecAdd(far, VecScale(VecAdd(VecScale(side, std::cos(t)), VecScale(other, std::sin(t))), radius)); };
    TXVtx3 rim[kRimVertices];
    for (int i = 0; i < kRimVertices; ++i)
        rim[i] = MarkerVertex(rimPoint(static_cast<float>(i) * kRimStep), colour);
    video->gfxDrawPolygon(TXPOLY_LINE_STRIP, kRimVertices, rim);
    TXVtx3 cone[8];
    for (int i = 0; i < 4; ++i)
    {
        // Rim points alternate with the light's position, so the single strip returns to the apex
        // between rim points and draws four edges a quarter turn apart.
        cone[2 * i] = MarkerVertex(rimPoint(kConeAngles[i]), colour);
        cone[2 * i + 1] = MarkerVertex(m_pLight->GetPosition(), colour);
    }
    video->gfxDrawPolygon(TXPOLY_LINE_STRIP, 8, cone);
}
