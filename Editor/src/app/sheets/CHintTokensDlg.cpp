// The hint tokens page and its one-pair dialog (see the header).
#include "CHintTokensDlg.h"

#include <wx/button.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "CTxListCtrl.h"
#include "EditorShared.h"
#include "IEditorUi.h"
#include "Preferences.h"
#include "TxBasicDominoSet.h"

namespace editor
{
namespace
{
constexpr int kColumnWidth = 119;
constexpr int kMargin = 10;
constexpr int kTextWidth = 560;
constexpr int kListTop = 150;
// Comes to 258 pixels: two columns of 119 and 20 over. InitPage derives the left edge of its
// button column from it, 10 + 258 + 10 = 278, so widening a column moves the buttons too.
constexpr int kListWidth = 2 * kColumnWidth + 20;
constexpr int kListHeight = 200;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 6;
constexpr int kDialogWidth = 300;
constexpr int kDialogHeight = 150;
constexpr int kFieldLeft = 130;
constexpr int kFieldWidth = 140;
constexpr int kRowHeight = 26;

constexpr const char* kExplanation[] = {
    "You can award hint tokens to players based on how quickly they can solve a puzzle.",
    "The list below contains all combinations of times to beat (in seconds), and the number of hint coins "
    "rewarded for each. If a player solves a puzzle faster than any time listed, then they will win all the "
    "coins that can be earned.",
    "A time to beat of 0 seconds means the player will earn the hint token simply by solving the puzzle.",
};
} // namespace

CHintTokenChangeDlg::CHintTokenChangeDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, kTokenDialogCaption, wxDefaultPosition, wxSize(kDialogWidth, kDialogHeight))
{
    // The filter only keeps other characters from being typed; it sets no upper limit and lets a
    // field be emptied, so TryAccept still has to parse both texts. Each field keeps its own
    // clone, so this local may go at the end of the constructor.
    const wxTextValidator digits(wxFILTER_DIGITS);
    new wxStaticText(this, wxID_ANY, "Time to beat (s)", wxPoint(kMargin, kMargin + 4));
    m_pTime = new wxTextCtrl(this, kTimeId, "0", wxPoint(kFieldLeft, kMargin), wxSize(kFieldWidth, -1), 0, digits);
    new wxStaticText(this, wxID_ANY, "Tokens Awarded", wxPoint(kMargin, kMargin + kRowHeight + 8));
    m_pTokens = new wxTextCtrl(this, kTokensId, "0", wxPoint(kFieldLeft, kMargin + kRowHeight + 4),
                               wxSize(kFieldWidth, -1), 0, digits);
    auto* ok = new wxButton(this, wxID_OK, "OK", wxPoint(kDialogWidth - 2 * (kButtonWidth + kButtonGap), 80),
                            wxSize(kButtonWidth, kButtonHeight));
    new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(kDialogWidth - kButtonWidth - kButtonGap, 80),
                 wxSize(kButtonWidth, kButtonHeight));
    // The handler does not skip the event, so wxDialog's own OK handling does not run and a
    // refused pair leaves the dialog open. IsModal is asked because EndModal is valid only during
    // a modal run.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (TryAccept() && IsModal())
            EndModal(wxID_OK);
    });
}

void CHintTokenChangeDlg::SetInitialTime(std::uint32_t seconds)
{
    m_pTime->ChangeValue(std::to_string(seconds));
}

void CHintTokenChangeDlg::SetInitialTokens(std::uint32_t tokens)
{
    m_pTokens->ChangeValue(std::to_string(tokens));
}

// Checks in two steps: both texts must parse as unsigned numbers, then the token count must pass
// CheckTokenCount. The time has no range check of its own, so 0 is accepted. m_Pair is written
// only after both steps: "60" and "3" store {60, 3}, while "60" and "11" stop at the count and
// leave the earlier pair in place.
bool CHintTokenChangeDlg::TryAccept()
{
    const std::optional<std::uint32_t> time = ParseUnsigned(m_pTime->GetValue().utf8_string());
    const std::optional<std::uint32_t> tokens = ParseUnsigned(m_pTokens->GetValue().utf8_string());
    if (!time || !tokens)
    {
        GetEditorUi().MessageBox(kNotUnsignedText, kTokenDialogCaption, {EMsgButtons::Ok, EMsgIcon::Error});
        return false;
    }
    if (const std::optional<std::string> refusal = CheckTokenCount(*tokens))
    {
        GetEditorUi().MessageBox(*refusal, kTokenDialogCaption, {EMsgButtons::Ok, EMsgIcon::Error});
        return false;
    }
    m_Pair = {*time, *tokens};
    return true;
}

CHintTokensDlg::CHintTokensDlg(ILevelSheetHost& host) : CChildDlg(kTemplateId), m_Host(host), m_RunDialog(RunPairDialog)
{
    m_List.SetNotify([this](const TxListNotification& n) { OnListNotify(n); });
}

// The dialog lives on the stack for one run. The initial values are copied into its fields before
// it is shown, and the accepted pair is returned by value, so nothing refers to the dialog
// afterwards. Any result other than OK, such as closing the window, counts as no pair.
std::optional<HintTokenPair> CHintTokensDlg::RunPairDialog(wxWindow* parent, const HintTokenPair& initial)
{
    CHintTokenChangeDlg dialog(parent);
    dialog.SetInitialTime(initial.seconds);
    dialog.SetInitialTokens(initial.tokens);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetPair();
}

