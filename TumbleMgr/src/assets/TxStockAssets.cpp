// The stock assets: shared built-in materials, models and script texts, and the parrot-model
// cache with its workers.
#include "TxStockAssets.h"

#include "TxParrotSlots.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxStream.h"
#include "TxWorldObject.h"
#include "TxWorldObjectIterator.h"
#include "zelConsole.h"
#include "zelSync.h"
#include "zelThread.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"

namespace
{

// The domino material's fixed GUID, the system's own.
constexpr zelGUID kDominoMaterialGuid = {0x6d0f3a21, 0x5c1e, 0x4b7a, {0x9e, 0x42, 0x17, 0xd3, 0x8a, 0x60, 0xb5, 0x0c}};

constexpr std::uint32_t kParrotModelResource = 217;
constexpr std::uint32_t kParrotHint = 0x400000;
constexpr int kParrotCount = 6;
const char* const kParrotNames[kParrotCount] = {"Pimento", "Rufio", "Kestra", "Biscuit", "Tamsin", "Juniper"};
// Body and wing materials by parrot (SURFACE; 0: the model's own).
constexpr std::uint32_t kParrotBody[kParrotCount] = {0, 266, 270, 263, 261, 268};
constexpr std::uint32_t kParrotWing[kParrotCount] = {0, 267, 248, 264, 262, 269};
constexpr ETXMaterialType kParrotMaterialType = static_cast<ETXMaterialType>(5);

constexpr int kBalloonCount = 10;
constexpr std::uint32_t kBalloons[kBalloonCount] = {283, 291, 282, 284, 285, 286, 287, 288, 289, 290};

// A joined worker: the slot owns it; whoever drops the last copy joins it, holding no lock.
using WorkerPtr = std::shared_ptr<CZELThread>;

struct ParrotSlot
{
    ZELMUTEX lock = nullptr;
    CZelVModel* model = nullptr;
    WorkerPtr worker;     // the latest worker, kept until replaced or joined at teardown
    bool loading = false; // a worker runs and has not stored its result yet
    int started = 0;      // workers started
    CZelVMaterial* body = nullptr;
    CZelVMaterial* wing = nullptr;
};

ParrotSlot gParrots[kParrotCount];
// Guards only the making and closing of the slots' locks (start-up, first use, teardown).
std::mutex gSlotLocksSetup;
// Held by a worker while it reads, paints or lets go of a parrot model, one worker at a time: the
// FBX import plug-in registers "PARROT" and "PARROT_WING" in the video engine's named materials,
// which the engine looks up without its render control, and every parrot model counts references
// on those two shared materials with plain counters. Taken before any slot's lock, never under one.
std::mutex gParrotReads;

void EnsureSlotLocks()
{
    std::lock_guard<std::mutex> setup(gSlotLocksSetup);
    for (ParrotSlot& slot : gParrots)
        if (slot.lock == nullptr)
            slot.lock = zelCreateMutex();
}

struct Caches
{
    CZelVMaterial* radialGradient = nullptr;
    CZelVMaterial* menuNew = nullptr;
    CZelVModel* uiSkin = nullptr;
    CZelVMaterial* uiSkinMaterials[2] = {nullptr, nullptr};
    CZelVModel* gearSocket = nullptr;
    CZelVModel* parrotCage = nullptr;
    CZelVMaterial* parrotCageMaterial = nullptr;
    CZelVMaterial* balloons[kBalloonCount] = {};
    CTxStockMaterial* stock[TX_STOCK_MATERIAL_COUNT] = {};
};

Caches gCaches;

// A named material: the registry's when it has one, else loaded from the resource under the name.
CZelVMaterial* NamedMaterial(const char* name, std::uint32_t id, const char* type, std::uint32_t numericType,
                             const zelGUID* guid)
{
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    if (video == nullptr)
        return nullptr;
    if (void* registered = video->gfxGetMaterial(name))
        return static_cast<CZelVMaterial*>(registered);
    const void* data = nullptr;
    std::uint32_t size = 0;
    const int found = type != nullptr ? LoadModuleResource(id, type, &data, &size)
                                      : LoadModuleResource(id, numericType, &data, &size);
    if (found != 0)
        return nullptr;
    // A bitmap resource is handed over as a file, with its header: the resource loader does that.
    if (type == nullptr)
    {
        CZelVMaterial* material = LoadResourceMaterial(id, numericType, name, TXMATERIAL_DETECT, 0);
        // The registry keeps it by name: the cache lends the registry's reference.
        if (material != nullptr && video->gfxGetMaterial(name) == material)
            material->Release();
        return material;
    }
    CTxMemoryStream stream(data, size, 0);
    void* material = video->gfxLoadMaterial(&stream, size, name, TXMATERIAL_DETECT, 0, nullptr, guid);
    if (material != nullptr && video->gfxGetMaterial(name) == material)
        static_cast<CZelVMaterial*>(material)->Release();
    return static_cast<CZelVMaterial*>(material);
}

CZelVMaterial* CachedMaterial(CZelVMaterial*& cache, std::uint32_t id, const char* type, std::uint32_t numericType,
                              const char* name)
{
    if (cache == nullptr)
        cache = type != nullptr ? LoadResourceMaterial(id, type, name, TXMATERIAL_DETECT, 4)
                                : LoadResourceMaterial(id, numericType, name, TXMATERIAL_DETECT, 4);
    return cache;
}

void FreeMaterial(CZelVMaterial*& material)
{
    if (material != nullptr)
        material->Release();
    material = nullptr;
}

void FreeModel(CZelVModel*& model)
{
    if (model == nullptr)
        return;
    if (CTxVideoModule* video = TumbleMgr_GetVideoModule())
        video->gfxFreeModel(model);
    else
        model->Release();
    model = nullptr;
}

int ParrotIndex(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < kParrotCount; ++i)
        if (std::strcmp(kParrotNames[i], name) == 0)
            return i;
    return -1;
}

