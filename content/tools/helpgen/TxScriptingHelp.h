// The scripting help's generated pages: what the game core answers for its script events and Lua
// methods (GetSupportedLuaEvents, GetLuaEventPrototype, GetSupportedLuaFunctions) of the world
// objects of every kind, of a group and of the level, written as the help book's pages, so that
// the book cannot name an event or function the core lacks or miss one it has.
//
// Layout under the help folder (the book "scripting", Help/scripting.hhp, is written by hand):
//   Scripting/event_intro.htm, Scripting/function_intro.htm   every name of each source, linked
//   Scripting/<Source>_<name>.htm                             one page per event or function;
//                                                            <Source> is Object, Group or Set
//   scripting.hhc, scripting.hhk                              the book's contents and index
// The same catalogue always gives the same bytes. Single-threaded: the catalogue is read on the
// thread that initialised the core.
#pragma once

#include <map>
#include <set>
#include <string>

// The source words of the code wizard's page names.
inline constexpr const char* kTxHelpSources[] = {"Object", "Group", "Set"};

struct TxScriptingCatalogue
{
    struct Entry
    {
        std::string prototype;         // events: the prototype line the core answers
        std::set<std::string> holders; // world objects: the kinds that have it ("every object" when all)
    };
    // By source word, then by name (each name once).
    std::map<std::string, std::map<std::string, Entry>> events;
    std::map<std::string, std::map<std::string, Entry>> functions;
    std::size_t objectKinds = 0; // how many kinds of world object were asked
};

// Asks the core (initialised, with a video module) for its catalogues: a world object of every
// kind the script factory makes, a plain object and a domino; a group; a level. False with a
// reason in error.
bool TxReadScriptingCatalogue(TxScriptingCatalogue& out, std::string& error);

// The generated files, by path relative to the help folder, and their text.
std::map<std::string, std::string> TxScriptingHelpFiles(const TxScriptingCatalogue& catalogue);

// Writes the files under helpFolder, rewriting only those whose bytes change, and removes every
// other page of Scripting/ (a name the core no longer has). False with a reason in error.
bool TxWriteScriptingHelp(const std::map<std::string, std::string>& files, const std::string& helpFolder,
                          std::string& error);
