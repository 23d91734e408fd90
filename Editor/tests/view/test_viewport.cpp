// The viewport's window side over a fake window: the drag state machine, capture and the cursor
// wrap, the layout of one and four panes with the layout keys, and the camera chunk through the
// viewport's own writer and reader.
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CEditorViewport.h"
#include "TxChunkSet.h"
#include "TxStream.h"
#include "editor_test_fixture.h"

using namespace editor;

namespace
{
// Drives a viewport through presses, moves and releases against a window whose rectangle, pointer
// and screen are plain fields and whose capture, release and redraw requests are counted. Each
// test makes its own window, connects it with SetWindow before any input and reads the results
// from the drag state, the counters and the noted hook calls. The fixture installs one host for
// the whole test, so a value set on it lasts until it is changed. The chunk helpers turn saved
// cameras into a byte string that can be inspected, damaged and read back.
class FakeWindow : public IViewportWindow
{
public:
    ViewRect GetClientRect() override { return rect; }
    void CaptureMouse() override { ++captures; }
    void ReleaseMouse() override { ++releases; }
    ViewPoint GetPointerScreenPos() override { return pointer; }
    ViewPoint GetScreenSize() override { return screen; }
    void WarpPointerTo(int x, int y) override
    {
        // The pointer really moves, so a later query sees the landing point instead of the edge
        // that caused the warp.
        pointer = ViewPoint{x, y};
        warps.push_back(pointer);
    }
    void Invalidate() override { ++invalidations; }

    // Odd sizes make the halves unequal, 400 and 401 wide, which shows which pane gets the spare
    // pixel.
    ViewRect rect{0, 0, 801, 601};
    // Away from every screen edge, so moves do not wrap unless a test places the pointer itself.
    // The client points given to the mouse handlers do not change it.
    ViewPoint pointer{500, 500};
    ViewPoint screen{1280, 1024};
    std::vector<ViewPoint> warps;
    int captures = 0, releases = 0, invalidations = 0;
};

// Stands in for the application: the viewport asks it whether a tool is current, and a current
// tool keeps the left button from starting a drag.
class Host : public IViewportHost
{
public:
    bool HasCurrentTool() override { return tool; }
    int GetTransformMode() override { return mode; }
    bool tool = false;
    int mode = kTransformNone;
};

// Notes the hooks the base calls; the handle zone under a press is given by the test.
class NotingViewport : public CEditorViewport
{
public:
    // The name ends up in the chunk header, and the fixed offset in ChildSize relies on its four
    // letters.
    NotingViewport() : CEditorViewport("Main") {}
    // The position is ignored, so a test decides what lies under the pointer by setting the field
    // before it sends the event.
    int HitTestHandles(int, int) override { return zoneUnderPointer; }
    void BeginRectSelect() override { calls.push_back("rect"); }
    void EndRectSelect() override { calls.push_back("end rect"); }
    void BeginHandleDrag() override { calls.push_back("handle"); }
    void UpdateHandleDrag() override { calls.push_back("update handle"); }
    void EndHandleDrag() override { calls.push_back("end handle"); }
    void ClickSelect() override { calls.push_back("click"); }
    void ClickEmpty() override { calls.push_back("empty"); }
    void ShowContextMenu() override { calls.push_back("menu"); }
    // The three camera hooks note the call and then run the base, because tests measure how far
    // the camera moved. The selection, handle and menu hooks above stop at the note.
    void BeginRotateCamera() override
    {
        calls.push_back("rotate");
        CEditorViewport::BeginRotateCamera();
    }
    void BeginPanGround() override
    {
        calls.push_back("ground pan");
        CEditorViewport::BeginPanGround();
    }
    void BeginPanViewPlane() override
    {
        calls.push_back("view pan");
        CEditorViewport::BeginPanViewPlane();
    }
    // Looks for the exact text anywhere in the record, so it tells that a hook ran but not when or
    // how often.
    bool Called(const std::string& call) const
    {
        for (const std::string& c : calls)
            if (c == call)
                return true;
        return false;
    }
    int zoneUnderPointer = kZoneNone;
    std::vector<std::string> calls;
};

enum class Button
{
    Left,
    Middle,
    Right
};

std::uint32_t ButtonFlag(Button b)
{
    return b == Button::Left ? kKeyLeftButton : b == Button::Middle ? kKeyMiddleButton : kKeyRightButton;
}

void Press(CEditorViewport& v, Button b, int x, int y)
{
    // The flags name just the button going down, even if a test is already holding others.
    const std::uint32_t f = ButtonFlag(b);
    if (b == Button::Left)
        v.OnPrimaryButtonDown(f, x, y);
    else if (b == Button::Middle)
        v.OnMiddleButtonDown(f, x, y);
    else
        v.OnSecondaryButtonDown(f, x, y);
}

void Release(CEditorViewport& v, Button b, int x, int y)
{
    // Releases pass no button flags at all. A viewport with other buttons still down must
    // therefore go by its own record of them, not by these flags.
    if (b == Button::Left)
        v.OnPrimaryButtonUp(0, x, y);
    else if (b == Button::Middle)
        v.OnMiddleButtonUp(0, x, y);
    else
        v.OnSecondaryButtonUp(0, x, y);
}

class Viewport : public editortest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The viewport gets a bare pointer to a member of this fixture, so it has to be withdrawn
        // before the fixture goes away.
        SetViewportHost(&host);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so no pointer to the host outlives the test.
        SetViewportHost(nullptr);
        EditorTest::TearDown();
    }
    Host host;
};

