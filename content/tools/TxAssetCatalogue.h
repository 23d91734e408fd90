// The catalogue of built-in resources (src/catalogue/resources.tsv): one row per resource that
// a module carries, tab-separated, "#" starts a comment line, the first other line names the
// columns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TxAssetLua.h"

namespace txasset
{

struct CatalogueRow
{
    ResourceInfo info;
    std::string source; // description file under the sources folder
    bool placeholder = true;
    std::string line; // the row as written, part of the cache key
};

// Reads and checks the catalogue; false with a message naming the line on any fault
// (unknown column or kind, bad id, a (module, type, id) listed twice).
bool ReadCatalogue(const std::string& path, std::vector<CatalogueRow>& rows, std::string& error);

// The type as stored in the tables: names in upper case, numeric types as "#<number>".
std::string NormalType(const std::string& type);

// File name of a resource's bytes: "<type>_<id>.<extension of the kind>".
std::string ResourceFileName(const ResourceInfo& info);

} // namespace txasset
