// The level sheet's "Toy Box" page: the level's toy-box items in a list, and the selected item's
// name, quantity, centre and summary. What the boxes hold is stored for an item when the
// selection leaves it and written at OK (ToyBoxEdits.h). The list here is a list of the items'
// names (CToyBoxNameList); the toy-box thumbnail list can stand in its place through
// IToyBoxItemList. Interface thread only.
#pragma once

#include <vector>

#include "CChildDlg.h"
#include "CTxListModel.h"
#include "LevelSheet.h"
#include "ToyBoxEdits.h"

class wxTextCtrl;

namespace editor
{

class CTxListCtrl;

// The items of the level by name, in the level's order, one selected or none; a selection change
// is told as (previous item, new item).
class CToyBoxNameList : public IToyBoxItemList
{
public:
    using SelectionChanged = std::function<void(CTxToyBoxItem* previous, CTxToyBoxItem* next)>;

    CToyBoxNameList(ILevelSheetHost& host, SelectionChanged changed);

    CTxToyBoxItem* GetSelectedToyBoxItem() override;
    // Rebuilt from the level; the selected item stays selected while it is still there (nothing
    // told), else the first item is selected (told with no previous item).
    void ReloadThumbnails() override;
    // Selects the item's row (none for null).
    void SelectToyBoxItem(CTxToyBoxItem* item);

    CTxListModel& GetModel() { return m_Model; }
    const std::vector<CTxToyBoxItem*>& GetItems() const { return m_Items; }

private:
    void OnNotify(const TxListNotification& notification);

    ILevelSheetHost& m_Host;
    SelectionChanged m_Changed;
    CTxListModel m_Model{1};
    std::vector<CTxToyBoxItem*> m_Items; // the level's, borrowed; valid between reloads
    CTxToyBoxItem* m_pSelected = nullptr;
    bool m_bFilling = false;
};

class CToyBoxDlg : public CChildDlg
{
public:
    static constexpr std::uint32_t kTemplateId = 301;
    static constexpr int kBitmapId = 481;
    static constexpr int kListId = 1231;
    static constexpr int kNameId = 1001;
    static constexpr int kQuantityId = 1110;
    static constexpr int kCentreXId = 1069;
    static constexpr int kCentreYId = 1070;
    static constexpr int kCentreZId = 1071;
    static constexpr int kSummaryId = 1304;

    explicit CToyBoxDlg(ILevelSheetHost& host);
    // The page\'s window goes while the models its controls draw from are there.
    ~CToyBoxDlg() override { DestroyPageWindow(); }

    void RefreshPage() override;
    void ApplyPage() override;

    CToyBoxNameList& GetList() { return m_List; }
    CToyBoxEdits& GetEdits() { return m_Edits; }
    // The boxes as they are, and filled.
    ToyBoxFields ReadBoxes() const;
    void ShowBoxes(const ToyBoxFields& fields);

protected:
    bool InitPage() override;
    void OnPageDestroy() override;

private:
    void OnSelectionChanged(CTxToyBoxItem* previous, CTxToyBoxItem* next);

    ILevelSheetHost& m_Host;
    CToyBoxEdits m_Edits;
    CToyBoxNameList m_List;
    CTxListCtrl* m_pListCtrl = nullptr; // the toolkit's
    std::vector<wxTextCtrl*> m_Boxes;   // name, quantity, x, y, z, summary
};

} // namespace editor
