// Writing a level file: the root record is built in memory in the file's order (header, the
// linked files, the level's scripts, the six id counters, properties, groups then template groups, the world model,
// placed objects, the shared domino model and one record per domino, unlock items, token pairs,
// camera points, joints, toy-box items, categories, the content
// pack's other materials and its sound clips) and written
// with one call. Each object writes its own record; the later kinds add theirs as they come.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxChunkSet.h"
#include "TxCords.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxLevelFile.h"
#include "TxMachine.h"
#include "TxMaterial.h"
#include "TxPJoint.h"
#include "TxParrot.h"
#include "TxParticle.h"
#include "TxStream.h"
#include "TxTriggerBox.h"
#include "TxUnlockItem.h"
#include "TxVideoModule.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxZelVideoModule.h"
#include "zelASoundClip.h"
#include "zelChunkSet.h"
#include "zelLuaScript.h"
#include "zelMemory.h"
#include "zelVEnvNode.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVideoEngine.h"

namespace
{

void AppendU32(CTxChunkSet& set, ZELDWORD tag, std::uint32_t value)
{
    set.Append(sizeof(value), tag, "", TXVAR_LONG, &value);
}

// The preview picture: the thumbnail's video material as the video engine writes it (its image
// encoded in the engine's own format), inside one record 0x8000011D; nothing without a thumbnail,
// a video material or a material the engine can write.
void WritePreview(CTxBasicDominoSet* set, CTxChunkSet& header)
{
    CTxMaterial* thumbnail = set->GetPreviewThumbnail();
    CTxVideoModule* video = set->GetVideoModule();
    if (thumbnail == nullptr || thumbnail->GetInternalData() == nullptr || video == nullptr)
        return;
    CTxChunkSet preview("", TX_CHUNK_LEVEL_PREVIEW);
    video->gfxSaveMaterial(&preview, thumbnail->GetInternalData());
    if (preview.GetInternalData()->GetDataSize() != 0)
        header.Append(&preview);
}

void WriteHeader(CTxBasicDominoSet* set, CTxChunkSet& root)
{
    CTxChunkSet header("", TX_CHUNK_LEVEL_HEADER);
    WritePreview(set, header);
    AppendU32(header, TX_CHUNK_LEVEL_DOMINO_COUNT, set->GetAllDominoCount());
    AppendU32(header, TX_CHUNK_LEVEL_UNLOCK_COUNT, set->GetUnlockItemCount());
    const char* author = set->GetAuthor();
    if (author[0] != 0)
        header.Append(static_cast<ZELDWORD>(std::strlen(author)), TX_CHUNK_LEVEL_AUTHOR, "", TXVAR_STRING, author);
    const char* comments = set->GetComments();
    if (comments[0] != 0)
        header.Append(static_cast<ZELDWORD>(std::strlen(comments)), TX_CHUNK_LEVEL_COMMENTS, "", TXVAR_STRING,
                      comments);
    root.Append(&header);
}

void WriteGroups(T_ZELArray<CTxWorldObjectGroup*>& groups, ZELDWORD tag, CTxChunkSet& root)
{
    for (ZELDWORD i = 0; i < groups.GetSize(); ++i)
    {
        CTxWorldObjectGroup* group = groups[i];
        CTxChunkSet record(group->GetName(), tag);
        AppendU32(record, TX_CHUNK_LEVEL_GROUP_RECORD_ID, static_cast<std::uint32_t>(group->GetID()));
        for (std::int32_t s = 0; s < group->GetLuaScriptCount(); ++s)
        {
            CTxLuaScript* script = group->GetLuaScript(s);
            CZelChunkSet* saved = script != nullptr && script->GetInternal() != nullptr
                                      ? static_cast<CZelLuaScript*>(script->GetInternal())->Save()
                                      : nullptr;
            if (saved == nullptr)
                continue;
            record.GetInternalData()->Append(saved);
            saved->Release();
        }
        VTriple minimum{};
        VTriple maximum{};
        group->GetBounds(minimum, maximum);
        const float bounds[6] = {minimum.x, minimum.y, minimum.z, maximum.x, maximum.y, maximum.z};
        record.Append(sizeof(bounds), TX_CHUNK_OBJECT_BOUNDS, "", TXVAR_FLOAT, bounds);
        group->WritePropertyTree(&record);
        root.Append(&record);
    }
}

using MaterialNames = std::set<std::string>;

// A model with parts or with lights (which live in the model) carries something to write.
bool HasWorldModel(CTxBasicDominoSet* set)
{
    CZelVModel* model = set->GetModel();
    if (set->GetVideoModule() == nullptr || model == nullptr)
        return false;
    return model->GetFirstSubdivision() != nullptr ||
           (model->GetEnvNode() != nullptr && model->GetEnvNode()->GetLightCount() != 0);
}

// The world model's named materials, each once, in name order (a later state of the same name
// wins). An unnamed material could not be found by name when read: the model's record keeps it.
std::map<std::string, CZelVMaterial*> WorldModelMaterials(CTxBasicDominoSet* set)
{
    std::map<std::string, CZelVMaterial*> materials;
    if (!HasWorldModel(set))
        return materials;
    for (CZelVStateNode* state = set->GetModel()->GetFirstStateNode(); state != nullptr; state = state->GetNextState())
        if (CZelVMaterial* material = state->GetMaterial())
            if (material->GetName() != nullptr && material->GetName()[0] != '\0')
                materials[material->GetName()] = material;
    return materials;
}

// The world model's materials, each a video-engine material record, written before the model so
// that the model's own record need not carry their images again. A material the template set's
// pack catalogues is written as its GUID only (0x8000012A): the pack holds the picture.
void WriteWorldModelMaterials(CTxBasicDominoSet* set, CTxChunkSet& root, MaterialNames& written,
                              const CTxMachineTemplateSet* templateSet)
{
    for (const auto& [name, material] : WorldModelMaterials(set))
    {
        const zelGUID guid = material->GetGUID();
        if (templateSet != nullptr && templateSet->GetMaterialChunkOffset(guid) != 0)
            root.Append(sizeof(guid), TX_CHUNK_LEVEL_MATERIAL_GUID, "", TXVAR_GUID, &guid);
        else
            set->GetVideoModule()->gfxSaveMaterial(&root, material);
        written.insert(name);
    }
}

// While the world model is written: a material already written to this file is left out of the
// model's record (the reader has it by name before the model).
void SkipWrittenMaterial(CZelVMaterial* material, int* save, void* data)
{
    const auto* written = static_cast<const MaterialNames*>(data);
    if (material != nullptr && save != nullptr &&
        written->count(material->GetName() != nullptr ? material->GetName() : "") != 0)
        *save = 0;
}

// The world model in the video engine's own model format; nothing for a model without parts or
// lights (it carries nothing, and the level gets its empty model again when read) or without bytes.
void WriteWorldModel(CTxBasicDominoSet* set, CTxChunkSet& root, const MaterialNames& written)
{
    CTxVideoModule* video = set->GetVideoModule();
    if (!HasWorldModel(set))
        return;
    // The engine's saving hook is set for these two calls only, whatever leaves them.
    struct SavingHook
    {
        CZelVideoEngine* engine;
        ~SavingHook()
        {
            if (engine != nullptr)
                engine->SetOnSavingModelMaterial(nullptr, nullptr);
        }
    };
    auto* zel = dynamic_cast<CTxZelVideoModule*>(video);
    const SavingHook hook{zel != nullptr ? zel->GetInternalEngine() : nullptr};
    if (hook.engine != nullptr)
        hook.engine->SetOnSavingModelMaterial(&SkipWrittenMaterial, const_cast<MaterialNames*>(&written));
    std::uint32_t size = 0;
    std::vector<unsigned char> bytes;
    video->gfxSaveModel(TXMODEL_ZEL, set->GetModel(), nullptr, &size, 1, 0, nullptr);
    if (size != 0)
    {
        bytes.resize(size);
        video->gfxSaveModel(TXMODEL_ZEL, set->GetModel(), bytes.data(), &size, 0, 0, nullptr);
    }
    if (size == 0)
        return;
    if (size > bytes.size())
        return;
    CTxChunkSet model("", 0x80000101u);
    model.AppendDirect(size, bytes.data());
    root.Append(&model);
}

// One record per domino in domino order, as the domino writes it (its id first, then its
// scripts, properties, memberships, resting object and topple neighbours).
void WriteDominoRecords(CTxBasicDominoSet* set, CTxChunkSet& root)
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* domino = set->GetFirstObject(TX_HINT_DOMINO, iterator); domino != nullptr;
         domino = set->GetNextObject(iterator))
        domino->Save(&root);
}

