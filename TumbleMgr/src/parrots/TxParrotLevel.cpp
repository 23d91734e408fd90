// The level's side of the parrots: a parrot's model has arrived (on the main menu's level it then
// flies to its seat on the perch "World").
#include <cstring>

#include "TxBasicDominoSet.h"
#include "TxParrot.h"

void CTxBasicDominoSet::OnParrotModelLoadComplete(CTxWorldObject* object)
{
    auto* parrot = dynamic_cast<CTxParrot*>(object);
    if (parrot != nullptr && std::strcmp(GetName(), "Main Menu") == 0)
        parrot->FlyToPerch("World", 1.0f, VTriple{0, 0, 1});
    m_bParrotModelLoadComplete = 1;
}
