// Placing a machine: every object of the template copied into the level as one new group; a toy
// placed from the toy box is such a machine made interactive and marked with its source.
#include <vector>

#include "TxMachine.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"

void CTxMachineTemplate::CreateMachine(CTxBasicDominoSet* level, const float* matrix, T_ZELArray<CTxWorldObject*>* out)
{
    if (out != nullptr)
        out->Clear();
    if (level == nullptr)
        return;
    // A group of every object in the level's walk order; the objects' own memberships stay.
    auto* group = new CTxWorldObjectGroup();
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
         object = GetNextObject(iterator))
        group->CTxGroup::AddElement(object);
    const ZELDWORD sources = group->GetSize();
    T_ZELArray<CTxWorldObject*> copies;
    if (sources != 0)
        level->CopyGroupToDominoSet(group, matrix, 1, &copies);
    group->Clear(0);
    group->Release();
    // A machine is named only when every object came across.
    if (sources == 0 || copies.GetSize() != sources)
        return;
    // Joints come first in the copies and join no group: the machine's group is that of the first
    // copy that has one.
    CTxWorldObjectGroup* placed = nullptr;
    for (ZELDWORD i = 0; placed == nullptr && i < copies.GetSize(); ++i)
        placed = copies[i]->GetGroup();
    if (placed != nullptr)
    {
        if (GetName()[0] != '\0')
            placed->SetName(GetName());
        level->EnsureUniqueName(placed, GetName());
    }
    if (out != nullptr)
        for (ZELDWORD i = 0; i < copies.GetSize(); ++i)
            out->Add(copies[i]);
}

void CTxBasicDominoSet::AddMachine(CTxMachineTemplate* machineTemplate, const float matrix[16],
                                   T_ZELArray<CTxWorldObject*>* out)
{
    if (machineTemplate != nullptr)
        machineTemplate->CreateMachine(this, matrix, out);
}

int CTxBasicDominoSet::PlaceToy(CTxMachineTemplate* machineTemplate, const zelGUID& source, const float matrix[16],
                                ZELDWORD* quantity, T_ZELArray<CTxWorldObject*>* out)
{
    if (out != nullptr)
        out->Clear();
    if (machineTemplate == nullptr || (quantity != nullptr && *quantity == 0))
        return 0;
    T_ZELArray<CTxWorldObject*> created;
    AddMachine(machineTemplate, matrix, &created);
    T_ZELArray<CTxWorldObjectGroup*> groups;
    for (ZELDWORD i = 0; i < created.GetSize(); ++i)
    {
        CTxWorldObject* object = created[i];
        if (!object->IsDomino())
            object->SetViewOnly(0);
        object->SetToyBoxItemSourceGUID(source);
        if (CTxWorldObjectGroup* group = object->GetGroup())
        {
            group->SetToyBoxItemSourceGUID(source);
            bool seen = false;
            for (ZELDWORD g = 0; g < groups.GetSize() && !seen; ++g)
                seen = groups[g] == group;
            if (!seen)
                groups.Add(group);
        }
    }
    for (ZELDWORD g = 0; g < groups.GetSize(); ++g)
    {
        groups[g]->RememberPreSimulationState();
        groups[g]->SetInstantiatedFromToyBoxMatrix(matrix);
    }
    for (ZELDWORD i = 0; i < created.GetSize(); ++i)
        created[i]->RememberPreSimulationState();
    // A piece placed while the run goes on hangs on what holds it (a gear on the socket under it)
    // now, as one standing there when the run began did.
    for (ZELDWORD i = 0; i < created.GetSize(); ++i)
        created[i]->UpdateHingeConnection();
    if (quantity != nullptr)
        --*quantity;
    if (out != nullptr)
        for (ZELDWORD i = 0; i < created.GetSize(); ++i)
            out->Add(created[i]);
    return 1;
}
