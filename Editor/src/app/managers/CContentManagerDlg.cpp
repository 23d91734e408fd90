/*
 * Runs a modal dialog that shows one kind of content as a category tree beside a thumbnail window
 * and keeps the two in step. Menu commands and drops go to the model, and a successful change ends
 * in Reload, which refreshes the thumbnails and then the tree. FillTree takes the open categories
 * from the thumbnail window, and the tree's own expansions are sent back to it. A selection made
 * on either side updates the label and the preview, which draws the selected thumbnail by lending
 * it a temporary rectangle.
 */
#include "CContentManagerDlg.h"

#include <utility>

#include <wx/button.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "CTxMachineThumbRenderWnd.h"
#include "CTxMaterialThumbRenderWnd.h"
#include "CTxSoundClipThumbRenderWnd.h"
#include "CWxRenderWindow.h"
#include "CWxThumbWindow.h"
#include "IThumbHost.h"
#include "ThumbDrag.h"
#include "ThumbEvents.h"
#include "zelVContext.h"

namespace editor
{

namespace
{
constexpr int kTreeId = 1175;
constexpr int kCategoriesId = 1240;
constexpr int kLabelId = 1242;
constexpr int kTreeWidth = 220;
constexpr int kInitialThumbScale = 4;
constexpr int kPreviewHeight = 160;
constexpr unsigned long kClearAllBuffers = 7;

// SoundClip leaves the switch and shares the final return, so a kind without its own case is
// treated as a sound clip. A new kind needs a case here, in MakeKind and in ItemOf.
EThumbKind ThumbKindOf(EManagerKind kind)
{
    switch (kind)
    {
    case EManagerKind::Machine: return EThumbKind::Machine;
    case EManagerKind::Material: return EThumbKind::Material;
    case EManagerKind::SoundClip: break;
    }
    return EThumbKind::SoundClip;
}

// What a tree item stands for: a category (item null) or one of its items.
class CManagerTreeData : public wxTreeItemData
{
public:
    CManagerTreeData(std::string category, std::string name, void* item)
        : category(std::move(category)), name(std::move(name)), item(item)
    {
    }
    std::string category;
    std::string name; // empty for a category item
    // Borrowed: deleting the tree item leaves the object alone. OnTreeSelection allows for a null
    // pointer on a named item too, so the handlers tell categories from items by the empty name,
    // not by this pointer.
    void* item;
};

// Drops of the editor's drag format on the tree.
class CTreeDropTarget : public wxDropTarget
{
public:
    explicit CTreeDropTarget(CContentManagerDlg& dialog)
        : m_dialog(dialog), m_data(new wxCustomDataObject(wxDataFormat(kEditorDragFormat)))
    {
        SetDataObject(m_data);
    }
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override
    {
        int flags = 0;
        const wxTreeItemId item = m_dialog.GetTree().HitTest(wxPoint(x, y), flags);
        // Only the position decides the cursor feedback; the payload is not looked at until
        // OnData.
        return item.IsOk() ? wxDragMove : wxDragNone;
    }
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult result) override
    {
        // GetData fills m_data with the dropped bytes, so it has to succeed before they are read.
        if (!GetData())
            return wxDragNone;
        int flags = 0;
        const wxTreeItemId item = m_dialog.GetTree().HitTest(wxPoint(x, y), flags);
        // The kind bit asks for thumbnails of this manager's kind, which matters because ItemOf
        // later casts by the model's kind without checking.
        CTxRenderThumbnail* thumbnail = ResolveThumbDrag(m_data->GetData(), m_data->GetSize(),
                                                         ThumbKindBit(ThumbKindOf(m_dialog.GetModel().GetKind())));
        return m_dialog.DropOnTree(thumbnail, item) ? result : wxDragNone;
    }

private:
    CContentManagerDlg& m_dialog;
    wxCustomDataObject* m_data; // owned by the target
};

std::unique_ptr<CTxThumbRenderWnd> MakeKind(EManagerKind kind, IThumbParent& parent, IThumbHost& host)
{
    switch (kind)
    {
    case EManagerKind::Machine: return std::make_unique<CTxMachineThumbRenderWnd>(parent, host, true);
    case EManagerKind::Material: return std::make_unique<CTxMaterialThumbRenderWnd>(parent, host, true);
    case EManagerKind::SoundClip: break;
    }
    return std::make_unique<CTxSoundClipThumbRenderWnd>(parent, host, true);
}
} // namespace