bool CHintTokensDlg::InitPage()
{
    wxPanel* page = GetWindow();
    // The height of 130 is provisional: the frame is made before its texts, whose wrapped heights
    // are not known yet, and is resized below once they are.
    auto* frame =
        new wxStaticBox(page, wxID_ANY, "", wxPoint(kMargin, kMargin / 2), wxSize(kTextWidth + 2 * kMargin, 130));
    int top = 2 * kMargin;
    for (const char* text : kExplanation)
    {
        auto* label = new wxStaticText(page, wxID_ANY, text, wxPoint(2 * kMargin, top));
        // Wrapping has to come before the height is read, since it may turn one line into several
        // and the next text is placed below the result.
        label->Wrap(kTextWidth);
        top += label->GetSize().GetHeight() + kMargin / 2;
    }
    frame->SetSize(wxSize(kTextWidth + 2 * kMargin, top));
    m_pListCtrl = new CTxListCtrl(page, kListId, m_List);
    m_pListCtrl->AddColumn("Time To Beat (sec)", kColumnWidth);
    m_pListCtrl->AddColumn("Tokens Awarded", kColumnWidth);
    m_pListCtrl->SetSize(kMargin, kListTop, kListWidth, kListHeight);
    // A double click reaches OnEdit even while the "Edit" button is disabled, which is why OnEdit
    // tests the selection itself.
    m_pListCtrl->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { OnEdit(); });
    const int buttonsLeft = kMargin + kListWidth + kMargin;
    int buttonTop = kListTop;
    // Captures buttonTop by reference and moves it down by 26 + 6 after each button, so the order
    // of the calls is the order on the page: "Add" at 150, "Edit" at 182, "Remove" at 214.
    auto button = [&](int id, const char* label) {
        auto* made =
            new wxButton(page, id, label, wxPoint(buttonsLeft, buttonTop), wxSize(kButtonWidth, kButtonHeight));
        buttonTop += kButtonHeight + kButtonGap;
        return made;
    };
    button(kAddId, "Add")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    m_pEdit = button(kEditId, "Edit");
    m_pRemove = button(kRemoveId, "Remove");
    m_pEdit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(); });
    m_pRemove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); });
    m_pEdit->Disable();
    m_pRemove->Disable();
    return true;
}

void CHintTokensDlg::OnPageDestroy()
{
    // The toolkit destroys the controls themselves; only the pointers are dropped here.
    // UpdateButtons tests m_pEdit for null, so the page can still refill its list without a
    // window.
    m_pListCtrl = nullptr;
    m_pEdit = m_pRemove = nullptr;
}

void CHintTokensDlg::RefreshPage()
{
    // Remembered so that ApplyPage can tell whether the same level is still active.
    m_pReadLevel = m_Host.GetActiveDominoSet();
    m_Model.Refresh(m_Host.GetActiveDominoSet());
    ShowPairs();
}

void CHintTokensDlg::ApplyPage()
{
    CTxBasicDominoSet* set = m_Host.GetActiveDominoSet();
    // The null test is needed beside the comparison: with no level at refresh and none now, both
    // pointers are null and equal, and the dereference below would fail.
    if (set != nullptr && set == m_pReadLevel)
        m_Model.Apply(*set);
}

void CHintTokensDlg::ShowPairs()
{
    // While the flag is set OnListNotify ignores the list. Otherwise a notification raised by
    // emptying or filling it would overwrite the model's selection before it is restored below.
    m_bFilling = true;
    m_List.DeleteAllItems();
    // Rows are added in the order of the pairs, because a selected row number is later used
    // directly as an index into GetPairs.
    for (const HintTokenPair& pair : m_Model.GetPairs())
    {
        const int row = m_List.AddRow(std::to_string(pair.seconds));
        m_List.SetItemText(row, 1, std::to_string(pair.tokens));
    }
    m_List.SelectRow(m_Model.GetSelected());
    m_bFilling = false;
    // Called by hand, as the notifications that would have updated the buttons were ignored during
    // the fill.
    UpdateButtons();
}

void CHintTokensDlg::UpdateButtons()
{
    if (m_pEdit == nullptr)
        return;
    m_pEdit->Enable(m_Model.CanEditOrRemove());
    m_pRemove->Enable(m_Model.CanEditOrRemove());
}

void CHintTokensDlg::OnListNotify(const TxListNotification&)
{
    if (m_bFilling)
        return;
    m_Model.Select(m_List.GetSelectedRow());
    UpdateButtons();
}

void CHintTokensDlg::OnAdd()
{
    if (const std::optional<HintTokenPair> pair = m_RunDialog(GetWindow(), CHintTokensModel::kNewPair))
        m_Model.Add(*pair);
    ShowPairs();
}

void CHintTokensDlg::OnEdit()
{
    // Negative means no selection. The test must precede the cast to size_t below, which would
    // turn -1 into a huge index.
    const int selected = m_Model.GetSelected();
    if (selected < 0)
        return;
    if (const std::optional<HintTokenPair> pair =
            m_RunDialog(GetWindow(), m_Model.GetPairs()[static_cast<std::size_t>(selected)]))
        m_Model.ReplaceSelected(*pair);
    ShowPairs();
}

void CHintTokensDlg::OnRemove()
{
    m_Model.RemoveSelected();
    ShowPairs();
}

} // namespace editor
