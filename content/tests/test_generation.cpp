// Generation is reproducible and cached: two runs into two folders give the same files byte for
// byte, and a run over a filled cache makes nothing and rewrites nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the asset generator as a separate process and judges it by its exit status, its messages
// and the files it leaves. Generate starts it directly with the arguments fixed at build time and
// captures standard output, where the counts of made and written files appear. GenerateFrom starts
// it through the shell on a small catalogue and captures standard error, where refusals appear.
// Tree reads an output folder into memory, so that ExpectSameTrees can compare two folders, or one
// folder before and after a run. Each test works below the fixture's own temporary folder.
extern char** environ;

namespace fs = std::filesystem;

namespace
{

struct Result
{
    // Stays -1 when the pipe or the spawn fails or the program is ended by a signal, so such a run
    // of Generate cannot pass for a success.
    int status = -1;
    std::string output;
};

// Splits the build's argument text at each bar: a|b c|d gives three arguments, and the space stays
// inside the second. Two bars in a row give an empty argument between them.
std::vector<std::string> GeneratorArguments()
{
    std::vector<std::string> out;
    std::string all = TXASSETGEN_ARGUMENTS, part;
    for (char c : all)
    {
        if (c == '|')
            out.push_back(part), part.clear();
        else
            part += c;
    }
    out.push_back(part);
    return out;
}

// Runs the generator with its build arguments and the given output and cache folders.
Result Generate(const fs::path& out, const std::string& cache)
{
    std::vector<std::string> args = {TXASSETGEN};
    for (const std::string& a : GeneratorArguments())
        args.push_back(a);
    args.insert(args.end(), {"--out", out.string(), "--cache", cache});
    // posix_spawn wants writable C strings ended by a null pointer. The pointers lead into the
    // strings of args, which must not grow or change until the spawn is done.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t pid = 0;
    Result result;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end before reading: while a write end is open, read waits
    // for more and the loop below would not end.
    close(pipeEnds[1]);
    char buffer[4096];
    // Reading to the end comes before waitpid, since a child with more output than the pipe holds
    // blocks until someone reads it.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, std::size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    // The test of spawned comes first because pid names no child after a failed spawn.
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

// Maps each regular file's path relative to root to its bytes, so that folders with different
// roots can compare equal. Folders themselves leave no entry. A root that does not exist makes the
// iterator throw.
std::map<std::string, std::string> Tree(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
    {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), root).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

class GenerationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "txassetgen-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters inside pattern, so root is taken
        // from pattern after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path root;
};

// Equal sizes together with every name of a found in b mean the same set of names, so b needs no
// loop of its own. A fatal failure leaves this function only, and the calling test runs on.
void ExpectSameTrees(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a)
    {
        const auto other = b.find(name);
        ASSERT_NE(other, b.end()) << name;
        EXPECT_TRUE(other->second == bytes) << name << " differs";
    }
}

TEST_F(GenerationTest, TwoGenerationsGiveTheSameBytes)
{
    const Result first = Generate(root / "a", "");
    const Result second = Generate(root / "b", "");
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(second.status, 0) << second.output;
    const auto a = Tree(root / "a");
    // Two empty folders would also be equal; the lower bound shows that there was something to
    // compare.
    EXPECT_GT(a.size(), 100u);
    ExpectSameTrees(a, Tree(root / "b"));
}

TEST_F(GenerationTest, AFilledCacheMakesAndRewritesNothing)
{
    const std::string cache = (root / "cache").string();
    const Result fill = Generate(root / "out", cache);
    ASSERT_EQ(fill.status, 0) << fill.output;
    // The leading space matters: "120 generated" contains "0 generated", but not with a space
    // before the zero.
    EXPECT_EQ(fill.output.find(" 0 generated"), std::string::npos) << fill.output;

    const Result again = Generate(root / "out", cache);
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find(" 0 generated"), std::string::npos) << again.output;
    EXPECT_NE(again.output.find(" 0 files written"), std::string::npos) << again.output;

    // A fresh output folder filled from the cache holds what a generation without one makes.
    const Result copied = Generate(root / "copy", cache);
    const Result made = Generate(root / "made", "");
    ASSERT_EQ(copied.status, 0) << copied.output;
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_NE(copied.output.find(" 0 generated"), std::string::npos) << copied.output;
    ExpectSameTrees(Tree(root / "copy"), Tree(root / "made"));
}

