/*
 * Asks the game core which script events and functions its objects answer to, turns the answers
 * into HTML pages plus contents and index text, and brings a folder on disk up to date with them.
 * The three public functions run in that order and share only what the caller passes on: the
 * catalogue goes to the page builder, whose map of path to text goes to the writer. Core objects
 * are touched in the first step alone, so the other two can run after the core is gone. Links,
 * contents and file keys agree because they share PageName and the "Scripting/" prefix.
 */
#include "TxScriptingHelp.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"

namespace fs = std::filesystem;

namespace
{

// The kinds the core's script factory makes, by their create names; with the plain object and
// the domino these are every kind of world object a level holds.
constexpr const char* kScriptKinds[] = {
    "CreateTxBox",
    "CreateTxChamferBox",
    "CreateTxCordCtrlPoint",
    "CreateTxCordSegment",
    "CreateTxCylinder",
    "CreateTxEllipse",
    "CreateTxGear",
    "CreateTxGearSocket",
    "CreateTxIncline",
    "CreateTxLaser",
    "CreateTxMarbleTrackCurve",
    "CreateTxMarbleTrackFlat",
    "CreateTxMarbleTrackStart",
    "CreateTxMarbleTrackStraight",
    "CreateTxParrotCage",
    "CreateTxParrotCageDoor",
    "CreateTxParrotPerch",
    "CreateTxParticleEmitter",
    "CreateTxPipe",
    "CreateTxPlane",
    "CreateTxSphere",
    "CreateTxStairs",
    "CreateTxTriggerBox",
    "CreateTxWedge",
};

// Takes the names out of a catalogue array and frees its strings.
std::vector<std::string> Take(T_ZELArray<CZelString*>& names)
{
    std::vector<std::string> out;
    for (ZELDWORD i = 0; i < names.GetSize(); ++i)
    {
        // Null and empty names are dropped here, but their strings are still deleted below;
        // deleting a null pointer does nothing.
        if (names[i] != nullptr && names[i]->GetString() != nullptr && *names[i]->GetString() != '\0')
            out.emplace_back(names[i]->GetString());
        delete names[i];
    }
    // The pointers now dangle, so the array must be emptied; Read also fills the same array a
    // second time.
    names.Clear();
    return out;
}

// Merges one source's names into the catalogue under its word. It is a template because the world
// objects, the group and the level are read through different pointer types. Calls for several
// kinds add up: if Box and Gear both report a name, there is one entry with both in holders.
template <typename Source>
void Read(Source* source, const std::string& word, const std::string& kind, TxScriptingCatalogue& out)
{
    T_ZELArray<CZelString*> names;
    source->GetSupportedLuaEvents(names);
    for (const std::string& name : Take(names))
    {
        // The entry is made the first time a name is seen and found again for later kinds, so the
        // prototype kept is that of the last kind read.
        TxScriptingCatalogue::Entry& entry = out.events[word][name];
        entry.prototype = source->GetLuaEventPrototype(name.c_str()).GetString();
        entry.holders.insert(kind);
    }
    source->GetSupportedLuaFunctions(names);
    for (const std::string& name : Take(names))
        out.functions[word][name].holders.insert(kind);
}

// Works in one pass over the input, so the ampersands it writes are not escaped again: a<b&c
// becomes a&lt;b&amp;c. Single quotes pass unchanged, so attribute values must stand in double
// quotes.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Any word other than Object and Group is taken for the level, so a new source word needs its own
// case here and in Variable.
const char* Noun(const std::string& word)
{
    if (word == "Object")
        return "world object";
    if (word == "Group")
        return "group";
    return "domino set";
}

// What a script names the source by in the prototypes and calls.
const char* Variable(const std::string& word)
{
    if (word == "Object")
        return "world_object";
    if (word == "Group")
        return "group";
    return "domino_set";
}

// Takes the title as plain text and escapes it itself; up is the path from the page back to the
// help folder and goes in as it is. The body is left open for the caller to close.
std::string Head(const std::string& title, const std::string& up)
{
    std::ostringstream s;
    s << "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
      << "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n"
      << "<title>" << Escape(title) << "</title>\n"
      << "<link rel=\"stylesheet\" type=\"text/css\" href=\"" << up << "help.css\">\n"
      << "</head>\n<body>\n";
    return s.str();
}

std::string PageName(const std::string& word, const std::string& name)
{
    return word + "_" + name + ".htm";
}

// Each kind adds its own name once, so a set as large as objectKinds means that every kind asked
// has the name. After a full read that is 26: the 24 script kinds, the plain object and the
// domino. A smaller set is listed in the set's sorted order, such as "Box, Gear".
std::string Holders(const TxScriptingCatalogue& catalogue, const std::set<std::string>& holders)
{
    if (holders.size() >= catalogue.objectKinds)
        return "every world object";
    std::string out;
    for (const std::string& kind : holders)
        out += (out.empty() ? "" : ", ") + kind;
    return out;
}

std::string EntryPage(const TxScriptingCatalogue& catalogue, const std::string& word, const std::string& name,
                      const TxScriptingCatalogue::Entry& entry, bool event)
{
    std::ostringstream s;
    const std::string kind = event ? "event" : "function";
    s << Head(name + " (" + word + " " + kind + ")", "../") << "<h1>" << Escape(name) << "</h1>\n"
      << "<p class=\"kind\">" << (event ? "Event" : "Function") << " of the " << Noun(word) << "</p>\n";
    if (event)
    {
        // Both branches below finish this paragraph, so each must write its own closing tag.
        s << "<p>The game calls this function of the " << Noun(word) << "'s script when the event happens. ";
        // Without a prototype from the core the page gives the name alone, never made-up arguments.
        if (!entry.prototype.empty())
            s << "Write it in the script with this first line:</p>\n<pre>" << Escape(entry.prototype) << "</pre>\n";
        else
            s << "Define a function of this name in the script:</p>\n<pre>function " << Escape(name) << "(...)</pre>\n";
    }
    else
    {
        s << "<p>A method the " << Noun(word) << "'s script calls on it:</p>\n"
          << "<pre>" << Variable(word) << ":" << Escape(name) << "(...)</pre>\n";
    }
    // Group and Set are each read from a single object, so a list of holders would tell the reader
    // nothing there.
    if (word == "Object")
        s << "<p>Available on: " << Escape(Holders(catalogue, entry.holders)) << ".</p>\n";
    s << "<p><a href=\"" << (event ? "event_intro.htm" : "function_intro.htm") << "\">All "
      << (event ? "events" : "functions") << "</a> | <a href=\"../Scripting.htm\">Scripting</a></p>\n"
      << "</body>\n</html>\n";
    return s.str();
}

std::string Intro(const std::map<std::string, std::map<std::string, TxScriptingCatalogue::Entry>>& bySource, bool event)
{
    std::ostringstream s;
    const std::string plural = event ? "Events" : "Functions";
    s << Head("Script " + plural, "../") << "<h1>Script " << plural << "</h1>\n";
    if (event)
        s << "<p>Events are functions a script defines and the game calls when something happens: the run "
             "begins, a timer runs out, two objects collide. Choose one to see the first line to write.</p>\n";
    else
        s << "<p>Functions are methods a script calls on its world object, its group or its domino set. "
             "Choose one to see how it is called.</p>\n";
    // Follows the fixed source order Object, Group, Set; walking the map would put Group first.
    for (const char* word : kTxHelpSources)
    {
        const auto found = bySource.find(word);
        // A source without names gets no heading, which avoids an empty list.
        if (found == bySource.end() || found->second.empty())
            continue;
        s << "<h2>" << plural << " of the " << Noun(word) << "</h2>\n<ul>\n";
        for (const auto& [name, entry] : found->second)
            s << "<li><a href=\"" << PageName(word, name) << "\">" << Escape(name) << "</a></li>\n";
        s << "</ul>\n";
    }
    s << "<p><a href=\"../Scripting.htm\">Scripting</a></p>\n</body>\n</html>\n";
    return s.str();
}

// The list item is left unclosed, so that a nested list written after it becomes its children. The
// local path is not escaped, unlike the name.
std::string SitemapItem(const std::string& name, const std::string& local, int indent)
{
    const std::string pad(std::size_t(indent) * 2, ' ');
    return pad + "<LI><OBJECT type=\"text/sitemap\">\n" + pad + "  <param name=\"Name\" value=\"" + Escape(name) +
           "\">\n" + pad + "  <param name=\"Local\" value=\"" + local + "\">\n" + pad + "</OBJECT>\n";
}

const char* const kSitemapHead = "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML>\n<HEAD>\n"
                                 "<meta name=\"GENERATOR\" content=\"txhelpgen\">\n</HEAD>\n<BODY>\n";

// Nesting comes from the order of the pieces: a list opened straight after an item holds that
// item's children. The indent numbers 1 to 3 only set the leading spaces and must be kept in step
// by hand.
std::string Contents(const TxScriptingCatalogue& catalogue)
{
    std::string s = kSitemapHead;
    s += "<UL>\n";
    s += SitemapItem("Welcome to the Tumblix Editor", "Welcome_to_the_Tumblix_Editor.htm", 1);
    s += SitemapItem("Scripting", "Scripting.htm", 1);
    s += "  <UL>\n";
    for (bool event : {true, false})
    {
        const auto& bySource = event ? catalogue.events : catalogue.functions;
        s += SitemapItem(event ? "Script Events" : "Script Functions",
                         std::string("Scripting/") + (event ? "event_intro.htm" : "function_intro.htm"), 2);
        s += "    <UL>\n";
        for (const char* word : kTxHelpSources)
        {
            const auto found = bySource.find(word);
            if (found == bySource.end())
                continue;
            for (const auto& [name, entry] : found->second)
                s += SitemapItem(std::string(word) + " " + name, "Scripting/" + PageName(word, name), 3);
        }
        s += "    </UL>\n";
    }
    s += "  </UL>\n</UL>\n</BODY>\n</HTML>\n";
    return s;
}

std::string Index(const TxScriptingCatalogue& catalogue)
{
    // Keywords in name order; a name of several sources or kinds lists each page.
    std::map<std::string, std::vector<std::string>> keywords;
    // The source and the kind are part of the keyword, as in "Name (Object event)", so the same
    // name in two sources gives two separate lines.
    for (bool event : {true, false})
        for (const auto& [word, names] : event ? catalogue.events : catalogue.functions)
            for (const auto& [name, entry] : names)
                keywords[name + " (" + word + (event ? " event" : " function") + ")"].push_back("Scripting/" +
                                                                                                PageName(word, name));
    keywords["Events"].push_back("Scripting/event_intro.htm");
    keywords["Functions"].push_back("Scripting/function_intro.htm");
    keywords["Scripting"].push_back("Scripting.htm");
    std::string s = kSitemapHead;
    s += "<UL>\n";
    for (const auto& [keyword, pages] : keywords)
        for (const std::string& page : pages)
            s += SitemapItem(keyword, page, 1);
    s += "</UL>\n</BODY>\n</HTML>\n";
    return s;
}

// Reads in binary so that line ends are compared as stored. A file that is missing or cannot be
// opened counts as different, which makes the caller write it.
bool SameBytes(const fs::path& path, const std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str() == text;
}

} // namespace

