// The "Physics Configuration" dialog on wx: a resizable dialog over CPhysicsDialogModel with the
// transform-mode buttons (the editor's icons 498 to 501), the body-type radios, the render window showing the physics view, the
// object list, the joint property grid, the nine collider transform fields, the two status boxes
// and the command menus ("Add Collider", "Joints", "Colliders", "Help"). Its controls keep their
// share of the client area when it is resized (proportional layout).
//
// The view starts from the initial camera's view when one is given (the main view's active
// camera), else it frames every object. The label font (the editor's MATERIAL 235) prints the
// joint prompt.
//
// The dialog owns its model, view, light and font; the objects, the level, the initial camera and
// the video engine are borrowed. Nothing reaches the level until the caller applies the model
// after OK. Interface thread only.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/cursor.h>
#include <wx/dialog.h>

#include "CEditorPhysicsViewport.h"
#include "CPhysicsDialogModel.h"
#include "CTxTreeModel.h"
#include "IEditorUi.h"
#include "edit/EditHosts.h"

class CTxCamera;
class CZelVFont;
class CZelVideoEngine;
class wxButton;
class wxHtmlHelpController;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
class wxToggleButton;

namespace editor
{

class CRenderNoticeEvent;
class CTxPropTreeCtrl;
class CTxTreeListCtrl;
class CWxRenderWindow;
class CWxViewportWindow;

// Commands of the dialog's menus (the viewport's context menu commands are its own).
enum EPhysicsCommand : int
{
    kCmdAddBox = 1285,
    kCmdAddSphere = 1286,
    kCmdAddCylinder = 1287,
    kCmdHinge = 1288,
    kCmdBallAndSocket = 1289,
    kCmdAssignAllFaces = 33134,
    kCmdClearAllColliders = 33135,
    kCmdClearAllFaces = 33177,
    kCmdPhysicsHelp = 33107,
};

constexpr const char* kPhysicsHelpTopic = "Editing_Physics_Configurations.htm";

class CWxPhysicsDlg : public wxDialog, private IPhysicsViewportHost
{
public:
    using HelpOpener = std::function<void(const std::string& topic)>;

    // initialCamera: copied at once, may be null.
    CWxPhysicsDlg(wxWindow* parent, CZelVideoEngine* video, CTxBasicDominoSet* set,
                  const std::vector<CTxWorldObject*>& objects, const std::string& selectName, HelpOpener help,
                  const CTxCamera* initialCamera = nullptr);
    ~CWxPhysicsDlg() override;

    CPhysicsDialogModel& GetModel() { return *m_model; }
    CEditorPhysicsViewport& GetViewport() { return m_viewport; }
    CWxRenderWindow* GetRenderWindow() const { return m_pCanvas; }
    // A menu or button command, as the user gives it.
    void RunCommand(int command);
    void ChooseBodyType(int radio);
    // The fields' texts: position, rotation in degrees, scale (x, y, z each).
    void SetFieldText(int index, const std::string& text);
    // Draws the view at once, as its paint notice does; false without a driver context.
    bool RenderNow();

private:
    // IPhysicsViewportHost
    void SetCursorText(const std::string& text) override;
    void SetHoverText(const std::string& text) override;
    void RefreshFromModel() override;
    void FocusDialog() override { SetFocus(); }
    int TrackContextMenu(const std::vector<PhysicsMenuItem>& items, int x, int y) override;
    CZelVLight* GetLight() override { return m_pLight; }
    CZelVFont* GetLabelFont() override { return m_pFont; }

    void BuildControls();
    void LoadLabelFont();
    void PlaceControls();
    void FrameCamera(const CTxCamera* initialCamera);
    void UpdateSelectionControls();
    void UpdateJointProperties();
    void ShowMenu(wxButton* button, const std::vector<PhysicsMenuItem>& items);
    void SetTransformMode(int mode);
    void OnRenderNotice(CRenderNoticeEvent& event);
    // Shows the view's cursor over the render window; false when it has none (the arrow shows).
    bool ShowViewCursor();
    void OnFieldChanged();
    void OnListPress(const wxPoint& point);
    bool Paint();

    std::unique_ptr<CPhysicsDialogModel> m_model;
    CEditorPhysicsViewport m_viewport;
    std::unique_ptr<CWxViewportWindow> m_viewportWindow;
    CZelVideoEngine* m_pVideo;
    CZelVLight* m_pLight = nullptr; // the scene's only light, one reference
    CZelVFont* m_pFont = nullptr;   // the prompt's label font, one reference; null without the resource
    HelpOpener m_Help;
    CTxTreeModel m_Properties{3};
    bool m_bFilling = false;
    std::map<int, wxCursor> m_Cursors; // by resource number, loaded on first use

    // Child windows (the dialog destroys them).
    CWxRenderWindow* m_pCanvas = nullptr;
    CTxTreeListCtrl* m_pList = nullptr;
    CTxPropTreeCtrl* m_pGrid = nullptr;
    wxStaticText* m_pPropertiesLabel = nullptr;
    std::array<wxToggleButton*, 4> m_ModeButtons{};
    std::array<wxRadioButton*, 3> m_Radios{};
    std::array<wxTextCtrl*, 9> m_Fields{};
    std::vector<wxWindow*> m_FieldLabels;
    wxTextCtrl* m_pCursorBox = nullptr;
    wxTextCtrl* m_pHoverBox = nullptr;
    // Each laid-out control with its place in the dialog's design (dialog units).
    struct Placed
    {
        wxWindow* window;
        wxRect design;
    };
    std::vector<Placed> m_Layout;
};

// The edit operations' dialog opener with the physics configuration dialog; every other dialog
// is asked of the opener it stands before (borrowed, outlives this one).
class CPhysicsDialogOpener : public IEditorDialogOpener
{
public:
    // The camera the physics view starts from (the main view's active one), asked each time the
    // dialog opens; null lets the view frame the objects. It must stay valid while the dialog runs.
    using InitialCameraSource = std::function<const CTxCamera*()>;

    // Help opens the topic in the editor's help book of the installation's Help folder.
    CPhysicsDialogOpener(wxWindow* parent, CZelVideoEngine* video, IEditorDialogOpener& others);
    ~CPhysicsDialogOpener() override;

    void SetInitialCameraSource(InitialCameraSource source) { m_InitialCamera = std::move(source); }

    std::optional<int> RunSkyPicker() override { return m_Others.RunSkyPicker(); }
    std::optional<std::vector<CTxWorldObject*>> RunModelImportPreview(CTxBasicDominoSet* set,
                                                                      CZelVModel* model) override
    {
        return m_Others.RunModelImportPreview(set, model);
    }
    void* RunImport(const std::string& path, int importType, int option) override
    {
        return m_Others.RunImport(path, importType, option);
    }
    bool RunBakeSettings() override { return m_Others.RunBakeSettings(); }
    void RunBakeLightMap() override { m_Others.RunBakeLightMap(); }
    // Modal; OK applies the dialog's changes to the objects and the level.
    bool RunPhysicsConfiguration(CTxBasicDominoSet* set, const std::vector<CTxWorldObject*>& objects,
                                 const std::string& selectName) override;

private:
    wxWindow* m_pParent;
    CZelVideoEngine* m_pVideo;
    IEditorDialogOpener& m_Others;
    InitialCameraSource m_InitialCamera;
    std::unique_ptr<wxHtmlHelpController> m_help; // made on first use
};

} // namespace editor
