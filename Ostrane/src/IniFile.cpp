/*
 * Keeps an INI file as a list of text lines and edits single lines, so that comments, blank lines
 * and order survive a change. Load splits the file into lines, GetRaw and Set find a section
 * header and then a key below it, and Save writes the lines to a temporary file that replaces the
 * old one. Set changes memory only, so nothing reaches the disk before Save. ReadValue and
 * WriteValue do the whole round under one lock shared by the process.
 */
#include "IniFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    // Comparing the sizes first matters because strcasecmp stops at a zero byte, which a
    // std::string may contain.
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The section name of a header line ("[name]"), or false for any other line.
bool SectionOf(const std::string& line, std::string& name)
{
    const std::string trimmed = IniFile::Trim(line);
    if (trimmed.size() < 2 || trimmed[0] != '[')
        return false;
    // The first closing bracket ends the name and the rest of the line is ignored: "[ Video ] ;
    // note" gives "Video".
    const size_t close = trimmed.find(']');
    if (close == std::string::npos)
        return false;
    name = IniFile::Trim(trimmed.substr(1, close - 1));
    return true;
}

// The key and raw value of a "key=value" line, or false for any other line.
bool EntryOf(const std::string& line, std::string& key, std::string& value)
{
    const std::string trimmed = IniFile::Trim(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '[')
        return false;
    // The first equals sign divides the line, so a value may contain more of them: " a = b=c"
    // gives the key "a" and the raw value " b=c", with its leading space.
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    key = IniFile::Trim(line.substr(0, equals));
    value = line.substr(equals + 1);
    // A line such as "=x" has no key and is not an entry.
    return !key.empty();
}

// write may take only part of the text, so the loop goes on from where it stopped until all of it
// is out. A call interrupted by a signal is repeated.
bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string IniFile::Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string IniFile::ProfileValue(const std::string& raw)
{
    std::string value = Trim(raw);
    // One matching pair of quotes is removed after trimming, so spaces inside them stay. The
    // length check keeps a lone quote character from counting as both ends.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return value;
}

bool IniFile::Load(const std::string& path)
{
    // Old contents go first, so a failed load leaves the object empty rather than holding another
    // file's lines.
    m_lines.clear();
    m_crlf = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string text;
    char buffer[8192];
    bool ok = true;
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        // A read error also ends the loop below, but is remembered so that half a file is not
        // taken for the whole.
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (!ok)
        return false;

    // A final line break does not add an empty line: "a\nb\n" gives two lines, as does "a\nb".
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
            if (m_lines.empty())
                m_crlf = true; // the first line decides the style new lines get
        }
        m_lines.push_back(line);
        start = end + 1;
    }
    return true;
}

bool IniFile::Save(const std::string& path) const
{
    // Write through a link to the file it names, as an in-place write would.
    std::string target = path;
    char real[PATH_MAX];
    if (realpath(path.c_str(), real))
        target = real;

    // Every line gets an ending, the last one too, so a file that had no final line break gains
    // one.
    std::string text;
    const char* eol = m_crlf ? "\r\n" : "\n";
    for (const std::string& line : m_lines)
        text += line + eol;

    // The process id keeps names of different processes apart and the counter those of threads and
    // repeated saves, as in "game.ini.tmp.4242.0".
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    // O_EXCL refuses a name that already exists, perhaps left by an earlier run; the next number
    // is then tried. Other errors end the save at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temp = target + ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter++);
        // 0666 lets the process umask decide the mode, as for any new file.
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = WriteAll(fd, text);
    // The new file takes over the permission bits of the one it replaces, as the rename would
    // otherwise bring in the default ones.
    if (ok && stat(target.c_str(), &st) == 0)
        fchmod(fd, st.st_mode & 07777);
    // The data is forced to disk before the rename, so that after a crash the name should not lead
    // to an unfinished file.
    ok = ok && fsync(fd) == 0;
    // close stands first in the expression so that it runs even when an earlier step has failed.
    ok = close(fd) == 0 && ok;
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system and readers see either the old file or the new one.
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}

