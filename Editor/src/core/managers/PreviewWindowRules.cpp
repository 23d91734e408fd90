#include "PreviewWindowRules.h"

#include "TxObject.h"

namespace editor
{

std::string PreviewTitle(const char* objectName, const char* caption)
{
    if (objectName == nullptr)
        return caption;
    const std::string name(objectName);
    return name.size() <= kPreviewTitleLength ? name : name.substr(0, kPreviewTitleLength) + "...";
}

bool DrawsCheckpointView(CTxObject* object)
{
    if (object == nullptr || (object->GetHint() & kCheckpointLikeHints) == 0)
        return false;
    return object->GetProperty(kCheckpointOrientationProperty) != nullptr;
}

} // namespace editor
