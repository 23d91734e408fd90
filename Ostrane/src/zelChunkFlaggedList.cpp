/*
 * Constructs a list from the name and tag it is given.
 */
#include "zelChunkFlaggedList.h"

CZelChunkFlaggedList::CZelChunkFlaggedList(const char* name, ZELDWORD tag) : m_nTag(tag)
{
    SetName(name);
}
