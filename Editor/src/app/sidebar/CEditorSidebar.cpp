/*
 * Builds the sidebar's dock with its four sheets, "World", "Properties", "Transform" and "Help",
 * and connects their models to wx windows. Presses, menu commands and typed text go from the
 * windows into a sheet's model, and the model reaches the document, the selection and the views
 * through a private host interface that the sheet forwards to ISidebarFrame. In the other
 * direction, CEditorSidebar passes the frame's notifications on to the sheets, which read the
 * frame's current context again. A sheet's window pointers stay null until its Build has run, and
 * the dock has to be destroyed before the sheets because its windows show their models.
 */
#include "CEditorSidebar.h"

#include <array>
#include <set>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "CHelpSheetModel.h"
#include "CPropertyGridModel.h"
#include "CTransformSheetModel.h"
#include "CTxDockDlg.h"
#include "CTxPropertyEdit.h"
#include "CTxTreeListCtrl.h"
#include "CWorldOutline.h"
#include "EditorSettings.h"
#include "TxResourcePicture.h"
#include "TxWorldObject.h"

namespace editor
{
namespace
{
constexpr int kCheckColumnWidth = 14;
// Only a starting width: the size handlers of the "World" and "Properties" panels replace it once
// the panel gets its size.
constexpr int kDefaultNameWidth = 150;
constexpr int kOutlineTop = 8;
constexpr int kGridButtonSide = 20;
constexpr int kAddIcon = 353;
constexpr int kDeleteIcon = 484;
// Shared by the in-place editor and the layouts of "Transform" and "Help", so a change moves all
// of them.
constexpr int kEditorMargin = 4;

// The models keep their text as UTF-8. FromUTF8 gives an empty string for bytes that are not valid
// UTF-8, so such a text shows as blank.
wxString Wx(const std::string& text)
{
    return wxString::FromUTF8(text);
}

std::string Utf8(const wxString& text)
{
    // utf8_str may return a temporary buffer; the text is copied into the string before that
    // buffer goes.
    return std::string(text.utf8_str());
}

// An icon button of the editor's pictures, or its letter when the picture is missing.
wxButton* IconButton(wxWindow* parent, int id, int picture, const char* fallback)
{
    const wxImage image = ToImage(LoadResourcePicture(picture));
    // An image that did not load is not converted, since wxBitmap asserts on an invalid image; the
    // empty bitmap then selects the letter below.
    const wxBitmap bitmap = image.IsOk() ? wxBitmap(image) : wxBitmap();
    auto* button = new wxButton(parent, id, bitmap.IsOk() ? wxString() : wxString(fallback), wxDefaultPosition,
                                wxSize(kGridButtonSide, kGridButtonSide), wxBU_EXACTFIT);
    if (bitmap.IsOk())
        button->SetBitmap(bitmap);
    return button;
}

// An entry with empty text becomes a separator and its command is ignored. The caller owns the
// returned menu.
wxMenu* BuildMenu(const std::vector<std::pair<int, std::string>>& items)
{
    auto* menu = new wxMenu;
    for (const auto& [command, text] : items)
    {
        if (text.empty())
            menu->AppendSeparator();
        else
            menu->Append(command, Wx(text));
    }
    return menu;
}
} // namespace

// ---- "World" ------------------------------------------------------------------------------------

class CWorldSheet : public CTxDockSheet, private IWorldOutlineHost
{
public:
    explicit CWorldSheet(ISidebarFrame& frame) : m_Frame(frame), m_Outline(m_Tree, *this) { SetTitle("World"); }

