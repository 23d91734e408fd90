// Appending to and searching an orientation track's stamps.
#include "TxOrientationStamps.h"

#include <cstring>

int TxAppendStamp(CMemMgr_Pwr& manager, CPwrBlock* block, std::int32_t& count, float time, const float matrix[16])
{
    if (block == nullptr || matrix == nullptr || count < 0)
        return 0;
    // Room for the new count plus one must stay within the largest slot (and 32 bits).
    if (static_cast<std::uint64_t>(count) + 2 > CMemMgr_Pwr::kLargestSlot / sizeof(TxOrientationStamp))
        return 0;
    // The first append, with count 0, asks for 2 * 68 = 136 bytes: the new stamp and the spare
    // one. The count was widened to 64 bits for the test above so that adding 2 could not
    // overflow.
    const ZELDWORD needed = (static_cast<ZELDWORD>(count) + 2) * sizeof(TxOrientationStamp);
    if (manager.Resize(block, needed) < needed)
        return 0;
    auto* stamps = static_cast<TxOrientationStamp*>(block->Lock());
    if (stamps == nullptr)
        return 0;
    stamps[count].time = time;
    std::memcpy(stamps[count].matrix, matrix, sizeof(stamps[count].matrix));
    block->Unlock();
    ++count;
    return 1;
}

std::int32_t TxFindStamp(const TxOrientationStamp* stamps, std::int32_t count, float time)
{
    if (stamps == nullptr || count <= 0)
        return -1;
    std::int32_t b = count / 2;
    std::int32_t step = b / 2;
    // The halved steps add up to less than the starting index, so b stays within the array. With
    // 10 stamps and a late time, b goes 5, 7, 8 and the walk below reaches 9.
    while (step != 0 && b >= 0)
    {
        b = time > stamps[b].time ? b + step : b - step;
        step /= 2;
    }
    if (b < 0)
        b = 0;
    while (stamps[b].time < time && b < count - 1)
        ++b;
    // Stamps at 0.00, 0.02 and 0.04 with time 0.03 start at b = 1; the forward walk goes to 2 and
    // this one returns to 1.
    while (stamps[b].time > time && b > 0)
        --b;
    return b;
}

CTxStampTrack::CTxStampTrack(CMemMgr_Pwr& manager)
    : m_Manager(manager), m_pBlock(manager.Allocate(sizeof(TxOrientationStamp)))
{
}

CTxStampTrack::~CTxStampTrack()
{
    m_Manager.Free(m_pBlock);
}

void CTxStampTrack::Track(float time, const float matrix[16])
{
    if (!(m_fNextTime > time))
        AddBlock(time, matrix);
}

void CTxStampTrack::AddBlock(float time, const float matrix[16])
{
    // After a failed append the next stamp time stays, so the next Track tries again.
    if (TxAppendStamp(m_Manager, m_pBlock, m_nCount, time, matrix))
        m_fNextTime = time + TX_STAMP_INTERVAL;
}

float CTxStampTrack::Rollback(float now, float time, const float source[16], float out[16])
{
    if (m_pBlock == nullptr || m_nCount <= 0 || source == nullptr || out == nullptr)
        return -1.0f;
    if (!m_bRolledBack)
    {
        // Track may add nothing when the last stamp is recent. With stamps ending at 1.00 and now
        // at 1.01, the last stamp is itself moved to 1.01 and given the present matrix.
        Track(now, source);
        auto* stamps = static_cast<TxOrientationStamp*>(m_pBlock->Lock());
        if (stamps == nullptr)
            return -1.0f;
        stamps[m_nCount - 1].time = now;
        std::memcpy(stamps[m_nCount - 1].matrix, source, sizeof(stamps[0].matrix));
        m_pBlock->Unlock();
        // The flag is set only after the write, so a failed lock leaves the next call to try
        // again.
        m_bRolledBack = 1;
    }
    const auto* stamps = static_cast<const TxOrientationStamp*>(m_pBlock->Lock());
    if (stamps == nullptr)
        return -1.0f;
    const std::int32_t found = TxFindStamp(stamps, m_nCount, time);
    std::memcpy(out, stamps[found].matrix, sizeof(stamps[0].matrix));
    m_pBlock->Unlock();
    // This is the time asked for, not the time of the stamp found.
    return time;
}
