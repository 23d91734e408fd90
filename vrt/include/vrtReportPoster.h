// Time-outs of the HTTP report posts (connect, then the whole reply), for hosts and tests
// that need other values than the defaults of 15 and 60 seconds.
#pragma once

#include "vrtTypes.h"

VRT_API void vrtSetReportPostTimeouts(uint32_t connectMilliseconds, uint32_t replyMilliseconds);