    // Runs once, after the dock has created the panel. The list is a child of the panel, so wx
    // deletes it and the sheet only borrows the pointer.
    void Build(CTxDockSheetPanel* panel)
    {
        m_pPanel = panel;
        m_pList = new CTxTreeListCtrl(panel, wxID_ANY, m_Tree);
        m_pList->AddColumn("", kCheckColumnWidth);
        m_pList->AddColumn("Name", kDefaultNameWidth);
        m_pList->SetCheckBoxColumn(CWorldOutline::kCheckColumn);
        // The list reports pixels, while the outline works with a column and an item, so the point
        // is translated first. The outline's nonzero answer goes back to the list as true.
        m_pList->SetPressHandler([this](const wxPoint& point) {
            return m_Outline.OnLeftButtonDown(m_pList->ColumnAt(point.x), ItemAt(point)) != 0;
        });
        m_pList->SetRightPressHandler([this](const wxPoint& point) { return ShowMenu(point); });
        m_pList->SetDoubleClickHandler(
            [this](int row, int column) { return m_Outline.OnDoubleClick(column, m_Tree.GetItemAtRow(row)) != 0; });
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->AddSpacer(kOutlineTop);
        sizer->Add(m_pList, 1, wxEXPAND);
        panel->SetSizer(sizer);
        panel->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            // The name column takes what the other two leave: in a panel 300 wide, with column 0
            // at 20 and the check column at 14, it gets 266.
            m_pList->SetColumnWidth(CWorldOutline::kNameColumn,
                                    event.GetSize().GetWidth() - m_pList->GetColumnWidth(0) -
                                        m_pList->GetColumnWidth(CWorldOutline::kCheckColumn));
            // Without Skip the panel's own size handling would not run and the sizer would not lay
            // out the list.
            event.Skip();
        });
        // PopupMenu on this panel sends the chosen entry here, and its id is the outline's command
        // number.
        panel->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { m_Outline.OnCommand(event.GetId()); });
    }

    CWorldOutline& GetOutline() { return m_Outline; }
    CTxTreeModel& GetRows() { return m_Tree; }
    // The active set is looked up on every call and not kept, so the outline follows a change of
    // the set being edited.
    void Rebuild() { m_Outline.Rebuild(GetActiveDominoSet(m_Frame.GetSelectionContext())); }
    void UpdateFromDocument() override { Rebuild(); }
    void OnObjectAdded(CTxWorldObject* object) override { m_Outline.OnObjectAdded(object); }
    void ClearContents() override { m_Outline.ClearTree(false); }

private:
    CTxTreeItem* ItemAt(const wxPoint& point) { return m_Tree.GetItemAtRow(m_pList->RowAt(point.y)); }
    // Answers false whether or not a menu was shown. PopupMenu returns only after the menu has
    // closed, which is why the menu can live on the stack.
    bool ShowMenu(const wxPoint& point)
    {
        const std::vector<OutlineMenuItem> items = m_Outline.BuildContextMenu(ItemAt(point));
        if (items.empty())
            return false;
        wxMenu menu;
        for (const OutlineMenuItem& item : items)
        {
            if (item.separator)
                menu.AppendSeparator();
            else
                menu.Append(item.command != 0 ? item.command : wxID_ANY, Wx(item.text))->Enable(item.enabled);
        }
        m_pPanel->PopupMenu(&menu);
        return false;
    }

    EditContext GetEditContext() override { return m_Frame.GetEditContext(); }
    void PostSelectionClicked() override { m_Frame.PostSidebarSelectionClicked(); }
    void FrameObject(CTxObject* object) override { m_Frame.FrameObject(object); }
    void EditObjectScript(CTxWorldObject* object) override { m_Frame.EditObjectScript(object); }

    ISidebarFrame& m_Frame;
    // Must stay declared before m_Outline: members are constructed in this order, and the
    // outline's constructor is handed this tree.
    CTxTreeModel m_Tree{CWorldOutline::kColumnCount};
    CWorldOutline m_Outline;
    CTxDockSheetPanel* m_pPanel = nullptr;
    CTxTreeListCtrl* m_pList = nullptr;
};

// ---- "Properties" -------------------------------------------------------------------------------

class CPropertiesSheet : public CTxDockSheet, private IPropertyGridHost
{
public:
    explicit CPropertiesSheet(ISidebarFrame& frame) : m_Frame(frame), m_Grid(m_Tree, *this) { SetTitle("Properties"); }

