/*
 * Provides the base of an options page: a bordered window tied to a tab button, helpers that put
 * controls on it, and the routine that applies a set of pages. The window starts hidden, and
 * SetVisible keeps it and the tab's colour in step.
 */
#include "TxoOptionsPage.h"

#include "zelGameModule.h"

namespace
{
// The page window's rectangle on the options screen.
constexpr VRectangle kPageRect{-0.95f, -0.58f, 0.95f, 0.71f};
constexpr Color4 kShownTabFace{0.5f, 0.5f, 0.5f, 0.5f};
constexpr Color4 kHiddenTabFace{0.2f, 0.2f, 0.2f, 0.5f};
} // namespace

CTxoOptionsPage::CTxoOptionsPage(CZelGameModule* screen, CTxoButtonWnd* tab)
    : m_pScreen(screen), m_pTab(tab), m_pWindow(new CTxoWnd(kPageRect, nullptr, screen))
{
    m_pWindow->SetBorder(1);
    if (m_pScreen != nullptr)
        m_pScreen->AddWindow(m_pWindow);
    m_pWindow->SetVisible(0);
}

void CTxoOptionsPage::SetVisible(int show)
{
    // With a screen, visibility goes through the module rather than straight to the window.
    if (m_pScreen != nullptr)
        m_pScreen->SetWindowVisible(m_pWindow, show);
    else
        m_pWindow->SetVisible(show);
    if (m_pTab != nullptr)
        m_pTab->SetFaceColor(show ? kShownTabFace : kHiddenTabFace);
}

CTxoStaticWnd* CTxoOptionsPage::AddCaption(const char* text, const VRectangle& rect, const char* help)
{
    // The null module is enough here: CTxoWnd takes the module from its parent window.
    auto* caption = new CTxoStaticWnd(CZelString(text), rect, m_pWindow, nullptr);
    caption->SetHelpText(CZelString(help));
    return caption;
}

CTxoCheckboxWnd* CTxoOptionsPage::AddCheckbox(const VRectangle& rect, const char* help, int command)
{
    // The options pages' box colour.
    constexpr Color4 kBoxColour{0.4f, 0.4f, 0.4f, 0.3f};
    auto* box = new CTxoCheckboxWnd(rect, m_pWindow, nullptr);
    box->SetColor(kBoxColour);
    box->SetCommandId(command);
    box->SetHelpText(CZelString(help));
    return box;
}

CTxoSliderWnd* CTxoOptionsPage::AddSlider(const VRectangle& rect, const char* help, float minimum, float maximum,
                                          float step, int command)
{
    auto* slider = new CTxoSliderWnd(rect, m_pWindow, nullptr);
    slider->SetRange(minimum, maximum);
    slider->SetStep(step);
    slider->SetCommandId(command);
    slider->SetHelpText(CZelString(help));
    return slider;
}

// Validates every page before saving the first, so one refused page means that nothing is saved.
// Returns 0 then, with restart at 0; otherwise restart is 1 if at least one page asks for it.
int TxoApplyOptionsPages(CTxoOptionsPage* const* pages, int count, int& restart)
{
    restart = 0;
    for (int i = 0; i < count; ++i)
        if (!pages[i]->Validate())
            return 0;
    for (int i = 0; i < count; ++i)
    {
        pages[i]->Save();
        if (pages[i]->NeedsRestart())
            restart = 1;
    }
    return 1;
}