// The cord records, kind by kind (pulley points, pulley ropes, wire points, wires), each kind in
// name order; a segment without both end points writes nothing.
void WriteCordRecords(CTxBasicDominoSet* set, CTxChunkSet& root)
{
    const std::pair<std::uint32_t, ZELDWORD> kinds[] = {
        {TX_HINT_PULLEY_CTRL_POINT, TX_CHUNK_PULLEY_CTRL_POINT},
        {TX_HINT_PULLEY_ROPE_SEGMENT, TX_CHUNK_PULLEY_ROPE_SEGMENT},
        {TX_HINT_WIRE_CTRL_POINT, TX_CHUNK_WIRE_CTRL_POINT},
        {TX_HINT_WIRE_SEGMENT, TX_CHUNK_WIRE_SEGMENT},
    };
    for (const auto& [hint, tag] : kinds)
    {
        std::vector<CTxWorldObject*> objects;
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = set->GetFirstObject(hint, iterator); object != nullptr;
             object = set->GetNextObject(iterator))
            if (object->GetHint() == hint)
                objects.push_back(object);
        std::sort(objects.begin(), objects.end(),
                  [](CTxWorldObject* a, CTxWorldObject* b) { return std::strcmp(a->GetName(), b->GetName()) < 0; });
        for (CTxWorldObject* object : objects)
        {
            auto* segment = dynamic_cast<CTxCordSegment*>(object);
            if (segment != nullptr && (segment->GetEndpointA() == nullptr || segment->GetEndpointB() == nullptr))
                continue;
            CTxChunkSet record(object->GetName(), tag);
            object->SaveDetailsToMemory(&record);
            root.Append(&record);
        }
    }
}