// Once the level exists, failures set made to false and fall through to the end instead of
// returning, so the level is destroyed on those paths too. When the result is false, out may be
// partly filled and should be dropped.
bool TxReadScriptingCatalogue(TxScriptingCatalogue& out, std::string& error)
{
    auto* level = dynamic_cast<CTxBasicDominoSet*>(TumbleMgr_Load(nullptr, 0, nullptr, 0));
    if (level == nullptr)
    {
        error = "the core cannot make a level";
        return false;
    }
    bool made = true;
    for (const char* createName : kScriptKinds)
    {
        CTxVariant name(createName);
        // The cast is not checked at run time, so every name in kScriptKinds must make a
        // CTxWorldObject.
        auto* object = static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(&name));
        if (object == nullptr)
        {
            error = std::string("the core makes no object for ") + createName;
            made = false;
            break;
        }
        // The prefix is eight characters long, so "CreateTxGear" is recorded as "Gear"; a create
        // name without that prefix would be cut wrongly.
        Read(object, "Object", std::string(createName + 8), out); // without "CreateTx"
        ++out.objectKinds;
        // Read has copied everything into strings, so the object can go before the next one is
        // made.
        object->Release();
    }
    if (made)
    {
        auto* plain = new CTxWorldObject();
        Read(plain, "Object", "WorldObject", out);
        plain->Release();
        // A 4x4 identity matrix, with ones at places 0, 5, 10 and 15, so the domino is placed
        // without turning or scaling.
        float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        T_ZELArray<CTxDomino*> dominoes;
        level->AddDominoes(1, identity, &dominoes, 0);
        if (dominoes.GetSize() == 1)
            Read(dominoes[0], "Object", "Domino", out);
        else
        {
            error = "the core cannot place a domino";
            made = false;
        }
        // Counts the plain object and the domino, which the loop above did not; Holders relies on
        // this total.
        out.objectKinds += 2;
        auto* group = new CTxWorldObjectGroup();
        Read(group, "Group", "Group", out);
        group->Release();
        Read(level, "Set", "Set", out);
    }
    TumbleMgr_DestroyObject(level);
    return made;
}

