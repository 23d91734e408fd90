// The level sheet's "Properties" page: the level's name, author and summary, and its property
// grid, whose edits are held until the sheet's OK (a refresh drops them). The fields' rules are
// LevelSheet.h's. Interface thread only.
#pragma once

#include <memory>

#include "CChildDlg.h"
#include "CTxTreeModel.h"
#include "LevelSheet.h"

class wxTextCtrl;

namespace editor
{

class CTxPropTreeCtrl;

class CDominoSetPropListDlg : public CChildDlg
{
public:
    static constexpr std::uint32_t kTemplateId = 242;
    static constexpr int kBitmapId = 389;
    static constexpr int kScriptBitmapId = 391;
    static constexpr int kNameId = 1001;
    static constexpr int kAuthorId = 1070;
    static constexpr int kSummaryId = 1182;
    static constexpr int kGridId = 146;

    explicit CDominoSetPropListDlg(ILevelSheetHost& host) : CChildDlg(kTemplateId), m_Host(host) {}
    // The page\'s window goes while the models its controls draw from are there.
    ~CDominoSetPropListDlg() override { DestroyPageWindow(); }

    void RefreshPage() override;
    void ApplyPage() override;

    wxTextCtrl* GetNameField() const { return m_pName; }
    wxTextCtrl* GetAuthorField() const { return m_pAuthor; }
    wxTextCtrl* GetSummaryField() const { return m_pSummary; }
    CTxPropTreeCtrl* GetGrid() const { return m_pGrid; }
    CTxTreeModel& GetGridModel() { return m_GridModel; }

protected:
    bool InitPage() override;
    void OnPageDestroy() override;

private:
    ILevelSheetHost& m_Host;
    // The level the fields were read from: apply writes nothing into another (compared only).
    const CTxBasicDominoSet* m_pReadLevel = nullptr;
    CTxTreeModel m_GridModel{3};
    // The page's controls, the toolkit's; null while the page has no window.
    wxTextCtrl* m_pName = nullptr;
    wxTextCtrl* m_pAuthor = nullptr;
    wxTextCtrl* m_pSummary = nullptr;
    CTxPropTreeCtrl* m_pGrid = nullptr;
};

} // namespace editor
