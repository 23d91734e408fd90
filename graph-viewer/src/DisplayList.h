// The drawing commands that are run at every redraw, in the order they arrived.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DrawCommand.h"

namespace scopewell {

class DisplayList {
 public:
  void append(std::unique_ptr<DrawCommand> command) { commands_.push_back(std::move(command)); }
  void clear() { commands_.clear(); }
  // Removes every command carrying the tag; the others keep their order.
  void removeTag(uint32_t tag);

  size_t size() const { return commands_.size(); }
  DrawCommand& at(size_t index) { return *commands_.at(index); }
  const DrawCommand& at(size_t index) const { return *commands_.at(index); }

  auto begin() { return commands_.begin(); }
  auto end() { return commands_.end(); }
  auto begin() const { return commands_.cbegin(); }
  auto end() const { return commands_.cend(); }

 private:
  std::vector<std::unique_ptr<DrawCommand>> commands_;
};

}  // namespace scopewell
