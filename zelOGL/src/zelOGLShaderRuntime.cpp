/*
 * Forwards the engine's set-up calls to the Cg runtime, carrying the context as void* and the
 * profiles as int so callers need no Cg type.
 */
#include "zelOGLShaderRuntime.h"

#include "zelCg.h"

namespace zelOGLShaderRuntime
{

int ProfilesSupported()
{
    return cgGLIsProfileSupported(CG_PROFILE_VP30) && cgGLIsProfileSupported(CG_PROFILE_FP30) ? 1 : 0;
}

void* CreateContext()
{
    return cgCreateContext();
}

void DestroyContext(void* context)
{
    if (context != nullptr)
        cgDestroyContext(static_cast<CGcontext>(context));
}

int VertexProfile()
{
    return CG_PROFILE_VP30;
}

int FragmentProfile()
{
    return CG_PROFILE_FP30;
}

} // namespace zelOGLShaderRuntime
