// Start-up and teardown of the base library's process-wide state.
//
// A host calls zelInit first, before it creates any engine, and zelDestroy last, after its
// engines are gone; once per pair. After zelDestroy a later zelInit starts afresh.
#pragma once

#include "zelTypes.h"

// Records the calling thread as the main thread, creates the process-wide memory manager
// (when none exists), starts the elapsed-time clock, empties the profile table, builds the
// inverse-square-root table and creates the last-exception record.
ZEL_EXPORT_C void zelInit();
// Deletes the last-exception record, frees the inverse-square-root table, deletes the profile
// table (releasing every profile), empties the configuration paths and file names, and deletes
// the process-wide memory manager. Plug-ins are not affected: hosts call zelUnloadAllPlugIns
// afterwards.
ZEL_EXPORT_C void zelDestroy();
