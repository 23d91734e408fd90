// The base library's whole public surface.
#pragma once

#include "zelTypes.h"
#include "zelText16.h"
#include "zelString.h"
#include "zelArray.h"
#include "zelMap.h"
#include "zelAVL.h"
#include "zelVariant.h"
#include "zelMathTypes.h"