    // The list's columns are counted from a column 0 that is not added here; "Property" and
    // "Value" are columns 1 and 2, which the width sums in OnPress and OpenEditor rely on.
    void Build(CTxDockSheetPanel* panel)
    {
        m_pPanel = panel;
        m_pList = new CTxTreeListCtrl(panel, wxID_ANY, m_Tree);
        m_pList->AddColumn("Property", kDefaultNameWidth / 2);
        m_pList->AddColumn("Value", kDefaultNameWidth / 2);
        m_pList->SetPressHandler([this](const wxPoint& point) { return OnPress(point); });
        m_pList->SetRightPressHandler([this](const wxPoint& point) {
            // The model is told the pressed row first, because BuildContextMenu takes no row and
            // works from what the model remembers. The menu itself waits for CallAfter, so its
            // modal loop starts after the press handler has returned.
            m_Grid.OnRightButtonDown(m_Tree.GetItemAtRow(m_pList->RowAt(point.y)));
            m_pPanel->CallAfter([this] { ShowContextMenu(); });
            return false;
        });
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->AddStretchSpacer();
        buttons->Add(IconButton(panel, CPropertyGridModel::kCmdAddButton, kAddIcon, "+"));
        buttons->Add(IconButton(panel, CPropertyGridModel::kCmdDeleteButton, kDeleteIcon, "-"));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_pList, 1, wxEXPAND);
        sizer->Add(buttons, 0, wxEXPAND);
        panel->SetSizer(sizer);
        panel->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            // Integer halves: a width of 321 with column 0 at 20 leaves 301, so both columns get
            // 150 and one pixel stays unused.
            const int half = (event.GetSize().GetWidth() - m_pList->GetColumnWidth(0)) / 2;
            m_pList->SetColumnWidth(CPropertyGridModel::kNameColumn, half);
            m_pList->SetColumnWidth(CPropertyGridModel::kValueColumn, half);
            event.Skip();
        });
        // The two buttons use command numbers as their window ids, so buttons and menu entries can
        // share one OnCommand.
        panel->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { OnCommand(event.GetId()); });
        panel->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { OnCommand(event.GetId()); });
    }

    CPropertyGridModel& GetGrid() { return m_Grid; }
    CTxTreeModel& GetRows() { return m_Tree; }
    CTxTreeListCtrl* GetList() const { return m_pList; }
    wxWindow* GetEditor() const { return m_pEditor; }
    void UpdateFromDocument() override { m_Grid.UpdateFromDocument(); }
    void ClearContents() override { m_Grid.ClearContents(); }

