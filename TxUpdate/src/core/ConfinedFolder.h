// Files and folders below the installation folder, reached one component at a time from an open
// folder's descriptor without following symbolic links: whatever links, files or folders stand
// inside the installation, nothing done through these lands outside it.
#pragma once

#include <functional>
#include <string>

// An open folder (or file) descriptor, closed with the object.
class FolderFd
{
public:
    FolderFd() = default;
    explicit FolderFd(int fd) : m_fd(fd) {}
    ~FolderFd();
    FolderFd(FolderFd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FolderFd& operator=(FolderFd&& other) noexcept;
    FolderFd(const FolderFd&) = delete;
    FolderFd& operator=(const FolderFd&) = delete;

    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Why a folder below the base could not be opened.
struct FolderProblem
{
    std::string name; // the relative path up to the component that failed ("Data/Sub")
    int error = 0;    // ELOOP: a symbolic link; ENOTDIR: no folder; ENOENT: missing; else errno
};

// The folder itself (links in the given path are followed: the path is the owner's choice).
FolderFd OpenRootFolder(const std::string& path);

// Opens the folder `relative` ("a/b/", "a/b" or empty for `base` itself) below `base`. Empty and
// "." components are skipped; ".." is refused. With `create`, missing components are made
// (mode 0777 before the umask); `beforeCreate`, when set, is told each relative folder ("a/b")
// just before it is made and may refuse it by returning false (the error is then ECANCELED).
FolderFd OpenBelow(int base, const std::string& relative, bool create, FolderProblem& problem,
                   const std::function<bool(const std::string&)>& beforeCreate = nullptr);

// One line for the user: what stands at `shownRoot` + problem.name and why nothing goes there.
std::string DescribeProblem(const FolderProblem& problem, const std::string& shownRoot);

// "a/b/c.dat" -> "a/b/" and "c.dat"; "c.dat" -> "" and "c.dat".
void SplitName(const std::string& name, std::string& folder, std::string& file);

// The relative path without empty and "." components, folders ending in '/' ("a//./b/" -> "a/b/").
std::string NormaliseFolder(const std::string& relative);

// Takes the updater's lock on the installation folder (flock on the folder itself): at most one
// updater works on an installation at a time. An empty descriptor when the folder cannot be
// opened; `busy` is set when another process (or another open of the folder) holds the lock.
FolderFd LockInstallFolder(const std::string& installFolder, bool& busy);
