/*
 * Puts one frame on the screen, then loads the game core, and if no screen comes of it finds out
 * why. Action waits for the flag that Render sets, and a module active after the engine's loading
 * step counts as success. Otherwise the reason is found by trying again: through the module loader
 * first, then with dlopen on the candidate files that exist, and the resulting text goes to the
 * host.
 */
#include "CZelInternalStartupModule.h"

#include <dlfcn.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "CZelStub.h"
#include "zelGameEngine.h"
#include "zelModule.h"
#include "zelVariant.h"

void CZelInternalStartupModule::Render()
{
    CZelGameModule::Render();
    m_bRenderedOnce = 1;
}

void CZelInternalStartupModule::Action(CZelGameFrameParam* frame)
{
    if (!m_bRenderedOnce)
        return;
    CZelGameEngine* engine = GetGameEngine();
    if (engine == nullptr)
        return;
    // The module switch comes first, so that a module active after the loading step is one that
    // the loading brought.
    engine->PercolateGameModules();
    engine->LoadInternalDependencies();
    if (engine->GetActiveModule() != nullptr)
        return;
    CZelString name;
    if (const CZelVariant* property = engine->GetProperty(CZelString("InternalModule")))
        name = CZelString(*property);
    if (auto* host = dynamic_cast<CZelStub*>(engine))
        host->ReportGameCoreNotLoaded(name, TxDescribeGameCoreFailure(name));
}

namespace
{
bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const size_t n = std::char_traits<char>::length(suffix);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// The files the module loader would try for the name, in its order, that exist on disk. The
// default library search is left out: a core is installed beside the program.
std::vector<std::string> ExistingCandidates(std::string name)
{
    // "core.dll" is thus tried as "core.so", "core.so.so" and "libcore.so.so".
    if (EndsWithNoCase(name, ".dll"))
        name.replace(name.size() - 4, 4, ".so");
    std::vector<std::string> paths;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    {
        for (char& c : name)
            if (c == '\\')
                c = '/';
        paths = {name, name + ".so"};
    }
    else
    {
        const std::string folder = zelGetProgramFolder();
        for (const std::string& file : {name, name + ".so", "lib" + name + ".so"})
            paths.push_back(folder + file);
    }
    std::vector<std::string> existing;
    for (const std::string& path : paths)
        if (access(path.c_str(), F_OK) == 0)
            existing.push_back(path);
    return existing;
}
} // namespace

CZelString TxDescribeGameCoreFailure(const CZelString& moduleName)
{
    if (moduleName.IsEmpty())
        return CZelString("no module is named by the property \"InternalModule\"");
    if (ZELMODULE module = zelLoadModule(moduleName.GetString()))
    {
        // The export is looked up while the module is loaded; just the yes or no outlives the
        // unload.
        const bool hasStartup = zelGetProcAddr(module, "ZelGameStartup") != nullptr;
        zelUnloadModule(module);
        return CZelString(hasStartup ? "its \"ZelGameStartup\" chose no first screen"
                                     : "it has no \"ZelGameStartup\" export");
    }
    for (const std::string& path : ExistingCandidates(moduleName.GetString()))
    {
        // Clears an older error, so that the text read below belongs to this dlopen.
        dlerror();
        if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
        {
            // A file that loads explains nothing, so the search goes on to the next one.
            dlclose(handle);
            continue;
        }
        const char* error = dlerror();
        return CZelString(error != nullptr ? error : "the module did not load");
    }
    return FormatString("no module file '%s' was found beside the program", moduleName.GetString());
}
