// The editor's file-name question for opening and saving documents (the document manager's
// prompt): the name proposed, the filters and the extension forced by the editor mode, and the
// replace question for an existing file. Through the interface service; interface thread.
#pragma once

#include <string>

namespace editor
{

constexpr const char* kOpenFilter = "Domino Sets (.set)|*.set|All Files (*.*)|*.*||";
constexpr const char* kLevelSaveFilter = "Domino Sets (*.set)|*.set|All Files (*.*)|*.*||";
constexpr const char* kPackSaveFilter = "Content Packs (*.ats)|*.ats|All Files (*.*)|*.*||";
constexpr const char* kUntitledFileName = "untitled.set";

// fileName in: the proposed name (empty or without a folder: "untitled.set" in the editor's User
// folder); out: the chosen path. editorMode picks the save filter and extension (1 ".set",
// 2 ".ats", others none). False when cancelled or when replacing an existing file is declined.
bool PromptFileName(std::string& fileName, bool open, int editorMode);

} // namespace editor
