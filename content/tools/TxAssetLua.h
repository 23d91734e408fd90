// Resource descriptions: Lua 5.1 chunks run in a sandbox (base, table, string and math only; no
// files, no loading of code, no clock, no global random generator) with a bounded number of
// instructions and bytes. A description sees the global `resource` (what the catalogue says of
// the resource being made) and `random` (a generator seeded from the resource's identity), and
// returns a table that says what to make; see src/descriptions/placeholder.lua.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TxAssetEncode.h"

namespace txasset
{

// What the catalogue says of one resource.
struct ResourceInfo
{
    std::string module;
    std::string type;
    std::uint32_t id = 0;
    std::string kind;
    std::map<std::string, std::string> rules;
    std::vector<std::string> parts;
};

// A description's answer. Only the fields its kind needs are filled.
struct Description
{
    std::string text;             // TEXT and HTML
    Image image;                  // pictures, cursors and icons
    std::vector<Label> labels;    // pictures: text drawn over the pixels
    int hotX = 0, hotY = 0;       // cursors
    std::vector<ModelPart> parts; // models
    std::string face;             // fonts: file name of the TrueType face
    int pixelSize = 0;            // fonts
    int glyphs = 256;             // fonts: 128 (the driver's default layout) or 256 records
};

// Runs the description and reads its answer for info.kind; false with a message on any error.
bool RunDescription(const std::string& source, const std::string& chunkName, const ResourceInfo& info,
                    std::uint64_t seed, Description& out, std::string& error);

// Whether the text compiles as a Lua 5.1 chunk (nothing of it runs).
bool ParsesAsLua(const std::string& text, const std::string& chunkName, std::string& error);

std::string LuaVersion();

} // namespace txasset
