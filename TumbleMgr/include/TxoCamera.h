// The camera every game screen carries: the view the screen draws its level through. The screen
// base embeds one and hands it out with GetCamera; the camera's own movement and input handling
// live with the in-game interface.
#pragma once

#include "TxTypes.h"
#include "zelVideoInterface.h"

class TX_API CTxoCamera : public CZelVideoInterface
{
public:
    CTxoCamera() = default;
    ~CTxoCamera() override = default;
    CTxoCamera(const CTxoCamera&) = delete;
    CTxoCamera& operator=(const CTxoCamera&) = delete;
};
