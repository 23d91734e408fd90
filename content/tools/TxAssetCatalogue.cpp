// Reading the catalogue. The catalogue is the project's own file, but a mistake in it must stop
// the build with the line named rather than produce a table that lies.
#include "TxAssetCatalogue.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace txasset
{
namespace
{

// The order is fixed: ParseRow reads the fields by index, from module at 0 to status at 7. The
// last column, user, must be present but is not interpreted.
const char* const kColumns[] = {"module", "type", "id", "kind", "rules", "parts", "source", "status", "user"};

// Kinds and the extension their files get.
const std::map<std::string, std::string>& Kinds()
{
    // Lookup is case-sensitive, so "BMP" is a kind and "bmp" is not. Unlike the type, the kind is
    // not normalised first.
    static const std::map<std::string, std::string> kinds = {
        {"model", "mdl"}, {"3DS", "3ds"}, {"FBX", "fbx"}, {"BMP", "bmp"},  {"JPEG", "jpg"},
        {"PNG", "png"},   {"GIF", "gif"}, {"DIB", "dib"}, {"font", "fnt"}, {"TEXT", "lua"},
        {"HTML", "htm"},  {"CUR", "cur"}, {"ICO", "ico"}};
    return kinds;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, separator))
        fields.push_back(field);
    // getline reports no empty field after a final separator, so it is added here: "a," gives "a"
    // and an empty field. Without it a row whose last column is empty would come out one field
    // short. Empty text gives no fields at all.
    if (!text.empty() && text.back() == separator)
        fields.emplace_back();
    return fields;
}

bool IsModuleName(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](unsigned char c) { return std::islower(c) || std::isdigit(c) || c == '_'; });
}

// Type names become file names: letters, digits and '_', or "#" and digits for numeric types.
bool IsTypeName(const std::string& type)
{
    // Expects a type already put through NormalType, hence upper case only. "#24" and "RT_2" pass;
    // "#" alone and "#2A" fail.
    const std::size_t start = type[0] == '#' ? 1 : 0;
    if (type.size() <= start || type.size() > 32)
        return false;
    return std::all_of(type.begin() + long(start), type.end(), [&](unsigned char c) {
        return std::isdigit(c) || (start == 0 && (std::isupper(c) || c == '_'));
    });
}

bool IsSafeSource(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos)
        return false;
    // Splitting turns several faults into one test: "a//b", "a/" and "../a" each give a part that
    // is empty or made of dots.
    for (const std::string& part : Split(path, '/'))
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

bool ParseId(const std::string& text, std::uint32_t& id)
{
    // Five digits at most keep stoul within range, and the digit check keeps it from throwing.
    // "70000" gets through here and is refused by the last line, after id has been set, so id
    // counts only when the result is true.
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return false;
    const unsigned long value = std::stoul(text);
    id = std::uint32_t(value);
    return value <= 0xFFFF;
}

// "key=value;key=value" (or "-").
bool ParseRules(const std::string& text, std::map<std::string, std::string>& rules)
{
    if (text == "-")
        return true;
    for (const std::string& rule : Split(text, ';'))
    {
        // The first '=' divides the pair, so a value may hold more of them: "a=b=c" gives the key
        // "a" and the value "b=c". A repeated key keeps its last value, and a trailing ';' makes
        // an empty rule, which is refused.
        const std::size_t equals = rule.find('=');
        if (equals == std::string::npos || equals == 0)
            return false;
        rules[rule.substr(0, equals)] = rule.substr(equals + 1);
    }
    return true;
}

bool ParseRow(const std::vector<std::string>& fields, CatalogueRow& row, std::string& error)
{
    ResourceInfo& info = row.info;
    info.module = fields[0];
    // Normalised before it is checked and stored, so "bmp" and "BMP" count as the same type when
    // duplicates are looked for.
    info.type = NormalType(fields[1]);
    info.kind = fields[3];
    row.source = fields[6];
    if (!IsModuleName(info.module))
        error = "module names are lower-case letters, digits and '_'";
    else if (info.type.empty() || !IsTypeName(info.type))
        error = "a type is a name of letters, digits and '_', or a number";
    else if (!ParseId(fields[2], info.id))
        error = "the id must be a number from 0 to 65535";
    else if (Kinds().count(info.kind) == 0)
        error = "unknown kind \"" + info.kind + "\"";
    else if (!ParseRules(fields[4], info.rules))
        error = "rules are key=value pairs separated by ';'";
    else if (!IsSafeSource(row.source))
        error = "the source must be a relative path inside the sources folder";
    else if (fields[7] != "placeholder" && fields[7] != "final")
        error = "status is \"placeholder\" or \"final\"";
    // The message doubles as the failure flag, so error must be empty when ParseRow is called.
    if (!error.empty())
        return false;
    if (fields[5] != "-")
        info.parts = Split(fields[5], ',');
    row.placeholder = fields[7] == "placeholder";
    return true;
}

} // namespace

std::string NormalType(const std::string& type)
{
    std::string normal = type;
    for (char& c : normal)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // "24" becomes "#24". Text that already starts with '#' is not all digits and stays as it is,
    // so applying this twice changes nothing.
    if (!normal.empty() && std::all_of(normal.begin(), normal.end(), ::isdigit))
        normal = "#" + normal;
    return normal;
}

std::string ResourceFileName(const ResourceInfo& info)
{
    // Type "#24" with id 101 and kind "BMP" gives "24_101.bmp". The type must not be empty, and
    // the kind must be a known one, since at() throws otherwise; rows accepted by ParseRow meet
    // both.
    std::string type = info.type[0] == '#' ? info.type.substr(1) : info.type;
    return type + "_" + std::to_string(info.id) + "." + Kinds().at(info.kind);
}

bool ReadCatalogue(const std::string& path, std::vector<CatalogueRow>& rows, std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = "cannot read the catalogue " + path;
        return false;
    }
    std::string line;
    bool header = false;
    std::set<std::tuple<std::string, std::string, std::uint32_t>> seen;
    for (int number = 1; std::getline(in, line); ++number)
    {
        // Blank and comment lines are counted too, so the number is the one an editor shows.
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = Split(line, '\t');
        if (!header)
        {
            // The form of equal with four iterators also compares the lengths, so a missing or
            // extra column fails.
            header = std::equal(std::begin(kColumns), std::end(kColumns), fields.begin(), fields.end());
            if (!header)
            {
                error = where + "the first line must name the columns";
                return false;
            }
            continue;
        }
        CatalogueRow row;
        row.line = line;
        // The count is checked first because ParseRow indexes the fields without looking. Only a
        // row that parsed is entered in seen.
        if (fields.size() != std::size(kColumns))
            error = "expected " + std::to_string(std::size(kColumns)) + " tab-separated fields";
        else if (ParseRow(fields, row, error) && !seen.emplace(row.info.module, row.info.type, row.info.id).second)
            error = "listed twice";
        if (!error.empty())
        {
            error = where + error;
            return false;
        }
        // Rows are appended as they are accepted, so after a failure the vector still holds those
        // before the faulty line.
        rows.push_back(row);
    }
    // Reached without a header when the file is empty or holds only comments and blank lines.
    if (!header)
        error = path + ": no column line";
    return header;
}

} // namespace txasset