std::string ChunkBytesOf(CTxChunkSet& set)
{
    CTxMemoryStream stream(0);
    stream.WriteChunk(&set);
    // The length is passed explicitly because the chunk holds zero bytes, at which a plain C
    // string would end. The copy is made while the stream still exists.
    return std::string(static_cast<const char*>(stream.GetBasePointer()), stream.GetTotalBytesProcessed());
}

// The tags of a chunk's children, in order.
std::vector<std::uint32_t> ChildTags(const std::string& bytes)
{
    std::vector<std::uint32_t> tags;
    // Skips the outer size and tag, four bytes each. With the name "Main" the NUL is at 12 and the
    // first child starts at 14.
    std::size_t at = 8;
    while (at < bytes.size() && bytes[at] != '\0')
        ++at;
    at += 2; // the name's NUL and the value type
    while (at + 8 <= bytes.size())
    {
        // Copied out with memcpy because names of varying length leave the fields unaligned.
        std::uint32_t size = 0, tag = 0;
        std::memcpy(&size, bytes.data() + at, 4);
        std::memcpy(&tag, bytes.data() + at + 4, 4);
        tags.push_back(tag);
        // A child needs at least 10 bytes: size, tag, an empty name's NUL and the value type.
        // Stopping at anything smaller also keeps a size of 0 from looping forever.
        if (size < 10)
            break;
        // A child's size counts its own header, so adding it lands on the next child.
        at += size;
    }
    return tags;
}

// The size field of the first child of a chunk named "Main".
std::size_t ChildSize(const std::string& bytes, int)
{
    std::uint32_t size = 0;
    // 8 bytes of size and tag, 5 for "Main" with its NUL and 1 for the value type: offset 14.
    std::memcpy(&size, bytes.data() + 8 + 5 + 1, 4);
    return size;
}

std::unique_ptr<CEditorViewport> ReadBack(const std::string& bytes)
{
    // The stream works on this buffer directly, so the vector has to live until Read has returned.
    std::vector<char> data(bytes.begin(), bytes.end());
    CTxMemoryStream stream(data.data(), static_cast<ZELDWORD>(data.size()), 0);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_NE(0, stream.ReadChunkHeader());
    const ZELDWORD start = stream.GetTotalBytesProcessed();
    // The end is worked out from the size the header claims, not from the bytes at hand, so Read
    // itself has to cope with damaged contents.
    return CEditorViewport::Read(stream, start + stream.GetInputChunkDataSize(), stream.GetInputChunkName());
}
} // namespace

