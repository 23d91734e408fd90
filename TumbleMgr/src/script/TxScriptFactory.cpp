// The factories of the script-made kinds: a create name ("CreateTx...", the object's
// "ScriptConstructorParam", binary or text) selects the kind: the parametric shapes for now; a
// name the table does not hold makes nothing, so a record or copy naming it is dropped like any
// whose script makes no object.
#include <string>

#include "TumbleMgr.h"
#include "TxShapes.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "zelString.h"

namespace
{

// The create name a variant holds: a binary value (its length giving the name's length, no
// terminator) or a text.
std::string CreateName(const CTxVariant& value)
{
    const _TXVARIANT& record = value.GetRecord();
    if (value.GetType() == TXVAR_BINARY)
        return record.value.pVal != nullptr ? std::string(static_cast<const char*>(record.value.pVal), record.length)
                                            : std::string();
    return std::string(value.GetString().GetString());
}

} // namespace

void* _TumbleMgr_ScriptCreate(void* constructorParam)
{
    if (constructorParam == nullptr)
        return nullptr;
    const std::string name = CreateName(*static_cast<CTxVariant*>(constructorParam));
    // A name with an embedded zero names no kind.
    if (name.find('\0') != std::string::npos)
        return nullptr;
    return TxCreateShape(name.c_str());
}

void* _TumbleMgr_ScriptDestroy(void* object)
{
    if (object != nullptr)
        static_cast<CTxWorldObject*>(object)->Release();
    return nullptr;
}
