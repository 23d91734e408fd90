/*
 * Answers requests for message boxes, text prompts and file names with modal wx dialogs. Each call
 * turns its UTF-8 strings and plain enums or structs into wx strings and style bits, blocks until
 * the user is done, and turns the result back. A cancelled prompt or file choice gives no value,
 * which keeps it apart from an accepted empty text.
 */
#include "CWxEditorUi.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include "CTxTextPrompt.h"

namespace editor
{
namespace
{
wxString Text(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

long ButtonStyle(EMsgButtons buttons)
{
    switch (buttons)
    {
    case EMsgButtons::OkCancel: return wxOK | wxCANCEL;
    case EMsgButtons::YesNoCancel: return wxYES_NO | wxCANCEL;
    case EMsgButtons::YesNo: return wxYES_NO;
    // The two retry sets get wxOK only as a filler: MessageBox puts other button bits in its
    // place.
    case EMsgButtons::AbortRetryIgnore:
    case EMsgButtons::RetryCancel:
    case EMsgButtons::Ok: break;
    }
    return wxOK;
}

long IconStyle(EMsgIcon icon)
{
    switch (icon)
    {
    case EMsgIcon::Information: return wxICON_INFORMATION;
    case EMsgIcon::Warning: return wxICON_WARNING;
    case EMsgIcon::Error: return wxICON_ERROR;
    case EMsgIcon::Question: return wxICON_QUESTION;
    case EMsgIcon::None: break;
    }
    return 0;
}

wxWindow* Parent()
{
    // Null, when there is no application object or top window, gives a dialog without a parent.
    return wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
}
} // namespace

// wx has no abort/retry/ignore or retry/cancel set: those show relabelled buttons of the sets it has
// (Yes/No/Cancel and OK/Cancel), mapped back here.
EMsgAnswer CWxEditorUi::MessageBox(const std::string& text, const std::string& caption, MessageStyle style)
{
    long buttons = ButtonStyle(style.buttons);
    if (style.buttons == EMsgButtons::AbortRetryIgnore)
        buttons = wxYES_NO | wxCANCEL;
    else if (style.buttons == EMsgButtons::RetryCancel)
        buttons = wxOK | wxCANCEL;
    wxMessageDialog dialog(Parent(), Text(text), Text(caption), buttons | IconStyle(style.icon));
    // Abort takes the Yes button, Retry the No button and Ignore the Cancel button, so a press on
    // Retry comes back as wxID_NO and is answered as Retry.
    if (style.buttons == EMsgButtons::AbortRetryIgnore)
        dialog.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
    else if (style.buttons == EMsgButtons::RetryCancel)
        dialog.SetOKCancelLabels("&Retry", wxID_CANCEL);
    const int result = dialog.ShowModal();
    if (style.buttons == EMsgButtons::AbortRetryIgnore)
        return result == wxID_YES ? EMsgAnswer::Abort : result == wxID_NO ? EMsgAnswer::Retry : EMsgAnswer::Ignore;
    // Any result but wxID_OK counts as Cancel.
    if (style.buttons == EMsgButtons::RetryCancel)
        return result == wxID_OK ? EMsgAnswer::Retry : EMsgAnswer::Cancel;
    switch (result)
    {
    case wxID_YES: return EMsgAnswer::Yes;
    case wxID_NO: return EMsgAnswer::No;
    case wxID_CANCEL: return EMsgAnswer::Cancel;
    default: return EMsgAnswer::Ok;
    }
}

std::optional<std::string> CWxEditorUi::Prompt(const std::string& caption, const std::string& label,
                                               const std::string& defaultText, bool multiLine)
{
    long style = wxTextEntryDialogStyle;
    if (multiLine)
        style |= wxTE_MULTILINE;
    // wx takes the message before the caption, the reverse of this method's own parameter order.
    wxTextEntryDialog dialog(Parent(), Text(label), Text(caption), Text(defaultText), style);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    std::string result;
    FinishPrompt(std::string(dialog.GetValue().utf8_str()), multiLine, result);
    return result;
}

std::optional<std::string> CWxEditorUi::ChooseFile(const FileRequest& request)
{
    const long style = request.open ? (wxFD_OPEN | wxFD_FILE_MUST_EXIST) : (wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    wxFileDialog dialog(Parent(), Text(request.caption), Text(request.folder), Text(request.defaultName),
                        Text(ToWxWildcard(request.filters)), style);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    std::string path(dialog.GetPath().utf8_str());
    const std::size_t slash = path.find_last_of('/');
    // Only the part after the last '/' is searched for a dot: with the extension "abc",
    // "/maps.old/level" becomes "/maps.old/level.abc", while "/maps/level.v2" stays as it is.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!request.extension.empty() && name.find('.') == std::string::npos)
        path += "." + request.extension;
    return path;
}

std::string ToWxWildcard(const std::string& filters)
{
    // For example "Level|*.abc||" loses both closing bars and becomes "Level|*.abc"; an empty
    // text, or one of bars alone, gives "*".
    std::string wildcard = filters;
    // The stored form may end in "||"; wx wants no empty trailing pair.
    while (!wildcard.empty() && wildcard.back() == '|')
        wildcard.pop_back();
    return wildcard.empty() ? std::string("*") : wildcard;
}

} // namespace editor
