/*
 * Gives the thumbnail kinds shared conversions between name containers, name filters, message
 * boxes and a scoped change of working directory. The array helpers work as a pair: MakeNameArray
 * allocates strings that FreeNameArray must release, and TakeNames copies the strings out before
 * releasing them the same way.
 */
#include "ThumbKindSupport.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace editor::thumbs
{

std::vector<std::string> CategoryNames(const CTxContentPack::NameSet& set)
{
    std::vector<std::string> out;
    out.reserve(set.size());
    for (const CZelString& name : set)
        out.emplace_back(name.GetString());
    return out;
}

std::vector<std::string> TakeNames(T_ZELArray<CZelString*>& names)
{
    std::vector<std::string> out;
    for (ZELDWORD i = 0; i < names.GetSize(); ++i)
        out.emplace_back(names[i]->GetString());
    FreeNameArray(names);
    return out;
}

void MakeNameArray(const std::vector<std::string>& names, T_ZELArray<CZelString*>& out)
{
    // Appends, so names already in out stay, and the caller has to pass the array to FreeNameArray
    // later.
    for (const std::string& name : names)
        out.Add(new CZelString(name.c_str()));
}

void FreeNameArray(T_ZELArray<CZelString*>& names)
{
    for (ZELDWORD i = 0; i < names.GetSize(); ++i)
        delete names[i];
    // Clearing after the deletes leaves no dangling pointers, so a second call finds nothing to
    // delete.
    names.Clear();
}

std::string ToLower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF. Conversion goes byte by byte.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool PassesItemFilter(const std::string& name, const std::string& filter)
{
    // The filter "dom" finds "Big Domino" here, but not in PassesCountFilter, which compares case.
    return filter.empty() || ToLower(name).find(ToLower(filter)) != std::string::npos;
}

bool PassesCountFilter(const std::string& name, const std::string& filter)
{
    return filter.empty() || name.find(filter) != std::string::npos;
}

void ShowError(const std::string& text)
{
    GetEditorUi().MessageBox(text, kMessageCaption, MessageStyle{EMsgButtons::Ok, EMsgIcon::Error});
}

bool AskYesNo(const std::string& text)
{
    return GetEditorUi().MessageBox(text, kMessageCaption, MessageStyle{EMsgButtons::YesNo, EMsgIcon::Question}) ==
           EMsgAnswer::Yes;
}

CWorkingDirectoryScope::CWorkingDirectoryScope(const std::filesystem::path& folder)
{
    // The error_code overloads do not throw. If reading the current folder fails, m_previous stays
    // empty and the destructor changes nothing.
    std::error_code error;
    m_previous = std::filesystem::current_path(error);
    if (!folder.empty())
        std::filesystem::current_path(folder, error);
}

CWorkingDirectoryScope::~CWorkingDirectoryScope()
{
    std::error_code error;
    if (!m_previous.empty())
        std::filesystem::current_path(m_previous, error);
}

} // namespace editor::thumbs
