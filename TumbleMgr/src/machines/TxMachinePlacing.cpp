// Placing a machine: every object of the template copied into the level as one new group.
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
