// The play screen's control help: one or two short lines along the bottom edge, right of the
// checkpoint keys, saying what the pointer and the keys do in the player's present situation
// (a toy out of the toy box, an object in hand being moved or turned, a domino or a movable
// object under the pointer, or nothing), so that taking, placing, moving, turning and pushing
// can be read on screen. The F1 summary keeps the full list of keys.
//
// The play screen names the situation every frame before drawing; the help draws nothing else
// and takes no input. Main thread only.
#pragma once

#include "TxTypes.h"
#include "zelVideoInterface.h"

class CZelGameEngine;
class CZelVFont;

enum class ETxoControlsSituation
{
    Looking,     // nothing in hand, nothing clickable under the pointer
    OverDomino,  // a domino a click pushes
    OverMovable, // an object whose button says "Pick Up"
    OverOther,   // another object that answers a click
    ToyOut,      // a toy taken from the toy box follows the pointer
    Moving,      // an object in hand being moved
    Turning,     // an object in hand being turned
};

// The help's text for a situation: one or two lines parted by '\n', never empty.
TX_API const char* TxoControlsHelpText(ETxoControlsSituation situation);

// The box the help is printed in, in viewport units (x -1 left .. 1 right, y -1 bottom .. 1 top):
// the bottom strip between the checkpoint keys (room for five) and the corner's stars, lines
// left-aligned and centred upright.
constexpr float TXO_CONTROLS_HELP_LEFT = 0.13f;
constexpr float TXO_CONTROLS_HELP_RIGHT = 0.76f;
constexpr float TXO_CONTROLS_HELP_BOTTOM = -0.995f;
constexpr float TXO_CONTROLS_HELP_TOP = -0.875f;

class TX_API CTxoControlsHelp : public CZelVideoInterface
{
public:
    // Binds the video facade to the engine's video engine (nothing is drawn without one).
    void Init(CZelGameEngine* engine);
    void SetSituation(ETxoControlsSituation situation) { m_Situation = situation; }
    ETxoControlsSituation GetSituation() const { return m_Situation; }
    // Prints the situation's lines in the font (the context's own when null), white, unlit, over
    // everything, with identity transforms; the render state is left as it was found.
    void Render(CZelVFont* font);

private:
    ETxoControlsSituation m_Situation = ETxoControlsSituation::Looking;
};