CContentManagerDlg::CContentManagerDlg(wxWindow* parent, CZelVideoEngine* engine, IThumbHost& host, EManagerKind kind,
                                       ManagerSources sources)
    : wxDialog(parent, wxID_ANY, kManagerCaption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(kind, std::move(sources))
{
    // The root is hidden, so the categories appear as the top level although FillTree hangs them
    // under a root item.
    m_tree = new wxTreeCtrl(this, kTreeId, wxDefaultPosition, wxSize(kTreeWidth, -1),
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE);
    m_categories = new wxButton(this, kCategoriesId, "Categories");
    m_label = new wxStaticText(this, kLabelId, PreviewLabel(nullptr));
    m_preview = new CWxRenderWindow(this, engine, wxDefaultPosition, wxSize(kTreeWidth, kPreviewHeight));
    // The factory keeps a reference to the host, so the host must outlive the dialog.
    m_thumbs = new CWxThumbWindow(
        this, engine, [kind, &host](IThumbParent& thumbParent) { return MakeKind(kind, thumbParent, host); },
        wxDefaultPosition, wxDefaultSize);
    m_thumbs->GetThumbs().SetCategoryHoverHighlight(true);
    m_thumbs->GetThumbs().SetThumbnailScale(kInitialThumbScale);
    auto* close = new wxButton(this, wxID_OK, "Close");

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_categories, 0, wxEXPAND | wxALL, 2);
    left->Add(m_tree, 1, wxEXPAND | wxALL, 2);
    left->Add(m_label, 0, wxEXPAND | wxALL, 2);
    left->Add(m_preview, 0, wxEXPAND | wxALL, 2);
    left->Add(close, 0, wxALL, 2);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 0, wxEXPAND);
    top->Add(m_thumbs, 1, wxEXPAND | wxALL, 2);
    SetSizer(top);
    // Outside a content pack the button goes and the tree takes its place.
    m_categories->Show(m_model.IsContentPackMode());

    // The stored numbers are a client size, as PressClose writes them; applying them as an outer
    // size would make the dialog shrink by its frame at each opening.
    const ManagerSize size = ReadManagerSize(kind);
    SetClientSize(static_cast<int>(size.width), static_cast<int>(size.height));
    Layout();

    // The tree takes ownership of the drop target and deletes it.
    m_tree->SetDropTarget(new CTreeDropTarget(*this));
    m_tree->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, &CContentManagerDlg::OnTreeMenu, this);
    // The item menu event needs an item under the pointer, so a press on empty space is caught
    // here. Skip lets the tree go on with its own handling, which raises the item event for the
    // other presses.
    m_tree->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) {
        int flags = 0;
        if (!m_tree->HitTest(event.GetPosition(), flags).IsOk())
            ShowMenu(wxTreeItemId());
        event.Skip();
    });
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &CContentManagerDlg::OnTreeSelection, this);
    m_tree->Bind(wxEVT_TREE_BEGIN_DRAG, &CContentManagerDlg::OnTreeBeginDrag, this);
    m_tree->Bind(wxEVT_TREE_ITEM_EXPANDED, [this](wxTreeEvent& event) { OnTreeExpansion(event, true); });
    m_tree->Bind(wxEVT_TREE_ITEM_COLLAPSED, [this](wxTreeEvent& event) { OnTreeExpansion(event, false); });
    m_categories->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowMenu(m_tree->GetSelection()); });
    // The event is not skipped, so wxDialog's own handling of wxID_OK does not end the dialog
    // ahead of PressClose, which stores the size first.
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressClose(); });
    Bind(EVT_THUMB_NOTICE, &CContentManagerDlg::OnThumbNotice, this);
    Bind(EVT_RENDER_NOTICE, [this](CRenderNoticeEvent& event) {
        if (event.notice == ERenderNotice::Paint)
            PaintPreview();
    });
    // Comes last because filling needs both the tree and the thumbnail window, whose open
    // categories it reads.
    FillTree();
}

