// The level's properties sheet (see the header).
#include "CDominoSetPropertiesDlg.h"

#include "CTxTreeModel.h"

namespace editor
{
namespace
{
// The title band runs from deep blue to light blue.
constexpr TxColor kDeepBlue = TxRgb(16, 16, 196);
constexpr TxColor kLightBlue = TxRgb(96, 96, 255);
} // namespace

CDominoSetPropertiesDlg::CDominoSetPropertiesDlg(ILevelSheetHost& host, IThumbHost& thumbs, CZelVideoEngine* video)
    : m_Host(host), m_ToyBox(host, thumbs, video), m_PropList(host), m_HintTokens(host)
{
    SetTitleColors(kDeepBlue, kLightBlue);
}

CDominoSetPropertiesDlg::~CDominoSetPropertiesDlg() = default;

void CDominoSetPropertiesDlg::InitSheet()
{
    SetTitle("Domino Set Properties");
    AddPage(&m_PropList, CDominoSetPropListDlg::kTemplateId, CDominoSetPropListDlg::kBitmapId, "Properties");
    if (m_pScriptPage)
        AddPage(m_pScriptPage.get(), m_pScriptPage->GetTemplateId(), CDominoSetPropListDlg::kScriptBitmapId, "Script");
    AddPage(&m_ToyBox, CToyBoxDlg::kTemplateId, CToyBoxDlg::kBitmapId, "Toy Box");
    AddPage(&m_HintTokens, CHintTokensDlg::kTemplateId, CHintTokensDlg::kBitmapId, "Hint Tokens");
    SetInitialPage(&m_PropList);
    ShowPage(m_pInitialPage);
}

void CDominoSetPropertiesDlg::Open(CSheetPage* page)
{
    // Shown again: the opened pages reload the level, which may be another one by now.
    if (!IsShown())
        GetSheet().RefreshCreatedPages();
    if (page != nullptr)
        ShowPage(page);
    CentreOnParent();
    Show();
    Raise();
}

void CDominoSetPropertiesDlg::OnOK()
{
    if (CSheetPage* refused = ApplyLevelSheet(GetSheet(), m_Host.GetActiveDocument()))
    {
        ShowPage(refused);
        return;
    }
    Hide();
}

void CDominoSetPropertiesDlg::OnCancel()
{
    GetSheet().RefreshCreatedPages();
    Hide();
}

} // namespace editor
