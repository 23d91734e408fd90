// The standard content pack Data/std.ats written by the core's own template-set writer:
//
//   txlevelc stdpack --templates <content/src/stdpack> --first <first-version std.ats> --out <std.ats>
//
// The first version (content/pack, txpackgen) is catalogued by a CTxMachineTemplateSet named
// "std"; the machine templates are built into that set, each in its category with a summary text
// and a model whose parts are the template's objects; CTxMachineTemplateSet::Save then writes the
// file: the category records, the first version's materials copied record for record (same
// names, GUIDs and bytes), the templates, and the first version's clips copied byte for byte.
// One thread, no clock, no random numbers: the same inputs give the same bytes.
#pragma once

#include <string>
#include <vector>

class CTxMachineTemplateSet;

// One machine template of the pack: its name, category and summary text.
struct TxStdTemplateInfo
{
    const char* name;
    const char* category;
    const char* summary;
};

// The templates the pack holds, in the order they are built.
const std::vector<TxStdTemplateInfo>& TxStdPackTemplates();

// Builds every template of the pack into the set (the core's video module installed); false with
// the reason when one cannot be built.
bool TxBuildStdPackTemplates(CTxMachineTemplateSet& set, const std::string& templatesFolder, std::string& error);

// The whole build: catalogues the first version, adds the templates and writes the output through
// a temporary file renamed over it. 0 on success, 1 on a failure (reason on stderr), 2 on a usage
// error. argv may start with the program's name and the mode word "stdpack".
int TxBuildStdPack(int argc, char** argv);
