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

class ViewerServer {
 public:
  // onExit runs on the connection thread that received an exit message.
  ViewerServer(ViewerState& state, std::function<void()> onExit, LogSink log);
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

 private:
  struct Connection {
    int socket = -1;
    std::thread thread;
    std::atomic<bool> finished{false};
  };

  void acceptLoop();
  void serve(Connection& connection);
  void reapFinished();

  ViewerState& state_;
  std::function<void()> onExit_;
  LogSink log_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::mutex connectionsMutex_;
  std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace scopewell
