// The player's record of rescued parrots, as the level asks it when a run begins. The player
// profile (the game engine's player data of its own player) implements it; a level finds it on
// the engine's self player.
#pragma once

#include "TxTypes.h"

class CZelGameEngine;

class TX_API ITxRescueRecord
{
public:
    virtual ~ITxRescueRecord() = default;
    // The stored flag of parrot index 0 to 5; 0 for any other index.
    virtual int IsParrotRescued(int index) const = 0;
};

// The record on the engine's self player, or null without an engine, a player or a record.
TX_API ITxRescueRecord* TxGetRescueRecord(CZelGameEngine* engine);
