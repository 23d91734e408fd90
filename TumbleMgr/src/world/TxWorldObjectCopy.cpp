// Copying a world object: the copy is made the way the object was (a script module's
// constructor export, the core's factory, or a plain object), then takes the object's state.
#include <dlfcn.h>

#include <cstring>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxScript.h"
#include "TxVideoModule.h"
#include "TxWorldObject.h"
#include "zelLuaScript.h"

namespace
{

using ScriptExport = void* (*)(void*);

} // namespace

// Fills *target with this object's state, making the object first when *target is null. Each
// failure to make one returns before *target is written, so the caller still finds null there. A
// target that is already set must be a CTxWorldObject, since the cast below does not check it.
void CTxWorldObject::Copy(CTxObject** target)
{
    if (target == nullptr)
        return;
    if (*target == nullptr)
    {
        CTxWorldObject* made = nullptr;
        const CZelString constructorName = GetScriptConstructorName();
        if (m_hScriptModule != nullptr)
        {
            auto constructor = reinterpret_cast<ScriptExport>(dlsym(m_hScriptModule, constructorName.GetString()));
            if (constructor == nullptr)
            {
                Log(TX_MSG_ERROR, "Could not create object '%s' because the script had no construction function '%s'.",
                    GetName(), constructorName.GetString());
                return;
            }
            const CZelString destructorName = GetScriptDestructorName();
            // The destructor export is looked up only to see that it exists, and before the
            // constructor runs, so a module that could not destroy the object never gets to make
            // one.
            if (dlsym(m_hScriptModule, destructorName.GetString()) == nullptr)
            {
                Log(TX_MSG_ERROR, "Could not create object '%s' because the script had no destruction function '%s'.",
                    GetName(), destructorName.GetString());
                return;
            }
            // The export returns a bare void*, so it must be the address of the CTxWorldObject
            // itself; the cast cannot adjust a pointer to some other base.
            made = static_cast<CTxWorldObject*>(constructor(GetScriptConstructorParam()));
        }
        else if (constructorName == "_TumbleMgr_ScriptCreate")
            made = static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(GetScriptConstructorParam()));
        else
            made = new CTxWorldObject();
        if (made == nullptr)
        {
            Log(TX_MSG_ERROR, "A copy of the object '%s' could not be allocated", GetName());
            return;
        }
        *target = made;
    }
    CTxObject::Copy(target);
    auto* copy = static_cast<CTxWorldObject*>(*target);
    // The base copy has run by now, but the rest must not run on the object itself: it would leave
    // its own groups and give up its own body.
    if (copy == this)
        return;
    copy->m_pEditorModule = m_pEditorModule;
    std::memcpy(copy->m_Matrix, m_Matrix, sizeof(m_Matrix));
    copy->m_bVisible = m_bVisible;
    copy->m_bAllowRayCollisions = m_bAllowRayCollisions;
    copy->m_bAllowStacking = m_bAllowStacking;
    copy->m_bViewOnly = m_bViewOnly;
    copy->m_nAttributes = m_nAttributes;
    copy->m_eToppleState = m_eToppleState;
    copy->m_eBodyType = m_eBodyType;
    copy->m_BoundsMin = m_BoundsMin;
    copy->m_BoundsMax = m_BoundsMax;
    // The copy starts outside both kinds of group, whatever groups the source is in, and neither
    // loading nor selected.
    copy->SetGroup(nullptr, 1);
    copy->SetTemplateGroup(nullptr, 1);
    copy->m_bLoading = 0;
    copy->m_bSelected = 0;
    // A body the target had goes back to its level rather than being forgotten.
    if (copy->m_pBody != nullptr && copy->m_pSet != nullptr)
        copy->m_pSet->DestroySimulatorBody(copy->m_pBody);
    copy->m_pBody = nullptr;
    for (ZELDWORD i = 0; i < m_LuaScripts.GetSize(); ++i)
        if (m_LuaScripts[i] != nullptr)
            copy->AddLuaScript(new CTxLuaScript(new CZelLuaScript(), *m_LuaScripts[i]));
    // The target owns the model part copied for it; a model it has already keeps its ownership.
    if (copy->m_pModel == nullptr && m_pModel != nullptr && m_pVideoModule != nullptr)
    {
        // The part is looked up by the source's name. A null result is not an error here: the copy
        // simply stays without a model.
        void* model = m_pVideoModule->gfxCopyModel(m_pModel, GetName());
        if (model != nullptr)
            copy->SetModel(static_cast<CZelVModel*>(model), 1);
    }
    // This depends on the source's model alone, so it also runs when the target kept its own model
    // or the model copy failed.
    if (m_pModel != nullptr)
        CopyCollisionInfo(copy);
}
