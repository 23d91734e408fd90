/*
 * Moves fetched files into an installation in such a way that the whole set can be undone. For
 * each file a journal line is synced to disk first, then the old file is parked in the temporary
 * folder and the new one renamed into place. Committing removes the journal and then the parked
 * copies; rolling back reverses the steps held in memory. After an interrupted run, repair does
 * the same from the journal. Because the journal is written before the change it describes, the
 * record cannot lag behind the disk.
 */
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
const char* const kJournalName = "update.journal";

std::string MoveError(const std::string& from, const std::string& to, int error)
{
    char code[32];
    snprintf(code, sizeof(code), "%d", error);
    return "UpdateFile: Error moving " + from + " to " + to + ". Error = " + code + ": " + DescribeFileError(error) +
           ".";
}

// Moves one entry between two open folders; the link itself when it is one. With `noReplace`
// an entry already at the target fails the move instead of being overwritten.
bool MoveAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName, bool noReplace)
{
    if (!noReplace)
        return renameat(fromFolder, fromName.c_str(), toFolder, toName.c_str()) == 0;
    if (renameat2(fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two errors say that the flag or the call is not supported. Another error is a real
    // failure, and errno is left for the caller's message.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: the lock keeps others out, so a check first is enough.
    struct stat st;
    if (fstatat(toFolder, toName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    {
        errno = EEXIST;
        return false;
    }
    return renameat(fromFolder, fromName.c_str(), toFolder, toName.c_str()) == 0;
}

// A link counts as an entry even when its target is gone. A lookup that fails for another reason
// than a missing entry also reads as absent.
bool Exists(int folder, const std::string& name, struct stat* st = nullptr)
{
    struct stat local;
    return fstatat(folder, name.c_str(), st ? st : &local, AT_SYMLINK_NOFOLLOW) == 0;
}

// For "app.bin" and 5000 this is "app.bin.5000.deleteme".
std::string ParkedFileName(const std::string& file, uint64_t tick)
{
    return file + "." + std::to_string(tick) + ".deleteme";
}

// Empty pieces are kept, so the number of fields shows the form of a line. Text ending in a
// newline gives one empty last piece, which Repair matches to no step.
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
    std::string folder, file;
    SplitName(name, folder, file);
    return CTxCatalogFile::IsSafeName(file, folder);
}

// A program (an ELF file or a script) gets 0755, anything else 0644.
mode_t DefaultMode(int fd)
{
    // The zero fill and the length tests make an empty or unreadable file come out as 0644.
    char head[4] = {};
    const ssize_t got = pread(fd, head, sizeof(head), 0);
    const bool program = (got == 4 && memcmp(head,
                                             "\x7f"
                                             "ELF",
                                             4) == 0) ||
                         (got >= 2 && head[0] == '#' && head[1] == '!');
    return program ? 0755 : 0644;
}

// The installation and its temporary folder, both reached without following links inside the
// installation.
bool OpenInstallFolders(const std::string& installFolder, const std::string& tempFolder, FolderFd& root, FolderFd& temp,
                        std::string& error)
{
    if (!root)
        root = OpenRootFolder(installFolder);
    if (!root)
    {
        error = "The updater could not open the installation folder " + installFolder + ": " + strerror(errno) + ".";
        return false;
    }
    if (temp)
        return true;
    FolderProblem problem;
    // A temporary folder inside the installation is opened relative to it: with "/opt/game/" and
    // "/opt/game/tmp/" the part passed on is "tmp/". One that lies elsewhere is opened by its full
    // path and must already be usable.
    if (tempFolder.compare(0, installFolder.size(), installFolder) == 0)
    {
        temp = OpenBelow(root.Get(), tempFolder.substr(installFolder.size()), true, problem);
        if (!temp)
            error = DescribeProblem(problem, installFolder);
    }
    else
    {
        temp = OpenRootFolder(tempFolder);
        if (!temp)
            error = "The updater could not open its temporary folder " + tempFolder + ": " + strerror(errno) + ".";
    }
    return static_cast<bool>(temp);
}

} // namespace

// Nothing is opened here; Install opens the folders when first called. Both paths must end in a
// slash, as names are appended to them directly.
InstallTransaction::InstallTransaction(std::string installFolder, std::string tempFolder)
    : m_installFolder(std::move(installFolder)), m_tempFolder(std::move(tempFolder))
{
}

std::string InstallTransaction::JournalPath(const std::string& tempFolder)
{
    return tempFolder + kJournalName;
}

// The full path of a parked copy, for error messages; the moves themselves use ParkedFileName with
// a folder descriptor.
std::string InstallTransaction::ParkingName(const std::string& tempFolder, const std::string& name, uint64_t tick)
{
    return tempFolder + name + "." + std::to_string(tick) + ".deleteme";
}

// Announces a step just before it is taken, if beforeStep is set.
void InstallTransaction::Before(const char* step, const std::string& name)
{
    if (beforeStep)
        beforeStep(std::string(step) + " " + name);
}

bool InstallTransaction::OpenFolders(std::string& error)
{
    return OpenInstallFolders(m_installFolder, m_tempFolder, m_root, m_temp, error);
}

// Adds one line and returns true once the line has been synced. Callers make the change it
// describes after that, so a run that is cut off leaves a record of what it may have done.
bool InstallTransaction::AppendJournal(const std::string& line, std::string& error)
{
    Before("sync", line);
    // O_NOFOLLOW makes a link under the journal's name fail instead of being written through.
    const int fd = openat(m_temp.Get(), kJournalName, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    int code = errno;
    if (ok)
    {
        const std::string text = line + "\n";
        const ssize_t wrote = write(fd, text.data(), text.size());
        code = errno;
        // Without the sync, a power loss could keep a rename but lose the line Repair needs to
        // undo it.
        ok = wrote == static_cast<ssize_t>(text.size()) && fdatasync(fd) == 0;
        // A write cut short ran out of room without an error code of its own.
        if (!ok)
            code = wrote >= 0 && wrote < static_cast<ssize_t>(text.size()) ? ENOSPC : errno;
    }
    if (fd >= 0)
        close(fd);
    if (!ok)
        error = "The updater could not write its install journal " + JournalPath(m_tempFolder) + ": " +
                DescribeFileError(code) + ".";
    return ok;
}

// Puts one fetched file in place: journal line, old file parked, new file moved in. A false return
// undoes nothing; the steps recorded so far stay in m_steps for RollBack.
bool InstallTransaction::Install(const CTxCatalogFile& entry, std::string& error)
{
    if (!OpenFolders(error))
        return false;
    const std::string name = entry.Name();
    const std::string destination = m_installFolder + name;
    std::string folder, file;
    SplitName(name, folder, file);

    // The destination folder, every component made here journalled first so a failure removes it.
    FolderProblem problem;
    std::string journalError;
    FolderFd destinationFolder = OpenBelow(m_root.Get(), folder, true, problem, [&](const std::string& made) {
        // Returning false stops the folder from being made, and journalError then says why.
        if (!AppendJournal("dir\t" + made, journalError))
            return false;
        Step step;
        step.name = made;
        step.folder = true;
        // Recorded before the folder exists. If making it fails, RollBack's removal finds nothing,
        // and its result is ignored.
        m_steps.push_back(step);
        Before("mkdir", made);
        return true;
    });
    if (!destinationFolder)
    {
        error = !journalError.empty()
                    ? journalError
                    : "The updater will not install " + name + ": " + DescribeProblem(problem, m_installFolder);
        return false;
    }
    // The parked file keeps its subfolder below the temporary folder, so files of the same name
    // from different folders do not meet.
    FolderFd parkingFolder = OpenBelow(m_temp.Get(), folder, true, problem);
    if (!parkingFolder)
    {
        error = "The updater cannot park the installed " + name + ": " + DescribeProblem(problem, m_tempFolder);
        return false;
    }

    // The fetched copy: a plain file below the temporary folder.
    if (entry.localPath.compare(0, m_tempFolder.size(), m_tempFolder) != 0)
    {
        error = MoveError(entry.localPath, destination, EXDEV);
        return false;
    }
    std::string sourceFolderName, sourceFile;
    SplitName(entry.localPath.substr(m_tempFolder.size()), sourceFolderName, sourceFile);
    FolderFd sourceFolder = OpenBelow(m_temp.Get(), sourceFolderName, false, problem);
    // Because of O_NOFOLLOW, a link in place of the fetched file fails here.
    const int sourceFd =
        sourceFolder ? openat(sourceFolder.Get(), sourceFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (sourceFd < 0)
    {
        error = MoveError(entry.localPath, destination, sourceFolder ? errno : problem.error);
        return false;
    }
    const FolderFd source(sourceFd);

    Step step;
    step.name = name;
    struct stat installed;
    if (Exists(destinationFolder.Get(), file, &installed))
    {
        // A folder where the file belongs is not something to park and later delete.
        if (S_ISDIR(installed.st_mode))
        {
            error = MoveError(entry.localPath, destination, EISDIR);
            return false;
        }
        // The new copy takes over an installed file's permissions (an updated program stays
        // runnable); a link is replaced, not followed, and its mode means nothing.
        fchmod(source.Get(), S_ISREG(installed.st_mode) ? (installed.st_mode & 07777) : DefaultMode(source.Get()));
        // A name still taken by an older parked copy is passed over: if 5000 exists, 5001 is
        // tried. The number goes into the journal so that Repair can form the same name.
        uint64_t tick = MonotonicMilliseconds();
        while (Exists(parkingFolder.Get(), ParkedFileName(file, tick)))
            ++tick;
        // If the run ends between this line and the rename, Repair finds no parked copy and leaves
        // the installed file alone.
        if (!AppendJournal("park\t" + name + "\t" + std::to_string(tick), error))
            return false;
        Before("rename", name + " -> parked");
        if (!MoveAt(destinationFolder.Get(), file, parkingFolder.Get(), ParkedFileName(file, tick), true))
        {
            error = MoveError(destination, ParkingName(m_tempFolder, name, tick), errno);
            return false;
        }
        // Set after the move has worked, so a step with a parked name has a copy to put back.
        step.parked = ParkedFileName(file, tick);
    }
    else if (!AppendJournal("new\t" + name, error))
    {
        return false;
    }
    // Recorded before the new file moves in: if that move fails, RollBack still returns the parked
    // copy. movedIn stays false until then and tells it there is no new file to take out.
    m_steps.push_back(step);
    if (afterParking)
        afterParking();
    Before("rename", name + " -> installed");
    // The place is empty by now, so an entry found here came from elsewhere and is not
    // overwritten.
    if (!MoveAt(sourceFolder.Get(), sourceFile, destinationFolder.Get(), file, true))
    {
        error = MoveError(entry.localPath, destination, errno);
        return false;
    }
    m_steps.back().movedIn = true;
    return true;
}

void InstallTransaction::Commit()
{
    // Once the journal is gone the run counts as done; if it cannot go, the parked copies must
    // stay so that the next start can still put the old files back. Parked copies left by a
    // process that dies after this point are removed by the next run's clean-up.
    Before("unlink", kJournalName);
    // A journal that is already gone (ENOENT) counts as removed. Without an open temporary folder,
    // nothing was installed.
    if (!m_temp || (unlinkat(m_temp.Get(), kJournalName, 0) != 0 && errno != ENOENT))
    {
        m_steps.clear();
        return;
    }
    for (const Step& step : m_steps)
    {
        if (step.parked.empty())
            continue;
        std::string folder, file;
        SplitName(step.name, folder, file);
        FolderProblem problem;
        const FolderFd parkingFolder = OpenBelow(m_temp.Get(), folder, false, problem);
        Before("unlink", step.name + " parked");
        if (parkingFolder)
            unlinkat(parkingFolder.Get(), step.parked.c_str(), 0);
    }
    m_steps.clear();
}

// Undoes the steps in reverse, so files leave before the folders made for them are removed. A
// failed step does not stop the others; error then holds the last failure, and the journal stays
// for Repair.
bool InstallTransaction::RollBack(std::string& error)
{
    bool ok = true;
    for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step)
    {
        std::string folder, file;
        SplitName(step->name, folder, file);
        FolderProblem problem;
        if (step->folder)
        {
            // Only an empty folder goes: whatever else came into it stays.
            const FolderFd parent = OpenBelow(m_root.Get(), folder, false, problem);
            Before("rmdir", step->name);
            if (parent)
                unlinkat(parent.Get(), file.c_str(), AT_REMOVEDIR);
            continue;
        }
        const std::string destination = m_installFolder + step->name;
        const FolderFd destinationFolder = OpenBelow(m_root.Get(), folder, false, problem);
        const FolderFd tempFolder = OpenBelow(m_temp.Get(), folder, true, problem);
        if (!destinationFolder || !tempFolder)
        {
            ok = false;
            error = MoveError(destination, m_tempFolder + step->name, problem.error);
            continue;
        }
        // The new file has to leave first, since the parked copy below will not overwrite an entry
        // in its place. It goes back to the temporary folder under its own name.
        if (step->movedIn)
        {
            Before("rename", step->name + " -> temporary");
            if (!MoveAt(destinationFolder.Get(), file, tempFolder.Get(), file, false))
            {
                ok = false;
                error = MoveError(destination, m_tempFolder + step->name, errno);
                continue; // the parked copy stays parked; the journal repairs it later
            }
        }
        Before("rename", step->name + " -> back");
        if (!step->parked.empty() && !MoveAt(tempFolder.Get(), step->parked, destinationFolder.Get(), file, true))
        {
            ok = false;
            error = MoveError(m_tempFolder + folder + step->parked, destination, errno);
        }
    }
    // Cleared even after a failure; what is left to undo is then in the journal alone.
    m_steps.clear();
    if (ok && m_temp)
    {
        Before("unlink", kJournalName);
        unlinkat(m_temp.Get(), kJournalName, 0);
    }
    return ok;
}

// Undoes an interrupted run from the journal, as RollBack does from m_steps. True means there was
// no journal or the undoing worked; false leaves the journal in place for another try.
bool InstallTransaction::Repair(const std::string& installFolder, const std::string& tempFolder, std::string& error)
{
    FolderFd root, temp;
    const std::string path = JournalPath(tempFolder);
    // Without a temporary folder there is no journal either.
    {
        FolderFd probeRoot = OpenRootFolder(installFolder);
        FolderProblem problem;
        // This probe opens without creating, so a start with nothing to repair does not make a
        // temporary folder, as OpenInstallFolders below would.
        if (probeRoot && tempFolder.compare(0, installFolder.size(), installFolder) == 0 &&
            !OpenBelow(probeRoot.Get(), tempFolder.substr(installFolder.size()), false, problem) &&
            problem.error == ENOENT)
            return true;
    }
    if (!OpenInstallFolders(installFolder, tempFolder, root, temp, error))
        return false;
    const int fd = openat(temp.Get(), kJournalName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return true;
        error = "The updater could not read its install journal " + path + ": " + DescribeFileError(errno) +
                ". Nothing was changed.";
        return false;
    }
    std::string text;
    char block[4096];
    ssize_t got = 0;
    while ((got = read(fd, block, sizeof(block))) > 0 && text.size() <= kMaxJournal)
        text.append(block, static_cast<size_t>(got));
    close(fd);

    struct Entry
    {
        std::string name;
        std::string parked; // parked file name in the mirrored folder
        bool folder = false;
    };
    std::vector<Entry> entries;
    for (const std::string& line : Split(text, '\n'))
    {
        const std::vector<std::string> fields = Split(line, '\t');
        // Nineteen digits give at most 9999999999999999999, which fits in 64 bits, so stoull
        // cannot throw. The name is checked before it becomes part of a path.
        if (fields.size() == 3 && fields[0] == "park" && IsSafeRelativeName(fields[1]) && !fields[2].empty() &&
            fields[2].size() <= 19 && fields[2].find_first_not_of("0123456789") == std::string::npos)
        {
            std::string folder, file;
            SplitName(fields[1], folder, file);
            entries.push_back(Entry{fields[1], ParkedFileName(file, std::stoull(fields[2])), false});
        }
        else if (fields.size() == 2 && fields[0] == "new" && IsSafeRelativeName(fields[1]))
            entries.push_back(Entry{fields[1], std::string(), false});
        else if (fields.size() == 2 && fields[0] == "dir" && IsSafeRelativeName(fields[1]))
            entries.push_back(Entry{fields[1], std::string(), true});
        // Anything else (a line cut short by the interruption) describes no step that happened.
    }

    bool ok = true;
    // Newest first: with a "dir" line for mods followed by a "new" line for mods/a.so, the file
    // leaves mods before mods is removed.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
    {
        std::string folder, file;
        SplitName(entry->name, folder, file);
        FolderProblem problem;
        const FolderFd destinationFolder = OpenBelow(root.Get(), folder, false, problem);
        if (entry->folder)
        {
            if (destinationFolder)
                unlinkat(destinationFolder.Get(), file.c_str(), AT_REMOVEDIR); // only when empty
            continue;
        }
        const std::string destination = installFolder + entry->name;
        const FolderFd tempSub = OpenBelow(temp.Get(), folder, !entry->parked.empty() ? false : true, problem);
        // The parked copy shows how far the run got. If it is not there, the installed file is the
        // old one and must not be moved; this also lets Repair run again after a partial success.
        if (!entry->parked.empty() && (!tempSub || !Exists(tempSub.Get(), entry->parked)))
            continue; // never parked, or already put back
        if (!destinationFolder)
        {
            if (entry->parked.empty())
                continue; // the folder never came, nor did the file
            ok = false;
            error = "The updater cannot put back " + entry->name + ": " + DescribeProblem(problem, installFolder);
            continue;
        }
        const bool present = Exists(destinationFolder.Get(), file);
        // Whatever stands in the place goes to the temporary folder first, because the parked copy
        // is moved without overwriting.
        if (present)
        {
            // Duplicated because tempSub is needed again below for the parked copy, while waiting
            // holds a descriptor of its own.
            const FolderFd waiting = tempSub ? FolderFd(fcntl(tempSub.Get(), F_DUPFD_CLOEXEC, 0))
                                             : OpenBelow(temp.Get(), folder, true, problem);
            if (!waiting || !MoveAt(destinationFolder.Get(), file, waiting.Get(), file, false))
            {
                ok = false;
                error = MoveError(destination, tempFolder + entry->name, waiting ? errno : problem.error);
                continue;
            }
        }
        if (!entry->parked.empty() && !MoveAt(tempSub.Get(), entry->parked, destinationFolder.Get(), file, true))
        {
            ok = false;
            error = MoveError(tempFolder + folder + entry->parked, destination, errno);
        }
    }
    if (ok)
        unlinkat(temp.Get(), kJournalName, 0);
    return ok;
}
