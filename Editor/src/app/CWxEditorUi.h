// The program's IEditorUi: wxWidgets message boxes, text prompts and file dialogs over the main
// frame (or no parent before it exists). Interface thread.
#pragma once

#include "IEditorUi.h"

namespace editor
{

class CWxEditorUi : public IEditorUi
{
public:
    EMsgAnswer MessageBox(const std::string& text, const std::string& caption, MessageStyle style) override;
    std::optional<std::string> Prompt(const std::string& caption, const std::string& label,
                                      const std::string& defaultText, bool multiLine) override;
    std::optional<std::string> ChooseFile(const FileRequest& request) override;
};

// The wx wildcard of a filter text ("text|pattern|text|pattern"): the same form, with the
// patterns' ";" separators kept (wx takes both).
std::string ToWxWildcard(const std::string& filters);

} // namespace editor
