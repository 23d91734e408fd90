#include "InstallTransaction.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CTxCatalogFile.h"
#include "UpdateFiles.h"

namespace
{

const size_t kMaxJournal = 1u << 20;

std::string MoveError(const std::string& from, const std::string& to, int error)
{
    char code[32];
    snprintf(code, sizeof(code), "%d", error);
    return "UpdateFile: Error moving " + from + " to " + to + ". Error = " + code;
}

bool Move(const std::string& from, const std::string& to, std::string& error)
{
    if (rename(from.c_str(), to.c_str()) == 0)
        return true;
    error = MoveError(from, to, errno);
    return false;
}

std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t end = line.find(separator, start);
        parts.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The catalogue's checks again: a journal is data on disk like any other.
bool IsSafeRelativeName(const std::string& name)
{
    const size_t slash = name.rfind('/');
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    return CTxCatalogFile::IsSafeName(file, folder);
}

} // namespace

InstallTransaction::InstallTransaction(std::string installFolder, std::string tempFolder)
    : m_installFolder(std::move(installFolder)), m_tempFolder(std::move(tempFolder))
{
}

std::string InstallTransaction::JournalPath(const std::string& tempFolder)
{
    return tempFolder + "update.journal";
}

std::string InstallTransaction::ParkingName(const std::string& tempFolder, const std::string& name, uint64_t tick)
{
    return tempFolder + name + "." + std::to_string(tick) + ".deleteme";
}

bool InstallTransaction::AppendJournal(const std::string& line, std::string& error)
{
    const std::string path = JournalPath(m_tempFolder);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    if (ok)
    {
        const std::string text = line + "\n";
        ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fdatasync(fd) == 0;
    }
    const int code = errno;
    if (fd >= 0)
        close(fd);
    if (!ok)
        error = "The updater could not write its install journal " + path + ". Error = " + std::to_string(code);
    return ok;
}

bool InstallTransaction::Install(const CTxCatalogFile& entry, std::string& error)
{
    const std::string name = entry.Name();
    const std::string destination = m_installFolder + name;
    const std::string destinationFolder = FolderOf(destination);
    if (!destinationFolder.empty() && !CreateFolderPath(destinationFolder))
    {
        error = "Failed to create folder " + destinationFolder;
        return false;
    }
    const std::string parkingFolder = FolderOf(m_tempFolder + name);
    if (!CreateFolderPath(parkingFolder))
    {
        error = "Failed to create folder " + parkingFolder;
        return false;
    }

    Step step;
    step.name = name;
    struct stat installed;
    if (lstat(destination.c_str(), &installed) == 0)
    {
        // A folder where the file belongs is not something to park and later delete.
        if (S_ISDIR(installed.st_mode))
        {
            error = MoveError(entry.localPath, destination, EISDIR);
            return false;
        }
        // The new copy takes over the installed file's permissions (an updated program stays
        // runnable).
        chmod(entry.localPath.c_str(), installed.st_mode & 07777);
        const uint64_t tick = MonotonicMilliseconds();
        const std::string parked = ParkingName(m_tempFolder, name, tick);
        if (!AppendJournal("park\t" + name + "\t" + std::to_string(tick), error))
            return false;
        if (!Move(destination, parked, error))
            return false;
        step.parked = parked;
    }
    else if (!AppendJournal("new\t" + name, error))
    {
        return false;
    }
    m_steps.push_back(step);
    if (afterParking)
        afterParking();
    if (!Move(entry.localPath, destination, error))
        return false;
    m_steps.back().movedIn = true;
    return true;
}

void InstallTransaction::Commit()
{
    // Once the journal is gone the run counts as done; if it cannot go, the parked copies must
    // stay so that the next start can still put the old files back.
    if (unlink(JournalPath(m_tempFolder).c_str()) != 0 && errno != ENOENT)
    {
        m_steps.clear();
        return;
    }
    for (const Step& step : m_steps)
    {
        if (!step.parked.empty())
            unlink(step.parked.c_str());
    }
    m_steps.clear();
}

bool InstallTransaction::RollBack(std::string& error)
{
    bool ok = true;
    for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step)
    {
        const std::string destination = m_installFolder + step->name;
        std::string stepError;
        if (step->movedIn && !Move(destination, m_tempFolder + step->name, stepError))
        {
            ok = false;
            error = stepError;
            continue;   // the parked copy stays parked; the journal repairs it later
        }
        if (!step->parked.empty() && !Move(step->parked, destination, stepError))
        {
            ok = false;
            error = stepError;
        }
    }
    m_steps.clear();
    if (ok)
        unlink(JournalPath(m_tempFolder).c_str());
    return ok;
}

bool InstallTransaction::Repair(const std::string& installFolder, const std::string& tempFolder, std::string& error)
{
    const std::string path = JournalPath(tempFolder);
    FILE* file = fopen(path.c_str(), "rbe");
    if (!file)
        return errno == ENOENT ? true : (error = "The updater could not read its install journal " + path, false);
    std::string text;
    char block[4096];
    size_t got = 0;
    while ((got = fread(block, 1, sizeof(block), file)) > 0 && text.size() <= kMaxJournal)
        text.append(block, got);
    fclose(file);

    struct Entry
    {
        std::string name;
        std::string parked;
    };
    std::vector<Entry> entries;
    for (const std::string& line : Split(text, '\n'))
    {
        const std::vector<std::string> fields = Split(line, '\t');
        if (fields.size() == 3 && fields[0] == "park" && IsSafeRelativeName(fields[1]) && !fields[2].empty() &&
            fields[2].size() <= 19 && fields[2].find_first_not_of("0123456789") == std::string::npos)
            entries.push_back(Entry{fields[1], ParkingName(tempFolder, fields[1], std::stoull(fields[2]))});
        else if (fields.size() == 2 && fields[0] == "new" && IsSafeRelativeName(fields[1]))
            entries.push_back(Entry{fields[1], std::string()});
        // Anything else (a line cut short by the interruption) describes no step that happened.
    }

    bool ok = true;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
    {
        const std::string destination = installFolder + entry->name;
        std::string stepError;
        if (!entry->parked.empty())
        {
            if (!FileExists(entry->parked))
                continue;   // never parked, or already put back
            if (FileExists(destination) && !Move(destination, tempFolder + entry->name, stepError))
            {
                ok = false;
                error = stepError;
                continue;
            }
            if (!Move(entry->parked, destination, stepError))
            {
                ok = false;
                error = stepError;
            }
        }
        else if (FileExists(destination))
        {
            if (!CreateFolderPath(FolderOf(tempFolder + entry->name)) ||
                !Move(destination, tempFolder + entry->name, stepError))
            {
                ok = false;
                error = stepError.empty() ? "Failed to create folder " + FolderOf(tempFolder + entry->name) : stepError;
            }
        }
    }
    if (ok)
        unlink(path.c_str());
    return ok;
}