// Parrot 0's shared body or wing slot from the registry, under parrot 0's lock.
void FillParrotZeroMaterials()
{
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    ParrotSlot& zero = gParrots[0];
    CZELMutexLock guard(&zero.lock, true);
    if (zero.body == nullptr && video != nullptr)
        if (auto* body = static_cast<CZelVMaterial*>(video->gfxGetMaterial("PARROT")))
        {
            body->AddRef();
            zero.body = body;
        }
    if (zero.wing == nullptr && video != nullptr)
        if (auto* wing = static_cast<CZelVMaterial*>(video->gfxGetMaterial("PARROT_WING")))
        {
            wing->AddRef();
            zero.wing = wing;
        }
}

// This parrot's own materials in place of "PARROT" and "PARROT_WING" in every render state.
void PaintParrot(CZelVModel* model, CZelVMaterial* body, CZelVMaterial* wing)
{
    for (CZelVStateNode* state = model->GetFirstStateNode(); state != nullptr; state = state->GetNextState())
    {
        CZelVMaterial* old = state->GetMaterial();
        if (old == nullptr || old->GetName() == nullptr)
            continue;
        CZelVMaterial* replacement = nullptr;
        if (std::strcmp(old->GetName(), "PARROT_WING") == 0)
            replacement = wing;
        else if (std::strcmp(old->GetName(), "PARROT") == 0)
            replacement = body;
        if (replacement == nullptr || replacement == old)
            continue;
        replacement->AddRef();
        state->SetMaterial(replacement);
        old->Release();
    }
}

ZELDWORD ParrotWorker(void* data)
{
    const int index = static_cast<int>(reinterpret_cast<std::intptr_t>(data));
    ParrotSlot& slot = gParrots[index];
    zelSleep(100);
    CZelVModel* model = nullptr;
    std::unique_lock<std::mutex> reading(gParrotReads);
    try
    {
        model = static_cast<CZelVModel*>(LoadResourceModel(kParrotModelResource));
        if (model != nullptr && !model->IsValid())
            FreeModel(model);
        if (model != nullptr)
        {
            FillParrotZeroMaterials();
            if (kParrotBody[index] != 0 && kParrotWing[index] != 0)
            {
                CZelVMaterial* body = nullptr;
                CZelVMaterial* wing = nullptr;
                {
                    CZELMutexLock guard(&slot.lock, true);
                    body = slot.body;
                    wing = slot.wing;
                }
                // The slot keeps both until the parrot models are destroyed, after every worker ends.
                PaintParrot(model, body, wing);
            }
        }
        else
        {
            LogToConsoles(TX_MSG_WARNING, "TX : Parrot mesh %d could not be read; the parrot gets an empty model\n",
                          index);
            CTxVideoModule* video = TumbleMgr_GetVideoModule();
            if (video != nullptr)
                model = static_cast<CZelVModel*>(video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr));
        }
    }
    catch (...)
    {
        // No slot lock is held here: the slot goes back to idle with no model.
        FreeModel(model);
        reading.unlock();
        CZELMutexLock guard(&slot.lock, true);
        slot.model = nullptr;
        slot.loading = false;
        return 1;
    }
    reading.unlock();
    CZELMutexLock guard(&slot.lock, true);
    slot.model = model;
    slot.loading = false;
    zelTrace("TX : Parrot mesh %d finished loading\n", index);
    return 0;
}

