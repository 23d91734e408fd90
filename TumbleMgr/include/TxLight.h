// The level's lights as world objects. A CTxEnvObject is a world object of the level's
// environment: no physics, placed only by its matrix. A CTxLight stands for one video light of the
// level model (borrowed, never freed): it keeps the light's settings as object properties, pushes
// every property or matrix change to the video light at once, and draws a marker (its model tinted
// in the light's colour, plus a direction line or a spot cone).
#pragma once

#include <cstdint>

#include "TxWorldObject.h"

class CZelVLight;

class TX_API CTxEnvObject : public CTxWorldObject
{
public:
    // Hint 32, without "Perfect Spotlight", "Mass" and "Instance"; the position is not used (the
    // placement comes from SetMatrix).
    CTxEnvObject(float x, float y, float z);

    // The video module's viewport pick over the whole model; 0xFFFFFFFF without a model.
    virtual std::uint32_t FindClosestPolygonByViewport(float x, float y, const VTriple& eye, float projection[16],
                                                       float view[16], float nearPlane, float farPlane,
                                                       ZelFindPolyResult& result);
    // Places the model part and the bounds (of the groups, or its own without a group) and tracks
    // the orientation; no physics body is touched.
    void SetMatrix(const float m[16], int updatePhysics) override;
};

class TX_API CTxLight : public CTxEnvObject
{
public:
    // The light's settings become the object's properties.
    explicit CTxLight(CZelVLight* light);

    CZelVLight* GetVideoLight() const { return m_pLight; }

    // --- world object ---
    // While the video light is detached, no property change reaches it.
    void SetDefaultProperties() override;
    void SetDefaultPropertyDisplayNames() override;
    void OnPropertyChanged(const char* name, const CTxVariant& value) override;
    void SetMatrix(const float m[16], int updatePhysics) override;
    // Pushes every setting to the video light in a fixed order.
    void ResyncVideoProperties() override;
    // The marker in the light's diffuse colour, unlit, with a direction line or a spot cone.
    void Render() override;

    // --- own operations ---
    // The rim (60 vertices) and 8 cone edges of the spot 2000 units away along the light.
    virtual void DrawSpotArea();
    // A line 40 units long from the centre against the light's direction.
    virtual void DrawDirection();
    virtual int GetEnabled();
    // The base direction turned by the matrix, unit length; (0, 0, 0) without a video light.
    virtual VTriple GetLightDirection();
    // Ambient = the light's ambient colour; diffuse = its diffuse colour times (normal . direction),
    // not clamped; specular zero. All zero without a video light.
    virtual void GetVertexIntensity(Color4* ambient, Color4* diffuse, Color4* specular, const VTriple& position,
                                    const VTriple& normal);
    virtual Color4 GetAmbientColor();
    virtual Color4 GetDiffuseColor();
    virtual Color4 GetSpecularColor();
    virtual float GetSpotCutoffAngle();
    virtual float GetConstAttenuation();
    virtual float GetLinearAttenuation();
    virtual float GetQuadraticAttenuation();
    virtual int GetSupportsDynamicLighting();
    virtual int GetSupportsLightMapping();

private:
    float Number(const char* name, float missing);
    Color4 Colour(const char* red, const char* green, const char* blue, float missing);

    CZelVLight* m_pLight; // borrowed
    VTriple m_BaseDirection;
};