private:
    bool OnPress(const wxPoint& point)
    {
        const int row = m_pList->RowAt(point.y);
        CTxTreeItem* item = m_Tree.GetItemAtRow(row);
        // The model gets the widths of columns 0 and 1 to work out from x which cell was hit; its
        // answer decides between a text field, a choice list and no editor at all.
        const CPropertyGridModel::EClick click =
            m_Grid.OnLeftButtonDown(item, point.x, m_pList->GetColumnWidth(0), m_pList->GetColumnWidth(1));
        if (click == CPropertyGridModel::EClick::EditText || click == CPropertyGridModel::EClick::EditChoice)
        {
            OpenEditor(item, row, click == CPropertyGridModel::EClick::EditChoice);
            return true;
        }
        // A flipped value is already changed by the model without an editor, so only the views
        // have to be redrawn. True is returned only when an editor was opened.
        if (click == CPropertyGridModel::EClick::Flipped)
            m_Frame.RefreshViews();
        return false;
    }

    // The in-place editor over the value cell; it ends once, on Enter, a choice or leaving it
    // (committed) or on Escape (cancelled).
    void OpenEditor(CTxTreeItem* item, int row, bool choice)
    {
        CloseEditor();
        const int left = m_pList->GetColumnWidth(0) + m_pList->GetColumnWidth(1) + kEditorMargin;
        // The row is counted from the first visible one: row 12 with row 10 on top and rows 18
        // pixels high gives y = 36. The unsigned first row is cast to int so the difference cannot
        // wrap. The margin is added on the left and taken off the width, which keeps the right
        // edge in place, and a very narrow column still gives a width of 1.
        const wxRect cell(
            left, static_cast<int>(row - static_cast<int>(m_pList->GetVisibleRowsBegin())) * m_pList->GetRowPixels(),
            std::max(m_pList->GetColumnWidth(2) - kEditorMargin, 1), m_pList->GetRowPixels());
        const std::string text = m_Tree.GetItemText(item, CPropertyGridModel::kValueColumn);
        // Kept for EndEditor, which commits to this row whatever has been pressed in the meantime.
        m_pEditItem = item;
        if (choice)
        {
            const auto* data = m_Grid.GetRowData(item);
            // The cast relies on the model answering EditChoice only for rows whose pointer is a
            // CTxProperty; a new kind of choice row would have to keep to that.
            const std::vector<std::string> entries =
                ListPermittedValues(static_cast<CTxProperty*>(data->pointer)->GetValue());
            auto* box = new wxChoice(m_pList, wxID_ANY, cell.GetPosition(), cell.GetSize());
            for (const std::string& entry : entries)
                box->Append(Wx(entry));
            box->SetSelection(FindInitialChoice(entries, text));
            box->Bind(wxEVT_CHOICE, [this, box](wxCommandEvent&) { EndEditor(Utf8(box->GetStringSelection()), true); });
            // Leaving the list commits its current entry. The event is skipped because the native
            // control needs to see focus changes too.
            box->Bind(wxEVT_KILL_FOCUS, [this, box](wxFocusEvent& event) {
                EndEditor(Utf8(box->GetStringSelection()), true);
                event.Skip();
            });
            m_pEditor = box;
        }
        else
        {
            // Without wxTE_PROCESS_ENTER the field would never send wxEVT_TEXT_ENTER.
            auto* edit = new wxTextCtrl(m_pList, wxID_ANY, Wx(text), cell.GetPosition(), cell.GetSize(),
                                        wxTE_PROCESS_ENTER | wxBORDER_SIMPLE);
            edit->Bind(wxEVT_TEXT_ENTER, [this, edit](wxCommandEvent&) { EndEditor(Utf8(edit->GetValue()), true); });
            // The hook sees Escape before the field or a parent window can use it. Other keys must
            // be skipped, or nothing could be typed.
            edit->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
                if (event.GetKeyCode() == WXK_ESCAPE)
                    EndEditor("", false);
                else
                    event.Skip();
            });
            edit->Bind(wxEVT_KILL_FOCUS, [this, edit](wxFocusEvent& event) {
                EndEditor(Utf8(edit->GetValue()), true);
                event.Skip();
            });
            edit->SelectAll();
            m_pEditor = edit;
        }
        // The focus moves only after m_pEditor is set, since EndEditor ignores calls while that
        // pointer is null.
        m_pEditor->SetFocus();
    }

    void EndEditor(const std::string& text, bool commit)
    {
        // One edit can arrive here twice: Enter commits and closes the editor, then the same field
        // loses the focus and calls again. The second call finds m_pEditor null and returns, so
        // the value is not committed again.
        if (m_pEditor == nullptr || !m_Grid.IsEditing())
            return;
        if (commit)
            m_Grid.CommitEdit(m_pEditItem, text);
        else
            m_Grid.CancelEdit();
        m_pList->Refresh();
        CloseEditor();
    }

    void CloseEditor()
    {
        // The members are cleared at once, but the window is destroyed later: this often runs
        // inside one of the editor's own event handlers, and the control must outlive that call.
        // The lambda holds the window itself, as the member may already point to the next editor.
        wxWindow* editor = m_pEditor;
        m_pEditor = nullptr;
        m_pEditItem = nullptr;
        if (editor != nullptr)
            m_pPanel->CallAfter([editor] { editor->Destroy(); });
    }

    void ShowContextMenu()
    {
        const std::vector<CPropertyGridModel::MenuItem> items = m_Grid.BuildContextMenu();
        PopUp(items);
    }

    void PopUp(const std::vector<CPropertyGridModel::MenuItem>& items)
    {
        if (items.empty())
            return;
        std::vector<std::pair<int, std::string>> entries;
        // Separators are passed as empty text, the form BuildMenu expects.
        for (const auto& item : items)
            entries.emplace_back(item.command, item.separator ? std::string() : item.text);
        // PopupMenu does not take the menu over, so it is released here after closing.
        std::unique_ptr<wxMenu> menu(BuildMenu(entries));
        m_pPanel->PopupMenu(menu.get());
    }

    // The add button opens a second menu only if the model answers true; the entry chosen there
    // comes back through wxEVT_MENU as an ordinary command. The delete button goes straight to the
    // model. The list is repainted in either case.
    void OnCommand(int command)
    {
        if (command == CPropertyGridModel::kCmdAddButton)
        {
            if (m_Grid.OnAddButton())
                PopUp(m_Grid.BuildAddMenu());
        }
        else
        {
            m_Grid.OnCommand(command);
        }
        m_pList->Refresh();
    }

    EditContext GetEditContext() override { return m_Frame.GetEditContext(); }
    SelectionContext GetSelectionContext() override { return m_Frame.GetSelectionContext(); }
    bool IsPlaying() override { return m_Frame.IsPlaying(); }
    void RefreshViews() override { m_Frame.RefreshViews(); }
    std::optional<CTxProperty> RunNewPropertyDialog(std::uint32_t hints, int kind) override
    {
        return m_Frame.RunNewPropertyDialog(hints, kind);
    }

    ISidebarFrame& m_Frame;
    CTxTreeModel m_Tree{CPropertyGridModel::kColumnCount};
    CPropertyGridModel m_Grid;
    CTxDockSheetPanel* m_pPanel = nullptr;
    CTxTreeListCtrl* m_pList = nullptr;
    // Non-null only while an in-place editor is open; EndEditor uses it as the sign that there is
    // something to end.
    wxWindow* m_pEditor = nullptr;
    // A row of m_Tree, not owned, and cleared together with m_pEditor.
    CTxTreeItem* m_pEditItem = nullptr;
};

