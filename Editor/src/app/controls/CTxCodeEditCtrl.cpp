/*
 * Tells a model about each text change in two steps: its cause and range before the change, then
 * the whole new text after it. Keys, Cut, Paste and drops announce their cause themselves, and
 * OnModified fills in a cause for changes that nobody announced. The flags m_bExplicitCause,
 * m_bDragging and m_nMoveSteps tell OnModified which case it is in, so they must be set before the
 * control changes the text.
 */
#include "CTxCodeEditCtrl.h"

#include <cstring>

namespace editor
{
namespace
{
constexpr int kCodeFontPoints = 10;
// A drag move's deletion and insertion.
constexpr int kMoveSteps = 2;
} // namespace

CTxCodeEditCtrl::CTxCodeEditCtrl(wxWindow* parent, wxWindowID id) : wxStyledTextCtrl(parent, id)
{
    const wxFont font(wxFontInfo(kCodeFontPoints).FaceName("Courier New").Family(wxFONTFAMILY_TELETYPE));
    StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    // Copies the default style to the others, so it must follow the font setting.
    StyleClearAll();
    SetUseTabs(true);
    // Limits the notifications to text changes; styling and the like would otherwise reach
    // OnModified and be reported as edits.
    SetModEventMask(wxSTC_MOD_BEFOREINSERT | wxSTC_MOD_BEFOREDELETE | wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT);
    Bind(wxEVT_KEY_DOWN, &CTxCodeEditCtrl::OnKeyDown, this);
    Bind(wxEVT_STC_MODIFIED, &CTxCodeEditCtrl::OnModified, this);
    Bind(wxEVT_STC_START_DRAG, &CTxCodeEditCtrl::OnStartDrag, this);
    Bind(wxEVT_STC_DO_DROP, &CTxCodeEditCtrl::OnDoDrop, this);
    Bind(wxEVT_LEFT_DOWN, &CTxCodeEditCtrl::OnLeftDown, this);
}

int CTxCodeEditCtrl::GetCaretLine() const
{
    return LineFromPosition(GetSelectionStart());
}

void CTxCodeEditCtrl::OnStartDrag(wxStyledTextEvent& event)
{
    // The event names the dragged text and where it starts (positions count the document's UTF-8
    // bytes).
    m_bDragging = true;
    const auto start = static_cast<std::size_t>(event.GetPosition());
    m_DragSource = {start, start + std::strlen(event.GetDragText().utf8_str())};
    event.Skip();
}

void CTxCodeEditCtrl::OnDoDrop(wxStyledTextEvent& event)
{
    const auto at = static_cast<std::size_t>(event.GetPosition());
    // A drop inside the dragged text changes nothing.
    const bool inside = at > m_DragSource.start && at < m_DragSource.end;
    // A copy, or text dragged in from elsewhere, sets no move steps, and OnModified treats its
    // insertion as an ordinary change.
    if (m_bDragging && event.GetDragResult() == wxDragMove && !inside && m_DragSource.start < m_DragSource.end)
    {
        m_Model.OnBeforeChange(ECodeEditCause::Cut, m_DragSource);
        // Both ranges refer to the text before the move. Dragging bytes 10 to 15 to position 30
        // announces a cut of {10, 15} and a paste at {30, 30}.
        m_Model.OnBeforeChange(ECodeEditCause::Paste, {at, at});
        m_nMoveSteps = kMoveSteps;
    }
    m_bDragging = false;
    event.Skip();
}

void CTxCodeEditCtrl::OnLeftDown(wxMouseEvent& event)
{
    // A drag that ended elsewhere is over.
    m_bDragging = false;
    event.Skip();
}

void CTxCodeEditCtrl::OnKeyDown(wxKeyEvent& event)
{
    m_bDragging = false;
    if (event.GetKeyCode() == WXK_TAB && !event.ControlDown())
    {
        m_Model.OnBeforeChange(ECodeEditCause::ReplaceSelection, {static_cast<std::size_t>(GetSelectionStart()),
                                                                  static_cast<std::size_t>(GetSelectionEnd())});
        // The modification events arrive inside ReplaceSelection, so the flag has to surround the
        // call to keep OnModified from announcing a second cause.
        m_bExplicitCause = true;
        ReplaceSelection("\t");
        m_bExplicitCause = false;
        return; // swallowed: the focus stays
    }
    // Only announces the key; the skipped event lets the control do the deletion, whose
    // notifications then find the cause already set.
    if (event.GetKeyCode() == WXK_BACK || event.GetKeyCode() == WXK_DELETE)
        m_Model.OnBeforeChange(
            event.GetKeyCode() == WXK_BACK ? ECodeEditCause::BackspaceKey : ECodeEditCause::DeleteKey,
            {static_cast<std::size_t>(GetSelectionStart()), static_cast<std::size_t>(GetSelectionEnd())});
    event.Skip();
}

void CTxCodeEditCtrl::Cut()
{
    m_Model.OnBeforeChange(ECodeEditCause::Cut, {static_cast<std::size_t>(GetSelectionStart()),
                                                 static_cast<std::size_t>(GetSelectionEnd())});
    m_bExplicitCause = true;
    wxStyledTextCtrl::Cut();
    m_bExplicitCause = false;
}

void CTxCodeEditCtrl::Paste()
{
    m_Model.OnBeforeChange(ECodeEditCause::Paste, {static_cast<std::size_t>(GetSelectionStart()),
                                                   static_cast<std::size_t>(GetSelectionEnd())});
    m_bExplicitCause = true;
    wxStyledTextCtrl::Paste();
    m_bExplicitCause = false;
}

// Runs for both halves of a change: the "before" half may announce a cause and returns, the
// "after" half hands the result to the model.
void CTxCodeEditCtrl::OnModified(wxStyledTextEvent& event)
{
    const int type = event.GetModificationType();
    const bool before = (type & (wxSTC_MOD_BEFOREINSERT | wxSTC_MOD_BEFOREDELETE)) != 0;
    // For a move, m_nMoveSteps starts at 2. The before-delete returns without counting, the
    // deletion lowers it to 1 and returns, the before-insert returns, and the insertion lowers it
    // to 0 and goes on to report the whole move once.
    if (m_nMoveSteps > 0)
    {
        // The move was told to the model at the drop; its deletion waits for its insertion.
        if (before || --m_nMoveSteps > 0)
            return;
    }
    else if (before && m_bDragging && (type & wxSTC_MOD_BEFOREDELETE) != 0)
        m_bDragging = false; // the dragged text moved out to another window
    if (before)
    {
        // Changes not announced by a key, cut or paste of ours count as typed (insertions) or other.
        if (!m_bExplicitCause && m_Model.GetLastEditKind() == kEditNone)
        {
            const auto at = static_cast<std::size_t>(event.GetPosition());
            m_Model.OnBeforeChange((type & wxSTC_MOD_BEFOREINSERT) != 0 ? ECodeEditCause::Character
                                                                        : ECodeEditCause::Other,
                                   {at, at + static_cast<std::size_t>(event.GetLength())});
        }
        return;
    }
    // Read before OnChanged, so that it holds the kind under which this change was announced.
    m_nLastKind = m_Model.GetLastEditKind();
    m_LastLines = m_Model.OnChanged(GetText().ToStdString(), {static_cast<std::size_t>(GetSelectionStart()),
                                                              static_cast<std::size_t>(GetSelectionEnd())});
}

} // namespace editor
