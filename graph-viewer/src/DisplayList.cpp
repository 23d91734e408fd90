/*
 * Drops a tag's commands in one pass, freeing each with its call data.
 */
#include "DisplayList.h"

namespace scopewell {

void DisplayList::removeTag(uint32_t tag) {
  std::erase_if(commands_, [tag](const std::unique_ptr<DrawCommand>& command) { return command->tag == tag; });
}

}  // namespace scopewell
