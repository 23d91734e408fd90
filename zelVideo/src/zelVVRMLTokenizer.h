// The VRML reader's tokens: the input is read line by line; "#" and everything after it on its
// line is a comment (also inside quoted text); tokens are separated by runs of spaces, commas,
// tabs, carriage returns and line feeds. Quotation marks, braces and brackets are ordinary
// characters, so "{" is a token of its own only when written apart.
#pragma once

#include <cstddef>
#include <string>

class CZelStream;

class CZelVRMLTokenizer
{
public:
    explicit CZelVRMLTokenizer(CZelStream* stream) : m_pStream(stream) {}

    // The next token; false once the input holds no more.
    bool Next(std::string& token);

    // The token as a number; text that does not start with one, or a value that is not finite
    // in single precision, reads as 0.
    static float ToFloat(const std::string& token);
    // The token as an integer, clamped to the 32-bit range; text that does not start with one
    // reads as 0.
    static long ToInt(const std::string& token);

private:
    // The next line without its line feed (a last line without one counts too); false at the end
    // of the input.
    bool ReadLine(std::string& line);

    CZelStream* m_pStream;
    std::string m_Line;
    std::size_t m_nPos = 0;
    unsigned char m_Buffer[4096];
    std::size_t m_nBufferPos = 0;
    std::size_t m_nBufferCount = 0;
    bool m_bEnd = false;
};
