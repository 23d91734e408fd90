// The level's models as far as the container manages them (material replacement in its own model,
// the built-in unit cube) and the background loader's cancel event that its readers poll.
#include <atomic>

#include "TxBasicDominoSet.h"
#include "TxResources.h"
#include "TxStream.h"
#include "TxVideoModule.h"
#include "zelVModel.h"

namespace
{

// The event the background loader registered, or null.
std::atomic<ZELEVENT*> gLoadCancelEvent{nullptr};

constexpr int kUnitCubeResource = 105;

// The bytes of one of the core's built-in MESH resources.
bool FindModelResource(int id, const void*& bytes, ZELDWORD& size)
{
    std::uint32_t length = 0;
    bytes = nullptr;
    size = 0;
    if (LoadModuleResource(static_cast<std::uint32_t>(id), "MESH", &bytes, &length) != 0)
        return false;
    size = length;
    return true;
}

} // namespace

void CTxBasicDominoSet::ReplaceModelMaterial(CZelVMaterial* oldMaterial, CZelVMaterial* newMaterial)
{
    if (GetModel() != nullptr)
        GetModel()->ReplaceMaterial(oldMaterial, newMaterial);
}

void CTxBasicDominoSet::EnsureUnitCubeModel()
{
    if (m_pUnitCubeModel != nullptr || GetVideoModule() == nullptr)
        return;
    const void* bytes = nullptr;
    ZELDWORD size = 0;
    if (!FindModelResource(kUnitCubeResource, bytes, size))
        return;
    CTxMemoryStream stream(bytes, size, 0);
    m_pUnitCubeModel = GetVideoModule()->gfxLoadModel(&stream, size, nullptr, TXMODEL_DETECT, 0, nullptr);
}

int CTxBasicDominoSet::IsCancellingLoad()
{
    ZELEVENT* event = gLoadCancelEvent.load(std::memory_order_acquire);
    // A wait on a null handle succeeds at once, so a missing event must not be waited on.
    if (event == nullptr || *event == nullptr)
        return 0;
    return zelWaitEvent(event, 0) == 0 ? 1 : 0;
}

void CTxBasicDominoSet::SetLoadCancelEvent(ZELEVENT* event)
{
    gLoadCancelEvent.store(event, std::memory_order_release);
}
