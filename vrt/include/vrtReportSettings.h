// Crash reporting: the process-wide report settings, the crash handler and the application
// log it writes into the dump. Hosts set the settings once at start-up, on one thread.
#pragma once

#include "vrtTypes.h"

extern "C" {

// The update program (UTF-16); null stores an empty text.
VRT_API void vrtSetErrRepUpdateApp(const char16_t* program);
// The application folder (UTF-16); null stores an empty text.
VRT_API void vrtSetErrorRepAppPath(const char16_t* folder);

// The report server: a null zone or address keeps that setting; the port is always stored.
VRT_API void vrtSetErrRepServer(const char16_t* zone, const char16_t* address, uint16_t port);
// The report login; null stores an empty text. Handed to the reporter over a pipe only.
VRT_API void vrtSetErrRepLogin(const char16_t* name, const char16_t* password);
// The folder the dump is written to; one trailing backslash or slash is dropped.
VRT_API void vrtSetErrorRepReportPath(const char16_t* folder);
// 0 through the error-report server, 1 by a web form post; returns the method.
VRT_API int vrtSetErrorReportStyle(int method);
// Stores the notes every later dump carries: letters kept, other bytes as %xx, at most
// 1980 characters. Null does nothing.
VRT_API void vrtSetExceptionInternalNotes(const char* notes);
// Appends one line (backslashes as slashes, then CR LF) to the log the dump carries.
VRT_API void vrtExceptionAppLog(const char* text);
// Installs the crash handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on an alternate
// stack. On a crash it writes "vrtdmp.tmp" into the report folder, starts the reporter and
// ends the process with status 255. Returns 0 (there is no error mode to give back).
VRT_API uint32_t vrtOverloadExceptionHandling();

} // extern "C"
