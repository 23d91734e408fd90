// The content managers on wx ("Tumblix Manager"): the category tree (CContentManagerModel) on the
// left with the preview label under it, the kind's thumbnail window on the right, "Categories"
// (hidden outside a content pack) and "Close". The tree's menu and drops work through the model;
// drags carry the editor's one drag format. Opens at the stored size of its kind; "Close" stores
// the size, Escape does not. Modal; interface thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/treectrl.h>

#include "CContentManagerModel.h"

class CZelVideoEngine;
class wxButton;
class wxStaticText;

namespace editor
{

class CThumbNoticeEvent;
class CTxRenderThumbnail;
class CWxRenderWindow;
class CWxThumbWindow;
class IThumbHost;

class CContentManagerDlg : public wxDialog
{
public:
    CContentManagerDlg(wxWindow* parent, CZelVideoEngine* engine, IThumbHost& host, EManagerKind kind,
                       ManagerSources sources);
    ~CContentManagerDlg() override;

    CContentManagerModel& GetModel() { return m_model; }
    wxTreeCtrl& GetTree() { return *m_tree; }
    wxButton& GetCategoriesButton() { return *m_categories; }
    wxStaticText& GetPreviewLabel() { return *m_label; }
    CWxThumbWindow& GetThumbWindow() { return *m_thumbs; }
    CWxRenderWindow& GetPreview() { return *m_preview; }
    // Draws the thumbnail window's selected thumbnail over the whole preview (only the cleared
    // background without a selection); false before the preview's context exists.
    bool PaintPreview();

    // The tree again from the model (categories sorted, open ones expanded).
    void FillTree();
    // The category menu's commands for a tree item (invalid: empty space).
    std::vector<int> MenuFor(const wxTreeItemId& item) const;
    void RunCommand(int command, const wxTreeItemId& item);
    // A thumbnail dropped on a tree item: its item takes that item's category.
    bool DropOnTree(CTxRenderThumbnail* thumbnail, const wxTreeItemId& target);
    // "Close": stores the size and ends with wxID_OK.
    void PressClose();
    // The category a tree item belongs to (its root), nothing for none.
    std::optional<std::string> CategoryOf(const wxTreeItemId& item) const;

private:
    void OnThumbNotice(CThumbNoticeEvent& event);
    void OnTreeMenu(wxTreeEvent& event);
    void OnTreeSelection(wxTreeEvent& event);
    void OnTreeBeginDrag(wxTreeEvent& event);
    void OnTreeExpansion(wxTreeEvent& event, bool open);
    void ShowMenu(const wxTreeItemId& item);
    void Reload();
    void* ItemOf(CTxRenderThumbnail* thumbnail) const;
    CTxRenderThumbnail* ThumbnailOf(const std::string& category, const std::string& name) const;

    CContentManagerModel m_model;
    wxTreeCtrl* m_tree = nullptr;
    wxButton* m_categories = nullptr;
    wxStaticText* m_label = nullptr;
    CWxThumbWindow* m_thumbs = nullptr;
    CWxRenderWindow* m_preview = nullptr;
    wxTreeItemId m_menuItem;
    // Set while the tree is filled: expansions made then are not the user's.
    bool m_bFilling = false;
};

// Runs the kind's manager modally: over the document's template set in content-pack mode
// (documentSet given), else over every loaded template set the host lists.
void RunContentManager(wxWindow* parent, CZelVideoEngine* engine, IThumbHost& host, EManagerKind kind,
                       CTxMachineTemplateSet* documentSet);

} // namespace editor
