// The material registry: every material the video engine loads under a name, so that models,
// fonts, the game and the editor share one instance per name.
//
// Two indexes: by name (case-sensitive, in the strings' 16-bit order), holding one reference to
// each material; and by GUID, holding none (the name index keeps the materials alive). A removed
// name stays in the tree marked removed until the registry is destroyed. The registry has no
// lock of its own: it is changed under the engine's render-control lock or on the drawing thread.
#pragma once

#include "zelAVL.h"
#include "zelGUID.h"
#include "zelMap.h"
#include "zelString.h"
#include "zelTypes.h"

class CZelConsole;
class CZelVMaterial;

// A GUID ordered field by field as unsigned numbers: Data1, Data2, Data3, then Data4's bytes.
struct ZelGUIDKey
{
    zelGUID guid;
};
ZEL_API bool operator<(const ZelGUIDKey& a, const ZelGUIDKey& b);
ZEL_API bool operator>(const ZelGUIDKey& a, const ZelGUIDKey& b);

class ZEL_API CZelVideoEngineMaterialMgr
{
public:
    CZelVideoEngineMaterialMgr();
    // Frees what is left of both indexes without releasing anything: MaterialTreeDestroy
    // releases the materials first.
    ~CZelVideoEngineMaterialMgr();

    CZelVideoEngineMaterialMgr(const CZelVideoEngineMaterialMgr&) = delete;
    CZelVideoEngineMaterialMgr& operator=(const CZelVideoEngineMaterialMgr&) = delete;

    // Registers the material under the name (one reference), and under its GUID when valid. A
    // material already under that name is released.
    void MaterialTreeSetAt(const CZelString& name, CZelVMaterial* material);
    // 1 and the material when registered and not removed; otherwise 0, out unchanged.
    int MaterialTreeLookup(const CZelString& name, CZelVMaterial*& out) const;
    int MaterialTreeLookup(const CZelString& name) const;
    int MaterialTreeLookup(const zelGUID& guid, CZelVMaterial*& out) const;
    int MaterialTreeLookup(const zelGUID& guid) const;
    // Marks the name removed without releasing its material; the GUID index is not touched.
    void MaterialTreeRemoveKey(const CZelString& name);
    // One line "name (references)" per registered material, in key order, information of
    // priority 2.
    void MaterialTreeReport(CZelConsole* console) const;
    // Releases every registered material and empties both indexes.
    void MaterialTreeDestroy();

private:
    typedef T_ZELAVL_NORMAL<CZelString, CZelVMaterial*> NameNode;

    static void Report(const NameNode* node, CZelConsole* console);
    static void ReleaseAll(NameNode* node);

    NameNode* m_pNames = nullptr;
    T_ZELMap<ZelGUIDKey, CZelVMaterial*> m_Guids;
};