// Waits for the worker to end, one second at a time, and lets go of it; no lock held.
void JoinWorker(WorkerPtr worker)
{
    if (worker == nullptr)
        return;
    while (worker->Wait(1) != 0)
    {
    }
}

} // namespace

CZelVMaterial* TumbleMgr_GetDominoMaterial()
{
    return NamedMaterial("DOMINO", 103, "SURFACE", 0, &kDominoMaterialGuid);
}

CZelVMaterial* TumbleMgr_GetCheckpointMaterial()
{
    return NamedMaterial("CHECKPOINTSPHERE", 114, "SURFACE", 0, nullptr);
}

CZelVMaterial* TumbleMgr_GetDefaultRopeMaterial()
{
    return NamedMaterial("DEFAULTROPE", 172, nullptr, TX_RESOURCE_TYPE_BITMAP, nullptr);
}

CZelVMaterial* TumbleMgr_GetStockMaterial(int slot)
{
    if (slot < 0 || slot >= TX_STOCK_MATERIAL_COUNT || gCaches.stock[slot] == nullptr)
        return nullptr;
    return gCaches.stock[slot]->GetMaterial();
}

CZelVMaterial* TumbleMgr_GetRadialGradient()
{
    return CachedMaterial(gCaches.radialGradient, 220, nullptr, TX_RESOURCE_TYPE_BITMAP, nullptr);
}

CZelVMaterial* TumbleMgr_GetMenuNewMaterial()
{
    return CachedMaterial(gCaches.menuNew, 246, "SURFACE", 0, nullptr);
}

CZelVModel* TumbleMgr_GetUISkinModel()
{
    if (gCaches.uiSkin == nullptr)
    {
        // The materials first, so that the model finds them by name.
        CachedMaterial(gCaches.uiSkinMaterials[0], 224, "SURFACE", 0, "ASHSEN_2.GIF");
        CachedMaterial(gCaches.uiSkinMaterials[1], 204, nullptr, TX_RESOURCE_TYPE_BITMAP, "INVDOMIN.BMP");
        gCaches.uiSkin = static_cast<CZelVModel*>(LoadResourceModel(225));
    }
    return gCaches.uiSkin;
}

CZelVModel* TumbleMgr_GetGearSocketModel()
{
    if (gCaches.gearSocket == nullptr)
    {
        auto* model = static_cast<CZelVModel*>(LoadResourceModel(258));
        if (model != nullptr)
        {
            for (const char* part : {"Cylinder02", "Cylinder03", "Tube01"})
                model->Merge("Cylinder01", part);
            if (CZelVSubdivisionInfo* merged = model->GetSubdivision("Cylinder01"))
                merged->SetName("GearSocket");
        }
        gCaches.gearSocket = model;
    }
    return gCaches.gearSocket;
}

CZelVModel* TumbleMgr_GetParrotCageModel()
{
    if (gCaches.parrotCage == nullptr)
    {
        CachedMaterial(gCaches.parrotCageMaterial, 259, "SURFACE", 0, "BIRDCAGE.JPG");
        gCaches.parrotCage = static_cast<CZelVModel*>(LoadResourceModel(260));
    }
    return gCaches.parrotCage;
}

CZelVMaterial* TumbleMgr_GetThoughtBalloonMaterial(int index)
{
    if (index < 0 || index >= kBalloonCount)
        return nullptr;
    return CachedMaterial(gCaches.balloons[index], kBalloons[index], "SURFACE", 0, nullptr);
}

CZelString TumbleMgr_GetSystemLuaScript(int script)
{
    switch (script)
    {
    case TX_SYS_LUA_DEFINITIONS:
        return LoadResourceText(167);
    case TX_SYS_LUA_GEOMETRY:
        return LoadResourceText(166);
    case TX_SYS_LUA_MATRIX:
        return LoadResourceText(165);
    default:
        return CZelString("");
    }
}