// Runs the generator over a catalogue and sources folder of the test's own; the exit status and
// what it wrote to standard error.
Result GenerateFrom(const fs::path& root, const std::string& catalogueText, const std::string& sources,
                    const std::vector<std::string>& extra = {})
{
    const fs::path catalogue = root / "resources.tsv";
    // The temporary stream closes at the end of the statement, so the catalogue is complete on
    // disk before the generator starts.
    std::ofstream(catalogue) << catalogueText;
    std::vector<std::string> args = {TXASSETGEN, "--catalogue", catalogue.string(),   "--sources",
                                     sources,    "--out",       (root / "o").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    // Single quotes keep spaces and other shell characters in a path literal; an argument must not
    // contain a single quote itself.
    std::string command;
    for (const std::string& a : args)
        command += "'" + a + "' ";
    const std::string log = (root / "log").string();
    Result result;
    // The log receives standard error alone, as standard output is dropped. The status is the raw
    // value from std::system, which the tests only compare with zero.
    result.status = std::system((command + "2>'" + log + "' >/dev/null").c_str());
    std::ifstream in(log);
    result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
}

// Rows give their tab-separated fields in this order. A row with m, TEXT, 1, TEXT as module, type,
// id and kind comes out as m/TEXT_1.lua.
const char* const kHeader = "module\ttype\tid\tkind\trules\tparts\tsource\tstatus\tuser\n";

TEST_F(GenerationTest, DescriptionsRunInTheSandbox)
{
    // Each description is paired with a piece of the expected message. The empty endless loop must
    // meet the instruction budget, while the loop that fills a table must meet the memory limit
    // before that budget. An escape byte followed by Lua is the signature of precompiled Lua code.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"os.execute('true') return { text = '' }", "os"},
        {"io.open('/etc/passwd') return { text = '' }", "io"},
        {"return { text = loadstring('return 1') and '' }", "loadstring"},
        {"require('os') return { text = '' }", "require"},
        {"return { text = string.dump(print or tostring) }", "dump"},
        {"return { text = tostring(math.random()) }", "random"},
        {"while true do end", "instruction budget"},
        {"local t = {} for i = 1, 1e9 do t[i] = i end", "not enough memory"},
        {"\x1bLua", "precompiled"},
        {"return 42", "no table"},
    };
    for (const auto& [description, expected] : cases)
    {
        std::ofstream(root / "d.lua") << description;
        const Result r =
            GenerateFrom(root, std::string(kHeader) + "m\tTEXT\t1\tTEXT\t-\t-\td.lua\tplaceholder\tx\n", root.string());
        EXPECT_NE(r.status, 0) << description;
        EXPECT_NE(r.output.find(expected), std::string::npos) << description << ": " << r.output;
    }
}

