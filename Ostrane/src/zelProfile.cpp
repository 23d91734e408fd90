/*
 * Measures how long scopes take and collects the figures by name. A CZelProfileHook notes the time
 * when it is built; its destructor finds or creates the profile of that name in g_pProfiles and
 * adds the elapsed time. The table appears when the first hook ends and lasts until
 * zelDestroyProfileTable.
 */
#include "zelProfile.h"

#include "zelAVL.h"
#include "zelProfileHook.h"
#include "zelProfileTable.h"
#include "zelTime.h"

namespace
{

using ProfileTable = T_ZELAVL_REFCNT<CZelString, CZelProfile*>;

ProfileTable* g_pProfiles = nullptr;

} // namespace

void zelDestroyProfileTable()
{
    delete g_pProfiles;
    g_pProfiles = nullptr;
}

CZelProfile* zelGetProfile(const CZelString& name)
{
    if (g_pProfiles == nullptr)
        return nullptr;
    CZelProfile* profile = nullptr;
    // The table keeps its reference and none is added here, so the pointer is good only while the
    // table holds the profile.
    return g_pProfiles->Lookup(name, profile) ? profile : nullptr;
}

CZelProfile::CZelProfile(const char* name)
{
    SetName(name);
}

void CZelProfile::UpdateMetrics(std::uint64_t start, std::uint64_t end)
{
    // Durations of 5 and then 3 add 2 calls and 8 to the total time.
    const std::uint64_t d = end - start;
    ++m_nTotalCalls;
    m_nTotalTime += d;
    if (d < m_nMinTime)
        m_nMinTime = d;
    if (d > m_nMaxTime)
        m_nMaxTime = d;
}

CZelProfileHook::CZelProfileHook(const char* name) : m_nStartTime(zelGetTimeElapsed())
{
    SetName(name);
}

CZelProfileHook::~CZelProfileHook()
{
    // Read first, so the table work below is not counted in the measured time.
    const std::uint64_t end = zelGetTimeElapsed();
    // The table starts with an entry under the empty name that holds no profile.
    if (g_pProfiles == nullptr)
        g_pProfiles = new ProfileTable(CZelString(""), nullptr);

    const CZelString name(GetName());
    CZelProfile* profile = nullptr;
    if (!g_pProfiles->Lookup(name, profile) || profile == nullptr)
    {
        profile = new CZelProfile(GetName());
        // The root pointer's address is passed so that the insertion can change what g_pProfiles
        // points to.
        g_pProfiles->Insert(&g_pProfiles, name, profile);
        // The table's reference is the only one.
        profile->Release();
    }
    profile->UpdateMetrics(m_nStartTime, end);
}
