// The viewer's TCP side: listens on the loopback interface only and serves every
// connection on a thread of its own, which cuts the stream into messages and hands them
// to the viewer state in the order received.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "Protocol.h"
#include "ViewerState.h"

namespace scopewell {

// What peers may make the server hold at once. Each connection costs a thread, and the
// bytes of a frame that has not fully arrived stay buffered until it does, so both are
// bounded across all peers, not only per connection.
struct ServerLimits {
  size_t maxConnections = 64;
  // Bytes held for unfinished frames across every connection: four frames of the
  // largest size a frame may have. The connection that would pass it is closed.
  size_t maxPendingBytes = 4 * size_t{kMaxPayload};
};

class ViewerServer {
 public:
  // onExit runs on the connection thread that received an exit message.
  ViewerServer(ViewerState& state, std::function<void()> onExit, LogSink log, ServerLimits limits = {});
  ~ViewerServer();
  ViewerServer(const ViewerServer&) = delete;
  ViewerServer& operator=(const ViewerServer&) = delete;

  enum class StartResult {
    kListening,
    kNotBound,  // port taken or refused: the viewer runs without connections
    kFailed,    // no socket or no thread: the program cannot work as a viewer
  };
  // Binds 127.0.0.1:port (0: any free port) and starts accepting. Failures are logged.
  StartResult start(uint16_t port);
  // The port actually bound, once started.
  uint16_t port() const { return port_; }
  // Closes the listener and every connection and waits for their threads.
  void stop();

  // Bytes currently held for unfinished frames, over all connections.
  size_t pendingBytes() const { return pendingBytes_; }
  // Connections being served.
  size_t connectionCount();

 private:
  struct Connection {
    int socket = -1;
    std::thread thread;
    std::atomic<bool> finished{false};
  };

  void acceptLoop();
  void serve(Connection& connection);
  void reapFinished();
  // Takes `bytes` from the shared budget for unfinished frames; false (nothing taken)
  // when that would pass the limit.
  bool reservePending(size_t bytes);

  ViewerState& state_;
  std::function<void()> onExit_;
  LogSink log_;
  ServerLimits limits_;
  std::atomic<size_t> pendingBytes_{0};
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::mutex connectionsMutex_;
  std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace scopewell
