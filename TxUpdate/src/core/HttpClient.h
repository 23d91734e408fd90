// The updater's HTTP requests, over libcurl.
//
// Every request: GET, no redirects followed, "Cache-Control: no-cache", only http and https,
// a connect time-out and a low-speed time-out, and the proxy of the environment's http_proxy /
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
        Done,               // the file holds exactly the announced bytes
        SendFailed,         // no answer: error = the transfer's code
        StatusUnreadable,   // error = the transfer's code
        UnexpectedStatus,   // status holds the code
        NoLength,           // no usable Content-Length
        SizeMismatch,       // contentLength differs from the expected size
        Stopped,            // the stop test said stop; the file has been removed
        FileError,          // the file could not be written: error = errno
        TransferError,      // the transfer broke after the file was started: message
    };

    struct Download
    {
        std::string url;
        std::string filePath;           // created only once the status and length are right
        int64_t expectedSize = 0;
        // Called between blocks (and while waiting for data); false stops the download.
        std::function<bool()> keepGoing;
        // Each block as it is written to the file.
        std::function<void(const char* data, size_t size)> onData;
        // After each block is written: bytes so far and the announced length.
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

    // Streams the answer into the file in blocks of at most 8192 bytes, with the stop test
    // before each block.
    static Report Get(const Download& download);

    static const long kConnectTimeoutSeconds = 30;
    // A transfer slower than 1 byte/s for this long has failed.
    static const long kLowSpeedSeconds = 60;
};
