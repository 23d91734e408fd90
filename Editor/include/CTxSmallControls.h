// The layout and mouse rules of the editor's small controls, apart from their widgets: the spin
// control's halves, the hyperlink's text area, click and ellipsis, and the tooltip's word wrap
// and its life over one control. Text widths come from a measuring function the widget supplies
// (its font), so the rules are tested with a fixed-width stand-in. Interface thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace editor
{
// Width in pixels of a text in the widget's font.
using TextMeasure = std::function<int(const std::string&)>;

enum class ESpinHalf
{
    Upper, // the plus sign
    Lower, // the minus sign
};

// A press above half the client height is the upper half; exactly at half, the lower.
ESpinHalf SpinHalfAt(int y, int clientHeight);

// An icon is drawn at the hyperlink's origin and its text starts this far right.
constexpr int kHyperlinkIconSpace = 36;
int HyperlinkTextLeft(bool hasIcon);

// What a hyperlink's left button press posts to its parent: one command whose first parameter is
// the control's id (notification 0) and whose second is 0, which tells link clicks apart.
struct TxLinkCommand
{
    int id;
    long secondParameter;
};
TxLinkCommand HyperlinkClick(int controlId);

// The text as drawn on one line in width pixels: whole when it fits, else the longest start
// followed by "..." that fits (just "..." cut as needed when nothing else does).
std::string FitWithEllipsis(const std::string& text, int width, const TextMeasure& measure);

// The tooltip wraps its text at word breaks to lines of at most this width.
constexpr int kToolTipWrapWidth = 400;
// Lines of at most width pixels, broken at spaces; a word longer than a line is broken inside.
// Line breaks in the text are kept.
std::vector<std::string> WrapText(const std::string& text, int width, const TextMeasure& measure);

// Which control the tooltip belongs to: it stays while the cursor stays over that control and
// hides as soon as the cursor is over another (or none).
class CTxToolTipState
{
public:
    void Show(const void* control, const std::string& text);
    // The control under the cursor now; false when that hid the tooltip.
    bool OnCursorOver(const void* control);
    bool IsVisible() const { return m_pControl != nullptr; }
    const std::string& GetText() const { return m_Text; }

private:
    const void* m_pControl = nullptr; // borrowed; only compared
    std::string m_Text;
};

} // namespace editor
