/*
 * Reads the updater's settings from one registry key, turning an absent value into an empty text
 * or 0, and writes back the accepted serial.
 */
#include "UpdaterSettings.h"

#include "RegistryStore.h"

namespace
{

const int kLocalMachine = 0;

std::string ReadText(const char* valueName)
{
    std::string value;
    // Any outcome other than a found value gives an empty text, so callers can't tell unset from
    // empty.
    if (RegistryStore::ReadString(kLocalMachine, UpdaterSettings::kProductKey, valueName, value, std::string()) !=
        RegistryStore::Found::Value)
        return std::string();
    return value;
}

} // namespace

const char* const UpdaterSettings::kProductKey = "Tumblix Demo";

std::string UpdaterSettings::GetInstallPath()
{
    std::string path = ReadText("InstallPath");
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
    // "C:\Demo" comes out as "C:/Demo/"; an unset path stays empty, because a lone '/' would name
    // the root folder.
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

std::string UpdaterSettings::GetUpdateURL()
{
    return ReadText("UpdateURL");
}

std::string UpdaterSettings::GetPublicKey()
{
    return ReadText("UpdatePublicKey");
}

uint32_t UpdaterSettings::GetAcceptedSerial()
{
    unsigned value = 0;
    if (RegistryStore::ReadDWord(kLocalMachine, kProductKey, "UpdateCatalogSerial", value, 0) !=
        RegistryStore::Found::Value)
        return 0;
    return value;
}

bool UpdaterSettings::SetAcceptedSerial(uint32_t serial)
{
    return RegistryStore::WriteDWord(kLocalMachine, kProductKey, "UpdateCatalogSerial", serial);
}
