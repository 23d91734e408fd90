// The standard content pack Data/std.ats written by the core's own template-set writer:
//
//   txlevelc stdpack --templates <content/src/stdpack> --first <first-version std.ats> --out <std.ats>
//
// The first version (content/pack, txpackgen) is catalogued by a CTxMachineTemplateSet named
// "std"; the machine templates described in the templates folder (<template>.lua, the level
// compiler's builder vocabulary plus template{name, category, summary}) are built into that set,
// each in its category with its summary text and a model holding the parts of its blocks and
// floors; CTxMachineTemplateSet::Save then writes the
// file: the category records, the first version's materials copied record for record (same
// names, GUIDs and bytes), the templates, and the first version's clips copied byte for byte.
// One thread, no clock, no random numbers: the same inputs give the same bytes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class CTxMachineTemplateSet;

// The template descriptions of the folder (<template>.lua), in name order.
std::vector<std::filesystem::path> TxStdPackDescriptions(const std::string& templatesFolder);

// Builds every described template into the set (the core initialised with its video module);
// false with "file:line: reason" when one cannot be built.
bool TxBuildStdPackTemplates(CTxMachineTemplateSet& set, const std::string& templatesFolder, std::string& error);

// The whole build: catalogues the first version, adds the templates and writes the output through
// a temporary file renamed over it. 0 on success, 1 on a failure (reason on stderr), 2 on a usage
// error. argv may start with the program's name and the mode word "stdpack".
int TxBuildStdPack(int argc, char** argv);
