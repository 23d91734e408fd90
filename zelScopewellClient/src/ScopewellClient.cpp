// The exported C functions of the client. Everything is written straight to the socket
// in the viewer's frame layout: little-endian 32-bit words (the host order here).
#include "zelScopewellClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <vector>

#include "ConnectPort.h"

static_assert(sizeof(float) == 4, "the wire carries 32-bit floats");

namespace {

constexpr uint32_t kGlFloat = 0x1406;
constexpr uint32_t kGlLines = 0x0001;
constexpr uint32_t kGlColorArray = 0x8076;

// send() may take only part of a buffer; a frame must go out whole or the stream is lost.
bool sendAll(int sock, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    ssize_t sent = ::send(sock, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

void appendWord(std::vector<unsigned char>& out, uint32_t word) {
  unsigned char bytes[4];
  std::memcpy(bytes, &word, 4);
  out.insert(out.end(), bytes, bytes + 4);
}

struct Argument {
  uint32_t sizeWord;
  const void* data;
};

// Builds and sends one drawing-command record. A record that cannot be described (no name,
// missing argument data, a length beyond 32 bits) is not sent at all rather than sent wrong.
void sendCommand(int sock, const char* name, uint32_t flags, const Argument* args, uint32_t count) {
  if (name == nullptr) return;
  const size_t nameLength = std::strlen(name);
  uint64_t length = nameLength + 1 + 4 + 4;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t size = args[i].sizeWord & 0x7FFFFFFFu;
    if (size != 0 && args[i].data == nullptr) return;
    length += 4 + uint64_t{size};
  }
  if (length > std::numeric_limits<uint32_t>::max()) return;

  std::vector<unsigned char> record;
  record.reserve(length);
  record.insert(record.end(), name, name + nameLength + 1);
  appendWord(record, flags);
  appendWord(record, count);
  for (uint32_t i = 0; i < count; ++i) {
    appendWord(record, args[i].sizeWord);
    const auto* data = static_cast<const unsigned char*>(args[i].data);
    record.insert(record.end(), data, data + (args[i].sizeWord & 0x7FFFFFFFu));
  }
  scopewellsendmsg(sock, SCW_MSG_GFX_CMD, record.data(), static_cast<uint32_t>(record.size()));
}

}  // namespace

extern "C" {

int scw_connect(void) {
  int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(scw::connectPort());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // The caller only learns -1, so the socket would otherwise leak.
    ::close(sock);
    return -1;
  }
  return sock;
}

int scw_disconnect(int sock) { return ::close(sock); }

int scopewellsendmsg(int sock, uint32_t type, const void* payload, uint32_t length) {
  if (sock < 0) return -1;
  unsigned char header[8];
  std::memcpy(header, &type, 4);
  std::memcpy(header + 4, &length, 4);
  if (!sendAll(sock, header, sizeof header)) return -1;
  if (payload != nullptr && length != 0 && !sendAll(sock, payload, length)) return -1;
  return 0;
}

int scw_gfx_cmd(int sock, const char* name, uint32_t flags, uint32_t count, ...) {
  std::vector<Argument> args;
  args.reserve(count);
  va_list list;
  va_start(list, count);
  for (uint32_t i = 0; i < count; ++i) {
    Argument arg;
    arg.sizeWord = va_arg(list, uint32_t);
    arg.data = va_arg(list, const void*);
    args.push_back(arg);
  }
  va_end(list);
  sendCommand(sock, name, flags, args.data(), count);
  return 0;
}

int scw_clear(int sock) { return scopewellsendmsg(sock, SCW_MSG_CLEAR, nullptr, 0); }

int scw_set_color(int sock, float red, float green, float blue, float alpha) {
  const float rgba[4] = {red, green, blue, alpha};
  const Argument colour{SCW_ARG_POINTER | sizeof rgba, rgba};
  sendCommand(sock, "glColor4fv", 0, &colour, 1);
  return 0;
}

int scw_line(int sock, float x1, float y1, float z1, float x2, float y2, float z2) {
  const float vertices[6] = {x1, y1, z1, x2, y2, z2};
  const uint32_t components = 3;
  const uint32_t stride = 3 * sizeof(float);
  const Argument pointerArgs[4] = {
      {4, &components},
      {4, &kGlFloat},
      {4, &stride},
      {SCW_ARG_POINTER | sizeof vertices, vertices},
  };
  sendCommand(sock, "glVertexPointer", 0, pointerArgs, 4);

  const uint32_t first = 0;
  const uint32_t vertexCount = 2;
  const Argument drawArgs[3] = {{4, &kGlLines}, {4, &first}, {4, &vertexCount}};
  sendCommand(sock, "glDrawArrays", 0, drawArgs, 3);

  const Argument disableArgs[1] = {{4, &kGlColorArray}};
  sendCommand(sock, "glDisableClientState", 0, disableArgs, 1);
  return 0;
}

}  // extern "C"