// ---- "Transform" --------------------------------------------------------------------------------

class CTransformSheet : public CTxDockSheet, private ITransformSheetHost
{
public:
    explicit CTransformSheet(ISidebarFrame& frame) : m_Frame(frame), m_Sheet(*this) { SetTitle("Transform"); }

    void Build(CTxDockSheetPanel* panel)
    {
        static constexpr std::array<const char*, 3> kRows = {"Position", "Rotation (Degrees)", "Scale Factor"};
        static constexpr std::array<const char*, 3> kAxes = {"X", "Y", "Z"};
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        for (std::size_t row = 0; row < kRows.size(); ++row)
        {
            sizer->Add(new wxStaticText(panel, wxID_ANY, kRows[row]), 0, wxLEFT | wxTOP, kEditorMargin);
            auto* fields = new wxBoxSizer(wxHORIZONTAL);
            for (std::size_t axis = 0; axis < kAxes.size(); ++axis)
            {
                // Fields are numbered row by row: "Rotation (Degrees)" Y is 1 * 3 + 1 = 4, and its
                // window id is kFirstFieldId + 4. Write and OnFieldChanged use the same order for
                // the model's texts.
                const std::size_t index = row * 3 + axis;
                fields->Add(new wxStaticText(panel, wxID_ANY, kAxes[axis]), 0, wxALIGN_CENTER_VERTICAL | wxLEFT,
                            kEditorMargin);
                m_Fields[index] = new wxTextCtrl(panel, CTransformSheetModel::kFirstFieldId + static_cast<int>(index));
                // Fields start disabled and are enabled by Write once the model reports them
                // editable.
                m_Fields[index]->Disable();
                m_Fields[index]->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnFieldChanged(); });
                fields->Add(m_Fields[index], 1, wxLEFT, kEditorMargin);
            }
            sizer->Add(fields, 0, wxEXPAND | wxRIGHT, kEditorMargin);
        }
        auto* spaces = new wxBoxSizer(wxHORIZONTAL);
        // wxRB_GROUP starts the group and "Texture" joins it by following without the flag, so
        // exactly one of the two is set.
        m_pWorld = new wxRadioButton(panel, CTransformSheetModel::kWorldButtonId, "World", wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
        m_pTexture = new wxRadioButton(panel, CTransformSheetModel::kTextureButtonId, "Texture");
        m_pWorld->SetValue(true);
        spaces->Add(m_pWorld, 0, wxALL, kEditorMargin);
        spaces->Add(m_pTexture, 0, wxALL, kEditorMargin);
        sizer->Add(spaces);
        panel->SetSizer(sizer);
        panel->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
            // Either button ends up here, and "World" alone tells the state. The model hands the
            // texts for the new space back through the callback.
            m_Sheet.SetWorld(m_pWorld->GetValue(), [this](const auto& fields) { Write(fields); });
        });
    }

    void UpdateFromDocument() override
    {
        // m_pWorld is created after all nine fields, so a non-null pointer shows that Write can
        // use them. It stays null when the dock did not take the sheet.
        if (m_pWorld != nullptr)
            m_Sheet.Refresh([this](const auto& fields) { Write(fields); });
    }
    wxTextCtrl* GetField(int index) const { return m_Fields[static_cast<std::size_t>(index)]; }

