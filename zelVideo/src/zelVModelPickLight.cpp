// A point light's colour at one vertex, with one shadow ray cast through the model's octree.
#include <cmath>
#include <cstring>

#include "zelMath.h"
#include "zelVFindPoly.h"
#include "zelVLight.h"
#include "zelVMath.h"
#include "zelVModel.h"

using namespace zelVideoNamespace;

namespace
{
// Infinity (a zero attenuation) clamps to 1 and NaN (infinity times zero) to 0, so no colour
// ever carries either.
float Clamp01(float v)
{
    // NaN fails both comparisons below and would come out unchanged, so it has to be caught first.
    if (std::isnan(v))
        return 0.0f;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
} // namespace

int CZelVLight::CalculateVertexIntensity(CZelVModel* model, CZelVStateNode* /*state*/, const VTriple& position,
                                         const VTriple& normal, const char* subdivisionName, Color4& colour,
                                         ZELDWORD flags)
{
    if (GetType() != ZEL_LIGHT_POINT)
        return 0;
    return CalculateVertexIntensity_PointSource(model, position, normal, subdivisionName, colour, flags);
}

// Returns 1 when a colour was written. On 0, for a null model or a ray that finds no polygon, the
// caller's colour is left as it was.
int CZelVLight::CalculateVertexIntensity_PointSource(CZelVModel* model, const VTriple& position, const VTriple& normal,
                                                     const char* subdivisionName, Color4& colour, ZELDWORD flags)
{
    if (model == nullptr)
        return 0;
    const VTriple light = GetPosition();
    VTriple d{position.x - light.x, position.y - light.y, position.z - light.z};
    const float squared = VectorDotProduct(d, d);
    float distance = 0.0f;
    // A vertex practically at the light has no usable direction; skipping the division avoids a
    // huge scale factor, and distance stays 0, so only the constant attenuation counts.
    if (squared >= 0.00001f)
    {
        distance = std::sqrt(squared);
        const float k = InvSqrt(squared);
        d = VTriple{d.x * k, d.y * k, d.z * k};
    }
    // The direction runs from light to vertex, hence the minus: a unit normal facing the light
    // gives 1, one facing away goes negative and is cut to 0 below.
    const float cosine = -VectorDotProduct(normal, d);

    ZelFindPolyIn query;
    query.origin = light;
    query.direction = d;
    // In the octree's search these flags skip faces whose state has an ambient or diffuse alpha
    // below 1, and ignore displaced subdivisions, so neither casts a shadow.
    query.flags = flags | ZEL_FINDPOLY_OPAQUE_ONLY | ZEL_FINDPOLY_OCTREE_ONLY;
    ZelFindPolyResult hit;
    if (!model->FindClosestPolygon(query, hit))
        return 0;

    const Color4 ambient = GetAmbientColor();
    const bool otherPart = hit.subdivisionName != nullptr &&
                           (subdivisionName == nullptr || std::strcmp(hit.subdivisionName, subdivisionName) != 0);
    // The margin absorbs rounding around the vertex's own surface: at distance 10 another part hit
    // at 9.98 shadows, one at 9.995 does not. Hits on the vertex's own part never do.
    if (distance - 0.01f > hit.distance && otherPart)
    {
        colour = ambient;
        return 1;
    }
    // With constant 1, linear 0 and quadratic 0.01, a distance of 10 gives 1 / (1 + 1) = 0.5.
    const float a = 1.0f / (GetQuadraticAttenuation() * distance * distance + GetLinearAttenuation() * distance +
                            GetConstantAttenuation());
    const Color4 diffuse = GetDiffuseColor();
    auto lit = [a, cosine](float ambientPart, float diffusePart) {
        float term = a * std::fmax(0.0f, diffusePart * cosine);
        // A zero attenuation gives infinity times zero for an unlit component: no light.
        if (std::isnan(term))
            term = 0.0f;
        return Clamp01(ambientPart + term);
    };
    colour.r = lit(ambient.r, diffuse.r);
    colour.g = lit(ambient.g, diffuse.g);
    colour.b = lit(ambient.b, diffuse.b);
    colour.a = lit(ambient.a, diffuse.a);
    return 1;
}
