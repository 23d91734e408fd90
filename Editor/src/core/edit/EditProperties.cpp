// Property values (recorded as "Property Change"), the level's own properties, names, the texts
// the player sees, groups, Lua scripts and the physics configuration.
#include <memory>
#include <optional>
#include <strings.h>

#include "CEditorDoc.h"
#include "EditorShared.h"
#include "IEditorUi.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxProperty.h"
#include "TxScript.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "edit/EditHosts.h"
#include "edit/EditOperations.h"

namespace editor
{
namespace
{
// Shown as the name of the transaction that RecordProperty opens, so object and group edits,
// deletions included, share this one step name.
constexpr const char* kPropertyChangeName = "Property Change";
constexpr const char* kInputCaption = "Input";
constexpr const char* kObjectNamePrompt = "Choose a new name for the object";
constexpr const char* kGroupNamePrompt = "Choose a new name for the group";
constexpr const char* kNameInUse = "This name is in use. Please try another name.";
// Bit tested against an object's hint when a selection is assigned to a group. A hint of 0x12
// shares the bit and is left out, while 0x02 does not and is kept.
constexpr std::uint32_t kHintLevelOrMachine = 0x10u;
constexpr ZELDWORD kBuiltInFlags = 1;

// Common path for object and group properties; Targets is whichever vector the caller holds.
// Nothing here writes the value itself: the entry gets the targets and the property, and Record is
// the only route by which the change takes place. The frame is told after the transaction has
// closed.
template <class Targets>
void RecordProperty(const EditContext& context, const CTxProperty& property, const Targets& targets)
{
    if (context.doc == nullptr)
        return;
    CEditorDoc& doc = *context.doc;
    const bool recording = doc.BeginTransaction(kPropertyChangeName) != nullptr;
    // Recorded even when BeginTransaction gave null, so the change is not dropped. Only
    // EndTransaction depends on the result, which keeps this call from closing a transaction it
    // did not open.
    doc.Record(std::make_unique<CUndoRedo_Property>(targets, property), true);
    if (recording)
        doc.EndTransaction();
    doc.NotifyFrame(kChangedProperties);
}

// Single-line prompt shared by both rename loops. An empty optional means no answer was given,
// which is different from an answer of "".
std::optional<std::string> AskName(const char* prompt, const std::string& current)
{
    return GetEditorUi().Prompt(kInputCaption, prompt, current, false);
}

// The focus object's group in the editor's mode.
CTxWorldObjectGroup* FocusGroup(const EditContext& context)
{
    CTxWorldObject* focus = GetFocusObject();
    if (focus == nullptr)
        return nullptr;
    // Mode 2 works on template groups, the other modes on ordinary ones. The result may be null
    // even with a focus object, so callers test it.
    return context.editorMode == 2 ? focus->GetTemplateGroup() : focus->GetGroup();
}

struct TextEdit
{
    // Points at a string literal, so the struct can be copied and returned without owning
    // anything.
    const char* prompt;
    bool multiLine;
};

TextEdit DescribeTextEdit(EEditText which)
{
    switch (which)
    {
    case EEditText::DisplayName: return {"Please enter a new display name", false};
    case EEditText::Summary: return {"Please enter new summary information", true};
    case EEditText::PrimaryBtnInfo:
        return {"Please enter a one line description for the object's primary function", true};
    // Leaves the switch for the return below it, so the function yields a value on every path.
    // With no default label, compilers can still warn when a new enumerator is not handled.
    case EEditText::SecondaryBtnInfo: break;
    }
    return {"Please enter a one line description for the object's secondary function", true};
}

template <class Target>
CZelString ReadText(Target& target, EEditText which)
{
    switch (which)
    {
    case EEditText::DisplayName: return target.GetDisplayName();
    case EEditText::Summary: return target.GetSummaryInfo();
    case EEditText::PrimaryBtnInfo: return target.GetPrimaryBtnInfo();
    case EEditText::SecondaryBtnInfo: break;
    }
    return target.GetSecondaryBtnInfo();
}

// Counterpart of ReadText, with one difference: a value outside the enumerators writes nothing
// here, while ReadText falls back to the secondary text.
template <class Target>
void WriteText(Target& target, EEditText which, const char* text)
{
    switch (which)
    {
    case EEditText::DisplayName: target.SetDisplayName(text); return;
    case EEditText::Summary: target.SetSummaryInfo(text); return;
    case EEditText::PrimaryBtnInfo: target.SetPrimaryBtnInfo(text); return;
    case EEditText::SecondaryBtnInfo: target.SetSecondaryBtnInfo(text); return;
    }
}

// Works for objects and groups alike, since both offer the same getters and setters. A null target
// ends it quietly, which lets EditObjectText and EditGroupText pass on their lookup without a
// test.
template <class Target>
void EditText(const EditContext& context, Target* target, EEditText which)
{
    if (context.doc == nullptr || target == nullptr)
        return;
    const TextEdit edit = DescribeTextEdit(which);
    // ReadText returns a temporary string. It lives until the end of this full expression, so the
    // pointer from GetString stays valid while the prompt is open.
    const std::optional<std::string> entered =
        GetEditorUi().Prompt(kInputCaption, edit.prompt, ReadText(*target, which).GetString(), edit.multiLine);
    // Only a missing answer stops here and leaves text and history alone. An empty string is an
    // answer and goes on to be written.
    if (!entered)
        return;
    WriteText(*target, which, entered->c_str());
    // The text was written directly with no undo entry, so the older steps are dropped instead of
    // staying on top of a state they do not describe.
    context.doc->ClearUndoRedo();
}
} // namespace

void ChangeObjectProperty(const EditContext& context, const CTxProperty& property,
                          const std::vector<CTxWorldObject*>& objects)
{
    RecordProperty(context, property, objects);
}

void ChangeGroupProperty(const EditContext& context, const CTxProperty& property,
                         const std::vector<CTxWorldObjectGroup*>& groups)
{
    RecordProperty(context, property, groups);
}

// Deletion is a property change whose CTxProperty has a name and no value. It takes the same route
// as any other change and so is recorded like one.
void DeleteObjectProperty(const EditContext& context, const char* name, const std::vector<CTxWorldObject*>& objects)
{
    ChangeObjectProperty(context, CTxProperty(name), objects);
}

void DeleteGroupProperty(const EditContext& context, const char* name, const std::vector<CTxWorldObjectGroup*>& groups)
{
    ChangeGroupProperty(context, CTxProperty(name), groups);
}

// Writes straight to the set and needs no document: no transaction is opened. The value goes in
// first, then the category and display name attached to the same name; a null for either is stored
// as "".
void SetDominoSetProperty(const EditContext& context, const char* name, const CTxVariant& value, const char* category,
                          const char* displayName, bool builtIn)
{
    if (context.set == nullptr || name == nullptr)
        return;
    // The caller's variant is const, so the flags are put on a copy.
    CTxVariant stored(value);
    if (builtIn)
        stored.SetFlags(kBuiltInFlags);
    context.set->SetProperty(name, stored);
    context.set->SetPropertyCategory(name, CZelString(category != nullptr ? category : ""));
    context.set->SetPropertyDisplayName(name, displayName != nullptr ? displayName : "");
}

// Asks until the user gives up, keeps the present name or enters one that is free. The rename is
// made directly and clears the history.
void RenameContextObject(const EditContext& context)
{
    CTxWorldObject* object = GetFocusObject();
    if (context.doc == nullptr || context.set == nullptr || object == nullptr)
        return;
    for (;;)
    {
        // GetName may be null, and building a std::string from null is undefined, so an unnamed
        // object starts with "".
        const std::string current = object->GetName() != nullptr ? object->GetName() : "";
        const std::optional<std::string> name = AskName(kObjectNamePrompt, current);
        // Case is ignored, so "BOX" for an object named "Box" ends the command with no rename. The
        // test has to come before the lookup, which could otherwise find the object itself and
        // report its own name as taken.
        if (!name || strcasecmp(name->c_str(), current.c_str()) == 0)
            return;
        if (context.set->GetObject(name->c_str(), nullptr, kEditorNamedKinds) != nullptr)
        {
            GetEditorUi().MessageBox(kNameInUse, kEditorTitle, {EMsgButtons::Ok, EMsgIcon::Warning});
            // Starts over with the object's present name in the prompt, not the rejected one.
            continue;
        }
        object->SetName(name->c_str());
        context.doc->ClearUndoRedo();
        context.doc->NotifyFrame(kChangedStructure);
        return;
    }
}

void RenameContextGroup(const EditContext& context)
{
    // A template group in editor mode 2, an ordinary group otherwise.
    CTxWorldObjectGroup* group = FocusGroup(context);
    if (context.doc == nullptr || context.set == nullptr || group == nullptr)
        return;
    for (;;)
    {
        const std::string current = group->GetName() != nullptr ? group->GetName() : "";
        const std::optional<std::string> name = AskName(kGroupNamePrompt, current);
        if (!name || strcasecmp(name->c_str(), current.c_str()) == 0)
            return;
        CTxWorldObjectGroup* other = context.set->GetGroup(name->c_str(), nullptr);
        // Only a group with members blocks the name. One of size 0 does not, so the rename goes
        // ahead although that group still carries the name.
        if (other != nullptr && other->GetSize() > 0)
        {
            GetEditorUi().MessageBox(kNameInUse, kEditorTitle, {EMsgButtons::Ok, EMsgIcon::Warning});
            continue;
        }
        group->SetName(name->c_str());
        // Needed because the check above lets a name through when a memberless group holds it. It
        // runs after SetName, on the group that has just been renamed.
        context.set->EnsureUniqueName(group, name->c_str());
        context.doc->ClearUndoRedo();
        context.doc->NotifyFrame(kChangedStructure);
        return;
    }
}

void EditObjectText(const EditContext& context, EEditText which)
{
    EditText(context, GetFocusObject(), which);
}

void EditGroupText(const EditContext& context, EEditText which)
{
    EditText(context, FocusGroup(context), which);
}

void AssignSelectionToGroup(const EditContext& context, CTxWorldObjectGroup* group)
{
    if (context.doc == nullptr || context.set == nullptr)
        return;
    // The members are gathered first and regrouped in a second loop, so the selection walk is
    // finished before any membership changes under its iterator.
    std::vector<CTxWorldObject*> members;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = context.set->GetFirstSelectedObject(iterator, kEditorSelectableKinds);
         object != nullptr; object = context.set->GetNextSelectedObject(iterator))
        if ((object->GetHint() & kHintLevelOrMachine) == 0)
            members.push_back(object);
    for (CTxWorldObject* object : members)
    {
        // Same mode rule as FocusGroup, so the assignment changes the kind of group that the focus
        // commands will then look up.
        if (context.editorMode == 2)
            object->SetTemplateGroup(group, 1);
        else
            object->SetGroup(group, 1);
    }
    context.doc->ClearUndoRedo();
    context.doc->NotifyFrame(kChangedStructure);
}

