/*
 * The constructor ignores the engine it is given; destruction is the default.
 */
#include "zelABuffer.h"

CZelABuffer::CZelABuffer(CZelAudioEngine* /*engine*/) {}

CZelABuffer::~CZelABuffer() = default;
