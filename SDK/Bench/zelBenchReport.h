// The benchmarks' report lines, also as CSV. zelBenchPrintf prints like printf; with ZEL_BENCH_CSV
// naming a file, every completed line that holds numbers also appends one row per number there
// (the header first when the file is new):
//
//     benchmark,line,figure,value,unit
//     bench_chunks,"write to file: # MB/s (# ms)",1,812.3,MB/s
//
// "line" is the line with each number written as # (the same in every run, so rows of two runs
// or machines pair up), "figure" the number's place in the line from 1, "unit" the word right
// after it. Header-only, so any benchmark can use it whatever it links.
#pragma once

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace zelBenchReportDetail
{

struct Figure
{
    std::string value;
    std::string unit;
};

inline bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The line with its numbers as #, blanks run together, and the numbers found with their units.
inline std::string Split(const std::string& line, std::vector<Figure>& figures)
{
    std::string key;
    std::size_t i = 0;
    while (i < line.size())
    {
        const char c = line[i];
        const bool startsNumber = std::isdigit(static_cast<unsigned char>(c)) && (i == 0 || !IsWordChar(line[i - 1])) &&
                                  (i == 0 || line[i - 1] != '.');
        if (!startsNumber)
        {
            if (std::isspace(static_cast<unsigned char>(c)))
            {
                if (!key.empty() && key.back() != ' ')
                    key += ' ';
            }
            else
                key += c;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
            ++end;
        if (end + 1 < line.size() && line[end] == '.' && std::isdigit(static_cast<unsigned char>(line[end + 1])))
        {
            ++end;
            while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
                ++end;
        }
        // A minus sign right before the number (and not after a word) belongs to it.
        const bool negative = i > 0 && line[i - 1] == '-' && (i == 1 || !IsWordChar(line[i - 2]));
        if (negative)
            key.pop_back();
        Figure figure;
        figure.value = line.substr(negative ? i - 1 : i, end - i + (negative ? 1 : 0));
        // The unit: the word joined to the number ("1.5x") or the next one ("812.3 MB/s").
        std::size_t unit = end;
        if (unit < line.size() && line[unit] == ' ')
            ++unit;
        std::size_t unitEnd = unit;
        if (unit < line.size() && (std::isalpha(static_cast<unsigned char>(line[unit])) || line[unit] == '%'))
            while (unitEnd < line.size() && !std::isspace(static_cast<unsigned char>(line[unitEnd])) &&
                   std::string(",;:)]").find(line[unitEnd]) == std::string::npos)
                ++unitEnd;
        figure.unit = line.substr(unit, unitEnd - unit);
        figures.push_back(figure);
        key += '#';
        i = end;
    }
    while (!key.empty() && key.back() == ' ')
        key.pop_back();
    return key;
}

inline std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

inline void WriteRows(const std::string& line)
{
    const char* path = std::getenv("ZEL_BENCH_CSV");
    if (path == nullptr || *path == '\0')
        return;
    std::vector<Figure> figures;
    const std::string key = Split(line, figures);
    if (figures.empty())
        return;
    FILE* file = std::fopen(path, "a");
    if (file == nullptr)
        return;
    std::fseek(file, 0, SEEK_END);
    if (std::ftell(file) == 0)
        std::fputs("benchmark,line,figure,value,unit\n", file);
    for (std::size_t n = 0; n < figures.size(); ++n)
        std::fprintf(file, "%s,%s,%zu,%s,%s\n", program_invocation_short_name, Quoted(key).c_str(), n + 1,
                     figures[n].value.c_str(), Quoted(figures[n].unit).c_str());
    std::fclose(file);
}

// Text printed so far of the line not yet ended.
inline std::string& PendingLine()
{
    static std::string pending;
    return pending;
}

} // namespace zelBenchReportDetail

// printf for report lines: prints, and records each completed line's figures (see above).
__attribute__((format(printf, 1, 2))) inline int zelBenchPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int printed = std::vprintf(format, args);
    va_end(args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return printed;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.resize(static_cast<std::size_t>(length));
    std::string& pending = zelBenchReportDetail::PendingLine();
    for (char c : text)
    {
        if (c != '\n')
        {
            pending += c;
            continue;
        }
        zelBenchReportDetail::WriteRows(pending);
        pending.clear();
    }
    return printed;
}

// The process's own processor seconds so far, which other programs on a busy machine do not inflate.
inline double zelBenchProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