CZelVModel* TumbleMgr_GetParrotModel(const char* name, int wait)
{
    const int index = ParrotIndex(name);
    if (index < 0)
        return nullptr;
    EnsureSlotLocks();
    ParrotSlot& slot = gParrots[index];
    WorkerPtr replaced;
    // Taken and released by hand: the lock is let go while the loads are waited for.
    zelLockMutex(&slot.lock);
    if (slot.body == nullptr && kParrotBody[index] != 0)
    {
        zelTrace("TX : Loading parrot body material\n");
        slot.body = LoadResourceMaterial(kParrotBody[index], "SURFACE", nullptr, kParrotMaterialType, 4);
    }
    if (slot.wing == nullptr && kParrotWing[index] != 0)
    {
        zelTrace("TX : Loading parrot wing material\n");
        slot.wing = LoadResourceMaterial(kParrotWing[index], "SURFACE", nullptr, kParrotMaterialType, 4);
    }
    if (slot.model == nullptr && !slot.loading)
    {
        zelTrace("TX : Loading parrot mesh %d asynchronously\n", index);
        // A finished worker of an earlier load is joined below, outside the lock.
        replaced = std::move(slot.worker);
        CZELThread* thread = new CZELThread(ParrotWorker, reinterpret_cast<void*>(std::intptr_t(index)), false);
        slot.worker = WorkerPtr(thread, [](CZELThread* t) { zelDestroyThread(t); });
        slot.loading = true;
        ++slot.started;
        thread->Begin();
        thread->SetPriority(CZELThread::PriorityLowest);
    }
    if (slot.model == nullptr && wait && slot.loading)
    {
        zelUnlockMutex(&slot.lock);
        TumbleMgr_WaitForAllPendingParrotModelLoads(nullptr);
        zelLockMutex(&slot.lock);
    }
    CZelVModel* model = slot.model;
    if (model != nullptr)
        model->AddRef();
    zelUnlockMutex(&slot.lock);
    JoinWorker(std::move(replaced));
    return model;
}

void TumbleMgr_WaitForAllPendingParrotModelLoads(CTxBasicDominoSet* set)
{
    for (ParrotSlot& slot : gParrots)
    {
        WorkerPtr worker;
        {
            CZELMutexLock guard(&slot.lock, true);
            if (slot.loading)
                worker = slot.worker;
        }
        JoinWorker(std::move(worker));
    }
    if (set == nullptr)
        return;
    // Parrots have no collection of their own: they are found in the world-object chain by hint.
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set->GetFirstObject(kParrotHint | TX_HINT_WORLD_OBJECT, iterator); object != nullptr;
         object = set->GetNextObject(iterator))
        if ((object->GetHint() & kParrotHint) != 0)
            if (auto* parrot = dynamic_cast<CTxParrotModelUser*>(object))
                parrot->TryEnsureModel();
}

void TumbleMgr_DestroyParrotModels()
{
    // Every worker ends before any model goes: a worker still reading counts references on the
    // shared parrot materials that the models hold too.
    for (ParrotSlot& slot : gParrots)
    {
        WorkerPtr worker;
        {
            CZELMutexLock guard(&slot.lock, true);
            worker = std::move(slot.worker);
        }
        JoinWorker(std::move(worker));
    }
    for (ParrotSlot& slot : gParrots)
    {
        FreeModel(slot.model);
        FreeMaterial(slot.body);
        FreeMaterial(slot.wing);
        slot.loading = false;
    }
    {
        std::lock_guard<std::mutex> setup(gSlotLocksSetup);
        for (ParrotSlot& slot : gParrots)
            zelDestroyMutex(&slot.lock);
    }
    for (CZelVMaterial*& balloon : gCaches.balloons)
        FreeMaterial(balloon);
}

void TxStockAssetsInit()
{
    EnsureSlotLocks();
}

void TxStockAssetsLoadStockMaterials()
{
    for (int slot = 0; slot < TX_STOCK_MATERIAL_COUNT; ++slot)
    {
        const char* type = nullptr;
        std::uint32_t id = 0;
        int flags = 0;
        if (gCaches.stock[slot] == nullptr && GetStockMaterialResource(slot, &type, &id, &flags))
            gCaches.stock[slot] = new CTxStockMaterial(id, type, flags);
    }
}

void TxStockAssetsShutdown()
{
    TumbleMgr_WaitForAllPendingParrotModelLoads(nullptr);
    TumbleMgr_DestroyParrotModels();
    FreeMaterial(gCaches.radialGradient);
    FreeMaterial(gCaches.menuNew);
    FreeModel(gCaches.uiSkin);
    FreeMaterial(gCaches.uiSkinMaterials[0]);
    FreeMaterial(gCaches.uiSkinMaterials[1]);
    FreeModel(gCaches.gearSocket);
    FreeModel(gCaches.parrotCage);
    FreeMaterial(gCaches.parrotCageMaterial);
    for (CTxStockMaterial*& stock : gCaches.stock)
    {
        delete stock;
        stock = nullptr;
    }
}

int TxParrotLoadsStarted(const char* name)
{
    const int index = ParrotIndex(name);
    if (index < 0)
        return 0;
    EnsureSlotLocks();
    CZELMutexLock guard(&gParrots[index].lock, true);
    return gParrots[index].started;
}
