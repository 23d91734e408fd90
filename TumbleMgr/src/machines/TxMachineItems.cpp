// The private templates items keep: a learned item's copy of a group.
#include "TxMachine.h"
#include "TxMatrix.h"
#include "TxRecords.h"
#include "TxStream.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"

// Builds a template without owner, name or script and copies the group's objects into it. A null
// matrix means the identity, and a null group gives null. The bounds are recalculated only after
// the whole copy is in.
CTxMachineTemplate* TxMakeItemTemplate(CTxWorldObjectGroup* group, const float* matrix)
{
    if (group == nullptr)
        return nullptr;
    auto* made = new CTxMachineTemplate(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    made->SetCanRepartitionDominoModel(1);
    float identity[16];
    MatIdentity(identity);
    made->CopyGroupToDominoSet(group, matrix != nullptr ? matrix : identity, 1, nullptr);
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = made->GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
         object = made->GetNextObject(iterator))
        object->CalculateBounds();
    return made;
}

// Names the new template after the record. The read result is not passed on, so a record that
// fails part way still yields a template with what was read until then.
CTxMachineTemplate* TxReadItemTemplate(CTxStream* stream)
{
    if (stream == nullptr)
        return nullptr;
    auto* made =
        new CTxMachineTemplate(nullptr, stream->GetInputChunkName(), nullptr, nullptr, nullptr, nullptr, nullptr);
    made->ReadTemplateRecord(stream);
    return made;
}

CTxLearnedItem::CTxLearnedItem(CTxWorldObjectGroup* group) : m_pTemplate(TxMakeItemTemplate(group, nullptr))
{
    // A null group makes a null template, so this return also keeps the lines below from using a
    // null group.
    if (m_pTemplate == nullptr)
        return;
    m_pTemplate->SetSummaryInfo(group->GetSummaryInfo().GetString());
    m_pTemplate->SetPrimaryBtnInfo(group->GetPrimaryBtnInfo().GetString());
    m_pTemplate->SetSecondaryBtnInfo(group->GetSecondaryBtnInfo().GetString());
}
