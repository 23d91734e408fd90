/*
 * Loads the Lua scripts of the selected world objects or of one group into an edit pane, writes
 * them back, and keeps the windows that do so. A list call picks or makes a window, points its
 * model at the holders, fills the pane and only then shows the window. The model works on objects
 * whenever its object list is not empty, and on the group otherwise. It keeps bare pointers while
 * the window lives, so before saving or running the wizard it asks the level whether it still
 * holds them.
 */
#include "LuaScriptEditor.h"

#include <strings.h>

#include <algorithm>
#include <set>

#include "EditorSettings.h"
#include "EditorShared.h"
#include "IEditorUi.h"
#include "LuaScriptSearch.h"
#include "TxDomino.h"
#include "TxScript.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldTypes.h"

namespace editor
{

namespace
{
struct ScriptEntry
{
    std::string name;
    std::string text;
};

// Serves objects and groups alike, as both offer the same two script calls. A null script still
// gets an entry, so entry i stands for script i.
template <class Holder>
std::vector<ScriptEntry> ReadScripts(Holder& holder)
{
    std::vector<ScriptEntry> scripts;
    for (std::int32_t i = 0; i < holder.GetLuaScriptCount(); ++i)
    {
        ScriptEntry entry;
        if (CTxLuaScript* script = holder.GetLuaScript(i))
        {
            entry.name = script->GetName() != nullptr ? script->GetName() : "";
            const CZelString content = script->GetContent();
            entry.text = content.GetString() != nullptr ? content.GetString() : "";
        }
        if (entry.name.empty())
            entry.name = DefaultScriptName(i);
        scripts.push_back(entry);
    }
    return scripts;
}

std::string TextAt(const std::vector<ScriptEntry>& scripts, std::size_t index)
{
    return index < scripts.size() ? scripts[index].text : std::string();
}

// Compares each object's texts with the first object's; names play no part. With count 2, an
// object holding one script agrees with one whose second script is blank, provided their first
// texts match.
bool AllAgree(const std::vector<std::vector<ScriptEntry>>& all, std::size_t count)
{
    for (std::size_t object = 1; object < all.size(); ++object)
        for (std::size_t i = 0; i < count; ++i)
            if (strcasecmp(TextAt(all[0], i).c_str(), TextAt(all[object], i).c_str()) != 0)
                return false;
    return true;
}

std::uint32_t AtLeastMinimum(std::uint32_t side)
{
    return side < kLuaEditMinimumSide ? kLuaEditMinimumSide : side;
}

// Keeps a stored value such as 4294967295 from turning negative in the cast to int: it comes out
// as 16384, while 0 comes out as 100.
std::uint32_t WithinSides(std::uint32_t side)
{
    return std::min(AtLeastMinimum(side), kLuaEditMaximumSide);
}

void AddEmptyScriptTab(CLuaEditPane& pane)
{
    pane.AddTab(DefaultScriptName(0), "", kUserScriptTab);
}
} // namespace

ClientSize ReadLuaEditorSize()
{
    ClientSize size;
    size.width = static_cast<int>(WithinSides(ReadEditorDWord(kLuaEditWidthKey, kLuaEditDefaultWidth)));
    size.height = static_cast<int>(WithinSides(ReadEditorDWord(kLuaEditHeightKey, kLuaEditDefaultHeight)));
    return size;
}

void WriteLuaEditorSize(ClientSize size)
{
    // Negative values are caught before the cast; -1 would otherwise become 4294967295 and pass
    // the minimum. The upper limit is applied on reading only.
    const auto side = [](int value) { return AtLeastMinimum(value < 0 ? 0u : static_cast<std::uint32_t>(value)); };
    WriteEditorDWord(kLuaEditWidthKey, side(size.width));
    WriteEditorDWord(kLuaEditHeightKey, side(size.height));
}

std::string DefaultScriptName(int index)
{
    return "Script" + std::to_string(index + 1);
}

void CLuaScriptEditorModel::SetWorldObjects(const std::vector<CTxWorldObject*>& objects)
{
    m_Objects = objects;
    m_pGroup = nullptr;
}

void CLuaScriptEditorModel::SetGroup(CTxWorldObjectGroup* group)
{
    // Clearing the objects is what switches the model to the group, since a non-empty object list
    // takes precedence in the load, save and Add methods.
    m_pGroup = group;
    m_Objects.clear();
}

int CLuaScriptEditorModel::CompareWorldObjects(const std::vector<CTxWorldObject*>& objects) const
{
    // Compares addresses only, so objects deleted meanwhile are not touched. The same two objects
    // in swapped order count as different.
    return objects == m_Objects ? 0 : 1;
}

bool CLuaScriptEditorModel::IsEditingOtherGroup(const CTxWorldObjectGroup* group) const
{
    return !m_Objects.empty() || group != m_pGroup;
}

bool CLuaScriptEditorModel::LoadScripts(CLuaEditPane& pane) const
{
    // The pane is emptied before anything can fail, so it has no tabs when this returns false.
    pane.ClearTabs();
    if (!m_Objects.empty())
    {
        std::vector<std::vector<ScriptEntry>> all;
        std::size_t most = 0;
        for (CTxWorldObject* object : m_Objects)
        {
            all.push_back(object != nullptr ? ReadScripts(*object) : std::vector<ScriptEntry>{});
            most = std::max(most, all.back().size());
        }
        if (most == 0)
            AddEmptyScriptTab(pane);
        else if (AllAgree(all, most))
        {
            // Names and letter case come from the first object. If it has one script and another
            // has three, agreement means the other's second and third are blank, so they show as
            // blank Script2 and Script3.
            for (std::size_t i = 0; i < most; ++i)
            {
                if (i < all[0].size())
                    pane.AddTab(all[0][i].name, all[0][i].text, kUserScriptTab);
                else
                    pane.AddTab(DefaultScriptName(static_cast<int>(i)), "", kUserScriptTab);
            }
        }
        else
        {
            // Only the question is asked here; the old scripts stay in the objects until a save
            // clears them.
            if (GetEditorUi().MessageBox(kDifferentScriptsQuestion, kEditorTitle,
                                         {EMsgButtons::YesNo, EMsgIcon::Question}) != EMsgAnswer::Yes)
                return false;
            AddEmptyScriptTab(pane);
        }
    }
    else
    {
        if (m_pGroup == nullptr)
            return false;
        const std::vector<ScriptEntry> scripts = ReadScripts(*m_pGroup);
        for (const ScriptEntry& script : scripts)
            pane.AddTab(script.name, script.text, kUserScriptTab);
        if (scripts.empty())
            AddEmptyScriptTab(pane);
    }
    pane.SelectTab(0);
    return true;
}

void CLuaScriptEditorModel::SaveScripts(CLuaEditPane& pane, const EditContext& context) const
{
    // The tabs to store: (name, text), empty ones dropped. The document stores by name, so a title
    // that repeats an earlier one's gets a free name instead of overwriting that script.
    std::vector<ScriptEntry> scripts;
    std::set<std::string> used;
    for (int tab = 0; tab < pane.GetUserScriptCount(); ++tab)
    {
        const std::string text = pane.GetScriptText(tab);
        if (text.empty())
            continue;
        std::string name = pane.GetTabTitle(tab);
        // Starts at the tab's own place and counts up until a name is free. With titles A,
        // Script3, A the third tab tries Script3, finds it used and becomes Script4. A name given
        // here can in turn push a later tab with that title to another one.
        for (int free = tab; used.count(name) != 0; ++free)
            name = DefaultScriptName(free);
        used.insert(name);
        scripts.push_back({name, text});
    }
    if (!m_Objects.empty())
    {
        // An object deleted while the window was open is passed over, never written to.
        std::vector<CTxWorldObject*> objects;
        for (CTxWorldObject* object : m_Objects)
            if (SetHoldsObject(context.set, object))
                objects.push_back(object);
        // All old scripts go first, otherwise one whose tab was renamed, emptied or removed would
        // survive under its old name. With no text in any tab the objects end up without scripts.
        for (CTxWorldObject* object : objects)
            ClearObjectLuaScripts(context, object);
        for (const ScriptEntry& script : scripts)
            for (CTxWorldObject* object : objects)
                SetObjectLuaScript(context, object, script.name.c_str(), script.text.c_str());
        return;
    }
    // Also stops a model that has neither objects nor a group, since a null group is never held.
    if (!SetHoldsGroup(context.set, m_pGroup))
        return;
    ClearGroupLuaScripts(context, m_pGroup);
    for (const ScriptEntry& script : scripts)
        SetGroupLuaScript(context, m_pGroup, script.name.c_str(), script.text.c_str());
}

bool CLuaScriptEditorModel::CheckAndSave(CLuaEditPane& pane, const LuaScriptServices& services,
                                         const EditContext& context) const
{
    if (!pane.CheckSyntax(services.syntaxTest))
        return false;
    SaveScripts(pane, context);
    return true;
}

std::optional<std::string> CLuaScriptEditorModel::ChooseForObjects(ELuaWizardMode mode, ILuaCodeWizard& wizard,
                                                                   CTxBasicDominoSet* set, std::string* prototype) const
{
    // Only objects the level still holds are asked for their kind.
    std::vector<CTxWorldObject*> objects;
    for (CTxWorldObject* object : m_Objects)
        if (SetHoldsObject(set, object))
            objects.push_back(object);
    CTxWorldObject* source = objects.empty() ? nullptr : objects.front();
    // The first held object stands for all only if every one gives the same hint; with none held,
    // source is null and a plain object takes its place.
    const bool oneKind = source != nullptr && std::all_of(objects.begin(), objects.end(), [&](CTxWorldObject* object) {
                             return object->GetHint() == source->GetHint();
                         });
    CTxWorldObject* plain = nullptr;
    if (!oneKind || source->GetHint() == TX_HINT_WORLD_OBJECT)
        source = plain = new CTxWorldObject();
    LuaCodeSource from;
    from.object = source;
    std::optional<std::string> name = wizard.Choose(mode, from);
    // Must come before the release below, as from.object may be the temporary object.
    if (name && prototype != nullptr)
        *prototype = GetLuaEventPrototype(from, *name);
    if (plain != nullptr)
        plain->Release();
    return name;
}

void CLuaScriptEditorModel::AddEvent(CLuaEditPane& pane, ILuaCodeWizard& wizard, CTxBasicDominoSet* set) const
{
    if (pane.IsSystemTabSelected())
        return;
    // Stays empty when the wizard gives no name or the group is gone, and then nothing is
    // appended.
    std::string prototype;
    if (!m_Objects.empty())
        ChooseForObjects(ELuaWizardMode::Events, wizard, set, &prototype);
    else if (SetHoldsGroup(set, m_pGroup))
    {
        LuaCodeSource from;
        from.group = m_pGroup;
        if (const std::optional<std::string> name = wizard.Choose(ELuaWizardMode::Events, from))
            prototype = GetLuaEventPrototype(from, *name);
    }
    if (!prototype.empty())
        pane.AppendFunction(prototype);
}

void CLuaScriptEditorModel::AddFunction(CLuaEditPane& pane, ILuaCodeWizard& wizard, CTxBasicDominoSet* set) const
{
    if (pane.IsSystemTabSelected())
        return;
    if (!m_Objects.empty())
    {
        const std::optional<std::string> name = ChooseForObjects(ELuaWizardMode::Functions, wizard, set, nullptr);
        if (name && !name->empty())
            pane.InsertAtCaret(MakeObjectFunctionCall(*name));
    }
    else if (SetHoldsGroup(set, m_pGroup))
    {
        LuaCodeSource from;
        from.group = m_pGroup;
        const std::optional<std::string> name = wizard.Choose(ELuaWizardMode::Functions, from);
        if (name && !name->empty())
            pane.InsertAtCaret(MakeGroupFunctionCall(*name));
    }
}

std::string MakeObjectsScriptTitle(const std::vector<CTxWorldObject*>& objects)
{
    if (objects.size() != 1)
        return kMultipleObjectsTitle;
    CTxWorldObject* object = objects.front();
    if (object == nullptr)
        return {};
    if (object->IsDomino())
        return "Domino #" + std::to_string(object->GetID());
    return object->GetName() != nullptr ? object->GetName() : "";
}

ILuaScriptEditorWindow* CLuaScriptEditorList::Reuse(const std::function<bool(CLuaScriptEditorModel&)>& same)
{
    // One pass in creation order: the first window that matches or is hidden is taken, and the
    // caller then points its model at the new holders.
    for (ILuaScriptEditorWindow* window : m_Windows)
        if (same(window->GetModel()) || !window->IsShown())
            return window;
    ILuaScriptEditorWindow* made = m_Factory();
    if (made != nullptr)
        m_Windows.push_back(made);
    return made;
}

ILuaScriptEditorWindow* CLuaScriptEditorList::LoadAndShow(ILuaScriptEditorWindow* window)
{
    // On a refusal the window is neither shown nor raised, but it stays in the list, where a later
    // call can reuse it.
    if (window == nullptr || !window->GetModel().LoadScripts(window->GetPane()))
        return nullptr;
    window->ShowOnTop();
    return window;
}

ILuaScriptEditorWindow* CLuaScriptEditorList::EditObjectsScript(const std::vector<CTxWorldObject*>& objects)
{
    if (objects.empty())
        return nullptr;
    ILuaScriptEditorWindow* window =
        Reuse([&](CLuaScriptEditorModel& model) { return model.CompareWorldObjects(objects) == 0; });
    if (window == nullptr)
        return nullptr;
    // The model must know its objects before LoadAndShow reads them. This runs for a matching
    // window too, so its tabs are read afresh.
    window->GetModel().SetWorldObjects(objects);
    window->GetModel().SetTitleText(MakeObjectsScriptTitle(objects));
    return LoadAndShow(window);
}

ILuaScriptEditorWindow* CLuaScriptEditorList::EditGroupScript(CTxWorldObjectGroup* group)
{
    if (group == nullptr)
        return nullptr;
    ILuaScriptEditorWindow* window =
        Reuse([&](CLuaScriptEditorModel& model) { return !model.IsEditingOtherGroup(group); });
    if (window == nullptr)
        return nullptr;
    window->GetModel().SetGroup(group);
    window->GetModel().SetTitleText(group->GetName() != nullptr ? group->GetName() : "");
    return LoadAndShow(window);
}

void CLuaScriptEditorList::Forget(ILuaScriptEditorWindow* window)
{
    // Drops the pointer without deleting the window; one not in the list changes nothing.
    m_Windows.erase(std::remove(m_Windows.begin(), m_Windows.end(), window), m_Windows.end());
}

} // namespace editor
