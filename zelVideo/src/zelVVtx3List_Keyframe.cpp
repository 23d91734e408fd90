/*
 * Keeps a time with a privately owned heap copy of float values, which the copy constructor
 * duplicates through SetData.
 */
#include "zelVVtx3List_Keyframe.h"

#include <cstring>

#include "zelMemory.h"

CZelVVtx3List_Keyframe::CZelVVtx3List_Keyframe(const CZelVVtx3List_Keyframe& source) : m_fTime(source.m_fTime)
{
    SetData(source.m_pData, source.GetValueCount());
}

CZelVVtx3List_Keyframe::~CZelVVtx3List_Keyframe()
{
    zelFree(m_pData);
}

int CZelVVtx3List_Keyframe::SetData(const float* values, int count)
{
    // The old buffer goes first, so values must not point into it, and a failed allocation leaves
    // no data.
    zelFree(m_pData);
    m_pData = nullptr;
    m_nDataLength = 0;
    if (values == nullptr || count <= 0)
        return 1;
    const std::size_t bytes = std::size_t(count) * sizeof(float);
    m_pData = static_cast<float*>(zelAllocateBuffer(bytes, "zelVVtx3List_Keyframe", __LINE__));
    if (m_pData == nullptr)
        return 0;
    std::memcpy(m_pData, values, bytes);
    // The length is in bytes: 6 four-byte floats give 24.
    m_nDataLength = int(bytes);
    return 1;
}
