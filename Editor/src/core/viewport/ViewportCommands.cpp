// The view's document commands as a table of handlers.
#include "ViewportCommands.h"

#include <map>

#include "CEditorDoc.h"
#include "EditorSelection.h"
#include "EditorShared.h"
#include "EditorUtil.h"
#include "TxDomino.h"
#include "TxBasicDominoSet.h"
#include "TxMachine.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"

namespace editor
{
namespace
{
// Checkpoints, objectives, hints, fly-by and chase points: what a camera preview and a centre
// search are for.
constexpr std::uint32_t kCameraKinds = 0x6880100u;
constexpr int kRecalculate = 1;

using Handler = void (*)(const EditContext&, IViewCommandHost&);

std::string TextOf(const char* text)
{
    // Building a std::string from a null pointer is undefined, so a missing name becomes an empty
    // text.
    return text != nullptr ? text : "";
}

void EditMachineScript(const EditContext&, IViewCommandHost& host)
{
    // The template goes over as a list of one object; without a selected template the command ends
    // quietly.
    if (CTxMachineTemplate* machine = host.GetSelectedTemplate())
        host.EditObjectsScript({machine});
}

bool FocusIsCameraLike()
{
    CTxWorldObject* focus = GetFocusObject();
    // One matching bit of the kind mask is enough, and no focus object counts as not camera-like.
    return focus != nullptr && (focus->GetHint() & kCameraKinds) != 0;
}

void ShowCameraPreview(const EditContext&, IViewCommandHost& host)
{
    // The focus is looked up when the command runs, not when the menu was built, so the kind is
    // tested again here.
    if (FocusIsCameraLike())
        host.ShowCameraPreview();
}

void FindOptimalCenter(const EditContext& context, IViewCommandHost&)
{
    if (FocusIsCameraLike())
        CenterCheckpoint(context, GetFocusObject());
}

void ClearToppleNeighbors(const EditContext& context, IViewCommandHost& host)
{
    ClearSelectedToppleLinks(context);
    host.RefreshPanes();
}

void PasteAtMenuPoint(const EditContext& context, IViewCommandHost& host)
{
    // The document is used unchecked because RunViewCommand calls a handler only when both
    // document and set are present.
    context.doc->PasteAt(host.GetContextMenuPoint());
    host.RefreshPanes();
}

// Making the text kind a template argument gives each instance the plain Handler signature, so it
// fits the table as a function pointer.
template <EEditText Which>
void ObjectText(const EditContext& context, IViewCommandHost&)
{
    EditObjectText(context, Which);
}

template <EEditText Which>
void GroupText(const EditContext& context, IViewCommandHost&)
{
    EditGroupText(context, Which);
}

const std::map<std::uint32_t, Handler>& Handlers()
{
    // RunViewCommand and ViewCommandIds both read this table, so one new entry makes a command
    // listed and runnable. Ids must differ, as the map keeps only one entry per key.
    static const std::map<std::uint32_t, Handler> handlers = {
        {kMenuEditMachineScript, EditMachineScript},
        {kMenuCameraPreview, ShowCameraPreview},
        {kMenuRenameObject, [](const EditContext& context, IViewCommandHost&) { RenameContextObject(context); }},
        {kMenuRenameGroup, [](const EditContext& context, IViewCommandHost&) { RenameContextGroup(context); }},
        {kMenuObjectSummary, ObjectText<EEditText::Summary>},
        {kMenuGroupSummary, GroupText<EEditText::Summary>},
        {kMenuObjectDisplayName, ObjectText<EEditText::DisplayName>},
        {kMenuGroupDisplayName, GroupText<EEditText::DisplayName>},
        {kMenuAddToToyBox, [](const EditContext& context, IViewCommandHost&) { AddSelectionToToyBox(context); }},
        {kMenuRemoveToppleNeighbors, ClearToppleNeighbors},
        {kMenuObjectPrimaryInfo, ObjectText<EEditText::PrimaryBtnInfo>},
        {kMenuGroupPrimaryInfo, GroupText<EEditText::PrimaryBtnInfo>},
        {kMenuObjectSecondaryInfo, ObjectText<EEditText::SecondaryBtnInfo>},
        {kMenuGroupSecondaryInfo, GroupText<EEditText::SecondaryBtnInfo>},
        {kMenuFindOptimalCenter, FindOptimalCenter},
        {kMenuPaste, PasteAtMenuPoint},
    };
    return handlers;
}
} // namespace

ContextMenuInputs ContextMenuInputsFor(const EditContext& context, const std::string& templateName)
{
    ContextMenuInputs inputs;
    inputs.editorMode = context.editorMode;
    inputs.templateName = templateName;
    // Without a document or set, only the mode and template name are filled in and the other
    // inputs keep their defaults.
    if (context.doc == nullptr || context.set == nullptr)
        return inputs;
    inputs.clipboardHasObjects = !context.doc->IsClipboardEmpty();
    CTxWorldObjectIterator iterator;
    inputs.anySelected = context.set->GetFirstSelectedObject(iterator, kEditorSelectableKinds) != nullptr;
    SelectionContext selection;
    selection.editorMode = context.editorMode;
    selection.documentSet = context.set;
    selection.selectedTemplate = context.set;
    // A missing state counts as grouping being respected.
    selection.ignoreGrouping = context.state != nullptr && context.state->IsIgnoreGrouping();
    inputs.singleObjectSelected = IsSingleObjectSelected(selection) != 0;
    CTxWorldObject* focus = GetFocusObject();
    // The selection and clipboard inputs are already set at this point, so a menu without a focus
    // object can still offer Paste.
    if (focus == nullptr)
        return inputs;
    inputs.hasFocus = true;
    inputs.focusIsDomino = focus->IsDomino() != 0;
    inputs.focusKinds = focus->GetHint();
    // The cast to CTxDomino is valid only for a domino, so the id is read behind that test and is
    // 0 for other objects.
    const long id = inputs.focusIsDomino ? static_cast<long>(static_cast<CTxDomino*>(focus)->GetID()) : 0;
    inputs.objectLabel = GetObjectLabel(inputs.focusIsDomino, id, TextOf(focus->GetName()));
    inputs.objectDisplayLabel = CutLabel(focus->GetDisplayName().GetString());
    inputs.objectHasSummary = !focus->GetSummaryInfo().IsEmpty();
    // The mode decides which group link is followed, so the labels below describe the template
    // group in content-pack editing.
    CTxWorldObjectGroup* group = context.editorMode == kModeContentPack ? focus->GetTemplateGroup() : focus->GetGroup();
    if (group == nullptr)
        return inputs;
    inputs.hasGroup = true;
    inputs.groupLabel = CutLabel(TextOf(group->GetName()));
    inputs.groupDisplayLabel = CutLabel(group->GetDisplayName().GetString());
    inputs.groupHasSummary = !group->GetSummaryInfo().IsEmpty();
    return inputs;
}

const std::vector<std::uint32_t>& ViewCommandIds()
{
    // The list is built once, on the first call, and comes out in ascending id order because the
    // map is sorted by key.
    static const std::vector<std::uint32_t> ids = [] {
        std::vector<std::uint32_t> out;
        for (const auto& entry : Handlers())
            out.push_back(entry.first);
        return out;
    }();
    return ids;
}

bool RunViewCommand(const EditContext& context, std::uint32_t command, IViewCommandHost& host)
{
    const auto found = Handlers().find(command);
    if (found == Handlers().end())
        return false;
    // A known id answers true even when nothing could run, so false means only that the command
    // belongs elsewhere. This check is also what lets the handlers use the document and set
    // directly.
    if (context.doc != nullptr && context.set != nullptr)
        found->second(context, host);
    return true;
}

void AddSelectionToToyBox(const EditContext& context)
{
    // This function can be called directly as well as through the command table, so it makes the
    // check itself.
    if (context.doc == nullptr || context.set == nullptr)
        return;
    // The group only gathers the objects for the item, which copies them; it is released after.
    auto* group = new CTxWorldObjectGroup();
    CTxWorldObjectIterator iterator;
    // The iterator carries the position from the first call to the next ones, so both must be
    // given the same one.
    for (CTxWorldObject* object = context.set->GetFirstSelectedObject(iterator, kEditorSelectableKinds);
         object != nullptr; object = context.set->GetNextSelectedObject(iterator))
        group->AddElement(object, kRecalculate);
    // An empty selection adds no item but still reaches the release at the end.
    if (group->GetSize() != 0)
    {
        // Related parts join before the bounds are calculated, so the centre takes them into
        // account and not just the selected objects.
        group->EnsureRelatedDominoesInGroup(kRecalculate);
        group->EnsureRelatedPulleyPointsInGroup(kRecalculate);
        group->EnsureRelatedWirePointsInGroup(kRecalculate);
        group->EnsureRelatedJointsInGroup();
        group->CalculateBounds();
        const VTriple centre = group->GetCenter();
        // Row-vector translation sits in elements 12 to 14. A centre at (3, 0, 2) gives (-3, 0,
        // -2) there, which moves the centre to the origin.
        const float toOrigin[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -centre.x, -centre.y, -centre.z, 1};
        AddToyBoxItem(context, group, toOrigin);
    }
    // Runs on both paths, and only after AddToyBoxItem has finished with the group.
    group->Clear(0);
    group->Release();
}

} // namespace editor
