/*
 * Builds a modal dialog around a physics model and a 3D view of it, and lets edits in the controls
 * and in the view reach the same model. Button, menu, radio, list and field handlers change the
 * model or the view, and those that can alter the selection or the mode of work finish in
 * RefreshFromModel, which copies the model's state back to the controls and asks for a repaint.
 * The render window reports paint, cursor and mouse needs as notices, which are answered here or
 * passed to the view. Construction order matters: model, then controls, then view, then first
 * refresh and layout. The opener at the end runs the dialog and applies the model only after OK.
 */
#include "CWxPhysicsDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <wx/button.h>
#include <wx/html/helpctrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "CCamera.h"
#include "CTxPropTreeCtrl.h"
#include "CTxTreeListCtrl.h"
#include "CWxRenderWindow.h"
#include "CWxViewportWindow.h"
#include "EditorFolders.h"
#include "LevelSheet.h"
#include "ThumbEvents.h"
#include "TxResourcePicture.h"
#include "TxPJoint.h"
#include "TxVolume.h"
#include "TxWorldObject.h"
#include "zelVContext.h"
#include "zelVLight.h"
#include "zelMemoryStream.h"
#include "zelVFont.h"
#include "zelVideoEngine.h"

#if __has_include("TxResources_editor.h")
#include "TxResources_editor.h"
// Set only when the resource table's header can be found. Without it LoadLabelFont has an empty
// body and m_pFont stays null.
#define PHYSICS_DIALOG_HAS_RESOURCES 1
#endif

