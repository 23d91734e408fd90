// The thumbnail panel on a real X server through the OpenGL driver: twelve materials at scale 3
// come out as twelve tiles on the black background (read back from the window after the swap),
// and a click handed to the canvas selects the second and tells the panel's parent.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "private_x_server.h"
#include "CScriptedEditorUi.h"
#include "CTxMaterialThumbRenderWnd.h"
#include "CWxRenderWindow.h"
#include "CWxThumbWindow.h"
#include "EditorShared.h"
#include "ThumbEvents.h"
#include "ThumbResources.h"
#include "TumbleMgr.h"
#include "TxMachine.h"
#include "TxMaterial.h"
#include "TxZelVideoModule.h"
#include "controls/display_engine.h"
#include "controls/wx_display_session.h"
#include "thumb_fakes.h"
#include "zelOGLEngine.h"
#include "zelVMaterial.h"

// Last: the X headers' macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace thumbtest;

namespace
{

constexpr int kTileCount = 12;
// Generous bound on the toolkit's work until the canvas is on screen.
constexpr int kMaxYields = 2000;

// The host's resources are the editor's own bitmaps.
class ResourceHost : public FakeHost
{
public:
    CZelVMaterial* LoadBitmapMaterial(int id) override
    {
        return engine != nullptr ? LoadEditorBitmapMaterial(*engine, id) : nullptr;
    }
    CZelVideoEngine* engine = nullptr;
};

class ThumbWindowDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pixels are read back from the window: on the program's own server no other program's window
        // can cover it.
        ASSERT_TRUE(xserver.Failure().empty()) << xserver.Failure();
        ASSERT_TRUE(session.Start("editor_thumb_window_display"));
        SetEditorUi(std::make_unique<CScriptedEditorUi>());
        graphics.Start(editortest::DisplayEngine::CoreModule::Installed);
        engine = graphics.Engine();
        video = graphics.Video();
        host.engine = engine;
        pack = new CTxMachineTemplateSet("Library");
        host.setPacks.push_back(pack);
        host.open[int(EThumbKind::Material)]["Stone"] = 1;
        pack->AddMaterialCategory("Stone");
        for (int i = 0; i < kTileCount; ++i)
        {
            const std::string name = "M" + std::to_string(10 + i);
            // A 2 x 2 picture in a light colour of its own.
            CTxMaterial picture;
            const unsigned char shade = static_cast<unsigned char>(120 + 10 * i);
            const unsigned char bits[16] = {shade, 200, 255, 255, shade, 200, 255, 255,
                                            shade, 200, 255, 255, shade, 200, 255, 255};
            CTxTexture* texture = picture.CreateTexture(2, 2, 32, bits);
            picture.SetTexture(0, texture);
            texture->Release();
            CZelVMaterial* material = picture.GetInternalData();
            material->AddRef(); // the pack's
            material->SetName(name.c_str());
            zelGUID guid{};
            guid.Data1 = 0x7E570100u + unsigned(i);
            material->SetGUID(guid);
            material->SetCategory(CZelString("Stone"));
            pack->AddMaterial(material);
        }

        frame = new wxFrame(nullptr, wxID_ANY, "thumbnails", wxDefaultPosition, wxSize(320, 720));
        parentPanel = new wxPanel(frame);
        parentPanel->Bind(EVT_THUMB_NOTICE, [this](CThumbNoticeEvent& event) { notices.push_back(event.notice); });
        window = new CWxThumbWindow(
            parentPanel, engine,
            [this](IThumbParent& parent) { return std::make_unique<CTxMaterialThumbRenderWnd>(parent, host, true); },
            wxDefaultPosition, wxDefaultSize);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(window, 1, wxEXPAND);
        parentPanel->SetSizer(sizer);
        frame->Show();
        for (int i = 0; i < kMaxYields && !window->GetCanvas().IsShownOnScreen(); ++i)
            wxYield();
        frame->SendSizeEvent();
        wxYield();
    }

    void TearDown() override
    {
        if (frame != nullptr)
            frame->Destroy();
        session.Stop();
        if (pack != nullptr)
            pack->Release();
        graphics.Stop();
        SetEditorUi(nullptr);
    }

    // The canvas's pixels as the X server holds them after the swap.
    unsigned long Pixel(XImage* image, int x, int y) const { return XGetPixel(image, x, y) & 0xFFFFFFu; }

    void Mouse(wxEventType type, int x, int y)
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetLeftDown(type == wxEVT_LEFT_DOWN);
        event.SetEventObject(&window->GetCanvas());
        window->GetCanvas().GetEventHandler()->ProcessEvent(event);
    }

    PrivateXServer& xserver = PrivateXServer::ForThisProcess();
    editortest::WxDisplaySession session;
    editortest::DisplayEngine graphics;
    CZelVOpenGLEngine* engine = nullptr;
    CTxZelVideoModule* video = nullptr;
    CTxMachineTemplateSet* pack = nullptr;
    ResourceHost host;
    wxFrame* frame = nullptr;
    wxPanel* parentPanel = nullptr;
    CWxThumbWindow* window = nullptr;
    std::vector<ThumbNotice> notices;
};

