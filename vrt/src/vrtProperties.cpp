/*
 * Keeps a process-wide table of named values, set as integers or text. The setters build the value
 * first, and Store puts it into the map under the property lock; the getters hold the same lock
 * around Find and return the caller's default when the name is missing or holds another type. The
 * guards turn an exception into the thread's last error, so none leaves a setter or getter.
 */
#include "vrtProperties.h"

#include <map>

#include "CVRTString.h"
#include "VRTVARIANT.h"
#include "vrtGlobals.h"
#include "vrtGuard.h"
#include "vrtMutex.h"

namespace
{

// Created on first use; ordered by the names' code units.
std::map<CVRTString, VRTVARIANT>* g_table = nullptr;

VRTMUTEX g_propertyLock()
{
    return vrtGlobalLock(VRT_LOCK_PROPERTIES);
}

void Store(const char16_t* name, const VRTVARIANT& value)
{
    if (!name)
        return;
    VRTMUTEX lock = g_propertyLock();
    CVRTMutexLock guard(&lock);
    if (!g_table)
        g_table = new std::map<CVRTString, VRTVARIANT>;
    (*g_table)[CVRTString(name)] = value;
}

// The caller must hold the property lock. The pointer leads into the table, so it ends when the
// table is cleared.
const VRTVARIANT* Find(const char16_t* name)
{
    if (!g_table)
        return nullptr;
    auto it = g_table->find(CVRTString(name));
    return it == g_table->end() ? nullptr : &it->second;
}

} // namespace

void vrtPropertiesClear()
{
    VRTMUTEX lock = g_propertyLock();
    CVRTMutexLock guard(&lock);
    delete g_table;
    // Back to null, so the next Store builds a new table and Find reports nothing until then.
    g_table = nullptr;
}

extern "C" {

void vrtSetPropertyInt32(const char16_t* name, int32_t value)
{
    vrtGuardVoid([&] {
        VRTVARIANT variant;
        variant.SetInt32(value);
        Store(name, variant);
    });
}

void vrtSetPropertyString(const char16_t* name, const char16_t* text)
{
    vrtGuardVoid([&] {
        VRTVARIANT variant;
        variant.SetString(text ? text : u"");
        Store(name, variant);
    });
}

int32_t vrtGetPropertyInt32(const char16_t* name, int32_t defaultValue)
{
    if (!name)
        return defaultValue;
    return vrtGuard(defaultValue, [&] {
        VRTMUTEX lock = g_propertyLock();
        CVRTMutexLock guard(&lock);
        const VRTVARIANT* found = Find(name);
        // Text stored under this name is not converted to a number; the default comes back.
        return found && found->type == VRT_VT_I4 ? found->value.i4 : defaultValue;
    });
}

const char16_t* vrtGetPropertyString(const char16_t* name, const char16_t* defaultValue)
{
    if (!name)
        return defaultValue;
    return vrtGuard(defaultValue, [&] {
        VRTMUTEX lock = g_propertyLock();
        CVRTMutexLock guard(&lock);
        const VRTVARIANT* found = Find(name);
        return found && found->type == VRT_VT_STRING && found->value.string
                   ? static_cast<const char16_t*>(found->value.string)
                   : defaultValue;
    });
}

void vrtPropertyClearAll()
{
    vrtPropertiesClear();
}

} // extern "C"
