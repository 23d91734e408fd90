// One key of an animation track: a frame time and its values, 3 floats (x, y, z) for a position
// or scale key, 4 for a rotation key (the angle in radians, then the axis x, y, z).
#pragma once

#include "zelTypes.h"

class ZEL_API CZelVVtx3List_Keyframe
{
public:
    // Time 0, no data.
    CZelVVtx3List_Keyframe() = default;
    CZelVVtx3List_Keyframe(const CZelVVtx3List_Keyframe& source);
    CZelVVtx3List_Keyframe& operator=(const CZelVVtx3List_Keyframe&) = delete;
    virtual ~CZelVVtx3List_Keyframe();

    float GetTime() const { return m_fTime; }
    void SetTime(float time) { m_fTime = time; }
    // Replaces the values by a copy of count floats; 0 when memory runs out (the key is then empty).
    int SetData(const float* values, int count);
    const float* GetData() const { return m_pData; }
    // In bytes.
    int GetDataLength() const { return m_nDataLength; }
    // The number of whole floats the key holds.
    int GetValueCount() const { return m_nDataLength / int(sizeof(float)); }

private:
    float m_fTime = 0.0f;
    float* m_pData = nullptr;
    int m_nDataLength = 0;
};
