// Runs a fuzz entry point over files, for builds without libFuzzer: each file named on the
// command line, and every file of each folder named (in name order). With --prefixes every
// input is also run cut short at each byte boundary, which covers truncation everywhere.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    bool prefixes = false;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--prefixes")
        {
            prefixes = true;
            continue;
        }
        const std::filesystem::path path(arg);
        if (std::filesystem::is_directory(path))
        {
            std::vector<std::filesystem::path> inFolder;
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    inFolder.push_back(entry.path());
            std::sort(inFolder.begin(), inFolder.end());
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        }
        else if (std::filesystem::is_regular_file(path))
        {
            files.push_back(path);
        }
        else
        {
            std::fprintf(stderr, "no such input: %s\n", arg.c_str());
            return 2;
        }
    }
    if (files.empty())
    {
        std::fprintf(stderr, "usage: %s [--prefixes] FILE|FOLDER...\n", argv[0]);
        return 2;
    }

    std::size_t runs = 0;
    for (const auto& file : files)
    {
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Each run gets its own exact-size copy, so a read past the input is a heap overflow.
        const std::size_t shortest = prefixes ? 0 : bytes.size();
        for (std::size_t n = shortest; n <= bytes.size(); ++n)
        {
            std::vector<std::uint8_t> copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
            LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
            ++runs;
        }
    }
    std::printf("%zu inputs from %zu files ran cleanly\n", runs, files.size());
    return 0;
}
