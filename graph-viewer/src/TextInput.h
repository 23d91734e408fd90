// The text line the user types into the viewer and the labels made from it.
#pragma once

#include <deque>
#include <string>

namespace scopewell {

class TextInput {
 public:
  static constexpr size_t kMaxLength = 128;

  enum class Result { kChanged, kIgnored, kQuit };

  // Backspace removes the last character, Enter turns the line into the newest label,
  // Escape asks to quit, the grave accent is ignored, anything else is appended while the
  // line is shorter than 128 characters.
  Result key(unsigned char key);

  const std::string& line() const { return line_; }
  // Newest first.
  const std::deque<std::string>& labels() const { return labels_; }

 private:
  std::string line_;
  std::deque<std::string> labels_;
};

}  // namespace scopewell
