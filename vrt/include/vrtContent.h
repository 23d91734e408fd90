// The catalogue of a content folder: the text a content authority publishes (purpose 29).
#pragma once

#include "CVRTString.h"
#include "vrtTypes.h"

// Catalogue flags: which fields each file gets, in this order, each followed by a comma.
enum EVRTCatalogField : uint32_t
{
    VRT_CATALOG_PATH = 0x01, // the path below the folder, "\" between names, in double quotes
    VRT_CATALOG_CRC = 0x02,  // the file's CRC-32 started from 1, unsigned decimal
    VRT_CATALOG_CRC2 = 0x04, // the same CRC again
    VRT_CATALOG_SIZE = 0x08, // the size in bytes
};

// "<flags>," then the selected fields of every non-empty readable file, in name order (every
// entry counts, names with or without a dot), walking sub-folders first-come when recursive;
// the last comma is removed. Entries that resolve outside the folder are left out. A stop
// flag that becomes true ends the walk early (the caller then discards the text).
VRT_API CVRTString vrtContentBuildCatalog(const char16_t* folder, uint32_t flags, bool recursive,
                                          const volatile bool* stop = nullptr);
