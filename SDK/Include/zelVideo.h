// The video engine library: everything about a scene that does not depend on a graphics
// interface.
#pragma once

#include "zelVFace.h"
#include "zelVVertexBuffer.h"
#include "zelVVertexBufferMutexLock.h"
#include "zelVVtx3List.h"
#include "zelVVtxBufferLock.h"
#include "zelVideoInit.h"
#include "zelVideoTypes.h"
