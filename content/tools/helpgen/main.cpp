// txhelpgen: writes the scripting help's generated pages (TxScriptingHelp.h) into a help folder,
// from the catalogues of the game core it links, run over the headless video driver:
//   txhelpgen --out <Help folder> [--list <file>]
// --list names a file that receives the written files' relative paths, one a line (the build's
// record of its outputs). Errors go to stderr and the exit code is 1.
#include <cstdio>
#include <fstream>
#include <string>

#include "TxLevelBuilders.h"
#include "TxScriptingHelp.h"

int main(int argc, char** argv)
{
    std::string out, list;
    bool understood = true;
    for (int i = 1; i < argc && understood; ++i)
    {
        const std::string word = argv[i];
        if (word == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (word == "--list" && i + 1 < argc)
            list = argv[++i];
        else
            understood = false;
    }
    if (!understood || out.empty())
    {
        std::fprintf(stderr, "usage: txhelpgen --out <Help folder> [--list <file>]\n");
        return 2;
    }
    std::string error;
    std::map<std::string, std::string> files;
    {
        TxHeadlessCore core(kTxLevelCompileSeed);
        TxScriptingCatalogue catalogue;
        if (!TxReadScriptingCatalogue(catalogue, error))
        {
            std::fprintf(stderr, "txhelpgen: %s\n", error.c_str());
            return 1;
        }
        files = TxScriptingHelpFiles(catalogue);
    }
    if (!TxWriteScriptingHelp(files, out, error))
    {
        std::fprintf(stderr, "txhelpgen: %s\n", error.c_str());
        return 1;
    }
    if (!list.empty())
    {
        std::string text;
        for (const auto& item : files)
            text += item.first + "\n";
        if (!TxWriteFileWhole(list, text.data(), text.size(), error))
        {
            std::fprintf(stderr, "txhelpgen: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
