/*
 * Shortens an object's name for a window title and derives a camera from a checkpoint's
 * orientation property. DrawsCheckpointView runs the whole of GetCheckpointCamera and drops the
 * camera, so the two cannot disagree about what is drawable. A refused object leaves the caller's
 * camera unchanged.
 */
#include "PreviewWindowRules.h"

#include "TxCheckpoint.h"
#include "TxMatrix.h"
#include "TxObject.h"
#include "TxVariant.h"

namespace editor
{

std::string PreviewTitle(const char* objectName, const char* caption)
{
    if (objectName == nullptr)
        return caption;
    const std::string name(objectName);
    // A name of 21 characters is cut to 20 and becomes 23 with the dots.
    return name.size() <= kPreviewTitleLength ? name : name.substr(0, kPreviewTitleLength) + "...";
}

namespace
{
constexpr std::uint32_t kMatrixBytes = 16 * sizeof(float);

// The 16 floats of the object's orientation, null when it has none of that shape.
const float* OrientationOf(CTxObject& object)
{
    const CTxVariant* value = object.GetProperty(kCheckpointOrientationProperty);
    // Type and length are checked before the cast, so m[0] to m[15] can be read.
    if (value == nullptr || value->GetType() != TXVAR_BINARY || value->GetLength() != kMatrixBytes)
        return nullptr;
    return static_cast<const float*>(value->GetRecord().value.pVal);
}
} // namespace

bool DrawsCheckpointView(CTxObject* object)
{
    CheckpointCamera unused;
    return GetCheckpointCamera(object, unused);
}

bool GetCheckpointCamera(CTxObject* object, CheckpointCamera& camera)
{
    if (object == nullptr || (object->GetHint() & kCheckpointLikeHints) == 0)
        return false;
    auto* checkpoint = dynamic_cast<CTxCheckpoint*>(object);
    const float* m = checkpoint != nullptr ? OrientationOf(*object) : nullptr;
    if (m == nullptr)
        return false;
    float inverse[16];
    MatInvert(m, inverse);
    const VTriple centre = checkpoint->GetCheckpointCenterVertex();
    // For a pure rotation the inverse is the transpose, so inverse[1], [5] and [9] equal m[4],
    // m[5] and m[6].
    camera =
        CheckpointCamera{{m[12], m[13], m[14]}, {centre.x, centre.y, centre.z}, {inverse[1], inverse[5], inverse[9]}};
    return true;
}

} // namespace editor
