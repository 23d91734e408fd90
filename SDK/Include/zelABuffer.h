// The base of a driver's sound buffer. It holds nothing of its own.
#pragma once

#include "zelObject.h"

class CZelAudioEngine;

class ZEL_API CZelABuffer : public CZelObject
{
public:
    // The engine is not stored: the driver's buffer keeps its own.
    explicit CZelABuffer(CZelAudioEngine* engine);
    ~CZelABuffer() override;
};
