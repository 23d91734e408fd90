// The code edit control of the script, shader and multi-line text dialogs: a wxStyledTextCtrl in
// a fixed-pitch font (Courier New, 10 points) where Tab inserts a real tab and keeps the focus
// (Ctrl+Tab is left to the dialog), over a CTxCodeEditModel that its modification events feed:
// each change's kind and the whole lines it touched. Interface thread only.
#pragma once

#include <wx/stc/stc.h>

#include "CTxCodeEditModel.h"

namespace editor
{
class CTxCodeEditCtrl : public wxStyledTextCtrl
{
public:
    CTxCodeEditCtrl(wxWindow* parent, wxWindowID id);

    CTxCodeEditModel& GetModel() { return m_Model; }
    // The zero-based line of the selection start.
    int GetCaretLine() const;
    // The whole lines the last change touched.
    TxTextRange GetLastChangedLines() const { return m_LastLines; }

    void OnKeyDown(wxKeyEvent& event);
    void OnModified(wxStyledTextEvent& event);

    // Cut and paste are told to the model before they change the text.
    void Cut() override;
    void Paste() override;

private:
    CTxCodeEditModel m_Model;
    TxTextRange m_LastLines{0, 0};
    bool m_bExplicitCause = false; // a cut or paste told the model already
};

} // namespace editor
