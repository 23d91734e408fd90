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

// An orientation track's stamps and rules, with the simulation time given by the caller: a stamp
// at most every 0.02 s, and the rollback that first makes the track end at the present.
class CTxStampTrack
{
public:
    // Allocates room for one stamp from the manager; without it the track stays empty.
    explicit CTxStampTrack(CMemMgr_Pwr& manager);
    ~CTxStampTrack();
    CTxStampTrack(const CTxStampTrack&) = delete;
    CTxStampTrack& operator=(const CTxStampTrack&) = delete;

    // A stamp of the matrix at time when the next stamp time is not after it.
    void Track(float time, const float matrix[16]);
    // Appends (time, matrix) and sets the next stamp time to time + 0.02.
    void AddBlock(float time, const float matrix[16]);
    // The first rollback since the last reset tracks the present (now, source) and overwrites the
    // last stamp with it; then the matrix of the latest stamp not later than time goes to out and
    // time is returned. -1 without stamps or when the block cannot be locked.
    float Rollback(float now, float time, const float source[16], float out[16]);
    void ResetRollback() { m_bRolledBack = 0; }

    std::int32_t GetCount() const { return m_nCount; }
    CPwrBlock* GetBlock() const { return m_pBlock; }
    float GetNextStampTime() const { return m_fNextTime; }
    int IsRolledBack() const { return m_bRolledBack; }

private:
    CMemMgr_Pwr& m_Manager;
    CPwrBlock* m_pBlock; // owned
    std::int32_t m_nCount = 0;
    float m_fNextTime = 0.0f;
    int m_bRolledBack = 0;
};