TEST_F(Viewport, DragsStartOnlyBeyondTheirThresholds)
{
    struct Case
    {
        const char* what;
        Button button;
        int move;      // pixels in x and y from the press
        bool shift;    // in the move's flags
        bool tool;     // a tool is current
        int pressZone; // handle zone under the press
        int state;     // drag state after the move
        std::vector<const char*> started;
        std::vector<const char*> onRelease; // calls the release makes
        std::vector<const char*> never;     // calls that must not happen at all
    };
    // The rows come in pairs around each threshold: 2 and 3 pixels for left and right, 4 and 5 for
    // middle. A handle drag makes its first update in the same move that starts it. A right click
    // that did not drag makes both the empty click and the menu on release.
    const Case cases[] = {
        {"left 2 px", Button::Left, 2, false, false, kZoneNone, kDragNone, {}, {"click"}, {"rect", "handle"}},
        {"left 3 px", Button::Left, 3, false, false, kZoneNone, kDragRectSelect, {"rect"}, {"end rect"}, {"click"}},
        {"left 3 px on a handle",
         Button::Left,
         3,
         false,
         false,
         kZoneMoveX,
         kDragHandle,
         {"handle", "update handle"},
         {"end handle"},
         {"rect", "click"}},
        {"left 3 px with a tool", Button::Left, 3, false, true, kZoneMoveX, kDragNone, {}, {}, {"rect", "handle"}},
        {"middle 4 px", Button::Middle, 4, false, false, kZoneNone, kDragNone, {}, {}, {"ground pan", "view pan"}},
        {"middle 5 px", Button::Middle, 5, false, false, kZoneNone, kDragPanGround, {"ground pan"}, {}, {"view pan"}},
        {"middle 5 px with Shift",
         Button::Middle,
         5,
         true,
         false,
         kZoneNone,
         kDragPanViewPlane,
         {"view pan"},
         {},
         {"ground pan"}},
        {"right 2 px", Button::Right, 2, false, false, kZoneNone, kDragNone, {}, {"empty", "menu"}, {"rotate"}},
        {"right 3 px", Button::Right, 3, false, false, kZoneNone, kDragRotateCamera, {"rotate"}, {}, {"menu"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Declared before the viewport, so it is destroyed after the viewport that points to it.
        FakeWindow window;
        NotingViewport v;
        v.SetWindow(&window);
        // The host is shared by all rows, so the tool has to be set every time, false included.
        host.tool = c.tool;
        v.zoneUnderPointer = c.pressZone;
        Press(v, c.button, 100, 100);
        // Cleared before the move: the drag must use the zone found at the press, not what lies
        // under the pointer once the threshold is passed.
        v.zoneUnderPointer = kZoneNone;
        // Shift is first reported here and not at the press, so the kind of pan is chosen when the
        // drag starts.
        const std::uint32_t flags = ButtonFlag(c.button) | (c.shift ? kKeyShift : 0);
        v.OnMouseMove(flags, 100 + c.move, 100 + c.move);
        EXPECT_EQ(c.state, v.GetDragState());
        for (const char* call : c.started)
            EXPECT_TRUE(v.Called(call)) << call;
        if (c.state == kDragHandle)
        {
            EXPECT_EQ(c.pressZone, v.GetActiveCamera()->GetDragZone());
        }
        v.calls.clear();
        Release(v, c.button, 100 + c.move, 100 + c.move);
        EXPECT_EQ(kDragNone, v.GetDragState());
        for (const char* call : c.onRelease)
            EXPECT_TRUE(v.Called(call)) << call;
        for (const char* call : c.never)
            EXPECT_FALSE(v.Called(call)) << call;
        // Holds for rows that never dragged too: a press takes the capture and its release gives
        // it back.
        EXPECT_EQ(window.captures, window.releases);
        EXPECT_EQ(0, v.GetCaptureCount());
    }
}

TEST_F(Viewport, ALostReleaseIsSuppliedAtTheNextMove)
{
    FakeWindow window;
    NotingViewport v;
    v.SetWindow(&window);
    Press(v, Button::Left, 100, 100);
    v.OnMouseMove(kKeyLeftButton, 110, 110);
    ASSERT_EQ(kDragRectSelect, v.GetDragState());
    // The release happened outside the window: the next move comes without the button.
    v.OnMouseMove(0, 120, 120);
    // A move without the button's flag counts as its release: the selection ends and the capture
    // is given back, as with a real button-up.
    EXPECT_TRUE(v.Called("end rect"));
    EXPECT_EQ(kDragNone, v.GetDragState());
    EXPECT_EQ(0, v.GetCaptureCount());
    EXPECT_EQ(1, window.releases);
    // A release for a button the viewport does not think pressed is ignored.
    v.calls.clear();
    Release(v, Button::Left, 120, 120);
    // The real release arrives late, after the drag was already closed. Acting on it would end the
    // selection twice and release a capture no longer held.
    EXPECT_TRUE(v.calls.empty());
    EXPECT_EQ(1, window.releases);
}

TEST_F(Viewport, OnlyOneDragRunsAtATime)
{
    FakeWindow window;
    NotingViewport v;
    v.SetWindow(&window);
    Press(v, Button::Right, 100, 100);
    v.OnMouseMove(kKeyRightButton, 110, 100);
    ASSERT_EQ(kDragRotateCamera, v.GetDragState());
    Press(v, Button::Middle, 110, 100);
    Press(v, Button::Left, 110, 100);
    EXPECT_EQ(1, window.captures); // counted capture: taken once
    // Each press adds one to the count, but the window is asked only when it leaves zero.
    EXPECT_EQ(3, v.GetCaptureCount());
    // Thirty pixels from the middle and left presses is well beyond their thresholds, so the
    // running rotation alone keeps them from starting.
    v.OnMouseMove(kKeyRightButton | kKeyMiddleButton | kKeyLeftButton, 140, 100);
    EXPECT_EQ(kDragRotateCamera, v.GetDragState());
    EXPECT_FALSE(v.Called("ground pan"));
    EXPECT_FALSE(v.Called("rect"));
    // The middle release leaves the rotation running; the right one ends it.
    Release(v, Button::Middle, 140, 100);
    EXPECT_EQ(kDragRotateCamera, v.GetDragState());
    Release(v, Button::Right, 140, 100);
    EXPECT_EQ(kDragNone, v.GetDragState());
    // The right button went up after a drag, and the menu belongs to a right click without one.
    EXPECT_FALSE(v.Called("menu"));
    Release(v, Button::Left, 140, 100);
    EXPECT_EQ(0, v.GetCaptureCount());
    // The window gives up the capture at the last of the three releases, in whatever order the
    // buttons go up.
    EXPECT_EQ(1, window.releases);
}

TEST_F(Viewport, ARepeatedPointReachesNothingAndTheCameraTurnsWithTheDrag)
{
    FakeWindow window;
    NotingViewport v;
    v.SetWindow(&window);
    CCamera* camera = v.GetActiveCamera();
    Press(v, Button::Right, 400, 300);
    v.OnMouseMove(kKeyRightButton, 480, 300);
    const VTriple turned = camera->GetAttitude();
    // The turn is the drag as a share of the window width, times 2: 80 of 801 pixels gives about
    // 0.19975.
    EXPECT_NEAR(80.0f / 801.0f * 2.0f, turned.x, 1e-5f);
    const int invalidations = window.invalidations;
    v.OnMouseMove(kKeyRightButton, 480, 300);
    // A repeated move is dropped before it can ask for a redraw.
    EXPECT_EQ(invalidations, window.invalidations);
    // A locked camera does not turn.
    camera->LockInputs();
    // A new point, so the repeat filter lets it through and the lock is what stops the turn.
    v.OnMouseMove(kKeyRightButton, 500, 300);
    EXPECT_FLOAT_EQ(turned.x, camera->GetAttitude().x);
    camera->UnlockInputs();
}

TEST_F(Viewport, DraggingPastTheScreenEdgeKeepsGrowing)
{
    FakeWindow window;
    NotingViewport v;
    v.SetWindow(&window);
    Press(v, Button::Left, 10, 300);
    // The pointer reaches the left screen edge: it reappears at the right, and the viewport's point
    // carries on to the left of the press instead of jumping.
    window.pointer = ViewPoint{0, 500};
    v.OnMouseMove(kKeyLeftButton, 5, 300);
    ASSERT_EQ(1u, window.warps.size());
    // Lands two pixels inside the opposite edge, at 1280 - 2, with y unchanged. Column 1279 is
    // itself an edge and would wrap straight back.
    EXPECT_EQ((ViewPoint{1278, 500}), window.warps[0]);
    EXPECT_EQ(-1, v.GetWrapCountX());
    // The wrap adds 2 - 1280 = -1278 to later client points, so 5 reads as -1273.
    EXPECT_EQ(5 + 2 - 1280, v.GetCurrentPoint().x);
    window.pointer = ViewPoint{1270, 500};
    // The offset stays in force after the warp: client x 1275 reads as -3, still left of the press
    // at 10.
    v.OnMouseMove(kKeyLeftButton, 1275, 300);
    EXPECT_EQ(1275 + 2 - 1280, v.GetCurrentPoint().x); // still left of the last point
    Release(v, Button::Left, 1275, 300);
    EXPECT_EQ(0, v.GetWrapCountX()); // the last release clears the wrap
}

TEST_F(Viewport, WheelZoomStopsAtItsFloor)
{
    FakeWindow window;
    NotingViewport v;
    v.SetWindow(&window);
    for (int i = 0; i < 20; ++i)
        v.OnMouseWheel(0, 120, 400, 300);
    const float* zoom = v.GetActiveCamera()->GetZoomMatrix();
    // Elements 0, 5 and 10 are the diagonal of the 4 x 4 matrix, so all three axes stop together.
    for (int i : {0, 5, 10})
        EXPECT_FLOAT_EQ(kZoomFloor, zoom[i]);
    v.SetAllowZoom(0);
    // This direction would raise the zoom off its floor, so an unchanged value shows that the
    // wheel was ignored and not merely limited.
    v.OnMouseWheel(0, -120, 400, 300);
    EXPECT_FLOAT_EQ(kZoomFloor, v.GetActiveCamera()->GetZoomMatrix()[0]);
}

TEST_F(Viewport, FourPanesSplitTheWindowAndReadTheLayoutKeys)
{
    // Keys count panes from 1 and cameras from 0, so Pos1 sets camera 0. They are written before
    // the viewport is made, so the values are there whenever it reads them.
    WriteEditorString("ViewportTrackballPos1", "0.1,0.2,0.3,0.4");
    WriteEditorString("ViewportTrackballPos2", "0.1,0.2,0.3");                  // too few
    WriteEditorString("ViewportTrackballPos3", std::string(2000, '7').c_str()); // too long
    WriteEditorString("ViewportScalePos4", "a,b,c,d");                          // no numbers
    FakeWindow window;
    NotingViewport v;
    v.SetWindow(&window);
    v.SetVisiblePaneCount(4);
    // Neighbours share their edge coordinate. 801 / 2 and 601 / 2 round down to 400 and 300, and
    // the right and bottom panes take the spare pixel.
    const ViewRect expect[4] = {{0, 0, 400, 300}, {400, 0, 801, 300}, {0, 300, 400, 601}, {400, 300, 801, 601}};
    const char* names[4] = {"Front", "Side", "Top", "Projection"};
    for (int i = 0; i < 4; ++i)
    {
        CCamera* camera = v.GetCamera(i);
        EXPECT_EQ(names[i], std::string(camera->GetName().GetString()));
        ViewRect r;
        camera->GetWindowRect(r.left, r.top, r.right, r.bottom);
        EXPECT_EQ(expect[i], r) << names[i];
        // The total height is that of the whole window, not of the camera's own pane.
        EXPECT_EQ(601, camera->GetTotalViewHeight());
    }
    EXPECT_EQ(v.GetCamera(3), v.GetActiveCamera());
    EXPECT_FLOAT_EQ(0.1f, v.GetCamera(0)->GetTrackballArea()[0]);
    EXPECT_FLOAT_EQ(0.4f, v.GetCamera(0)->GetTrackballArea()[3]);
    // Too few numbers and an overlong text both put back the whole default; the valid leading 0.1,
    // 0.2, 0.3 of the second key are not kept.
    for (int i : {1, 2})
    {
        EXPECT_FLOAT_EQ(0.85f, v.GetCamera(i)->GetTrackballArea()[1]);
        EXPECT_FLOAT_EQ(0.99f, v.GetCamera(i)->GetTrackballArea()[3]);
    }
    EXPECT_FLOAT_EQ(0.89f, v.GetCamera(3)->GetScaleArea()[0]);
    // Points on the split belong to the first pane that holds them; the panes activate.
    EXPECT_EQ(v.GetCamera(0), v.GetCameraAtPoint(400, 300));
    v.ActivateCameraAt(700, 500);
    EXPECT_EQ(v.GetCamera(3), v.GetActiveCamera());
    v.ActivateCameraAt(10, 500);
    EXPECT_EQ(v.GetCamera(2), v.GetActiveCamera());
    // One pane: the active camera fills the window and answers every point.
    v.SetVisiblePaneCount(1);
    ViewRect whole;
    v.GetActiveCamera()->GetWindowRect(whole.left, whole.top, whole.right, whole.bottom);
    EXPECT_EQ((ViewRect{0, 0, 801, 601}), whole);
    // With four panes this point belonged to camera 1. Camera 2 answers now because it was active
    // when the count went to one.
    EXPECT_EQ(v.GetCamera(2), v.GetCameraAtPoint(790, 10));
}

TEST_F(Viewport, CameraChunkRoundTripsAndACutChunkKeepsTheDefaults)
{
    FakeWindow window;
    NotingViewport v;
    v.SetWindow(&window);
    v.SetVisiblePaneCount(4);
    // A centre unlike the default, so the checks below can tell a camera that was read from one
    // that was newly made.
    v.GetCamera(2)->SetCenter(VTriple{7, 8, 9}, 1);
    ASSERT_EQ(kProjectionPane, v.GetActiveIndex());
    ChunkSetPtr saved = v.SaveCameras();
    const std::string bytes = ChunkBytesOf(*saved);
    // Four camera children and the index chunk (14 bytes: size, tag, empty name, type, value 3).
    EXPECT_EQ((std::vector<std::uint32_t>{TX_CHUNK_CAMERA, TX_CHUNK_CAMERA, TX_CHUNK_CAMERA, TX_CHUNK_CAMERA,
                                          kChunkViewportActive}),
              ChildTags(bytes));
    // The index chunk comes last, which lets it be found from the end without walking the cameras.
    // Its value follows 10 bytes of header.
    const std::string tail = bytes.substr(bytes.size() - 14);
    std::uint32_t size = 0, tag = 0;
    std::int32_t index = -1;
    std::memcpy(&size, tail.data(), 4);
    std::memcpy(&tag, tail.data() + 4, 4);
    std::memcpy(&index, tail.data() + 10, 4);
    EXPECT_EQ(14u, size);
    EXPECT_EQ(kChunkViewportActive, tag);
    EXPECT_EQ(3, index);

    const auto read = ReadBack(bytes);
    ASSERT_EQ(4, read->GetCameraCount());
    EXPECT_EQ(3, read->GetActiveIndex());
    EXPECT_EQ("Main", read->GetName());
    EXPECT_FLOAT_EQ(8.0f, read->GetCamera(2)->GetCenter().y);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v.GetCamera(i)->GetType(), read->GetCamera(i)->GetType());
        EXPECT_EQ(std::string(v.GetCamera(i)->GetName().GetString()),
                  std::string(read->GetCamera(i)->GetName().GetString()));
    }

    // A chunk cut short (its outer size still claiming the whole) or a child whose size runs past
    // the chunk's end: the default cameras, Projection active.
    std::vector<std::string> damaged;
    for (std::size_t cut : {std::size_t{40}, bytes.size() / 2})
    {
        std::string shortened = bytes.substr(0, cut);
        // Filled back up to the old length, so the outer size still matches the buffer. A size
        // field read from the filler comes out as 0xffffffff.
        shortened.resize(bytes.size(), '\xff');
        damaged.push_back(shortened);
    }
    std::string overrun = bytes;
    // 14 bytes of outer header plus the whole first camera. That camera stays intact, so the
    // reader meets the damage after a good child.
    const std::size_t secondChild = 8 + std::string("Main").size() + 2 + ChildSize(bytes, 0);
    const std::uint32_t huge = 0x7fffffffu;
    std::memcpy(overrun.data() + secondChild, &huge, 4);
    damaged.push_back(overrun);
    for (const std::string& d : damaged)
    {
        const auto viewport = ReadBack(d);
        // Fatal on purpose, as the checks below index camera 2.
        ASSERT_EQ(4, viewport->GetCameraCount());
        EXPECT_EQ(kProjectionPane, viewport->GetActiveIndex());
        // 0 and not the saved 8: a damaged chunk gives the default set, not a mixture of read and
        // default cameras.
        EXPECT_FLOAT_EQ(0.0f, viewport->GetCamera(2)->GetCenter().y);
        EXPECT_EQ(std::string("Top"), std::string(viewport->GetCamera(2)->GetName().GetString()));
    }
}

