// The system and user folders of a program and the settings kept in their INI files.
//
// The system folder is the installation: the registry value "InstallPath" of the program's
// key, or the folder holding the running program when that value is empty. The user folder is
// $XDG_CONFIG_HOME/Ostrane/<program>/ (~/.config when XDG_CONFIG_HOME is unset), or the working
// folder when no home can be named. Both end in '/'. Until a folder is set it is empty, and
// reads from its file return the defaults without touching any file while writes do nothing.
//
// INI files follow the Windows profile rules: section and key names match without regard to
// case, a value is the text after the first '=' with blanks trimmed, and a write creates the
// file, section or key as needed and keeps every other line. Numbers are decimal text in the
// "C" locale. Reading never writes a default back. When the installation folder cannot be
// written, writes of the system file go to a copy in the user folder ("system/" below it),
// which reads then prefer.
#pragma once

#include "zelString.h"
#include "zelTypes.h"

// Reads "InstallPath" from the program's key (local-machine hive; a missing value is stored
// empty) and makes it, or the running program's folder when it is empty, the system folder;
// the file name becomes the system configuration file.
ZEL_API void zelSetDefaultSysPath(const char* productKeyName, const char* configFileName);
// Creates $XDG_CONFIG_HOME/Ostrane/<program folder name>/ as needed and makes it the user
// folder; the file name becomes the user configuration file.
ZEL_API void zelSetDefaultUserPath(const char* programFolderName, const char* configFileName);

ZEL_API CZelString zelGetSysPath();
ZEL_API CZelString zelGetUserPath();

// The stored number, read as a decimal (a leading '-' allowed, so "-1" reads 4294967295), or
// the default when the key or the folder is missing.
ZEL_API ZELDWORD zelReadSysConfigDWord(const char* section, const char* key, ZELDWORD defaultValue);
ZEL_API void zelWriteSysConfigDWord(const char* section, const char* key, ZELDWORD value);
// The stored text (at most 1023 bytes), or the default when the key or the folder is missing.
ZEL_API CZelString zelReadSysConfigString(const char* section, const char* key, const char* defaultText);
ZEL_API void zelWriteSysConfigString(const char* section, const char* key, const char* value);

ZEL_API ZELDWORD zelReadUserConfigDWord(const char* section, const char* key, ZELDWORD defaultValue);
ZEL_API void zelWriteUserConfigDWord(const char* section, const char* key, ZELDWORD value);
ZEL_API CZelString zelReadUserConfigString(const char* section, const char* key, const char* defaultText);
ZEL_API void zelWriteUserConfigString(const char* section, const char* key, const char* value);
