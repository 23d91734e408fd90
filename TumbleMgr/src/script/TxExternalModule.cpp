// Script modules by base name from the script-library folder. The name a template gives may be a
// stored Windows path ("%%InstallPath%%\Scripts\Gears.dll"): only its last component counts,
// with "\" read as "/" and ".dll" (any case) read as ".so", matched without regard to case
// among the folder's files. A module exporting the pointer-sized data item "GetDominoSet"
// receives there the address of the core's TumbleMgr_GetActiveDominoSet.
#include "TxExternalModule.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>

#include <string>

#include "TumbleMgr.h"

namespace
{

CExternalModule* g_pModules = nullptr; // newest first

bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const std::size_t length = std::char_traits<char>::length(suffix);
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

// The last component of a stored name, ".dll" read as ".so"; empty when there is none.
std::string BaseName(const char* path)
{
    std::string name = path;
    for (char& c : name)
        if (c == '\\')
            c = '/';
    name = name.substr(name.find_last_of('/') + 1);
    if (EndsWithNoCase(name, ".dll"))
        name.replace(name.size() - 4, 4, ".so");
    if (name == "." || name == "..")
        return std::string();
    return name;
}

// The folder's regular file of that name, compared without regard to case; empty when none.
std::string FindInFolder(const std::string& folder, const std::string& name)
{
    std::string found;
    if (DIR* dir = opendir(folder.c_str()); dir != nullptr)
    {
        for (dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir))
        {
            if (strcasecmp(entry->d_name, name.c_str()) != 0)
                continue;
            const std::string candidate = folder + entry->d_name;
            struct stat info
            {
            };
            // Of two names that differ only in case, the exact one wins.
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                (found.empty() || name == entry->d_name))
                found = candidate;
        }
        closedir(dir);
    }
    return found;
}

// The core's own handle (a new reference to the loaded core; nothing is opened).
void* CoreHandle()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&FindExternalModule), &info) == 0 || info.dli_fname == nullptr)
        return nullptr;
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

} // namespace

CZelString TxGetScriptLibraryFolder()
{
    std::string folder = GetInstallPath().GetString();
    if (folder.empty())
        return CZelString();
    if (folder.back() != '/')
        folder += '/';
    return CZelString((folder + "ScriptModules/").c_str());
}

CExternalModule::CExternalModule(const char* name, const char* path)
{
    if (name == nullptr || path == nullptr || *path == 0)
        return;
    const std::string folder = TxGetScriptLibraryFolder().GetString();
    if (folder.empty())
        return;
    SetName(name);
    const std::string base = BaseName(path);
    if (strcasecmp(base.c_str(), "tumblemgr.so") == 0)
    {
        m_hModule = CoreHandle();
        return;
    }
    const std::string file = base.empty() ? std::string() : FindInFolder(folder, base);
    if (file.empty())
    {
        LogToConsoles(TX_MSG_ERROR, "Refused script module '%s': no module of that name in '%s'.", path,
                      folder.c_str());
        return;
    }
    LogToConsoles(TX_MSG_INFO, "Loading library %s", file.c_str());
    m_hModule = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_hModule == nullptr)
    {
        LogToConsoles(TX_MSG_ERROR, "Could not load library %s", file.c_str());
        return;
    }
    if (auto* slot = static_cast<void**>(dlsym(m_hModule, "GetDominoSet")); slot != nullptr)
    {
        void* core = CoreHandle();
        *slot = core != nullptr ? dlsym(core, "TumbleMgr_GetActiveDominoSet") : nullptr;
        if (core != nullptr)
            dlclose(core);
    }
}

CExternalModule::~CExternalModule()
{
    if (m_hModule != nullptr)
        dlclose(m_hModule);
}

void* FindExternalModule(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (CTxObject* module = g_pModules; module != nullptr; module = module->GetNext())
        if (std::string(module->GetName()) == name)
            return static_cast<CExternalModule*>(module)->GetHandle();
    return nullptr;
}

void* LoadExternalModule(const char* name, const char* path)
{
    if (void* handle = FindExternalModule(name); handle != nullptr)
    {
        for (CTxObject* module = g_pModules; module != nullptr; module = module->GetNext())
            if (static_cast<CExternalModule*>(module)->GetHandle() == handle)
            {
                module->AddRef();
                break;
            }
        return handle;
    }
    auto* module = new CExternalModule(name, path);
    if (module->GetHandle() == nullptr)
    {
        module->Release();
        return nullptr;
    }
    module->SetNext(g_pModules);
    g_pModules = module;
    return module->GetHandle();
}

int ReleaseExternalModule(void* handle)
{
    if (handle == nullptr)
        return -1;
    CTxObject* previous = nullptr;
    for (CTxObject* module = g_pModules; module != nullptr; previous = module, module = module->GetNext())
    {
        if (static_cast<CExternalModule*>(module)->GetHandle() != handle)
            continue;
        if (module->GetRefCount() < 2)
        {
            if (previous != nullptr)
                previous->SetNext(module->GetNext());
            else
                g_pModules = static_cast<CExternalModule*>(module->GetNext());
            module->SetNext(nullptr);
        }
        module->Release();
        return 0;
    }
    return -1;
}
