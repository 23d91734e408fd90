// The settings of a light-map bake, as the editor's bake dialog gathers them.
#pragma once

#include "zelTypes.h"

class ZEL_API CZelVLightMapParameters
{
public:
    CZelVLightMapParameters() = default;
    CZelVLightMapParameters(const CZelVLightMapParameters& other) { Copy(other); }
    CZelVLightMapParameters& operator=(const CZelVLightMapParameters& other)
    {
        Copy(other);
        return *this;
    }
    ~CZelVLightMapParameters() = default;

    // Takes all five values.
    void Copy(const CZelVLightMapParameters& other)
    {
        quality = other.quality;
        energyMultiplier = other.energyMultiplier;
        shadowLightness = other.shadowLightness;
        shadows = other.shadows;
        blackShadows = other.blackShadows;
    }

    // Lumels per world unit before the per-face halving that makes a face fit one texture.
    float quality = 0.75f;
    // Scales what a light gives a lumel it reaches.
    float energyMultiplier = 1.0f;
    // The part of the diffuse light a shadowed lumel still receives.
    float shadowLightness = 0.5f;
    // Off: nothing blocks any light (rays are still counted).
    int shadows = 1;
    // A shadowed lumel receives nothing from that light, not even its ambient part.
    int blackShadows = 0;
};
