// The updater's settings: values of the registry key "SOFTWARE\Ostrane\Tumblix Demo" in the
// local-machine hive, read through the base library's registry store.
#pragma once

#include <cstdint>
#include <string>

class UpdaterSettings
{
public:
    // "InstallPath" with '\' turned into '/' and a trailing '/' added; empty when it is unset.
    static std::string GetInstallPath();
    // "UpdateURL": the locator's URL.
    static std::string GetUpdateURL();
    // "UpdatePublicKey": the publisher's Ed25519 key as 64 hexadecimal digits. Installed with the
    // product, never fetched.
    static std::string GetPublicKey();
    // "UpdateCatalogSerial": the highest catalogue serial accepted so far (0 before the first).
    static uint32_t GetAcceptedSerial();
    static bool SetAcceptedSerial(uint32_t serial);

    static const char* const kProductKey; // "Tumblix Demo"
};
