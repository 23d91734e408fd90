// The viewer's TCP side over real loopback connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include <gtest/gtest.h>

#include "StateFixture.h"
#include "ViewerServer.h"

namespace scopewell {
namespace {

int connectTo(uint16_t port) {
  int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(0, ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address));
  return sock;
}

void sendBytes(int sock, const uint8_t* data, size_t size) {
  ASSERT_EQ(static_cast<ssize_t>(size), ::send(sock, data, size, MSG_NOSIGNAL));
}

// One byte from the viewer within 10 seconds, or -1 (closed or nothing came).
int receiveByte(int sock) {
  pollfd p{sock, POLLIN, 0};
  if (::poll(&p, 1, 10000) != 1) return -1;
  uint8_t byte;
  return ::recv(sock, &byte, 1, 0) == 1 ? byte : -1;
}

class ViewerServerTest : public ::testing::Test, protected StateFixture {
 protected:
  void SetUp() override { ASSERT_EQ(ViewerServer::StartResult::kListening, server.start(0)); }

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
    if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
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
  EXPECT_EQ(0u, names().size());
  ::close(sock);
}

TEST_F(ViewerServerTest, ConnectionsAreServedSideBySide) {
  const int idle = connectTo(server.port());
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
  EXPECT_EQ(0, receiveByte(sock));
  server.stop();
  EXPECT_EQ(-1, receiveByte(sock));
  ::close(sock);
}

TEST_F(ViewerServerTest, PortInUseLeavesTheViewerWithoutAListener) {
  ViewerServer second(state, [] {}, [](std::string_view) {});
  EXPECT_EQ(ViewerServer::StartResult::kNotBound, second.start(server.port()));
}

}  // namespace
}  // namespace scopewell
