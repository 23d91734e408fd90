// The texts of the options pages, of the play screen's help windows and tool tips, and of the save,
// load, navigation-help and bug-report screens laid out at the window sizes the game offers: every
// text they print lies inside its widget's box, measured from what the driver was given to print.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "TumbleMgr.h"
#include "TxoControls.h"
#include "TxoInfoWnd.h"
#include "TxoOptionsPage.h"
#include "TxoToolTip.h"
#include "widget_fixture.h"

namespace
{
// Glyphs a little wider than the game's interface fonts' mean advance, so a caption that fits
// here fits on screen.
constexpr float kGlyphWidth = 12.0f;
constexpr float kGlyphHeight = 20.0f;
// Rounding of the pixel boxes.
constexpr float kSlack = 0.5f;

class TextLayoutTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        TxSetGameEngine(&host);
        host.modes = {"800x600:32@60", "1024x768:32@60"};
        host.currentMode = "1024x768:32@60";
        wide = MakeFont(kGlyphWidth, kGlyphHeight);
        context->SetFont(wide);
    }
    void TearDown() override
    {
        context->SetFont(font);
        wide->Release();
        TxSetGameEngine(nullptr);
        WidgetTest::TearDown();
    }

    void UseWindowSize(int width, int height)
    {
        host.SetRenderWidth(width);
        host.SetRenderHeight(height);
        context->SetViewport(0, 0, width, height);
    }

    // The pixels (x from the left, y from the top) the printed text covers, by the driver's own
    // measure of the record: centred on its anchor, or starting at it with the left flag.
    VRectangle Covered(const NotingContext::Printed& printed, int height)
    {
        std::vector<char> bytes(offsetof(zelVideoNamespace::_RASTER_TEXT_PARAMS, szText) + printed.text.size() + 1);
        auto* record = reinterpret_cast<zelVideoNamespace::_RASTER_TEXT_PARAMS*>(bytes.data());
        record->dwFlags = printed.flags;
        record->xScale = printed.xScale;
        record->yScale = printed.yScale;
        std::memcpy(record->szText, printed.text.c_str(), printed.text.size() + 1);
        VDouble size{0.0f, 0.0f};
        context->CalculateTextSize(wide, record, size, nullptr);
        const bool left = (printed.flags & TXO_TEXT_LEFT) != 0;
        const float x1 = left ? printed.x : printed.x - size.x * 0.5f;
        const float y = float(height) - printed.y;
        const float top = (printed.flags & TXO_TEXT_TOP) != 0 ? y : y - size.y * 0.5f;
        return VRectangle{x1, top, x1 + size.x, top + size.y};
    }

    CZelVFont* wide = nullptr;
};

const struct WindowSize
{
    int width, height;
} kSizes[] = {{800, 600}, {1024, 768}};

std::string Named(const WindowSize& size, const std::string& text)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height) + " \"" + text + "\"";
}

// The statics' texts and buttons' captions among the window's children, by text.
std::map<std::string, CTxoWnd*> Captions(CTxoWnd* window)
{
    std::map<std::string, CTxoWnd*> out;
    T_ZELArray<CZelGameWnd*> children;
    window->GetChildren(children);
    for (ZELDWORD i = 0; i < children.GetSize(); ++i)
    {
        if (auto* text = dynamic_cast<CTxoStaticWnd*>(children[i]); text != nullptr && !text->GetText().IsEmpty())
            out[text->GetText().GetString()] = text;
        if (auto* button = dynamic_cast<CTxoButtonWnd*>(children[i]);
            button != nullptr && !button->GetCaption().IsEmpty())
            out[button->GetCaption().GetString()] = button;
    }
    return out;
}

bool Inside(const VRectangle& inner, const VRectangle& outer)
{
    return inner.x1 >= outer.x1 - kSlack && inner.x2 <= outer.x2 + kSlack && inner.y1 >= outer.y1 - kSlack &&
           inner.y2 <= outer.y2 + kSlack;
}
} // namespace

