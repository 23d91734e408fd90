/*
 * Opens folders by walking a relative path one component at a time, each from the descriptor of
 * the folder before it, so a link put in place of a folder already passed cannot redirect the rest
 * of the walk. FolderFd owns each descriptor along the way. A failed walk reports through
 * FolderProblem, which DescribeProblem turns into a sentence for the user. The installation lock
 * rests on the same kind of descriptor and lasts as long as it stays open.
 */
#include "ConfinedFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// "/a//./b" gives "a" and "b", so a leading slash does not make the path absolute. ".." is kept
// for the caller to judge.
std::vector<std::string> Components(const std::string& relative)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= relative.size())
    {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

int OpenFolderAt(int base, const std::string& name)
{
    // O_NOFOLLOW guards only the last component of a path, so the name must be a single component.
    return openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

FolderFd::~FolderFd()
{
    if (m_fd >= 0)
        close(m_fd);
}

FolderFd& FolderFd::operator=(FolderFd&& other) noexcept
{
    if (this != &other)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = other.m_fd;
        // Without this the other object's destructor would close the descriptor now held here.
        other.m_fd = -1;
    }
    return *this;
}

FolderFd OpenRootFolder(const std::string& path)
{
    return FolderFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

FolderFd OpenBelow(int base, const std::string& relative, bool create, FolderProblem& problem,
                   const std::function<bool(const std::string&)>& beforeCreate)
{
    problem = FolderProblem();
    // The walk closes each folder as it moves on; starting from a duplicate leaves the caller's
    // base open and gives an empty path a descriptor of its own.
    FolderFd current(fcntl(base, F_DUPFD_CLOEXEC, 0));
    if (!current)
    {
        problem.error = errno;
        return FolderFd();
    }
    std::string sofar;
    for (const std::string& part : Components(relative))
    {
        sofar += sofar.empty() ? part : "/" + part;
        if (part == "..")
        {
            problem = FolderProblem{sofar, EINVAL};
            return FolderFd();
        }
        int fd = OpenFolderAt(current.Get(), part);
        if (fd < 0 && errno == ENOENT && create)
        {
            if (beforeCreate && !beforeCreate(sofar))
            {
                problem = FolderProblem{sofar, ECANCELED};
                return FolderFd();
            }
            // EEXIST means someone else made the entry since the failed open. The second open then
            // decides whether it is a real folder or a link.
            if (mkdirat(current.Get(), part.c_str(), 0777) != 0 && errno != EEXIST)
            {
                problem = FolderProblem{sofar, errno};
                return FolderFd();
            }
            fd = OpenFolderAt(current.Get(), part);
        }
        if (fd < 0)
        {
            // Saved first, because fstatat may overwrite errno.
            int error = errno;
            // O_NOFOLLOW | O_DIRECTORY on a link gives ELOOP or ENOTDIR depending on what it
            // points at: ask the entry itself.
            struct stat st;
            // A link becomes ELOOP and a file ENOTDIR, while a real folder keeps its own error,
            // such as EACCES. If the entry cannot be examined, the first error stands.
            if (fstatat(current.Get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                error = S_ISLNK(st.st_mode) ? ELOOP : S_ISDIR(st.st_mode) ? error : ENOTDIR;
            problem = FolderProblem{sofar, error};
            return FolderFd();
        }
        // The move closes the parent folder and makes this one the base for the next component.
        current = FolderFd(fd);
    }
    return current;
}

std::string DescribeProblem(const FolderProblem& problem, const std::string& shownRoot)
{
    // No separator is added, so a shown root of "App/" and the name "Data" give 'App/Data'.
    const std::string where = "'" + shownRoot + problem.name + "'";
    switch (problem.error)
    {
    case ELOOP: return where + " is a symbolic link; the updater never writes through a link inside the installation.";
    case ENOTDIR: return where + " is not a folder.";
    case ENOENT: return where + " does not exist.";
    case EINVAL: return where + " leaves the installation folder.";
    default: return "The folder " + where + " could not be opened or created: " + strerror(problem.error) + ".";
    }
}

void SplitName(const std::string& name, std::string& folder, std::string& file)
{
    const size_t slash = name.rfind('/');
    // The folder is written before the name is read again, so the two must not be the same string.
    folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    file = slash == std::string::npos ? name : name.substr(slash + 1);
}

// ".." passes through unchanged; only OpenBelow refuses it.
std::string NormaliseFolder(const std::string& relative)
{
    std::string out;
    for (const std::string& part : Components(relative))
        out += part + "/";
    return out;
}

FolderFd LockInstallFolder(const std::string& installFolder, bool& busy)
{
    busy = false;
    FolderFd folder = OpenRootFolder(installFolder);
    if (!folder)
        return folder;
    while (flock(folder.Get(), LOCK_EX | LOCK_NB) != 0)
    {
        if (errno == EINTR)
            continue;
        // Only a lock held elsewhere sets busy; other failures return an empty descriptor with
        // busy false.
        busy = errno == EWOULDBLOCK;
        return FolderFd();
    }
    // The caller must keep this descriptor for as long as it needs the lock, since closing it
    // gives the lock up.
    return folder;
}