namespace editor
{
namespace
{
// The design of the dialog in dialog units; the controls keep their share when it is resized.
constexpr int kDesignWidth = 519;
// Every rectangle passed to place() is measured against this 519 by 369 design, so a change of
// either number rescales the whole layout.
constexpr int kDesignHeight = 369;
constexpr unsigned long kClearAll = 7;
constexpr int kObjectListId = 1208;
constexpr int kPropertyGridId = 218;
constexpr const char* kTitle = "Physics Configuration";
constexpr const char* kHelpBook = "editor";
constexpr const char* kNoFacesFormat = "The model of '%s' has no faces, so it can have no collision faces.";
// Used for positions and for degrees; the scale fields are written with two decimals instead.
constexpr int kDecimalsPosition = 1;

// The label font of the views (a MATERIAL resource of the editor's table).
constexpr int kLabelFontResource = 235;
constexpr int kFontTextureFlags = 1;
// The ground grid's lines: light grey, the two through the origin dark grey.
constexpr VTriple kGroundGrid{0.7f, 0.7f, 0.7f};
constexpr VTriple kGroundAxis{0.3f, 0.3f, 0.3f};

struct ModeButton
{
    int icon;
    const char* label; // shown when the icon is missing
    const char* tooltip;
};
// The position in this table is the mode number given to SetTransformMode, so the rows can't be
// reordered without changing what each button does. The button loop and m_ModeButtons both count
// on four rows.
constexpr ModeButton kModeButtons[] = {
    {498, "Reset", "Reset mouse object movement behavior"},
    {499, "Move", "Move selected objects"},
    {500, "Rotate", "Rotate selected objects"},
    {501, "Scale", "Scale selected objects"},
};
// The index is the radio number that ChooseBodyType hands to the model and that GetBodyTypeRadio
// is compared with, so the order is part of the contract with the model.
constexpr const char* kRadioLabels[] = {"Scenic", "Immobile", "Interactive"};
// The order fixes the field numbering: group * 3 + axis, so 0 to 2 are position, 3 to 5 rotation
// and 6 to 8 scale. The fill and read loops rely on the same numbers.
constexpr const char* kFieldGroups[] = {"Position", "Rotation (Degrees)", "Scale Factor"};

// Does no conversion: the rectangle stays in dialog units until PlaceControls turns it into
// pixels.
wxRect Design(int x, int y, int w, int h)
{
    return wxRect(x, y, w, h);
}

// Fixed notation with the given number of decimals: 12.345 with 1 gives "12.3", and 1.5 with 2
// gives "1.50".
std::string FieldText(float value, int decimals)
{
    // The largest float has 39 digits before the point; with a sign, the point, two decimals and
    // the end mark that makes 44 characters, so 48 hold any value at the decimals used here.
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    return text;
}

// Reads as much of the text as forms a number: "12abc" gives 12, while an empty field or a lone
// "-" gives 0. Half-typed input therefore yields a value rather than an error.
float FieldValue(const wxTextCtrl* field)
{
    const std::string text = field->GetValue().ToStdString();
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}
} // namespace

CWxPhysicsDlg::CWxPhysicsDlg(wxWindow* parent, CZelVideoEngine* video, CTxBasicDominoSet* set,
                             const std::vector<CTxWorldObject*>& objects, const std::string& selectName,
                             HelpOpener help, const CTxCamera* initialCamera)
    : wxDialog(parent, wxID_ANY, kTitle, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(std::make_unique<CPhysicsDialogModel>()), m_pVideo(video), m_Help(std::move(help))
{
    // The model gets its objects before BuildControls runs, because the object list is constructed
    // over the model's rows.
    m_model->SetObjects(set, objects);
    m_model->SetInitialSelection(selectName);
    if (m_pVideo != nullptr && (m_pLight = m_pVideo->CreateLight(nullptr)) != nullptr)
    {
        // A directional light from above and in front.
        const float half = 0.5f / std::sqrt(0.5f);
        // half is about 0.7071, so the direction (0, half, half) has length 1: 0.5 + 0.5.
        m_pLight->SetEnabled(1);
        m_pLight->SetType(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL);
        m_pLight->SetDirection(VTriple{0, half, half});
        m_pLight->SetAmbientColor(Color4{0.2f, 0.2f, 0.2f, 1});
        m_pLight->SetDiffuseColor(Color4{0.8f, 0.8f, 0.8f, 1});
        m_pLight->SetSpecularColor(Color4{1, 1, 1, 1});
    }
    LoadLabelFont();
    // Creates the render window, which the viewport window made next is wrapped around, and all
    // the controls that RefreshFromModel and PlaceControls use without null checks.
    BuildControls();
    m_viewportWindow = std::make_unique<CWxViewportWindow>(m_pCanvas);
    m_viewport.SetWindow(m_viewportWindow.get());
    m_viewport.SetDialog(m_model.get(), this);
    m_viewport.GetReferencePlane().SetGridLineColor(kGroundGrid);
    m_viewport.GetReferencePlane().SetAxisLineColor(kGroundAxis);
    // Initialize returns the names of objects whose model has no faces. One warning appears for
    // each, while the dialog is still being constructed and so before it is shown.
    for (const std::string& name : m_model->Initialize())
    {
        char text[512];
        // A very long object name is cut to fit the buffer.
        std::snprintf(text, sizeof text, kNoFacesFormat, name.c_str());
        GetEditorUi().MessageBox(text, kTitle, {EMsgButtons::Ok, EMsgIcon::Warning});
    }
    FrameCamera(initialCamera);
    RefreshFromModel();
    SetClientSize(ConvertDialogToPixels(wxSize(kDesignWidth, kDesignHeight)));
    // With a parent, its size replaces the design size set just before; the design size counts
    // only for a dialog without one.
    if (parent != nullptr)
        SetSize(parent->GetSize());
    CentreOnParent();
    // Bound after the sizing calls above, so the explicit PlaceControls at the end is what gives
    // the controls their first layout. Skip lets the dialog's own size handling go on.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        PlaceControls();
        event.Skip();
    });
    PlaceControls();
}

// Leaving the children to the base class would be too late: wxDialog's destructor runs after the
// members are gone, and the list and the grid refer to m_model and m_Properties. The view needs
// detaching too, since m_viewportWindow is declared after m_viewport and so is destroyed before
// it.
CWxPhysicsDlg::~CWxPhysicsDlg()
{
    // The view lets go of the canvas, then the child windows go while the models they show
    // (the object rows, the property rows) are still there.
    m_viewport.SetWindow(nullptr);
    m_viewport.SetDialog(nullptr, nullptr);
    DestroyChildren();
    // Released after the view is detached, because the view gets both the light and the font
    // through this dialog's host methods. Either may be null.
    if (m_pLight != nullptr)
        m_pLight->Release();
    if (m_pFont != nullptr)
        m_pFont->Release();
}

