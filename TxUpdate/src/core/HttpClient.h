// The updater's HTTP requests, over libcurl.
//
// Every request: GET, no redirects followed, "Cache-Control: no-cache", only http and https,
// a connect time-out and a low-speed time-out (a server that trickles is given up), and the proxy of the environment's http_proxy /
// https_proxy / no_proxy. Certificates are verified for https.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class HttpClient
{
public:
    // A whole small file into memory. False, with a reason, when the request fails, the status
    // is not 200 or the body is longer than maxBytes.
    static bool FetchToMemory(const std::string& url, size_t maxBytes, std::string& body, std::string& reason);

    enum class Outcome
    {
        Done,             // the file holds exactly the announced bytes
        SendFailed,       // no answer: error = the transfer's code
        StatusUnreadable, // error = the transfer's code
        UnexpectedStatus, // status holds the code
        NoLength,         // no usable Content-Length
        SizeMismatch,     // contentLength differs from the expected size
        Stopped,          // the stop test said stop
        FileError,        // the file could not be written: error = errno
        TransferError,    // the transfer broke after the file was started: message
        TimedOut,         // slower than the low-speed limit for its whole period
    };

    struct Download
    {
        std::string url;
        // Called once the status and length are right: the file to write, a descriptor the
        // caller owns (and closes and, unless the outcome is Done, removes), or -1 with errno.
        std::function<int()> createFile;
        int64_t expectedSize = 0;
        // Called between pieces (and while waiting for data); false stops the download.
        std::function<bool()> keepGoing;
        // After each piece is written to the file: bytes so far and the announced length.
        std::function<void(uint64_t received, uint64_t total)> onBlock;
    };

    struct Report
    {
        Outcome outcome = Outcome::SendFailed;
        long status = 0;
        int64_t contentLength = -1;
        int error = 0;
        std::string message;
    };

    // Streams the answer into the file piece by piece as it arrives (socket reads of up to
    // 512 KiB), with the stop test before each piece.
    static Report Get(const Download& download);

    static const long kConnectTimeoutSeconds = 30;
    // A transfer slower than kLowSpeedBytes a second for kLowSpeedSeconds has failed.
    static const long kLowSpeedBytes = 1024;
    static const long kLowSpeedSeconds = 60;
    // Another low-speed limit for every later request (tests); 0, 0 restores the defaults.
    static void SetLowSpeedLimit(long bytesPerSecond, long seconds);
    static long LowSpeedBytes();
    static long LowSpeedSeconds();
};