private:
    void Write(const CTransformSheetModel::Fields& fields)
    {
        for (std::size_t i = 0; i < m_Fields.size(); ++i)
        {
            m_Fields[i]->Enable(fields.enabled);
            // ChangeValue sends no wxEVT_TEXT. SetValue would, and each refresh would then run
            // OnFieldChanged as if the user had typed.
            m_Fields[i]->ChangeValue(Wx(fields.texts[i]));
        }
    }
    void OnFieldChanged()
    {
        // The model gets all nine texts at every change, not just the field that was typed in.
        std::array<std::string, CTransformSheetModel::kFieldCount> texts;
        for (std::size_t i = 0; i < m_Fields.size(); ++i)
            texts[i] = Utf8(m_Fields[i]->GetValue());
        m_Sheet.OnFieldChanged(texts);
    }

    SelectionContext GetSelectionContext() override { return m_Frame.GetSelectionContext(); }
    EditContext GetEditContext() override { return m_Frame.GetEditContext(); }
    void PivotOnFocusAndRefresh() override { m_Frame.PivotOnFocusAndRefresh(); }

    ISidebarFrame& m_Frame;
    CTransformSheetModel m_Sheet;
    std::array<wxTextCtrl*, CTransformSheetModel::kFieldCount> m_Fields{};
    wxRadioButton* m_pWorld = nullptr;
    wxRadioButton* m_pTexture = nullptr;
};

// ---- "Help" -------------------------------------------------------------------------------------

class CHelpSheet : public CTxDockSheet
{
public:
    explicit CHelpSheet(ISidebarFrame& frame) : m_Frame(frame) { SetTitle("Help"); }

    void Build(CTxDockSheetPanel* panel)
    {
        auto* top = new wxBoxSizer(wxHORIZONTAL);
        top->Add(new wxStaticText(panel, wxID_ANY, "Topic"), 0, wxALIGN_CENTER_VERTICAL | wxALL, kEditorMargin);
        m_pTopics = new wxChoice(panel, kTopicListId);
        // Topics are added in the model's order, because Choose passes the list index on as the
        // topic index.
        for (const CHelpSheetModel::Topic& topic : CHelpSheetModel::GetTopics())
            m_pTopics->Append(topic.name);
        top->Add(m_pTopics, 0, wxALL, kEditorMargin / 2);
        m_pPage = new wxHtmlWindow(panel, kPageId);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(top, 0, wxEXPAND);
        sizer->Add(m_pPage, 1, wxEXPAND);
        panel->SetSizer(sizer);
        m_pTopics->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { Choose(m_pTopics->GetSelection()); });
        Navigate(CHelpSheetModel::HomeLocation(m_Frame.GetHelpFolder()));
        // SetSelection sends no wxEVT_CHOICE, so the home page is not loaded a second time through
        // Choose.
        m_pTopics->SetSelection(CHelpSheetModel::kFirstPageTopic);
    }

    void Navigate(const std::string& location)
    {
        if (m_pPage == nullptr)
            return;
        // Stored before loading, so GetLocation gives the requested place even when the
        // unreachable page is shown.
        m_strLocation = location;
        // A page that cannot be read shows as unreachable; the toolkit's own error box never opens.
        wxLogNull quiet;
        if (!m_pPage->LoadPage(Wx(location)))
            m_pPage->SetPage(Wx(std::string(kUnreachablePage)));
    }
    const std::string& GetLocation() const { return m_strLocation; }
    wxChoice* GetTopicList() const { return m_pTopics; }
    // The online help address is read from the settings at each choice, so a changed setting
    // counts from the next one.
    void Choose(int index)
    {
        const CHelpSheetModel::Action action = CHelpSheetModel::ChooseTopic(
            index, m_Frame.GetHelpFolder(),
            ReadEditorString(CHelpSheetModel::kOnlineHelpKey, CHelpSheetModel::kDefaultOnlineHelp).GetString());
        switch (action.action)
        {
        // These first two cases return because the chosen topic stays selected. A book or the web
        // opens outside this page, so those cases go on to the reset below, which puts the list
        // and page back to what the action names.
        case CHelpSheetModel::EAction::None: return;
        case CHelpSheetModel::EAction::ShowPage: Navigate(action.location); return;
        case CHelpSheetModel::EAction::OpenBook: OpenBook(action.location); break;
        case CHelpSheetModel::EAction::OpenWeb:
        {
            wxBusyCursor wait;
            wxLaunchDefaultBrowser(Wx(action.location));
            break;
        }
        }
        m_pTopics->SetSelection(action.resetTopic);
        Navigate(action.resetLocation);
    }

