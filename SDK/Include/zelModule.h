// Dynamic modules and the threads of the process.
//
// Module names follow one rule everywhere, so that names stored in data and settings keep
// working: a trailing ".dll" (any case) stands for ".so"; a name holding a '/' (or a '\' from
// stored data) is a path, opened as given and then with ".so" appended; a bare name is looked
// for in the running program's folder without regard to case, as name, name.so and
// libname.so, and then through the default dlopen search under the same three names.
#pragma once

#include "zelTypes.h"

typedef void* ZELMODULE; // an open module, null when none

// The module's handle, or null when no file of the name could be loaded.
ZEL_API ZELMODULE zelLoadModule(const char* name);
// Unloads a module from zelLoadModule; nothing for null.
ZEL_API void zelUnloadModule(ZELMODULE module);
// The address of the export, or null (also for a null module or name).
ZEL_API void* zelGetProcAddr(ZELMODULE module, const char* exportName);

// The calling thread's system id (the kernel's thread id).
ZEL_API ZELDWORD zelGetCurrentThreadID();
// 1 when the calling thread is the one that ran zelInit, else 0 (also before zelInit).
ZEL_API int zelInMainThread();
// Names a thread for debuggers; has no effect in this build.
ZEL_API void zelSetThreadName(ZELDWORD threadId, const char* name);

// The folder that holds the running program, with a trailing '/'; empty when unknown.
ZEL_API const char* zelGetProgramFolder();
