// Unlock items: construction, the checksum and the record.
//
// Item records come from level files and player profiles: every child must end inside the
// record, and children of another size than stated are skipped.
#include "TxUnlockItem.h"

#include <algorithm>
#include <cstdint>

#include "TxChunkSet.h"
#include "TxContentPack.h"
#include "TxItemRecords.h"
#include "TxMachine.h"
#include "TxStream.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectRecords.h"
#include "zelCRC32.h"

// Keeps one unlock item in memory and moves it to and from its chunk record. The other
// constructors here delegate to this one, so a new item starts with a fresh id, and Load replaces
// that id only when the record carries one. Save nests the checksum, id, template, texts and
// domino count in one record, and Load takes such children back in whatever order they come. The
// item owns its machine template until the destructor deletes it. A non-zero checksum, given or
// loaded, stands in for one computed from the template and the domino count.
CTxUnlockItem::CTxUnlockItem() : m_Guid{}
{
    zelGenerateGUID(&m_Guid);
}

CTxUnlockItem::CTxUnlockItem(const char* name) : CTxUnlockItem()
{
    SetName(name);
}

CTxUnlockItem::CTxUnlockItem(CTxWorldObjectGroup* group) : CTxUnlockItem()
{
    if (group == nullptr)
        return;
    m_pTemplate = TxMakeItemTemplate(group, nullptr);
    m_strSummary = group->GetSummaryInfo();
    m_strPrimary = group->GetPrimaryBtnInfo();
    m_strSecondary = group->GetSecondaryBtnInfo();
}

CTxUnlockItem::CTxUnlockItem(const char* name, CTxMachineTemplate* machineTemplate, const char* summary,
                             const char* primary, const char* secondary, ZELDWORD checksum)
    : CTxUnlockItem()
{
    SetName(name);
    // The item takes this pointer over and deletes it in its destructor, so the caller must not
    // delete it as well.
    m_pTemplate = machineTemplate;
    SetSummaryInfo(summary);
    SetPrimaryBtnInfo(primary);
    SetSecondaryBtnInfo(secondary);
    m_nChecksum = checksum;
}

CTxUnlockItem::~CTxUnlockItem()
{
    delete m_pTemplate;
}

void CTxUnlockItem::GetChecksum(ZELDWORD& running)
{
    // A kept checksum overwrites running instead of being mixed into it, so an item that has one
    // goes on reporting it even after its template or domino count changes.
    if (m_nChecksum != 0)
    {
        running = m_nChecksum;
        return;
    }
    if (m_pTemplate != nullptr)
        m_pTemplate->GetChecksum(running);
    zelCalcDWordChecksum32(m_nDominoesRequired, running);
}

void CTxUnlockItem::Save(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return;
    CTxChunkSet record(GetName(), TX_CHUNK_UNLOCK_ITEM);
    ZELDWORD checksum = 0;
    GetChecksum(checksum);
    record.Append(sizeof checksum, TX_CHUNK_UNLOCK_CHECKSUM, "", TXVAR_LONG, &checksum);
    record.Append(sizeof m_Guid, TX_CHUNK_ITEM_GUID, "", TXVAR_GUID, &m_Guid);
    // A nameless template takes the item's name, and this has to happen before the template is
    // saved just below.
    if (m_pTemplate != nullptr && m_pTemplate->GetName()[0] == 0)
        m_pTemplate->SetName(GetName());
    // The template's record (after its template group's id when it is in one).
    if (m_pTemplate != nullptr)
        m_pTemplate->Save(&record, 0);
    record.Append(0, TX_CHUNK_UNLOCK_SUMMARY, m_strSummary.GetString(), TXVAR_EMPTY, nullptr);
    const ZELDWORD dominoes = m_nDominoesRequired;
    record.Append(sizeof dominoes, TX_CHUNK_UNLOCK_DOMINOES, "", TXVAR_LONG, &dominoes);
    record.Append(0, TX_CHUNK_UNLOCK_SOURCE, m_strSource.GetString(), TXVAR_EMPTY, nullptr);
    chunkSet->Append(&record);
}

void CTxUnlockItem::Load(const char* name, CTxStream* stream, ZELDWORD end)
{
    SetName(name);
    if (stream == nullptr)
        return;
    // An end beyond the data is cut back to the stream: an end of 500 in a stream of 300 bytes
    // gives 300.
    const std::uint64_t limit = std::min<std::uint64_t>(end, stream->GetTotalStreamSize());
    while (TxReadChildHeader(stream, limit))
    {
        // Taken before the child's data is read, so the skip after the switch lands on the next
        // child however much a case consumed.
        const std::uint64_t childEnd = TxChildEnd(stream);
        stream->SetProcessedChunkFlag(0);
        switch (stream->GetInputChunkTag())
        {
        case TX_CHUNK_UNLOCK_SUMMARY:
            m_strSummary = stream->GetInputChunkName();
            break;
        case TX_CHUNK_UNLOCK_DOMINOES:
        {
            ZELDWORD count = 0;
            if (TxReadFixedChild(stream, sizeof count, &count))
                m_nDominoesRequired = count;
            break;
        }
        case TX_CHUNK_UNLOCK_CHECKSUM:
        {
            ZELDWORD checksum = 0;
            if (TxReadFixedChild(stream, sizeof checksum, &checksum))
                m_nChecksum = checksum;
            break;
        }
        case TX_CHUNK_UNLOCK_SOURCE:
            m_strSource = stream->GetInputChunkName();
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
            // Frees the template from a constructor or from an earlier child of this record; with
            // several template children the last one read stays.
            delete m_pTemplate;
            m_pTemplate = TxReadItemTemplate(stream);
            break;
        default:
            // Records after the template go to it with the machines.
            break;
        }
        TxSkipTo(stream, childEnd);
        stream->SetProcessedChunkFlag(1);
    }
    TxSkipTo(stream, limit);
}
