// Message boxes and questions drawn by wxWidgets, owned by the updater window.
#pragma once

#include "IUserPrompt.h"

class wxWindow;

class WxUserPrompt : public IUserPrompt
{
public:
    explicit WxUserPrompt(wxWindow* owner) : m_owner(owner) {}
    void ShowMessage(const std::string& text, const std::string& caption, EPromptIcon icon) override;
    bool AskYesNo(const std::string& text, const std::string& caption, EPromptIcon icon) override;

private:
    wxWindow* m_owner;
};