// Placeholder that StoreScript recognises and stores as "". Its lines end in "\r" alone; text
// handed back with "\n" breaks would not match and would be stored as a real script.
const char* GetEmptyScriptText()
{
    return "-- This is an empty script. To get started by adding\r-- an event to this script, Click on 'Events' at "
           "the top\r-- of this window and select 'Add Event'.\r";
}

namespace
{
// The holder's script of that name, added when missing; its content the text, or "" for the Lua
// editor's placeholder.
template <class Holder>
void StoreScript(const EditContext& context, Holder* holder, const char* name, const char* text)
{
    if (context.doc == nullptr || holder == nullptr || name == nullptr)
        return;
    CTxLuaScript* script = nullptr;
    // Stops at the first match. Names are compared exactly here, case included, so "Main" and
    // "main" are two scripts.
    for (std::int32_t i = 0; i < holder->GetLuaScriptCount() && script == nullptr; ++i)
    {
        CTxLuaScript* candidate = holder->GetLuaScript(i);
        if (candidate != nullptr && candidate->GetName() != nullptr && std::string(candidate->GetName()) == name)
            script = candidate;
    }
    if (script == nullptr)
        script = holder->AddLuaScript(name);
    // Adding can fail as well; leaving here keeps the history and the modified mark as they were.
    if (script == nullptr)
        return;
    // Null text counts as empty, since strcasecmp below must not be given a null pointer.
    const char* content = text != nullptr ? text : "";
    script->SetContent(CZelString(strcasecmp(content, GetEmptyScriptText()) == 0 ? "" : content));
    context.doc->ClearUndoRedo();
    context.doc->SetModified();
}
} // namespace

