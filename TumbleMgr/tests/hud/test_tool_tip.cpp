// The tool-tip panel: which texts each subject shows, the fade, and the subjects let go of when
// the level goes.
#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxWorldObjectGroup.h"
#include "TxoToolTip.h"
#include "panels_fixture.h"
#include "zelVLight.h"

namespace
{
// A toy of the toy box as the panel sees it.
class TestToy : public ITxoToolTipToy
{
public:
    TestToy() { node->SetName("Catapult"); }
    ~TestToy() override { node->Release(); }
    CTxObject* GetToyObject() override { return node; }
    CZelString GetPrimaryBtnInfo() override { return CZelString("Place"); }
    CZelString GetSecondaryBtnInfo() override { return CZelString("Turn"); }
    CTxBasicDominoSet* GetToyTemplate() override { return nullptr; }

    CTxObject* node = new CTxObject();
};

class ToolTipTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        tip = new CTxoToolTipWnd(VRectangle{0.0f, 0.0f, 1.0f, 1.0f}, nullptr, play);
        play->AddWindow(tip);
    }
    // The texts printed by one frame of the panel.
    std::vector<std::string> Drawn()
    {
        context->Forget();
        tip->Render();
        Flush();
        return context->texts;
    }

    CTxoToolTipWnd* tip = nullptr;
};
} // namespace

TEST_F(ToolTipTest, DominoShowsItsDefaultTextsAndOnlyTheKnockDownRow)
{
    auto* domino = new CTxDomino(nullptr, level);
    tip->SetWorldObject(domino);
    const TxoToolTipTexts texts = tip->ChooseTexts();
    EXPECT_STREQ("Domino", texts.title.GetString());
    EXPECT_STREQ("This is a domino. You may left-click on it\nto knock it down.", texts.description.GetString());
    EXPECT_STREQ("Knock down", texts.primary.GetString());
    EXPECT_STREQ("", texts.secondary.GetString() != nullptr ? texts.secondary.GetString() : "");
    tip->SetFade(1.0f);
    EXPECT_EQ((std::vector<std::string>{"Domino", "This is a domino. You may left-click on it\nto knock it down.",
                                        "Knock down"}),
              Drawn());

    // A display name and a summary of its own replace the defaults.
    domino->SetDisplayName("Red one");
    domino->SetSummaryInfo("Falls first.");
    EXPECT_STREQ("Red one", tip->ChooseTexts().title.GetString());
    EXPECT_STREQ("Falls first.", tip->ChooseTexts().description.GetString());
    tip->ClearSubjects();
    domino->Release();
}

TEST_F(ToolTipTest, EachSubjectChoosesItsTexts)
{
    TestToy toy;
    auto* checkpoint = new CTxCheckpoint('A');
    tip->SetText(CZelString("Plain words"));

    tip->SetToyBoxNode(&toy);
    TxoToolTipTexts texts = tip->ChooseTexts();
    EXPECT_STREQ("Catapult", texts.title.GetString());
    EXPECT_STREQ("There is nothing special about this object.", texts.description.GetString());
    EXPECT_STREQ("Place", texts.primary.GetString());
    EXPECT_STREQ("Turn", texts.secondary.GetString());

    // A checkpoint shows only its view; when both are set the toy's texts come first.
    tip->SetCheckpoint(checkpoint);
    EXPECT_STREQ("Catapult", tip->ChooseTexts().title.GetString());
    tip->SetToyBoxNode(nullptr);
    texts = tip->ChooseTexts();
    for (const CZelString* text : {&texts.title, &texts.description, &texts.primary, &texts.secondary})
        EXPECT_TRUE(text->GetString() == nullptr || text->GetString()[0] == '\0');
    tip->SetFade(1.0f);
    EXPECT_TRUE(Drawn().empty());

    // No subject: the window's own text as the title.
    tip->SetCheckpoint(nullptr);
    EXPECT_STREQ("Plain words", tip->ChooseTexts().title.GetString());
    EXPECT_EQ(std::vector<std::string>{"Plain words"}, Drawn());
    checkpoint->Release();
}

