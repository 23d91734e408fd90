// The factories of the script-made kinds: a create name ("CreateTx...", the object's
// "ScriptConstructorParam") selects the kind. Kinds join the table as the core builds them; a
// name the table does not hold makes nothing, so a record or copy naming it is dropped like any
// whose script makes no object.
#include <cstring>

#include "TumbleMgr.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "zelString.h"

namespace
{

struct TxScriptKind
{
    const char* createName;
    CTxWorldObject* (*make)();
};

// No kind of the core is script-made yet.
constexpr TxScriptKind* kKinds = nullptr;
constexpr std::size_t kKindCount = 0;

} // namespace

void* _TumbleMgr_ScriptCreate(void* constructorParam)
{
    if (constructorParam == nullptr)
        return nullptr;
    const CZelString name = static_cast<CTxVariant*>(constructorParam)->GetString();
    for (std::size_t i = 0; i < kKindCount; ++i)
        if (std::strcmp(kKinds[i].createName, name.GetString()) == 0)
            return kKinds[i].make();
    return nullptr;
}

void* _TumbleMgr_ScriptDestroy(void* object)
{
    if (object != nullptr)
        static_cast<CTxWorldObject*>(object)->Release();
    return nullptr;
}
