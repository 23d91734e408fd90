/*
 * Turns what was entered in a text prompt into its result: a cancelled entry clears it, multi-line
 * text has its line ends and tail tidied, and single-line text passes unchanged.
 */
#include "CTxTextPrompt.h"

namespace editor
{
std::string FinishMultiLineText(const std::string& entered)
{
    std::string text;
    text.reserve(entered.size());
    for (std::size_t i = 0; i < entered.size(); ++i)
    {
        if (entered[i] != '\r')
            text += entered[i];
        else if (i + 1 >= entered.size() || entered[i + 1] != '\n')
            text += '\n'; // a lone carriage return; one before a line feed goes with it
    }
    // Runs after the carriage returns are converted, so those are trimmed too: "a \r\n\r\n" ends
    // as "a", and text of nothing but spaces and line ends becomes empty.
    const std::size_t last = text.find_last_not_of(" \n");
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

int FinishPrompt(const std::optional<std::string>& entered, bool multiLine, std::string& result)
{
    if (!entered)
    {
        result.clear();
        return kPromptCancel;
    }
    result = multiLine ? FinishMultiLineText(*entered) : *entered;
    return kPromptOk;
}

} // namespace editor
