// The view's "Edit Physics Configurations..." command: the physics configuration dialog over the
// selected objects of the kinds it edits (shapes: neither dominoes nor cords), the focus object
// selected first. Interface thread only.
#pragma once

#include <cstdint>

#include "edit/EditOperations.h"

namespace editor
{

constexpr std::uint32_t kCmdEditPhysics = 182;
constexpr std::uint32_t kPhysicsEditableKinds = 0x140020E;
constexpr const char* kNoPhysicsShape =
    "You must select at least one non-domino, non-cord shape before invoking the physics editor.";

// True when the dialog was opened; false when nothing suitable is selected (the user is told).
bool EditPhysicsOfSelection(const EditContext& context);

} // namespace editor