// One record per laser, in the level's laser order.
void WriteLaserRecords(CTxBasicDominoSet* set, CTxChunkSet& root)
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* laser = set->GetFirstObject(0x4u, iterator); laser != nullptr;
         laser = set->GetNextObject(iterator))
        laser->Save(&root);
}

// One record per joint, in the level's joint order.
void WriteJointRecords(CTxBasicDominoSet* set, CTxChunkSet& root)
{
    for (ZELDWORD i = 0; i < set->GetJointCount(); ++i)
        if (CTxPJoint* joint = set->GetJoint(i))
            joint->Save(&root);
}

// One record per unlock item (0x80000900), in the level's unlock order.
void WriteUnlockItems(CTxBasicDominoSet* set, CTxChunkSet& root)
{
    for (ZELDWORD i = 0; i < set->GetUnlockItemCount(); ++i)
        if (CTxUnlockItem* item = set->GetUnlockItem(i))
            item->Save(&root);
}

// One record per toy-box item (0x80000320), in the level's toy-box order.
void WriteToyBoxItems(CTxBasicDominoSet* set, CTxChunkSet& root)
{
    for (ZELDWORD i = 0; i < set->GetToyBoxItemCount(); ++i)
        if (CTxToyBoxItem* item = set->GetToyBoxItem(i))
            item->Save(&root);
}

// One record per linked file, the text as it was read (NUL included), newest first.
void WriteLinkedFiles(CTxBasicDominoSet* set, CTxChunkSet& root)
{
    const auto* level = dynamic_cast<const CDominoSet*>(set);
    if (level == nullptr)
        return;
    for (const CZelString& stored : level->GetLinkedFiles())
        root.Append(static_cast<ZELDWORD>(stored.GetLength()) + 1, 0x800000FFu, "", TXVAR_STRINGZ, stored.GetString());
}

