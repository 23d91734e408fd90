/*
 * Previews the parts of an imported model and turns the ticked ones into objects of the level. The
 * part list links the steps: its ticked names are drawn, all its names count for framing the
 * camera, and CreateWorldObjects builds from it. That last step works by name, giving the list
 * entry, the source part and the mesh copied into the level's model the same new name, so it
 * changes both the list and the source model. The model's cameras become checkpoints.
 */
#include "ModelImportPreview.h"

#include <algorithm>
#include <cmath>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxMatrix.h"
#include "TxWorldObject.h"
#include "edit/EditOperations.h"
#include "zelVCamera.h"
#include "zelVContext.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"

namespace editor
{
namespace
{
// The kinds whose names a part's object must not repeat.
constexpr std::uint32_t kNamedPartKinds = 0x7BA22AEu;
constexpr float kFramingShare = 0.8f;
constexpr float kFramingRise = 0.25f;
// GetFramingDistance: 1.3 times the distance between the corners.
constexpr float kFramingDistanceFactor = 1.3f;

VTriple Sub(const VTriple& a, const VTriple& b)
{
    return VTriple{a.x - b.x, a.y - b.y, a.z - b.z};
}

VTriple Cross(const VTriple& a, const VTriple& b)
{
    return VTriple{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

VTriple Normalised(const VTriple& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector, as when eye and center coincide, is returned as it is instead of being
    // divided by zero.
    return length > 0.0f ? VTriple{v.x / length, v.y / length, v.z / length} : v;
}

// Compares names exactly, case included, and returns the first match; a null model gives null.
CZelVSubdivisionInfo* FindPart(CZelVModel* model, const std::string& name)
{
    for (CZelVSubdivisionInfo* part = model != nullptr ? model->GetFirstSubdivision() : nullptr; part != nullptr;
         part = part->GetNext())
        if (part->GetName() != nullptr && name == part->GetName())
            return part;
    return nullptr;
}

// A name no object of the level has, from base (the level's own rule).
std::string UniqueObjectName(CTxBasicDominoSet* set, const std::string& base)
{
    // A temporary object carries the name through the level's own rule. The outcome is copied to a
    // string before that object is destroyed.
    auto* probe = new CTxWorldObject();
    probe->SetName(base.c_str());
    set->EnsureUniqueName(probe, base.c_str());
    const std::string unique = probe->GetName() != nullptr ? probe->GetName() : base;
    TumbleMgr_DestroyObject(probe);
    return unique;
}
// The camera's name, numbered from 2 while another object or checkpoint of the level has it
// (ignoring case): the level's own rule leaves checkpoints out of its names.
std::string UniqueCheckpointName(CTxBasicDominoSet* set, CTxWorldObject* checkpoint, const char* base)
{
    const std::string stem = base != nullptr ? base : "";
    std::string candidate = stem;
    // The number is added to the stem, not to the last candidate: with "Camera" and "Camera2"
    // taken, the result is "Camera3". The checkpoint is passed along so that its own name does not
    // count as taken.
    for (long counter = 2;
         set->GetObject(candidate.c_str(), checkpoint, kNamedPartKinds | TX_HINT_CHECKPOINT) != nullptr; ++counter)
        candidate = stem + std::to_string(counter);
    return candidate;
}
} // namespace

void CModelImportPreviewModel::AddAllParts(CZelVModel* model)
{
    for (CZelVSubdivisionInfo* part = model != nullptr ? model->GetFirstSubdivision() : nullptr; part != nullptr;
         part = part->GetNext())
        AddPartName(part->GetName() != nullptr ? part->GetName() : "");
}

void CModelImportPreviewModel::SetPartTicked(const std::string& name, bool ticked)
{
    if (m_pView != nullptr)
        m_pView->RefreshPreview();
    // Ticks that arrive while the list is being set up leave the parts as they are, though the
    // view is still refreshed.
    if (m_bInitialising)
        return;
    const auto part =
        std::find_if(m_Parts.begin(), m_Parts.end(), [&name](const ModelPart& p) { return p.name == name; });
    if (part != m_Parts.end())
        part->import = ticked;
}

std::vector<std::string> CModelImportPreviewModel::GetPartsToDraw() const
{
    std::vector<std::string> names;
    for (const ModelPart& part : m_Parts)
        if (part.import)
            names.push_back(part.name);
    return names;
}

void CModelImportPreviewModel::RenderCheckedParts(CZelVContext* context) const
{
    if (context == nullptr || m_pModel == nullptr)
        return;
    for (const std::string& name : GetPartsToDraw())
        context->CallMeshSubdivision(m_pModel, name.c_str());
}

// Takes in unticked parts too, so ticking does not change the framing. Returns false, with both
// arguments untouched, when no part has bounds.
bool CModelImportPreviewModel::GetFramingBounds(VTriple& minimum, VTriple& maximum) const
{
    bool any = false;
    for (const ModelPart& part : m_Parts)
    {
        VTriple low{}, high{};
        if (m_pModel == nullptr || m_pModel->GetBounds(part.name.c_str(), low, high) == 0)
            continue;
        // The first part's box is taken whole; starting from zero would stretch the result to the
        // origin. Parts spanning x 4 to 6 and 5 to 9 give 4 to 9, not 0 to 9.
        if (!any)
        {
            minimum = low;
            maximum = high;
            any = true;
            continue;
        }
        minimum = VTriple{std::min(minimum.x, low.x), std::min(minimum.y, low.y), std::min(minimum.z, low.z)};
        maximum = VTriple{std::max(maximum.x, high.x), std::max(maximum.y, high.y), std::max(maximum.z, high.z)};
    }
    return any;
}

void CModelImportPreviewModel::FrameCamera()
{
    VTriple minimum{}, maximum{};
    if (m_pView != nullptr && GetFramingBounds(minimum, maximum))
        m_pView->FrameBounds(minimum, maximum);
}

std::vector<CTxWorldObject*> CModelImportPreviewModel::CreateWorldObjects(const EditContext& context)
{
    std::vector<CTxWorldObject*> made;
    if (m_pSet == nullptr || m_pModel == nullptr)
        return made;
    // The parts need a level model to be appended to, so a level without one gets an empty one
    // first.
    if (m_pSet->GetModel() == nullptr)
        m_pSet->LoadEmptyModel();
    CZelVModel* levelModel = m_pSet->GetModel();
    if (levelModel == nullptr)
        return made;
    // One new group is shared by all the objects added in this call.
    const long group = m_pSet->GetNewGroupID(1);
    // The first pass only renames and copies meshes. Objects follow in a second pass, which finds
    // each mesh in the level's model under the name given here.
    for (ModelPart& part : m_Parts)
    {
        CZelVSubdivisionInfo* source = part.import ? FindPart(m_pModel, part.name) : nullptr;
        if (source == nullptr)
            continue;
        part.name = UniqueObjectName(m_pSet, part.name);
        source->SetName(part.name.c_str());
        levelModel->Append(m_pModel, part.name.c_str(), part.name.c_str(), 0);
    }
    for (const ModelPart& part : m_Parts)
    {
        if (!part.import)
            continue;
        // An object already found under the name is made immobile and recentred as well, but is
        // not returned, since the list holds only objects added here.
        CTxWorldObject* object = m_pSet->GetObject(part.name.c_str(), nullptr, kNamedPartKinds);
        if (object == nullptr)
        {
            object = m_pSet->AddShape(part.name.c_str(), group);
            if (object == nullptr)
                continue;
            object->SetDefaultProperties();
            // Looked up in the level's model, because the object uses the appended mesh and not
            // the source part.
            CZelVSubdivisionInfo* mesh = FindPart(levelModel, part.name);
            if (mesh != nullptr && mesh->GetSupportsAnimation() != 0)
                object->ResetAnimationSettings();
            levelModel->BuildCollisionInfo(part.name.c_str());
            made.push_back(object);
        }
        object->SetPhysicsBodyType(TX_BODY_IMMOBILE, 1);
        object->RecenterModelAndMatrix();
    }
    // Every camera is handled, whichever parts are ticked, and the checkpoints are not in the
    // returned list.
    for (ZELDWORD i = 0; i < m_pModel->GetCameraCount(); ++i)
    {
        const CZelVCamera* camera = m_pModel->GetCamera(i);
        if (camera == nullptr)
            continue;
        float matrix[16];
        CheckpointMatrixFromCamera(camera->GetEye(), camera->GetCenter(), camera->GetUp(), matrix);
        // Named only after it is added, because the search for a free name has to leave this
        // checkpoint out.
        if (CTxWorldObject* checkpoint = AddCheckpoint(context, matrix))
            checkpoint->SetName(UniqueCheckpointName(m_pSet, checkpoint, camera->GetName()).c_str());
    }
    return made;
}

void CheckpointMatrixFromCamera(const VTriple& eye, const VTriple& center, const VTriple& up, float out[16])
{
    // With eye (0, 0, 5), center at the origin and up (0, 1, 0), f is (0, 0, -1), s is (1, 0, 0)
    // and u is (0, 1, 0), so the rotation is the identity.
    const VTriple f = Normalised(Sub(center, eye));
    const VTriple s = Cross(f, up);
    const VTriple u = Cross(s, f);
    // Row vectors: a point p goes to (p - eye) R, R's columns being s, u and -f.
    const float rotation[16] = {s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, 0, 0, 0, 1};
    const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -eye.x, -eye.y, -eye.z, 1};
    float view[16];
    MatMultiply(shift, rotation, view);
    // The view matrix takes the world to the camera; its inverse places the camera in the world,
    // with the eye in the last row, here (0, 0, 5).
    MatInvert(view, out);
    // Negating the first and third rows is a half turn about the second, so handedness, up and
    // position stay. In the example the third row goes from (0, 0, 1) to (0, 0, -1), the direction
    // the camera looks in.
    for (int i : {0, 1, 2, 8, 9, 10})
        out[i] = -out[i];
}

} // namespace editor
