/*
 * Turns a report query's filter text into an SQL condition with a "?" for each literal, and the
 * literals into a list of values to bind. The entry function splits the text into tokens, checks
 * the balance of the parentheses, then runs a recursive-descent parser that writes the condition
 * while it reads. Text from the filter reaches the condition only as a column name, keyword,
 * operator or parenthesis that was recognised; literals go to the value list. Any failure refuses
 * the whole filter and leaves both outputs empty.
 */
#include "vrtReportFilter.h"

#include <cstdint>

namespace
{

// Every column of vrtdump, as the statement names it.
const char16_t* const kColumns[] = {
    u"ID",  u"Module", u"Version", u"Exception", u"CodeAddress", u"AccessType", u"MemoryAddress", u"EAX",        u"EBX",
    u"ECX", u"EDX",    u"CS",      u"SS",        u"DS",          u"ES",         u"EIP",           u"ESP",        u"ESI",
    u"EDI", u"EFLGS",  u"EBP",     u"FS",        u"GS",          u"IPAddr",     u"EMail",         u"DateEntered"};

enum class Kind
{
    Column,
    Compare,
    And,
    Or,
    Not,
    Open,
    Close,
    Number,
    Text,
    End,
};

// A default-built token is the End marker. Only Column, Compare and Text fill text, and only
// Number fills number.
struct Token
{
    Kind kind = Kind::End;
    std::u16string text; // the column's name, the operator, or the text literal
    uint64_t number = 0;
};

// ASCII letters only, so matching does not depend on the locale.
char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Case is ignored, but the lengths must agree: neither "EA" nor "EAXX" matches "EAX".
bool SameWord(const std::u16string& word, const char16_t* name)
{
    size_t i = 0;
    for (; name[i]; ++i)
    {
        if (i >= word.size() || Upper(word[i]) != Upper(name[i]))
            return false;
    }
    return i == word.size();
}

bool IsWordStart(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Splits the filter into tokens and stops at the first character or word it does not know. The
// order of the tokens is not checked here; that is the parser's part.
bool Tokenize(const char16_t* p, std::vector<Token>& tokens)
{
    while (*p)
    {
        char16_t c = *p;
        Token token;
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
        {
            ++p;
            continue;
        }
        if (IsWordStart(c))
        {
            std::u16string word;
            while (IsWordStart(*p) || IsDigit(*p))
                word += *p++;
            if (SameWord(word, u"AND"))
                token.kind = Kind::And;
            else if (SameWord(word, u"OR"))
                token.kind = Kind::Or;
            else if (SameWord(word, u"NOT"))
                token.kind = Kind::Not;
            else if (SameWord(word, u"LIKE"))
            {
                token.kind = Kind::Compare;
                token.text = u"LIKE";
            }
            else
            {
                for (const char16_t* column : kColumns)
                {
                    if (SameWord(word, column))
                    {
                        token.kind = Kind::Column;
                        // Takes the table's spelling, not the caller's, so "eax" enters the
                        // condition as "EAX".
                        token.text = column;
                    }
                }
                if (token.kind != Kind::Column)
                    return false;
            }
        }
        else if (IsDigit(c))
        {
            uint64_t value = 0;
            while (IsDigit(*p))
            {
                uint64_t digit = static_cast<uint64_t>(*p++ - u'0');
                // Tests before multiplying, so value never wraps: after 1844674407370955161 a
                // digit 5 still fits in 64 bits, a 6 is refused.
                if (value > (UINT64_MAX - digit) / 10)
                    return false;
                value = value * 10 + digit;
            }
            // "12ab" is refused as a whole instead of being read as a number followed by a word.
            if (IsWordStart(*p))
                return false;
            token.kind = Kind::Number;
            token.number = value;
        }
        else if (c == u'"')
        {
            ++p;
            // There is no escape for a quote inside a text. A doubled quote ends one text and
            // starts another, and the parser refuses two literals in a row.
            while (*p && *p != u'"')
                token.text += *p++;
            if (*p != u'"')
                return false;
            ++p;
            token.kind = Kind::Text;
        }
        else if (c == u'(' || c == u')')
        {
            token.kind = c == u'(' ? Kind::Open : Kind::Close;
            ++p;
        }
        else if (c == u'=' || c == u'<' || c == u'>')
        {
            token.kind = Kind::Compare;
            token.text = c;
            ++p;
            // Joins "<=", "<>" and ">=" into one operator. "=<" stays two Compare tokens, which
            // the parser refuses.
            if ((c == u'<' && (*p == u'=' || *p == u'>')) || (c == u'>' && *p == u'='))
                token.text += *p++;
        }
        else
            return false; // ";", "-", quotes of SQL and everything else
        tokens.push_back(token);
    }
    // The parser reads tokens without a bounds check and relies on this End marker, which it never
    // steps past.
    tokens.push_back(Token());
    return true;
}

class Parser
{
public:
    Parser(const std::vector<Token>& tokens, std::u16string& out, std::vector<VRTVARIANT>& values)
        : m_tokens(tokens), m_out(out), m_values(values)
    {
    }

    // Tokens left over after a complete expression, as in "EAX = 1 EBX = 2", make the filter fail.
    bool Parse() { return Expression(0) && Peek() == Kind::End; }

private:
    Kind Peek() const { return m_tokens[m_at].kind; }

    // Nesting only grows through NOT and "(", each bounded by the depth limit, so the
    // recursion stays shallow whatever the input.
    bool Expression(int depth)
    {
        if (!Term(depth))
            return false;
        while (Peek() == Kind::Or)
        {
            ++m_at;
            m_out += u" OR ";
            if (!Term(depth))
                return false;
        }
        return true;
    }

    // AND is handled one level below OR, so it binds tighter, as in SQL, and the condition needs
    // no added parentheses. Chains are read in a loop and do not deepen the recursion.
    bool Term(int depth)
    {
        if (!Factor(depth))
            return false;
        while (Peek() == Kind::And)
        {
            ++m_at;
            m_out += u" AND ";
            if (!Factor(depth))
                return false;
        }
        return true;
    }

    bool Factor(int depth)
    {
        if (depth > VRT_FILTER_MAX_DEPTH)
            return false;
        switch (Peek())
        {
        case Kind::Not:
            ++m_at;
            m_out += u"NOT ";
            // The parenthesis count made before parsing does not see NOTs, so they are limited
            // here: 32 in a row before a comparison pass, 33 fail.
            return Factor(depth + 1);
        case Kind::Open:
            ++m_at;
            m_out += u"(";
            if (!Expression(depth + 1) || Peek() != Kind::Close)
                return false;
            ++m_at;
            m_out += u")";
            return true;
        case Kind::Column:
        {
            const Token& column = m_tokens[m_at++];
            if (Peek() != Kind::Compare)
                return false;
            const Token& compare = m_tokens[m_at++];
            const Token& literal = m_tokens[m_at];
            VRTVARIANT value;
            if (literal.kind == Kind::Number)
            {
                value.type = VRT_VT_I8;
                value.value.i8 = static_cast<int64_t>(literal.number);
            }
            else if (literal.kind == Kind::Text)
                value.SetString(literal.text.c_str());
            else
                return false;
            ++m_at;
            // The "?" and its value are appended together, which keeps the values in placeholder
            // order. For example, eax = 5 AND NOT (module LIKE "a%") becomes EAX = ? AND NOT
            // (Module LIKE ?) with the values 5 and a%.
            m_out += column.text + u" " + compare.text + u" ?";
            m_values.push_back(value);
            return true;
        }
        default: return false;
        }
    }

    const std::vector<Token>& m_tokens;
    size_t m_at = 0;
    std::u16string& m_out;
    std::vector<VRTVARIANT>& m_values;
};

} // namespace

bool vrtReportFilterToSql(const char16_t* filter, std::u16string& condition, std::vector<VRTVARIANT>& values)
{
    condition.clear();
    values.clear();
    std::vector<Token> tokens;
    if (!filter || !Tokenize(filter, tokens))
        return false;
    // A run of parentheses deeper than the limit is refused before any parsing.
    int depth = 0;
    for (const Token& token : tokens)
    {
        depth += token.kind == Kind::Open ? 1 : token.kind == Kind::Close ? -1 : 0;
        // Checked at every token, not just at the end: ")(" sums to zero but is refused at its
        // first token.
        if (depth < 0 || depth > VRT_FILTER_MAX_DEPTH)
            return false;
    }
    if (depth != 0)
        return false;
    Parser parser(tokens, condition, values);
    if (!parser.Parse())
    {
        // The parser may have written part of the condition before it failed.
        condition.clear();
        values.clear();
        return false;
    }
    return true;
}
