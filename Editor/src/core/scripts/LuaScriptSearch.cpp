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

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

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
    if (T_ZELArray<CTxWorldObjectGroup*>* groups = set->GetGroupList())
        for (ZELDWORD i = 0; i < groups->GetSize(); ++i)
            if (CTxWorldObjectGroup* group = (*groups)[i])
                search.Scan(*group, {NameOf(group->GetName()), "Group", nullptr, group, nullptr});
    search.Scan(*set, {NameOf(set->GetName()), "Domino Set", nullptr, nullptr, set});
    if (search.rows.empty())
    {
        const std::string format = kNoResultsFormat;
        const std::size_t at = format.find("%s");
        search.rows.push_back(
            {format.substr(0, at) + search.GetSearched() + format.substr(at + 2), "", nullptr, nullptr, nullptr});
    }
    return search.rows;
}

void OpenLuaSearchRow(const LuaSearchRow& row, ILuaScriptOpener& opener)
{
    if (row.type == "Domino Set")
        opener.ShowSetProperties();
    else if (row.type == "Group")
    {
        if (row.group != nullptr)
            opener.EditGroupScript(row.group);
    }
    else if (row.object != nullptr)
        opener.EditObjectScript(row.object);
}

} // namespace editor