void CWxPhysicsDlg::LoadLabelFont()
{
#ifdef PHYSICS_DIALOG_HAS_RESOURCES
    // Without the resource the prompt is printed in the context's own font.
    const auto bytes = TxFindResource(g_txResources_editor, "MATERIAL", kLabelFontResource);
    // Both cases leave m_pFont null, which GetLabelFont then returns.
    if (m_pVideo == nullptr || bytes.empty())
        return;
    CZelMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
    m_pFont = m_pVideo->LoadFont(&stream, static_cast<long>(bytes.size()), kFontTextureFlags);
#endif
}

// Creates each control without a final position and records it in m_Layout; PlaceControls does all
// the placing. A new control that is not passed to place() keeps its default position and doesn't
// follow a resize.
void CWxPhysicsDlg::BuildControls()
{
    const auto place = [&](wxWindow* window, const wxRect& design) { m_Layout.push_back({window, design}); };

    // The menus, as a row of menu buttons (a dialog has no menu bar).
    const struct
    {
        const char* label;
        std::vector<PhysicsMenuItem> items;
    } menus[] = {
        {"Add &Collider", {{kCmdAddBox, "Box"}, {kCmdAddSphere, "Sphere"}, {kCmdAddCylinder, "Cylinder"}}},
        {"&Joints", {{kCmdBallAndSocket, "Ball and Socket"}, {kCmdHinge, "Hinge"}}},
        {"C&olliders",
         {{kCmdClearAllColliders, "Clear all colliders"},
          {kCmdClearAllFaces, "Clear all collision faces (immobile only)"},
          {kCmdAssignAllFaces, "Assign all collision faces (immobile only)"}}},
    };
    int x = 4;
    for (const auto& menu : menus)
    {
        auto* button = new wxButton(this, wxID_ANY, menu.label);
        // Copied so that the click handler owns its items: the menus array is gone once this
        // method returns.
        const std::vector<PhysicsMenuItem> items = menu.items;
        button->Bind(wxEVT_BUTTON, [this, button, items](wxCommandEvent&) { ShowMenu(button, items); });
        // The buttons are 62 units wide and start 64 apart, at 4, 68 and 132.
        place(button, Design(x, 2, 62, 13));
        x += 64;
    }

    place(new wxStaticText(this, wxID_ANY, "Navigation"), Design(4, 18, 90, 9));
    for (int i = 0; i < 4; ++i)
    {
        // LoadResourceIcon may give no usable bitmap; the button then carries its text label, so
        // it is never blank.
        const wxBitmap icon = LoadResourceIcon(kModeButtons[i].icon);
        auto* button = new wxToggleButton(this, wxID_ANY, icon.IsOk() ? "" : kModeButtons[i].label);
        if (icon.IsOk())
            button->SetBitmap(icon);
        button->SetToolTip(kModeButtons[i].tooltip);
        button->Bind(wxEVT_TOGGLEBUTTON, [this, i](wxCommandEvent&) { SetTransformMode(i); });
        m_ModeButtons[i] = button;
        place(button, Design(4 + i * 30, 28, 28, 13));
    }
    m_ModeButtons[0]->SetValue(true);
    auto* help = new wxButton(this, wxID_HELP, "Help");
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunCommand(kCmdPhysicsHelp); });
    place(help, Design(128, 28, 36, 13));

    place(new wxStaticText(this, wxID_ANY, "Physics Style"), Design(172, 18, 160, 9));
    for (int i = 0; i < 3; ++i)
    {
        // wxRB_GROUP on the first radio starts the group; the two after it join, which makes the
        // three exclusive.
        auto* radio = new wxRadioButton(this, wxID_ANY, kRadioLabels[i], wxDefaultPosition, wxDefaultSize,
                                        i == 0 ? wxRB_GROUP : 0);
        radio->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { ChooseBodyType(i); });
        m_Radios[i] = radio;
        place(radio, Design(172 + i * 54, 29, 52, 11));
    }

    m_pCanvas = new CWxRenderWindow(this, m_pVideo, wxDefaultPosition, wxSize(64, 64));
    m_pCanvas->GetRules().EnableViewportInput(false);
    Bind(EVT_RENDER_NOTICE, &CWxPhysicsDlg::OnRenderNotice, this);
    place(m_pCanvas, Design(4, 46, 330, 286));
    m_pCursorBox = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_pHoverBox = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    place(m_pCursorBox, Design(4, 336, 163, 12));
    place(m_pHoverBox, Design(171, 336, 163, 12));

    place(new wxStaticText(this, wxID_ANY, "Objects"), Design(340, 18, 175, 9));
    m_pList = new CTxTreeListCtrl(this, kObjectListId, m_model->GetRows());
    m_pList->AddColumn("", CTxTreeListCtrl::kGlyphColumnWidth);
    m_pList->AddColumn("Name", 200);
    m_pList->SetCheckBoxColumn(CPhysicsDialogModel::kImageColumn);
    // The handler captures this, and the list is destroyed in the dialog's destructor before the
    // members go, so it can't run on a dead dialog.
    m_pList->SetPressHandler([this](const wxPoint& point) {
        OnListPress(point);
        return true;
    });
    place(m_pList, Design(340, 28, 175, 128));

    m_pPropertiesLabel = new wxStaticText(this, wxID_ANY, "Properties");
    place(m_pPropertiesLabel, Design(340, 160, 175, 9));
    m_pGrid = new CTxPropTreeCtrl(this, kPropertyGridId, m_Properties);
    place(m_pGrid, Design(340, 170, 175, 92));

    for (int group = 0; group < 3; ++group)
    {
        auto* label = new wxStaticText(this, wxID_ANY, kFieldGroups[group]);
        m_FieldLabels.push_back(label);
        place(label, Design(340, 266 + group * 24, 175, 9));
        for (int axis = 0; axis < 3; ++axis)
        {
            auto* field = new wxTextCtrl(this, wxID_ANY);
            field->SetToolTip(std::string(1, static_cast<char>('X' + axis)));
            // wxEVT_TEXT comes with each change of the text, so the collider follows the typing.
            // SetValue raises it as well, ChangeValue does not; SetFieldText and
            // UpdateSelectionControls each depend on that difference.
            field->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnFieldChanged(); });
            m_Fields[group * 3 + axis] = field;
            // The last field, group 2 and axis 2, is number 8 and lands at x = 340 + 118 = 458, y
            // = 276 + 48 = 324.
            place(field, Design(340 + axis * 59, 276 + group * 24, 56, 12));
        }
    }

    // No handler is bound to these two: wxDialog itself ends the modal loop for wxID_OK and
    // wxID_CANCEL, and RunPhysicsConfiguration looks at the result. Escape is made to act as
    // Cancel.
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    place(ok, Design(404, 352, 54, 14));
    place(cancel, Design(461, 352, 54, 14));
    SetEscapeId(wxID_CANCEL);
}

