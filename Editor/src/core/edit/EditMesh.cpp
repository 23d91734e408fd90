/*
 * Reshapes the meshes of the open set and writes models and levels to files. The mesh edits test
 * the document and set first, work on the selection or the whole set, and finish by emptying the
 * undo history, since none of them is recorded. Operations on the selection take a copy of it
 * before they change anything. The exports return whether they succeeded, and failures to write
 * are shown in a message box.
 */
#include "edit/EditMesh.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "CEditorDoc.h"
#include "EditorShared.h"
#include "IEditorUi.h"
#include "EditorSaveFile.h"
#include "TxBasicDominoSet.h"
#include "TxDominoSet.h"
#include "TxVariant.h"
#include "TxVolume.h"
#include "TxWorldObject.h"
#include "TumbleMgr.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "edit/EditContent.h"
#include "edit/EditHosts.h"
#include "zelFileStream.h"
#include "zelMemory.h"
#include "zelMemoryStream.h"
#include "zelVModel.h"
#include "zelVideoEngine.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

namespace editor
{
namespace
{
constexpr const char* kMergeQuestion =
    "You have chosen to merge selected world objects.\n\nYou may combine any set of world objects excluding the "
    "following: dominoes, ropes, joints, and environmental objects.\n\nDo you wish to continue?";
constexpr std::uint32_t kHintPlainObject = 2;
constexpr ETXPhysicsBodyType kImmobile = static_cast<ETXPhysicsBodyType>(2);

// Copies the selection into a list, so callers can change or regroup objects without disturbing
// the iterator.
std::vector<CTxWorldObject*> SelectedObjects(CTxBasicDominoSet& set)
{
    std::vector<CTxWorldObject*> objects;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set.GetFirstSelectedObject(iterator, kEditorSelectableKinds); object != nullptr;
         object = set.GetNextSelectedObject(iterator))
        objects.push_back(object);
    return objects;
}

// An object's mesh is the subdivision of its model that carries the object's name. Null when the
// object has no model or no name.
CZelVSubdivisionInfo* MeshPart(CTxWorldObject& object)
{
    CZelVModel* model = object.GetModel();
    return model != nullptr && object.GetName() != nullptr ? model->GetSubdivision(object.GetName()) : nullptr;
}

constexpr const char* kLevelExportFailed = "The domino set could not be exported to \"%s\": %s";
constexpr int kModeLevel = 1;

constexpr const char* kColladaFormat = "COLLADA";
constexpr const char* kExportFailed = "The model could not be exported to \"%s\": no installed writer accepted it.";

// Writes what the writer produced to a new file; false when it produced nothing or the file cannot
// be written (no file is left then).
bool WriteExport(const std::string& path, const std::function<bool(CZelStream&)>& writer)
{
    // The writer fills memory first. An existing file at the path is therefore not touched when
    // the writer fails or produces nothing.
    CZelMemoryStream bytes;
    if (!writer(bytes) || bytes.GetTotalStreamSize() == 0)
        return false;
    {
        // The inner block closes the file before the removal below, because Windows doesn't
        // normally delete a file that is still open.
        CZelFileStream file(CZelString(path.c_str()), ZEL_FILESTREAM_CREATE);
        if (file.IsValid() != 0 &&
            file.WriteDirect(bytes.GetTotalStreamSize(), bytes.GetBasePointer()) == bytes.GetTotalStreamSize())
            return true;
    }
    std::error_code error;
    std::filesystem::remove(path, error);
    return false;
}

// Hands its argument back, so an export can show the message and return its result in one
// statement.
bool TellFailure(bool written, const std::string& path)
{
    if (!written)
    {
        char text[1024];
        // snprintf cuts a very long path to fit the buffer and still ends the text.
        std::snprintf(text, sizeof(text), kExportFailed, path.c_str());
        GetEditorUi().MessageBox(text, kEditorTitle, {EMsgButtons::Ok, EMsgIcon::Warning});
    }
    return written;
}

bool ExportVrml(CZelVideoEngine* engine, CZelVModel* model, const std::string& path)
{
    if (engine == nullptr || model == nullptr)
        return TellFailure(false, path);
    // The writer puts the textures beside the file, so it writes to the file itself.
    CZelFileStream file(CZelString(path.c_str()), ZEL_FILESTREAM_CREATE);
    if (file.IsValid() == 0)
        return TellFailure(false, path);
    engine->SaveModel(zelVideoNamespace::ZEL_MODEL_VRML, &file, model, 0, nullptr);
    return true;
}

// Ends a mesh edit. The steps in the history may refer to geometry that has just changed, so they
// are dropped and not replayed. Needs a document, which callers make sure of with Ready.
void Finish(const EditContext& context)
{
    context.doc->ClearUndoRedo();
    context.doc->SetModified();
}

bool Ready(const EditContext& context)
{
    return context.doc != nullptr && context.set != nullptr;
}

// Cuts each partition of the part that is large enough in two. The pointers are gathered before
// the first cut, so partitions created by Split aren't cut again in the same call.
void SplitPart(CZelVSubdivisionInfo& part)
{
    const ZELDWORD count = part.GetPartitionCount();
    std::vector<CZelVVtx3List_Partition*> partitions;
    for (ZELDWORD i = 0; i < count; ++i)
        partitions.push_back(part.GetPartition(i));
    for (CZelVVtx3List_Partition* partition : partitions)
    {
        if (partition == nullptr)
            continue;
        // Comes before the face count is read, which PartitionSplitIndex uses to turn small
        // partitions away.
        partition->EnsureFaceList(1);
        const std::uint32_t at =
            PartitionSplitIndex(partition->GetStart(), partition->GetEnd(), partition->GetFaceCount());
        // 0 means too small to cut. A partition from 0 to 36 with 12 faces is cut at 18, six faces
        // to a side.
        if (at != 0)
            partition->Split(at, 1);
    }
}
} // namespace

