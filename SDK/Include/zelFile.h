// Small file functions and the resolver of stored paths.
//
// Names that come from stored data (levels, template sets, settings) may use '\' as separator
// and a case other than the file's. zelResolvePath maps such a name onto the file system, and
// every function here that takes a name goes through it first.
#pragma once

#include "zelString.h"
#include "zelTypes.h"

// Turns every '\' into '/'. When the exact path does not exist, each component is looked for
// without regard to case inside its folder (the exact spelling first, then the first match in
// name order); from the first component that matches nothing on, the rest is kept as given.
ZEL_API CZelString zelResolvePath(const char* path);

// 1 when something exists under the path or a folder was created there (the last level only);
// 0 otherwise.
ZEL_API int zelEnsureDirectory(const char* path);
// 1 when a file or folder matches the name, which may hold the wildcards '*', '?' and '[...]';
// 0 otherwise.
ZEL_API int zelDoesFileExist(const char* name);
// Fills text with the file's last-write time in local time as the locale's date and time
// ("%x %X") and a line feed, and returns 1; 0 when the file cannot be opened or read.
ZEL_API int zelGetFormattedFileModifiedDate(const char* name, CZelString& text);
// 1 when the file was deleted.
ZEL_API int zelDeleteFile(const char* name);
// Moves the file, replacing an existing target. When the move fails (another file system),
// copies the file over the target and deletes the source. 1 when the move or the copy
// succeeded, 0 when both failed; a failed copy leaves the old target as it was.
ZEL_API int zelRenameFile(const char* from, const char* to);
