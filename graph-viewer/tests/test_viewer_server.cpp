// The viewer's TCP side over real loopback connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "StateFixture.h"
#include "ViewerServer.h"

namespace scopewell {
namespace {

// The caller owns the returned socket. A gtest ASSERT needs a function returning void, so this one
// uses EXPECT.
int connectTo(uint16_t port) {
  int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(0, ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address));
  return sock;
}

// One send must take the whole buffer. With MSG_NOSIGNAL, writing to a connection the viewer has
// closed returns an error instead of raising SIGPIPE, which would end the test program.
void sendBytes(int sock, const uint8_t* data, size_t size) {
  ASSERT_EQ(static_cast<ssize_t>(size), ::send(sock, data, size, MSG_NOSIGNAL));
}

// One byte from the viewer within 30 seconds, or -1 (closed or nothing came).
int receiveByte(int sock) {
  pollfd p{sock, POLLIN, 0};
  if (::poll(&p, 1, 30000) != 1) return -1;
  uint8_t byte;
  // recv gives 0 when the peer has closed, which becomes -1 here; a real byte is 0 to 255 and
  // cannot be mistaken for it.
  return ::recv(sock, &byte, 1, 0) == 1 ? byte : -1;
}

class ViewerServerTest : public ::testing::Test, protected StateFixture {
 protected:
  void SetUp() override { ASSERT_EQ(ViewerServer::StartResult::kListening, server.start(0)); }

  // Declared before the server and so destroyed after it, which keeps the counter alive for the
  // callback. Atomic, so the callback may run on another thread.
  std::atomic<int> exits{0};
  ViewerServer server{state, [this] { ++exits; }, [](std::string_view) {}};
};

TEST_F(ViewerServerTest, FramesSplitOverWritesAreHandledInOrder) {
  const int sock = connectTo(server.port());
  const Bytes stream = Writer()
                           .frame(kMsgDrawCommand, record("first", {value(1)}))
                           .frame(kMsgNop, {})
                           .frame(kMsgDrawCommand, record("second", {pointerTo(floats({1, 2, 3}))}))
                           .frame(kMsgSync, {})
                           .bytes;
  for (size_t i = 0; i < stream.size(); ++i) {
    sendBytes(sock, &stream[i], 1);
    // The pauses give the server time to read what has arrived, so it can meet frames cut inside a
    // header or a body rather than one joined block.
    if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Wait for this answer before reading the names: the sync is the last frame, so both commands
  // have been handled by then.
  ASSERT_EQ(0, receiveByte(sock));
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), names());
  ::close(sock);
}

TEST_F(ViewerServerTest, SyncAnswersAfterEveryEarlierMessageOfItsConnection) {
  const int sock = connectTo(server.port());
  Writer many;
  for (int i = 0; i < 300; ++i) many.frame(kMsgDrawCommand, record("c" + std::to_string(i), {}));
  many.frame(kMsgSync, {});
  sendBytes(sock, many.bytes.data(), many.bytes.size());
  ASSERT_EQ(0, receiveByte(sock));
  EXPECT_EQ(300u, names().size());

  // The answer is one bare zero byte per sync, nothing else.
  const Bytes two = Writer().frame(kMsgSync, {}).frame(kMsgClear, {}).frame(kMsgSync, {}).bytes;
  sendBytes(sock, two.data(), two.size());
  EXPECT_EQ(0, receiveByte(sock));
  EXPECT_EQ(0, receiveByte(sock));
  // The clear sits between the two syncs, so the second answer shows that the 300 commands are
  // gone.
  EXPECT_EQ(0u, names().size());
  ::close(sock);
}

TEST_F(ViewerServerTest, ConnectionsAreServedSideBySide) {
  const int idle = connectTo(server.port());
  // A frame starts with two words, type and size; this peer sends just the type.
  const Bytes half = Writer().word(kMsgDrawCommand).bytes;  // a frame that never completes
  sendBytes(idle, half.data(), half.size());
  const int busy = connectTo(server.port());
  const Bytes sync = Writer().frame(kMsgDrawCommand, record("x", {})).frame(kMsgSync, {}).bytes;
  sendBytes(busy, sync.data(), sync.size());
  EXPECT_EQ(0, receiveByte(busy));
  ::close(busy);
  ::close(idle);
  EXPECT_EQ(std::vector<std::string>{"x"}, names());
}

