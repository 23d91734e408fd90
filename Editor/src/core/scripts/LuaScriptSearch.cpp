/*
 * Finds Lua scripts by their text or by their holder's name, and opens the holder in an editor.
 * The search turns each match into a row that keeps plain pointers to its holder. The level may
 * change while rows are on display, so opening an object or group row first walks the level again
 * to see whether the holder is still there. The SetHolds checks compare addresses without
 * following the given pointer, which is what lets them take one whose object is gone.
 */
#include "LuaScriptSearch.h"

#include <algorithm>
#include <cctype>

#include "EditorShared.h"
#include "IEditorUi.h"
#include "TxBasicDominoSet.h"
#include "TxScript.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxWorldTypes.h"

namespace editor
{

namespace
{
constexpr std::uint32_t kAllButDominoes = 0xFFFFFFFEu;
constexpr std::uint32_t kEveryKind = 0xFFFFFFFFu;
// The kinds whose objects are found by name.
constexpr std::uint32_t kNamedKinds = TX_HINT_NAMED_PART_KINDS;

std::string Upper(std::string text)
{
    // toupper is undefined for negative values other than EOF, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Folds the searched text once and each script's text as it is scanned, so that both sides are in
// the same case when compared.
class CSearch
{
public:
    CSearch(std::string text, bool caseSensitive)
        : m_Text(caseSensitive ? std::move(text) : Upper(std::move(text))), m_bCase(caseSensitive)
    {
    }

    // One row per matching script of the holder.
    template <class Holder>
    void Scan(Holder& holder, const LuaSearchRow& row)
    {
        for (std::int32_t i = 0; i < holder.GetLuaScriptCount(); ++i)
        {
            CTxLuaScript* script = holder.GetLuaScript(i);
            if (script == nullptr)
                continue;
            const CZelString content = script->GetContent();
            std::string text = content.GetString() != nullptr ? content.GetString() : "";
            if (!m_bCase)
                text = Upper(text);
            // One row per script however often the text occurs in it; a holder with two matching
            // scripts gets two equal rows.
            if (text.find(m_Text) != std::string::npos)
                rows.push_back(row);
        }
    }

    const std::string& GetSearched() const { return m_Text; }
    std::vector<LuaSearchRow> rows;

private:
    std::string m_Text;
    bool m_bCase;
};

std::string NameOf(const char* name)
{
    return name != nullptr ? name : "";
}
} // namespace

std::vector<LuaSearchRow> SearchLuaScripts(CTxBasicDominoSet* set, const std::string& text, bool caseSensitive)
{
    // Tested before the level, so the message appears even when there is no level.
    if (text.empty())
    {
        GetEditorUi().MessageBox(kEmptySearchMessage, kEditorTitle, {EMsgButtons::Ok, EMsgIcon::None});
        return {};
    }
    if (set == nullptr)
        return {};
    CSearch search(text, caseSensitive);
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set->GetFirstObject(kAllButDominoes, iterator); object != nullptr;
         object = set->GetNextObject(iterator))
        search.Scan(*object, {NameOf(object->GetName()), "Object", object, nullptr, nullptr});
    CTxWorldObjectIterator dominoes;
    for (CTxWorldObject* domino = set->GetFirstObject(TX_HINT_DOMINO, dominoes); domino != nullptr;
         domino = set->GetNextObject(dominoes))
        search.Scan(*domino, {"Domino #" + std::to_string(domino->GetID()), "Domino", domino, nullptr, nullptr});
    // Neither the list nor its entries are taken for granted: a level without a list, or a null
    // entry, adds no rows.
    if (T_ZELArray<CTxWorldObjectGroup*>* groups = set->GetGroupList())
        for (ZELDWORD i = 0; i < groups->GetSize(); ++i)
            if (CTxWorldObjectGroup* group = (*groups)[i])
                search.Scan(*group, {NameOf(group->GetName()), "Group", nullptr, group, nullptr});
    search.Scan(*set, {NameOf(set->GetName()), "Domino Set", nullptr, nullptr, set});
    if (search.rows.empty())
    {
        // The text is spliced in rather than passed to a formatting call, so percent signs in it
        // stay literal. The 2 skips the placeholder itself.
        const std::string format = kNoResultsFormat;
        const std::size_t at = format.find("%s");
        // With its empty type and null pointers this row ends in the object branch of
        // OpenLuaSearchRow, where the null object opens nothing.
        search.rows.push_back(
            {format.substr(0, at) + search.GetSearched() + format.substr(at + 2), "", nullptr, nullptr, nullptr});
    }
    return search.rows;
}

bool SetHoldsObject(CTxBasicDominoSet* set, const CTxWorldObject* object)
{
    if (set == nullptr || object == nullptr)
        return false;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* held = set->GetFirstObject(kEveryKind, iterator); held != nullptr;
         held = set->GetNextObject(iterator))
        if (held == object)
            return true;
    return false;
}

bool SetHoldsGroup(CTxBasicDominoSet* set, const CTxWorldObjectGroup* group)
{
    T_ZELArray<CTxWorldObjectGroup*>* groups = set != nullptr ? set->GetGroupList() : nullptr;
    if (groups == nullptr || group == nullptr)
        return false;
    for (ZELDWORD i = 0; i < groups->GetSize(); ++i)
        if ((*groups)[i] == group)
            return true;
    return false;
}

void OpenLuaSearchRow(const LuaSearchRow& row, CTxBasicDominoSet* set, ILuaScriptOpener& opener)
{
    if (row.type == "Domino Set")
    {
        // A row found in another level must not open the properties of the one passed in.
        if (row.set != nullptr && row.set == set)
            opener.ShowSetProperties();
    }
    else if (row.type == "Group")
    {
        if (SetHoldsGroup(set, row.group))
            opener.EditGroupScript(row.group);
    }
    else if (SetHoldsObject(set, row.object))
        opener.EditObjectScript(row.object);
}

void EditScriptByName(CTxBasicDominoSet* set, EScriptHolderKind kind, ILuaScriptOpener& opener)
{
    if (set == nullptr)
        return;
    const bool object = kind == EScriptHolderKind::Object;
    const std::optional<std::string> name = GetEditorUi().Prompt(
        kEditorTitle, object ? "Please enter the name of the object" : "Please enter the name of the group", "", false);
    // No name from the prompt ends quietly; a name that is not found gets the message at the end.
    if (!name)
        return;
    if (object)
    {
        // Looked up in the level just now, so it needs no SetHoldsObject check.
        if (CTxWorldObject* found = set->GetObject(name->c_str(), nullptr, kNamedKinds))
        {
            opener.EditObjectScript(found);
            return;
        }
    }
    else if (CTxWorldObjectGroup* found = set->GetGroup(name->c_str(), nullptr))
    {
        opener.EditGroupScript(found);
        return;
    }
    GetEditorUi().MessageBox(object ? "The object does not exist." : "The group does not exist.", kEditorTitle,
                             {EMsgButtons::Ok, EMsgIcon::None});
}

} // namespace editor