TEST_F(Viewport, TheTopPanePansSidewaysThoughItsUpRunsAlongItsView)
{
    FakeWindow window;
    NotingViewport v;
    v.SetWindow(&window);
    v.SetVisiblePaneCount(4);
    v.SetActiveIndex(2); // "Top": looking straight down, its stored up (0, 1, 0)
    CCamera* top = v.GetActiveCamera();
    // Both kinds of pan need a sideways direction, so both are tried.
    for (bool shift : {false, true})
    {
        SCOPED_TRACE(shift);
        // The first pass moved the centre, and without this reset the second could pass on that
        // old movement.
        top->SetCenter(VTriple{0, 0, 0}, 1);
        const int to = shift ? 160 : 140; // a move to the last point would be dropped
        Press(v, Button::Middle, 100, 400);
        v.OnMouseMove(kKeyMiddleButton | (shift ? kKeyShift : 0), to, 400);
        // The view direction and the stored up are parallel here, so their cross product is zero
        // and gives no sideways axis. A pan built on it would stay at 0 or turn into NaN, and both
        // fail this comparison. The sign is left open.
        EXPECT_GT(std::fabs(top->GetCenter().x), 0.01f);
        // The pointer moved purely sideways, so the centre must not drift along the view.
        EXPECT_FLOAT_EQ(0.0f, top->GetCenter().y);
        Release(v, Button::Middle, to, 400);
    }
}
