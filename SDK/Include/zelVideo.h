// The video engine library: everything about a scene that does not depend on a graphics
// interface.
#pragma once

#include "zelVBox.h"
#include "zelVCamera.h"
#include "zelVCollisionInfo.h"
#include "zelVEnvMirror.h"
#include "zelVFace.h"
#include "zelVFont.h"
#include "zelVMaterial.h"
#include "zelVMath.h"
#include "zelVRegion.h"
#include "zelVShader.h"
#include "zelVTempMaterial.h"
#include "zelVTexture.h"
#include "zelVVertexBuffer.h"
#include "zelVVertexBufferMutexLock.h"
#include "zelVVtx3List.h"
#include "zelVVtxBufferLock.h"
#include "zelVideoEngine.h"
#include "zelVideoEngineMaterialMgr.h"
#include "zelVideoInit.h"
#include "zelVideoTypes.h"