// Turns each design rectangle into pixels and stretches it by the ratio of the present client area
// to the design. With a client area 1.5 times the design width, a control 100 pixels wide at x =
// 40 becomes 150 wide at x = 60. Starting from the design each time keeps rounding errors from
// adding up over many resizes.
void CWxPhysicsDlg::PlaceControls()
{
    const wxSize design = ConvertDialogToPixels(wxSize(kDesignWidth, kDesignHeight));
    const wxSize client = GetClientSize();
    // Guards the two divisions below.
    if (design.GetWidth() <= 0 || design.GetHeight() <= 0)
        return;
    const double sx = static_cast<double>(client.GetWidth()) / design.GetWidth();
    const double sy = static_cast<double>(client.GetHeight()) / design.GetHeight();
    for (const Placed& placed : m_Layout)
    {
        const wxPoint at = ConvertDialogToPixels(placed.design.GetTopLeft());
        const wxSize size = ConvertDialogToPixels(placed.design.GetSize());
        // A radio button is never made smaller than its own drawing needs.
        const bool radio = dynamic_cast<wxRadioButton*>(placed.window) != nullptr;
        // The lower limit of one pixel keeps sizes positive when the dialog is made very small.
        const wxSize least = radio ? placed.window->GetBestSize() : wxSize(1, 1);
        placed.window->SetSize(static_cast<int>(at.x * sx), static_cast<int>(at.y * sy),
                               std::max(least.GetWidth(), static_cast<int>(size.GetWidth() * sx)),
                               std::max(least.GetHeight(), static_cast<int>(size.GetHeight() * sy)));
    }
    // Must follow the loop, so that the view is told of the new size after the canvas has it.
    m_viewport.OnSize();
    // The name column fills the list; the grid's two columns share it.
    const int width = m_pList->GetClientSize().GetWidth() - m_pList->GetColumnWidth(0);
    m_pList->SetColumnWidth(CPhysicsDialogModel::kNameColumn, std::max(1, width - m_pList->GetColumnWidth(1)));
    // List and grid have the same design width of 175 units, which is why the width measured on
    // the list can be halved for the grid.
    m_pGrid->SetColumnWidth(1, std::max(1, width / 2));
    m_pGrid->SetColumnWidth(2, std::max(1, width / 2));
    m_pCanvas->Refresh(false);
}

