// Script modules: native libraries that machine templates name for constructing and destroying
// their objects. Each is loaded once, shared by every template that names it (one user each) and
// unloaded with its last user. Levels and templates are shared between players, so a module is
// only ever loaded by its base name from the installation's script-library folder; any other
// name is refused with a log line. "tumblemgr.dll" (or ".so") is the core itself, never opened.
#pragma once

#include "TxObject.h"
#include "zelString.h"

// The folder script modules are loaded from: the installation folder's "ScriptModules/".
CZelString TxGetScriptLibraryFolder();

class CExternalModule : public CTxObject
{
public:
    // Loads the module the path names (its base name, in the script-library folder); no handle
    // when it cannot. name is the name the module is listed under.
    CExternalModule(const char* name, const char* path);
    ~CExternalModule() override;

    void* GetHandle() const { return m_hModule; }

private:
    void* m_hModule = nullptr;
};

// The handle of the module listed under name (one more user), loading it first when it is not
// listed; null when it cannot be loaded.
void* LoadExternalModule(const char* name, const char* path);
// The same, under the name the machine templates use.
inline void* AcquireExternalModule(const char* name, const char* path)
{
    return LoadExternalModule(name, path);
}
// Drops one user of the listed module with that handle, unloading it with its last user: 0, or
// -1 when no listed module has the handle.
int ReleaseExternalModule(void* handle);
// The handle of the listed module of that name (exact, with regard to case), or null; no user is
// added.
void* FindExternalModule(const char* name);