TEST_F(ThumbWindowDisplay, TwelveMaterialsDrawTwelveTilesAndAClickSelectsTheSecond)
{
    CTxThumbRenderWnd& thumbs = window->GetThumbs();
    thumbs.SetThumbnailScale(3);
    ASSERT_TRUE(window->GetCanvas().IsShownOnScreen());
    ASSERT_TRUE(window->RenderNow()) << "the canvas has a driver context";
    ASSERT_NE(window->GetCanvas().GetContext(), nullptr);
    EXPECT_NE(thumbs.GetMarkerMaterial(), nullptr) << "the marker comes from the editor's bitmaps";
    EXPECT_NE(thumbs.GetButtonMaterial(), nullptr);

    std::vector<const CTxRenderThumbnail*> tiles;
    for (const CTxRenderCategory* category : thumbs.GetCategoryList())
        for (const auto& thumbnail : category->GetThumbnails())
            tiles.push_back(thumbnail.get());
    ASSERT_EQ(tiles.size(), std::size_t(kTileCount));

    Display* display = static_cast<Display*>(window->GetCanvas().GetDevice());
    XSync(display, False);
    const wxSize size = window->GetCanvas().GetClientSize();
    XImage* image = XGetImage(display, window->GetCanvas().GetXWindow(), 0, 0, unsigned(size.GetWidth()),
                              unsigned(size.GetHeight()), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int drawn = 0;
    for (const CTxRenderThumbnail* tile : tiles)
    {
        const int x = (tile->rect.left + tile->rect.right) / 2;
        const int y = (tile->rect.top + tile->rect.bottom - kThumbLabelBand) / 2 - thumbs.GetScrollPosition();
        ASSERT_LT(y, size.GetHeight()) << "every tile is in view";
        drawn += Pixel(image, x, y) != 0 ? 1 : 0;
    }
    EXPECT_EQ(drawn, kTileCount);
    // Between the first two tiles of a row: the background.
    const int gapX = (tiles[0]->rect.right + tiles[1]->rect.left) / 2;
    const int gapY = (tiles[0]->rect.top + tiles[0]->rect.bottom) / 2 - thumbs.GetScrollPosition();
    EXPECT_EQ(Pixel(image, gapX, gapY), 0u);
    XDestroyImage(image);

    // A click on the second tile, handed to the canvas as the toolkit would.
    const int x = (tiles[1]->rect.left + tiles[1]->rect.right) / 2;
    const int y = (tiles[1]->rect.top + tiles[1]->rect.bottom) / 2 - thumbs.GetScrollPosition();
    notices.clear();
    Mouse(wxEVT_MOTION, x, y);
    Mouse(wxEVT_LEFT_DOWN, x, y);
    Mouse(wxEVT_LEFT_UP, x, y);
    EXPECT_EQ(thumbs.GetSelected(), tiles[1]);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices[0].message, EThumbNotice::SelectionChanged);
    EXPECT_EQ(notices[0].first, nullptr);
    EXPECT_EQ(notices[0].second, tiles[1]);
}

TEST(ThumbResources, ADibBecomesABmpFileOnlyWhenWhole)
{
    // A 2 x 2, 24-bit DIB: 40-byte header, two rows of 8 bytes.
    std::vector<std::uint8_t> dib(40 + 16, 0);
    dib[0] = 40;
    dib[4] = 2;
    dib[8] = 2;
    dib[12] = 1;
    dib[14] = 24;
    const std::vector<std::uint8_t> file = DibToBmpFile(dib.data(), dib.size());
    ASSERT_EQ(file.size(), 14 + dib.size());
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(file[2], 14 + 56);
    EXPECT_EQ(file[10], 14 + 40) << "pixels follow the header";

    std::vector<std::uint8_t> paletted = dib;
    paletted[14] = 8; // 256 colours of 4 bytes that the bytes do not hold
    EXPECT_TRUE(DibToBmpFile(paletted.data(), paletted.size()).empty());
    std::vector<std::uint8_t> lying = dib;
    lying[0] = 200; // a header longer than the bytes
    EXPECT_TRUE(DibToBmpFile(lying.data(), lying.size()).empty());
    EXPECT_TRUE(DibToBmpFile(dib.data(), 39).empty());
    EXPECT_TRUE(DibToBmpFile(nullptr, 0).empty());
}

} // namespace
