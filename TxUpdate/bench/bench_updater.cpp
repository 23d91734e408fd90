// Timing of the updater's two heavy paths against plain library calls on the same bytes, in the
// same run:
//   check   - up-to-date files through the up-to-date test (size, version note, digest; files
//             checked on up to four threads) against OpenSSL's digest over the same files on
//             one thread: 1000 files of 64 KiB, then 4 files of 50 MB; the updater's rate in
//             GB/s is printed beside (target 1 GB/s). Catalogue entries carry both digests, as
//             every entry the updater can fetch does, and the SHA-256 is taken; the same files
//             are then checked against entries with an MD5 alone, against plain MD5;
//   fetch   - a 100 MB catalogue file through the worker's fetch (stop test, status and
//             progress per piece, SHA-256 taken alongside from the written file) against a
//             plain libcurl download to a file in the same folder, both from a loopback server.
// Each round times baseline and subject back to back; the report gives the mean of each, the
// mean speed ratio (baseline time / subject time, 1.0 = as fast) and the worst round's ratio.
// Usage, from the optimised build without sanitizers that scripts/build makes:
//   bash scripts/build && build/release/bench/txupdate_bench_updater [check|fetch] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <ftw.h>
#include <functional>
#include <openssl/evp.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "CTxUpdateWorker.h"
#include "FileDigest.h"
#include "LoopbackHttpServer.h"
#include "ProgramStarter.h"
#include "UpdateFiles.h"
#include "UpdaterMessages.h"
#include "WorkerInbox.h"
#include "zelBenchReport.h"

namespace
{

class NullWindow : public IUpdaterWindow
{
public:
    long Send(const UpdaterMessage&) override { return 0; }
    void Post(const UpdaterMessage&) override {}
};

class NoStarter : public IProgramStarter
{
public:
    bool Start(const std::string&) override { return false; }
};

double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* name, const std::vector<double>& baseline, const std::vector<double>& subject, double bytes = 0)
{
    double baseSum = 0, subjectSum = 0, worstRatio = 1e9;
    for (size_t i = 0; i < baseline.size(); ++i)
    {
        baseSum += baseline[i];
        subjectSum += subject[i];
        worstRatio = std::min(worstRatio, baseline[i] / subject[i]);
    }
    const double n = static_cast<double>(baseline.size());
    zelBenchPrintf(
        "%-6s baseline mean %.4f s  updater mean %.4f s  speed ratio mean %.2fx  worst round %.2fx  (target 0.80x)\n",
        name, baseSum / n, subjectSum / n, baseSum / subjectSum, worstRatio);
    if (bytes > 0)
    {
        double worst = 0;
        for (const double seconds : subject)
            worst = std::max(worst, seconds);
        zelBenchPrintf("%-6s updater %.2f GB/s mean, %.2f GB/s worst round  (target 1.00 GB/s)\n", name,
                       bytes * n / subjectSum / 1e9, bytes / worst / 1e9);
    }
}

void WriteBytes(const std::string& path, size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 7919) >> 3);
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

std::string PlainDigest(const std::string& path, const EVP_MD* kind)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, kind, nullptr);
    const int fd = open(path.c_str(), O_RDONLY);
    unsigned char block[8192];
    ssize_t got;
    while ((got = read(fd, block, sizeof(block))) > 0)
        EVP_DigestUpdate(context, block, static_cast<size_t>(got));
    close(fd);
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context, value, &size);
    EVP_MD_CTX_free(context);
    return std::string(reinterpret_cast<char*>(value), size);
}

