// The modal "Add Sky" picker: five picture buttons, one per sky, and "Cancel". A click on a
// picture ends it with that picture's choice (SkyPicker.h); Cancel, Escape or the close box end
// it with none. Interface thread only.
#pragma once

#include <optional>

#include <wx/dialog.h>

#include "SkyPicker.h"

namespace editor
{

class CSkyPickerDlg : public wxDialog
{
public:
    explicit CSkyPickerDlg(wxWindow* parent);

    // -1 until a picture is clicked.
    int GetChoice() const { return m_nChoice; }
    // A click on the button of that control id.
    void OnPicture(std::uint32_t controlId);

private:
    int m_nChoice = -1;
};

// The picker run modally: the choice on OK, nothing otherwise.
std::optional<int> RunSkyPicker(wxWindow* parent);

} // namespace editor
