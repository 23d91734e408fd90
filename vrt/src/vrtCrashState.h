// Internal: the crash handler's copies of the settings that vrtReportSettings.cpp stores for
// the library's teardown as well. Prepared as plain 8-bit text so the handler only reads.
#pragma once

void vrtCrashSetUpdateApp(const char16_t* program);
void vrtCrashSetAppFolder(const char16_t* folder);