TEST_F(ToolTipTest, FadeRisesOverFourFramesOfThirtyMillisecondsAndRestartsOnlyForNewText)
{
    tip->SetText(CZelString("One"));
    const float expected[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
    for (float fade : expected)
    {
        tip->Update(30 * 0.001f);
        EXPECT_NEAR(fade, tip->GetFade(), 1e-5);
    }
    tip->SetText(CZelString("One"));
    EXPECT_FLOAT_EQ(1.0f, tip->GetFade());
    tip->SetText(CZelString("Two"));
    EXPECT_FLOAT_EQ(0.0f, tip->GetFade());

    tip->SetFade(1.0f);
    tip->SetVisible(0);
    tip->Update(1.0f); // hidden: no change
    EXPECT_FLOAT_EQ(0.0f, tip->GetFade());
    tip->SetVisible(1);
    tip->Update(0.05f);
    EXPECT_NEAR(0.5f, tip->GetFade(), 1e-5);
}

TEST_F(ToolTipTest, HiddenPanelDrawsNothing)
{
    tip->SetText(CZelString("Hidden"));
    tip->SetVisible(0);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_TRUE(context->depthRanges.empty());
}

TEST_F(ToolTipTest, ClearingTheSubjectsLeavesNoPointerToALevelThatWent)
{
    // The panel does not hold its subjects: when the level is deactivated the owner clears them,
    // and a frame drawn after the objects are gone touches none of them.
    TestToy toy;
    auto* domino = new CTxDomino(nullptr, level);
    auto* checkpoint = new CTxCheckpoint('B');
    tip->SetWorldObject(domino);
    tip->SetCheckpoint(checkpoint);
    tip->SetToyBoxNode(&toy);
    tip->ClearSubjects();
    domino->Release();
    checkpoint->Release();
    EXPECT_EQ(nullptr, tip->GetWorldObject());
    EXPECT_EQ(nullptr, tip->GetGroup());
    EXPECT_EQ(nullptr, tip->GetToyBoxNode());
    EXPECT_EQ(nullptr, tip->GetCheckpoint());
    tip->SetText(CZelString("After"));
    tip->SetFade(1.0f);
    EXPECT_EQ(std::vector<std::string>{"After"}, Drawn()); // under the address sanitizer a stale read fails
}

namespace
{
// An object that notes the viewport its tool-tip preview is drawn in.
class PreviewObject : public CTxWorldObject
{
public:
    void RenderInToolTip() override
    {
        ++drawn;
        CZelVideoInterface facade;
        facade.SetVideoEngine(engine);
        facade.gfxGetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    CZelVideoEngine* engine = nullptr;
    int drawn = 0;
    ZELLONG viewport[4] = {0, 0, 0, 0};
};

// A play screen that notes the level drawings asked of it.
class ViewScreen : public CTxgBase
{
public:
    ViewScreen() : CTxgBase(CZelString("View")) {}
    void RenderDominoSet(CTxBasicDominoSet* set) override
    {
        ++drawn;
        drawnSet = set;
    }
    int drawn = 0;
    CTxBasicDominoSet* drawnSet = nullptr;
};
} // namespace

TEST_F(ToolTipTest, PanelMakesItsDirectionalLightWhenAContextIsCurrent)
{
    ASSERT_NE(nullptr, tip->GetLight());
    EXPECT_EQ(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL, tip->GetLight()->GetType());
    EXPECT_FLOAT_EQ(0.65f, tip->GetLight()->GetAmbientColor().r);
    EXPECT_FLOAT_EQ(0.75f, tip->GetLight()->GetDiffuseColor().g);
    EXPECT_NE(nullptr, tip->GetPrimaryPicture());
    EXPECT_NE(nullptr, tip->GetSecondaryPicture());
}

TEST_F(ToolTipTest, ObjectPreviewDrawsInTheUpperMiddleOfThePanelAndPutsTheViewBack)
{
    PreviewObject object;
    object.engine = video;
    tip->SetWorldObject(&object);
    ZELLONG before[4];
    tip->gfxSetViewport(0, 0, kWidth, kHeight);
    tip->gfxGetViewport(before[0], before[1], before[2], before[3]);
    Drawn();
    ASSERT_EQ(1, object.drawn);
    // The panel covers the top-right quarter; the preview is its part x -0.5..0.5, y 0.1..0.98:
    // screen x 0.25..0.75 and y 0.55..0.99, i.e. columns 12500..17500 and rows from the bottom
    // 15500..19900.
    EXPECT_NEAR(12500, object.viewport[0], 2);
    EXPECT_NEAR(15500, object.viewport[1], 2);
    EXPECT_NEAR(5000, object.viewport[2], 2);
    EXPECT_NEAR(4400, object.viewport[3], 2);
    ZELLONG after[4];
    tip->gfxGetViewport(after[0], after[1], after[2], after[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(before[i], after[i]) << i;
    // The panel in front (0, 0.1), the preview behind it (0, 0.5), then the saved range again.
    bool panel = false;
    bool preview = false;
    for (const auto& range : context->depthRanges)
    {
        panel = panel || (range.first == 0.0f && range.second == 0.1f);
        preview = preview || (range.first == 0.0f && range.second == 0.5f);
    }
    EXPECT_TRUE(panel);
    EXPECT_TRUE(preview);
    EXPECT_FLOAT_EQ(1.0f, context->depthRanges.back().second);
    tip->ClearSubjects();
}

TEST_F(ToolTipTest, CheckpointPreviewIsTheScreensLevelSeenFromTheCheckpoint)
{
    auto* screen = new ViewScreen();
    CZelGameInitParam init(&host, nullptr);
    host.AddGameModule(screen, &init, 0);
    screen->SetDominoSet(level);
    auto* panel = new CTxoToolTipWnd(VRectangle{0.0f, 0.0f, 1.0f, 1.0f}, nullptr, screen);
    screen->AddWindow(panel);
    auto* checkpoint = new CTxCheckpoint('A');
    PreviewObject object;
    object.engine = video;
    panel->SetWorldObject(&object);
    panel->SetCheckpoint(checkpoint); // the checkpoint's view replaces the object's preview
    panel->Render();
    EXPECT_EQ(1, screen->drawn);
    EXPECT_EQ(level, screen->drawnSet);
    EXPECT_EQ(0, object.drawn);
    panel->ClearSubjects();
    checkpoint->Release();
    screen->Destroy();
}

TEST_F(ToolTipTest, TextsTakeTheObjectFirstWhileThePreviewTakesTheGroupFirst)
{
    PreviewObject object;
    object.engine = video;
    object.SetName("Crate");
    CTxWorldObjectGroup group(3, "Crane");
    tip->SetWorldObject(&object);
    tip->SetGroup(&group);
    EXPECT_STREQ("Crate", tip->ChooseTexts().title.GetString());
    Drawn();
    EXPECT_EQ(0, object.drawn); // the group's preview was drawn instead
    tip->SetWorldObject(nullptr);
    EXPECT_STREQ("Crane", tip->ChooseTexts().title.GetString());
    EXPECT_STREQ("There is nothing special about this object.", tip->ChooseTexts().description.GetString());
    tip->ClearSubjects();
}

TEST_F(ToolTipTest, PanelMadeWithoutAContextHasNoLightAndSkipsThePreview)
{
    video->SetContext(nullptr);
    auto* bare = new CTxoToolTipWnd(VRectangle{0.0f, 0.0f, 1.0f, 1.0f}, nullptr, play);
    video->SetContext(context);
    play->AddWindow(bare);
    EXPECT_EQ(nullptr, bare->GetLight());
    EXPECT_EQ(nullptr, bare->GetPrimaryPicture());
    PreviewObject object;
    object.engine = video;
    object.SetHint(TX_HINT_DOMINO);
    bare->SetWorldObject(&object);
    bare->SetFade(1.0f);
    context->Forget();
    bare->Render();
    Flush();
    EXPECT_EQ(0, object.drawn);
    EXPECT_EQ((std::vector<std::string>{"Domino", "This is a domino. You may left-click on it\nto knock it down.",
                                        "Knock down"}),
              context->texts);
    bare->ClearSubjects();
}