CContentManagerDlg::~CContentManagerDlg() = default;

// Builds the tree anew instead of patching it: the old items and their data are deleted, so a
// wxTreeItemId or CManagerTreeData pointer obtained earlier must not be used after this call.
void CContentManagerDlg::FillTree()
{
    m_model.Rebuild();
    // Without the flag, each Expand below would reach OnTreeExpansion and reload the thumbnail
    // window while this loop still consults its open categories.
    m_bFilling = true;
    m_tree->Freeze();
    m_tree->DeleteAllItems();
    const wxTreeItemId root = m_tree->AddRoot("");
    const OpenCategoryMap& open = m_thumbs->GetThumbs().GetExpandedCategories();
    for (const ManagerTreeCategory& category : m_model.GetCategories())
    {
        // The label is display text, so the raw category name travels in the item data, which the
        // tree owns. Lookups and model calls that need the real name take it from there.
        const wxTreeItemId node = m_tree->AppendItem(root, wxString::FromUTF8(CategoryDisplayText(category.name)), -1,
                                                     -1, new CManagerTreeData(category.name, "", nullptr));
        for (const ManagerTreeItem& child : category.items)
            m_tree->AppendItem(node, wxString::FromUTF8(child.name), -1, -1,
                               new CManagerTreeData(category.name, child.name, child.item));
        // A category that is absent from the map or stored as 0 stays collapsed. With A at 1, B at
        // 0 and C absent, only A opens, and only if it has items; the children are therefore
        // appended first.
        auto found = open.find(category.name);
        if (found != open.end() && found->second != 0 && m_tree->HasChildren(node))
            m_tree->Expand(node);
    }
    m_tree->Thaw();
    m_bFilling = false;
}

// Each child carries its category's name, so a child and its parent row give the same answer
// without walking up the tree. The root has no data and gives nothing, like an invalid item.
std::optional<std::string> CContentManagerDlg::CategoryOf(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return std::nullopt;
    const auto* data = static_cast<const CManagerTreeData*>(m_tree->GetItemData(item));
    if (data == nullptr)
        return std::nullopt;
    return data->category;
}

std::vector<int> CContentManagerDlg::MenuFor(const wxTreeItemId& item) const
{
    // An item row gets the same menu as empty space; only a category row passes a text to the
    // model, and that is the display text, not the raw name.
    const auto* data = item.IsOk() ? static_cast<const CManagerTreeData*>(m_tree->GetItemData(item)) : nullptr;
    if (data == nullptr || !data->name.empty())
        return m_model.MenuCommands(nullptr);
    const std::string text = CategoryDisplayText(data->category);
    return m_model.MenuCommands(&text);
}

void CContentManagerDlg::ShowMenu(const wxTreeItemId& item)
{
    const std::vector<int> commands = MenuFor(item);
    if (commands.empty())
        return;
    m_menuItem = item;
    wxMenu menu;
    for (int command : commands)
        command == kMenuSeparator ? (void)menu.AppendSeparator()
                                  : (void)menu.Append(command, CategoryMenuText(command));
    // Waits until the menu closes and returns the chosen id, or wxID_NONE when it is dismissed.
    // The command thus runs after the menu is gone, when rebuilding the tree no longer disturbs
    // it.
    const int chosen = GetPopupMenuSelectionFromUser(menu);
    if (chosen != wxID_NONE)
        RunCommand(chosen, m_menuItem);
}

void CContentManagerDlg::RunCommand(int command, const wxTreeItemId& item)
{
    bool changed = false;
    // On an item row this is the category holding it. Renaming and deleting do nothing without a
    // category, while adding needs none.
    const std::optional<std::string> category = CategoryOf(item);
    switch (command)
    {
    case kCmdAddCategory: changed = m_model.AddCategory(); break;
    case kCmdRenameCategory: changed = category && m_model.RenameCategory(*category); break;
    case kCmdDeleteCategory: changed = category && m_model.DeleteCategory(*category); break;
    default: break;
    }
    if (changed)
        Reload();
}

