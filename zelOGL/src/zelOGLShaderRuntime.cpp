#include "zelOGLShaderRuntime.h"

namespace zelOGLShaderRuntime
{

int ProfilesSupported()
{
    return 0;
}

void* CreateContext()
{
    return nullptr;
}

void DestroyContext(void*)
{
}

int VertexProfile()
{
    return 0;
}

int FragmentProfile()
{
    return 0;
}

} // namespace zelOGLShaderRuntime
