// Every message box, text prompt and file dialog of the editor passes through one IEditorUi:
// the program installs CWxEditorUi (wxWidgets dialogs), tests install CScriptedEditorUi, which
// answers from a queue and records what was asked. Dialog texts are read here, never from the
// pixels of a message box. The service is used on the interface thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace editor
{

enum class EMsgButtons
{
    Ok,
    OkCancel,
    AbortRetryIgnore,
    YesNoCancel,
    YesNo,
    RetryCancel,
};

enum class EMsgIcon
{
    None,
    Information,
    Warning,
    Error,
    Question,
};

// The button a message box was closed with.
enum class EMsgAnswer
{
    Ok,
    Cancel,
    Abort,
    Retry,
    Ignore,
    Yes,
    No,
};

struct MessageStyle
{
    EMsgButtons buttons = EMsgButtons::Ok;
    EMsgIcon icon = EMsgIcon::None;
};

// A file dialog's request. filters is "display text|pattern|display text|pattern"; an empty
// folder or name leaves the dialog's own choice; extension (without a dot) is added to a name
// typed without one, empty for none.
struct FileRequest
{
    bool open = true;
    std::string caption;
    std::string filters;
    std::string folder;
    std::string defaultName;
    std::string extension;
};

class IEditorUi
{
public:
    virtual ~IEditorUi() = default;
    // Modal; the button pressed.
    virtual EMsgAnswer MessageBox(const std::string& text, const std::string& caption, MessageStyle style) = 0;
    // The entered text, or nothing when cancelled.
    virtual std::optional<std::string> Prompt(const std::string& caption, const std::string& label,
                                              const std::string& defaultText, bool multiLine) = 0;
    // The chosen path, or nothing when cancelled.
    virtual std::optional<std::string> ChooseFile(const FileRequest& request) = 0;
};

// The editor's service: installed once by the program (or a test) before any window opens; the
// previous one is returned. GetEditorUi checks that one is installed.
std::unique_ptr<IEditorUi> SetEditorUi(std::unique_ptr<IEditorUi> ui);
IEditorUi& GetEditorUi();
bool HasEditorUi();

// The test-only switch of the real program: when this variable names a file of answers, the
// program installs a CScriptedEditorUi over it that writes each call to the editor's log.
constexpr const char* kScriptedUiVariable = "TX_EDITOR_SCRIPTED_UI";

} // namespace editor
