// Selecting a group of world objects over a set of kinds.
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"

void CTxWorldObjectGroup::Select(int selected, std::uint32_t kinds)
{
    m_bSelected = selected;
    for (ZELDWORD i = 0; i < GetSize(); ++i)
    {
        auto* member = dynamic_cast<CTxWorldObject*>(GetElement(i));
        if (member == nullptr)
            continue;
        if (selected == 0 || (member->GetHint() & kinds) != 0)
        {
            member->Select(selected);
            continue;
        }
        member->Select(0);
        m_bSelected = 0;
    }
}