// Without an initial camera, joins the bounds of all the model's objects into one box and points
// the active camera at it. With no object, or no active camera, the view is left as it is.
void CWxPhysicsDlg::FrameCamera(const CTxCamera* initialCamera)
{
    if (initialCamera != nullptr)
    {
        // The view starts where the main view looks from.
        m_viewport.CopyCameraState(*initialCamera, kProjectionPane);
        return;
    }
    bool any = false;
    VTriple low{}, high{};
    for (int i = 0; i < m_model->GetSubdivisionCount(); ++i)
    {
        CTxWorldObject* object = m_model->GetSubdivision(i)->object;
        if (object == nullptr)
            continue;
        // Brings the bounds up to date before they are read.
        object->CalculateBounds();
        VTriple a{}, b{};
        object->GetBounds(a, b);
        // The first object sets the box instead of being merged with the zero start values. An
        // object spanning 5 to 7 on an axis thus gives 5 to 7; merged with zero it would give 0 to
        // 7 and pull the view towards the origin.
        if (!any)
        {
            low = a;
            high = b;
            any = true;
            continue;
        }
        low = VTriple{std::min(low.x, a.x), std::min(low.y, a.y), std::min(low.z, a.z)};
        high = VTriple{std::max(high.x, b.x), std::max(high.y, b.y), std::max(high.z, b.z)};
    }
    CCamera* camera = m_viewport.GetActiveCamera();
    if (!any || camera == nullptr)
        return;
    VTriple centre{}, direction{};
    CPhysicsDialogModel::FrameBounds(low, high, centre, direction);
    camera->SetCenter(centre, 0);
    camera->SetDirection(direction, 1);
}

// ---- the model's view of the controls ----

void CWxPhysicsDlg::SetCursorText(const std::string& text)
{
    // Writes only on a change, so repeated calls with the same text don't touch the control.
    if (m_pCursorBox->GetValue().ToStdString() != text)
        m_pCursorBox->ChangeValue(wxString::FromUTF8(text.c_str()));
}

void CWxPhysicsDlg::SetHoverText(const std::string& text)
{
    if (m_pHoverBox->GetValue().ToStdString() != text)
        m_pHoverBox->ChangeValue(wxString::FromUTF8(text.c_str()));
}

// Brings all controls in line with the model after a command or a selection change. The radio
// number is updated in the model before it is read. Setting the radios from code raises no
// wxEVT_RADIOBUTTON, so this can't loop back into ChooseBodyType.
void CWxPhysicsDlg::RefreshFromModel()
{
    m_model->UpdateBodyTypeRadio();
    const int radio = m_model->GetBodyTypeRadio();
    for (int i = 0; i < 3; ++i)
        m_Radios[i]->SetValue(i == radio);
    m_model->RefreshSelectionImages();
    UpdateSelectionControls();
    UpdateJointProperties();
    // A joint step started or ended by a command shows its cursor before the pointer moves.
    m_viewport.RefreshCursor();
    ShowViewCursor();
    m_pList->Refresh(false);
    m_pCanvas->Refresh(false);
}