TEST_F(ViewerServerTest, OversizedMessageClosesOnlyThatConnection) {
  const int bad = connectTo(server.port());
  // The size word claims over 2 GiB and no body follows, so the server has to close on the header
  // alone.
  const Bytes header = Writer().word(kMsgDrawCommand).word(0x80000010u).bytes;
  sendBytes(bad, header.data(), header.size());
  EXPECT_EQ(-1, receiveByte(bad)) << "closed by the viewer";
  ::close(bad);

  const int good = connectTo(server.port());
  const Bytes sync = Writer().frame(kMsgSync, {}).bytes;
  sendBytes(good, sync.data(), sync.size());
  EXPECT_EQ(0, receiveByte(good));
  ::close(good);
}

TEST_F(ViewerServerTest, ExitMessageAsksTheProgramToEnd) {
  const int sock = connectTo(server.port());
  // The sync behind the exit message shows when the exit has been handled, so the counter can be
  // read without a wait. It also shows that the connection stays usable after an exit request.
  const Bytes bytes = Writer().frame(kMsgExit, {}).frame(kMsgSync, {}).bytes;
  sendBytes(sock, bytes.data(), bytes.size());
  EXPECT_EQ(0, receiveByte(sock));
  EXPECT_EQ(1, exits.load());
  ::close(sock);
}

TEST_F(ViewerServerTest, StopEndsConnectionsThatAreStillOpen) {
  const int sock = connectTo(server.port());
  const Bytes sync = Writer().frame(kMsgSync, {}).bytes;
  sendBytes(sock, sync.data(), sync.size());
  // Without this answer, stop() could run before the server had taken up the connection, and the
  // test would not cover an open one.
  EXPECT_EQ(0, receiveByte(sock));
  server.stop();
  EXPECT_EQ(-1, receiveByte(sock));
  ::close(sock);
}

TEST_F(ViewerServerTest, PortInUseLeavesTheViewerWithoutAListener) {
  ViewerServer second(
      state, [] {}, [](std::string_view) {});
  EXPECT_EQ(ViewerServer::StartResult::kNotBound, second.start(server.port()));
}

// A server with small limits, so the tests reach them with little traffic.
class LimitedServerTest : public ::testing::Test, protected StateFixture {
 protected:
  static constexpr size_t kPendingLimit = 64 * 1024;
  void SetUp() override { ASSERT_EQ(ViewerServer::StartResult::kListening, server.start(0)); }

