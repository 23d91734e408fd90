// Timing of named code sections: the calls, total, shortest and longest time in milliseconds.
//
// Profiles are made and updated by CZelProfileHook (zelProfileHook.h) and kept in one process-wide
// table from the first hook that ends until zelDestroy (zelInit starts with an empty table). The
// table has no lock: hooks must end on one thread at a time.
#pragma once

#include <cstdint>

#include "zelObject.h"
#include "zelString.h"
#include "zelTypes.h"

class ZEL_API CZelProfile : public CZelObject
{
public:
    // The object's name is the section's name.
    explicit CZelProfile(const char* name);

    ZELDWORD GetTotalCalls() const { return m_nTotalCalls; }
    std::uint64_t GetTotalTime() const { return m_nTotalTime; }
    // 4294967295 until the first update.
    std::uint64_t GetMinTime() const { return m_nMinTime; }
    std::uint64_t GetMaxTime() const { return m_nMaxTime; }

protected:
    friend class CZelProfileHook;
    // Adds one call of end - start milliseconds.
    void UpdateMetrics(std::uint64_t start, std::uint64_t end);

private:
    ZELDWORD m_nTotalCalls = 0;
    std::uint64_t m_nTotalTime = 0;
    std::uint64_t m_nMinTime = 0xFFFFFFFFu;
    std::uint64_t m_nMaxTime = 0;
};

// The profile of the section, without a reference of its own; null when no hook of that name has
// ended since zelInit.
ZEL_API CZelProfile* zelGetProfile(const CZelString& name);
