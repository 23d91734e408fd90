/*
 * Collects the level's selected objects of the editable kinds and opens the physics dialog on
 * them, or warns and stops when there are none.
 */
#include "PhysicsCommand.h"

#include <algorithm>
#include <vector>

#include "EditorShared.h"
#include "IEditorUi.h"
#include "TxBasicDominoSet.h"
#include "TxWorldObject.h"
#include "TxWorldObjectIterator.h"

namespace editor
{

bool EditPhysicsOfSelection(const EditContext& context)
{
    if (context.set == nullptr)
        return false;
    std::vector<CTxWorldObject*> objects;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = context.set->GetFirstSelectedObject(iterator, kPhysicsEditableKinds);
         object != nullptr; object = context.set->GetNextSelectedObject(iterator))
        objects.push_back(object);
    if (objects.empty())
    {
        GetEditorUi().MessageBox(kNoPhysicsShape, kEditorTitle, {EMsgButtons::Ok, EMsgIcon::Warning});
        return false;
    }
    CTxWorldObject* focus = GetFocusObject();
    // A focus object that was not collected, null included, gives way to the first collected one;
    // that one exists because an empty list has already returned.
    if (std::find(objects.begin(), objects.end(), focus) == objects.end())
        focus = objects.front();
    EditPhysics(context, objects, focus);
    return true;
}

} // namespace editor
