// The editor toolbar's widget: a wxToolBar drawn from the toolbar's bookkeeping
// (CTxEditorToolBarModel). Fixed mode buttons and one button per tool of a core toolbar, 32 x 32
// pictures with silver grey transparent; a click on a check button makes it the only checked one
// of its group (Smart Snapping and the second selection mode toggle on their own) and is then
// passed on to the frame as the tool's command. Interface thread only.
#pragma once

#include <vector>

#include <wx/toolbar.h>

#include "CTxEditorToolBarModel.h"

namespace editor
{
class CEditorToolTipWnd;

class CTxEditorToolBarCtrl : public wxToolBar
{
public:
    CTxEditorToolBarCtrl(wxWindow* parent, wxWindowID id);
    // Gives back the ids of its buttons (those of its separators go with their windows).
    ~CTxEditorToolBarCtrl() override;

    // Builds the buttons; false when the toolbar could not lay them out.
    bool CreateFromToolbar(CTxToolbar* core, const CTxEditorToolBarModel::CommandSource& nextCommandId,
                           CTxEditorModule* module);
    CTxEditorToolBarModel& GetModel() { return m_Model; }
    // The frame's tooltip, shown while the cursor is over a button that has a text (borrowed).
    void SetToolTipWindow(CEditorToolTipWnd* tip) { m_pToolTip = tip; }
    // The cursor entered a button (its toolkit id) or left them all (-1).
    void OnToolEnter(wxCommandEvent& event);

    // The toolkit's id of an entry (commands such as 32791 lie beyond the range wx accepts for
    // ids, so each entry has an id of its own); wxID_NONE for an unknown command.
    int GetWxId(std::uint32_t command) const;

    // A button's click (the event carries the toolkit id; its int becomes the entry's command); the radio rule, then the frame hears it.
    void OnToolClicked(wxCommandEvent& event);

    // Shows the model's check and enable states again (after the frame changed them).
    void RefreshStates() { ShowStates(); }

    // The tooltip text of a fixed button; empty when it has none.
    static const char* GetFixedToolTip(std::uint32_t command);

private:
    wxBitmap MakePicture(const TxToolbarPicture& picture) const;
    void ShowStates();

    CTxEditorToolBarModel m_Model;
    std::vector<int> m_WxIds; // per entry
    CEditorToolTipWnd* m_pToolTip = nullptr;
};

// The 32 x 32 picture of a stored 24-bit bitmap (a DIB without its file header, rows bottom up),
// or an invalid bitmap when the bytes are no such picture.
wxImage DecodeToolPicture(const unsigned char* bytes, std::size_t size);

} // namespace editor
