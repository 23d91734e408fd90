/*
 * Runs the editor's text commands. ExecuteEditorCommand looks the text up in kCommands, then tries
 * the delete prefix; the handlers reach the level through context.set and the rest of the editor
 * through the callbacks in EditorCommandContext. The set and the callbacks may be absent, and a
 * command then does nothing but still counts as recognised. Object handlers share two walkers, one
 * for the selection and one for objects of the domino and world object kinds.
 */
#include "EditorCommands.h"

#include <strings.h>

#include <cstdio>
#include <iterator>

#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxWorldObject.h"
#include "TxWorldObjectIterator.h"

namespace editor
{
namespace
{
// "delete" and the name after one separating character.
constexpr const char* kDeletePrefix = "delete";
// Six letters plus one separator, so "delete box" gives the name "box"; the separator itself is
// not checked.
constexpr std::size_t kDeleteNameStart = 7;

void EachSelected(const EditorCommandContext& context, const std::function<void(CTxWorldObject*)>& action)
{
    if (context.set == nullptr)
        return;
    CTxWorldObjectIterator iterator;
    iterator.Clear();
    for (CTxWorldObject* object = context.set->GetFirstSelectedObject(iterator, kEditorSelectableKinds);
         object != nullptr; object = context.set->GetNextSelectedObject(iterator))
        action(object);
}

void EachOfKinds3(const EditorCommandContext& context, const std::function<void(CTxWorldObject*)>& action)
{
    if (context.set == nullptr)
        return;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = context.set->GetFirstObject(kDominoAndWorldObjectKinds, iterator); object != nullptr;
         object = context.set->GetNextObject(iterator))
        action(object);
}

void Call(const std::function<void()>& action)
{
    // Callbacks left unset in the context are skipped, since calling an empty std::function
    // throws.
    if (action)
        action();
}

void ResetMatrix(CTxWorldObject* object)
{
    // The centre becomes the translation, so rotation and scale are dropped but the position is
    // kept: a centre of (5,0,2) gives a last row of 5,0,2,1.
    const VTriple centre = object->GetCenter();
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, centre.x, centre.y, centre.z, 1};
    object->SetMatrix(m, 1);
}

void ResetTextureMatrix(CTxWorldObject* object)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    object->SetTextureMatrix(identity, 0);
}

void ListIdentityBounds(const EditorCommandContext& context)
{
    EachOfKinds3(context, [&](CTxWorldObject* object) {
        if (object->IsDomino() || !context.log)
            return;
        VTriple low{}, high{};
        object->GetIdentityBounds(low, high);
        // snprintf cuts the text at 511 characters, so a long name cannot overrun the buffer.
        char line[512];
        std::snprintf(line, sizeof line, "%s: (%f,%f,%f),(%f,%f,%f)", object->GetName(), low.x, low.y, low.z, high.x,
                      high.y, high.z);
        context.log(line);
    });
}

// True when the set's object of that name is a domino (dominoes are not deleted by name).
bool IsDominoName(const EditorCommandContext& context, const std::string& name)
{
    if (context.set == nullptr)
        return false;
    CTxWorldObjectIterator iterator;
    // Names are compared with case, unlike the command words.
    for (CTxWorldObject* object = context.set->GetFirstObject(TX_HINT_DOMINO, iterator); object != nullptr;
         object = context.set->GetNextObject(iterator))
        if (name == object->GetName())
            return true;
    return false;
}

struct Command
{
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; a
    // capturing lambda would not convert.
    void (*run)(const EditorCommandContext& context);
};

const Command kCommands[] = {
    {"forcecrash", [](const EditorCommandContext& c) { Call(c.crash); }},
    {"resetmatrix", [](const EditorCommandContext& c) { EachSelected(c, ResetMatrix); }},
    {"resettexturematrix", [](const EditorCommandContext& c) { EachSelected(c, ResetTextureMatrix); }},
    {"recentermatrix",
     [](const EditorCommandContext& c) { EachSelected(c, [](CTxWorldObject* o) { o->RecenterModelAndMatrix(); }); }},
    {"resetcamera", [](const EditorCommandContext& c) { Call(c.resetCamera); }},
    {"expandvertexlists",
     [](const EditorCommandContext& c) { EachSelected(c, [](CTxWorldObject* o) { o->ExpandVertexLists(); }); }},
    {"flipnormals",
     [](const EditorCommandContext& c) { EachSelected(c, [](CTxWorldObject* o) { o->FlipNormals(); }); }},
    {"reclampdominoes",
     [](const EditorCommandContext& c) {
         // The selection can mix kinds, and the IsDomino test is what makes the static_cast valid.
         EachSelected(c, [](CTxWorldObject* o) {
             if (o->IsDomino())
                 static_cast<CTxDomino*>(o)->ValidateAndClampToGround(1);
         });
     }},
    {"cleardefaultproperties",
     [](const EditorCommandContext& c) { EachOfKinds3(c, [](CTxWorldObject* o) { o->ClearDefaultedProperties(); }); }},
    {"listidentitybounds", ListIdentityBounds},
    {"brightentexstates", [](const EditorCommandContext& c) { Call(c.brightenTextureStates); }},
    {"tracemodel", [](const EditorCommandContext& c) { Call(c.traceModel); }},
};
} // namespace

// Returns 1 when the text is recognised, even if the handler found nothing to do, and 0 otherwise.
// Table commands must match the whole text, ignoring case.
int ExecuteEditorCommand(const std::string& text, const EditorCommandContext& context)
{
    for (const Command& command : kCommands)
        if (strcasecmp(text.c_str(), command.name) == 0)
        {
            command.run(context);
            return 1;
        }
    if (strncasecmp(text.c_str(), kDeletePrefix, std::char_traits<char>::length(kDeletePrefix)) == 0)
    {
        // Text of seven characters or fewer carries no name, so "delete" alone deletes nothing and
        // still returns 1. A domino's name is turned down in the same way.
        if (context.deleteObject && text.size() > kDeleteNameStart &&
            !IsDominoName(context, text.substr(kDeleteNameStart)))
            context.deleteObject(text.substr(kDeleteNameStart));
        return 1;
    }
    return 0;
}

} // namespace editor
