// The topple-view screen ("ToppleView") as other parts of the game see it: the options pages set
// its fall speed (the multiplier of its time step once the first domino has fallen), and the main
// play screen hands it the pushed domino through the record below.
#pragma once

#include "TxTypes.h"
#include "zelGameModule.h"

class CTxDomino;
class CTxgMainPlayScreen;

// What the main play screen hands the topple view when the player's push is watched there. Main
// play allocates it with new and passes its address to Retire("ToppleView", ...) as a raw-data
// variant of length 0 (CZelVariant(record, 0, 0): type 6, the address borrowed, not copied). The topple view copies the
// fields at activation and deletes the record; if the switch fails the record stays the sender's.
struct _TXTOPPLEVIEWPARAM
{
    CTxgMainPlayScreen* pMainPlay; // owns the camera, the heads-up display, the checkpoints, the zoom
    CTxDomino* pDomino;            // the domino the player pushed
    float direction[3];            // the push direction
};
using TXTOPPLEVIEWPARAM = _TXTOPPLEVIEWPARAM;

class TX_API CTxgToppleView : public CZelGameModule
{
public:
    explicit CTxgToppleView(const CZelString& name) : CZelGameModule(name) {}

    // Stored as given (no clamping); the activation reads the saved setting again.
    virtual void SetFallSpeed(float speed) = 0;
};