void CWxPhysicsDlg::UpdateSelectionControls()
{
    const bool fields = m_model->ShowsColliderFields();
    for (wxWindow* label : m_FieldLabels)
        label->Show(fields);
    for (wxTextCtrl* field : m_Fields)
        field->Show(fields);
    if (!fields)
        return;
    const TransformValues values = m_model->GetColliderFields();
    // A second guard beside ChangeValue: while it is set, OnFieldChanged ignores text events, so
    // half-filled fields can't be written back to the collider.
    m_bFilling = true;
    for (int axis = 0; axis < 3; ++axis)
    {
        m_Fields[axis]->ChangeValue(FieldText(values.position[axis], kDecimalsPosition));
        m_Fields[3 + axis]->ChangeValue(FieldText(values.degrees[axis], kDecimalsPosition));
        m_Fields[6 + axis]->ChangeValue(FieldText(values.scale[axis], 2));
    }
    m_bFilling = false;
}

void CWxPhysicsDlg::UpdateJointProperties()
{
    CTxPJoint* joint = m_model->GetSelectedJoint();
    // Emptied in every case, so the rows of a joint selected earlier don't outlive its selection.
    m_Properties.DeleteAllItems();
    if (joint != nullptr)
        FillPropertyTree(m_Properties, *joint, joint->GetName());
    m_pGrid->Show(joint != nullptr);
    m_pPropertiesLabel->Show(joint != nullptr);
}

void CWxPhysicsDlg::SetFieldText(int index, const std::string& text)
{
    // Numbers outside 0 to 8 are ignored. SetValue is used because it raises the text event, so
    // the change goes through OnFieldChanged just as typed text does.
    if (index >= 0 && index < static_cast<int>(m_Fields.size()))
        m_Fields[index]->SetValue(wxString::FromUTF8(text.c_str()));
}

// Sends all nine fields to the model whichever one changed, then moves the camera's pivot to the
// collider. It doesn't call RefreshFromModel: that would rewrite the fields and reformat the text
// while the user is typing.
void CWxPhysicsDlg::OnFieldChanged()
{
    if (m_bFilling || m_model->GetSelectedCollider() == nullptr)
        return;
    TransformValues values;
    for (int axis = 0; axis < 3; ++axis)
    {
        values.position[axis] = FieldValue(m_Fields[axis]);
        values.degrees[axis] = FieldValue(m_Fields[3 + axis]);
        values.scale[axis] = FieldValue(m_Fields[6 + axis]);
    }
    m_model->SetColliderFromFields(values);
    CTxVolume* collider = m_model->GetSelectedCollider();
    // The bounds are recalculated after the new transform and before the centre is taken as the
    // pivot.
    collider->CalculateBounds();
    if (CCamera* camera = m_viewport.GetActiveCamera())
        camera->SetPivot(collider->GetCenter());
    m_pCanvas->Refresh(false);
}

// ---- commands ----

void CWxPhysicsDlg::ShowMenu(wxButton* button, const std::vector<PhysicsMenuItem>& items)
{
    wxMenu menu;
    for (const PhysicsMenuItem& item : items)
        menu.Append(item.command, wxString::FromUTF8(item.text.c_str()));
    // Opens at the button's lower edge. The choice comes back as a return value, not as a menu
    // event, so the command is run here; wxID_NONE means the menu was dismissed.
    const int chosen = button->GetPopupMenuSelectionFromUser(menu, 0, button->GetSize().GetHeight());
    if (chosen != wxID_NONE)
        RunCommand(chosen);
}

int CWxPhysicsDlg::TrackContextMenu(const std::vector<PhysicsMenuItem>& items, int x, int y)
{
    wxMenu menu;
    for (const PhysicsMenuItem& item : items)
    {
        if (item.command == kCmdSeparator)
            menu.AppendSeparator();
        else
            menu.Append(item.command, wxString::FromUTF8(item.text.c_str()));
    }
    const int chosen = m_pCanvas->GetPopupMenuSelectionFromUser(menu, x, y);
    // The view is told 0 when nothing was chosen, in place of wxID_NONE.
    return chosen == wxID_NONE ? 0 : chosen;
}

