// The solution file's reader: a strict line-by-line parse that names the file, the line and the
// reason of the first fault, and the check of the names against the loaded level.
#include "TxSolutionFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "TxBasicDominoSet.h"
#include "TxContentPack.h"
#include "TxWorldObject.h"

namespace
{

class LineError
{
public:
    LineError(const std::string& path, std::string& error) : m_Path(path), m_Error(error) {}
    bool operator()(int line, const std::string& reason)
    {
        m_Error = m_Path + ":" + std::to_string(line) + ": " + reason;
        return false;
    }

private:
    const std::string& m_Path;
    std::string& m_Error;
};

// Splits at single spaces; an empty field (two spaces in a row, a leading or trailing space)
// makes the line malformed. At most limit fields: the last keeps the rest of the line.
bool Split(const std::string& line, std::size_t limit, std::vector<std::string>& fields)
{
    fields.clear();
    std::size_t start = 0;
    while (true)
    {
        // The last permitted field takes the rest unsplit, so a name keeps its inner spaces:
        // "level My Level.lev" with limit 2 gives "level" and "My Level.lev".
        if (fields.size() + 1 == limit)
        {
            fields.push_back(line.substr(start));
            return !fields.back().empty();
        }
        const std::size_t space = line.find(' ', start);
        // When the line ends in a space, start equals the line's length here; substr then gives an
        // empty string rather than throwing, and the line is refused.
        fields.push_back(line.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (fields.back().empty())
            return false;
        if (space == std::string::npos)
            return true;
        start = space + 1;
    }
}

// Takes the whole field or nothing: at == end refuses trailing characters such as "1.5x", and
// from_chars takes no leading space or plus sign and ignores the locale. It does accept "inf" and
// "nan", hence the isfinite test. out may already be written when the result is false.
bool Float(const std::string& text, float& out)
{
    const char* end = text.data() + text.size();
    auto [at, fault] = std::from_chars(text.data(), end, out);
    return fault == std::errc() && at == end && std::isfinite(out);
}

// Accepts decimal digits with an optional minus sign, so callers test the range themselves. A
// value too large for long comes back as a fault, not a wrapped number.
bool Integer(const std::string& text, long& out)
{
    const char* end = text.data() + text.size();
    auto [at, fault] = std::from_chars(text.data(), end, out);
    return fault == std::errc() && at == end;
}

// The value of one hexadecimal digit, or -1 for any other character, which Guid tests for before
// it combines two digits.
int Hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "{01234567-89ab-cdef-0123-456789abcdef}", either case.
bool Guid(const std::string& text, zelGUID& out)
{
    // 38 characters are two braces, 32 digits and four dashes. Checking the length first keeps
    // every index below in range.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return false;
    std::uint8_t bytes[16] = {};
    int n = 0;
    for (std::size_t i = 1; i < 37; ++i)
    {
        // The dashes stand at 9, 14, 19 and 24, and each group between them has an even number of
        // digits. A pair therefore never straddles a dash or reaches the closing brace, and
        // exactly 16 bytes are filled.
        if (i == 9 || i == 14 || i == 19 || i == 24)
        {
            if (text[i] != '-')
                return false;
            continue;
        }
        const int high = Hex(text[i]);
        const int low = Hex(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[n++] = static_cast<std::uint8_t>(high * 16 + low);
        // Steps over the low digit; the loop's own increment then moves on to the next pair or
        // dash.
        ++i;
    }
    // Bytes are in text order, high first, so "01234567" becomes 0x01234567 whatever the machine's
    // byte order. The casts come before the shifts because a byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    out.Data1 =
        (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | bytes[3];
    out.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    out.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        out.Data4[i] = bytes[8 + i];
    return true;
}

// Reads 16 consecutive fields starting at first. The caller must already have checked the field
// count, since nothing here tests the index; on failure out may be partly filled.
bool Matrix(const std::vector<std::string>& fields, std::size_t first, float out[16])
{
    for (int i = 0; i < 16; ++i)
        if (!Float(fields[first + static_cast<std::size_t>(i)], out[i]))
            return false;
    return true;
}

// Nine significant digits tell any two floats apart, so a message about two nearly equal times
// never shows them as the same number.
std::string Seconds(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
}

} // namespace

// Looking at the last action is enough because the parser refuses any other action after a push.
// With several pushes this is the final one. The pointer goes into actions and is invalid once
// that vector changes.
const TxSolutionAction* TxSolution::Push() const
{
    return !actions.empty() && actions.back().kind == ETxSolutionAction::Push ? &actions.back() : nullptr;
}

bool TxParseSolution(const std::string& path, const std::string& text, TxSolution& out, std::string& error)
{
    // Starts from defaults so nothing of an earlier parse survives. After a failure out holds
    // whatever was read before the fault, so use it only when the result is true.
    out = TxSolution();
    out.path = path;
    LineError fail(path, error);
    if (text.size() > TX_SOLUTION_MAX_BYTES)
        return fail(0, "larger than " + std::to_string(TX_SOLUTION_MAX_BYTES) + " bytes");
    bool header = false, level = false, settle = false, limit = false, pushes = false;
    int pushCount = 0;
    int line = 0;
    std::size_t start = 0;
    std::vector<std::string> fields;
    while (start < text.size())
    {
        ++line;
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string record = text.substr(start, end - start);
        // For a last line without LF this lands one past the size and ends the loop. A final LF
        // does not count as an extra empty line.
        start = end + 1;
        if (record.size() > TX_SOLUTION_MAX_LINE)
            return fail(line, "line longer than " + std::to_string(TX_SOLUTION_MAX_LINE) + " characters");
        // Runs before comments are skipped, so comment lines obey the same length and character
        // rules. Tabs are refused too, which leaves the space as the only separator.
        for (unsigned char c : record)
            if (c < 0x20 || c > 0x7E)
                return fail(line,
                            c == '\r' ? "carriage return (line ends are LF)" : "character outside printable ASCII");
        if (record.empty() || record[0] == '#')
            continue;
        const std::string keyword = record.substr(0, record.find(' '));
        // Blank and comment lines may come before the header, but the first other record must
        // match it exactly, without even a trailing space.
        if (!header)
        {
            if (record != "txsolution 1")
                return fail(line, "the file does not begin with \"txsolution 1\"");
            header = true;
            continue;
        }
        // Splits the current record into the shared fields vector and tests the number of fields,
        // so it must come first in each condition: the indexing after it relies on short-circuit
        // evaluation. The default of 64 exceeds every fixed count used, so a surplus field makes
        // the count wrong instead of being absorbed.
        auto count = [&](std::size_t n, std::size_t limitFields = 0) {
            return Split(record, limitFields != 0 ? limitFields : 64, fields) && fields.size() == n;
        };
        // Sets the flag on first use. On a repeat it has already written the error, so the caller
        // just returns false.
        auto once = [&](bool& seen) -> bool {
            if (seen)
                return fail(line, "a second \"" + keyword + "\" record");
            seen = true;
            return true;
        };
        if (keyword == "level")
        {
            if (!once(level))
                return false;
            if (!count(2, 2))
                return fail(line, "\"level\" needs a file name");
            out.level = fields[1];
        }
        else if (keyword == "settle" || keyword == "limit")
        {
            const bool isSettle = keyword == "settle";
            if (!once(isSettle ? settle : limit))
                return false;
            float value = 0.0f;
            if (!count(2) || !Float(fields[1], value) || value < 0.0f)
                return fail(line, "\"" + keyword + "\" needs a number of seconds, 0 or more");
            (isSettle ? out.settle : out.limit) = value;
        }
        else if (keyword == "pushes")
        {
            if (!once(pushes))
                return false;
            long value = 0;
            if (!count(2) || !Integer(fields[1], value) || value < 0 || value > 1000)
                return fail(line, "\"pushes\" needs a count from 0 to 1000");
            out.pushes = static_cast<int>(value);
        }
        else if (keyword == "place" || keyword == "move" || keyword == "turn" || keyword == "push")
        {
            TxSolutionAction action;
            action.line = line;
            if (keyword == "place")
            {
                action.kind = ETxSolutionAction::Place;
                // 19 fields: the keyword, the time, the GUID and the 16 numbers from index 3.
                if (!count(19) || !Float(fields[1], action.time) || !Guid(fields[2], action.item) ||
                    !Matrix(fields, 3, action.matrix))
                    return fail(line, "\"place\" needs a time, an item GUID {8-4-4-4-12} and 16 numbers");
            }
            else if (keyword == "push")
            {
                action.kind = ETxSolutionAction::Push;
                if (!count(6) || !Float(fields[1], action.time) || !Integer(fields[2], action.domino) ||
                    action.domino <= 0 || !Float(fields[3], action.direction[0]) ||
                    !Float(fields[4], action.direction[1]) || !Float(fields[5], action.direction[2]))
                    return fail(line, "\"push\" needs a time, a domino id above 0 and a direction of 3 numbers");
                // Only the all-zero vector is refused; the direction is stored as written, with no
                // scaling to unit length.
                if (action.direction[0] == 0.0f && action.direction[1] == 0.0f && action.direction[2] == 0.0f)
                    return fail(line, "the push has no direction");
            }
            else
            {
                action.kind = keyword == "move" ? ETxSolutionAction::Move : ETxSolutionAction::Turn;
                // Also 19 fields, but the matrix starts at index 2 and the limit of 19 lets the
                // name at index 18 keep its spaces.
                if (!count(19, 19) || !Float(fields[1], action.time) || !Matrix(fields, 2, action.matrix))
                    return fail(line, "\"" + keyword + "\" needs a time, 16 numbers and an object name");
                action.name = fields[18];
            }
            if (action.time < 0.0f)
                return fail(line, "negative time " + Seconds(action.time));
            // Until a "pushes" record is read, out.pushes is its default of 1, so a single push
            // may come before that record; the count is compared again after the loop.
            if (action.kind == ETxSolutionAction::Push && ++pushCount > out.pushes)
                return fail(line, out.pushes == 0 ? std::string("a push but the level allows none")
                                                  : "push " + std::to_string(pushCount) + " but the level allows " +
                                                        std::to_string(out.pushes));
            if (action.kind != ETxSolutionAction::Push && pushCount != 0)
                return fail(line, "an action after the push (the push is the last action)");
            // Equal times are accepted, and such actions keep their file order. A time of 1.5
            // after 2 is refused.
            if (!out.actions.empty() && action.time < out.actions.back().time)
                return fail(line, "time goes backwards (" + Seconds(action.time) + " after " +
                                      Seconds(out.actions.back().time) + ")");
            out.actions.push_back(action);
        }
        else if (keyword == "order")
        {
            // Line numbers start at 1, so a nonzero orderLine doubles as the mark that the record
            // was seen; rescueLine works the same way.
            if (out.orderLine != 0)
                return fail(line, "a second \"order\" record");
            out.orderLine = line;
            // The limit is far above what a line of TX_SOLUTION_MAX_LINE characters can hold, so
            // every id gets a field of its own.
            if (!Split(record, 64 * 1024, fields) || fields.size() < 2)
                return fail(line, "\"order\" needs at least one domino id");
            for (std::size_t i = 1; i < fields.size(); ++i)
            {
                long id = 0;
                if (!Integer(fields[i], id) || id <= 0)
                    return fail(line, "\"" + fields[i] + "\" is not a domino id");
                out.order.push_back(id);
            }
        }
        else if (keyword == "rescue")
        {
            if (out.rescueLine != 0)
                return fail(line, "a second \"rescue\" record");
            out.rescueLine = line;
            if (!count(2, 2))
                return fail(line, "\"rescue\" needs a parrot name");
            out.rescue = fields[1];
        }
        else
            return fail(line, "unknown record \"" + keyword + "\"");
    }
    // Reached without a header when the text is empty or has only blank and comment lines.
    if (!header)
        return fail(0, "empty file (no \"txsolution 1\")");
    if (!level)
        return fail(line, "no \"level\" record");
    // A level without a solution names only itself.
    out.present = settle || limit || pushes || !out.actions.empty() || out.orderLine != 0 || out.rescueLine != 0;
    if (!out.present)
        return true;
    // Once any record beyond "level" is present, all three of these are required; a file with only
    // an order, say, is refused for its missing "settle".
    for (auto [seen, name] : {std::pair{settle, "settle"}, std::pair{limit, "limit"}, std::pair{pushes, "pushes"}})
        if (!seen)
            return fail(line, std::string("no \"") + name + "\" record");
    // The pushes count may come after a push: checked once all is read.
    if (pushCount > out.pushes)
        for (const TxSolutionAction& action : out.actions)
            if (action.kind == ETxSolutionAction::Push)
                return fail(action.line, "more pushes than the level allows (" + std::to_string(out.pushes) + ")");
    // Action times count from the end of the settle time but the limit counts from the start of
    // the run. With settle 2, a last action at 5 and limit 6, the action would fall at 7, so the
    // file is refused; a limit of 7 passes.
    if (!out.actions.empty() && out.limit < out.settle + out.actions.back().time)
        return fail(out.actions.back().line, "the last action, " + Seconds(out.actions.back().time) +
                                                 " s after the settle time, comes after the limit " +
                                                 Seconds(out.limit) + " s");
    return true;
}

bool TxReadSolution(const std::string& path, TxSolution& out, std::string& error)
{
    // Binary mode keeps carriage returns in the text on platforms that would translate them, so
    // the parser can refuse them.
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = path + ":0: cannot be opened";
        return false;
    }
    std::string text;
    char buffer[65536];
    // The last, partly filled block makes read fail while gcount is still above 0, so its bytes
    // are appended; the next try reads nothing and ends the loop.
    while (file.read(buffer, sizeof(buffer)) || file.gcount() > 0)
    {
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
        // Stops soon after the limit is passed, so a huge file is not held in memory; the parser
        // then refuses the text by its size.
        if (text.size() > TX_SOLUTION_MAX_BYTES)
            break;
    }
    return TxParseSolution(path, text, out, error);
}

// Goes through the actions in file order, which is also time order, and stops at the first name
// the level does not know, reporting the line that used it.
bool TxResolveSolution(const TxSolution& solution, CTxBasicDominoSet* level, std::string& error)
{
    LineError fail(solution.path, error);
    if (level == nullptr)
        return fail(0, "no level");
    bool placed = false; // an object a toy brings is only known once it is placed
    for (const TxSolutionAction& action : solution.actions)
    {
        switch (action.kind)
        {
        case ETxSolutionAction::Place:
            if (level->GetToyBoxItemByGUID(action.item) == nullptr)
                return fail(action.line, "the level has no toy-box item " + std::string(zelFormatGUID(&action.item)));
            placed = true;
            break;
        case ETxSolutionAction::Move:
        case ETxSolutionAction::Turn:
            // After the first placement, names of moved and turned objects are no longer checked
            // here; a move listed before any placement must name an object the level already has.
            if (!placed && level->GetObject(action.name.c_str(), nullptr, 0xFFFFFFFFu) == nullptr)
                return fail(action.line, "unknown object \"" + action.name + "\"");
            break;
        case ETxSolutionAction::Push:
            if (level->GetDomino(action.domino) == nullptr)
                return fail(action.line, "unknown domino " + std::to_string(action.domino));
            break;
        }
    }
    // The order is a single record, so every unknown id is reported at that record's line, with
    // the id in the message to tell which one it was.
    for (long id : solution.order)
        if (level->GetDomino(id) == nullptr)
            return fail(solution.orderLine, "unknown domino " + std::to_string(id) + " in the order");
    return true;
}