// The content pack's categories, each a record of no data named after it, in name order:
// material, then machine, then sound-clip categories.
void WriteCategories(CTxBasicDominoSet* set, CTxChunkSet& root)
{
    for (const CZelString& name : set->GetMaterialCategoryMap())
        root.Append(0, 0x80000701u, name.GetString(), TXVAR_EMPTY, nullptr);
    for (const CZelString& name : set->GetMachineCategoryMap())
        root.Append(0, 0x80000700u, name.GetString(), TXVAR_EMPTY, nullptr);
    for (const CZelString& name : set->GetSoundClipCategoryMap())
        root.Append(0, 0x80000702u, name.GetString(), TXVAR_EMPTY, nullptr);
}

// The content pack's materials the world model does not use, in name order, then its sound
// clips in name order, each as its engine writes it.
void WriteCatalogContent(CTxBasicDominoSet* set, CTxChunkSet& root, const MaterialNames& written)
{
    if (CTxVideoModule* video = set->GetVideoModule())
        for (const auto& entry : set->GetMaterialNameMap())
        {
            CZelVMaterial* material = set->CTxContentPack::GetMaterial(entry.second);
            if (material != nullptr && written.count(entry.first.GetString()) == 0)
                video->gfxSaveMaterial(&root, material);
        }
    for (const auto& entry : set->GetSoundClipMap())
        if (entry.second != nullptr)
            entry.second->Save(root.GetInternalData());
}

// The kinds with records of their own: parrots (0x80000124), particle emitters (0x80000310) and
// trigger boxes (0x80000301, with their model), each named after its object.
// Each trigger box: its details and its own model.
void WriteTriggerBoxes(CTxBasicDominoSet* set, CTxChunkSet& root)
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set->GetFirstObject(TX_HINT_TRIGGER_BOX, iterator); object != nullptr;
         object = set->GetNextObject(iterator))
    {
        CTxChunkSet record(object->GetName(), TX_CHUNK_TRIGGER_BOX);
        object->SaveDetailsToMemory(&record);
        if (auto* box = dynamic_cast<CTxTriggerBox*>(object))
            box->SaveModelToMemory(&record);
        root.Append(&record);
    }
}

void WriteOwnRecordKinds(CTxBasicDominoSet* set, CTxChunkSet& root)
{
    CTxWorldObjectIterator iterator;
    // A concrete level files its parrots apart; a plain container keeps them in its chain.
    for (CTxWorldObject* object = set->GetFirstObject(TX_HINT_PARROT | TX_HINT_WORLD_OBJECT, iterator);
         object != nullptr; object = set->GetNextObject(iterator))
        if ((object->GetHint() & TX_HINT_PARROT) != 0)
        {
            CTxChunkSet record(object->GetName(), TX_CHUNK_PARROT);
            object->SaveDetailsToMemory(&record);
            root.Append(&record);
        }
    for (CTxWorldObject* object = set->GetFirstObject(TX_HINT_PARTICLE_EMITTER, iterator); object != nullptr;
         object = set->GetNextObject(iterator))
    {
        CTxChunkSet record(object->GetName(), TX_CHUNK_PARTICLE_EMITTER);
        object->SaveDetailsToMemory(&record);
        root.Append(&record);
    }
    WriteTriggerBoxes(set, root);
}

