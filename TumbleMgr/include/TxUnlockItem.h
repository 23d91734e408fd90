// An unlock item: a toy the player earns in a level by toppling a number of dominoes, named and
// identified by its GUID, with the machine template it gives, its button texts, where it comes
// from and a checksum that identifies its content. The level keeps its unlock items in a list of
// their own; the player's profile keeps the earned ones in the same record (0x80000900).
#pragma once

#include "TxObject.h"
#include "zelGUID.h"
#include "zelString.h"

class CTxChunkSet;
class CTxMachineTemplate;
class CTxStream;
class CTxWorldObjectGroup;

class TX_API CTxUnlockItem : public CTxObject
{
public:
    // A new GUID, quantity 1, no stored checksum, no template.
    CTxUnlockItem();
    explicit CTxUnlockItem(const char* name);
    // An item made from a group: its texts come from the group's. The machine template copied
    // from the group comes with the machines.
    explicit CTxUnlockItem(CTxWorldObjectGroup* group);
    // Takes over the template; the checksum is stored as given (0: computed from the content).
    CTxUnlockItem(const char* name, CTxMachineTemplate* machineTemplate, const char* summary, const char* primary,
                  const char* secondary, ZELDWORD checksum);
    ~CTxUnlockItem() override;

    const zelGUID& GetGUID() const { return m_Guid; }
    void SetGUID(const zelGUID& guid) { m_Guid = guid; }

    CZelString GetSummaryInfo() const { return m_strSummary; }
    void SetSummaryInfo(const char* text) { m_strSummary = text != nullptr ? text : ""; }
    CZelString GetPrimaryBtnInfo() const { return m_strPrimary; }
    void SetPrimaryBtnInfo(const char* text) { m_strPrimary = text != nullptr ? text : ""; }
    CZelString GetSecondaryBtnInfo() const { return m_strSecondary; }
    void SetSecondaryBtnInfo(const char* text) { m_strSecondary = text != nullptr ? text : ""; }
    CZelString GetSourceLocation() const { return m_strSource; }
    void SetSourceLocation(const char* text) { m_strSource = text != nullptr ? text : ""; }
    ZELDWORD GetDominoesRequired() const { return m_nDominoesRequired; }
    void SetDominoesRequired(ZELDWORD count) { m_nDominoesRequired = count; }
    ZELDWORD GetQuantity() const { return m_nQuantity; }
    void SetQuantity(ZELDWORD quantity) { m_nQuantity = quantity; }
    CTxMachineTemplate* GetMachineTemplate() const { return m_pTemplate; }
    // The name of the template record the item was read with (kept until the machines read it).
    const CZelString& GetTemplateName() const { return m_strTemplate; }

    void OnSimulationBegin() { m_nPreSimQuantity = m_nQuantity; }
    void RevertToPreSimulationQuantity() { m_nQuantity = m_nPreSimQuantity; }
    void RecallPreSimulationState() { m_nQuantity = m_nPreSimQuantity; }

    // A stored checksum replaces the running value; otherwise the template's checksum (when
    // there is one) and then the dominoes-required word continue it (CRC-32).
    void GetChecksum(ZELDWORD& running);
    // Appends the item's record (the checksum computed from 0, the GUID, the summary, the
    // dominoes required and the source location). An item without a template writes no template
    // records; the quantity is not stored.
    void Save(CTxChunkSet* chunkSet);
    // Reads the children of an item record up to end (the item takes the name; quantity 1).
    // Children of another size than stated are skipped, and a template record is skipped whole
    // (its name kept) until the machines read it.
    void Load(const char* name, CTxStream* stream, ZELDWORD end);

private:
    zelGUID m_Guid;
    ZELDWORD m_nQuantity = 1;
    ZELDWORD m_nPreSimQuantity = 1;
    ZELDWORD m_nChecksum = 0;
    CTxMachineTemplate* m_pTemplate = nullptr; // owned
    CZelString m_strSummary;
    CZelString m_strPrimary;
    CZelString m_strSecondary;
    CZelString m_strSource;
    CZelString m_strTemplate;
    ZELDWORD m_nDominoesRequired = 0;
};
