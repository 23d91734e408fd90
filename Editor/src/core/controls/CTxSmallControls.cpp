/*
 * Holds the logic of a few small controls apart from their drawing: spin button halves, hyperlink
 * layout, tool tip tracking and fitting text to a width. Widths come from the caller's measure
 * function, so wrapping and shortening follow its font and units. WrapText splits at line feeds
 * and hands each paragraph to WrapParagraph, which fills lines word by word and cuts up a word too
 * wide for a line.
 */
#include "CTxSmallControls.h"

namespace editor
{
namespace
{
const std::string kEllipsis = "...";

// The longest start of the word that fits, at least one character so wrapping always advances.
std::size_t FittingPrefix(const std::string& word, int width, const TextMeasure& measure)
{
    std::size_t length = word.size();
    while (length > 1 && measure(word.substr(0, length)) > width)
        --length;
    return length;
}

void WrapParagraph(const std::string& paragraph, int width, const TextMeasure& measure, std::vector<std::string>& lines)
{
    std::string line;
    std::size_t at = 0;
    // The position ends at size + 1, so an empty paragraph still goes round once and yields one
    // empty line.
    while (at <= paragraph.size())
    {
        const std::size_t space = paragraph.find(' ', at);
        std::string word = paragraph.substr(at, space == std::string::npos ? std::string::npos : space - at);
        at = space == std::string::npos ? paragraph.size() + 1 : space + 1;
        const std::string joined = line.empty() ? word : line + " " + word;
        if (measure(joined) <= width)
        {
            line = joined;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        // With one unit per character and a width of 4, "abcdefghij" adds "abcd" and "efgh"; "ij"
        // stays as the open line, which later words can join.
        while (measure(word) > width && word.size() > 1)
        {
            const std::size_t cut = FittingPrefix(word, width, measure);
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        line = word;
    }
    lines.push_back(line);
}
} // namespace

ESpinHalf SpinHalfAt(int y, int clientHeight)
{
    // With an odd height the middle row is in the lower half: of 15 rows, 0 to 6 are upper.
    return y < clientHeight / 2 ? ESpinHalf::Upper : ESpinHalf::Lower;
}

int HyperlinkTextLeft(bool hasIcon)
{
    return hasIcon ? kHyperlinkIconSpace : 0;
}

TxLinkCommand HyperlinkClick(int controlId)
{
    return {controlId, 0};
}

std::string FitWithEllipsis(const std::string& text, int width, const TextMeasure& measure)
{
    if (measure(text) <= width)
        return text;
    // At least one character gives way to the dots. At one unit per character and a width of 6,
    // "Property" becomes "Pro...".
    for (std::size_t length = text.size(); length > 0; --length)
    {
        const std::string candidate = text.substr(0, length - 1) + kEllipsis;
        if (measure(candidate) <= width)
            return candidate;
    }
    std::string dots = kEllipsis;
    // Reached when not even the bare dots fit; they are dropped one by one, down to an empty
    // string if need be.
    while (!dots.empty() && measure(dots) > width)
        dots.pop_back();
    return dots;
}

std::vector<std::string> WrapText(const std::string& text, int width, const TextMeasure& measure)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (true)
    {
        const std::size_t end = text.find('\n', at);
        WrapParagraph(text.substr(at, end == std::string::npos ? std::string::npos : end - at), width, measure, lines);
        if (end == std::string::npos)
            return lines;
        // A line feed at the very end leads to one more, empty, line.
        at = end + 1;
    }
}

void CTxToolTipState::Show(const void* control, const std::string& text)
{
    m_pControl = control;
    m_Text = text;
}

bool CTxToolTipState::OnCursorOver(const void* control)
{
    if (control == m_pControl)
        return true;
    // Forgetting the control means that coming back to it does not count until Show is called
    // again.
    m_pControl = nullptr;
    return false;
}

} // namespace editor
