/*
 * Fetches the event or function names that a group, object or level supports, and turns a chosen
 * name into help page paths or call text. The model reads and sorts its catalogue once, in the
 * constructor; after that only the selection changes. The catalogue, the prototype and the source
 * word all test the group first, then the object, then the set, so a change to that order has to
 * be made in all three.
 */
#include "LuaCodeWizard.h"

#include <strings.h>

#include <algorithm>

#include "TxBasicDominoSet.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "zelArray.h"
#include "zelString.h"

namespace editor
{

namespace
{
constexpr const char* kEventIntroPage = "event_intro.htm";
constexpr const char* kFunctionIntroPage = "function_intro.htm";

// Takes over the texts the core appended.
std::vector<std::string> TakeNames(T_ZELArray<CZelString*>& names)
{
    std::vector<std::string> out;
    for (ZELDWORD i = 0; i < names.GetSize(); ++i)
    {
        // Each text is copied before its CZelString is deleted; an entry without a text is left
        // out of the result but still deleted.
        if (names[i] != nullptr && names[i]->GetString() != nullptr)
            out.emplace_back(names[i]->GetString());
        delete names[i];
    }
    // Emptied last, so the caller's array keeps no pointers to the deleted strings.
    names.Clear();
    return out;
}

std::string Call(const char* holder, const std::string& name)
{
    // The parenthesis stays open for the arguments: "domino_set" and "Foo" give "domino_set:Foo(".
    return std::string(holder) + ":" + name + "(";
}
} // namespace

std::vector<std::string> GetLuaCatalogue(ELuaWizardMode mode, const LuaCodeSource& source)
{
    // Stays empty when the source has none of its three pointers set, which gives an empty
    // catalogue.
    T_ZELArray<CZelString*> names;
    const bool events = mode == ELuaWizardMode::Events;
    if (source.group != nullptr)
        events ? source.group->GetSupportedLuaEvents(names) : source.group->GetSupportedLuaFunctions(names);
    else if (source.object != nullptr)
        events ? source.object->GetSupportedLuaEvents(names) : source.object->GetSupportedLuaFunctions(names);
    else if (source.set != nullptr)
        events ? source.set->GetSupportedLuaEvents(names) : source.set->GetSupportedLuaFunctions(names);
    return TakeNames(names);
}

std::string GetLuaEventPrototype(const LuaCodeSource& source, const std::string& event)
{
    CZelString prototype;
    if (source.group != nullptr)
        prototype = source.group->GetLuaEventPrototype(event.c_str());
    else if (source.object != nullptr)
        prototype = source.object->GetLuaEventPrototype(event.c_str());
    else if (source.set != nullptr)
        prototype = source.set->GetLuaEventPrototype(event.c_str());
    // A null text becomes "", since a std::string must not be built from a null pointer.
    return prototype.GetString() != nullptr ? prototype.GetString() : "";
}

CLuaCodeWizardModel::CLuaCodeWizardModel(ELuaWizardMode mode, const LuaCodeSource& source, std::string helpFolder)
    : m_Mode(mode), m_Source(source), m_HelpFolder(std::move(helpFolder)), m_Names(GetLuaCatalogue(mode, source))
{
    // Names that differ only in case compare equal here, and the stable sort leaves them in the
    // catalogue's order.
    std::stable_sort(m_Names.begin(), m_Names.end(),
                     [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
}

const char* CLuaCodeWizardModel::GetOkCaption() const
{
    return m_Mode == ELuaWizardMode::Events ? "Add Event" : "Add Function";
}

const char* CLuaCodeWizardModel::GetSourceWord() const
{
    if (m_Source.group != nullptr)
        return "Group";
    if (m_Source.object != nullptr)
        return "Object";
    return "Set";
}

std::string CLuaCodeWizardModel::GetIntroPage() const
{
    return m_HelpFolder + "/" + (m_Mode == ELuaWizardMode::Events ? kEventIntroPage : kFunctionIntroPage);
}

std::string CLuaCodeWizardModel::GetItemPage(const std::string& name) const
{
    // For an object, the folder "help" and the name "Foo", this gives "help/Object_Foo.htm".
    return m_HelpFolder + "/" + GetSourceWord() + "_" + name + ".htm";
}

void CLuaCodeWizardModel::OnSelect(const std::string& name)
{
    m_bOkEnabled = true;
    m_Chosen = name;
}

std::string MakeObjectFunctionCall(const std::string& name)
{
    return Call("world_object", name);
}

std::string MakeGroupFunctionCall(const std::string& name)
{
    return Call("world_object_group", name);
}

std::string MakeSetFunctionCall(const std::string& name)
{
    return Call("domino_set", name);
}

} // namespace editor
