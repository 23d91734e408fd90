/*
 * Moves bytes from TCP peers into the shared ViewerState: one thread accepts, and each
 * connection's thread receives pieces, has a FrameReader cut them into frames and passes those on.
 * start() opens the listener and launches the accept loop; stop(), which the destructor also
 * calls, ends that loop first and the connections after it. A mutex guards the connection list,
 * while the count of bytes in unfinished frames is an atomic shared by the connection threads. A
 * connection thread only marks itself finished; the accept loop or stop() joins it and closes its
 * socket.
 */
#include "ViewerServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <system_error>

#include "FrameReader.h"

namespace scopewell {

ViewerServer::ViewerServer(ViewerState& state, std::function<void()> onExit, LogSink log, ServerLimits limits)
    : state_(state), onExit_(std::move(onExit)), log_(std::move(log)), limits_(limits) {}

ViewerServer::~ViewerServer() { stop(); }

ViewerServer::StartResult ViewerServer::start(uint16_t port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) {
    log_(std::string("cannot create the server socket: ") + std::strerror(errno));
    return StartResult::kFailed;
  }
  const int reuse = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // Drawing commands make this process call graphics functions: never reachable from
  // another machine.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // getsockname() writes the bound address back, which is how port 0 turns into the number the
  // system picked.
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, SOMAXCONN) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Logged before close(), which may change errno.
    log_("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno));
    ::close(listener_);
    listener_ = -1;
    return StartResult::kNotBound;
  }
  port_ = ntohs(address.sin_port);
  try {
    acceptThread_ = std::thread([this] { acceptLoop(); });
  } catch (const std::system_error&) {
    log_("cannot start the server thread");
    ::close(listener_);
    listener_ = -1;
    return StartResult::kFailed;
  }
  log_("listening on 127.0.0.1:" + std::to_string(port_));
  return StartResult::kListening;
}

void ViewerServer::stop() {
  // Only the first call does the work, so the destructor may follow an explicit stop(). The flag
  // is up before the listener is shut down, so the accept loop, woken by an error, returns instead
  // of retrying.
  if (stopping_.exchange(true)) return;
  if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);  // wakes accept()
  if (acceptThread_.joinable()) acceptThread_.join();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
  std::list<std::unique_ptr<Connection>> connections;
  {
    std::lock_guard lock(connectionsMutex_);
    // The accept thread has ended, so nothing can be added after this swap; joining happens
    // outside the lock.
    connections.swap(connections_);
  }
  for (auto& connection : connections) ::shutdown(connection->socket, SHUT_RDWR);  // wakes recv()
  for (auto& connection : connections) {
    connection->thread.join();
    ::close(connection->socket);
  }
}

void ViewerServer::acceptLoop() {
  while (!stopping_) {
    const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) {
      if (stopping_) return;
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors or memory: let some connections end before trying again.
      log_(std::string("accept failed: ") + std::strerror(errno));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    reapFinished();
    // Only this thread adds connections, so the count cannot rise between this test and the
    // insertion below.
    if (connectionCount() >= limits_.maxConnections) {
      // Said before the peer can see the close.
      log_("connection refused: already serving " + std::to_string(limits_.maxConnections) + " connections");
      ::close(socket);
      continue;
    }
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    // The Connection lives on the heap, so this reference stays valid for the thread when the
    // owning pointer moves into the list.
    Connection& served = *connection;
    std::lock_guard lock(connectionsMutex_);
    try {
      served.thread = std::thread([this, &served] { serve(served); });
    } catch (const std::system_error&) {
      log_("cannot start a connection thread; connection closed");
      ::close(socket);
      continue;
    }
    connections_.push_back(std::move(connection));
  }
}

void ViewerServer::reapFinished() {
  std::list<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard lock(connectionsMutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      auto next = std::next(it);
      if ((*it)->finished) finished.splice(finished.end(), connections_, it);
      it = next;
    }
  }
  for (auto& connection : finished) {
    connection->thread.join();
    ::close(connection->socket);
  }
}

size_t ViewerServer::connectionCount() {
  std::lock_guard lock(connectionsMutex_);
  size_t live = 0;
  for (const auto& connection : connections_) live += connection->finished ? 0 : 1;
  return live;
}

bool ViewerServer::reservePending(size_t bytes) {
  size_t held = pendingBytes_.load();
  do {
    // Subtracting from the limit instead of adding to held avoids a sum that wraps, and std::min
    // keeps the difference from going below zero. With 1,000 bytes left, 1,000 pass and 1,001 do
    // not. If another thread changes the total meanwhile, the exchange fails, reloads held and the
    // test runs again.
    if (bytes > limits_.maxPendingBytes - std::min(held, limits_.maxPendingBytes)) return false;
  } while (!pendingBytes_.compare_exchange_weak(held, held + bytes));
  return true;
}

void ViewerServer::serve(Connection& connection) {
  FrameReader reader;
  uint8_t piece[2048];
  bool open = true;
  // This connection's share of the pending-bytes budget: what its reader holds.
  size_t reserved = 0;
  while (open) {
    const ssize_t got = ::recv(connection.socket, piece, sizeof piece, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // Reserve the whole piece first: at worst all of it stays pending. What the reader
    // does not keep goes back right after.
    if (!reservePending(static_cast<size_t>(got))) {
      log_("connection closed: unfinished messages of all connections would hold more than " +
           std::to_string(limits_.maxPendingBytes) + " bytes");
      break;
    }
    reserved += static_cast<size_t>(got);
    const bool fine = reader.feed(piece, static_cast<size_t>(got), [&](Frame&& frame) {
      // One piece can hold several frames; after a failed send the rest of them are skipped.
      if (!open) return;
      const MessageOutcome outcome = state_.receive(frame.type, std::move(frame.payload));
      if (outcome.answerSync) {
        const uint8_t zero = 0;
        if (::send(connection.socket, &zero, 1, MSG_NOSIGNAL) != 1) open = false;
      }
      if (outcome.exit) onExit_();
    });
    // With 100 bytes held and 2,048 received, reserved is 2,148; if the reader keeps 48, 2,100 go
    // back.
    pendingBytes_ -= reserved - reader.pendingBytes();
    reserved = reader.pendingBytes();
    if (!fine) {
      log_("connection closed: a message announced more than " + std::to_string(kMaxPayload) + " bytes");
      break;
    }
  }
  pendingBytes_ -= reserved;
  // The socket is closed by whoever joins this thread, so its number cannot be reused
  // while stop() might still shut it down.
  ::shutdown(connection.socket, SHUT_RDWR);
  // Set last, so a join after seeing it waits only for the thread to return.
  connection.finished = true;
}

}  // namespace scopewell