private:
    static constexpr int kTopicListId = 1184;
    static constexpr const char* kUnreachablePage = "<html><body><p>This page cannot be reached.</p></body></html>";
    static constexpr int kPageId = 1170;

    void OpenBook(const std::string& topic)
    {
        std::string book;
        std::string page;
        // A topic that does not resolve opens nothing, yet Choose still resets the list and the
        // page.
        if (!CHelpSheetModel::ResolveBookTopic(topic, book, page))
            return;
        // The help controller is created when a book is first opened and then kept for later ones.
        if (!m_pHelp)
            m_pHelp = std::make_unique<wxHtmlHelpController>();
        // insert reports true only for a path not seen before, so a book opened twice is added to
        // the controller once.
        if (m_Books.insert(book).second)
            m_pHelp->AddBook(wxFileName(Wx(book)));
        m_pHelp->Display(Wx(page));
    }

    ISidebarFrame& m_Frame;
    wxChoice* m_pTopics = nullptr;
    wxHtmlWindow* m_pPage = nullptr;
    std::string m_strLocation;
    std::unique_ptr<wxHtmlHelpController> m_pHelp;
    std::set<std::string> m_Books;
};

// ---- the sidebar --------------------------------------------------------------------------------

struct CEditorSidebar::Sheets
{
    explicit Sheets(ISidebarFrame& frame) : world(frame), properties(frame), transform(frame), help(frame) {}
    CWorldSheet world;
    CPropertiesSheet properties;
    CTransformSheet transform;
    CHelpSheet help;
};

CEditorSidebar::CEditorSidebar(wxWindow* parent, ISidebarFrame& frame)
    : m_Frame(frame), m_pSheets(std::make_unique<Sheets>(frame))
{
    m_pFirstDock = new CTxDockDlg(parent, wxID_ANY);
    const auto add = [this](CTxDockSheet& sheet, int id, const auto& build) {
        CTxDockSheetPanel* window = nullptr;
        // Build runs only when AddSheet answers 0. Otherwise the sheet stays without windows and
        // its pointers remain null.
        if (m_pFirstDock->AddSheet(&sheet, window, id) == 0)
            build(window);
    };
    // The order of these calls is the order of the tabs; "World" has to come first because
    // SetOutlineTitle renames page 0.
    add(m_pSheets->world, kWorldSheetId, [this](CTxDockSheetPanel* w) { m_pSheets->world.Build(w); });
    add(m_pSheets->properties, kPropertiesSheetId, [this](CTxDockSheetPanel* w) { m_pSheets->properties.Build(w); });
    add(m_pSheets->transform, kTransformSheetId, [this](CTxDockSheetPanel* w) { m_pSheets->transform.Build(w); });
    add(m_pSheets->help, kHelpSheetId, [this](CTxDockSheetPanel* w) { m_pSheets->help.Build(w); });
}