// One camera point record: a fly-by or chase point's id, the matrix, a checkpoint's key, where
// the centre marker stands, the scripts and properties, and a hint's second marker.
void WriteCameraPoint(CTxCheckpoint* point, ZELDWORD tag, CTxChunkSet& root)
{
    CTxChunkSet record(point->GetName(), tag);
    if (tag == TX_CHUNK_LEVEL_FLYBY || tag == TX_CHUNK_LEVEL_CHASE)
        AppendU32(record, TX_CHUNK_CAMERA_POINT_ID, static_cast<std::uint32_t>(point->GetID()));
    record.Append(16 * sizeof(float), TX_CHUNK_CAMERA_MATRIX, "", TXVAR_FLOAT, point->GetMatrix());
    if (tag == TX_CHUNK_LEVEL_CHECKPOINT)
    {
        const unsigned char key = point->GetKey();
        record.Append(1, TX_CHUNK_CAMERA_KEY, "", TXVAR_CHAR, &key);
    }
    if (point->GetCheckpointCenter() != nullptr)
    {
        const VTriple centre = point->GetCheckpointCenterVertex();
        const float xyz[3] = {centre.x, centre.y, centre.z};
        record.Append(sizeof(xyz), TX_CHUNK_CAMERA_CENTRE, "", TXVAR_FLOAT, xyz);
    }
    point->SaveScriptInfoToMemory(&record);
    point->SavePropertiesToMemory(&record);
    if (auto* hint = dynamic_cast<CTxHint*>(point); hint != nullptr && hint->GetHintCenter() != nullptr)
        record.Append(16 * sizeof(float), TX_CHUNK_CAMERA_HINT_CENTRE, "", TXVAR_FLOAT,
                      hint->GetHintCenter()->GetMatrix());
    root.Append(&record);
}

// The level's camera points: checkpoints in ascending key order, then objectives, hints, fly-by
// and chase points, each kind in its own order.
void WriteCameraPoints(CTxBasicDominoSet* set, CTxChunkSet& root)
{
    auto* level = dynamic_cast<CDominoSet*>(set);
    if (level == nullptr)
        return;
    std::vector<CTxCheckpoint*> checkpoints;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = level->GetFirstObject(TX_HINT_CHECKPOINT, iterator); object != nullptr;
         object = level->GetNextObject(iterator))
        if (auto* checkpoint = dynamic_cast<CTxCheckpoint*>(object);
            checkpoint != nullptr && object->GetHint() == TX_HINT_CHECKPOINT)
            checkpoints.push_back(checkpoint);
    std::stable_sort(checkpoints.begin(), checkpoints.end(),
                     [](CTxCheckpoint* a, CTxCheckpoint* b) { return a->GetKey() < b->GetKey(); });
    for (CTxCheckpoint* checkpoint : checkpoints)
        WriteCameraPoint(checkpoint, TX_CHUNK_LEVEL_CHECKPOINT, root);
    const std::pair<T_ZELArray<CTxWorldObject*>*, ZELDWORD> kinds[] = {
        {&level->GetObjectives(), TX_CHUNK_LEVEL_OBJECTIVE},
        {&level->GetHints(), TX_CHUNK_LEVEL_HINT},
        {&level->GetFlyByPoints(), TX_CHUNK_LEVEL_FLYBY},
        {&level->GetChasePoints(), TX_CHUNK_LEVEL_CHASE},
    };
    for (const auto& [points, tag] : kinds)
        for (ZELDWORD i = 0; i < points->GetSize(); ++i)
            if (auto* point = dynamic_cast<CTxCheckpoint*>((*points)[i]))
                WriteCameraPoint(point, tag, root);
}

} // namespace

