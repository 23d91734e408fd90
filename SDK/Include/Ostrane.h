// The base library's whole public surface.
#pragma once

#include "zelTypes.h"
