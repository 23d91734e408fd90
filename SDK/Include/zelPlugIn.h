// One plug-in: a module from a plug-in folder and its optional content entries.
//
// The content entries are plain C exports looked up by name when the module loads. The video
// engine offers streams to "ImportModel", "ImportMaterial" and "ImportAudio" when its own readers
// fail, and models to "ExportModel" when it saves in a format it does not write itself. Other
// exports (such as the editor's toolbar entries) are looked up by their users through GetModule.
#pragma once

#include "zelModule.h"
#include "zelString.h"
#include "zelTypes.h"

class CZelEngine;
class CZelObject;
class CZelStream;
class CZelVModel;

extern "C" {
// engine, second engine, stream (positioned at the content), content size (0 when unknown),
// reserved (always 0), content name (may be null), flag. Returns the imported object with one
// reference for the caller, or null when the plug-in does not handle the content.
typedef CZelObject* (*PFNZELPLUGINIMPORT)(CZelEngine* engine, CZelEngine* secondEngine, CZelStream* stream,
                                          ZELDWORD size, ZELDWORD reserved, const char* name, int flag);
// model, output stream, name; true when the plug-in wrote the model.
typedef bool (*PFNZELPLUGINEXPORT)(CZelVModel* model, CZelStream* stream, const char* name);
// Looked up and kept; nothing calls them, so their form is the plug-in's own.
typedef void (*PFNZELPLUGINENTRY)();
}

class ZEL_API CZelPlugIn
{
public:
    // Loads the module from the path (the path, then the path with ".dll"); on failure every entry
    // stays null and IsValid answers 0.
    CZelPlugIn(const CZelString& name, const CZelString& filePath);
    // Unloads the module.
    ~CZelPlugIn();

    CZelPlugIn(const CZelPlugIn&) = delete;
    CZelPlugIn& operator=(const CZelPlugIn&) = delete;

    int IsValid() const { return m_hModule != nullptr ? 1 : 0; }
    ZELMODULE GetModule() const { return m_hModule; }
    CZelString GetFilePath() const { return m_strFilePath; }
    const CZelString& GetName() const { return m_strName; }

    // Valid, with at least one of the three import entries.
    int SupportsContentImports() const;
    // Valid, with the export entry.
    int SupportsContentExports() const;

    // What the plug-in's entry answers, or null (false) without calling anything when it lacks it.
    CZelObject* TryImportModel(CZelEngine* engine, CZelEngine* secondEngine, CZelStream* stream, ZELDWORD size,
                               const char* name, int flag);
    CZelObject* TryImportMaterial(CZelEngine* engine, CZelEngine* secondEngine, CZelStream* stream, ZELDWORD size,
                                  const char* name, int flag);
    CZelObject* TryImportAudio(CZelEngine* engine, CZelEngine* secondEngine, CZelStream* stream, ZELDWORD size,
                               const char* name, int flag);
    bool TryExportModel(CZelVModel* model, CZelStream* stream, const char* name);

private:
    CZelObject* TryImport(PFNZELPLUGINIMPORT entry, CZelEngine* engine, CZelEngine* secondEngine, CZelStream* stream,
                          ZELDWORD size, const char* name, int flag);

    CZelString m_strName;
    CZelString m_strFilePath;
    ZELMODULE m_hModule = nullptr;
    PFNZELPLUGINENTRY m_pfnOnConsoleCommand = nullptr;
    PFNZELPLUGINENTRY m_pfnConsoleID = nullptr;
    PFNZELPLUGINENTRY m_pfnSendToConsole = nullptr;
    PFNZELPLUGINIMPORT m_pfnImportModel = nullptr;
    PFNZELPLUGINIMPORT m_pfnImportMaterial = nullptr;
    PFNZELPLUGINIMPORT m_pfnImportAudio = nullptr;
    PFNZELPLUGINEXPORT m_pfnExportModel = nullptr;
};
