/*
 * Shows Lua scripts in notebook tabs and carries out the view calls that CLuaEditPane makes. Tab n
 * displays m_Editors[n], and editors are kept and reused when tabs are removed, so an index stays
 * good for the pane's life. Control runs both ways: the rules drive the widgets through the
 * ILuaPaneView methods, and a tab picked by hand returns to them through OnTabChanged. m_bChanging
 * separates the two, so the pane's own tab changes do not come back as picks.
 */
#include "CLuaBaseDlg.h"

#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "CTxCodeEditCtrl.h"
#include "EditorWxShared.h"

namespace editor
{

namespace
{
constexpr int kPaneFontPoints = 8;
const wxColour kSilver(192, 192, 192);
// Every style the Lua lexer uses, and the default one.
constexpr int kLastLexerStyle = 31;

// Sets the flag for a scope and puts back the earlier value rather than false, so an inner guard
// that ends does not clear the flag for an outer one.
class CChangeGuard
{
public:
    explicit CChangeGuard(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~CChangeGuard() { m_flag = m_old; }

private:
    bool& m_flag;
    bool m_old;
};

wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}
} // namespace

CLuaBaseDlg::CLuaBaseDlg(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    m_pTabs = new wxNotebook(this, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pTabs, 1, wxEXPAND);
    SetSizer(sizer);
    m_pTabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CLuaBaseDlg::OnTabChanged, this);
    Bind(wxEVT_CHAR_HOOK, &CLuaBaseDlg::OnCharHook, this);
    m_pPane = std::make_unique<CLuaEditPane>(*this);
}

CLuaBaseDlg::~CLuaBaseDlg() = default;

CTxCodeEditCtrl* CLuaBaseDlg::GetEditor(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_Editors.size() ? m_Editors[static_cast<std::size_t>(index)]
                                                                            : nullptr;
}

void CLuaBaseDlg::EnsureEditors(std::size_t count)
{
    const wxFont font(wxFontInfo(kPaneFontPoints).FaceName("Courier").Family(wxFONTFAMILY_TELETYPE));
    // Grows the list and never shrinks it: with ten editors, a request for 12 adds two and a
    // request for 3 adds none.
    while (m_Editors.size() < count)
    {
        auto* edit = new CTxCodeEditCtrl(m_pTabs, wxID_ANY);
        edit->StyleSetFont(wxSTC_STYLE_DEFAULT, font);
        // Copies the default style to all the others, so the font has to be set before it and any
        // other styling has to come after it.
        edit->StyleClearAll();
        AddLuaKeywords(*edit);
        // Governs line ends typed from now on; text that is loaded keeps the line ends it has.
        edit->SetEOLMode(wxSTC_EOL_CR);
        edit->Hide();
        m_Editors.push_back(edit);
    }
}

void CLuaBaseDlg::AppendTab(const std::string& title)
{
    const CChangeGuard guard(m_bChanging);
    // The new tab's index is the present page count. With two tabs open it is 2, which takes at
    // least three editors.
    const std::size_t index = m_pTabs->GetPageCount();
    EnsureEditors(index + 1);
    // GTK's notebook switches only to pages whose widget is shown; unselected pages it hides itself.
    m_Editors[index]->Show();
    m_pTabs->AddPage(m_Editors[index], FromUtf8(title), false);
}

void CLuaBaseDlg::DeleteAllTabs()
{
    const CChangeGuard guard(m_bChanging);
    // RemovePage detaches a page without destroying its window, unlike DeletePage, which is what
    // lets m_Editors keep its pointers.
    while (m_pTabs->GetPageCount() > 0)
        m_pTabs->RemovePage(m_pTabs->GetPageCount() - 1);
    for (CTxCodeEditCtrl* edit : m_Editors)
        edit->Hide();
}

std::string CLuaBaseDlg::GetTabTitle(int tab)
{
    if (tab < 0 || static_cast<std::size_t>(tab) >= m_pTabs->GetPageCount())
        return {};
    return m_pTabs->GetPageText(static_cast<std::size_t>(tab)).utf8_string();
}

void CLuaBaseDlg::ShowTab(int tab)
{
    if (tab < 0 || static_cast<std::size_t>(tab) >= m_pTabs->GetPageCount())
        return;
    const CChangeGuard guard(m_bChanging);
    m_Editors[static_cast<std::size_t>(tab)]->Show();
    // ChangeSelection raises no page-changed event, whereas SetSelection would.
    m_pTabs->ChangeSelection(static_cast<std::size_t>(tab));
    m_Editors[static_cast<std::size_t>(tab)]->SetFocus();
}

std::string CLuaBaseDlg::GetText(int editor)
{
    CTxCodeEditCtrl* edit = GetEditor(editor);
    return edit != nullptr ? edit->GetText().utf8_string() : std::string();
}

void CLuaBaseDlg::SetText(int editor, const std::string& text)
{
    if (CTxCodeEditCtrl* edit = GetEditor(editor))
    {
        // A read-only control ignores text changes, even those made by code, so the lock is lifted
        // for the replacement and then restored.
        const bool readOnly = edit->GetReadOnly();
        edit->SetReadOnly(false);
        edit->SetText(FromUtf8(text));
        edit->SetReadOnly(readOnly);
    }
}

TxTextRange CLuaBaseDlg::GetSelection(int editor)
{
    CTxCodeEditCtrl* edit = GetEditor(editor);
    if (edit == nullptr)
        return {0, 0};
    // Positions count bytes of the UTF-8 text, not characters, so they fit the string GetText
    // returns: an "é" before the selection moves it by two.
    return {static_cast<std::size_t>(edit->GetSelectionStart()), static_cast<std::size_t>(edit->GetSelectionEnd())};
}

void CLuaBaseDlg::SetSelection(int editor, std::size_t start, std::size_t end)
{
    if (CTxCodeEditCtrl* edit = GetEditor(editor))
        edit->SetSelection(static_cast<long>(start), static_cast<long>(end));
}

void CLuaBaseDlg::InsertText(int editor, std::size_t at, const std::string& text)
{
    // Unlike SetText this leaves the lock alone, so a read-only editor stays unchanged.
    if (CTxCodeEditCtrl* edit = GetEditor(editor))
        edit->InsertText(static_cast<long>(at), FromUtf8(text));
}

void CLuaBaseDlg::SetReadOnly(int editor, bool readOnly)
{
    CTxCodeEditCtrl* edit = GetEditor(editor);
    if (edit == nullptr)
        return;
    edit->SetReadOnly(readOnly);
    const wxColour background = readOnly ? kSilver : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    // Each style has its own background, and changing the default one does not reach the others.
    // The default style's number lies above this range, so it is set separately below.
    for (int style = 0; style <= kLastLexerStyle; ++style)
        edit->StyleSetBackground(style, background);
    edit->StyleSetBackground(wxSTC_STYLE_DEFAULT, background);
}

void CLuaBaseDlg::OnTabChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    // Notebook events travel up through parent windows, so one from a notebook nested inside a
    // page could arrive here too.
    if (m_bChanging || event.GetEventObject() != m_pTabs)
        return;
    m_pPane->SelectTab(event.GetSelection());
}

void CLuaBaseDlg::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
    {
        // The focused editor still gets its key (a new line); the host never sees it.
        event.DoAllowNextEvent();
        return;
    }
    event.Skip();
}

} // namespace editor