// Merges the selected plain objects with the focus object once the user agrees. The question names
// the kinds that can't be merged; the code enforces it by passing on objects with the plain hint
// alone.
void MergeSelectedObjects(const EditContext& context)
{
    if (!Ready(context))
        return;
    if (GetEditorUi().MessageBox(kMergeQuestion, kEditorTitle, {EMsgButtons::YesNo, EMsgIcon::Question}) !=
        EMsgAnswer::Yes)
        return;
    CTxWorldObject* focus = GetFocusObject();
    T_ZELArray<CTxWorldObject*> plain;
    for (CTxWorldObject* object : SelectedObjects(*context.set))
        if (object->GetHint() == kHintPlainObject)
            plain.Add(object);
    // Without a focus object nothing is merged, but the selection and the history are still
    // cleared.
    if (focus != nullptr)
        context.set->MergeWorldObjects(focus, plain);
    UnselectAll(context);
    context.doc->ClearUndoRedo();
    context.doc->NotifyFrame(kChangedStructure);
}

// Cuts the focus object along the helper plane. It needs level mode and a view with an active
// camera, and returns without touching selection or history if one of these, the focus or the
// plane is missing.
void SplitObjectByHelperPlane(const EditContext& context)
{
    if (!Ready(context) || context.editorMode != kModeLevel || context.view == nullptr ||
        !context.view->HasActiveCamera())
        return;
    float coefficients[4];
    CTxWorldObject* focus = GetFocusObject();
    if (focus == nullptr || !context.view->GetHelperPlane(coefficients))
        return;
    const Plane4 plane{coefficients[0], coefficients[1], coefficients[2], coefficients[3]};
    context.set->SeparateWorldObjectsInPlane(focus, plane);
    UnselectAll(context);
    context.doc->ClearUndoRedo();
    context.doc->NotifyFrame(kChangedStructure);
}

// Takes the collision faces from the immobile plain objects and expands their vertex lists. The
// objects are collected first, then changed in two separate loops.
void DeleteImmobileFaces(const EditContext& context)
{
    if (!Ready(context))
        return;
    std::vector<CTxWorldObject*> immobile;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = context.set->GetFirstObject(kHintPlainObject, iterator); object != nullptr;
         object = context.set->GetNextObject(iterator))
        if (object->GetHint() == kHintPlainObject && object->GetPhysicsBodyType() == kImmobile)
            immobile.push_back(object);
    for (CTxWorldObject* object : immobile)
    {
        if (object->GetPhysicsVolumeCount() == 0)
            continue;
        // The first volume is emptied but kept, so the object still has one afterwards.
        if (auto* first = dynamic_cast<CTxPolyVolume*>(object->GetPhysicsVolume(0)))
            first->ClearAllCollisionFaces();
        // Deletes at place 1 until one volume is left, since the later ones move down. With three
        // volumes the loop runs twice.
        while (object->GetPhysicsVolumeCount() > 1)
            object->DeletePhysicsVolume(object->GetPhysicsVolume(1));
    }
    // Covers the collected objects without physics volumes too, which the loop above passes over.
    for (CTxWorldObject* object : immobile)
        object->ExpandVertexLists();
    Finish(context);
}