CEditorSidebar::~CEditorSidebar()
{
    // The sheets' windows show the models: they go first, with the dock (a child window is
    // deleted at once).
    if (m_pFirstDock != nullptr)
        m_pFirstDock->Destroy();
}

// The property grid and the transform fields are refreshed along with the outline, so they do not
// go on showing objects of the previous set. "Help" does not depend on the document and is left
// alone.
void CEditorSidebar::RebuildOutline()
{
    m_pSheets->world.Rebuild();
    m_pSheets->properties.UpdateFromDocument();
    m_pSheets->transform.UpdateFromDocument();
}

void CEditorSidebar::ClearForClose()
{
    m_pSheets->world.ClearContents();
    m_pSheets->properties.ClearContents();
    // The transform sheet has no ClearContents of its own, so it is refreshed instead; what it
    // then shows depends on the selection the frame reports at this moment.
    m_pSheets->transform.UpdateFromDocument();
}

// The outline is not rebuilt here: a click changes what is selected, which concerns the views, the
// grid and the transform fields.
void CEditorSidebar::OnSelectionClicked()
{
    m_Frame.RefreshViews();
    UpdateProperties();
    UpdateTransform();
}

void CEditorSidebar::NavigateHelp(const std::string& location)
{
    // A marker in the location is expanded with the frame's help folder first, since Navigate
    // loads the text exactly as it is given.
    m_pSheets->help.Navigate(CHelpSheetModel::ExpandHelpMarker(location, m_Frame.GetHelpFolder()));
}

std::string CEditorSidebar::GetHelpLocation() const
{
    return m_pSheets->help.GetLocation();
}

void CEditorSidebar::SetOutlineTitle(bool contentPack)
{
    m_pSheets->world.SetTitle(contentPack ? "Template" : "World");
    // The sheet's title and the text on the tab are set separately, so both have to change. The
    // page count is checked because page 0 exists only after a sheet was added.
    if (m_pFirstDock != nullptr && m_pFirstDock->GetNotebook()->GetPageCount() > 0)
        m_pFirstDock->GetNotebook()->SetPageText(0, Wx(m_pSheets->world.GetTitle()));
}

void CEditorSidebar::UpdateAllSheets()
{
    m_pFirstDock->GetSheets().UpdateAllSheets();
}

void CEditorSidebar::UpdateOutlineMarks()
{
    m_pSheets->world.GetOutline().UpdateCheckStates();
}

void CEditorSidebar::UpdateProperties()
{
    m_pSheets->properties.UpdateFromDocument();
}

void CEditorSidebar::UpdateTransform()
{
    m_pSheets->transform.UpdateFromDocument();
}

void CEditorSidebar::AddOutlineRow(CTxWorldObject* object)
{
    m_pSheets->world.OnObjectAdded(object);
}

void CEditorSidebar::RemoveOutlineRow(CTxWorldObject* object)
{
    m_pSheets->world.GetOutline().RemoveObjectRow(object);
}

// The reference points into the sheet and is good only as long as this sidebar lives.
CTxTreeModel& CEditorSidebar::GetOutlineRows()
{
    return m_pSheets->world.GetRows();
}

CTxTreeModel& CEditorSidebar::GetPropertyRows()
{
    return m_pSheets->properties.GetRows();
}

CTxTreeListCtrl* CEditorSidebar::GetPropertyList()
{
    return m_pSheets->properties.GetList();
}

// Null while no value is being edited. Each edit makes a new window and the old one is destroyed
// later, so the pointer should be fetched again and not kept.
wxWindow* CEditorSidebar::GetPropertyEditor()
{
    return m_pSheets->properties.GetEditor();
}

// The index runs from 0 to 8 and is not checked; 7 is the Y field of "Scale Factor" (2 * 3 + 1).
wxTextCtrl* CEditorSidebar::GetTransformField(int index)
{
    return m_pSheets->transform.GetField(index);
}

// Only asks for a repaint; the models are not read from the document again.
void CEditorSidebar::RedrawSidebar()
{
    if (m_pFirstDock != nullptr)
        m_pFirstDock->Refresh();
}

} // namespace editor
