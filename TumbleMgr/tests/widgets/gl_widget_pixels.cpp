// Pixels of in-game windows drawn through the OpenGL driver (under Xvfb with Mesa): a child's
// depth slice covers its parent, a hidden parent hides its child, and a check box's rim and face.
#include "TxoControls.h"
#include "TxoLists.h"
#include "ogl_test_support.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"

namespace
{
class PixelHost : public CZelGameEngine
{
public:
    ~PixelHost() override { ShutdownInternalDependencies(); }
    void Run() override {}
    EZelKeyboardState GetActiveKeyboardModifiers() override { return ZEL_KEYSTATE_NONE; }
    void SetVideo(CZelVideoEngine* engine) { m_pVideoEngine = engine; }
    using CZelGameEngine::ShutdownInternalDependencies;
};

struct Pixel
{
    unsigned char r, g, b;
};
} // namespace

class WidgetPixelTest : public OGLTest
{
protected:
    void SetUp() override
    {
        OGLTest::SetUp();
        context = MakeContext();
        context->SetViewport(0, 0, kWidth, kHeight);
        host.SetVideo(engine);
        host.SetRenderWidth(kWidth);
        host.SetRenderHeight(kHeight);
        screen = new CZelGameModule(CZelString("Options"));
        CZelGameInitParam init(&host, nullptr);
        host.AddGameModule(screen, &init, 0);
    }
    void TearDown() override
    {
        screen->Destroy();
        host.ShutdownInternalDependencies();
        DestroyContext(context);
        OGLTest::TearDown();
    }
    void DrawFrame()
    {
        context->SetClearColor(0, 0, 1, 1);
        context->BeginRender();
        context->Clear(0x7);
        screen->Render();
        context->EndRender();
    }
    // x, y from the bottom-left corner.
    static Pixel At(int x, int y)
    {
        unsigned char rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return Pixel{rgba[0], rgba[1], rgba[2]};
    }

    PixelHost host;
    CZelVOpenGLContext* context = nullptr;
    CZelGameModule* screen = nullptr;
};

TEST_F(WidgetPixelTest, ChildCoversItsParentAndHiddenParentHidesBoth)
{
    auto* parent = new CTxoWnd(VRectangle{-1.0f, -1.0f, 1.0f, 1.0f}, nullptr, screen);
    screen->AddWindow(parent);
    parent->SetBackColor(Color4{1, 0, 0, 1});
    auto* child = new CTxoWnd(VRectangle{-0.5f, -0.5f, 0.5f, 0.5f}, parent, nullptr);
    child->SetBackColor(Color4{0, 1, 0, 1});
    DrawFrame();
    const Pixel centre = At(kWidth / 2, kHeight / 2);
    const Pixel side = At(kWidth / 8, kHeight / 2);
    EXPECT_GT(centre.g, 200) << int(centre.r) << "," << int(centre.g) << "," << int(centre.b);
    EXPECT_LT(centre.r, 50);
    EXPECT_GT(side.r, 200) << int(side.r) << "," << int(side.g) << "," << int(side.b);
    EXPECT_LT(side.g, 50);

    parent->SetVisible(0);
    DrawFrame();
    const Pixel hidden = At(kWidth / 2, kHeight / 2);
    EXPECT_GT(hidden.b, 200) << int(hidden.r) << "," << int(hidden.g) << "," << int(hidden.b);
    EXPECT_LT(hidden.g, 50);
}

TEST_F(WidgetPixelTest, CheckboxShowsItsColourAsARimAroundABlackFace)
{
    auto* box = new CTxoCheckboxWnd(VRectangle{-0.9f, -0.9f, 0.9f, 0.9f}, nullptr, screen);
    screen->AddWindow(box);
    box->SetColor(Color4{1, 1, 0, 1});
    DrawFrame();
    const Pixel face = At(kWidth / 2, kHeight / 4);
    EXPECT_LT(face.r, 50) << int(face.r) << "," << int(face.g) << "," << int(face.b);
    EXPECT_LT(face.b, 50);
    // The rim: between the coloured face's edge (x 0.9 of the screen) and the black face's
    // (0.85 of the box), at mid height.
    const int rimX = static_cast<int>((1.0f + 0.9f * 0.875f) * 0.5f * kWidth);
    const Pixel rim = At(rimX, kHeight / 2);
    EXPECT_GT(rim.r, 200) << int(rim.r) << "," << int(rim.g) << "," << int(rim.b);
    EXPECT_GT(rim.g, 200);
}

TEST_F(WidgetPixelTest, OpenDropDownListShowsItsItemTexts)
{
    // The list hangs below the widget; its items are printed over the list box.
    auto* combo = new CTxoComboWnd(VRectangle{-1.0f, 0.6f, 1.0f, 1.0f}, nullptr, screen);
    screen->AddWindow(combo);
    combo->SetColor(Color4{0, 0, 0.5f, 1});
    combo->InsertString(CZelString("MMMMMMMMMMMM"), -1);
    combo->SetDropped(1);
    DrawFrame();
    // Item 0 is centred at -1.66 of the widget: screen y 0.8 - 0.2 x 1.66.
    const float centre = 0.8f - 0.2f * 1.66f;
    const int row = static_cast<int>((centre + 1.0f) * 0.5f * kHeight);
    int bright = 0;
    for (int y = row - 3; y <= row + 3; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const Pixel p = At(x, y);
            bright += p.r > 150 && p.g > 150 ? 1 : 0;
        }
    EXPECT_GT(bright, 0);
}