// Shared by the menu buttons, the help button and outside callers. Commands that work on the model
// leave the switch with break and so reach the refresh; help and unknown numbers return early and
// change nothing.
void CWxPhysicsDlg::RunCommand(int command)
{
    switch (command)
    {
    case kCmdAddBox:
    case kCmdAddSphere:
    case kCmdAddCylinder:
    {
        // Adding a collider ends a joint creation in progress. The new collider is then selected
        // in the view too.
        m_model->SetJointCreationStep(0);
        const auto kind = command == kCmdAddBox      ? CPhysicsDialogModel::ECollider::Box
                          : command == kCmdAddSphere ? CPhysicsDialogModel::ECollider::Sphere
                                                     : CPhysicsDialogModel::ECollider::Cylinder;
        if (CTxVolume* volume = m_model->AddCollider(kind))
            m_viewport.SelectCollider(volume);
        break;
    }
    case kCmdBallAndSocket:
    case kCmdHinge:
    {
        // An empty message means the joint creation has begun; any other text is the reason it
        // could not, and is shown as an error.
        const std::string message = m_model->BeginJoint(command == kCmdHinge);
        if (!message.empty())
            GetEditorUi().MessageBox(message, kTitle, {EMsgButtons::Ok, EMsgIcon::Error});
        break;
    }
    case kCmdClearAllColliders: m_model->ClearAllColliders(); break;
    case kCmdClearAllFaces: m_model->ClearAllCollisionFaces(); break;
    case kCmdAssignAllFaces: m_model->AssignAllCollisionFaces(); break;
    case kCmdPhysicsHelp:
        if (m_Help)
            m_Help(kPhysicsHelpTopic);
        return;
    default: return;
    }
    RefreshFromModel();
}

void CWxPhysicsDlg::ChooseBodyType(int radio)
{
    m_model->ChooseBodyType(radio);
    // The view is given whatever collider the model has selected after the change, which may be
    // none.
    m_viewport.SelectCollider(m_model->GetSelectedCollider());
    RefreshFromModel();
}

void CWxPhysicsDlg::SetTransformMode(int mode)
{
    // Makes the four toggles act as one group. A click on the pressed button would release it, and
    // this presses it again. SetValue raises no toggle event, so the handler isn't entered anew.
    for (int i = 0; i < 4; ++i)
        m_ModeButtons[i]->SetValue(i == mode);
    // Changing the mode also drops a joint creation in progress.
    m_model->SetJointCreationStep(0);
    m_viewport.SetTransformMode(mode);
    m_pCanvas->Refresh(false);
}

void CWxPhysicsDlg::OnListPress(const wxPoint& point)
{
    const int row = m_pList->RowAt(point.y);
    const int column = m_pList->ColumnAt(point.x);
    CTxTreeItem* item = row >= 0 ? m_model->GetRows().GetItemAtRow(row) : nullptr;
    // A press below the last row, or on a row without an item, changes nothing.
    if (item == nullptr)
        return;
    m_model->GetRows().SelectRow(row);
    m_model->OnRowSelected(item);
    // The selection is handled before the click on the column, and the selected joint is read
    // after both, so the view gets the final state.
    m_model->OnRowClick(column, item);
    // The view's pivots follow the list's selection.
    if (CTxPJoint* joint = m_model->GetSelectedJoint())
        m_viewport.SelectJoint(joint);
    else
        m_viewport.SelectCollider(m_model->GetSelectedCollider());
    RefreshFromModel();
}

// ---- the render window ----

void CWxPhysicsDlg::OnRenderNotice(CRenderNoticeEvent& event)
{
    if (event.notice == ERenderNotice::Paint)
    {
        Paint();
        return;
    }
    if (event.notice == ERenderNotice::SetCursor)
    {
        event.answer = ShowViewCursor() ? 1 : 0;
        return;
    }
    // The pane cameras' rays are taken in the render window's context.
    const bool selected = m_pCanvas->BeginFrame();
    ForwardRenderMouse(m_viewport, event.notice, event.mouse);
    if (selected)
        m_pCanvas->EndFrame();
}

