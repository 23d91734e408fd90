// txlevelc: the level compiler. Each run compiles one thing in its own process, so that nothing
// of one level (names, ids, counters, the core's random sequence) reaches the next:
//   txlevelc level <description.lua> --out <file.set> --solution <file.sol> --std <std.ats>
//            [--no-template-set]
//   txlevelc stdpack ... (the standard pack's templates, TxStdPackBuild.cpp)
// A level is built through the game core over the headless video driver and saved with the
// core's own writer; with the standard pack as its template set its materials are referenced by
// GUID, with --no-template-set they are embedded. Errors go to stderr as "file:line: reason" and
// the exit code is 1; the outputs are then removed, never left half written.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TumbleMgr.h"
#include "TxLevelBuilders.h"
#include "TxLevelLua.h"
#include "TxMachine.h"

// The standard pack's template mode, when this build has it.
int TxBuildStdPack(int argc, char** argv) __attribute__((weak));

namespace
{

struct LevelArguments
{
    std::string description;
    std::string out;
    std::string solution;
    std::string stdPack;
    bool templateSet = true;
};

int Usage()
{
    std::fprintf(stderr, "usage: txlevelc level <description.lua> --out <file.set> --solution <file.sol> "
                         "--std <std.ats> [--no-template-set]\n"
                         "       txlevelc stdpack --templates <folder> --first <std.ats> --out <std.ats>\n");
    return 2;
}

bool ParseLevel(int argc, char** argv, LevelArguments& args)
{
    for (int i = 2; i < argc; ++i)
    {
        const std::string word = argv[i];
        const bool hasValue = i + 1 < argc;
        if (word == "--out" && hasValue)
            args.out = argv[++i];
        else if (word == "--solution" && hasValue)
            args.solution = argv[++i];
        else if (word == "--std" && hasValue)
            args.stdPack = argv[++i];
        else if (word == "--no-template-set")
            args.templateSet = false;
        else if (args.description.empty() && word.compare(0, 2, "--") != 0)
            args.description = word;
        else
            return false;
    }
    return !args.description.empty() && !args.out.empty() && !args.solution.empty();
}

bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    text = bytes.str();
    return true;
}

bool CompileLevel(const LevelArguments& args, std::string& error)
{
    std::string source;
    if (!ReadText(args.description, source))
    {
        error = args.description + ":0: cannot read the description";
        return false;
    }
    std::vector<TxBuilderCall> calls;
    if (!TxRunLevelDescription(source, args.description, TxLevelBuilderNames(), calls, error))
        return false;
    TxHeadlessCore core(kTxLevelCompileSeed);
    CTxMachineTemplateSet* pack = nullptr;
    if (!args.stdPack.empty() && (pack = TxLoadStdPack(args.stdPack, error)) == nullptr)
        return false;
    TxLevelBuildInput input;
    input.file = args.description;
    input.setFileName = std::filesystem::path(args.out).filename().string();
    input.pack = pack;
    input.referencePack = args.templateSet;
    TxCompiledLevel level;
    const bool built = TxBuildLevel(calls, input, level, error);
    if (pack != nullptr)
        TumbleMgr_DestroyObject(pack);
    if (!built)
        return false;
    return TxWriteFileWhole(args.out, level.setBytes.data(), level.setBytes.size(), error) &&
           TxWriteFileWhole(args.solution, level.solution.data(), level.solution.size(), error);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string mode = argv[1];
    if (mode == "stdpack")
    {
        if (TxBuildStdPack == nullptr)
        {
            std::fprintf(stderr, "txlevelc: this build has no standard pack mode\n");
            return 2;
        }
        return TxBuildStdPack(argc, argv);
    }
    LevelArguments args;
    if (mode != "level" || !ParseLevel(argc, argv, args))
        return Usage();
    std::string error;
    if (CompileLevel(args, error))
        return 0;
    std::fprintf(stderr, "%s\n", error.c_str());
    // A failed compile leaves neither file behind: the stage never holds a level its description
    // no longer makes.
    std::error_code code;
    std::filesystem::remove(args.out, code);
    std::filesystem::remove(args.solution, code);
    return 1;
}
