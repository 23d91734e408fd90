// The desktop's side: the thumbnailer entry is a well-formed key file naming the program, and
// the MIME package, compiled by update-mime-database into a data folder, makes a level file
// "application/x-tumblix-set" by its name and by its content.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "LevelFixture.h"

namespace
{

namespace fs = std::filesystem;
using namespace txfixture;

constexpr const char* kMimeType = "application/x-tumblix-set";

fs::path StageDir()
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    return stage ? fs::path(stage) : fs::current_path();
}

// Groups of key = value, by the rules of desktop entry files: blank lines, comments, group
// headers, then keys of A-Z, a-z, 0-9 and '-' (a locale in brackets allowed). Fails on anything else.
using KeyFile = std::map<std::string, std::map<std::string, std::string>>;

bool ParseKeyFile(const fs::path& path, KeyFile& out, std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = "cannot open " + path.string();
        return false;
    }
    std::string line, group;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[')
        {
            if (line.back() != ']' || line.size() < 3 || out.count(line.substr(1, line.size() - 2)))
                return error = where + "bad group header", false;
            group = line.substr(1, line.size() - 2);
            out[group];
            continue;
        }
        if (group.empty())
            return error = where + "key before the first group", false;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            return error = where + "no key", false;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        for (char c : key.substr(0, key.find('[')))
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
                return error = where + "bad key " + key, false;
        if (out[group].count(key))
            return error = where + "repeated key " + key, false;
        std::size_t value = eq + 1;
        while (value < line.size() && line[value] == ' ')
            ++value;
        out[group][key] = line.substr(value);
    }
    return true;
}

TEST(TxThumbnailerEntry, ParsesAndNamesTheProgram)
{
    const fs::path entry = StageDir() / "share/thumbnailers/tumblix.thumbnailer";
    KeyFile file;
    std::string error;
    ASSERT_TRUE(ParseKeyFile(entry, file, error)) << error;
    ASSERT_EQ(file.size(), 1u);
    ASSERT_TRUE(file.count("Thumbnailer Entry"));
    auto& keys = file["Thumbnailer Entry"];
    EXPECT_EQ(keys["TryExec"], "tumblix-thumbnailer");
    EXPECT_EQ(keys["Exec"], "tumblix-thumbnailer -s %s %i %o");
    EXPECT_EQ(keys["MimeType"], std::string(kMimeType) + ";");
    // The program it names is staged beside the data folder's owner.
    EXPECT_TRUE(fs::exists(StageDir() / keys["TryExec"]));
}

std::string RunCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            output += buffer;
        if (pclose(pipe) != 0)
            output += "\n(failed)";
    }
    return output;
}

// The content type the desktop's own lookup (GIO over shared-mime-info) gives the file, with the
// data folder as the only one searched.
std::string ContentType(const fs::path& data, const fs::path& file)
{
    const std::string out = RunCommand("XDG_DATA_HOME='" + data.string() + "' XDG_DATA_DIRS='" + data.string() +
                                       "' gio info -a standard::content-type '" + file.string() + "' 2>&1");
    const std::string key = "standard::content-type: ";
    const std::size_t at = out.find(key);
    if (at == std::string::npos)
        return out;
    const std::size_t end = out.find('\n', at);
    return out.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

TEST(TxThumbnailerMime, PackageGivesTheLevelTypeByNameAndContent)
{
    std::string name = (fs::temp_directory_path() / "txmime.XXXXXX").string();
    const fs::path data = mkdtemp(name.data());
    fs::create_directories(data / "mime/packages");
    fs::copy_file(StageDir() / "share/mime/packages/tumblix-set.xml", data / "mime/packages/tumblix-set.xml");
    const std::string compiled = RunCommand("XDG_DATA_HOME='" + data.string() + "' XDG_DATA_DIRS='" + data.string() +
                                            "' update-mime-database '" + (data / "mime").string() + "' 2>&1");
    ASSERT_EQ(compiled.find("(failed)"), std::string::npos) << compiled;

    // The compiled glob.
    std::ifstream globs(data / "mime/globs2");
    std::stringstream text;
    text << globs.rdbuf();
    EXPECT_NE(text.str().find(std::string(kMimeType) + ":*.set"), std::string::npos) << text.str();

    const Bytes level = Level(Encode(Pattern(4, 4), ZEL_IMAGE_FORMAT_PNG));
    const std::string notes = "some notes\n";
    const struct
    {
        const char* file;
        Bytes bytes;
        bool level;
    } cases[] = {
        {"level.set", level, true},                                // name and content
        {"level.download", level, true},                           // content alone: the root tag at offset 4
        {"notes.txt", Bytes(notes.begin(), notes.end()), false},   // neither
        {"other.bin", Record(0x80000200u, "", 7, Bytes()), false}, // another chunk file
    };
    for (const auto& c : cases)
    {
        const fs::path file = data / c.file;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        const std::string type = ContentType(data, file);
        if (c.level)
            EXPECT_EQ(type, kMimeType) << c.file;
        else
            EXPECT_NE(type, kMimeType) << c.file;
    }
    fs::remove_all(data);
}

} // namespace
