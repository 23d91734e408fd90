/*
 * Takes console lines from the core and the video engine, possibly on other threads, and hands
 * them over in batches. Post works out who wants a line, drops it if nobody does, converts it to
 * UTF-8, queues it under m_Lock and calls the waker. Drain empties the queue in arrival order.
 */
#include "CEditorConsoleQueue.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace editor
{
namespace
{
constexpr int kCommandType = TX_MSG_COMMAND;
constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsViewType(int type)
{
    return std::find(std::begin(kViewLineTypes), std::end(kViewLineTypes), type) != std::end(kViewLineTypes);
}
} // namespace

std::string Utf16ToUtf8(const char16_t* text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
    {
        char32_t c = *text;
        // A high unit followed by a low one is a single character: D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600. Reading text[1] stays in bounds because the current unit is
        // not the terminator.
        if (c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[1]) - 0xDC00);
            ++text;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = kReplacement;
        AppendUtf8(out, c);
    }
    return out;
}

CEditorConsoleQueue::CEditorConsoleQueue(std::function<void()> waker) : m_Waker(std::move(waker)) {}

bool CEditorConsoleQueue::Post(EConsoleSource source, CZelConsole* console, const void* data, int format, int type,
                               int priority)
{
    if (format != TX_MSGFMT_TEXT || data == nullptr)
        return false;
    ConsoleLine line;
    line.console = console;
    line.source = source;
    line.type = type;
    line.priority = priority;
    // Commands ignore the view flags; one that does not come from the video source gets no
    // destination and is dropped below.
    if (type == kCommandType)
        line.toVideoEngine = source == EConsoleSource::Video;
    else if (source == EConsoleSource::Core)
    {
        line.toStartup = m_bStartup.load();
        line.toFrame = m_bFrame.load();
        line.toView = IsViewType(type) && m_bView.load();
    }
    else
        line.toFrame = m_bFrame.load();
    if (!line.toStartup && !line.toFrame && !line.toView && !line.toVideoEngine)
        return false;
    line.text = Utf16ToUtf8(static_cast<const char16_t*>(data));
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Lines.push_back(std::move(line));
    }
    // Called after the lock is released, so a waker that drains at once does not deadlock.
    if (m_Waker)
        m_Waker();
    return true;
}

std::vector<ConsoleLine> CEditorConsoleQueue::Drain()
{
    std::deque<ConsoleLine> taken;
    {
        // Swapping keeps the lock short; the lines are moved into the vector outside it.
        std::lock_guard<std::mutex> hold(m_Lock);
        taken.swap(m_Lines);
    }
    return std::vector<ConsoleLine>(std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
}

} // namespace editor