// Builds everything in memory, and both intro pages are present even for an empty catalogue. The
// keys use forward slashes and are matched as text by the writer's clean-up, so their form must
// not change on one side alone.
std::map<std::string, std::string> TxScriptingHelpFiles(const TxScriptingCatalogue& catalogue)
{
    std::map<std::string, std::string> files;
    for (bool event : {true, false})
    {
        const auto& bySource = event ? catalogue.events : catalogue.functions;
        files[std::string("Scripting/") + (event ? "event_intro.htm" : "function_intro.htm")] = Intro(bySource, event);
        for (const auto& [word, names] : bySource)
            for (const auto& [name, entry] : names)
                files["Scripting/" + PageName(word, name)] = EntryPage(catalogue, word, name, entry, event);
    }
    files["scripting.hhc"] = Contents(catalogue);
    files["scripting.hhk"] = Index(catalogue);
    return files;
}

bool TxWriteScriptingHelp(const std::map<std::string, std::string>& files, const std::string& helpFolder,
                          std::string& error)
{
    const fs::path root(helpFolder);
    std::error_code code;
    // Makes the help folder too if needed; folders that already exist are not an error.
    fs::create_directories(root / "Scripting", code);
    if (code)
    {
        error = (root / "Scripting").string() + ": " + code.message();
        return false;
    }
    // A page of a name the core no longer has goes.
    for (const auto& item : fs::directory_iterator(root / "Scripting", code))
    {
        // Built with a forward slash by hand, since a path's own separator may differ by platform
        // and would then match no key.
        const std::string relative = "Scripting/" + item.path().filename().string();
        // Subfolders are left alone, while a temporary file left by an interrupted run is removed,
        // as its name is not among the keys.
        if (item.is_regular_file() && files.count(relative) == 0)
            fs::remove(item.path(), code);
    }
    for (const auto& [relative, text] : files)
    {
        const fs::path path = root / relative;
        // An unchanged page keeps its modification time, so build steps that go by file times do
        // not run again for it.
        if (SameBytes(path, text))
            continue;
        // The text goes to a neighbour in the same folder first, so a failed write leaves the old
        // page whole and the rename stays within one file system.
        const fs::path temporary = path.string() + ".tmp";
        {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            file.write(text.data(), std::streamsize(text.size()));
            // One check covers opening, writing and flushing, because a stream that has failed
            // stays failed. The enclosing block then closes the file before the rename, which
            // Windows can refuse for an open file.
            if (!file.flush())
            {
                error = temporary.string() + ": cannot write";
                return false;
            }
        }
        // Replaces an existing page. If this fails, pages already written stay, and the next run
        // skips them as unchanged.
        fs::rename(temporary, path, code);
        if (code)
        {
            error = path.string() + ": " + code.message();
            return false;
        }
    }
    return true;
}
