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
    while (step != 0 && b >= 0)
    {
        b = time > stamps[b].time ? b + step : b - step;
        step /= 2;
    }
    if (b < 0)
        b = 0;
    while (stamps[b].time < time && b < count - 1)
        ++b;
    while (stamps[b].time > time && b > 0)
        --b;
    return b;
}
