/*
 * Feeds key codes to TextInput one at a time and checks the line being edited, the finished labels
 * and the returned results.
 */
#include <gtest/gtest.h>

#include "TextInput.h"

namespace scopewell {
namespace {

TEST(TextInput, TypingEditingAndLabels) {
  TextInput input;
  for (char c : std::string("abc")) EXPECT_EQ(TextInput::Result::kChanged, input.key(c));
  EXPECT_EQ(TextInput::Result::kIgnored, input.key(96));
  input.key(8);
  EXPECT_EQ("ab", input.line());
  input.key(13);
  input.key('z');
  input.key(13);
  EXPECT_EQ("", input.line());
  ASSERT_EQ(2u, input.labels().size());
  // The newest label comes first: "z" was entered after "ab".
  EXPECT_EQ("z", input.labels()[0]);
  EXPECT_EQ("ab", input.labels()[1]);
  input.key(8);  // on an empty line
  EXPECT_EQ("", input.line());
  EXPECT_EQ(TextInput::Result::kQuit, input.key(27));
}

TEST(TextInput, The129thCharacterIsDropped) {
  TextInput input;
  for (int i = 0; i < 128; ++i) input.key('a' + i % 26);
  EXPECT_EQ(TextInput::Result::kIgnored, input.key('!'));
  EXPECT_EQ(128u, input.line().size());
  // The last accepted i is 127, and 127 % 26 = 23 steps from 'a' is 'x'.
  EXPECT_EQ('x', input.line().back());
  input.key(8);
  EXPECT_EQ(TextInput::Result::kChanged, input.key('!'));
  EXPECT_EQ('!', input.line().back());
}

}  // namespace
}  // namespace scopewell