TEST_F(TextLayoutTest, EveryCaptionOfTheOptionsPagesLiesInsideItsBoxAtBothWindowSizes)
{
    for (const WindowSize& size : kSizes)
    {
        UseWindowSize(size.width, size.height);
        CTxoGameOptions game(screen, nullptr);
        CTxoControlOptions controls(screen, nullptr);
        CTxoAudioOptions audio(screen, nullptr);
        CTxoVideoOptions video(screen, nullptr);
        for (CTxoOptionsPage* page : std::initializer_list<CTxoOptionsPage*>{&game, &controls, &audio, &video})
        {
            const std::map<std::string, CTxoWnd*> captions = Captions(page->GetWindow());
            ASSERT_FALSE(captions.empty());
            page->GetWindow()->SetVisible(1);
            context->Forget();
            page->GetWindow()->Render();
            Flush();
            std::map<std::string, VRectangle> shown; // the last print of each text: the text over its shadow
            for (const NotingContext::Printed& printed : context->printed)
                if (captions.count(printed.text) != 0)
                    shown[printed.text] = Covered(printed, size.height);
            for (const auto& [text, widget] : captions)
            {
                SCOPED_TRACE(Named(size, text));
                ASSERT_EQ(shown.count(text), 1u) << "not printed";
                const VRectangle box = widget->GetPixelRect();
                const VRectangle& covered = shown[text];
                EXPECT_TRUE(Inside(covered, box))
                    << "text " << covered.x1 << "," << covered.y1 << " to " << covered.x2 << "," << covered.y2
                    << " in box " << box.x1 << "," << box.y1 << " to " << box.x2 << "," << box.y2;
            }
        }
    }
}

// The options screen's help line under the pages, showing the help of each control the pointer
// can rest on: every help text stays inside its panel.
TEST_F(TextLayoutTest, EveryOptionsHelpTextFitsTheHelpPanelAtBothWindowSizes)
{
    for (const WindowSize& size : kSizes)
    {
        UseWindowSize(size.width, size.height);
        CTxoGameOptions game(screen, nullptr);
        CTxoControlOptions controls(screen, nullptr);
        CTxoAudioOptions audio(screen, nullptr);
        CTxoVideoOptions video(screen, nullptr);
        // The options screen's help panel, as it places it.
        CTxoStaticWnd help(CZelString(""), VRectangle{-0.95f, -0.8f, 0.95f, -0.6f}, nullptr, screen);
        int texts = 0;
        for (CTxoOptionsPage* page : std::initializer_list<CTxoOptionsPage*>{&game, &controls, &audio, &video})
        {
            T_ZELArray<CZelGameWnd*> children;
            page->GetWindow()->GetChildren(children);
            for (ZELDWORD i = 0; i < children.GetSize(); ++i)
            {
                auto* control = dynamic_cast<CTxoWnd*>(children[i]);
                if (control == nullptr || control->GetHelpText().IsEmpty())
                    continue;
                ++texts;
                const std::string text = control->GetHelpText().GetString();
                SCOPED_TRACE(Named(size, text));
                help.SetText(control->GetHelpText());
                context->Forget();
                help.Render();
                Flush();
                ASSERT_FALSE(context->printed.empty());
                const VRectangle covered = Covered(context->printed.back(), size.height);
                const VRectangle box = help.GetPixelRect();
                EXPECT_TRUE(Inside(covered, box))
                    << "text " << covered.x1 << "," << covered.y1 << " to " << covered.x2 << "," << covered.y2
                    << " in box " << box.x1 << "," << box.y1 << " to " << box.x2 << "," << box.y2;
            }
        }
        EXPECT_GT(texts, 10);
    }
}

