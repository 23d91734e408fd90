// Shared helpers of the content tests: the catalogue as rows, and each module's packed table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "TxResources_editor.h"
#include "TxResources_stdpack.h"
#include "TxResources_stockbars.h"
#include "TxResources_tumblemgr.h"
#include "TxResources_txchronobar.h"
#include "TxResources_zelogl.h"

// Reads the resource catalogue from its tab-separated source and finds the packed bytes that
// belong to a row. A row's module picks one of six linked tables, and its type and id then pick
// the resource in that table. An unknown module gives an empty span, so a test can report the row
// by name. The two little-endian readers pull header fields out of such bytes.
struct CatalogueEntry
{
    std::string module, type, kind, rules, parts, source, status;
    std::uint32_t id = 0;

    // Splits the rules at ';' and returns what follows "key=" in the first match: with "a=1;b=2",
    // key "b" gives "2". A missing key and an empty value both give an empty string.
    std::string Rule(const std::string& key) const
    {
        std::istringstream in(rules);
        std::string rule;
        while (std::getline(in, rule, ';'))
            if (rule.rfind(key + "=", 0) == 0)
                return rule.substr(key.size() + 1);
        return {};
    }

    std::string Name() const { return module + " " + type + " " + std::to_string(id); }
};

inline std::string ContentSourceDir()
{
    return CONTENT_SOURCE_DIR;
}

// The catalogue's rows as written (type column unchanged).
inline std::vector<CatalogueEntry> ReadCatalogueRows()
{
    std::ifstream in(ContentSourceDir() + "/src/catalogue/resources.tsv");
    std::vector<CatalogueEntry> rows;
    std::string line;
    bool header = false;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        if (!header)
        {
            header = true;
            continue;
        }
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            f.push_back(field);
        // getline yields no field after a trailing tab, so a row counts only if its eighth column
        // has text.
        if (f.size() < 8)
            continue;
        CatalogueEntry e{f[0], f[1], f[3], f[4], f[5], f[6], f[7]};
        e.id = std::uint32_t(std::stoul(f[2]));
        rows.push_back(e);
    }
    return rows;
}

inline const TxResourceTable* TableOf(const std::string& module)
{
    static const std::map<std::string, const TxResourceTable*> tables = {
        {"editor", &g_txResources_editor},           {"stdpack", &g_txResources_stdpack},
        {"stockbars", &g_txResources_stockbars},     {"tumblemgr", &g_txResources_tumblemgr},
        {"txchronobar", &g_txResources_txchronobar}, {"zelogl", &g_txResources_zelogl}};
    const auto found = tables.find(module);
    return found == tables.end() ? nullptr : found->second;
}

// The packed bytes of a catalogue row (type as written, so numbers are numeric types).
inline std::span<const unsigned char> Packed(const CatalogueEntry& e)
{
    const TxResourceTable* table = TableOf(e.module);
    if (table == nullptr)
        return {};
    // A type made only of digits is looked up as a number, any other as a string.
    if (!e.type.empty() && e.type.find_first_not_of("0123456789") == std::string::npos)
        return TxFindResource(*table, std::uint32_t(std::stoul(e.type)), e.id);
    return TxFindResource(*table, e.type.c_str(), e.id);
}

inline std::uint32_t LE32(std::span<const unsigned char> b, std::size_t at)
{
    // The caller must ensure that at + 3 is inside the span. Bytes 78 56 34 12 (hex) give
    // 0x12345678.
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

inline std::uint16_t LE16(std::span<const unsigned char> b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}
