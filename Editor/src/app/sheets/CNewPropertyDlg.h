// The modal "Add New Property" dialog: either one of the built-in properties listed for the
// selection's kinds (or for a group), or a custom name and value. OK builds the property
// (NewProperty.h); its caller adds a copy to the objects or the group. Messages go through
// IEditorUi. Interface thread only.
#pragma once

#include <vector>

#include <wx/dialog.h>

#include "CTxListModel.h"
#include "NewProperty.h"

class wxRadioButton;
class wxTextCtrl;

namespace editor
{

class CTxListCtrl;

class CNewPropertyDlg : public wxDialog
{
public:
    static constexpr int kBuiltInRadioId = 1262;
    static constexpr int kListId = 167;
    static constexpr int kCustomRadioId = 1263;
    static constexpr int kNameId = 1267;
    static constexpr int kValueId = 1268;

    // The caller sets the kinds and the target before the window is made.
    CNewPropertyDlg() = default;
    ~CNewPropertyDlg() override;
    void SetKindBits(std::uint32_t kinds) { m_nKinds = kinds; }
    void SetTarget(int target) { m_nTarget = target; }
    bool CreateDialog(wxWindow* parent);

    // The property built by an accepted OK; null before.
    CTxProperty* GetProperty() const { return m_pProperty.get(); }

    // OK as a click would press it: true when the property was built (a modal run then ends).
    bool TryAccept();
    void UseBuiltIn(bool builtIn);

    CTxListModel& GetListModel() { return m_List; }
    const std::vector<NewPropertyRow>& GetRows() const { return m_Rows; }
    wxTextCtrl* GetNameField() const { return m_pName; }
    wxTextCtrl* GetValueField() const { return m_pValue; }

private:
    void UpdateCustomFields();

    std::uint32_t m_nKinds = 0;
    int m_nTarget = 0;
    std::vector<NewPropertyRow> m_Rows;
    CTxListModel m_List{2};
    OwnedProperty m_pProperty;
    CTxListCtrl* m_pListCtrl = nullptr; // the toolkit's
    wxRadioButton* m_pBuiltIn = nullptr;
    wxRadioButton* m_pCustom = nullptr;
    wxTextCtrl* m_pName = nullptr;
    wxTextCtrl* m_pValue = nullptr;
};

} // namespace editor