// The play screen's controls help and puzzle summary, at the rectangles the play screen gives them,
// the summary holding the longest comments of the shipped levels: every title, key list and
// caption stays inside its window, and the two columns of keys stay apart.
TEST_F(TextLayoutTest, ThePlayScreensHelpWindowsKeepTheirTextsInsideAtBothWindowSizes)
{
    const char* const comments = "One domino is missing from the row. Find the gap, put the spare domino in it and "
                                 "push the first domino.";
    for (const WindowSize& size : kSizes)
    {
        UseWindowSize(size.width, size.height);
        CTxoSummaryWnd summary(VRectangle{-0.8f, 0.3f, 0.9f, 0.8f}, nullptr, screen);
        summary.SetText(CZelString(comments));
        CTxoControlsWnd controls(VRectangle{-0.65f, -0.75f, 0.9f, -0.3f}, nullptr, screen);
        for (CTxoWnd* window : std::initializer_list<CTxoWnd*>{&summary, &controls})
        {
            window->SetVisible(1);
            context->Forget();
            window->Render();
            Flush();
            ASSERT_FALSE(context->printed.empty());
            const VRectangle box = window->GetPixelRect();
            std::vector<VRectangle> keyColumns;
            for (const NotingContext::Printed& printed : context->printed)
            {
                SCOPED_TRACE(Named(size, printed.text));
                const VRectangle covered = Covered(printed, size.height);
                EXPECT_TRUE(Inside(covered, box))
                    << "text " << covered.x1 << "," << covered.y1 << " to " << covered.x2 << "," << covered.y2
                    << " in box " << box.x1 << "," << box.y1 << " to " << box.x2 << "," << box.y2;
                if (printed.text.find('\n') != std::string::npos && window == &controls)
                    keyColumns.push_back(covered);
            }
            if (window == &controls)
            {
                ASSERT_EQ(keyColumns.size(), 2u);
                EXPECT_LE(keyColumns[0].x2, keyColumns[1].x1 + kSlack) << Named(size, "key columns");
            }
        }
    }
}

// The heads-up display's text tool tips, each at the size the display gives it: their lines stay
// inside the tip.
TEST_F(TextLayoutTest, TheHeadsUpDisplaysToolTipsKeepTheirLinesInsideAtBothWindowSizes)
{
    const struct
    {
        const char* text;
        float width, height;
    } tips[] = {
        {"Show This Hint", 0.4f, 0.12f},
        {"Unlock This Hint", 0.4f, 0.12f},
        {"Highlight interactive objects\n(Hot Key: Z)", 0.5f, 0.12f},
        {"Show Help\n(Hot Key: F1)", 0.25f, 0.12f},
        {"Show Menu\n(Hot Key: Esc)", 0.25f, 0.12f},
        {"Jump to First Domino\n(Hot Key: 1)", 0.4f, 0.16f},
    };
    for (const WindowSize& size : kSizes)
    {
        UseWindowSize(size.width, size.height);
        for (const auto& tip : tips)
        {
            SCOPED_TRACE(Named(size, tip.text));
            CTxoToolTipWnd window(VRectangle{0.0f, 0.0f, tip.width, tip.height}, nullptr, screen);
            window.SetText(CZelString(tip.text));
            window.SetVisible(1);
            context->Forget();
            window.Render();
            Flush();
            ASSERT_EQ(context->printed.size(), 1u);
            const VRectangle covered = Covered(context->printed[0], size.height);
            const VRectangle box = window.GetPixelRect();
            EXPECT_TRUE(Inside(covered, box))
                << "text " << covered.x1 << "," << covered.y1 << " to " << covered.x2 << "," << covered.y2 << " in box "
                << box.x1 << "," << box.y1 << " to " << box.x2 << "," << box.y2;
        }
    }
}