// A script under lua/ is the text itself, stored with CR LF line ends and a final line break;
// other bytes than printable ASCII, and scripts that do not parse, are refused.
TEST_F(GenerationTest, WrittenScriptsAreStoredWithCrLfLineEnds)
{
    fs::create_directories(root / "lua");
    const std::string row = std::string(kHeader) + "m\tTEXT\t1\tTEXT\t-\t-\tlua/s.lua\tfinal\tx\n";
    // The second case gains the line break it lacks; the third already has CR LF, which must not
    // become CR CR LF, and its tab is kept.
    const struct
    {
        const char* written;
        const char* stored;
    } good[] = {
        {"-- a\nx = 1\n", "-- a\r\nx = 1\r\n"},
        {"x = 1", "x = 1\r\n"},
        {"x = 1\r\n\ty = 2", "x = 1\r\n\ty = 2\r\n"},
    };
    for (const auto& c : good)
    {
        std::ofstream(root / "lua" / "s.lua", std::ios::binary) << c.written;
        const Result r = GenerateFrom(root, row, root.string());
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(Tree(root / "o").at("m/TEXT_1.lua"), c.stored) << c.written;
    }
    // The accented letter is two bytes above the ASCII range, and 0x01 is a control character. The
    // last case is printable but bad Lua: "near" is part of the Lua parser's own message.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"x = \"caf\xc3\xa9\"\n", "printable ASCII"},
        {"x = 1\x01\n", "printable ASCII"},
        {"", "empty"},
        {"x = = 1\n", "near"},
    };
    for (const auto& [written, expected] : bad)
    {
        std::ofstream(root / "lua" / "s.lua", std::ios::binary) << written;
        const Result r = GenerateFrom(root, row, root.string());
        EXPECT_NE(r.status, 0) << written;
        EXPECT_NE(r.output.find(expected), std::string::npos) << written << ": " << r.output;
    }
}

TEST_F(GenerationTest, TheSeededRandomObjectRepeatsPerResource)
{
    // Both rows use this one description and differ only in id, so the ids alone must lead to
    // different text.
    std::ofstream(root / "d.lua") << "return { text = '-- ' .. random:int(1, 1000000) .. ' ' .. random:float() }";
    const std::string rows = std::string(kHeader) + "m\tTEXT\t1\tTEXT\t-\t-\td.lua\tplaceholder\tx\n" +
                             "m\tTEXT\t2\tTEXT\t-\t-\td.lua\tplaceholder\tx\n";
    ASSERT_EQ(GenerateFrom(root, rows, root.string()).status, 0);
    // The first result is held in memory because the second run uses the same output folder.
    const auto first = Tree(root / "o");
    ASSERT_EQ(GenerateFrom(root, rows, root.string()).status, 0);
    ExpectSameTrees(first, Tree(root / "o"));
    EXPECT_NE(first.at("m/TEXT_1.lua"), first.at("m/TEXT_2.lua")) << "each resource has its own seed";
}

TEST_F(GenerationTest, PicturesNeedNoCheckerColours)
{
    // A picture drawn by its pixel function alone, or with a colour that is not a table, is made.
    for (const char* description : {"return { width = 4, height = 2, pixel = function(x, y) return x, y, 9 end }",
                                    "return { width = 4, height = 2, colour = 7, colour2 = 'red' }"})
    {
        std::ofstream(root / "d.lua") << description;
        const Result r = GenerateFrom(root, std::string(kHeader) + "m\tSURFACE\t1\tPNG\t-\t-\td.lua\tplaceholder\tx\n",
                                      root.string());
        EXPECT_EQ(r.status, 0) << description << ": " << r.output;
        EXPECT_EQ(Tree(root / "o").count("m/SURFACE_1.png"), 1u) << description;
    }
}

TEST_F(GenerationTest, LabelsNeedAFaceGivenToTheGenerator)
{
    // No font is passed to the generator here. The third case still expects the complaint about
    // the label itself, so its size is checked before the face is looked up; the second is refused
    // for the folder in its face name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"return { width = 8, height = 8, labels = { { text = 'A', face = 'Missing.ttf', size = 8 } } }",
         "was not given"},
        {"return { width = 8, height = 8, labels = { { text = 'A', face = '../DejaVuSans.ttf', size = 8 } } }",
         "a label needs"},
        {"return { width = 8, height = 8, labels = { { text = 'A', face = 'DejaVuSans.ttf', size = 9999 } } }",
         "a label needs"},
    };
    for (const auto& [description, expected] : cases)
    {
        std::ofstream(root / "d.lua") << description;
        const Result r = GenerateFrom(root, std::string(kHeader) + "m\tSURFACE\t1\tPNG\t-\t-\td.lua\tplaceholder\tx\n",
                                      root.string());
        EXPECT_NE(r.status, 0) << description;
        EXPECT_NE(r.output.find(expected), std::string::npos) << description << ": " << r.output;
    }
}

