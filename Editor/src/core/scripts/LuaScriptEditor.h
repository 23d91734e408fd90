// The script editor window's rules, apart from its window: the world objects or the group it
// edits, which scripts it loads (several objects load only when their scripts agree, compared
// without regard to case, or the author accepts a blank script), how it saves through the
// document's script operations (each empties the history and marks the document modified),
// the event source of "Add Event" and "Add Function", the stored client size, and the list of
// windows the view reuses for the same objects or group.
// Interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LuaCodeWizard.h"
#include "LuaEditPane.h"
#include "edit/EditOperations.h"

namespace editor
{

constexpr const char* kDifferentScriptsQuestion =
    "You have selected multiple objects which have different scripts. If you proceed, you will begin with a blank "
    "script. Do you wish to continue?";
constexpr const char* kScriptCaptionPrefix = "Script - ";
constexpr const char* kMultipleObjectsTitle = "<multiple objects>";

// editor.ini keys of the window's client size, their defaults and the smallest size kept.
constexpr const char* kLuaEditWidthKey = "LuaEditDlgWidth";
constexpr const char* kLuaEditHeightKey = "LuaEditDlgHeight";
constexpr std::uint32_t kLuaEditDefaultWidth = 600;
constexpr std::uint32_t kLuaEditDefaultHeight = 800;
constexpr std::uint32_t kLuaEditMinimumSide = 100;
// A stored side past this (no screen is that large) is held here, never read as a negative size.
constexpr std::uint32_t kLuaEditMaximumSide = 16384;

struct ClientSize
{
    int width = 0;
    int height = 0;
};
// The stored size; a side of 99 or less (as unsigned) reads as 100, one past the largest side as
// the largest.
ClientSize ReadLuaEditorSize();
// Each side at least 100.
void WriteLuaEditorSize(ClientSize size);

// The default "Script%d" title of user tab index (0-based).
std::string DefaultScriptName(int index);

// What the pane's hosts need beside the pane: the syntax test, the system scripts and the wizard.
struct LuaScriptServices
{
    LuaSyntaxTest syntaxTest;
    SystemScriptSource systemScript;
    ILuaCodeWizard* wizard = nullptr; // not owned
};

class CLuaScriptEditorModel
{
public:
    void SetWorldObjects(const std::vector<CTxWorldObject*>& objects);
    void SetGroup(CTxWorldObjectGroup* group);
    void SetTitleText(const std::string& title) { m_Title = title; }
    const std::string& GetTitleText() const { return m_Title; }
    std::string GetCaption() const { return kScriptCaptionPrefix + m_Title; }
    const std::vector<CTxWorldObject*>& GetWorldObjects() const { return m_Objects; }
    CTxWorldObjectGroup* GetGroup() const { return m_pGroup; }

    // 0 when the window edits exactly these objects, in this order.
    int CompareWorldObjects(const std::vector<CTxWorldObject*>& objects) const;
    bool IsEditingOtherGroup(const CTxWorldObjectGroup* group) const;

    // Fills the pane; false when there is nothing to edit or the author declined a blank script.
    bool LoadScripts(CLuaEditPane& pane) const;
    // The user tabs written back in tab order (empty ones dropped); the holders' old scripts go.
    // Objects or a group the context's level no longer holds (deleted meanwhile) are left alone; a
    // title repeating an earlier tab's is stored under the first free "Script<n>" from its place.
    void SaveScripts(CLuaEditPane& pane, const EditContext& context) const;
    // OK and "Apply": the syntax check, then the save; false (nothing saved) when the author
    // declined a failing script.
    bool CheckAndSave(CLuaEditPane& pane, const LuaScriptServices& services, const EditContext& context) const;

    // "Add Event" and "Add Function": nothing on a system tab or when the wizard is cancelled.
    // set: the level edited (objects or a group it no longer holds are never touched).
    void AddEvent(CLuaEditPane& pane, ILuaCodeWizard& wizard, CTxBasicDominoSet* set) const;
    void AddFunction(CLuaEditPane& pane, ILuaCodeWizard& wizard, CTxBasicDominoSet* set) const;

private:
    // Runs the wizard on the objects' event source (the first object when all have one kind
    // other than a plain world object, else a plain world object made for the call).
    std::optional<std::string> ChooseForObjects(ELuaWizardMode mode, ILuaCodeWizard& wizard, CTxBasicDominoSet* set,
                                                std::string* prototype) const;

    std::vector<CTxWorldObject*> m_Objects;  // not owned
    CTxWorldObjectGroup* m_pGroup = nullptr; // not owned
    std::string m_Title;
};

// The title the view gives a window: "Domino #<id>" for one domino, the name of one other object,
// "<multiple objects>" for several.
std::string MakeObjectsScriptTitle(const std::vector<CTxWorldObject*>& objects);

// One script editor window as the list sees it.
class ILuaScriptEditorWindow
{
public:
    virtual ~ILuaScriptEditorWindow() = default;
    virtual CLuaScriptEditorModel& GetModel() = 0;
    virtual CLuaEditPane& GetPane() = 0;
    virtual bool IsShown() = 0;
    // Shows the window and brings it to the top.
    virtual void ShowOnTop() = 0;
};

// The view's script editor windows: a window editing the same objects or group, or a hidden one,
// is reused before a new one is made (by the factory), in creation order.
class CLuaScriptEditorList
{
public:
    using Factory = std::function<ILuaScriptEditorWindow*()>;
    // factory: makes a hidden window the list keeps (the toolkit owns it).
    explicit CLuaScriptEditorList(Factory factory) : m_Factory(std::move(factory)) {}

    // Both return the window shown, or null (nothing to edit, or the author declined).
    ILuaScriptEditorWindow* EditObjectsScript(const std::vector<CTxWorldObject*>& objects);
    ILuaScriptEditorWindow* EditGroupScript(CTxWorldObjectGroup* group);
    std::size_t GetWindowCount() const { return m_Windows.size(); }
    // A window the toolkit destroyed leaves the list.
    void Forget(ILuaScriptEditorWindow* window);

private:
    ILuaScriptEditorWindow* Reuse(const std::function<bool(CLuaScriptEditorModel&)>& same);
    ILuaScriptEditorWindow* LoadAndShow(ILuaScriptEditorWindow* window);

    Factory m_Factory;
    std::vector<ILuaScriptEditorWindow*> m_Windows;
};

} // namespace editor
