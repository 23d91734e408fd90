// One OpenAL buffer of the engine's pool, lent to one stream at a time and reused by channel count.
// Made, used and destroyed on the audio thread only.
#pragma once

#include <AL/al.h>

#include "zelABuffer.h"

class CZelAOpenALEngine;
class CZelAOpenALSource;

class CZelAOpenALBuffer : public CZelABuffer
{
public:
    // Generates the OpenAL buffer.
    CZelAOpenALBuffer(CZelAOpenALEngine* engine, int channels);
    // Deletes the OpenAL buffer.
    ~CZelAOpenALBuffer() override;

    CZelAOpenALSource* GetOwner() const { return m_pOwner; }
    void SetOwner(CZelAOpenALSource* owner) { m_pOwner = owner; }
    ALuint GetALBuffer() const { return m_nBuffer; }
    int GetChannels() const { return m_nChannels; }

private:
    CZelAOpenALEngine* m_pEngine;
    ALuint m_nBuffer = 0;
    CZelAOpenALSource* m_pOwner = nullptr;
    int m_nChannels;
};
