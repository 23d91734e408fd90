// Shared pieces of the library tests that touch the disk: whole-file reads and writes, and a
// private temporary folder per test.
#pragma once

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>
#include <stdlib.h>

#include <gtest/gtest.h>

using Bytes = std::vector<unsigned char>;

// The whole file; empty when it cannot be read, which the test's own checks then show.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline Bytes ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether WriteFile makes the folders above the file. Left to the caller so a test that means to
// write into an existing folder does not quietly create one.
enum class ParentFolders
{
    MustExist,
    Create,
};

// Replaces the file with the given contents. A file that cannot be written is a broken test set-up:
// it fails the test, and the result lets the caller stop there.
inline bool WriteFile(const std::filesystem::path& path, const char* data, std::size_t size,
                      ParentFolders parents = ParentFolders::MustExist)
{
    if (parents == ParentFolders::Create)
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(data, std::streamsize(size));
    out.close();
    if (out.fail())
    {
        ADD_FAILURE() << "cannot write " << path;
        return false;
    }
    return true;
}

inline bool WriteFile(const std::filesystem::path& path, const std::string& text,
                      ParentFolders parents = ParentFolders::MustExist)
{
    return WriteFile(path, text.data(), text.size(), parents);
}

inline bool WriteFile(const std::filesystem::path& path, const Bytes& bytes,
                      ParentFolders parents = ParentFolders::MustExist)
{
    return WriteFile(path, reinterpret_cast<const char*>(bytes.data()), bytes.size(), parents);
}

// A new folder with a unique name, removed with everything in it when the object goes. The name
// is made by mkdtemp so parallel runs of the same test never share a folder. A folder that cannot
// be made throws, which fails the test (or the fixture building it) before it runs on a bad path.
class ScopedTempFolder
{
public:
    explicit ScopedTempFolder(const std::string& prefix,
                              const std::filesystem::path& parent = std::filesystem::temp_directory_path())
    {
        std::string pattern = (parent / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "cannot make " + pattern);
        m_Path = pattern;
    }

    ~ScopedTempFolder()
    {
        // Reported rather than thrown: a destructor must not throw, but a folder left behind is
        // still a fault of the test.
        std::error_code error;
        std::filesystem::remove_all(m_Path, error);
        if (error)
            ADD_FAILURE() << "cannot remove " << m_Path << ": " << error.message();
    }

    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};
