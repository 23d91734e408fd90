// Message boxes and yes/no questions: the window shows them through this one interface, so a
// test can answer them and a toolkit can draw them.
#pragma once

#include <string>

#include "UpdaterMessages.h"

class IUserPrompt
{
public:
    virtual ~IUserPrompt() = default;
    virtual void ShowMessage(const std::string& text, const std::string& caption, EPromptIcon icon) = 0;
    // True for yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption, EPromptIcon icon) = 0;
};
