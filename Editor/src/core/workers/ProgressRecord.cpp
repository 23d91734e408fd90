/*
 * Sorts a console message into text, progress or nothing, and turns a fraction into a bar position
 * and a caption. The type is tested before the format, so a command is dropped without its data
 * being read.
 */
#include "ProgressRecord.h"

#include <cstdio>
#include <cstring>

#include "zelChunk.h"

namespace editor
{
namespace
{
// A console record is built in memory by the logging thread; anything larger than this is not
// one of ours and is not walked.
constexpr std::uint32_t kLargestConsoleRecord = 1u << 20;

std::string NarrowText(const void* data)
{
    // Units from 0x80 up become '?', so a character stored as a surrogate pair gives two of them.
    std::string text;
    for (const auto* unit = static_cast<const std::uint16_t*>(data); *unit != 0; ++unit)
        text.push_back(*unit < 0x80 ? static_cast<char>(*unit) : '?');
    return text;
}

std::optional<float> ReadProgressFraction(const void* data)
{
    std::uint32_t size = 0;
    std::memcpy(&size, data, sizeof(size));
    // Tested before the parse, which takes this size as the length of the buffer.
    if (size > kLargestConsoleRecord)
        return std::nullopt;
    ZelChunkHeader header;
    if (zelParseChunkHeader(data, size, header) != ZEL_CHUNK_OK || header.tag != kConsoleProgressTag ||
        header.dataSize < sizeof(float))
        return std::nullopt;
    float fraction = 0.0f;
    std::memcpy(&fraction, static_cast<const unsigned char*>(data) + header.headerSize, sizeof(fraction));
    return fraction;
}
} // namespace

ConsoleEvent ReadConsoleEvent(const void* data, int format, int type)
{
    ConsoleEvent event;
    if (data == nullptr || type == kConsoleTypeCommand)
        return event;
    if (format == kConsoleFormatText)
    {
        event.kind = ConsoleEvent::EKind::Text;
        event.text = NarrowText(data);
    }
    else if (format == kConsoleFormatChunks)
    {
        if (const std::optional<float> fraction = ReadProgressFraction(data))
        {
            event.kind = ConsoleEvent::EKind::Progress;
            event.fraction = *fraction;
        }
    }
    return event;
}

int ProgressBarPosition(float fraction)
{
    // Written as a negation so that NaN also lands on 0.
    if (!(fraction > 0.0f))
        return 0;
    // In float, as the fraction was sent: 0.29 gives 2900, not 2899.
    const float scaled = fraction * static_cast<float>(kProgressBarRange);
    // Compared before the cast, because converting a float beyond int's range is undefined.
    return scaled >= static_cast<float>(kProgressBarRange) ? kProgressBarRange : static_cast<int>(scaled);
}

std::string ProgressCaption(float fraction)
{
    // The caption is not clamped as the bar is: 1.5 reads 150.00% while the bar stays at 10000.
    char caption[64];
    std::snprintf(caption, sizeof(caption), "Working - %.02f%% done", static_cast<double>(fraction) * 100.0);
    return caption;
}

} // namespace editor
