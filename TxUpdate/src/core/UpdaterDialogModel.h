// What the updater window shows, kept apart from any toolkit: the status line, the file rows
// with their progress, and whether the window has been told to close. The window hands every
// worker message to Handle; message boxes and questions go to the prompt.
#pragma once

#include <string>
#include <vector>

#include "IUserPrompt.h"
#include "UpdaterMessages.h"

class UpdaterDialogModel
{
public:
    struct Row
    {
        std::string name;
        std::string sizeText; // "%d bytes"
        int progress = -1;    // -1 until the row's progress bar exists
    };

    explicit UpdaterDialogModel(IUserPrompt& prompt) : m_prompt(prompt) {}

    // Returns the answer for the sender (1 for a yes to a question, 0 otherwise).
    long Handle(const UpdaterMessage& message);

    const std::string& Status() const { return m_status; }
    const std::vector<Row>& Rows() const { return m_rows; }
    bool CloseRequested() const { return m_closeRequested; }

    static const char* const kCaption; // "Tumblix Updater"

private:
    IUserPrompt& m_prompt;
    std::string m_status = "Status";
    std::vector<Row> m_rows;
    bool m_closeRequested = false;
};
