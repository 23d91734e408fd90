// The registry: a small typed key/value store of our own, kept as a text file.
//
// The store is the file named by the environment variable OSTRANE_REGISTRY when it is set,
// else $XDG_CONFIG_HOME/Ostrane/registry.ini (~/.config when XDG_CONFIG_HOME is unset). Every
// key is "SOFTWARE\Ostrane\<key name>" under a hive; the file holds one section per key
// ("[HKLM\SOFTWARE\Ostrane\Tumblix]") and one line per value, with its type:
//     InstallPath=sz:/opt/tumblix
//     Version=dword:0000002a
// Key and value names are matched without regard to case; trailing '\' of a key name is not
// part of the key. Writes replace the file through a temporary, keeping every other line.
#pragma once

#include "zelString.h"
#include "zelTypes.h"

enum EZelRegHive
{
    ZEL_HKEY_LOCAL_MACHINE = 0,
    ZEL_HKEY_CURRENT_USER = 1,
};

// Stores a 32-bit number value, creating the key as needed.
ZEL_API void zelWriteRegDWord(EZelRegHive hive, const char* keyName, const char* valueName, ZELDWORD value);
// Stores a text value (at most 1023 bytes, no line breaks; anything else is not stored).
ZEL_API void zelWriteRegString(EZelRegHive hive, const char* keyName, const char* valueName, const char* text);

// The stored number. A missing value is written back with the default, which is returned; a
// value of another type or size is left alone and the default returned.
ZEL_API ZELDWORD zelReadRegDWord(EZelRegHive hive, const char* keyName, const char* valueName, ZELDWORD defaultValue);
// The stored text. A missing value is written back with the default, which is returned; a
// value of another type, or longer than 1023 bytes, is left alone and the default returned.
ZEL_API CZelString zelReadRegString(EZelRegHive hive, const char* keyName, const char* valueName,
                                    const char* defaultText);

// The store's file name.
ZEL_API CZelString zelGetRegistryFile();
