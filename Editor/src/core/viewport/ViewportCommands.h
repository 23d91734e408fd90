// The view's commands that act on the document: the context menu's renames, display names,
// summaries and command texts of the focus object and its group, the machine template's script,
// the camera preview and centre of a camera-like focus object, the toy-box item made of the
// selection, the topple neighbours cleared, and the paste at the context-menu point. Each command
// runs on the context's document and does nothing without one. Interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ViewportContextMenu.h"
#include "edit/EditOperations.h"
#include "zelMathTypes.h"

class CTxMachineTemplate;
class CTxWorldObject;

namespace editor
{

// What the commands need beyond the document: the frame's windows and the view.
class IViewCommandHost
{
public:
    virtual ~IViewCommandHost() = default;
    // Opens a script window over the objects, or raises the one that edits them.
    virtual void EditObjectsScript(const std::vector<CTxWorldObject*>& objects) = 0;
    // The sidebar's selected machine template; null for none.
    virtual CTxMachineTemplate* GetSelectedTemplate() = 0;
    // The frame's camera preview of the focus object.
    virtual void ShowCameraPreview() = 0;
    // Where the context menu last opened: the point under the pointer then.
    virtual VTriple GetContextMenuPoint() = 0;
    virtual void RefreshPanes() = 0;
};

// What the context menu shows now: the focus object's label ("Domino <id>" or its name, cut at 20
// characters), display name and summary, its group (its template group in content-pack editing)
// by its cut name, display name and summary, the selection and the clipboard.
ContextMenuInputs ContextMenuInputsFor(const EditContext& context, const std::string& templateName);

// The command ids RunViewCommand answers.
const std::vector<std::uint32_t>& ViewCommandIds();
// Carries out one of the view's commands; false when the id is not one of them.
bool RunViewCommand(const EditContext& context, std::uint32_t command, IViewCommandHost& host);

// A toy-box item of the selected objects with the dominoes resting on them and the pulley
// points, wire points and joints tied to them, placed about the centre of their bounds; nothing
// when nothing is selected.
void AddSelectionToToyBox(const EditContext& context);

} // namespace editor
