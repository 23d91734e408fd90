/*
 * Loads a module and calls the import and export functions that it offers under fixed names. The
 * constructor looks the functions up once, and the Try methods test the stored pointers before
 * calling, so a module may offer just some of them. The module stays loaded as long as the object
 * lives, because the pointers lead into its code.
 */
#include "zelPlugIn.h"

#include "zelConsole.h"

namespace
{

template <class F>
F LookUp(ZELMODULE module, const char* name)
{
    return reinterpret_cast<F>(zelGetProcAddr(module, name));
}

} // namespace

CZelPlugIn::CZelPlugIn(const CZelString& name, const CZelString& filePath) : m_strName(name), m_strFilePath(filePath)
{
    m_hModule = zelLoadModule(m_strFilePath.GetString());
    if (m_hModule == nullptr)
    {
        zelTrace("CZelPlugIn: Failed to load plug-in file %s!", m_strFilePath.GetString());
        // A failed load still leaves an object behind, so whoever creates one has to ask IsValid,
        // as CZelPlugInMgr::LoadPlugIn does.
        return;
    }
    m_pfnOnConsoleCommand = LookUp<PFNZELPLUGINENTRY>(m_hModule, "OnConsoleCommand");
    m_pfnConsoleID = LookUp<PFNZELPLUGINENTRY>(m_hModule, "ConsoleID");
    m_pfnSendToConsole = LookUp<PFNZELPLUGINENTRY>(m_hModule, "SendToConsole");
    m_pfnImportModel = LookUp<PFNZELPLUGINIMPORT>(m_hModule, "ImportModel");
    m_pfnImportMaterial = LookUp<PFNZELPLUGINIMPORT>(m_hModule, "ImportMaterial");
    m_pfnImportAudio = LookUp<PFNZELPLUGINIMPORT>(m_hModule, "ImportAudio");
    m_pfnExportModel = LookUp<PFNZELPLUGINEXPORT>(m_hModule, "ExportModel");
    zelTrace("Loaded plug-in file %s", m_strFilePath.GetString());
}

CZelPlugIn::~CZelPlugIn()
{
    // Code in the module is gone after this, so objects whose functions live there must not
    // outlast the plug-in.
    if (m_hModule != nullptr)
        zelUnloadModule(m_hModule);
}

int CZelPlugIn::SupportsContentImports() const
{
    return IsValid() && (m_pfnImportModel != nullptr || m_pfnImportMaterial != nullptr || m_pfnImportAudio != nullptr)
               ? 1
               : 0;
}

int CZelPlugIn::SupportsContentExports() const
{
    return IsValid() && m_pfnExportModel != nullptr ? 1 : 0;
}

CZelObject* CZelPlugIn::TryImport(PFNZELPLUGINIMPORT entry, CZelEngine* engine, CZelEngine* secondEngine,
                                  CZelStream* stream, ZELDWORD size, const char* name, int flag)
{
    // One importer is enough for SupportsContentImports, so the particular entry is tested too: a
    // module with just ImportAudio passes the first test but has no model entry. Null therefore
    // means either no such importer or a refusal.
    if (!SupportsContentImports() || entry == nullptr)
        return nullptr;
    return entry(engine, secondEngine, stream, size, 0, name, flag);
}

CZelObject* CZelPlugIn::TryImportModel(CZelEngine* engine, CZelEngine* secondEngine, CZelStream* stream, ZELDWORD size,
                                       const char* name, int flag)
{
    return TryImport(m_pfnImportModel, engine, secondEngine, stream, size, name, flag);
}

CZelObject* CZelPlugIn::TryImportMaterial(CZelEngine* engine, CZelEngine* secondEngine, CZelStream* stream,
                                          ZELDWORD size, const char* name, int flag)
{
    return TryImport(m_pfnImportMaterial, engine, secondEngine, stream, size, name, flag);
}

CZelObject* CZelPlugIn::TryImportAudio(CZelEngine* engine, CZelEngine* secondEngine, CZelStream* stream, ZELDWORD size,
                                       const char* name, int flag)
{
    return TryImport(m_pfnImportAudio, engine, secondEngine, stream, size, name, flag);
}

bool CZelPlugIn::TryExportModel(CZelVModel* model, CZelStream* stream, const char* name)
{
    // The support test covers m_pfnExportModel itself, so no second null test is needed before the
    // call.
    if (!SupportsContentExports())
        return false;
    return m_pfnExportModel(model, stream, name);
}
