// The stamps of an orientation track: the simulation time and the 16 floats of the object's
// matrix, 68 bytes each, one after another in the order taken, in one block of the core's
// power-of-two manager that always has room for one stamp more than the count.
#pragma once

#include <cstdint>

#include "MemMgrPwr.h"

struct TxOrientationStamp
{
    float time;
    float matrix[16];
};
static_assert(sizeof(TxOrientationStamp) == 68, "a stamp is 68 bytes");

// Shortest simulation time between two stamps, in seconds.
constexpr float TX_STAMP_INTERVAL = 0.02f;

// Appends (time, matrix): the block is resized to hold the new count plus one stamp, the stamp is
// written after the others and the count grows by one; 1. 0 (count unchanged) without a block or
// matrix, or when the block cannot grow that far or be locked.
int TxAppendStamp(CMemMgr_Pwr& manager, CPwrBlock* block, std::int32_t& count, float time, const float matrix[16]);

// The index of the latest stamp not later than time: the first stamp when time is earlier than
// all of them, the last when it is later. A halving search from the middle finished by a short
// walk forward, then back. -1 without stamps.
std::int32_t TxFindStamp(const TxOrientationStamp* stamps, std::int32_t count, float time);
