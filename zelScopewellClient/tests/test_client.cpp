// The client's frames, byte for byte, as a loopback listener receives them.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConnectPort.h"
#include "zelScopewellClient.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Expected bytes, written the way the viewer reads them.
struct Expect {
  Bytes bytes;
  // Copies the word as the host stores it, so the expected frames use the byte order of the
  // machine that runs the test.
  Expect& word(uint32_t w) {
    unsigned char b[4];
    std::memcpy(b, &w, 4);
    bytes.insert(bytes.end(), b, b + 4);
    return *this;
  }
  // The bit pattern is sent, not a converted integer: 1.0f becomes the word 0x3F800000.
  Expect& real(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return word(w);
  }
  // The zero byte is part of the record and no padding follows it, so "hi" takes three bytes and
  // the next word may start at an odd offset.
  Expect& text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return *this;
  }
  // A type-6 frame around a record built by `record`.
  template <typename F>
  Expect& command(F record) {
    // The record is built apart because its byte count has to stand in front of it.
    Expect inner;
    record(inner);
    word(6).word(static_cast<uint32_t>(inner.bytes.size()));
    bytes.insert(bytes.end(), inner.bytes.begin(), inner.bytes.end());
    return *this;
  }
};

// Accepts one connection on 127.0.0.1 (port chosen by the system) and keeps everything it
// receives until the peer closes.
class CaptureServer {
 public:
  CaptureServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    EXPECT_EQ(0, ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address));
    // Listening starts before the thread does, so a client may connect as soon as the constructor
    // returns, even if accept has not run yet.
    EXPECT_EQ(0, ::listen(listener_, 1));
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    reader_ = std::thread([this] {
      int peer = ::accept(listener_, nullptr, nullptr);
      // Accept fails when the destructor shuts the listener down before a client came; the thread
      // then ends with nothing received.
      if (peer < 0) return;
      unsigned char buffer[4096];
      ssize_t got;
      while ((got = ::recv(peer, buffer, sizeof buffer, 0)) > 0)
        received_.insert(received_.end(), buffer, buffer + got);
      ::close(peer);
    });
  }
  ~CaptureServer() {
    // The thread is still joinable if finish() was not called. Without the shutdown, a reader
    // waiting in accept would block the join for good.
    if (reader_.joinable()) {
      ::shutdown(listener_, SHUT_RDWR);
      reader_.join();
    }
    ::close(listener_);
  }
  uint16_t port() const { return port_; }
  // Waits for the peer to close and returns what arrived.
  Bytes finish() {
    // The join also makes reading received_ free of a race with the thread. Call this once: a
    // second join would throw.
    reader_.join();
    return received_;
  }

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread reader_;
  Bytes received_;
};

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The port has to be set before scw_connect, or the client would try the one set earlier.
    scw::setConnectPortForTesting(server_.port());
    sock_ = scw_connect();
    ASSERT_GE(sock_, 0);
  }
  void TearDown() override { scw::setConnectPortForTesting(SCW_DEFAULT_PORT); }
  Bytes received() {
    // Disconnecting comes first, since finish() waits until the peer has closed.
    EXPECT_EQ(0, scw_disconnect(sock_));
    return server_.finish();
  }

  CaptureServer server_;
  int sock_ = -1;
};

TEST_F(ClientTest, ClearIsAnEmptyTypeTwoFrame) {
  EXPECT_EQ(0, scw_clear(sock_));
  EXPECT_EQ(Expect().word(2).word(0).bytes, received());
}

TEST_F(ClientTest, SetColorSendsColor4fvWithAPointerToFourFloats) {
  EXPECT_EQ(0, scw_set_color(sock_, 1, 1, 1, 1));
  EXPECT_EQ(0, scw_set_color(sock_, 0.25f, 0.5f, -1, 2));
  Expect expected;
  // After the name come the flags, the argument count and the argument's size word: the high bit
  // marks a pointer, and 0x10 is the 16 bytes of four floats.
  expected.command(
      [](Expect& r) { r.text("glColor4fv").word(0).word(1).word(0x80000010).real(1).real(1).real(1).real(1); });
  expected.command(
      [](Expect& r) { r.text("glColor4fv").word(0).word(1).word(0x80000010).real(0.25f).real(0.5f).real(-1).real(2); });
  EXPECT_EQ(expected.bytes, received());
}

TEST_F(ClientTest, LineSendsVertexPointerDrawArraysAndDisableColorArray) {
  EXPECT_EQ(0, scw_line(sock_, 1, 2, 3, -4, -5, -6));
  Expect expected;
  expected.command([](Expect& r) {
    r.text("glVertexPointer").word(0).word(4);
    // Three plain arguments, each a size word of 4 and its value; the pointer argument then
    // carries 0x18 = 24 bytes, two points of 12 bytes each.
    r.word(4).word(3).word(4).word(0x1406).word(4).word(12);
    r.word(0x80000018).real(1).real(2).real(3).real(-4).real(-5).real(-6);
  });
  expected.command(
      [](Expect& r) { r.text("glDrawArrays").word(0).word(3).word(4).word(1).word(4).word(0).word(4).word(2); });
  expected.command([](Expect& r) { r.text("glDisableClientState").word(0).word(1).word(4).word(0x8076); });
  EXPECT_EQ(expected.bytes, received());
}

