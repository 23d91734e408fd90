#include "CTxCodeEditCtrl.h"

namespace editor
{
namespace
{
constexpr int kCodeFontPoints = 10;
}

CTxCodeEditCtrl::CTxCodeEditCtrl(wxWindow* parent, wxWindowID id) : wxStyledTextCtrl(parent, id)
{
    const wxFont font(wxFontInfo(kCodeFontPoints).FaceName("Courier New").Family(wxFONTFAMILY_TELETYPE));
    StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    StyleClearAll();
    SetUseTabs(true);
    SetModEventMask(wxSTC_MOD_BEFOREINSERT | wxSTC_MOD_BEFOREDELETE | wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT);
    Bind(wxEVT_KEY_DOWN, &CTxCodeEditCtrl::OnKeyDown, this);
    Bind(wxEVT_STC_MODIFIED, &CTxCodeEditCtrl::OnModified, this);
}

int CTxCodeEditCtrl::GetCaretLine() const
{
    return LineFromPosition(GetSelectionStart());
}

void CTxCodeEditCtrl::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_TAB && !event.ControlDown())
    {
        m_Model.OnBeforeChange(ECodeEditCause::ReplaceSelection, {static_cast<std::size_t>(GetSelectionStart()),
                                                                  static_cast<std::size_t>(GetSelectionEnd())});
        m_bExplicitCause = true;
        ReplaceSelection("\t");
        m_bExplicitCause = false;
        return; // swallowed: the focus stays
    }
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

void CTxCodeEditCtrl::OnModified(wxStyledTextEvent& event)
{
    const int type = event.GetModificationType();
    if ((type & (wxSTC_MOD_BEFOREINSERT | wxSTC_MOD_BEFOREDELETE)) != 0)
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
    m_LastLines = m_Model.OnChanged(GetText().ToStdString(), {static_cast<std::size_t>(GetSelectionStart()),
                                                              static_cast<std::size_t>(GetSelectionEnd())});
}

} // namespace editor