void BenchCheck(const std::string& root, int rounds, size_t kFiles, size_t kSize)
{
    const std::string install = root + "/install-" + std::to_string(kFiles) + "/";
    CreateFolderPath(install + "Data/");
    CatalogList list;
    std::vector<std::string> paths;
    for (size_t i = 0; i < kFiles; ++i)
    {
        CTxCatalogFile entry;
        entry.fileName = "file" + std::to_string(i) + ".dat";
        entry.relativePath = "Data/";
        WriteBytes(install + entry.Name(), kSize, static_cast<unsigned>(i));
        entry.size = static_cast<int32_t>(kSize);
        entry.version = "0.0.0.0";
        entry.md5 = GetFileMD5(install + entry.Name());
        entry.sha256 = GetFileSHA256(install + entry.Name());
        paths.push_back(install + entry.Name());
        list.push_back(entry);
    }
    CatalogList md5Only = list;
    for (CTxCatalogFile& entry : md5Only)
        entry.sha256.clear();
    NullWindow window;
    WorkerInbox inbox;
    NoStarter starter;
    CTxUpdateWorker worker(window, inbox, starter);
    worker.SetInstallFolder(install);

    struct Pass
    {
        const char* name;
        const CatalogList* entries;
        const EVP_MD* plain;
    };
    const Pass passes[] = {{"check", &list, EVP_sha256()}, {"md5", &md5Only, EVP_md5()}};
    zelBenchPrintf("%zu files of %zu bytes:\n", kFiles, kSize);
    for (const Pass& pass : passes)
    {
        std::vector<double> baseline, subject;
        size_t sink = 0;
        for (int round = 0; round <= rounds; ++round)
        {
            const double b = Seconds([&] {
                for (const std::string& path : paths)
                    sink += PlainDigest(path, pass.plain).size();
            });
            CatalogList copy = *pass.entries;
            const double s = Seconds([&] { worker.RemoveUpToDateFiles(copy); });
            if (!copy.empty())
            {
                fprintf(stderr, "%s: %zu files were not up to date\n", pass.name, copy.size());
                exit(1);
            }
            if (round > 0) // round 0 warms the page cache
            {
                baseline.push_back(b);
                subject.push_back(s);
            }
        }
        Report(pass.name, baseline, subject, static_cast<double>(kFiles) * static_cast<double>(kSize));
        if (sink == 0)
            zelBenchPrintf("(no bytes)\n");
    }
}

size_t WriteToFile(char* data, size_t size, size_t count, void* file)
{
    return fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

void PlainCurlDownload(const std::string& url, const std::string& path)
{
    FILE* file = fopen(path.c_str(), "wb");
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    fclose(file);
}

void BenchFetch(const std::string& root, int rounds)
{
    const std::string install = root + "/install/";
    const std::string store = root + "/store/";
    CreateFolderPath(install);
    CreateFolderPath(store);
    const size_t kSize = 100u * 1000u * 1000u;
    WriteBytes(store + "big.dat", kSize, 1);
    CTxCatalogFile entry;
    entry.fileName = "big.dat";
    entry.size = static_cast<int32_t>(kSize);
    entry.version = "0.0.0.0";
    entry.md5 = GetFileMD5(store + "big.dat");
    entry.sha256 = GetFileSHA256(store + "big.dat");

    LoopbackHttpServer server(store);
    NullWindow window;
    WorkerInbox inbox;
    NoStarter starter;
    CTxUpdateWorker worker(window, inbox, starter);
    worker.SetInstallFolder(install);
    const std::string temp = GetUpdateTempFolder(install);
    CreateFolderPath(temp);
    const std::string plainPath = temp + "plain.dat"; // the same folder as the updater's copy

    std::vector<double> baseline, subject;
    for (int round = 0; round <= rounds; ++round)
    {
        // The two alternate in going first, so neither always pays for the other's dirty pages.
        CTxCatalogFile copy = entry;
        const auto plain = [&] { return Seconds([&] { PlainCurlDownload(server.BaseUrl() + "big.dat", plainPath); }); };
        const auto updater = [&] {
            return Seconds([&] {
                if (!worker.DownloadCatalogFile(server.BaseUrl(), copy, 0))
                {
                    fprintf(stderr, "fetch failed\n");
                    exit(1);
                }
            });
        };
        double b = 0, s = 0;
        if (round % 2)
        {
            b = plain();
            s = updater();
        }
        else
        {
            s = updater();
            b = plain();
        }
        unlink(copy.localPath.c_str());
        unlink(plainPath.c_str());
        if (round > 0)
        {
            baseline.push_back(b);
            subject.push_back(s);
        }
    }
    Report("fetch", baseline, subject);
}

int RemoveEntry(const char* path, const struct stat*, int, FTW*)
{
    return remove(path);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string which = argc > 1 ? argv[1] : "all";
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const char* base = getenv("TMPDIR");
    std::string root = std::string(base && *base ? base : "/tmp") + "/txupdate-bench-XXXXXX";
    if (!mkdtemp(root.data()))
        return 1;
    if (which == "all" || which == "check")
    {
        BenchCheck(root, rounds, 1000, 64 * 1024);
        BenchCheck(root, rounds, 4, 50u * 1000u * 1000u);
    }
    if (which == "all" || which == "fetch")
        BenchFetch(root, rounds);
    nftw(root.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
