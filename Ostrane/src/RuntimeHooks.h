// Start-up and teardown steps that zelInit and zelDestroy run in the runtime's own sources.
// Private to the library: hosts only ever call zelInit and zelDestroy.
#pragma once

// The calling thread becomes the main thread (zelInMainThread).
void zelRecordMainThread();
// Elapsed time counts from now (zelGetTimeElapsed).
void zelResetTimeBase();
// Creates the process-wide memory manager when none exists.
void zelCreateGlobalMemManager();
// Deletes the process-wide memory manager.
void zelDestroyGlobalMemManager();
// Creates (empty) and deletes the process-wide last-exception record.
void zelCreateLastException();
void zelDestroyLastException();
// Empties the system and user folders and the two configuration file names.
void zelClearConfigPaths();
