// The text rules of the editor's "Input" prompts (one line or several), apart from their dialog:
// the interface service asks, these rules turn its answer into the caller's result.
#pragma once

#include <optional>
#include <string>

namespace editor
{
// The prompts' result codes, as a dialog's.
constexpr int kPromptOk = 1;
constexpr int kPromptCancel = 2;

// The caption every prompt shows.
constexpr const char* kPromptCaption = "Input";

// A multi-line entry's result: each line break (carriage return and line feed together, or either
// alone) becomes one line feed, then trailing spaces and line breaks go; leading ones stay.
std::string FinishMultiLineText(const std::string& entered);

// What a prompt leaves: on Cancel (no answer) an empty result and kPromptCancel; on OK the entry,
// multi-line entries finished as above, and kPromptOk. A single-line entry is kept as entered.
int FinishPrompt(const std::optional<std::string>& entered, bool multiLine, std::string& result);

} // namespace editor
