// The script search's rules, apart from its dialog: every script of the level searched for a
// text, with or without regard to case, one result row per matching script in a fixed order
// (objects other than dominoes, dominoes, groups, the level's own scripts), the row shown when
// nothing matched, and what a double-click on a row opens. Interface thread only.
#pragma once

#include <string>
#include <vector>

class CTxBasicDominoSet;
class CTxWorldObject;
class CTxWorldObjectGroup;

namespace editor
{

constexpr const char* kEmptySearchMessage = "Please enter a non-empty search string";
constexpr const char* kNoResultsFormat = "No results for the search text '%s' were found.";
constexpr const char* kSearchObjectColumn = "Object";
constexpr const char* kSearchTypeColumn = "Type";
// The "Object" column's share of the list's width (the rest is "Type").
constexpr int kSearchObjectShareNumerator = 4;
constexpr int kSearchObjectShareDenominator = 5;

// One result row: its two column texts and what it found (none for the no-result row).
struct LuaSearchRow
{
    std::string name;
    std::string type; // "Object", "Domino", "Group", "Domino Set", or "" for the no-result row
    CTxWorldObject* object = nullptr;
    CTxWorldObjectGroup* group = nullptr;
    CTxBasicDominoSet* set = nullptr;
};

// The search: an empty text says so (a message) and gives no rows; without a set no rows; a
// search without hits gives the one no-result row.
std::vector<LuaSearchRow> SearchLuaScripts(CTxBasicDominoSet* set, const std::string& text, bool caseSensitive);

// What a double-click opens.
class ILuaScriptOpener
{
public:
    virtual ~ILuaScriptOpener() = default;
    virtual void EditObjectScript(CTxWorldObject* object) = 0;
    virtual void EditGroupScript(CTxWorldObjectGroup* group) = 0;
    // The level's properties sheet (command 32857).
    virtual void ShowSetProperties() = 0;
};
// "Domino Set" opens the properties, "Group" the group's script, any other row with an object
// that object's script; the no-result row nothing. A row whose object or group the level (set)
// no longer holds (deleted since the search) opens nothing.
void OpenLuaSearchRow(const LuaSearchRow& row, CTxBasicDominoSet* set, ILuaScriptOpener& opener);

// Whether the level still holds the object or group (compared by address only, so a deleted
// one is never touched).
bool SetHoldsObject(CTxBasicDominoSet* set, const CTxWorldObject* object);
bool SetHoldsGroup(CTxBasicDominoSet* set, const CTxWorldObjectGroup* group);

// "Edit Object Script..." and "Edit Group Script...": asks for a name (only with a level), opens
// the script of the object (any named kind) or group of that name, or says it does not exist.
enum class EScriptHolderKind
{
    Object,
    Group,
};
void EditScriptByName(CTxBasicDominoSet* set, EScriptHolderKind kind, ILuaScriptOpener& opener);

} // namespace editor
