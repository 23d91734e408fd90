// The registry's machine-template sets: made, listed, found by name, loaded by TumbleMgr_Load and
// given back by TumbleMgr_DestroyObject.
#include <strings.h>

#include "TumbleMgr.h"
#include "TxMachine.h"
#include "TxRegistry.h"
#include "TxStream.h"

namespace
{

// One reference each, the list's.
T_ZELArray<CTxMachineTemplateSet*> g_TemplateSets;

// Gives the index in the list, or -1 when the object is not a listed set. List entries are
// converted to the base pointer first, so any CTxObject can be looked up without knowing its
// class.
int FindListed(const CTxObject* object)
{
    for (ZELDWORD i = 0; i < g_TemplateSets.GetSize(); ++i)
        if (static_cast<const CTxObject*>(g_TemplateSets[i]) == object)
            return int(i);
    return -1;
}

} // namespace

// The new set leaves with two references, one for the list and one for the caller.
CTxMachineTemplateSet* TumbleMgr_CreateMachineTemplateSet()
{
    auto* set = new CTxMachineTemplateSet(nullptr);
    set->AddRef();
    g_TemplateSets.Add(set);
    return set;
}

const T_ZELArray<CTxMachineTemplateSet*>* TumbleMgr_GetMachineTemplateSetList()
{
    return &g_TemplateSets;
}

// The match is exact and the first one wins. TxRegistryLoadTemplateSet ignores case, so it can
// find a set that this lookup does not.
CTxMachineTemplateSet* TumbleMgr_GetMachineTemplateSetFromName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (ZELDWORD i = 0; i < g_TemplateSets.GetSize(); ++i)
        if (std::strcmp(g_TemplateSets[i]->GetName(), name) == 0)
            return g_TemplateSets[i];
    return nullptr;
}

CTxMachineTemplate* TumbleMgr_GetMachineTemplateFromName(CTxMachineTemplateSet* set, const char* name)
{
    return set != nullptr ? set->GetMachineTemplate(name) : nullptr;
}

CTxObject* TxRegistryLoadTemplateSet(CTxStream* stream, ZELDWORD flags)
{
    if (stream == nullptr)
        return nullptr;
    // A set of that name (in any case) is listed already: it is handed out again.
    if (stream->PreviewChunkHeader() != 0)
    {
        const char* name = stream->GetInputChunkName();
        for (ZELDWORD i = 0; name != nullptr && i < g_TemplateSets.GetSize(); ++i)
        {
            CTxMachineTemplateSet* listed = g_TemplateSets[i];
            if (strcasecmp(listed->GetName(), name) != 0)
                continue;
            const ZELDWORD total = stream->GetTotalStreamSize();
            const ZELDWORD at = stream->GetTotalBytesProcessed();
            // The rest of the stream is passed over, as if the set had been read from it.
            if (total > at)
                stream->FastForward(total - at);
            // Each hand-out counts for two references, because giving a set back drops two: one in
            // TxRegistryForgetTemplateSet and one by its caller. A set loaded twice goes from 2 to
            // 4, returns to 2 after the first give-back and to 0 after the second.
            listed->AddRef();
            listed->AddRef();
            return listed;
        }
    }
    CTxMachineTemplateSet* set = TumbleMgr_CreateMachineTemplateSet();
    if (set->Load(stream, static_cast<int>(flags)) == 0)
        return set;
    // Undoes the creation: the set leaves the list before both references are dropped, so the list
    // never points at a destroyed set.
    g_TemplateSets.RemoveAt(ZELDWORD(FindListed(set)), 1);
    set->Release();
    set->Release();
    return nullptr;
}

void TxRegistryReleaseTemplateSets()
{
    T_ZELArray<CTxMachineTemplateSet*> listed;
    for (ZELDWORD i = 0; i < g_TemplateSets.GetSize(); ++i)
        listed.Add(g_TemplateSets[i]);
    // The list is emptied before any release, so code that runs while a set is destroyed finds no
    // stale pointers in it. Only the list's references are dropped; a set someone still holds
    // lives on.
    g_TemplateSets.ClearAndFreeHeap();
    for (ZELDWORD i = 0; i < listed.GetSize(); ++i)
        listed[i]->Release();
}

void TxRegistryForgetTemplateSet(CTxObject* object)
{
    const int index = FindListed(object);
    if (index < 0)
        return;
    // The caller's release follows: the list lets go of the set with the last two references.
    if (object->GetRefCount() <= 2)
        g_TemplateSets.RemoveAt(ZELDWORD(index), 1);
    // This is the first of the two references a give-back drops. An object that is not listed has
    // returned above with its count unchanged.
    object->Release();
}