void SetObjectLuaScript(const EditContext& context, CTxWorldObject* object, const char* name, const char* text)
{
    StoreScript(context, object, name, text);
}

void SetGroupLuaScript(const EditContext& context, CTxWorldObjectGroup* group, const char* name, const char* text)
{
    StoreScript(context, group, name, text);
}

// Not recorded as a step, so the history is cleared with it.
void ClearGroupLuaScripts(const EditContext& context, CTxWorldObjectGroup* group)
{
    if (context.doc == nullptr || group == nullptr)
        return;
    group->ClearLuaScripts();
    context.doc->ClearUndoRedo();
    context.doc->SetModified();
}

// The array parameter is really a pointer, which is why it can be tested for null. The caller must
// supply 16 floats, as the size is not checked.
void AddToyBoxItem(const EditContext& context, CTxWorldObjectGroup* group, const float matrix[16])
{
    if (context.doc == nullptr || context.set == nullptr || group == nullptr || matrix == nullptr)
        return;
    context.set->AddToyBoxItem(group, matrix);
    context.doc->ClearUndoRedo();
    context.doc->SetModified();
}

void CenterCheckpoint(const EditContext& context, CTxWorldObject* checkpoint)
{
    // The cast gives null both for a null argument and for an object of another type, so the one
    // test below covers the two.
    auto* cameraPoint = dynamic_cast<CTxCheckpoint*>(checkpoint);
    if (context.doc == nullptr || context.set == nullptr || cameraPoint == nullptr)
        return;
    // The set works out the position from the checkpoint, and the centre object stores it. A
    // checkpoint without a centre object has nothing to move.
    if (CTxCheckpointCenter* centre = cameraPoint->GetCheckpointCenter())
        centre->SetCenter(context.set->FindIdealCheckpointCenter(cameraPoint));
    context.doc->ClearUndoRedo();
    context.doc->NotifyFrame(kChangedStructure);
}

void ClearObjectLuaScripts(const EditContext& context, CTxWorldObject* object)
{
    if (context.doc == nullptr || object == nullptr)
        return;
    object->ClearLuaScripts();
    context.doc->ClearUndoRedo();
    context.doc->SetModified();
}

// Hands the objects to the physics dialog and takes a true result to mean that something changed.
// On false the history and the modified mark stay untouched.
void EditPhysics(const EditContext& context, const std::vector<CTxWorldObject*>& objects, CTxWorldObject* select)
{
    if (context.doc == nullptr || context.set == nullptr || context.dialogs == nullptr)
        return;
    // Empty when there is no object to preselect or it has no name.
    const std::string selectName = select != nullptr && select->GetName() != nullptr ? select->GetName() : "";
    if (!context.dialogs->RunPhysicsConfiguration(context.set, objects, selectName))
        return;
    context.doc->ClearUndoRedo();
    context.doc->SetModified();
}

} // namespace editor
