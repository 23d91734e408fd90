// Times one run of a named section: made when the section begins, destroyed when it ends.
#pragma once

#include <cstdint>

#include "zelObject.h"
#include "zelTypes.h"

class ZEL_API CZelProfileHook : public CZelObject
{
public:
    // Names the hook after the section and records the start time.
    explicit CZelProfileHook(const char* name);
    // Adds the elapsed time to the section's profile, creating the profile (and the table) when
    // missing.
    ~CZelProfileHook() override;

    std::uint64_t GetStartTime() const { return m_nStartTime; }

private:
    std::uint64_t m_nStartTime;
};
