/*
 * Stores a position for every source; gain, pitch and the engine pointer are accepted and dropped
 * here.
 */
#include "zelASource.h"

CZelASource::CZelASource(CZelAudioEngine* /*engine*/) {}

CZelASource::~CZelASource() = default;

void CZelASource::SetGain(float /*gain*/) {}

void CZelASource::SetPitch(float /*pitch*/) {}

VTriple CZelASource::GetPosition() const
{
    return m_vPosition;
}

void CZelASource::SetPosition(const VTriple& position)
{
    m_vPosition = position;
}
