// File and folder helpers of the updater. Every folder path ends in '/'.
#pragma once

#include <cstdint>
#include <string>

// The installation folder's "Temp/": fetched copies and parked old files live in a tree under
// it that mirrors the installation tree.
std::string GetUpdateTempFolder(const std::string& installFolder);

// Creates the folder and every missing folder above it; true when it exists afterwards.
bool CreateFolderPath(const std::string& path);

// The file's size, or -1 when it is missing or cannot be read.
int64_t GetFileSizeByName(const std::string& path);
bool FileExists(const std::string& path);
// The path up to and including its last '/', or empty.
std::string FolderOf(const std::string& path);

// Milliseconds of the monotonic clock: the tick count in parked file names.
uint64_t MonotonicMilliseconds();

// Deletes every parked old copy ("*.deleteme") and every partial download ("*.tmp") anywhere in
// the temporary tree, and with `everything` also the verified copies waiting there; folders stay.
// Links are removed, never followed. Does nothing while an unfinished install journal is there:
// its parked files are still needed to put the installation back. The caller holds the
// installation's lock.
void CleanUpdateTemp(int tempFolder, bool everything);
// The same for the clean-up at exit (without `everything`): takes the installation's lock first
// and does nothing while another updater holds it.
void CleanParkedFiles(const std::string& tempFolder);

// What a failed file operation's error code means for the user, in words: "the disk is full",
// "a folder stands where a file must go", or the system's own text.
std::string DescribeFileError(int code);

// Percent-encodes every byte of a catalogue name except unreserved characters and '/'.
std::string EncodeUrlPath(const std::string& name);
