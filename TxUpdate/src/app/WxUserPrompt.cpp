/*
 * Shows the updater's messages and yes/no questions as modal wxWidgets boxes, turning UTF-8 text
 * into wxString and the prompt's icon into a style flag.
 */
#include "WxUserPrompt.h"

#include <wx/msgdlg.h>

namespace
{

long IconStyle(EPromptIcon icon)
{
    switch (icon)
    {
    case EPromptIcon::Error: return wxICON_ERROR;
    case EPromptIcon::Information: return wxICON_INFORMATION;
    case EPromptIcon::Question: return wxICON_QUESTION;
    case EPromptIcon::None: break;
    }
    return wxICON_NONE;
}

} // namespace

void WxUserPrompt::ShowMessage(const std::string& text, const std::string& caption, EPromptIcon icon)
{
    wxMessageDialog box(m_owner, wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | IconStyle(icon));
    box.ShowModal();
}

bool WxUserPrompt::AskYesNo(const std::string& text, const std::string& caption, EPromptIcon icon)
{
    wxMessageDialog box(m_owner, wxString::FromUTF8(text), wxString::FromUTF8(caption), wxYES_NO | IconStyle(icon));
    // Closing the box in another way than by Yes counts as a no.
    return box.ShowModal() == wxID_YES;
}
