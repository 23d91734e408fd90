/*
 * Ties one OpenAL buffer name to the object's lifetime; name 0 means nothing to delete.
 */
#include "CZelAOpenALBuffer.h"

CZelAOpenALBuffer::CZelAOpenALBuffer(CZelAOpenALEngine* engine, int channels)
    : CZelABuffer(nullptr), m_pEngine(engine), m_nChannels(channels)
{
    alGenBuffers(1, &m_nBuffer);
}

CZelAOpenALBuffer::~CZelAOpenALBuffer()
{
    if (m_nBuffer)
        alDeleteBuffers(1, &m_nBuffer);
}
