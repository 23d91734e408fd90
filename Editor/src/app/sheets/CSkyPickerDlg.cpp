// The sky picker (see the header).
#include "CSkyPickerDlg.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/stattext.h>

#include "TxResourcePicture.h"

namespace editor
{
namespace
{
constexpr int kMargin = 10;
// The 12 extra pixels leave a rim around the picture inside its button.
constexpr int kButtonSide = kSkyPictureSide + 12;
constexpr int kPromptHeight = 40;
} // namespace

CSkyPickerDlg::CSkyPickerDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, kSkyPickerCaption, wxDefaultPosition,
               wxSize(static_cast<int>(kSkyButtonCount) * (kButtonSide + kMargin) + 2 * kMargin, 200))
{
    auto* prompt = new wxStaticText(this, wxID_ANY, kSkyPickerPrompt, wxPoint(kMargin, kMargin));
    prompt->Wrap(GetClientSize().GetWidth() - 2 * kMargin);
    int left = kMargin;
    for (const SkyButton& sky : kSkyButtons)
    {
        // A picture that fails to load still gets a button, with a bitmap of the same size
        // standing in, so its sky can still be chosen and the row keeps its spacing.
        wxImage picture = ToImage(LoadResourcePicture(sky.bitmapId));
        wxBitmap bitmap = picture.IsOk() ? wxBitmap(picture.Scale(kSkyPictureSide, kSkyPictureSide))
                                         : wxBitmap(kSkyPictureSide, kSkyPictureSide);
        auto* button = new wxBitmapButton(this, static_cast<int>(sky.controlId), bitmap,
                                          wxPoint(left, kMargin + kPromptHeight), wxSize(kButtonSide, kButtonSide));
        // The handler runs long after the loop has ended, so it keeps its own copy of the id.
        const std::uint32_t id = sky.controlId;
        button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { OnPicture(id); });
        left += kButtonSide + kMargin;
    }
    // No handler is bound: wxDialog itself ends a modal run with wxID_CANCEL for a button of this
    // id.
    new wxButton(this, wxID_CANCEL, "Cancel",
                 wxPoint(GetClientSize().GetWidth() - 90, kMargin + kPromptHeight + kButtonSide + kMargin));
}

void CSkyPickerDlg::OnPicture(std::uint32_t controlId)
{
    for (const SkyButton& sky : kSkyButtons)
        if (sky.controlId == controlId)
        {
            // The choice is stored before the dialog ends, since RunSkyPicker reads it right after
            // ShowModal returns. EndModal is valid only during a modal run, hence the test.
            m_nChoice = sky.choice;
            if (IsModal())
                EndModal(wxID_OK);
            return;
        }
}

std::optional<int> RunSkyPicker(wxWindow* parent)
{
    CSkyPickerDlg picker(parent);
    picker.CentreOnParent();
    if (picker.ShowModal() != wxID_OK || picker.GetChoice() < 0)
        return std::nullopt;
    return picker.GetChoice();
}

} // namespace editor