bool CContentManagerDlg::DropOnTree(CTxRenderThumbnail* thumbnail, const wxTreeItemId& target)
{
    // A payload that resolved to no thumbnail reaches the model as a null item, and the model's
    // answer decides whether the drop counts.
    void* item = thumbnail != nullptr ? ItemOf(thumbnail) : nullptr;
    if (!m_model.Drop(item, CategoryOf(target)))
        return false;
    // Deletes the target's tree item, so its category is read before this point.
    Reload();
    return true;
}

void CContentManagerDlg::Reload()
{
    m_thumbs->GetThumbs().Reload();
    FillTree();
    m_thumbs->Refresh(false);
}

// The casts are unchecked: the thumbnail must not be null and must be of the model's kind.
void* CContentManagerDlg::ItemOf(CTxRenderThumbnail* thumbnail) const
{
    switch (m_model.GetKind())
    {
    case EManagerKind::Machine: return static_cast<CTxMachineRenderThumbnail*>(thumbnail)->GetTemplate();
    case EManagerKind::Material: return static_cast<CTxMaterialRenderThumbnail*>(thumbnail)->GetMaterial();
    case EManagerKind::SoundClip: break;
    }
    return static_cast<CTxSoundClipRenderThumbnail*>(thumbnail)->GetClip();
}

CTxRenderThumbnail* CContentManagerDlg::ThumbnailOf(const std::string& category, const std::string& name) const
{
    const CTxRenderCategory* found = m_thumbs->GetThumbs().FindCategory(category);
    if (found == nullptr)
        return nullptr;
    // The first match wins when two thumbnails of the category share a name.
    for (const auto& thumbnail : found->GetThumbnails())
        if (thumbnail->GetName() == name)
            return thumbnail.get();
    return nullptr;
}

void CContentManagerDlg::OnTreeExpansion(wxTreeEvent& event, bool open)
{
    const auto* data = static_cast<const CManagerTreeData*>(m_tree->GetItemData(event.GetItem()));
    if (m_bFilling || data == nullptr || !data->name.empty())
        return;
    // The thumbnail window opens or closes the category with the tree, and lays out again.
    m_thumbs->GetThumbs().SetCategoryExpanded(data->category, open ? 1 : 0);
    m_thumbs->GetThumbs().Reload();
    m_thumbs->Refresh(false);
}

bool CContentManagerDlg::PaintPreview()
{
    if (!m_preview->BeginFrame())
        return false;
    CZelVContext& context = *m_preview->GetContext();
    const wxSize size = m_preview->GetClientSize();
    context.BeginRender();
    context.SetViewport(0, 0, size.GetWidth(), size.GetHeight());
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    context.IdentityTransform();
    // Maps one unit to one client pixel with y growing downward, which lets the rectangle below be
    // given in pixels.
    context.Ortho(0.0f, float(size.GetWidth()), float(size.GetHeight()), 0.0f, -1.0f, 1.0f);
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context.IdentityTransform();
    context.EnableLighting(0);
    context.Clear(kClearAllBuffers);
    if (CTxRenderThumbnail* selected = m_thumbs->GetThumbs().GetSelected())
    {
        // Thumbnails draw at their rectangle less the window's scroll position.
        const int scroll = m_thumbs->GetThumbs().GetScrollPosition();
        const ThumbRect saved = selected->rect;
        // Adding the scroll position cancels that subtraction. With a scroll of 300 and a preview
        // of 220 x 160, the rectangle runs from 300 to 460 and is drawn from 0 to 160.
        selected->rect = ThumbRect{0, scroll, size.GetWidth(), size.GetHeight() + scroll};
        selected->Render(context);
        context.Flush(nullptr);
        // The rectangle is part of the thumbnail window's layout, so it is put back before that
        // window uses it again.
        selected->rect = saved;
    }
    context.EndRender(m_preview->GetDevice());
    m_preview->EndFrame();
    return true;
}

void CContentManagerDlg::OnTreeMenu(wxTreeEvent& event)
{
    ShowMenu(event.GetItem());
}