// A font names a face given to the generator, one of the two layouts, and a size whose lines
// fit the layout's cells; the driver's layout takes its larger cells.
TEST_F(GenerationTest, FontsNeedAGivenFaceALayoutAndLinesThatFitTheirCells)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"return { face = 'Missing.ttf', pixel_size = 20 }", "was not given"},
        {"return { face = 'DejaVuSans.ttf', pixel_size = 20, glyphs = 100 }", "128 or 256 glyph records"},
        {"return { face = 'DejaVuSans.ttf', pixel_size = 36 }", "do not fit cells of 32 pixels"},
        {"return { face = 'DejaVuSans.ttf', pixel_size = 36, glyphs = 128 }", ""},
        {"return { face = 'DejaVuSans.ttf', pixel_size = 24 }", ""},
    };
    for (const auto& [description, expected] : cases)
    {
        std::ofstream(root / "d.lua") << description;
        const Result r = GenerateFrom(root, std::string(kHeader) + "m\tSURFACE\t1\tfont\t-\t-\td.lua\tfinal\tx\n",
                                      root.string(), {"--font", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
        // An empty expected text marks a description that must succeed, so one comparison covers
        // both outcomes.
        EXPECT_EQ(r.status != 0, !expected.empty()) << description << ": " << r.output;
        EXPECT_NE(r.output.find(expected), std::string::npos) << description << ": " << r.output;
    }
}

TEST_F(GenerationTest, AFaultyCatalogueStopsTheBuildWithTheLineNamed)
{
    const fs::path catalogue = root / "resources.tsv";
    const std::string header = "module\ttype\tid\tkind\trules\tparts\tsource\tstatus\tuser\n";
    const std::string row = "m\tTEXT\t1\tTEXT\t-\t-\tdescriptions/placeholder.lua\tplaceholder\tx\n";
    // Among the faults are a row given twice, an id above 65535 and so too big for 16 bits, a
    // source that climbs out of the sources folder, a type that would put ../ into the output
    // path, and a row with no header above it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {header + row + row, "listed twice"},
        {header + "m\tTEXT\t70000\tTEXT\t-\t-\tdescriptions/placeholder.lua\tplaceholder\tx\n", "id"},
        {header + "m\tTEXT\t1\tWAV\t-\t-\tdescriptions/placeholder.lua\tplaceholder\tx\n", "kind"},
        {header + "m\tTEXT\t1\tTEXT\t-\t-\t../../etc/passwd\tplaceholder\tx\n", "source"},
        {header + "m\t2\t1\tDIB\tbytes=3112\t-\tdescriptions/placeholder.lua\tplaceholder\tx\n", "size"},
        {header + "m\t../x\t1\tTEXT\t-\t-\tdescriptions/placeholder.lua\tplaceholder\tx\n", "type"},
        {row, "column"},
    };
    for (const auto& [text, expected] : cases)
    {
        std::ofstream(catalogue) << text;
        // These runs use the real sources folder, unlike the callers of GenerateFrom, which pass
        // root.
        std::vector<std::string> args = {
            TXASSETGEN, "--catalogue",        catalogue.string(), "--sources", std::string(CONTENT_SOURCE_DIR) + "/src",
            "--out",    (root / "o").string()};
        std::string command;
        for (const std::string& a : args)
            command += "'" + a + "' ";
        const std::string log = (root / "log").string();
        const int status = std::system((command + "2>'" + log + "' >/dev/null").c_str());
        std::ifstream in(log);
        // Without the extra parentheses around the first iterator this line would declare a
        // function named message.
        const std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(status, 0) << expected;
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
}

} // namespace