  // Waits (generously: 30 seconds) until the condition holds.
  static bool eventually(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Evaluated once more, so a condition that came true during the last sleep still counts after
    // the deadline.
    return condition();
  }
  bool logged(const std::string& text) {
    std::lock_guard lock(serverLogMutex);
    for (const auto& line : serverLog)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // Returns false instead of failing the test, since a refused connection is an expected outcome
  // for one caller. Both a failed send and a closed connection give false.
  bool answersSync(int sock) {
    const Bytes sync = Writer().frame(kMsgSync, {}).bytes;
    return ::send(sock, sync.data(), sync.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(sync.size()) &&
           receiveByte(sock) == 0;
  }

  // The mutex and the log come before the server so that they outlive it: its log callback uses
  // both.
  std::mutex serverLogMutex;
  std::vector<std::string> serverLog;
  ViewerServer server{state, [] {},
                      [this](std::string_view line) {
                        std::lock_guard lock(serverLogMutex);
                        serverLog.emplace_back(line);
                      },
                      ServerLimits{4, kPendingLimit}};
};

TEST_F(LimitedServerTest, UnfinishedFramesOfAllConnectionsShareOneLimit) {
  // Two peers each start a frame of 60 KiB; together they would hold more than 64 KiB.
  const Bytes start = Writer().word(kMsgDrawCommand).word(60 * 1024).bytes;
  // Only the header claims 60 KiB; each peer then sends 40 KiB of body. One such part fits the
  // limit of 64 KiB, two make 80 KiB and do not.
  const Bytes part(40 * 1024, 0);
  const int first = connectTo(server.port());
  sendBytes(first, start.data(), start.size());
  sendBytes(first, part.data(), part.size());
  // The first part must be counted before the second peer starts, or the first connection could be
  // the one that passes the limit.
  ASSERT_TRUE(eventually([&] { return server.pendingBytes() >= 40 * 1024; }));

  const int second = connectTo(server.port());
  sendBytes(second, start.data(), start.size());
  sendBytes(second, part.data(), part.size());
  EXPECT_EQ(-1, receiveByte(second)) << "the connection that would pass the limit is closed";
  EXPECT_TRUE(logged("unfinished messages of all connections")) << "the closing is logged";
  ::close(second);
  // The first peer still holds its 40 KiB; the extra 1 KiB is slack above that part.
  EXPECT_TRUE(eventually([&] { return server.pendingBytes() <= 41 * 1024; })) << "its bytes are given back";

  // The first peer finishes its frame and goes on working; so does a new one.
  const Bytes rest(20 * 1024, 0);
  // 40 + 20 = 60 KiB completes the announced frame, so the sync that follows is read as a new
  // frame and not as body.
  sendBytes(first, rest.data(), rest.size());
  EXPECT_TRUE(answersSync(first));
  EXPECT_TRUE(eventually([&] { return server.pendingBytes() == 0; }));
  const int third = connectTo(server.port());
  EXPECT_TRUE(answersSync(third));
  ::close(first);
  ::close(third);
  EXPECT_TRUE(eventually([&] { return server.pendingBytes() == 0; }));
}

TEST_F(LimitedServerTest, ConnectionsPastTheLimitAreRefused) {
  std::vector<int> served;
  for (int i = 0; i < 4; ++i) {
    served.push_back(connectTo(server.port()));
    // connect can succeed while the connection is still queued in the kernel. The answer proves
    // that the server has taken it up, so four places are in use before the fifth attempt.
    ASSERT_TRUE(answersSync(served.back()));
  }
  const int refused = connectTo(server.port());
  // The refusal does not show in connect, which must succeed here too, but in the sync that gets
  // no answer.
  EXPECT_FALSE(answersSync(refused));
  EXPECT_TRUE(eventually([&] { return logged("connection refused"); })) << "the refusal is logged";
  ::close(refused);

  // A place that comes free is taken again.
  ::close(served.back());
  served.pop_back();
  // The server notices the close some time later; connecting before the count drops could meet the
  // limit again.
  EXPECT_TRUE(eventually([&] { return server.connectionCount() < 4; }));
  const int next = connectTo(server.port());
  EXPECT_TRUE(answersSync(next));
  ::close(next);
  for (int sock : served) EXPECT_TRUE(answersSync(sock)) << "the others were not disturbed";
  for (int sock : served) ::close(sock);
}

// The kernel shows a listening socket's backlog as its send queue. A burst of connects
// must not wait on a backlog of a handful of entries.
TEST_F(ViewerServerTest, ListensWithTheSystemsFullBacklog) {
  // The options leave out the header line and list listening TCP sockets with numeric ports, so
  // the first line read is this server's listener.
  const std::string command = "ss -Hltn 'sport = :" + std::to_string(server.port()) + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  char line[512] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  ASSERT_TRUE(got) << "ss (iproute2) lists the listener";
  char state[32] = {};
  unsigned long receiveQueue = 0, backlog = 0;
  // The leading columns are state, receive queue and send queue: "LISTEN 0 128" gives a backlog of
  // 128. The width 31 leaves room for the terminating zero.
  ASSERT_EQ(3, std::sscanf(line, "%31s %lu %lu", state, &receiveQueue, &backlog)) << line;
  unsigned long systemMaximum = SOMAXCONN;
  if (FILE* f = std::fopen("/proc/sys/net/core/somaxconn", "r")) {
    if (std::fscanf(f, "%lu", &systemMaximum) != 1) systemMaximum = SOMAXCONN;
    std::fclose(f);
  }
  // The kernel caps the backlog passed to listen at somaxconn. With SOMAXCONN 4096 and a system
  // maximum of 128, the expected value is 128.
  EXPECT_EQ(std::min<unsigned long>(SOMAXCONN, systemMaximum), backlog) << line;
}

}  // namespace
}  // namespace scopewell