// Loads a cursor once for each resource number. A failed load, and number 0 for no cursor, are
// stored as an invalid wxCursor, so they aren't tried again; the window then gets wxNullCursor and
// the result is false.
bool CWxPhysicsDlg::ShowViewCursor()
{
    const int resource = m_viewport.GetCursor();
    auto found = m_Cursors.find(resource);
    if (found == m_Cursors.end())
        found = m_Cursors.emplace(resource, resource != 0 ? LoadResourceCursor(resource) : wxCursor()).first;
    m_pCanvas->SetCursor(found->second.IsOk() ? found->second : wxNullCursor);
    return found->second.IsOk();
}

bool CWxPhysicsDlg::RenderNow()
{
    return Paint();
}

// Draws one whole frame between BeginFrame and EndFrame; without a context it returns before
// anything is drawn. With a single visible pane only the active camera is drawn, otherwise each
// slot that has a camera.
bool CWxPhysicsDlg::Paint()
{
    if (!m_pCanvas->BeginFrame())
        return false;
    CZelVContext* context = m_pCanvas->GetContext();
    context->BeginRender();
    context->SetClearColor(0, 0, 0, 0);
    context->Clear(kClearAll);
    CCamera* active = m_viewport.GetActiveCamera();
    if (m_viewport.GetVisiblePaneCount() == 1)
    {
        if (active != nullptr)
        {
            // The camera takes the present viewport size before its pane is drawn, here and in the
            // loop below.
            active->UpdateViewportSize();
            m_viewport.RenderPane(context, active);
        }
    }
    else
        for (int slot = 0; slot < kPaneCameraCount; ++slot)
            if (CCamera* camera = m_viewport.GetCamera(slot))
            {
                camera->UpdateViewportSize();
                m_viewport.RenderPane(context, camera);
            }
    // Drawn after the panes, so they don't paint over it.
    m_viewport.RenderPrompt(context);
    context->EndRender(static_cast<ZELHDC>(m_pCanvas->GetDevice()));
    m_pCanvas->EndFrame();
    return true;
}

// ---- the opener ----

CPhysicsDialogOpener::CPhysicsDialogOpener(wxWindow* parent, CZelVideoEngine* video, IEditorDialogOpener& others)
    : m_pParent(parent), m_pVideo(video), m_Others(others)
{
}

// Defined here because the header only forward-declares wxHtmlHelpController, and unique_ptr needs
// the full type to delete it.
CPhysicsDialogOpener::~CPhysicsDialogOpener() = default;

bool CPhysicsDialogOpener::RunPhysicsConfiguration(CTxBasicDominoSet* set, const std::vector<CTxWorldObject*>& objects,
                                                   const std::string& selectName)
{
    // Capturing this is enough: the dialog that keeps the handler is a local of this method and
    // ends before the opener does.
    const auto help = [this](const std::string& topic) {
        if (!m_help)
            m_help = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, m_pParent);
        // Tries editor.htb, editor.zip and editor.hhp in that order and stops at the first that
        // exists and loads. The error_code form makes a failed file check count as "not there"
        // instead of throwing.
        for (const char* extension : {".htb", ".zip", ".hhp"})
        {
            const std::string file = GetHelpPath() + "/" + kHelpBook + extension;
            std::error_code error;
            if (std::filesystem::is_regular_file(file, error) && m_help->AddBook(wxString::FromUTF8(file.c_str())))
                break;
        }
        m_help->Display(wxString::FromUTF8(topic.c_str()));
    };
    const CTxCamera* initialCamera = m_InitialCamera ? m_InitialCamera() : nullptr;
    CWxPhysicsDlg dialog(m_pParent, m_pVideo, set, objects, selectName, help, initialCamera);
    // Any result but OK drops the model together with the dialog, leaving the level unchanged.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The dialog is still alive here, as a local closed but not destroyed, so its model can be
    // applied.
    dialog.GetModel().ApplyChanges();
    return true;
}

} // namespace editor
