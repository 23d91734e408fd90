// What the options pages ask of the topple-view screen ("ToppleView", found with FindGameModule):
// the fall speed, the multiplier of its time step once the first domino has fallen.
#pragma once

#include "TxTypes.h"
#include "zelGameModule.h"

class TX_API CTxgToppleView : public CZelGameModule
{
public:
    explicit CTxgToppleView(const CZelString& name) : CZelGameModule(name) {}

    virtual void SetFallSpeed(float speed) = 0;
};
