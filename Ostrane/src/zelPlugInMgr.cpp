/*
 * Finds plug-in files in a folder, loads them and offers content to them until one accepts it.
 * LoadPlugIns resolves the folder, lists its files in sorted order and hands each path to
 * LoadPlugIn, which keeps the valid ones in m_aPlugIns. That order then decides which plug-in is
 * asked first on import and export. The free functions at the end work on one shared manager.
 */
#include "zelPlugInMgr.h"

#include <algorithm>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <vector>

#include "zelFile.h"
#include "zelStream.h"

namespace
{

// A plug-in file name: more than the bare suffix, ending in ".so" in any case.
bool IsPlugInFileName(const char* name)
{
    const std::size_t length = std::char_traits<char>::length(name);
    return length > 3 && strcasecmp(name + length - 3, ".so") == 0;
}

// The names of the folder's plug-in files in name order (readdir order is arbitrary).
std::vector<std::string> ListPlugInFiles(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened counts as one without plug-ins, so LoadPlugIns returns 0 for
    // it.
    if (dir == nullptr)
        return names;
    while (dirent* entry = readdir(dir))
    {
        if (IsPlugInFileName(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    // The comparison goes by bytes, so "B.so" loads before "a.so" and is also asked first.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

CZelPlugInMgr::CZelPlugInMgr() = default;

CZelPlugInMgr::~CZelPlugInMgr()
{
    m_aPlugIns.ClearAndFreeHeap();
}

ZELDWORD CZelPlugInMgr::LoadPlugIns(const CZelString& folder)
{
    // Stored folder names may use '\' and another case; trailing separators are dropped so the
    // joined paths have exactly one.
    std::string path = zelResolvePath(folder.GetString()).GetString();
    // "/mods//" becomes "/mods", while the size test keeps the root folder "/" from becoming
    // empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return 0;

    ZELDWORD count = 0;
    for (const std::string& name : ListPlugInFiles(path))
    {
        // The root already ends in its separator: "/" gives "/a.so", and "/mods" gives
        // "/mods/a.so".
        const std::string file = path == "/" ? path + name : path + "/" + name;
        // Files that fail to load are passed over, and the count covers this call alone, not
        // plug-ins loaded earlier.
        if (LoadPlugIn(CZelString(file.c_str())))
            ++count;
    }
    return count;
}

int CZelPlugInMgr::LoadPlugIn(const CZelString& path)
{
    // The path serves both as the plug-in's name and as the file to load.
    auto* plugIn = new CZelPlugIn(path, path);
    if (!plugIn->IsValid())
    {
        delete plugIn;
        return 0;
    }
    // From here the array holds the sole pointer to the plug-in, and UnloadAll deletes it.
    m_aPlugIns.Add(plugIn);
    return 1;
}

void CZelPlugInMgr::UnloadAll()
{
    while (m_aPlugIns.GetSize() > 0)
    {
        CZelPlugIn* plugIn = m_aPlugIns[0];
        // Taken out before the delete, so the array does not keep a pointer to a destroyed
        // plug-in.
        m_aPlugIns.RemoveAt(0);
        delete plugIn;
    }
}

CZelString CZelPlugInMgr::GetSupportedModelFormats()
{
    return CZelString("");
}

CZelString CZelPlugInMgr::GetSupportedMaterialFormats()
{
    return CZelString("");
}

CZelString CZelPlugInMgr::GetSupportedAudioFormats()
{
    return CZelString("");
}

namespace
{

template <class TryFn>
CZelObject* AskInTurn(const T_ZELArray<CZelPlugIn*>& plugIns, CZelStream* stream, TryFn tryImport)
{
    for (ZELDWORD i = 0; i < plugIns.GetSize(); ++i)
    {
        // The first object returned ends the search. If the second of three plug-ins accepts, the
        // stream is rewound once, after the first refusal, and the third is not asked.
        if (CZelObject* result = tryImport(plugIns[i]))
            return result;
        // The refusing plug-in may have read part of the content.
        if (stream != nullptr)
            stream->Rewind();
    }
    return nullptr;
}

} // namespace

CZelObject* CZelPlugInMgr::ImportModel(CZelEngine* engine, CZelEngine* secondEngine, CZelStream* stream, ZELDWORD size,
                                       const char* name, int flag)
{
    return AskInTurn(m_aPlugIns, stream,
                     [&](CZelPlugIn* p) { return p->TryImportModel(engine, secondEngine, stream, size, name, flag); });
}

CZelObject* CZelPlugInMgr::ImportMaterial(CZelEngine* engine, CZelEngine* secondEngine, CZelStream* stream,
                                          ZELDWORD size, const char* name, int flag)
{
    return AskInTurn(m_aPlugIns, stream, [&](CZelPlugIn* p) {
        return p->TryImportMaterial(engine, secondEngine, stream, size, name, flag);
    });
}

CZelObject* CZelPlugInMgr::ImportAudio(CZelEngine* engine, CZelEngine* secondEngine, CZelStream* stream, ZELDWORD size,
                                       const char* name, int flag)
{
    return AskInTurn(m_aPlugIns, stream,
                     [&](CZelPlugIn* p) { return p->TryImportAudio(engine, secondEngine, stream, size, name, flag); });
}

bool CZelPlugInMgr::ExportModel(CZelVModel* model, CZelStream* stream, const char* name)
{
    for (ZELDWORD i = 0; i < m_aPlugIns.GetSize(); ++i)
        if (m_aPlugIns[i]->TryExportModel(model, stream, name))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------

CZelPlugInMgr* zelGetPlugInMgr()
{
    // Lives from the first use to the library's unload, independent of zelInit and zelDestroy.
    static CZelPlugInMgr manager;
    return &manager;
}

ZELDWORD zelLoadPlugIns(const CZelString& folder)
{
    return zelGetPlugInMgr()->LoadPlugIns(folder);
}

void zelUnloadAllPlugIns()
{
    // Pointers obtained from zelGetPlugIn are dead after this call.
    zelGetPlugInMgr()->UnloadAll();
}

ZELDWORD zelGetPlugInCount()
{
    return zelGetPlugInMgr()->GetPlugInCount();
}

CZelPlugIn* zelGetPlugIn(ZELDWORD index)
{
    CZelPlugInMgr* manager = zelGetPlugInMgr();
    // The index is unsigned, so this one comparison covers the whole range; with two plug-ins, 0
    // and 1 are valid and 2 gives null.
    return index < manager->GetPlugInCount() ? manager->GetPlugIn(index) : nullptr;
}
