// The level's properties sheet: a modeless tabbed window whose pages are the level's property
// list ("Properties"), its script (when a script page is given), its toy box ("Toy Box") and its
// hint tokens ("Hint Tokens"). The main frame keeps one for its whole life: the window is made on
// first use and afterwards only hidden and shown; every page that has a window reloads from the
// level when the sheet is shown and on Cancel, so Cancel discards what the pages held (the toy
// box keeps its held item edits, see ToyBoxEdits.h). OK validates the opened pages, brings a
// refusing one forward, else applies them all, empties the document's undo and redo and marks it
// modified (ApplyLevelSheet), and hides the sheet. Interface thread only.
#pragma once

#include <memory>

#include "CGeneralPropertiesDlg.h"
#include "CHintTokensDlg.h"
#include "CDominoSetPropListDlg.h"
#include "CToyBoxDlg.h"
#include "LevelSheet.h"

namespace editor
{

class CDominoSetPropertiesDlg : public CGeneralPropertiesDlg
{
public:
    // thumbs and video: what the toy box page draws its thumbnails with (see CToyBoxDlg).
    CDominoSetPropertiesDlg(ILevelSheetHost& host, IThumbHost& thumbs, CZelVideoEngine* video);
    ~CDominoSetPropertiesDlg() override;

    // The level's script page, added between "Properties" and "Toy Box"; given before the
    // window is made (the sheet owns it).
    void SetScriptPage(std::unique_ptr<CChildDlg> page) { m_pScriptPage = std::move(page); }
    CChildDlg* GetScriptPage() const { return m_pScriptPage.get(); }
    void SetInitialPage(CSheetPage* page) { m_pInitialPage = page; }

    CDominoSetPropListDlg& GetPropListPage() { return m_PropList; }
    CToyBoxDlg& GetToyBoxPage() { return m_ToyBox; }
    CHintTokensDlg& GetHintTokensPage() { return m_HintTokens; }

    // Shows the window centred over its parent on the page it last showed, or on the page given;
    // when it was hidden, every opened page first reloads from the level.
    void Open(CSheetPage* page = nullptr);

    void OnOK() override;
    void OnCancel() override;

protected:
    void InitSheet() override;

private:
    ILevelSheetHost& m_Host;
    CSheetPage* m_pInitialPage = nullptr;
    // The pages, destroyed before the sheet's window goes.
    CToyBoxDlg m_ToyBox;
    CDominoSetPropListDlg m_PropList;
    std::unique_ptr<CChildDlg> m_pScriptPage;
    CHintTokensDlg m_HintTokens;
};

} // namespace editor
