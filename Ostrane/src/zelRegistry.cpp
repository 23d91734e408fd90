/*
 * Reads and writes named values in RegistryStore on behalf of callers that use C strings. A null
 * or empty value name makes a write do nothing and a read return the default, while a null key
 * name or text is passed on as an empty string.
 */
#include "zelRegistry.h"

#include <string>

#include "RegistryStore.h"

namespace
{

std::string Text(const char* text)
{
    // A std::string must not be built from a null pointer, hence the substitution.
    return text ? text : "";
}

} // namespace

void zelWriteRegDWord(EZelRegHive hive, const char* keyName, const char* valueName, ZELDWORD value)
{
    if (!valueName || !*valueName)
        return;
    RegistryStore::WriteDWord(hive, Text(keyName), valueName, value);
}

void zelWriteRegString(EZelRegHive hive, const char* keyName, const char* valueName, const char* text)
{
    if (!valueName || !*valueName)
        return;
    RegistryStore::WriteString(hive, Text(keyName), valueName, Text(text));
}

ZELDWORD zelReadRegDWord(EZelRegHive hive, const char* keyName, const char* valueName, ZELDWORD defaultValue)
{
    if (!valueName || !*valueName)
        return defaultValue;
    unsigned value = 0;
    // The store's result counts only when it reports Found::Value; otherwise the caller's default
    // is returned, whatever value then holds.
    if (RegistryStore::ReadDWord(hive, Text(keyName), valueName, value, defaultValue) == RegistryStore::Found::Value)
        return value;
    return defaultValue;
}

CZelString zelReadRegString(EZelRegHive hive, const char* keyName, const char* valueName, const char* defaultText)
{
    if (!valueName || !*valueName)
        return CZelString(Text(defaultText).c_str());
    std::string value;
    if (RegistryStore::ReadString(hive, Text(keyName), valueName, value, Text(defaultText)) ==
        RegistryStore::Found::Value)
        return CZelString(value.c_str());
    return CZelString(Text(defaultText).c_str());
}

CZelString zelGetRegistryFile()
{
    return CZelString(RegistryStore::FilePath().c_str());
}
