#include "zelPMaterial.h"

CZelPMaterial::CZelPMaterial() = default;

CZelPMaterial::~CZelPMaterial() = default;

CZelPMaterial& CZelPMaterial::operator=(const CZelPMaterial& source)
{
    if (this == &source)
        return *this;
    // The getters are not const in the interface; reading does not change the source.
    CZelPMaterial& from = const_cast<CZelPMaterial&>(source);
    SetElasticity(from.GetElasticity());
    SetKineticFriction(from.GetKineticFriction());
    SetStaticFriction(from.GetStaticFriction());
    return *this;
}