// If a section name occurs twice, the first one is used and keys under the second are not found.
long IniFile::FindSection(const std::string& section) const
{
    std::string name;
    for (size_t i = 0; i < m_lines.size(); ++i)
    {
        if (SectionOf(m_lines[i], name) && EqualNoCase(name, section))
            return static_cast<long>(i);
    }
    return -1;
}

long IniFile::FindKey(long header, const std::string& key) const
{
    std::string name;
    std::string value;
    // The search starts below the header and ends at the next one, so a key of the same name in
    // another section is not matched.
    for (size_t i = static_cast<size_t>(header) + 1; i < m_lines.size(); ++i)
    {
        if (SectionOf(m_lines[i], name))
            break;
        if (EntryOf(m_lines[i], name, value) && EqualNoCase(name, key))
            return static_cast<long>(i);
    }
    return -1;
}

bool IniFile::GetRaw(const std::string& section, const std::string& key, std::string& value) const
{
    const long header = FindSection(Trim(section));
    if (header < 0)
        return false;
    const long line = FindKey(header, Trim(key));
    if (line < 0)
        return false;
    std::string name;
    // The value is handed out as it stands in the line, spaces and quotes included; ReadValue
    // cleans it with ProfileValue.
    return EntryOf(m_lines[static_cast<size_t>(line)], name, value);
}

bool IniFile::Set(const std::string& sectionName, const std::string& keyName, const std::string& value)
{
    const std::string section = Trim(sectionName);
    const std::string key = Trim(keyName);
    // Anything that would read back as another line, section or key is refused.
    if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
        section.find(']') != std::string::npos || key.find('=') != std::string::npos || key[0] == ';' || key[0] == '[')
        return false;

    long header = FindSection(section);
    if (header < 0)
    {
        // A new section is set off by a blank line, unless the file is empty or already ends with
        // one.
        if (!m_lines.empty() && !Trim(m_lines.back()).empty())
            m_lines.emplace_back();
        m_lines.push_back("[" + section + "]");
        m_lines.push_back(key + "=" + value);
        return true;
    }

    const long line = FindKey(header, key);
    if (line >= 0)
    {
        // The stored spelling of the key is kept.
        std::string storedKey;
        std::string oldValue;
        EntryOf(m_lines[static_cast<size_t>(line)], storedKey, oldValue);
        m_lines[static_cast<size_t>(line)] = storedKey + "=" + value;
        return true;
    }

    // A new key goes after the section's last non-blank line.
    size_t insertAt = static_cast<size_t>(header) + 1;
    std::string name;
    for (size_t i = insertAt; i < m_lines.size(); ++i)
    {
        if (SectionOf(m_lines[i], name))
            break;
        if (!Trim(m_lines[i]).empty())
            insertAt = i + 1;
    }
    m_lines.insert(m_lines.begin() + static_cast<long>(insertAt), key + "=" + value);
    return true;
}

// One lock serves all paths. It is not recursive, and ReadValue and WriteValue take it themselves,
// so a caller must not hold it when calling them. It does not hold off other processes.
std::mutex& IniFile::FileLock()
{
    static std::mutex lock;
    return lock;
}

bool IniFile::ReadValue(const std::string& path, const std::string& section, const std::string& key, std::string& value)
{
    std::lock_guard<std::mutex> guard(FileLock());
    IniFile file;
    std::string raw;
    // On failure the caller's value is left untouched, so it may hold a default beforehand.
    if (!file.Load(path) || !file.GetRaw(section, key, raw))
        return false;
    value = ProfileValue(raw);
    return true;
}

bool IniFile::WriteValue(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& value)
{
    // The lock is held from loading to saving; otherwise two threads could load the same text and
    // the later save would lose the other's key.
    std::lock_guard<std::mutex> guard(FileLock());
    IniFile file;
    // A file that exists but cannot be read must not be replaced by one holding only this key.
    if (!file.Load(path) && access(path.c_str(), F_OK) == 0)
        return false;
    // A path with no file arrives here with no lines, so Set adds the section and Save creates the
    // file.
    return file.Set(section, key, value) && file.Save(path);
}
