// The level sheet's "Hint Tokens" page: the list of award pairs (time to beat, tokens awarded)
// with "Add", "Edit" and "Remove", and the small dialog "Hint Token Combination" that enters one
// pair and refuses a token count outside 1 to 10. The list is the page's working copy of the
// level's arrays (CHintTokensModel); OK writes it back, Cancel reloads it. Messages go through
// IEditorUi. Interface thread only.
#pragma once

#include <functional>
#include <optional>

#include <wx/dialog.h>

#include "CChildDlg.h"
#include "CTxListModel.h"
#include "HintTokens.h"
#include "LevelSheet.h"

class wxButton;
class wxTextCtrl;

namespace editor
{

class CTxListCtrl;

// The one-pair dialog (template 521): "Time to beat (s)" (1069) and "Tokens Awarded" (1070), digits
// only.
class CHintTokenChangeDlg : public wxDialog
{
public:
    static constexpr int kTimeId = 1069;
    static constexpr int kTokensId = 1070;

    explicit CHintTokenChangeDlg(wxWindow* parent);

    void SetInitialTime(std::uint32_t seconds);
    void SetInitialTokens(std::uint32_t tokens);
    // The pair accepted with OK.
    HintTokenPair GetPair() const { return m_Pair; }

    wxTextCtrl* GetTimeField() const { return m_pTime; }
    wxTextCtrl* GetTokensField() const { return m_pTokens; }
    // OK's check: true when the pair was accepted (a modal run then ends with OK); otherwise the
    // reason was told and the dialog stays open.
    bool TryAccept();

private:
    wxTextCtrl* m_pTime = nullptr; // the toolkit's
    wxTextCtrl* m_pTokens = nullptr;
    HintTokenPair m_Pair;
};

class CHintTokensDlg : public CChildDlg
{
public:
    static constexpr std::uint32_t kTemplateId = 520;
    static constexpr int kBitmapId = 519;
    static constexpr int kListId = 1013;
    static constexpr int kAddId = 1098;
    static constexpr int kEditId = 1100;
    static constexpr int kRemoveId = 1099;

    // Runs the one-pair dialog from an initial pair: the accepted pair, or nothing on Cancel.
    using PairDialog = std::function<std::optional<HintTokenPair>(wxWindow* parent, const HintTokenPair& initial)>;

    explicit CHintTokensDlg(ILevelSheetHost& host);
    // The page\'s window goes while the models its controls draw from are there.
    ~CHintTokensDlg() override { DestroyPageWindow(); }

    void RefreshPage() override;
    void ApplyPage() override;

    // The dialog the buttons open (tests answer it themselves).
    void SetPairDialog(PairDialog dialog) { m_RunDialog = std::move(dialog); }
    static std::optional<HintTokenPair> RunPairDialog(wxWindow* parent, const HintTokenPair& initial);

    // The buttons and the list's double click.
    void OnAdd();
    void OnEdit();
    void OnRemove();

    const CHintTokensModel& GetModel() const { return m_Model; }
    CTxListModel& GetListModel() { return m_List; }
    wxButton* GetEditButton() const { return m_pEdit; }
    wxButton* GetRemoveButton() const { return m_pRemove; }

protected:
    bool InitPage() override;
    void OnPageDestroy() override;

private:
    void ShowPairs();
    void UpdateButtons();
    void OnListNotify(const TxListNotification& notification);

    ILevelSheetHost& m_Host;
    CHintTokensModel m_Model;
    // The level the pairs were read from: apply writes nothing into another (compared only).
    const CTxBasicDominoSet* m_pReadLevel = nullptr;
    CTxListModel m_List{2};
    PairDialog m_RunDialog;
    bool m_bFilling = false;
    CTxListCtrl* m_pListCtrl = nullptr; // the toolkit's
    wxButton* m_pEdit = nullptr;
    wxButton* m_pRemove = nullptr;
};

} // namespace editor
