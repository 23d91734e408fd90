// The save's result as game command 51 with one number field, posted from the save thread.
#include "TxGameCmdPayload.h"
#include "TxSaveEngine.h"
#include "zelGameModule.h"
#include "zelReallocMemMgr.h"

namespace
{
// The value every command that carries a payload is posted with.
constexpr float kPayloadCommandValue = -1.0f;
} // namespace

void CTxoSaveEngine::PostResult(int result)
{
    if (m_pOwner == nullptr)
        return;
    // The thread's own allocator: the owner's queue copies the flat block before this returns.
    CZelReallocMemMgr memory;
    CTxoGameCmdPayload payload(&memory);
    payload.AddNumberField(static_cast<float>(result));
    payload.FormatData();
    m_pOwner->PostGameCmd(TX_GAMECMD_SAVE_FINISHED, payload.GetFormattedData(), payload.GetFormattedDataSize(),
                          kPayloadCommandValue);
}
