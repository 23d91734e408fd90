// The physics volumes a level builds for its objects, by their body type.
#include "TxBasicDominoSet.h"
#include "TxPhysicsModule.h"
#include "TxVolume.h"

// Rebuilds an object's physics volumes from nothing: an interactive body gets those the simulator
// generates, an immobile one a single polygon volume filled with its collision faces, and other
// body types are left without volumes.
void CTxBasicDominoSet::GeneratePhysicsVolumes(CTxWorldObject* object, int flag)
{
    if (object == nullptr)
        return;
    object->DeleteAllPhysicsVolumes();
    switch (object->GetPhysicsBodyType())
    {
    case TX_BODY_INTERACTIVE:
        // Without a simulator an interactive body ends up with no volumes, as the old ones are
        // already deleted.
        if (m_pSimulator != nullptr)
        {
            T_ZELArray<CTxVolume*> volumes;
            m_pSimulator->GeneratePhysicsVolumes(object, static_cast<unsigned int>(flag), volumes);
            for (ZELDWORD i = 0; i < volumes.GetSize(); ++i)
                object->AddPhysicsVolume(volumes[i]);
        }
        break;
    case TX_BODY_IMMOBILE:
    {
        auto* volume = new CTxPolyVolume(object);
        volume->FillAllCollisionFaces();
        object->AddPhysicsVolume(volume);
        break;
    }
    default:
        break;
    }
}