// Saves the level to memory and then replaces the file, so a level that can't be saved leaves the
// old file alone. A reason in failure means the export didn't work; it is shown to the user and
// false is returned.
bool ExportDominoSet(const std::string& path, CDominoSet* level, CTxMachineTemplateSet* pack)
{
    std::optional<std::string> failure;
    void* buffer = nullptr;
    ZELDWORD size = 0;
    // SaveToBuffer reports success with 0. The null test on level comes first, so the call isn't
    // made without one.
    if (level == nullptr || level->SaveToBuffer(&buffer, &size, pack) != 0 || buffer == nullptr)
        failure = "the level could not be written.";
    else
        failure = ReplaceFileSafely(path, buffer, size);
    // The buffer is freed on both paths, also when the save failed after allocating it.
    if (buffer != nullptr)
        zelFree(buffer);
    if (!failure)
        return true;
    char text[2048];
    std::snprintf(text, sizeof(text), kLevelExportFailed, path.c_str(), failure->c_str());
    GetEditorUi().MessageBox(text, kEditorTitle, {EMsgButtons::Ok, EMsgIcon::Error});
    return false;
}

// Copies the selection into a temporary level, centred on the origin, and exports that. An empty
// selection returns false without a message. The objects in the open set are a source for the copy
// and are not moved.
bool ExportSelectionAsDominoSet(const EditContext& context, const std::string& path, CTxMachineTemplateSet* pack)
{
    constexpr int kRecalculate = 1;
    constexpr int kCopyFlags = 1;
    if (context.set == nullptr)
        return false;
    const std::vector<CTxWorldObject*> selected = SelectedObjects(*context.set);
    if (selected.empty())
        return false;
    auto* group = new CTxWorldObjectGroup();
    group->SetWorld(selected.front()->GetWorld());
    for (CTxWorldObject* object : selected)
        group->AddElement(object, kRecalculate);
    // Dominoes, pulley points, wire points and joints related to the selection are drawn in, so
    // the exported level doesn't lack the parts its objects depend on. This comes before the
    // bounds, which have to include them.
    group->EnsureRelatedDominoesInGroup(kRecalculate);
    group->EnsureRelatedPulleyPointsInGroup(kRecalculate);
    group->EnsureRelatedWirePointsInGroup(kRecalculate);
    group->EnsureRelatedJointsInGroup();
    group->CalculateBounds();
    VTriple minimum{};
    VTriple maximum{};
    group->GetBounds(minimum, maximum);
    float toOrigin[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Elements 12 to 14 hold the translation, here the negated middle of the bounds. Bounds of 2
    // and 6 in x give -(2 + 6) / 2 = -4, which puts the middle at 0.
    toOrigin[12] = -(minimum.x + maximum.x) / 2.0f;
    toOrigin[13] = -(minimum.y + maximum.y) / 2.0f;
    toOrigin[14] = -(minimum.z + maximum.z) / 2.0f;
    bool written = false;
    // Called without a stream to get a level object to copy into. The result is destroyed below
    // even if it turns out to be of another type.
    CTxObject* made = TumbleMgr_Load(nullptr, 0, pack, 0);
    if (auto* level = dynamic_cast<CDominoSet*>(made))
    {
        level->CopyGroupToDominoSet(group, toOrigin, kCopyFlags, nullptr);
        written = ExportDominoSet(path, level, pack);
    }
    if (made != nullptr)
        TumbleMgr_DestroyObject(made);
    // The group was needed for the copy alone. It is emptied before this function gives up its
    // reference.
    group->Clear(0);
    group->Release();
    return written;
}

// Cuts the larger partitions of the selected meshes in two. Running it again cuts the halves,
// until they are too small for PartitionSplitIndex.
void SplitMeshPartitions(const EditContext& context)
{
    if (!Ready(context))
        return;
    for (CTxWorldObject* object : SelectedObjects(*context.set))
    {
        // The vertex lists are expanded before the part is fetched and cut, so SplitPart reads the
        // partitions as they are afterwards.
        if (object->GetModel() != nullptr && object->GetName() != nullptr)
            object->GetModel()->ExpandVertexLists(object->GetName());
        if (CZelVSubdivisionInfo* part = MeshPart(*object))
            SplitPart(*part);
    }
    Finish(context);
}

// Joins partitions of the selected meshes that the part reports as alike. Objects with nothing to
// join are skipped, so their collision faces stay.
void MergeLikePartitions(const EditContext& context)
{
    if (!Ready(context))
        return;
    for (CTxWorldObject* object : SelectedObjects(*context.set))
    {
        CZelVSubdivisionInfo* part = MeshPart(*object);
        if (part == nullptr || part->HasLikePartitions() == 0)
            continue;
        // For an immobile object the collision faces of the first volume are cleared before the
        // merge changes the partitions.
        if (object->GetPhysicsBodyType() == kImmobile)
            if (auto* volume = dynamic_cast<CTxPolyVolume*>(object->GetPhysicsVolume(0)))
                volume->ClearAllCollisionFaces();
        part->MergeLikePartitions();
    }
    Finish(context);
}

// Applies one tool to each selected object. The history is emptied even when the selection is
// empty.
void ApplyMeshTool(const EditContext& context, EMeshTool tool)
{
    if (!Ready(context))
        return;
    for (CTxWorldObject* object : SelectedObjects(*context.set))
    {
        switch (tool)
        {
        case EMeshTool::ExpandVertexLists: object->ExpandVertexLists(); break;
        case EMeshTool::CollapseVertexLists: object->CollapseVertexLists(); break;
        // The argument picks the method: 0 averages the normals, 1 takes them from the centre.
        case EMeshTool::SmoothNormalsAverage: object->SmoothNormals(0); break;
        case EMeshTool::SmoothNormalsFromCentre: object->SmoothNormals(1); break;
        case EMeshTool::FlattenNormals: object->FlattenNormals(); break;
        // Both cases share one statement, and the tool itself decides whether 1 or 0 is stored.
        case EMeshTool::OptimizeFacesOn:
        case EMeshTool::OptimizeFacesOff:
            object->SetProperty("OptimizeFaces", CTxVariant(tool == EMeshTool::OptimizeFacesOn ? 1 : 0));
            break;
        }
    }
    Finish(context);
}

// The settings dialog opens last in the test, after the document and set are known to exist.
// Declining it ends the command with the history intact.
void BuildLightMap(const EditContext& context)
{
    if (!Ready(context) || context.dialogs == nullptr || !context.dialogs->RunBakeSettings())
        return;
    context.dialogs->RunBakeLightMap();
    Finish(context);
}

void ClearLightMap(const EditContext& context)
{
    if (!Ready(context))
        return;
    if (CZelVModel* model = context.set->GetModel())
        model->ClearLightMaps();
    Finish(context);
}

// Dominoes and the other objects live in two models, so two trees are built; either model may be
// missing.
void BuildOctree(const EditContext& context)
{
    if (!Ready(context))
        return;
    // Dominoes moved since the last search are filed where they stand.
    context.set->RefreshStalePickFaces();
    if (CZelVModel* dominoes = context.set->GetDominoModel())
        dominoes->BuildOctree();
    if (CZelVModel* model = context.set->GetModel())
        model->BuildOctree();
    Finish(context);
}

// Frees the trees of the same two models that BuildOctree handles.
void ClearOctree(const EditContext& context)
{
    if (!Ready(context))
        return;
    if (CZelVModel* dominoes = context.set->GetDominoModel())
        dominoes->FreeOctree();
    if (CZelVModel* model = context.set->GetModel())
        model->FreeOctree();
    Finish(context);
}

void ReindexMeshIDs(const EditContext& context)
{
    if (!Ready(context))
        return;
    if (CZelVModel* model = context.set->GetModel())
        model->ReindexIDs();
    Finish(context);
}

// A missing set is passed on as a null model, so ExportVrml shows the failure message for that
// case as well.
bool ExportLevelModelVrml(const EditContext& context, CZelVideoEngine* engine, const std::string& path)
{
    return ExportVrml(engine, context.set != nullptr ? context.set->GetModel() : nullptr, path);
}

bool ExportObjectModelVrml(CZelVideoEngine* engine, CTxWorldObject* object, const std::string& path)
{
    return ExportVrml(engine, object != nullptr ? object->GetModel() : nullptr, path);
}

// Goes through WriteExport, unlike the VRML exports, so the file appears once the writer has
// produced data in memory. TellFailure shows the message if the writer or the file fails.
bool ExportLevelModelCollada(const EditContext& context, CZelVideoEngine* engine, const std::string& path)
{
    CZelVModel* model = context.set != nullptr ? context.set->GetModel() : nullptr;
    if (engine == nullptr || model == nullptr)
        return TellFailure(false, path);
    return TellFailure(
        WriteExport(path,
                    [&](CZelStream& stream) { return engine->SaveModel(kColladaFormat, &stream, model, 0, nullptr); }),
        path);
}

} // namespace editor