TEST_F(ClientTest, GfxCmdCopiesSizeWordsAsGivenAndTheirMaskedData) {
  const char name[] = "SCW_Print";
  const char text[] = "hi";
  const uint32_t count = 7;
  const unsigned char bytes[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(0, scw_gfx_cmd(sock_, "glFlush", 0, 0));
  // The size 3 covers "hi" with its zero byte, and count is passed by address. The last size word
  // reaches the wire with its high bit set, while 5 bytes are copied.
  EXPECT_EQ(0, scw_gfx_cmd(sock_, name, SCW_FLAG_RUN_ONCE, 3, uint32_t{3}, text, uint32_t{4}, &count,
                           uint32_t{0x80000005}, bytes));
  Expect expected;
  // No arguments: the name, its zero byte and two words.
  expected.word(6).word(sizeof "glFlush" + 8).text("glFlush").word(0).word(0);
  expected.command([&](Expect& r) {
    r.text(name).word(1).word(3).word(3).text("hi").word(4).word(7).word(0x80000005);
    r.bytes.insert(r.bytes.end(), bytes, bytes + 5);
  });
  EXPECT_EQ(expected.bytes, received());
}

TEST_F(ClientTest, SendMsgWritesHeaderThenPayloadOnlyWhenThereIsOne) {
  const unsigned char payload[3] = {9, 8, 7};
  EXPECT_EQ(0, scopewellsendmsg(sock_, 8, payload, 3));
  // The header repeats the length it was given, so 5 is announced although a null payload adds no
  // bytes.
  EXPECT_EQ(0, scopewellsendmsg(sock_, 12, nullptr, 5));
  EXPECT_EQ(0, scopewellsendmsg(sock_, 1, payload, 0));
  Expect expected;
  expected.word(8).word(3);
  expected.bytes.insert(expected.bytes.end(), payload, payload + 3);
  expected.word(12).word(5).word(1).word(0);
  EXPECT_EQ(expected.bytes, received());
}

TEST_F(ClientTest, LargeRecordArrivesWhole) {
  // These 1,200,000 bytes are far more than one 4096-byte read of the listener takes.
  std::vector<float> vertices(300000, 1.5f);
  const uint32_t sizeWord = SCW_ARG_POINTER | static_cast<uint32_t>(vertices.size() * sizeof(float));
  scw_gfx_cmd(sock_, "glVertexPointer", 0, 1, sizeWord, vertices.data());
  Bytes got = received();
  // 8 bytes of frame header, 16 of name and 12 for flags, count and size word come before the
  // data: 1,200,036 in all.
  ASSERT_EQ(8 + sizeof "glVertexPointer" + 12 + vertices.size() * 4, got.size());
  float last;
  std::memcpy(&last, got.data() + got.size() - 4, 4);
  EXPECT_EQ(1.5f, last);
}

TEST_F(ClientTest, CommandThatCannotBeDescribedIsNotSent) {
  // Both calls return 0 although they send nothing, so the return value cannot show it; the lone
  // clear frame in the stream does.
  EXPECT_EQ(0, scw_gfx_cmd(sock_, nullptr, 0, 0));
  EXPECT_EQ(0, scw_gfx_cmd(sock_, "glColor4fv", 0, 1, uint32_t{0x80000010}, static_cast<const void*>(nullptr)));
  EXPECT_EQ(0, scw_clear(sock_));
  EXPECT_EQ(Expect().word(2).word(0).bytes, received());
}

TEST(ClientFailures, InvalidOrClosedSocketsFail) {
  EXPECT_EQ(-1, scw_clear(-1));
  EXPECT_EQ(-1, scopewellsendmsg(-1, 2, nullptr, 0));
  // The drawing calls return 0 even on a bad socket, unlike scw_clear, scopewellsendmsg and
  // scw_disconnect.
  EXPECT_EQ(0, scw_set_color(-1, 1, 0, 0, 1));
  EXPECT_EQ(0, scw_line(-1, 0, 0, 0, 1, 1, 1));
  EXPECT_EQ(0, scw_gfx_cmd(-1, "glFlush", 0, 0));
  EXPECT_EQ(-1, scw_disconnect(-1));

  // A viewer that went away: sends fail instead of raising SIGPIPE.
  int pair[2];
  ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
  ::close(pair[1]);
  EXPECT_EQ(-1, scw_clear(pair[0]));
  EXPECT_EQ(0, scw_line(pair[0], 0, 0, 0, 1, 1, 1));
  EXPECT_EQ(0, scw_disconnect(pair[0]));
}

TEST(ClientFailures, ConnectWithoutAListenerFails) {
  uint16_t port;
  {
    // The inner scope ends before the connect, so the destructor has closed the listener by then.
    CaptureServer gone;  // a port that was just free and is free again
    port = gone.port();
  }
  scw::setConnectPortForTesting(port);
  EXPECT_EQ(-1, scw_connect());
  // There is no fixture here to restore the port for later tests.
  scw::setConnectPortForTesting(SCW_DEFAULT_PORT);
}

TEST(ClientExports, SharedLibraryExportsTheCInterfaceOnly) {
  const char* stage = std::getenv("ZEL_STAGE_DIR");
  ASSERT_NE(nullptr, stage);
  const std::string path = std::string(stage) + "/libzelScopewellClient.so";
  // RTLD_NOW resolves function symbols at load, so a missing one fails here and not at a later
  // call.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, library) << ::dlerror();
  for (const char* name :
       {"scw_connect", "scw_disconnect", "scopewellsendmsg", "scw_gfx_cmd", "scw_clear", "scw_set_color", "scw_line"}) {
    EXPECT_NE(nullptr, ::dlsym(library, name)) << name;
  }
  // This is the mangled name of the port setter taking an unsigned short. Keep it in step with the
  // signature, since a stale name would be absent as well.
  EXPECT_EQ(nullptr, ::dlsym(library, "_ZN3scw24setConnectPortForTestingEt"));
  ::dlclose(library);
}

}  // namespace
