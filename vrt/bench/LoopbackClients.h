// The client side of the network benchmarks: many TCP clients on the loopback address, each
// sending one request, waiting for one whole reply packet and sending it again for a fixed
// number of rounds, driven by one epoll loop; and the summary of what they measured.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

using BenchClock = std::chrono::steady_clock;

struct LoadResult
{
    double perSecond = 0;
    // The slowest of ten windows of equal request counts.
    double worstWindowPerSecond = 0;
    double meanMicroseconds = 0;
    double p50Microseconds = 0;
    double p99Microseconds = 0;
    double maxMicroseconds = 0;
    // Error replies.
    size_t failures = 0;
};

// Rates and latencies from each finished request's latency and finishing time.
LoadResult SummariseLoad(std::vector<double> latencies, std::vector<BenchClock::time_point> finished,
                         BenchClock::time_point start, double elapsed, size_t failures);

// Connects the clients (exits the program when one cannot connect), lets the server start
// their sessions, then times the rounds. A reply not arriving within replyTimeoutSeconds, or
// a connection the server closes, ends the program.
LoadResult DriveClients(uint16_t port, int clients, int rounds, const std::vector<uint8_t>& request,
                        int replyTimeoutSeconds);

// Raises the open-file limit to its maximum: both ends of every client live in one process.
void RaiseDescriptorLimit();
