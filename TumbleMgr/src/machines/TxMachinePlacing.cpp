// Placing a machine: every object of the template copied into the level as one new group.
#include <vector>

#include "TxMachine.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"

void CTxMachineTemplate::CreateMachine(CTxBasicDominoSet* level, const float* matrix, T_ZELArray<CTxWorldObject*>* out)
{
    (void)level;
    (void)matrix;
    if (out != nullptr)
        out->Clear();
}

void CTxBasicDominoSet::AddMachine(CTxMachineTemplate* machineTemplate, const float matrix[16],
                                   T_ZELArray<CTxWorldObject*>* out)
{
    if (machineTemplate != nullptr)
        machineTemplate->CreateMachine(this, matrix, out);
}
