/*
 * Shared steps behind the toolbar tools: creating an object in the level, painting it with a
 * material, fetching a plugin resource and judging a mouse drag. The creation and material methods
 * work through the tool's editor and video pointers and do nothing when one they need is null. The
 * remaining functions depend only on their arguments.
 */
#include "StockToolBase.h"

#include <cmath>

#include "StockMaths.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxEditorModule.h"
#include "TxResourceTable.h"
#include "TxSubdivision.h"
#include "TxVariant.h"
#include "TxWorldObject.h"

namespace stockbars
{

// Returns null when there is no editor, when creation fails or when the level does not take the
// object. A returned pointer is borrowed: the creation's reference is already given back, so the
// caller must not release it.
CTxWorldObject* CAddPrimitive::CreateWorldObject(const char* constructorName, const char* objectName)
{
    if (m_pEditor == nullptr)
        return nullptr;
    CTxVariant constructor(constructorName);
    auto* object = static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(&constructor));
    if (object == nullptr)
        return nullptr;
    object->SetDefaultProperties();
    CTxBasicDominoSet* set = m_pEditor->GetActiveDominoSet();
    if (set != nullptr)
        object->SetModel(set->GetModel(), 0);
    m_pEditor->AddWorldObject(object, m_pEditor->GetNewObjectPhysicsType(), objectName);
    // The level holds its own reference once it took the object, so the creation's goes back; an
    // object nothing took goes with it.
    const bool kept = object->GetRefCount() > 1;
    // The count has to be read before this call, which may destroy the object.
    object->Release();
    if (!kept)
        return nullptr;
    m_pEditor->SetModified();
    return object;
}

void CAddPrimitive::ApplyCurrentMaterial(CTxWorldObject* object)
{
    if (m_pEditor == nullptr || m_pVideo == nullptr)
        return;
    // The local string keeps the characters behind GetString alive during the lookup.
    const CZelString name = m_pEditor->GetCurrentMaterialName();
    auto* material = static_cast<CZelVMaterial*>(m_pVideo->gfxGetMaterial(name.GetString()));
    ApplyMaterialToObject(object, material);
}

void ApplyMaterialToObject(CTxWorldObject* object, CZelVMaterial* material)
{
    if (object == nullptr)
        return;
    CTxModelSubdivisionInfo info(object);
    // Each change rewrites the part, so the walk starts over until a whole walk changes nothing.
    bool changed = true;
    // With three parts to repaint this takes four walks: three that each change one part and stop,
    // and a last one that finds nothing to do.
    while (changed)
    {
        changed = false;
        for (ZELDWORD status = info.LoadFirstPartition(); status == kTxMeshOk; status = info.LoadNextPartition(0))
        {
            // Skipping parts that already match is what lets the loop end; it relies on a saved
            // part reading back the same pointer.
            if (info.GetMaterial() == material)
                continue;
            info.SetMaterial(material);
            info.SaveSubdivision();
            changed = true;
            break;
        }
    }
}

// Returns 0 on success and -1 on failure, when both outputs stay as they were. An empty resource
// counts as not found.
int LoadPluginResource(const TxResourceTable* table, std::uint32_t id, const char* type, const unsigned char** data,
                       std::uint32_t* size)
{
    if (table == nullptr || type == nullptr || data == nullptr || size == nullptr)
        return -1;
    const auto bytes = TxFindResource(*table, type, id);
    if (bytes.empty())
        return -1;
    *data = bytes.data();
    *size = static_cast<std::uint32_t>(bytes.size());
    return 0;
}

float DragTurnRadians(const VDouble& down, const VDouble& now)
{
    // Truncation makes the turn move in whole degrees, towards zero: a drag sum of 0.1 gives
    // 11.46, so 11 degrees, and -0.1 gives -11.
    const float degrees = std::trunc(2.0f * ViewportDragSum(down, now) * 180.0f / kPi);
    return degrees * kPi / 180.0f;
}

bool MovedBeyondClick(const VDouble& down, const VDouble& now)
{
    // Each axis is tested alone, and a move of exactly the tolerance still counts as a click.
    return std::fabs(now.x - down.x) > kClickTolerance || std::fabs(now.y - down.y) > kClickTolerance;
}

} // namespace stockbars
