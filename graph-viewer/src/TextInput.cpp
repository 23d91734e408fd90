/*
 * Edits the typed line one key at a time and tells the caller whether anything changed or the user
 * wants to quit.
 */
#include "TextInput.h"

namespace scopewell {

TextInput::Result TextInput::key(unsigned char key) {
  switch (key) {
    case 8:  // Backspace
      if (!line_.empty()) line_.pop_back();
      return Result::kChanged;
    case 13:  // Enter
      // An empty line becomes a label too.
      labels_.push_front(line_);
      line_.clear();
      return Result::kChanged;
    case 27:
      return Result::kQuit;
    case 96:
      return Result::kIgnored;
    default:
      if (line_.size() >= kMaxLength) return Result::kIgnored;
      line_ += static_cast<char>(key);
      return Result::kChanged;
  }
}

}  // namespace scopewell
