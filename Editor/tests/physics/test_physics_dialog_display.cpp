// The physics configuration dialog on a real X server through the OpenGL driver, opened as the
// edit operations open it: a left drag handed to the render window across the faces of an
// immobile floor marks them as collision faces, they show in the window's pixels, and OK stores
// them in the floor's face volume; an immobile object without faces is named to the user and the
// dialog still opens. Cancel after edits of every kind leaves the objects and joints byte for byte
// as they were; meanwhile the view starts from the main view's camera, dims the colliders of
// objects other than the selected one and shows the joint prompt's band and cursor.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <wx/button.h>
#include <wx/frame.h>

#include "private_x_server.h"
#include "CCamera.h"
#include "CScriptedEditorUi.h"
#include "CWxPhysicsDlg.h"
#include "CWxRenderWindow.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxPJoint.h"
#include "TxVolume.h"
#include "TxWorldObject.h"
#include "TxZelVideoModule.h"
#include "controls/display_engine.h"
#include "controls/wx_display_session.h"
#include "zelOGLEngine.h"

// Last: the X headers' macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace editor;

namespace
{
// Generous bound on the toolkit's work until the canvas is on screen.
constexpr int kMaxYields = 2000;
constexpr int kScanStep = 6;
constexpr int kDragSteps = 24;
// What the colour checks allow: a channel's lead over the others, the least lit red, and the
// spread of the 60 % dimming after rounding to bytes.
constexpr int kColourLead = 20;
constexpr int kLeastRed = 30;
constexpr double kDimmed = 0.6;
constexpr double kDimSpread = 0.08;
// The prompt band's pixel: three quarters across, inside the band's 18 rows.
constexpr int kBandRow = 4;

struct Rgb
{
    int r, g, b;
};

// A flat part named name of two faces: x from x0 to x0 + 4 on the ground and from x0 + 4 to x0 + 8
// raised by 0.5, z from -3 to 3.
CTxWorldObject* AddPart(CTxBasicDominoSet& set, const char* name, ETXPhysicsBodyType type, float x0)
{
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    auto* object = new CTxWorldObject();
    object->SetName(name);
    void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    const auto vertex = [x0](float x, float y, float z) {
        return TXVtx3{{x0 + x, y, z}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}};
    };
    std::vector<TXVtx3> v = {vertex(0, 0, -3),    vertex(0, 0, 3),    vertex(4, 0, -3),    vertex(4, 0, 3),
                             vertex(4, 0.5f, -3), vertex(4, 0.5f, 3), vertex(8, 0.5f, -3), vertex(8, 0.5f, 3)};
    unsigned short indices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 8, v.data(), 12, indices, name, nullptr);
    object->SetModel(static_cast<CZelVModel*>(model), 1);
    object->SetPhysicsBodyType(type, 0);
    set.AddWorldObject(object, 0);
    object->Release();
    return object;
}

CTxWorldObject* AddFloor(CTxBasicDominoSet& set)
{
    return AddPart(set, "Floor", TX_BODY_IMMOBILE, -4);
}

bool IsRed(const Rgb& c)
{
    return c.r >= kLeastRed && c.r > c.g + kColourLead && c.r > c.b + kColourLead;
}

bool IsBand(const Rgb& c)
{
    return c.r >= kLeastRed && c.b > c.r + kColourLead / 2;
}

class PhysicsDialogDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xserver.Failure().empty()) << xserver.Failure();
        ASSERT_TRUE(session.Start("editor_physics_dialog_display"));
        auto ui = std::make_unique<CScriptedEditorUi>();
        scripted = ui.get();
        SetEditorUi(std::move(ui));
        graphics.Start(editortest::DisplayEngine::CoreModule::Installed);
        engine = graphics.Engine();
        video = graphics.Video();
        set = new CTxBasicDominoSet();
        floor = AddFloor(*set);
        frame = new wxFrame(nullptr, wxID_ANY, "editor", wxDefaultPosition, wxSize(900, 700));
        frame->Show();
    }

    void TearDown() override
    {
        if (frame != nullptr)
            frame->Destroy();
        session.Stop();
        if (set != nullptr)
            set->Release();
        graphics.Stop();
        SetEditorUi(nullptr);
    }

    static void Mouse(CWxRenderWindow& canvas, wxEventType type, wxPoint at, bool leftHeld)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetLeftDown(leftHeld);
        event.SetEventObject(&canvas);
        canvas.GetEventHandler()->ProcessEvent(event);
    }

    static void WaitUntilShown(CWxRenderWindow& canvas)
    {
        for (int i = 0; i < kMaxYields && !canvas.IsShownOnScreen(); ++i)
            wxYield();
        canvas.Refresh(false);
        canvas.Update();
        wxYield();
    }

    // The window's pixels at the points after a frame drawn at once, as the X server holds them
    // after the swap.
    static std::vector<Rgb> Pixels(CWxPhysicsDlg& dialog, const std::vector<wxPoint>& points)
    {
        std::vector<Rgb> colours;
        CWxRenderWindow& canvas = *dialog.GetRenderWindow();
        if (!dialog.RenderNow())
            return colours;
        Display* display = static_cast<Display*>(canvas.GetDevice());
        XSync(display, False);
        const wxSize size = canvas.GetClientSize();
        XImage* image = XGetImage(display, canvas.GetXWindow(), 0, 0, static_cast<unsigned>(size.GetWidth()),
                                  static_cast<unsigned>(size.GetHeight()), AllPlanes, ZPixmap);
        if (image == nullptr)
            return colours;
        for (const wxPoint& point : points)
        {
            const unsigned long pixel = XGetPixel(image, point.x, point.y);
            colours.push_back(Rgb{static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                                  static_cast<int>(pixel & 0xFF)});
        }
        XDestroyImage(image);
        return colours;
    }

    // A window point over each face of the volume, found by moving the pointer across the window.
    static std::vector<wxPoint> PointsOnFaces(CWxPhysicsDlg& dialog, CTxPolyVolume* volume, std::size_t count)
    {
        CWxRenderWindow& canvas = *dialog.GetRenderWindow();
        CEditorPhysicsViewport& view = dialog.GetViewport();
        std::vector<wxPoint> onFace;
        std::set<TxFace*> seen;
        const wxSize size = canvas.GetClientSize();
        for (int y = kScanStep; y < size.GetHeight() && onFace.size() < count; y += kScanStep)
            for (int x = kScanStep; x < size.GetWidth() && onFace.size() < count; x += kScanStep)
            {
                Mouse(canvas, wxEVT_MOTION, wxPoint(x, y), false);
                TxFace* face = view.GetHoverFace();
                if (face != nullptr && view.GetHover().collider == volume && seen.insert(face).second)
                    onFace.push_back(wxPoint(x, y));
            }
        return onFace;
    }

    // Runs inside the dialog's modal loop: finds a pixel over each face, drags across them and
    // presses OK (Cancel when the dialog did not come up as expected).
    void Drive(CWxPhysicsDlg& dialog)
    {
        CWxRenderWindow& canvas = *dialog.GetRenderWindow();
        WaitUntilShown(canvas);
        CPhysicsDialogModel& model = dialog.GetModel();
        ASSERT_EQ(1, model.GetSubdivisionCount());
        ASSERT_EQ(1u, model.GetSubdivision(0)->volumes.size()) << "the floor is given its face volume";
        faces = dynamic_cast<CTxPolyVolume*>(model.GetSubdivision(0)->volumes[0]);
        ASSERT_NE(nullptr, faces);
        ASSERT_EQ(2u, faces->GetFaceCount());

        const std::vector<wxPoint> onFace = PointsOnFaces(dialog, faces, 2);
        ASSERT_EQ(2u, onFace.size()) << "both faces are in view";

        // A click selects the face volume; its faces start cleared.
        Mouse(canvas, wxEVT_MOTION, onFace[0], false);
        Mouse(canvas, wxEVT_LEFT_DOWN, onFace[0], true);
        Mouse(canvas, wxEVT_LEFT_UP, onFace[0], false);
        ASSERT_EQ(faces, model.GetSelectedCollider());
        dialog.RunCommand(kCmdClearAllFaces);
        ASSERT_EQ(0u, faces->GetCollisionFaceCount());
        const std::vector<Rgb> bare = Pixels(dialog, onFace);
        ASSERT_EQ(2u, bare.size()) << "the window draws";
        EXPECT_FALSE(IsRed(bare[0]) || IsRed(bare[1])) << "faces that are not collision faces are not filled";

        Mouse(canvas, wxEVT_LEFT_DOWN, onFace[0], true);
        for (int step = 1; step <= kDragSteps; ++step)
        {
            const wxPoint at(onFace[0].x + (onFace[1].x - onFace[0].x) * step / kDragSteps,
                             onFace[0].y + (onFace[1].y - onFace[0].y) * step / kDragSteps);
            Mouse(canvas, wxEVT_MOTION, at, true);
        }
        Mouse(canvas, wxEVT_LEFT_UP, onFace[1], false);
        EXPECT_EQ(2u, faces->GetCollisionFaceCount()) << "both faces crossed are marked";
        const std::vector<Rgb> marked = Pixels(dialog, onFace);
        ASSERT_EQ(2u, marked.size());
        for (const Rgb& c : marked)
            EXPECT_TRUE(IsRed(c)) << "a marked face shows in the immobile colour: " << c.r << " " << c.g << " " << c.b;
        painted = faces->GetCollisionFaceCount();
    }

    // Inside the modal loop: the view's start, the colliders' brightness and the prompt band in
    // the window's pixels, then edits of every kind (body type, colliders, faces, the joint).
    void EditThenLook(CWxPhysicsDlg& dialog, const CCamera& main)
    {
        CWxRenderWindow& canvas = *dialog.GetRenderWindow();
        WaitUntilShown(canvas);
        CPhysicsDialogModel& model = dialog.GetModel();
        CEditorPhysicsViewport& view = dialog.GetViewport();
        CCamera* active = view.GetActiveCamera();
        ASSERT_NE(nullptr, active);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_FLOAT_EQ((&main.GetCenter().x)[axis], (&active->GetCenter().x)[axis]);
            EXPECT_FLOAT_EQ((&main.GetDirection().x)[axis], (&active->GetDirection().x)[axis]);
        }
        PhysicsRecord* floorRecord = model.FindSubdivision("Floor");
        ASSERT_NE(nullptr, floorRecord);
        ASSERT_EQ(1u, floorRecord->volumes.size()) << "the floor's own face volume, copied";
        auto* copy = dynamic_cast<CTxPolyVolume*>(floorRecord->volumes[0]);
        ASSERT_NE(nullptr, copy);
        const std::vector<wxPoint> onFace = PointsOnFaces(dialog, copy, 1);
        ASSERT_EQ(1u, onFace.size()) << "the floor is in view from the main view's camera";

        // The selected object's colliders at full brightness, another object's at 60 %.
        const std::vector<Rgb> full = Pixels(dialog, onFace);
        ASSERT_EQ(1u, full.size());
        EXPECT_TRUE(IsRed(full[0])) << full[0].r << " " << full[0].g << " " << full[0].b;
        model.SetSelectedObjectName("Post");
        const std::vector<Rgb> dim = Pixels(dialog, onFace);
        ASSERT_EQ(1u, dim.size());
        EXPECT_NEAR(kDimmed, static_cast<double>(dim[0].r) / full[0].r, kDimSpread) << dim[0].r << " of " << full[0].r;

        // A box for the post, then the hinge's first step: the prompt's band across the top.
        const wxPoint band(canvas.GetClientSize().GetWidth() * 3 / 4, kBandRow);
        const std::vector<Rgb> without = Pixels(dialog, {band});
        dialog.RunCommand(kCmdAddBox);
        ASSERT_NE(nullptr, model.GetSelectedCollider());
        dialog.RunCommand(kCmdHinge);
        ASSERT_EQ(3, model.GetJointCreationStep());
        const std::vector<Rgb> with = Pixels(dialog, {band});
        ASSERT_EQ(1u, without.size());
        ASSERT_EQ(1u, with.size());
        EXPECT_FALSE(IsBand(without[0]));
        EXPECT_TRUE(IsBand(with[0])) << with[0].r << " " << with[0].g << " " << with[0].b;
        // The pivot step's cursor shows at once, and again when the window asks for its cursor.
        EXPECT_EQ(kCursorJointPivot, view.GetCursor());
        EXPECT_TRUE(canvas.GetCursor().IsOk()) << "the cursor comes from the editor's resources";
        canvas.SetCursor(wxNullCursor);
        Mouse(canvas, wxEVT_MOTION, band, false);
        wxSetCursorEvent setCursor(band.x, band.y);
        setCursor.SetEventObject(&canvas);
        canvas.GetEventHandler()->ProcessEvent(setCursor);
        EXPECT_EQ(kCursorJointPivot, view.GetCursor());
        EXPECT_TRUE(canvas.GetCursor().IsOk());
        model.SetJointCreationStep(0);

        // The floor made interactive (its colliders go), the existing joint deleted.
        model.SetSelectedObjectName("Floor");
        dialog.ChooseBodyType(2);
        EXPECT_TRUE(floorRecord->volumes.empty());
        ASSERT_EQ(1, model.GetNewJointCount());
        model.DeleteJoint(model.GetNewJoint(0));
        EXPECT_EQ(0, model.GetNewJointCount());
    }

    // Presses the button of the open physics dialog once the modal loop runs.
    void PressLater(int button, bool& pressed)
    {
        frame->CallAfter([button, &pressed] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CWxPhysicsDlg*>(window); dialog != nullptr && !pressed)
                {
                    pressed = true;
                    wxCommandEvent click(wxEVT_BUTTON, button);
                    click.SetEventObject(dialog->FindWindow(button));
                    dialog->FindWindow(button)->GetEventHandler()->ProcessEvent(click);
                }
        });
    }

    PrivateXServer& xserver = PrivateXServer::ForThisProcess();
    editortest::WxDisplaySession session;
    CScriptedEditorUi* scripted = nullptr;
    editortest::DisplayEngine graphics;
    CZelVOpenGLEngine* engine = nullptr;
    CTxZelVideoModule* video = nullptr;
    CTxBasicDominoSet* set = nullptr;
    CTxWorldObject* floor = nullptr;
    wxFrame* frame = nullptr;
    CTxPolyVolume* faces = nullptr;
    std::uint32_t painted = 0;
};

