/*
 * Turns worker messages into dialog state: errors, results and questions go to m_prompt, while
 * status, file rows and the close request are stored in members. Handle returns 0 except for a
 * question answered yes.
 */
#include "UpdaterDialogModel.h"

const char* const UpdaterDialogModel::kCaption = "Tumblix Updater";

long UpdaterDialogModel::Handle(const UpdaterMessage& message)
{
    switch (message.id)
    {
    case WM_UPDATER_ERROR: m_prompt.ShowMessage(message.text, kCaption, EPromptIcon::Error); break;
    case WM_UPDATER_UPTODATE:
        m_prompt.ShowMessage("No new files are available. You are up to date!", kCaption, EPromptIcon::Information);
        break;
    case WM_UPDATER_DONE:
        m_prompt.ShowMessage("The update completed successfully!", kCaption, EPromptIcon::Information);
        break;
    case WM_UPDATER_STATUS: m_status = message.text; break;
    // Rows are addressed by arrival order: the third file added is the one a progress message
    // names with wParam 2. Its progress stays -1 until such a message comes.
    case WM_UPDATER_ADDFILE: m_rows.push_back(Row{message.text, std::to_string(message.lParam) + " bytes", -1}); break;
    case WM_UPDATER_PROGRESS:
        // Negative rows (the self-update) and rows the list does not have show nothing.
        if (message.wParam >= 0 && static_cast<size_t>(message.wParam) < m_rows.size())
            m_rows[static_cast<size_t>(message.wParam)].progress = static_cast<int>(message.lParam);
        break;
    case WM_UPDATER_QUESTION: return m_prompt.AskYesNo(message.text, message.caption, message.icon) ? 1 : 0;
    case WM_UPDATER_CLOSE: m_closeRequested = true; break;
    default: break;
    }
    return 0;
}
