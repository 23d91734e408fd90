// The few shader-runtime calls the engine's one-time set-up makes, kept apart so the engine does
// not depend on the runtime's headers.
#pragma once

namespace zelOGLShaderRuntime
{
// 1 when the current GL context can run both program profiles.
int ProfilesSupported();
void* CreateContext();
void DestroyContext(void* context);
int VertexProfile();
int FragmentProfile();
} // namespace zelOGLShaderRuntime