void CContentManagerDlg::OnTreeSelection(wxTreeEvent& event)
{
    const auto* data = static_cast<const CManagerTreeData*>(m_tree->GetItemData(event.GetItem()));
    // Selecting a category row leaves the current thumbnail, label and preview as they are.
    if (data == nullptr || data->name.empty())
        return;
    CTxRenderThumbnail* selected = m_thumbs->GetThumbs().SelectThumbnailByName(data->item != nullptr ? data->name : "");
    // The label follows what the thumbnail window found, not the row: without a matching thumbnail
    // it shows the text for no selection.
    m_label->SetLabel(wxString::FromUTF8(PreviewLabel(selected != nullptr ? &data->name : nullptr)));
    m_thumbs->Refresh(false);
    m_preview->Refresh(false);
}

void CContentManagerDlg::OnTreeBeginDrag(wxTreeEvent& event)
{
    const auto* data = static_cast<const CManagerTreeData*>(m_tree->GetItemData(event.GetItem()));
    if (data == nullptr || data->name.empty() || !m_model.CanDrag(ManagerTreeItem{data->name, data->item}))
        return;
    CTxRenderThumbnail* thumbnail = ThumbnailOf(data->category, data->name);
    if (thumbnail == nullptr)
        return;
    // The payload describes the thumbnail, not the tree row, so a drag from the tree is resolved
    // on drop just like one from the thumbnail window.
    const std::vector<std::uint8_t> payload = EncodeThumbDrag(*thumbnail);
    wxCustomDataObject object{wxDataFormat(kEditorDragFormat)};
    object.SetData(payload.size(), payload.data());
    wxDropSource source(object, m_tree);
    // Blocks until the drag ends. A drop on this same tree runs DropOnTree and refills the tree
    // inside this call, so data must not be touched afterwards.
    source.DoDragDrop(wxDrag_AllowMove);
}

void CContentManagerDlg::OnThumbNotice(CThumbNoticeEvent& event)
{
    switch (event.notice.message)
    {
    case EThumbNotice::ItemChanged: FillTree(); break;
    case EThumbNotice::SelectionChanged:
    {
        // The notice's second thumbnail is the newly selected one; null means the selection was
        // cleared.
        const std::string name = event.notice.second != nullptr ? event.notice.second->GetName() : std::string();
        m_label->SetLabel(wxString::FromUTF8(PreviewLabel(event.notice.second != nullptr ? &name : nullptr)));
        m_preview->Refresh(false);
        break;
    }
    // Refilling carries the new open state over to the tree, and m_bFilling keeps those expansions
    // from going back to the thumbnail window.
    case EThumbNotice::CategoryToggled: FillTree(); break;
    default: break;
    }
}

void CContentManagerDlg::PressClose()
{
    const wxSize client = GetClientSize();
    // Must use the client size, the measure the constructor applies.
    StoreManagerSize(m_model.GetKind(), client.GetWidth(), client.GetHeight());
    EndModal(wxID_OK);
}

void RunContentManager(wxWindow* parent, CZelVideoEngine* engine, IThumbHost& host, EManagerKind kind,
                       CTxMachineTemplateSet* documentSet)
{
    ManagerSources sources;
    sources.documentSet = documentSet;
    // The host's loaded sets are fetched only when no document set is given; otherwise that list
    // stays at its default.
    if (documentSet == nullptr)
        sources.loadedSets = host.GetTemplateSetPacks();
    const EThumbKind thumbKind = ThumbKindOf(kind);
    // Looks the category up in the host's map at each call, so it sees the state at that moment; a
    // missing name counts as closed. This is the host's map for the kind, while FillTree asks the
    // dialog's own thumbnail window.
    sources.isOpenInFrame = [&host, thumbKind](const std::string& name) {
        const OpenCategoryMap& open = host.OpenCategories(thumbKind);
        auto found = open.find(name);
        return found != open.end() && found->second != 0;
    };
    CContentManagerDlg dialog(parent, engine, host, kind, std::move(sources));
    // Blocks until the dialog closes. The result is not needed, because commands and drops go to
    // the model as they happen rather than on closing.
    dialog.ShowModal();
}

} // namespace editor
