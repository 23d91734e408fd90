// The tests' IEditorUi: answers each call from a queue of answers in call order and records the
// call (kind, texts, style). A call whose next answer is missing or of another kind is a broken
// test: it fails loudly (ZEL_CHECK) and answers cancel. A log sink, when set, receives one line
// per call ("MessageBox caption=... text=... buttons=... icon=..."), which is how a run of the
// real program under the test-only switch shows its dialogs to the test that drives it.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "IEditorUi.h"

namespace editor
{

struct ScriptedAnswer
{
    enum class Kind
    {
        Message,
        Prompt,
        File,
    };
    Kind kind = Kind::Message;
    EMsgAnswer button = EMsgAnswer::Ok; // Message
    bool cancel = false;                // Prompt, File
    std::string text;                   // Prompt: the entry; File: the path
};

struct RecordedUiCall
{
    ScriptedAnswer::Kind kind = ScriptedAnswer::Kind::Message;
    std::string caption;
    std::string text; // message text, prompt label, or file filters
    MessageStyle style;
    std::string defaultText; // prompt default, or file default name
    bool multiLineOrOpen = false;
};

class CScriptedEditorUi : public IEditorUi
{
public:
    void QueueMessageAnswer(EMsgAnswer button);
    void QueuePromptAnswer(const std::string& text);
    void QueueFileAnswer(const std::string& path);
    void QueueCancel(ScriptedAnswer::Kind kind);
    // Reads answers from text lines: "message ok|cancel|abort|retry|ignore|yes|no",
    // "prompt <text>", "file <path>", "cancel prompt", "cancel file". Lines of anything else are
    // skipped; false when the file cannot be read.
    bool LoadAnswers(const std::string& path);

    void SetLogSink(std::function<void(const std::string&)> sink) { m_Sink = std::move(sink); }

    const std::vector<RecordedUiCall>& GetCalls() const { return m_Calls; }
    std::size_t GetPendingAnswerCount() const { return m_Answers.size(); }

    EMsgAnswer MessageBox(const std::string& text, const std::string& caption, MessageStyle style) override;
    std::optional<std::string> Prompt(const std::string& caption, const std::string& label,
                                      const std::string& defaultText, bool multiLine) override;
    std::optional<std::string> ChooseFile(const FileRequest& request) override;

    // The log line of a call.
    static std::string DescribeCall(const RecordedUiCall& call);

private:
    bool TakeAnswer(ScriptedAnswer::Kind kind, ScriptedAnswer& answer);
    void Record(const RecordedUiCall& call);

    std::deque<ScriptedAnswer> m_Answers;
    std::vector<RecordedUiCall> m_Calls;
    std::function<void(const std::string&)> m_Sink;
};

const char* AnswerName(EMsgAnswer answer);
const char* ButtonsName(EMsgButtons buttons);
const char* IconName(EMsgIcon icon);

} // namespace editor
