// The registration table of the level state's bound classes. Each class joins by putting its
// binder's Register into its row when it is bound; rows without one are skipped, so a script sees
// only the classes that exist. Order and Lua names are fixed: scripts and the core's pushes rely
// on them ("TxoGameCmdPayload" lacks the leading C).
#include "TxLuaClasses.h"

#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxGameCmdPayload.h"
#include "TxParrot.h"
#include "TxParticle.h"
#include "TxTriggerBox.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxoHelpBubble.h"
#include "TxoToyBox.h"
#include "TxoUI.h"
#include "TxoUserAction.h"
#include "zelLuaBinder.h"

namespace
{

const TxLuaClassRow kRows[] = {
    {"CTxBasicDominoSet", &CTxBasicDominoSet::EnsureLuaClass},
    {"CDominoSet", &CDominoSet::EnsureLuaClass},
    {"CTxWorldObject", &CZelLuaBinder<CTxWorldObject>::Register},
    // The world object's rows, then FallForward and FallForwardTowardDomino.
    {"CTxDomino", &CTxDomino::EnsureLuaClass},
    {"CTxWorldObjectGroup", &CZelLuaBinder<CTxWorldObjectGroup>::Register},
    {"CTxoHelpBubble", &CZelLuaBinder<CTxoHelpBubble>::Register},
    {"TxoGameCmdPayload", &CZelLuaBinder<CTxoGameCmdPayload>::Register},
    {"CTxoToyBox", &CZelLuaBinder<CTxoToyBox>::Register},
    {"CTxoToyBoxNode", &CZelLuaBinder<CTxoToyBoxNode>::Register},
    {"CTxoUI", &CZelLuaBinder<CTxoUI>::Register},
    {"CTxCheckpoint", &CZelLuaBinder<CTxCheckpoint>::Register},
    {"CTxFlyByPoint", &CZelLuaBinder<CTxFlyByPoint>::Register},
    {"CTxParrot", &CTxParrot::EnsureLuaClass},
    {"CTxParticleEmitter", &CTxParticleEmitter::EnsureLuaClass},
    {"CTxParticle", &CTxParticle::EnsureLuaClass},
    {"CTxTriggerBox", &CTxTriggerBox::EnsureLuaClass},
    {"CTxoUserAction", &CZelLuaBinder<CTxoUserAction>::Register},
};

} // namespace

const TxLuaClassRow* TxGetLuaClassRows(std::size_t* count)
{
    if (count != nullptr)
        *count = sizeof(kRows) / sizeof(kRows[0]);
    return kRows;
}

void TxRegisterLuaClasses(lua_State* L)
{
    if (L == nullptr)
        return;
    for (const TxLuaClassRow& row : kRows)
        if (row.registerClass != nullptr)
            row.registerClass(L);
}
