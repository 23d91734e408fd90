// The network services library: everything a host includes.
#pragma once

#include "CVRTAddress.h"
#include "CVRTException.h"
#include "CVRTPacket.h"
#include "CVRTPacketAssembler.h"
#include "CVRTString.h"
#include "CVRTThread.h"
#include "VRTVARIANT.h"
#include "vrtMutex.h"
#include "vrtProperties.h"
#include "vrtProtocol.h"
#include "vrtReportSettings.h"
#include "vrtRequests.h"
#include "vrtRuntime.h"
#include "vrtSocket.h"
#include "vrtText16.h"
#include "vrtTypes.h"
