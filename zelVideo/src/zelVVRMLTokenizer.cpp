/*
 * Cuts the stream's bytes into tokens on demand and turns token text into numbers. Next takes
 * tokens from the current line and calls ReadLine when that runs out; ReadLine assembles the line
 * from a fixed buffer refilled from the stream. Line, buffer and both positions persist between
 * calls, so each call resumes where the last stopped.
 */
#include "zelVVRMLTokenizer.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "zelStream.h"

namespace
{

bool IsSeparator(char c)
{
    return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool CZelVRMLTokenizer::ReadLine(std::string& line)
{
    line.clear();
    bool any = false;
    for (;;)
    {
        if (m_nBufferPos == m_nBufferCount)
        {
            if (m_bEnd || m_pStream == nullptr)
                return any;
            m_nBufferPos = 0;
            m_nBufferCount = m_pStream->ReadDirect(sizeof m_Buffer, m_Buffer);
            if (m_nBufferCount > sizeof m_Buffer)
                m_nBufferCount = 0;
            // A short read counts as the end of the input: the stream is not asked again, but the
            // bytes it delivered are still handed out.
            if (m_nBufferCount < sizeof m_Buffer)
                m_bEnd = true;
            if (m_nBufferCount == 0)
                return any;
        }
        const unsigned char* start = m_Buffer + m_nBufferPos;
        const std::size_t left = m_nBufferCount - m_nBufferPos;
        const void* feed = std::memchr(start, '\n', left);
        const std::size_t take = feed != nullptr ? std::size_t(static_cast<const unsigned char*>(feed) - start) : left;
        line.append(reinterpret_cast<const char*>(start), take);
        any = true;
        m_nBufferPos += take;
        if (feed != nullptr)
        {
            // Without stepping over the line feed, the next call would stop on it again and return
            // empty lines forever.
            ++m_nBufferPos;
            return true;
        }
    }
}

bool CZelVRMLTokenizer::Next(std::string& token)
{
    for (;;)
    {
        while (m_nPos < m_Line.size() && IsSeparator(m_Line[m_nPos]))
            ++m_nPos;
        if (m_nPos < m_Line.size())
        {
            std::size_t end = m_nPos;
            while (end < m_Line.size() && !IsSeparator(m_Line[end]))
                ++end;
            token.assign(m_Line, m_nPos, end - m_nPos);
            m_nPos = end;
            return true;
        }
        if (!ReadLine(m_Line))
        {
            m_Line.clear();
            m_nPos = 0;
            return false;
        }
        const std::size_t comment = m_Line.find('#');
        if (comment != std::string::npos)
            m_Line.resize(comment);
        m_nPos = 0;
    }
}

float CZelVRMLTokenizer::ToFloat(const std::string& token)
{
    // Parsing stops at the first character that does not fit, so "1.5]" gives 1.5, while "[1.5"
    // gives 0.
    const double value = std::strtod(token.c_str(), nullptr);
    // Out of the float range the conversion itself would be undefined.
    if (!std::isfinite(value) || std::fabs(value) > double(3.0e38f))
        return 0.0f;
    return static_cast<float>(value);
}

long CZelVRMLTokenizer::ToInt(const std::string& token)
{
    // strtoll saturates on overflow, so the clamps below also hold for longer digit strings:
    // 3000000000 becomes 2147483647.
    const long long value = std::strtoll(token.c_str(), nullptr, 10);
    if (value < INT_MIN)
        return INT_MIN;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<long>(value);
}
