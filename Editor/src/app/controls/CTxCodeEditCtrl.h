// The code edit control of the script, shader and multi-line text dialogs: a wxStyledTextCtrl in
// a fixed-pitch font (Courier New, 10 points) where Tab inserts a real tab and keeps the focus
// (Ctrl+Tab is left to the dialog), over a CTxCodeEditModel that its modification events feed:
// each change's kind and the whole lines it touched. Text dragged within the control and dropped
// as a move is told to the model as a cut of the dragged range followed by a paste at the drop,
// and its deletion and insertion are reported as one change (kind 7). Interface thread only.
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
    // The whole lines the last change touched, and the kind it was reported with.
    TxTextRange GetLastChangedLines() const { return m_LastLines; }
    int GetLastChangeKind() const { return m_nLastKind; }

    void OnKeyDown(wxKeyEvent& event);
    void OnModified(wxStyledTextEvent& event);
    // A drag of the selection starts here; a drop lands here (a move of text dragged from here
    // outside the dragged range becomes the cut and paste).
    void OnStartDrag(wxStyledTextEvent& event);
    void OnDoDrop(wxStyledTextEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    // Cut and paste are told to the model before they change the text.
    void Cut() override;
    void Paste() override;

private:
    CTxCodeEditModel m_Model;
    TxTextRange m_LastLines{0, 0};
    bool m_bExplicitCause = false; // a cut or paste told the model already
    int m_nLastKind = kEditNone;
    bool m_bDragging = false; // a drag started here and has not dropped here
    TxTextRange m_DragSource{0, 0};
    // The modifications of a drag move still to come (its deletion, then its insertion), which
    // make one change.
    int m_nMoveSteps = 0;
};

} // namespace editor
