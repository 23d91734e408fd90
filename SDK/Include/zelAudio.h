// The audio interfaces: engine, sound clips, sources and buffers, and the forwarding wrapper the
// game screens hold. A driver module (the OpenAL driver "zeloal") implements the device side.
#pragma once

#include "zelABuffer.h"
#include "zelASource.h"
#include "zelASoundClip.h"
#include "zelAudioEngine.h"
#include "zelAudioInterface.h"
