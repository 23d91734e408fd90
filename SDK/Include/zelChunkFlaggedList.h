// One entry of a stream's list of suppressed records: a record name (the object's name) and a tag.
#pragma once

#include "zelObject.h"

class ZEL_API CZelChunkFlaggedList : public CZelObject
{
public:
    CZelChunkFlaggedList(const char* name, ZELDWORD tag);

    ZELDWORD GetTag() const { return m_nTag; }

private:
    ZELDWORD m_nTag;
};
