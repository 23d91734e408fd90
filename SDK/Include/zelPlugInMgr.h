// The process-wide plug-in manager and the functions hosts use on it.
//
// A host loads a plug-in folder at start-up and unloads every plug-in at exit, after zelDestroy
// and before the library goes. The manager exists from the library's load to its unload and has
// no lock: plug-ins are loaded and unloaded on the host's main thread while nothing uses them.
#pragma once

#include "zelArray.h"
#include "zelObject.h"
#include "zelPlugIn.h"
#include "zelString.h"
#include "zelTypes.h"

class ZEL_API CZelPlugInMgr : public CZelObject
{
public:
    CZelPlugInMgr();
    // Frees the list only: the plug-ins' modules stay loaded (hosts call zelUnloadAllPlugIns).
    ~CZelPlugInMgr() override;

    CZelPlugInMgr(const CZelPlugInMgr&) = delete;
    CZelPlugInMgr& operator=(const CZelPlugInMgr&) = delete;

    // Loads every "*.so" of the folder (any case of the suffix) in name order; files that do not
    // load as modules are skipped. Answers how many were loaded.
    virtual ZELDWORD LoadPlugIns(const CZelString& folder);
    // Unloads and deletes every plug-in, first loaded first.
    virtual void UnloadAll();

protected:
    // Appends the plug-in when its module loads; 1 then, else 0. A file loaded twice is kept twice.
    virtual int LoadPlugIn(const CZelString& path);

public:
    // "" in the base.
    virtual CZelString GetSupportedModelFormats();
    // Asks every plug-in in loading order; the first object returned is the answer. The stream is
    // rewound after every refusal so that the next plug-in reads the content from its start.
    virtual CZelObject* ImportModel(CZelEngine* engine, CZelEngine* secondEngine, CZelStream* stream, ZELDWORD size,
                                    const char* name, int flag);
    virtual CZelString GetSupportedMaterialFormats();
    virtual CZelObject* ImportMaterial(CZelEngine* engine, CZelEngine* secondEngine, CZelStream* stream, ZELDWORD size,
                                       const char* name, int flag);
    virtual CZelString GetSupportedAudioFormats();
    virtual CZelObject* ImportAudio(CZelEngine* engine, CZelEngine* secondEngine, CZelStream* stream, ZELDWORD size,
                                    const char* name, int flag);
    // True as soon as one plug-in writes the model; the stream is not rewound between attempts.
    virtual bool ExportModel(CZelVModel* model, CZelStream* stream, const char* name);

    ZELDWORD GetPlugInCount() const { return m_aPlugIns.GetSize(); }
    // The index must be below GetPlugInCount.
    CZelPlugIn* GetPlugIn(ZELDWORD index) const { return m_aPlugIns[index]; }

private:
    T_ZELArray<CZelPlugIn*> m_aPlugIns;
};

// The process-wide manager.
ZEL_API CZelPlugInMgr* zelGetPlugInMgr();
ZEL_API ZELDWORD zelLoadPlugIns(const CZelString& folder);
ZEL_API void zelUnloadAllPlugIns();
ZEL_API ZELDWORD zelGetPlugInCount();
// Null for an index at or past the count.
ZEL_API CZelPlugIn* zelGetPlugIn(ZELDWORD index);
