// Creating objects in the active set: recorded as one creation transaction, or emptying the
// history, as each operation's kind says.
#include <memory>
#include <optional>

#include "CEditorDoc.h"
#include "EditorShared.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxGear.h"
#include "TxLaser.h"
#include "TxParticle.h"
#include "TxTriggerBox.h"
#include "TxStream.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "edit/EditHosts.h"
#include "edit/EditOperations.h"

namespace editor
{
namespace
{
constexpr const char* kCreateDominoesName = "Create Dominoes";
// The two lengths belong together: a name over 30 characters is cut to 27 and gets three dots,
// which makes 30 again.
constexpr std::size_t kLongestWholeName = 30;
constexpr std::size_t kCutNameLength = 27;
constexpr int kAddedByEditor = 2;

// Records the objects as created in one transaction of that name; nothing while an undo runs.
void RecordCreation(CEditorDoc& doc, const std::string& name, const std::vector<CTxWorldObject*>& objects)
{
    // An empty list opens no transaction, so no empty step appears in the history.
    if (objects.empty() || doc.BeginTransaction(name) == nullptr)
        return;
    doc.Record(std::make_unique<CUndoRedo_WorldObjects>(objects, false), false);
    doc.EndTransaction();
}

// An unrecorded addition: defaults, history emptied, the frame told.
CTxWorldObject* FinishUnrecorded(const EditContext& context, CTxWorldObject* object)
{
    // Lets callers pass the result of an add call straight in. The test also protects the use of
    // context.doc below: WithActiveSet gives null when there is no document.
    if (object == nullptr)
        return nullptr;
    // Defaults are set before the notification, so listeners see the finished object.
    object->SetDefaultProperties();
    context.doc->ClearUndoRedo();
    context.doc->NotifyObjectChanged(kChangedAdded, object);
    return object;
}

// The core's exports work on the core's active set: it is the document's set for the call.
template <class Make>
CTxWorldObject* WithActiveSet(const EditContext& context, Make make)
{
    if (context.doc == nullptr || context.set == nullptr)
        return nullptr;
    // The previous active set is put back after the call, so the core's other users keep the set
    // they had. The result of make is handed on unchanged, null included.
    CTxBasicDominoSet* previous = TumbleMgr_GetActiveDominoSet();
    TumbleMgr_SetActiveDominoSet(context.set);
    CTxWorldObject* made = make();
    TumbleMgr_SetActiveDominoSet(previous);
    return made;
}
} // namespace

// Puts the object's name into the title of its undo step. A name of 30 characters stays whole, one
// of 31 becomes its first 27 and "...". A null name is treated as empty.
std::string CreationTransactionName(const char* objectName)
{
    std::string name = objectName != nullptr ? objectName : "";
    if (name.size() > kLongestWholeName)
        name = name.substr(0, kCutNameLength) + "...";
    return "Create '" + name + "'";
}

// Records one new object and tells the frame. The title is taken from the object's name at this
// moment, so callers must name the object first. The notification goes out even when no
// transaction could be opened.
void RecordObjectCreation(const EditContext& context, CTxWorldObject* object)
{
    if (context.doc == nullptr || object == nullptr)
        return;
    RecordCreation(*context.doc, CreationTransactionName(object->GetName()), {object});
    context.doc->NotifyObjectChanged(kChangedAdded, object);
}

// Adds the dominoes in one call and records them as a single undo step. The set fills a list of
// dominoes, which is copied twice: once for the caller, once as the world objects that the record
// and the notification take.
std::vector<CTxDomino*> AddDominoes(const EditContext& context, std::uint32_t count, const float* matrices,
                                    std::uint32_t flags)
{
    std::vector<CTxDomino*> made;
    if (context.doc == nullptr || context.set == nullptr || matrices == nullptr)
        return made;
    T_ZELArray<CTxDomino*> list;
    context.set->AddDominoes(count, matrices, &list, static_cast<int>(flags));
    std::vector<CTxWorldObject*> objects;
    for (ZELDWORD i = 0; i < list.GetSize(); ++i)
    {
        made.push_back(list[i]);
        objects.push_back(list[i]);
    }
    RecordCreation(*context.doc, kCreateDominoesName, objects);
    context.doc->NotifyObjectsChanged(kChangedAdded, objects);
    return made;
}

// Adds an object the caller has already made. Without a document it is still added to the set, but
// RecordObjectCreation then returns without recording or telling anyone.
void AddWorldObject(const EditContext& context, CTxWorldObject* object, ETXPhysicsBodyType bodyType, const char* name)
{
    if (object == nullptr || context.set == nullptr)
        return;
    object->SetPhysicsBodyType(bodyType, 1);
    context.set->AddWorldObject(object, kAddedByEditor);
    // The world is asked for after the object has joined the set, and the name is settled before
    // the recording reads it.
    if (object->GetWorld() != nullptr)
        object->GetWorld()->EnsureUniqueName(object, name);
    RecordObjectCreation(context, object);
}

CTxWorldObject* AddTrigger(const EditContext& context)
{
    if (context.doc == nullptr || context.set == nullptr)
        return nullptr;
    CTxWorldObject* trigger = context.set->AddTrigger();
    // A null trigger needs no test here, because RecordObjectCreation ignores it.
    RecordObjectCreation(context, trigger);
    return trigger;
}

CTxWorldObject* AddParrotHop(const EditContext& context)
{
    if (context.doc == nullptr || context.set == nullptr)
        return nullptr;
    CTxWorldObject* hop = context.set->AddParrotHop();
    RecordObjectCreation(context, hop);
    return hop;
}

// The defaults are applied before the creation is recorded. When the set gives no socket, nothing
// is recorded and null is returned.
CTxWorldObject* AddGearSocket(const EditContext& context, const float* matrix)
{
    if (context.doc == nullptr || context.set == nullptr)
        return nullptr;
    CTxWorldObject* socket = context.set->AddGearSocket(matrix);
    if (socket != nullptr)
    {
        socket->SetDefaultProperties();
        RecordObjectCreation(context, socket);
    }
    return socket;
}

// Like AddGearSocket, but the size is passed to the set and then set again as a property before
// recording.
CTxWorldObject* AddParticleEmitter(const EditContext& context, const float* matrix, float defaultSize)
{
    if (context.doc == nullptr || context.set == nullptr)
        return nullptr;
    CTxWorldObject* emitter = context.set->AddParticleEmitter(matrix, defaultSize);
    if (emitter != nullptr)
    {
        emitter->SetDefaultProperties();
        // The defaults would replace the size the caller asked for.
        emitter->SetProperty("DefaultSize", CTxVariant(defaultSize));
        RecordObjectCreation(context, emitter);
    }
    return emitter;
}

// Adding a laser is not an undo step: FinishUnrecorded empties the history instead.
CTxWorldObject* AddLaser(const EditContext& context, const float* matrix)
{
    if (context.doc == nullptr || context.set == nullptr)
        return nullptr;
    return FinishUnrecorded(context, context.set->AddLaser(matrix));
}

// TumbleMgr_AddCheckpoint takes no set, so it runs inside WithActiveSet. FinishUnrecorded then
// applies the defaults and empties the history; AddFlyByPoint and AddChasePoint work the same way.
CTxWorldObject* AddCheckpoint(const EditContext& context, const float* matrix)
{
    return FinishUnrecorded(
        context, WithActiveSet(context, [&]() -> CTxWorldObject* { return TumbleMgr_AddCheckpoint(matrix); }));
}

// Does the steps of FinishUnrecorded itself, because the summary text has to go in between the
// defaults and the notification.
CTxWorldObject* AddHint(const EditContext& context, const char* text, const float* matrix)
{
    CTxWorldObject* hint = WithActiveSet(context, [&]() -> CTxWorldObject* { return TumbleMgr_AddHint(text, matrix); });
    if (hint != nullptr)
    {
        hint->SetDefaultProperties();
        // Set after the defaults so that they can't replace it.
        hint->SetSummaryInfo(text);
        context.doc->ClearUndoRedo();
        context.doc->NotifyObjectChanged(kChangedAdded, hint);
    }
    return hint;
}

CTxWorldObject* AddFlyByPoint(const EditContext& context, const float* matrix)
{
    return FinishUnrecorded(
        context, WithActiveSet(context, [&]() -> CTxWorldObject* { return TumbleMgr_AddFlyByPoint(matrix); }));
}

CTxWorldObject* AddChasePoint(const EditContext& context, const float* matrix)
{
    return FinishUnrecorded(
        context, WithActiveSet(context, [&]() -> CTxWorldObject* { return TumbleMgr_AddChasePoint(matrix); }));
}

// Unlike the other unrecorded additions, it leaves out SetDefaultProperties.
CTxWorldObject* AddLight(const EditContext& context, const VTriple& position)
{
    if (context.doc == nullptr || context.set == nullptr)
        return nullptr;
    CTxWorldObject* light = context.set->AddLight(position);
    if (light == nullptr)
        return nullptr;
    // A new light changes the surroundings, so the view is asked to rebuild them before it draws
    // next. Without a view the light is still added.
    if (context.view != nullptr)
        context.view->RebuildEnvironmentBeforeDraw();
    context.doc->ClearUndoRedo();
    context.doc->NotifyObjectChanged(kChangedAdded, light);
    return light;
}

// Places the objects of a machine template and returns them. The history is emptied and the frame
// told even if the template gave no objects.
std::vector<CTxWorldObject*> AddMachine(const EditContext& context, CTxMachineTemplate* machineTemplate,
                                        const float* matrix)
{
    std::vector<CTxWorldObject*> made;
    if (context.doc == nullptr || context.set == nullptr || machineTemplate == nullptr || matrix == nullptr)
        return made;
    T_ZELArray<CTxWorldObject*> list;
    context.set->AddMachine(machineTemplate, matrix, &list);
    for (ZELDWORD i = 0; i < list.GetSize(); ++i)
        made.push_back(list[i]);
    context.doc->ClearUndoRedo();
    context.doc->NotifyObjectsChanged(kChangedAdded, made);
    return made;
}

// The dialog creates the objects and this function moves them into place. A missing matrix leaves
// them where the dialog put them.
std::vector<CTxWorldObject*> ImportModelObjects(const EditContext& context, CZelVModel* model, const float* matrix)
{
    if (context.doc == nullptr || context.set == nullptr || context.dialogs == nullptr || model == nullptr)
        return {};
    std::optional<std::vector<CTxWorldObject*>> made = context.dialogs->RunModelImportPreview(context.set, model);
    // No value means the dialog was left without importing, and the history stays. An empty list
    // is a value, so it goes on and empties the history.
    if (!made)
        return {};
    for (CTxWorldObject* object : *made)
        if (matrix != nullptr)
            object->Transform(matrix, 1);
    context.doc->ClearUndoRedo();
    context.doc->NotifyObjectsChanged(kChangedAdded, *made);
    return *made;
}

// The dialog returns an untyped pointer, so the import type passed in and the cast must agree; the
// material and sound clip imports keep the same pairing with their own numbers. The history is
// emptied even when the result is null.
CZelVModel* ImportModelFile(const EditContext& context, const std::string& path)
{
    constexpr int kImportModel = 1;
    if (context.doc == nullptr || context.dialogs == nullptr)
        return nullptr;
    auto* model = static_cast<CZelVModel*>(context.dialogs->RunImport(path, kImportModel, 0));
    context.doc->ClearUndoRedo();
    context.doc->NotifyFrame(kChangedAdded);
    return model;
}

CZelVMaterial* ImportMaterialFile(const EditContext& context, const std::string& path, int option)
{
    constexpr int kImportMaterial = 2;
    if (context.doc == nullptr || context.dialogs == nullptr)
        return nullptr;
    auto* material = static_cast<CZelVMaterial*>(context.dialogs->RunImport(path, kImportMaterial, option));
    context.doc->ClearUndoRedo();
    context.doc->SetModified();
    return material;
}

CZelASoundClip* ImportSoundClipFile(const EditContext& context, const std::string& path, int option)
{
    constexpr int kImportSoundClip = 4;
    if (context.doc == nullptr || context.dialogs == nullptr)
        return nullptr;
    auto* clip = static_cast<CZelASoundClip*>(context.dialogs->RunImport(path, kImportSoundClip, option));
    context.doc->ClearUndoRedo();
    context.doc->SetModified();
    return clip;
}

// Loads the file as a separate object, imports its content into the document's set and destroys
// the loaded object again. The history is emptied and the frame told whether or not anything was
// loaded.
void ImportDominoSet(const EditContext& context, const std::string& path, void* templateSet)
{
    if (context.doc == nullptr)
        return;
    if (context.set != nullptr)
    {
        CTxFileStream stream(CZelString(path.c_str()), TX_FILESTREAM_READ);
        if (stream.IsValid() != 0)
        {
            CTxObject* loaded = TumbleMgr_Load(&stream, stream.GetTotalStreamSize(), templateSet, 0);
            // The file may hold another kind of object; that is not imported, but it is still
            // destroyed below.
            if (auto* level = dynamic_cast<CTxBasicDominoSet*>(loaded))
                context.set->Import(level);
            if (loaded != nullptr)
                TumbleMgr_DestroyObject(loaded);
        }
    }
    context.doc->ClearUndoRedo();
    context.doc->NotifyFrame(kChangedAdded);
}

} // namespace editor