TEST_F(PhysicsDialogDisplay, ALeftDragMarksTheFloorsFacesOkStoresThemAndAnObjectWithoutFacesIsNamed)
{
    CScriptedDialogOpener others;
    CPhysicsDialogOpener opener(frame, engine, others);
    bool drove = false;
    frame->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<CWxPhysicsDlg*>(window); dialog != nullptr && !drove)
            {
                drove = true;
                Drive(*dialog);
                const int button = painted == 2u ? wxID_OK : wxID_CANCEL;
                wxCommandEvent click(wxEVT_BUTTON, button);
                click.SetEventObject(dialog->FindWindow(button));
                dialog->FindWindow(button)->GetEventHandler()->ProcessEvent(click);
            }
    });
    const bool applied = opener.RunPhysicsConfiguration(set, {floor}, "Floor");
    ASSERT_TRUE(drove);
    ASSERT_TRUE(applied);
    EXPECT_EQ(TX_BODY_IMMOBILE, floor->GetPhysicsBodyType());
    ASSERT_EQ(1, floor->GetPhysicsVolumeCount());
    auto* stored = dynamic_cast<CTxPolyVolume*>(floor->GetPhysicsVolume(0));
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(2u, stored->GetCollisionFaceCount()) << "OK stores the painted faces in the level";

    // An immobile object without faces is named to the user and gets no face volume.
    auto* bare = new CTxWorldObject();
    bare->SetName("Bare");
    bare->SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
    set->AddWorldObject(bare, 0);
    bare->Release();
    scripted->QueueMessageAnswer(EMsgAnswer::Ok);
    bool pressed = false;
    PressLater(wxID_OK, pressed);
    EXPECT_TRUE(opener.RunPhysicsConfiguration(set, {bare, floor}, "Bare"));
    EXPECT_TRUE(pressed);
    ASSERT_EQ(1u, scripted->GetCalls().size());
    EXPECT_NE(std::string::npos, scripted->GetCalls()[0].text.find("'Bare'")) << scripted->GetCalls()[0].text;
    EXPECT_EQ(0, bare->GetPhysicsVolumeCount());
    ASSERT_EQ(1, floor->GetPhysicsVolumeCount()) << "the other object keeps its face volume";
    stored = dynamic_cast<CTxPolyVolume*>(floor->GetPhysicsVolume(0));
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(2u, stored->GetCollisionFaceCount()) << "and its faces, shown unchanged";
}

} // namespace

