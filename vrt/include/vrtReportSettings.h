// Crash-report settings that the library's teardown uses: the update program started by
// vrtDestroy when asked to, and the folder it runs in.
#pragma once

#include "vrtTypes.h"

extern "C" {

// The update program (UTF-16); null stores an empty text.
VRT_API void vrtSetErrRepUpdateApp(const char16_t* program);
// The application folder (UTF-16); null stores an empty text.
VRT_API void vrtSetErrorRepAppPath(const char16_t* folder);

} // extern "C"