// The save, load, navigation-help and bug-report screens' texts, each in the widget and at the
// rectangle its screen gives it: the captions, the status lines with a saved game's label or the
// saved-game folder, and the report's progress messages all stay inside their boxes.
TEST_F(TextLayoutTest, TheSaveLoadNavigationAndReportScreensKeepTheirTextsInsideAtBothWindowSizes)
{
    enum class Kind
    {
        Static,
        LeftStatic,
        Button
    };
    const struct
    {
        const char* screen;
        Kind kind;
        VRectangle rect;
        const char* text;
    } texts[] = {
        // Save game: its cancel button, the status line under the picker with the hovered saved
        // game's label (its name and a line break), and the notice while saving.
        {"save", Kind::Button, {0.65f, -0.96f, 0.95f, -0.83f}, "Cancel"},
        {"save", Kind::LeftStatic, {-0.95f, -0.96f, 0.0f, -0.83f}, "First Push with the spare in\n"},
        {"save", Kind::Static, {-0.3f, -0.1f, 0.3f, 0.1f}, "Saving..."},
        // Load game: the menu's picker line with a saved game's title, and the paged list's line
        // naming the folder the files are read from.
        {"load", Kind::Button, {0.65f, -0.96f, 0.95f, -0.83f}, "Cancel"},
        {"load", Kind::LeftStatic, {-0.95f, -0.96f, 0.0f, -0.83f}, "First Push with the spare in\n"},
        {"load",
         Kind::LeftStatic,
         {-0.98f, -0.96f, 0.0f, -0.83f},
         "Files located in /home/player/.local/share/Ostrane/User"},
        // Navigation help: the caption over the items' pane.
        {"navigation help", Kind::Static, {-0.97f, 0.84f, -0.05f, 1.0f}, "Available Items"},
        // Bug report: the field labels, the buttons, and the sending screen's status and button.
        {"bug report", Kind::Static, {-0.95f, 0.8f, -0.65f, 0.89f}, "Name"},
        {"bug report", Kind::Static, {-0.95f, 0.65f, -0.65f, 0.74f}, "E-Mail"},
        {"bug report", Kind::Static, {-0.95f, 0.5f, -0.65f, 0.59f}, "Description"},
        {"bug report", Kind::Button, {-0.6f, -0.9f, -0.2f, -0.7f}, "OK"},
        {"bug report", Kind::Button, {0.1f, -0.9f, 0.45f, -0.7f}, "Cancel"},
        {"bug report", Kind::Static, {-1.0f, -0.5f, 1.0f, 0.5f}, "Connecting to the user report server..."},
        {"bug report", Kind::Static, {-1.0f, -0.5f, 1.0f, 0.5f}, "Submitting report..."},
        {"bug report", Kind::Static, {-1.0f, -0.5f, 1.0f, 0.5f}, "Could not connect to the server."},
        {"bug report", Kind::Static, {-1.0f, -0.5f, 1.0f, 0.5f}, "Failed to submit the bug report."},
        {"bug report", Kind::Static, {-1.0f, -0.5f, 1.0f, 0.5f}, "The report was successfully submitted."},
        {"bug report", Kind::Button, {-0.2f, -0.9f, 0.2f, -0.7f}, "Cancel"},
        {"bug report", Kind::Button, {-0.2f, -0.9f, 0.2f, -0.7f}, "OK"},
    };
    for (const WindowSize& size : kSizes)
    {
        UseWindowSize(size.width, size.height);
        for (const auto& row : texts)
        {
            SCOPED_TRACE(Named(size, std::string(row.screen) + ": " + row.text));
            std::unique_ptr<CTxoWnd> window;
            if (row.kind == Kind::Button)
                window = std::make_unique<CTxoButtonWnd>(CZelString(row.text), 0, row.rect, nullptr, screen);
            else
            {
                auto text = std::make_unique<CTxoStaticWnd>(CZelString(row.text), row.rect, nullptr, screen);
                if (row.kind == Kind::LeftStatic)
                    text->SetTextFlags(TXO_TEXT_LEFT);
                window = std::move(text);
            }
            window->SetVisible(1);
            context->Forget();
            window->Render();
            Flush();
            ASSERT_FALSE(context->printed.empty()) << "not printed";
            const VRectangle box = window->GetPixelRect();
            for (const NotingContext::Printed& printed : context->printed)
            {
                const VRectangle covered = Covered(printed, size.height);
                EXPECT_TRUE(Inside(covered, box))
                    << "\"" << printed.text << "\" " << covered.x1 << "," << covered.y1 << " to " << covered.x2 << ","
                    << covered.y2 << " in box " << box.x1 << "," << box.y1 << " to " << box.x2 << "," << box.y2;
            }
        }
    }
}
