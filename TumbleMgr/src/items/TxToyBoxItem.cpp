// Toy-box items: construction, the record and a stand-alone item stream.
//
// Item records come from level files, content packs and streams that players share: every child
// must end inside the record, and children of another size than stated are skipped.
#include <algorithm>
#include <cstdint>

#include "TxChunkSet.h"
#include "TxContentPack.h"
#include "TxItemRecords.h"
#include "TxMachine.h"
#include "TxMatrix.h"
#include "TxStream.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectRecords.h"

CTxToyBoxItem::CTxToyBoxItem() : m_Guid{}
{
    zelGenerateGUID(&m_Guid);
    MatIdentity(m_Matrix);
}

CTxToyBoxItem::CTxToyBoxItem(const zelGUID& guid, const char* name) : m_Guid(guid)
{
    MatIdentity(m_Matrix);
    SetName(name);
}

CTxToyBoxItem::CTxToyBoxItem(CTxWorldObjectGroup* group, const float matrix[16]) : CTxToyBoxItem()
{
    // The template is a copy of the group moved by the matrix.
    if (group == nullptr)
        return;
    m_pTemplate = TxMakeItemTemplate(group, matrix);
    m_strSummary = group->GetSummaryInfo();
    m_strPrimary = group->GetPrimaryBtnInfo();
    m_strSecondary = group->GetSecondaryBtnInfo();
}

CTxToyBoxItem::CTxToyBoxItem(const zelGUID& guid, const char* name, CTxMachineTemplate* machineTemplate,
                             ZELDWORD quantity, const char* summary, const char* primary, const char* secondary)
    : m_Guid(guid), m_nQuantity(quantity), m_nPreSimQuantity(quantity), m_pTemplate(machineTemplate)
{
    MatIdentity(m_Matrix);
    SetName(name);
    SetSummaryInfo(summary);
    SetPrimaryBtnInfo(primary);
    SetSecondaryBtnInfo(secondary);
}

CTxToyBoxItem::~CTxToyBoxItem()
{
    delete m_pTemplate;
}

void CTxToyBoxItem::SetMatrix(const float m[16])
{
    if (m != nullptr)
        MatCopy(m_Matrix, m);
}

void CTxToyBoxItem::Save(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return;
    CTxChunkSet record(GetName(), TX_CHUNK_TOYBOX_ITEM);
    record.Append(sizeof m_Guid, TX_CHUNK_ITEM_GUID, "", TXVAR_GUID, &m_Guid);
    if (m_pTemplate != nullptr && m_pTemplate->GetName()[0] == 0)
        m_pTemplate->SetName(GetName());
    // The template's record (after its template group's id when it is in one).
    if (m_pTemplate != nullptr)
        m_pTemplate->Save(&record, 0);
    const ZELDWORD quantity = m_nQuantity;
    record.Append(sizeof quantity, TX_CHUNK_TOYBOX_QUANTITY, "", TXVAR_LONG, &quantity);
    record.Append(sizeof m_Matrix, TX_CHUNK_TOYBOX_MATRIX, "", TXVAR_FLOAT, m_Matrix);
    record.Append(0, TX_CHUNK_TOYBOX_SUMMARY, m_strSummary.GetString(), TXVAR_EMPTY, nullptr);
    chunkSet->Append(&record);
}

void CTxToyBoxItem::Load(const char* name, CTxStream* stream, ZELDWORD end)
{
    SetName(name);
    if (stream == nullptr)
        return;
    const std::uint64_t limit = std::min<std::uint64_t>(end, stream->GetTotalStreamSize());
    while (TxReadChildHeader(stream, limit))
    {
        const std::uint64_t childEnd = TxChildEnd(stream);
        stream->SetProcessedChunkFlag(0);
        switch (stream->GetInputChunkTag())
        {
        case TX_CHUNK_TOYBOX_QUANTITY:
        {
            ZELDWORD quantity = 0;
            if (TxReadFixedChild(stream, sizeof quantity, &quantity))
                m_nQuantity = m_nPreSimQuantity = quantity;
            break;
        }
        case TX_CHUNK_TOYBOX_MATRIX:
        {
            float matrix[16];
            if (TxReadFixedChild(stream, sizeof matrix, matrix))
                MatCopy(m_Matrix, matrix);
            break;
        }
        case TX_CHUNK_TOYBOX_SUMMARY:
            m_strSummary = stream->GetInputChunkName();
            break;
        case TX_CHUNK_ITEM_GUID:
        {
            zelGUID guid{};
            if (TxReadFixedChild(stream, sizeof guid, &guid))
                m_Guid = guid;
            break;
        }
        case TX_CHUNK_ITEM_TEMPLATE:
            m_strTemplate = stream->GetInputChunkName();
            delete m_pTemplate;
            m_pTemplate = TxReadItemTemplate(stream);
            break;
        default:
            // 0x80000323 and anything else; records after the template go to it with the machines.
            break;
        }
        TxSkipTo(stream, childEnd);
        stream->SetProcessedChunkFlag(1);
    }
    TxSkipTo(stream, limit);
    // With a template read, the button texts and the repartition follow from it (machines).
}

CTxToyBoxItem* CTxToyBoxItem::LoadFromStream(CTxStream* stream, ZELDWORD size)
{
    if (stream == nullptr)
        return nullptr;
    const std::uint64_t limit = std::min<std::uint64_t>(size, stream->GetTotalStreamSize());
    if (!TxReadChildHeader(stream, limit))
        return nullptr;
    const std::uint64_t recordEnd = TxChildEnd(stream);
    auto* item = new CTxToyBoxItem();
    if (stream->GetInputChunkType() == TXVAR_CHUNKSET)
        item->Load(stream->GetInputChunkName(), stream, static_cast<ZELDWORD>(recordEnd));
    else
        item->SetName(stream->GetInputChunkName());
    TxSkipTo(stream, recordEnd);
    return item;
}
