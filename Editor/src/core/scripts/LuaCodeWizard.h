// The code wizard's rules, apart from its dialog: the events or functions a world object, a group
// or the level supports (the core's catalogues), listed alphabetically; the help page shown for
// the introduction and for each item; the OK button enabled once an item is chosen; and the texts
// the callers insert for a chosen name. The dialog itself is reached through ILuaCodeWizard, so
// the script editor and the level's script page run with scripted choices in the tests.
// Interface thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CTxBasicDominoSet;
class CTxWorldObject;
class CTxWorldObjectGroup;

namespace editor
{

enum class ELuaWizardMode
{
    Events = 1,
    Functions = 2,
};

// What the wizard lists: exactly one of the three is set (none owned).
struct LuaCodeSource
{
    CTxWorldObject* object = nullptr;
    CTxWorldObjectGroup* group = nullptr;
    CTxBasicDominoSet* set = nullptr;
};

// Runs the wizard modally: the chosen name on OK, nothing on Cancel.
class ILuaCodeWizard
{
public:
    virtual ~ILuaCodeWizard() = default;
    virtual std::optional<std::string> Choose(ELuaWizardMode mode, const LuaCodeSource& source) = 0;
};

class CLuaCodeWizardModel
{
public:
    // helpFolder: the scripting help folder (GetScriptingHelpPath()).
    CLuaCodeWizardModel(ELuaWizardMode mode, const LuaCodeSource& source, std::string helpFolder);

    ELuaWizardMode GetMode() const { return m_Mode; }
    // "Add Event" or "Add Function".
    const char* GetOkCaption() const;
    // The source's names, sorted alphabetically without regard to case.
    const std::vector<std::string>& GetNames() const { return m_Names; }
    // "Object", "Group" or "Set": the first word of the help pages' names.
    const char* GetSourceWord() const;
    std::string GetIntroPage() const;
    std::string GetItemPage(const std::string& name) const;

    // The author picked an item: OK is enabled and the name chosen.
    void OnSelect(const std::string& name);
    bool IsOkEnabled() const { return m_bOkEnabled; }
    const std::string& GetChosenName() const { return m_Chosen; }

private:
    ELuaWizardMode m_Mode;
    LuaCodeSource m_Source;
    std::string m_HelpFolder;
    std::vector<std::string> m_Names;
    bool m_bOkEnabled = false;
    std::string m_Chosen;
};

// The catalogue of a source (in the core's order).
std::vector<std::string> GetLuaCatalogue(ELuaWizardMode mode, const LuaCodeSource& source);
// The source's prototype of an event, empty when it has none.
std::string GetLuaEventPrototype(const LuaCodeSource& source, const std::string& event);

// What "Add Function" inserts for a chosen name: "world_object:<name>(",
// "world_object_group:<name>(" or "domino_set:<name>(".
std::string MakeObjectFunctionCall(const std::string& name);
std::string MakeGroupFunctionCall(const std::string& name);
std::string MakeSetFunctionCall(const std::string& name);

} // namespace editor
