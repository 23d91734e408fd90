// Small helpers the thumbnail kinds share (not part of the kit's interface).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "IEditorUi.h"
#include "TxContentPack.h"
#include "zelArray.h"
#include "zelString.h"

namespace editor::thumbs
{

// The caption of the kinds' messages, and of their name prompts.
constexpr const char* kMessageCaption = "Editor";
constexpr const char* kPromptCaption = "Input";

// The names of a pack's category set, in key order.
std::vector<std::string> CategoryNames(const CTxContentPack::NameSet& set);
// The names of an array of newly allocated names, which are deleted.
std::vector<std::string> TakeNames(T_ZELArray<CZelString*>& names);
// The names as an array of newly allocated names (for the pack's Ensure* calls), and its release.
void MakeNameArray(const std::vector<std::string>& names, T_ZELArray<CZelString*>& out);
void FreeNameArray(T_ZELArray<CZelString*>& names);

std::string ToLower(std::string text);
// The item filter: name contains filter, both in lower case; true for an empty filter.
bool PassesItemFilter(const std::string& name, const std::string& filter);
// The category count's filter: name contains filter as typed; true for an empty filter.
bool PassesCountFilter(const std::string& name, const std::string& filter);

// An error or question box through the interface service.
void ShowError(const std::string& text);
bool AskYesNo(const std::string& text);

// Makes a folder the working directory for its life and restores the previous one on every path.
class CWorkingDirectoryScope
{
public:
    explicit CWorkingDirectoryScope(const std::filesystem::path& folder);
    ~CWorkingDirectoryScope();
    CWorkingDirectoryScope(const CWorkingDirectoryScope&) = delete;
    CWorkingDirectoryScope& operator=(const CWorkingDirectoryScope&) = delete;

private:
    std::filesystem::path m_previous;
};

} // namespace editor::thumbs
