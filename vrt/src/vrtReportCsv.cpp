// The comma-separated form of a plain-text crash report. The text is read field by field at
// the positions its layout fixes; a reader whose marks are missing, or whose positions would
// go back or past the text, emits nothing and ends the reading, so a report that does not
// follow the layout gives a partial text.
#include <cstdio>
#include <string>

#include "CVRTString.h"
#include "vrtClient.h"

namespace
{

// The read position m_end rests on the mark that closed the last piece, and readers search from
// m_end + 2, past a CR LF pair. A failure moves m_end to the text's length, so later searches
// start beyond the text and fail as well. Call order is therefore the layout itself: each reader
// relies on the one before it having stopped in the right place.
class CsvReader
{
public:
    explicit CsvReader(const char16_t* text) : m_text(text ? text : u"")
    {
        while (m_text[m_length])
            ++m_length;
    }

    void Quoted()
    {
        int start, end;
        if (!Field(start, end))
            return;
        m_out += '"';
        m_out.append(m_text + start + 2, m_text + end);
        m_out += u"\",";
    }
    // As Quoted, but the value is read as hexadecimal and written in decimal: a field ending in ":
    // 1F" gives 31 and a comma.
    void Number()
    {
        int start, end;
        if (!Field(start, end))
            return;
        EmitNumber(start + 2, end);
        m_out += u',';
    }
    void SkipLine()
    {
        int end = Find(u'\r', m_end + 2);
        if (end < 0)
            Fail();
        else
            m_end = end;
    }
    // Reads one line of four NAME=value pairs. The first three values end at a space, the last at
    // the carriage return, which is why it is handled outside the loop. Values emitted before a
    // failure stay in the output.
    void Registers()
    {
        for (int i = 0; i < 3; ++i)
        {
            int start = Find(u'=', m_end + 2);
            int end = start < 0 ? -1 : Find(u' ', start);
            if (end < 0)
                return Fail();
            m_end = end;
            EmitNumber(start + 1, end);
            m_out += u',';
        }
        int start = Find(u'=', m_end + 2);
        int end = Find(u'\r', m_end + 2);
        if (start < 0 || end < start + 1)
            return Fail();
        m_end = end;
        EmitNumber(start + 1, end);
        m_out += u',';
    }
    void Stack()
    {
        // Only the first value is located by its marks. The other three are taken at a fixed
        // stride of 9, eight digits and a space, with the first one's width: 10 to 18 is followed
        // by 19 to 27.
        int start = Find(u':', m_end + 2);
        int end = start < 0 ? -1 : Find(u' ', start + 2);
        if (end < 0)
            return Fail();
        start += 2;
        EmitNumber(start, end);
        m_out += u',';
        for (int i = 0; i < 3; ++i)
        {
            start += 9;
            end += 9;
            if (end > m_length)
                return Fail();
            EmitNumber(start, end);
            m_out += u',';
        }
        m_end = end;
        // The search starts at m_end itself, not two further on, because the carriage return may
        // directly follow the fourth value.
        int lineEnd = Find(u'\r', m_end);
        if (lineEnd < 0)
            return Fail();
        m_end = lineEnd;
    }
    // False when it emitted nothing.
    bool Module()
    {
        int start = Find(u':', m_end + 2);
        int end = start < 0 ? -1 : Find(u' ', start + 2);
        if (end < 0)
        {
            Fail();
            return false;
        }
        EmitNumber(start + 2, end);
        m_out += u',';
        start = end + 4;
        if (start > m_length)
            start = m_length;
        // The last line may lack a carriage return; it then runs to the end of the text and gets
        // no comma after it.
        end = Find(u'\r', start);
        if (end < 0)
            end = m_length;
        m_out += u'"';
        m_out.append(m_text + start, m_text + end);
        m_out += u'"';
        if (end != m_length)
            m_out += u',';
        m_end = end;
        return true;
    }
    bool AtEnd() const { return m_end >= m_length; }
    void Emit(const char16_t* text) { m_out += text; }
    // Drops the comma after the last stack address (nothing else, should that be missing).
    void DropComma()
    {
        if (!m_out.empty() && m_out.back() == u',')
            m_out.pop_back();
    }
    const std::u16string& Result() const { return m_out; }

private:
    int Find(char16_t c, int from) const
    {
        if (from < 0 || from > m_length)
            return -1;
        for (int i = from; i < m_length; ++i)
            if (m_text[i] == c)
                return i;
        return -1;
    }
    bool Field(int& start, int& end)
    {
        // Both searches start at the same place, so a line without a colon finds one on a later
        // line, beyond its own end, and fails. In "Name: Bob\r\n" start is 4 and end is 9; the
        // value begins at start + 2, past the colon and space. An empty value, with end equal to
        // start + 2, is accepted.
        start = Find(u':', m_end + 2);
        end = Find(u'\r', m_end + 2);
        if (start < 0 || end < start + 2)
        {
            Fail();
            return false;
        }
        m_end = end;
        return true;
    }
    void Fail() { m_end = m_length; }
    // Hexadecimal digits as an unsigned decimal; any other character gives an empty value.
    void EmitNumber(int start, int end)
    {
        if (end <= start)
        {
            m_out += u'0';
            return;
        }
        uint32_t sum = 0;
        int shift = 0;
        for (int i = end - 1; i >= start; --i, shift += 4)
        {
            char16_t c = m_text[i];
            uint32_t digit;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else
                return;
            // The remainder keeps the shift below the width of the type, where a larger one would
            // be undefined. For "1F" the sum is 15 + (1 << 4) = 31.
            sum += digit << (shift % 32);
        }
        char digits[16];
        snprintf(digits, sizeof(digits), "%u", sum);
        for (const char* p = digits; *p; ++p)
            m_out += static_cast<char16_t>(*p);
    }

    const char16_t* m_text;
    int m_length = 0;
    // Minus two makes the first search, from m_end + 2, start at index 0.
    int m_end = -2;
    std::u16string m_out;
};

} // namespace

CVRTString vrtReportTextToCsv(const char16_t* report)
{
    CsvReader reader(report);
    reader.Quoted();
    reader.Quoted();
    reader.SkipLine();
    reader.Number();
    reader.Number();
    reader.Quoted();
    reader.Number();
    reader.SkipLine();
    for (int i = 0; i < 4; ++i)
        reader.Registers();
    // The registers leave a trailing comma, so an empty quoted value closes the row. Emit does not
    // depend on the read position: a null report still gives this line and the empty one after it.
    reader.Emit(u"\"\"\r\n");
    reader.SkipLine();
    for (int i = 0; i < 4; ++i)
        reader.Stack();
    reader.DropComma();
    reader.Emit(u"\r\n");
    reader.SkipLine();
    while (!reader.AtEnd() && reader.Module())
    {
    }
    const std::u16string& csv = reader.Result();
    return CVRTString(csv.c_str(), static_cast<int>(csv.size()));
}
