// What the editor's progress windows make of the messages a console hands them: a text line, a
// progress record (chunk 0xD0000100 whose data starts with a 32-bit float fraction from 0 to 1),
// or nothing (commands, other records, other formats). The bar runs from 0 to 10000 and the
// caption reads "Working - 50.00% done" at a fraction of 0.5. Any thread: these are pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace editor
{

constexpr int kProgressBarRange = 10000;
// The console's message format and type numbers the receivers look at.
constexpr int kConsoleFormatText = 0;
constexpr int kConsoleFormatChunks = 1;
constexpr int kConsoleTypeCommand = 4;
constexpr std::uint32_t kConsoleProgressTag = 0xD0000100u;

struct ConsoleEvent
{
    enum class EKind
    {
        Ignored,
        Text,
        Progress,
    };
    EKind kind = EKind::Ignored;
    std::string text;      // Text: the line as 8-bit text
    float fraction = 0.0f; // Progress
};

// data is what the console's receive callback got: 16-bit text ending with a zero unit for
// format 0, one chunk record (its first four bytes its total size) for format 1. A record whose
// header does not hold together, or whose data is shorter than a float, is ignored.
ConsoleEvent ReadConsoleEvent(const void* data, int format, int type);

// The bar's position for a fraction: the integer part of f x 10000, held to the bar's range.
int ProgressBarPosition(float fraction);
// "Working - %.02f%% done" with f x 100.
std::string ProgressCaption(float fraction);

} // namespace editor