int TxSaveDominoSet(CTxBasicDominoSet* set, CTxStream* stream, void* templateSet)
{
    if (set == nullptr || stream == nullptr || set->GetDominoModel() == nullptr)
        return -1;
    CTxChunkSet root(set->GetName(), TX_CHUNK_LEVEL_ROOT);
    WriteHeader(set, root);
    WriteLinkedFiles(set, root);
    set->SaveScriptInfoToMemory(&root);
    for (ZELDWORD tag : {TX_CHUNK_LEVEL_GENERIC_ID, TX_CHUNK_LEVEL_TEMPLATE_GENERIC_ID, TX_CHUNK_LEVEL_GROUP_ID,
                         TX_CHUNK_LEVEL_TEMPLATE_GROUP_ID, TX_CHUNK_LEVEL_FLYBY_ID, TX_CHUNK_LEVEL_CHASE_ID})
        AppendU32(root, tag, static_cast<std::uint32_t>(set->GetIDCounter(tag)));
    set->SavePropertiesToMemory(&root);
    WriteGroups(*set->GetGroupList(), TX_CHUNK_LEVEL_GROUP, root);
    WriteGroups(*set->GetTemplateGroupList(), TX_CHUNK_LEVEL_TEMPLATE_GROUP, root);
    MaterialNames written;
    WriteWorldModelMaterials(set, root, written, static_cast<const CTxMachineTemplateSet*>(templateSet));
    WriteWorldModel(set, root, written);
    CTxWorldObjectIterator sockets;
    for (CTxWorldObject* socket = set->GetFirstObject(0x1000000u, sockets); socket != nullptr;
         socket = set->GetNextObject(sockets))
        socket->Save(&root);
    for (CTxWorldObject* object = set->GetFirstWorldObject(); object != nullptr;
         object = static_cast<CTxWorldObject*>(object->GetNext()))
        if ((object->GetHint() & TX_HINT_PARROT) == 0)
            object->Save(&root);
    WriteOwnRecordKinds(set, root);
    set->WriteDominoChunks(&root);
    WriteDominoRecords(set, root);
    WriteCordRecords(set, root);
    WriteLaserRecords(set, root);
    WriteUnlockItems(set, root);
    T_ZELArray<ZELDWORD>& times = set->GetTimesToBeat();
    T_ZELArray<ZELDWORD>& tokens = set->GetTokensAwarded();
    for (ZELDWORD i = 0; i < times.GetSize() && i < tokens.GetSize(); ++i)
    {
        AppendU32(root, TX_CHUNK_LEVEL_TIME_TO_BEAT, times[i]);
        AppendU32(root, TX_CHUNK_LEVEL_TOKENS, tokens[i]);
    }
    WriteCameraPoints(set, root);
    WriteJointRecords(set, root);
    WriteToyBoxItems(set, root);
    WriteCategories(set, root);
    WriteCatalogContent(set, root, written);
    return stream->WriteChunk(&root) == root.GetTotalSize() ? 0 : -1;
}

int CDominoSet::SaveToBuffer(void** buffer, ZELDWORD* size, void* templateSet)
{
    if (buffer == nullptr || size == nullptr)
        return 264;
    CTxMemoryStream stream(0);
    if (TxSaveDominoSet(this, &stream, templateSet) != 0)
        return -1;
    const ZELDWORD bytes = stream.GetTotalBytesProcessed();
    void* block = zelAllocateBuffer(bytes != 0 ? bytes : 1, "dominoset", __LINE__);
    if (block == nullptr)
        return -1;
    if (bytes != 0)
        std::memcpy(block, stream.GetBasePointer(), bytes);
    *buffer = block;
    *size = bytes;
    return 0;
}

void TxWriteTemplateContent(CTxBasicDominoSet* set, CTxChunkSet* record)
{
    if (set == nullptr || record == nullptr)
        return;
    CTxChunkSet& root = *record;
    WriteGroups(*set->GetTemplateGroupList(), TX_CHUNK_LEVEL_TEMPLATE_GROUP, root);
    CTxWorldObjectIterator sockets;
    for (CTxWorldObject* socket = set->GetFirstObject(0x1000000u, sockets); socket != nullptr;
         socket = set->GetNextObject(sockets))
        socket->Save(&root);
    for (CTxWorldObject* object = set->GetFirstWorldObject(); object != nullptr;
         object = static_cast<CTxWorldObject*>(object->GetNext()))
        if ((object->GetHint() & TX_HINT_PARROT) == 0)
            object->Save(&root);
    if (set->GetDominoModel() != nullptr && set->GetAllDominoCount() != 0)
        set->WriteDominoChunks(&root);
    WriteDominoRecords(set, root);
    WriteJointRecords(set, root);
    CTxWorldObjectIterator emitters;
    for (CTxWorldObject* object = set->GetFirstObject(TX_HINT_PARTICLE_EMITTER, emitters); object != nullptr;
         object = set->GetNextObject(emitters))
    {
        CTxChunkSet emitter(object->GetName(), TX_CHUNK_PARTICLE_EMITTER);
        object->SaveDetailsToMemory(&emitter);
        root.Append(&emitter);
    }
    WriteLaserRecords(set, root);
    WriteCordRecords(set, root);
    // A template holds trigger boxes as a level does (placing copies them out with the rest).
    WriteTriggerBoxes(set, root);
}
