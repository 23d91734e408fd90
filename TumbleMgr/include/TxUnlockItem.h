// An unlock item: a toy the player earns in a level, named and identified by its GUID. The level
// keeps its unlock items in a list of their own.
#pragma once

#include "TxObject.h"
#include "zelGUID.h"
#include "zelString.h"

class TX_API CTxUnlockItem : public CTxObject
{
public:
    CTxUnlockItem() : m_Guid{} {}
    const zelGUID& GetGUID() const { return m_Guid; }
    void SetGUID(const zelGUID& guid) { m_Guid = guid; }

private:
    zelGUID m_Guid;
};
