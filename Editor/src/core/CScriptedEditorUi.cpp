/*
 * Answers the editor's dialogs from a script, so that code which opens message boxes, prompts and
 * file choosers runs without a person at the screen. Answers are queued by code or read from a
 * text file, and they wait in one queue shared by the three kinds of dialog. A dialog call is
 * first recorded and passed to the sink as one line of text, then takes the answer at the front of
 * the queue. The queue must therefore hold answers in the order in which the calls will come, kind
 * by kind.
 */
#include "CScriptedEditorUi.h"

#include <fstream>
#include <utility>

#include "zelCheck.h"

namespace editor
{
namespace
{
// LoadAnswers compares names against this list, so an answer left out here cannot be queued from a
// file.
constexpr EMsgAnswer kAllAnswers[] = {EMsgAnswer::Ok,     EMsgAnswer::Cancel, EMsgAnswer::Abort, EMsgAnswer::Retry,
                                      EMsgAnswer::Ignore, EMsgAnswer::Yes,    EMsgAnswer::No};

const char* KindName(ScriptedAnswer::Kind kind)
{
    switch (kind)
    {
    case ScriptedAnswer::Kind::Message: return "MessageBox";
    case ScriptedAnswer::Kind::Prompt: return "Prompt";
    case ScriptedAnswer::Kind::File: return "ChooseFile";
    }
    return "?";
}

// On a match, rest receives what follows the prefix, which may be empty. Otherwise rest keeps its
// content, so LoadAnswers can use one string for a chain of tests.
bool StartsWith(const std::string& text, const char* prefix, std::string& rest)
{
    const std::string p(prefix);
    if (text.compare(0, p.size(), p) != 0)
        return false;
    rest = text.substr(p.size());
    return true;
}

// Line breaks in a logged text are written as "\n" so that one call stays one log line.
std::string OneLine(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}
} // namespace

const char* AnswerName(EMsgAnswer answer)
{
    // Indexed by the enumerator's value, so the names must stay in the order of the enum.
    // LoadAnswers reads the same spellings.
    static constexpr const char* kNames[] = {"ok", "cancel", "abort", "retry", "ignore", "yes", "no"};
    return kNames[static_cast<int>(answer)];
}

const char* ButtonsName(EMsgButtons buttons)
{
    static constexpr const char* kNames[] = {"ok",          "okcancel", "abortretryignore",
                                             "yesnocancel", "yesno",    "retrycancel"};
    return kNames[static_cast<int>(buttons)];
}

const char* IconName(EMsgIcon icon)
{
    static constexpr const char* kNames[] = {"none", "information", "warning", "error", "question"};
    return kNames[static_cast<int>(icon)];
}

void CScriptedEditorUi::QueueMessageAnswer(EMsgAnswer button)
{
    ScriptedAnswer answer;
    answer.kind = ScriptedAnswer::Kind::Message;
    answer.button = button;
    m_Answers.push_back(answer);
}

void CScriptedEditorUi::QueuePromptAnswer(const std::string& text)
{
    ScriptedAnswer answer;
    answer.kind = ScriptedAnswer::Kind::Prompt;
    answer.text = text;
    m_Answers.push_back(answer);
}

void CScriptedEditorUi::QueueFileAnswer(const std::string& path)
{
    ScriptedAnswer answer;
    answer.kind = ScriptedAnswer::Kind::File;
    answer.text = path;
    m_Answers.push_back(answer);
}

void CScriptedEditorUi::QueueCancel(ScriptedAnswer::Kind kind)
{
    ScriptedAnswer answer;
    answer.kind = kind;
    answer.cancel = true;
    // MessageBox returns the button and does not look at the cancel flag, so the button must say
    // Cancel as well.
    answer.button = EMsgAnswer::Cancel;
    m_Answers.push_back(answer);
}

// Adds to the answers already queued. False means only that the file could not be opened; a line
// that fits none of the forms is passed over. "message yes" queues the Yes button and "prompt 12"
// queues the text "12", while a cancelled message box is written "message cancel".
bool CScriptedEditorUi::LoadAnswers(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        return false;
    std::string line;
    std::string rest;
    while (std::getline(file, line))
    {
        if (StartsWith(line, "message ", rest))
        {
            for (EMsgAnswer answer : kAllAnswers)
                if (rest == AnswerName(answer))
                    QueueMessageAnswer(answer);
        }
        else if (StartsWith(line, "prompt ", rest))
            QueuePromptAnswer(rest);
        else if (StartsWith(line, "file ", rest))
            QueueFileAnswer(rest);
        else if (line == "cancel prompt")
            QueueCancel(ScriptedAnswer::Kind::Prompt);
        else if (line == "cancel file")
            QueueCancel(ScriptedAnswer::Kind::File);
    }
    return true;
}

bool CScriptedEditorUi::TakeAnswer(ScriptedAnswer::Kind kind, ScriptedAnswer& answer)
{
    // Only the front answer counts. If it is of another kind it stays queued and the call fails,
    // even when a fitting answer waits behind it.
    const bool ready = !m_Answers.empty() && m_Answers.front().kind == kind;
    ZEL_CHECK(ready, "the scripted editor interface got a call with no answer of its kind queued: queue one first");
    if (!ready)
        return false;
    answer = m_Answers.front();
    m_Answers.pop_front();
    return true;
}

void CScriptedEditorUi::Record(const RecordedUiCall& call)
{
    m_Calls.push_back(call);
    if (m_Sink)
        m_Sink(DescribeCall(call));
}

std::string CScriptedEditorUi::DescribeCall(const RecordedUiCall& call)
{
    // The default text, and the flag for multiple lines or for opening, are left out of this line.
    // They can be read only from the recorded call.
    std::string line =
        std::string(KindName(call.kind)) + " caption=" + OneLine(call.caption) + " text=" + OneLine(call.text);
    if (call.kind == ScriptedAnswer::Kind::Message)
        line += std::string(" buttons=") + ButtonsName(call.style.buttons) + " icon=" + IconName(call.style.icon);
    return line;
}

EMsgAnswer CScriptedEditorUi::MessageBox(const std::string& text, const std::string& caption, MessageStyle style)
{
    RecordedUiCall call;
    call.kind = ScriptedAnswer::Kind::Message;
    call.caption = caption;
    call.text = text;
    call.style = style;
    // Recording comes before the answer is taken, so a call that finds no answer still shows up in
    // the record.
    Record(call);
    ScriptedAnswer answer;
    if (!TakeAnswer(ScriptedAnswer::Kind::Message, answer))
        return EMsgAnswer::Cancel;
    return answer.button;
}

std::optional<std::string> CScriptedEditorUi::Prompt(const std::string& caption, const std::string& label,
                                                     const std::string& defaultText, bool multiLine)
{
    RecordedUiCall call;
    call.kind = ScriptedAnswer::Kind::Prompt;
    call.caption = caption;
    call.text = label;
    call.defaultText = defaultText;
    call.multiLineOrOpen = multiLine;
    Record(call);
    ScriptedAnswer answer;
    // A missing answer looks like a cancel to the caller. An empty queued text is different: it
    // returns an empty string, not nullopt.
    if (!TakeAnswer(ScriptedAnswer::Kind::Prompt, answer) || answer.cancel)
        return std::nullopt;
    return answer.text;
}

std::optional<std::string> CScriptedEditorUi::ChooseFile(const FileRequest& request)
{
    RecordedUiCall call;
    call.kind = ScriptedAnswer::Kind::File;
    call.caption = request.caption;
    call.text = request.filters;
    call.defaultText = request.defaultName;
    call.multiLineOrOpen = request.open;
    Record(call);
    ScriptedAnswer answer;
    if (!TakeAnswer(ScriptedAnswer::Kind::File, answer) || answer.cancel)
        return std::nullopt;
    return answer.text;
}

} // namespace editor
