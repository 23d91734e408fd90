// The level's ready-made objects the editor places: trigger boxes, parrot hops, lasers, gear
// sockets and particle emitters. Each is given the editor's module and the level as its world,
// named uniquely from its kind and filed in its kind's list; none counts as added during a run.
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxGear.h"
#include "TxLaser.h"
#include "TxParticle.h"
#include "TxResources.h"
#include "TxTriggerBox.h"
#include "TxVariant.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"

namespace
{
constexpr std::uint32_t kEmitterModelResource = 105;
constexpr float kHopSize = 1.0f;
constexpr ETXPhysicsBodyType kImmobile = static_cast<ETXPhysicsBodyType>(2);
} // namespace

// The new object joins the level: module, world, unique name, its kind's list (which takes the
// caller's reference).
void CTxBasicDominoSet::FileEditorObject(CTxWorldObject* object, const char* name)
{
    object->SetEditorModule(GetCoreEditorHandle());
    object->SetWorld(this);
    EnsureUniqueName(object, name);
    FileByKind(object);
}

CTxTriggerBox* CTxBasicDominoSet::AddTrigger()
{
    auto* trigger = new CTxTriggerBox();
    FileEditorObject(trigger, "Trigger");
    return trigger;
}

CTxTriggerBox* CTxBasicDominoSet::AddParrotHop()
{
    auto* hop = new CTxTriggerBox();
    hop->SetEditorModule(GetCoreEditorHandle());
    hop->SetWorld(this);
    EnsureUniqueName(hop, "Hop");
    hop->SetProj1(VTriple{1, 0, 0});
    hop->SetUp(VTriple{0, 1, 0});
    hop->SetProj2(VTriple{0, 0, 1});
    hop->SetWidth(kHopSize);
    hop->SetLength(kHopSize);
    hop->SetHeight(kHopSize);
    hop->SetProperty("RelatedCamera", CTxVariant(""));
    hop->SetPropertyDisplayName("RelatedCamera", "Related Camera");
    FileByKind(hop);
    return hop;
}

CTxLaser* CTxBasicDominoSet::AddLaser(const float matrix[16])
{
    auto* laser = new CTxLaser();
    laser->SetEditorModule(GetCoreEditorHandle());
    laser->SetWorld(this);
    EnsureUniqueName(laser, "Laser");
    if (matrix != nullptr)
        laser->Transform(matrix, 1);
    FileByKind(laser);
    return laser;
}

CTxGearSocket* CTxBasicDominoSet::AddGearSocket(const float matrix[16])
{
    auto* socket = new CTxGearSocket();
    socket->SetEditorModule(GetCoreEditorHandle());
    socket->SetWorld(this);
    EnsureUniqueName(socket, "GearSocket");
    if (matrix != nullptr)
        socket->SetMatrix(matrix, 1);
    // The socket's part goes into the level's own model (the one the editor edits).
    socket->SetModel(GetModel(), 0);
    if (matrix != nullptr)
        socket->RebuildMesh(matrix);
    socket->SetPhysicsBodyType(kImmobile, 1);
    socket->GeneratePhysicsVolumes(1);
    FileByKind(socket);
    return socket;
}

CTxParticleEmitter* CTxBasicDominoSet::AddParticleEmitter(const float matrix[16], float defaultSize)
{
    auto* emitter = new CTxParticleEmitter();
    emitter->SetEditorModule(GetCoreEditorHandle());
    if (auto* model = static_cast<CZelVModel*>(LoadResourceModel(kEmitterModelResource)))
    {
        if (CZelVSubdivisionInfo* part = model->GetFirstSubdivision())
            part->SetName("Emitter");
        emitter->SetModel(model, 1);
    }
    emitter->SetWorld(this);
    EnsureUniqueName(emitter, "Emitter");
    emitter->SetProperty("DefaultSize", CTxVariant(defaultSize));
    if (matrix != nullptr)
        emitter->Transform(matrix, 1);
    FileByKind(emitter);
    return emitter;
}