namespace
{
// Every object's record and every joint's, as the level file keeps them.
std::string Snapshot(CTxBasicDominoSet& set, const std::vector<CTxWorldObject*>& objects)
{
    CTxChunkSet records;
    for (CTxWorldObject* object : objects)
        object->Save(&records);
    for (ZELDWORD i = 0; i < set.GetJointCount(); ++i)
        set.GetJoint(i)->Save(&records);
    const auto* bytes = static_cast<const char*>(records.GetData());
    return bytes != nullptr ? std::string(bytes, records.GetDataSize()) : std::string();
}

TEST_F(PhysicsDialogDisplay, CancelAfterEditsOfEveryKindLeavesTheLevelAsItWas)
{
    // The floor's faces are all collision faces already; a hinge joins the post and the ball.
    auto* volume = new CTxPolyVolume(floor);
    volume->EnsureFaceList();
    volume->FillAllCollisionFaces();
    volume->CalculateBounds();
    floor->AddPhysicsVolume(volume);
    CTxWorldObject* post = AddPart(*set, "Post", TX_BODY_INTERACTIVE, 6);
    CTxWorldObject* ball = AddPart(*set, "Ball", TX_BODY_INTERACTIVE, 16);
    ASSERT_NE(nullptr, set->AddHingeJoint(post, ball, VTriple{10, 1, 0}, VTriple{0, 1, 0}, "Axle"));
    const std::vector<CTxWorldObject*> objects = {floor, post, ball};
    const std::string before = Snapshot(*set, objects);

    // The main view looks at the floor from above and in front.
    auto main = std::make_unique<CCamera>("Main");
    main->SetCenter(VTriple{0, 0, 0}, 0);
    main->SetDirection(VTriple{0, -6, -12}, 1);
    CScriptedDialogOpener others;
    CPhysicsDialogOpener opener(frame, engine, others);
    opener.SetInitialCameraSource([&main]() -> const CTxCamera* { return main.get(); });

    bool drove = false;
    frame->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<CWxPhysicsDlg*>(window); dialog != nullptr && !drove)
            {
                drove = true;
                EditThenLook(*dialog, *main);
                wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
                click.SetEventObject(dialog->FindWindow(wxID_CANCEL));
                dialog->FindWindow(wxID_CANCEL)->GetEventHandler()->ProcessEvent(click);
            }
    });
    EXPECT_FALSE(opener.RunPhysicsConfiguration(set, objects, "Floor"));
    ASSERT_TRUE(drove);
    // Compared whole: a difference would print kilobytes of records.
    EXPECT_TRUE(before == Snapshot(*set, objects)) << "Cancel leaves every object and joint as it was";
    EXPECT_EQ(1u, set->GetJointCount());
    EXPECT_EQ(TX_BODY_IMMOBILE, floor->GetPhysicsBodyType());
    EXPECT_EQ(0, post->GetPhysicsVolumeCount());
}
} // namespace
